#include "base/os/ime/imeinput.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"
#include "base/os/ime/ctf.h"
#include "base/os/input/osinput.h"
#include "platform/window/imm.h"
#include "platform/window/keymap.h"

namespace {

struct Clause {
  u32 start;
  u32 end;
  u32 attribute;
};

struct ImeEditState {
  u32 selStart = 0;
  u32 selEnd = 0;
  u32 caret = 0;
  u32 composing = 0;
  u32 korean = 0;
  std::u16string text;
  std::vector<Clause> clauses;
};

struct HotKey {
  bool ctrl;
  bool shift;
  u32 vk;
};

// Keys that the input method's own commands use while it processes keys.
constexpr HotKey HOT_KEYS[] = {
    {true, false, 8},    {true, false, 56},   {true, false, 89},   {true, false, 32},
    {true, false, 46},   {false, false, 93},  {false, false, 113}, {false, false, 114},
    {false, false, 115}, {false, false, 116}, {false, true, 117},  {true, false, 118},
    {false, true, 118},  {false, true, 119},  {true, false, 120},  {true, false, 121},
    {true, true, 121},   {true, false, 122},  {true, false, 123},
};

ImeEditState* s_edit = nullptr;
HWin s_window = 0;
u32 s_imeCurLang = IME_LANG_NONE;
u32 s_lastLayout = 0;
u32 s_orientation = 0;
u32 s_secondList = 1;
bool s_textServices = false;
bool s_enabled = false;

void* PrepareRecord(u32 type, s32 x, u32 value, u32 flag, void* block) {
  auto* msg = static_cast<OsMsg*>(ALLOC(sizeof(OsMsg), MEM_FLAG_ZERO));
  msg->type = type;
  msg->x = x;
  msg->value = value;
  msg->flag = flag;
  msg->extra = block;
  return msg;
}

void* StateRecord() {
  u32 indicator = 0;
  if (WinImeGetOpenStatus()) {
    bool needsNative = s_imeCurLang == IME_LANG_KOR || s_imeCurLang == IME_LANG_CHT ||
                       s_imeCurLang == IME_LANG_CHS;
    if (!needsNative || (WinImeGetConversionMode() & WIN_IME_CMODE_NATIVE))
      indicator = 1;
  }
  return PrepareRecord(OS_MSG_IME_STATE, 0, indicator, s_imeCurLang, nullptr);
}

void LanguageStep(u32 layout) {
  if (layout == s_lastLayout)
    return;
  s_lastLayout = layout;
  s_imeCurLang = ImeLanguageOfLayout(layout);
  if (s_imeCurLang == IME_LANG_JPN || s_imeCurLang == IME_LANG_CHT || s_imeCurLang == IME_LANG_CHS)
    s_orientation = 1;
  else if (s_imeCurLang == IME_LANG_KOR)
    s_orientation = 0;
  s_secondList = 1;
}

void* CompositionRecord() {
  ImeEditState& e = *s_edit;
  u32 textBytes = static_cast<u32>(e.text.size() * 2);
  u32 clauseBytes = static_cast<u32>(e.clauses.size() * sizeof(Clause));
  u32 header[8] = {e.selStart,  e.selEnd,   e.caret,
                   e.composing, e.korean,   static_cast<u32>(e.clauses.size()),
                   textBytes,   clauseBytes};
  auto* block = static_cast<u8*>(ALLOC(sizeof(header) + textBytes + clauseBytes, 0));
  std::memcpy(block, header, sizeof(header));
  if (textBytes)
    std::memcpy(block + sizeof(header), e.text.data(), textBytes);
  for (size_t i = 0; i < e.clauses.size(); ++i) {
    u32 words[3] = {e.clauses[i].start, e.clauses[i].end, e.clauses[i].attribute};
    std::memcpy(block + sizeof(header) + textBytes + i * sizeof(Clause), words, sizeof(words));
  }
  return PrepareRecord(OS_MSG_IME_COMPOSITION, 0, 0, 0, block);
}

void Replace(const std::u16string& with) {
  ImeEditState& e = *s_edit;
  u32 size = static_cast<u32>(e.text.size());
  u32 start = e.selStart < size ? e.selStart : size;
  u32 end = e.selEnd < start ? start : (e.selEnd < size ? e.selEnd : size);
  e.text.replace(start, end - start, with);
  e.selStart = start;
}

void* Compose(u32 flags) {
  ImeEditState& e = *s_edit;
  const WinImeComposition& comp = WinImeGetComposition();
  if (flags & WIN_GCS_RESULTSTR) {
    std::u16string result = comp.result.substr(0, IME_MAX_STRING);
    Replace(result);
    e.selEnd = e.selStart = e.selStart + static_cast<u32>(result.size());
    e.caret = e.selStart;
    e.composing = 0;
  }
  if (flags & WIN_GCS_COMPSTR) {
    std::u16string text = comp.text.substr(0, IME_MAX_STRING);
    Replace(text);
    u32 cursor = comp.cursor < 0 ? 0 : static_cast<u32>(comp.cursor);
    e.caret = e.selStart + (cursor < text.size() ? cursor : static_cast<u32>(text.size()));
    e.selEnd = e.selStart + static_cast<u32>(text.size());
    e.composing = 1;
    e.korean = s_imeCurLang == IME_LANG_KOR ? 1 : 0;
    e.clauses.clear();
    if (s_imeCurLang == IME_LANG_JPN) {
      for (size_t i = 0; i + 1 < comp.clauses.size() && i < IME_MAX_CLAUSES; ++i) {
        u32 first = comp.clauses[i];
        u32 attribute = first < comp.attributes.size() ? comp.attributes[first] : 0;
        if (attribute > 5)
          attribute = 6;
        e.clauses.push_back({e.selStart + first, e.selStart + comp.clauses[i + 1], attribute});
      }
    }
  }
  return CompositionRecord();
}

void* CandidateRecord(u32 type) {
  WinImeCandidateList list;
  if (!WinImeGetCandidateList(&list))
    return nullptr;
  u32 pageSize = list.pageSize > IME_MAX_CANDIDATES ? IME_MAX_CANDIDATES : list.pageSize;
  u32 pageStart = list.pageStart;
  // Japanese input methods report the page start loosely: the page is the
  // one that holds the selection, unless the page starts at the selection.
  if (s_imeCurLang == IME_LANG_JPN && list.pageSize && list.pageStart != list.selection)
    pageStart = list.selection - list.selection % list.pageSize;
  bool noSelection =
      s_imeCurLang == IME_LANG_KOR || s_imeCurLang == IME_LANG_CHT || s_imeCurLang == IME_LANG_CHS;
  std::vector<char16_t> strings;
  u32 count = 0;
  for (u32 i = pageStart; i < list.strings.size() && count < pageSize; ++i, ++count) {
    u32 taken = 0;
    // A candidate ends at its first character of code 32 or less.
    for (char16_t ch : list.strings[i]) {
      if (ch <= 32 || taken == IME_MAX_STRING)
        break;
      strings.push_back(ch);
      ++taken;
    }
    strings.push_back(0);
  }
  u32 stringBytes = static_cast<u32>(strings.size() * 2);
  u32 header[8] = {
      s_orientation, list.count, s_secondList, noSelection ? 0xFFFFFFFFu : list.selection,
      pageStart,     pageSize,   count,        stringBytes};
  u32 room = sizeof(header) + IME_MAX_CANDIDATES * 256 * 2;
  auto* block = static_cast<u8*>(ALLOC(room, MEM_FLAG_ZERO));
  std::memcpy(block, header, sizeof(header));
  if (stringBytes)
    std::memcpy(block + sizeof(header), strings.data(), stringBytes);
  return PrepareRecord(type, 0, 0, 0, block);
}

int Filter(OsQueuedMessage* queued) {
  if (!s_edit)
    return 0;
  if (queued->message == WINMSG_INPUTLANGCHANGE && CtfIsAvailable()) {
    CtfInputLanguageChanged(queued->lParam);
    CtfEnable(s_enabled && CtfIsActive());
    WinImeSetEnabled(s_enabled && !CtfIsActive());
  }
  if (CtfIsActive())
    return 0;
  switch (queued->message) {
    case WINMSG_IME_STARTCOMPOSITION:
      return 1;
    case WINMSG_INPUTLANGCHANGE:
      LanguageStep(queued->lParam);
      queued->extra = StateRecord();
      return 1;
    case WINMSG_IME_COMPOSITION:
      queued->extra = Compose(queued->lParam);
      return 1;
    case WINMSG_IME_ENDCOMPOSITION:
      s_edit->selStart = s_edit->selEnd;
      s_edit->caret = s_edit->composing = s_edit->korean = 0;
      s_edit->clauses.clear();
      queued->extra = CompositionRecord();
      return 1;
    case WINMSG_IME_SETCONTEXT:
      if (queued->wParam) {
        LanguageStep(WinGetKeyboardLayout());
        queued->extra = StateRecord();
      }
      return 0;
    case WINMSG_IME_NOTIFY:
      switch (queued->wParam) {
        case WIN_IMN_CLOSESTATUSWINDOW:
        case WIN_IMN_OPENSTATUSWINDOW:
          return 0;
        case WIN_IMN_SETCONVERSIONMODE:
        case WIN_IMN_SETOPENSTATUS:
          queued->extra = StateRecord();
          return 0;
        case WIN_IMN_OPENCANDIDATE:
        case WIN_IMN_CHANGECANDIDATE:
          if (queued->lParam != 1)
            return 0;
          queued->extra =
              CandidateRecord(queued->wParam == WIN_IMN_OPENCANDIDATE ? OS_MSG_IME_CAND_OPEN
                                                                      : OS_MSG_IME_CAND_CHANGE);
          return queued->extra ? 1 : 0;
        case WIN_IMN_CLOSECANDIDATE:
          if (queued->lParam != 1)
            return 0;
          queued->extra = PrepareRecord(OS_MSG_IME_CAND_CLOSE, 0, 0, 0, nullptr);
          return 1;
        case WIN_IMN_PRIVATE:
          return 0;
        default:
          return 1;
      }
    default:
      return 0;
  }
}

bool Convert(const OsQueuedMessage* queued, OsMsg* osMsg) {
  u32 message = queued->message;
  bool prepared = message < OS_MSG_APP_IME_FIRST || message == OS_MSG_APP_IME_PREPARED;
  if (prepared) {
    if (!queued->extra)
      return false;
    *osMsg = *static_cast<const OsMsg*>(queued->extra);
    FREE(queued->extra);
    return true;
  }
  static const u32 s_types[] = {
      OS_MSG_IME_READING,     OS_MSG_IME_CHAR,        OS_MSG_IME_STATE,
      OS_MSG_IME_COMPOSITION, OS_MSG_IME_CAND_CHANGE, OS_MSG_IME_CAND_OPEN,
      OS_MSG_IME_CAND_CLOSE,  OS_MSG_IME_READING,     OS_MSG_IME_READING_CLOSE};
  *osMsg = OsMsg{};
  osMsg->type = s_types[message - OS_MSG_APP_IME_FIRST];
  osMsg->extra = queued->extra;
  return true;
}

void FocusIn() {}
void FocusOut() {}

bool ConsumeKey(const WinMsg& msg) {
  if (!s_edit || (msg.message != WINMSG_KEYDOWN && msg.message != WINMSG_SYSKEYDOWN) ||
      msg.wParam != WIN_VK_PROCESSKEY)
    return false;
  u32 vk = WinMapScanToVk((msg.lParam >> 16) & 0xFF, WIN_LAYOUT_US);
  bool ctrl = WinIsKeyDownAsync(WIN_VK_CONTROL);
  bool shift = WinIsKeyDownAsync(WIN_VK_SHIFT);
  for (const HotKey& key : HOT_KEYS) {
    if (key.vk == vk && key.ctrl == ctrl && key.shift == shift)
      return true;
  }
  return false;
}

const OsImeHooks s_hooks = {&Filter, &Convert, &FocusIn, &FocusOut, &ConsumeKey};

}  // namespace

u32 ImeLanguageOfLayout(u32 layout) {
  u32 language = layout & 0xFFFF;
  u32 primary = language & 0x3FF;
  u32 sub = language >> 10;
  if (primary == 0x12)
    return IME_LANG_KOR;
  if (primary == 0x11)
    return IME_LANG_JPN;
  if (primary == 4 && sub == 1)
    return IME_LANG_CHT;
  if (primary == 4 && sub == 2)
    return IME_LANG_CHS;
  return IME_LANG_NONE;
}

void ImeSetTextServicesAvailable(bool available) {
  s_textServices = available;
}

void ImeInitialize() {
  if (!s_edit)
    s_edit = new ImeEditState;
  s_lastLayout = 0;
  s_enabled = false;
  u32 layout = WinGetKeyboardLayout();
  if (CtfStart(s_textServices))
    CtfInputLanguageChanged(layout < 0x20000000 ? layout : 0xE0000000);
  LanguageStep(layout);
  OsInputSetImeHooks(&s_hooks);
}

void ImeSetWindow(HWin window) {
  s_window = window;
  CtfSetWindow(window);
  WinImeSetEnabled(false);
}

void ImeEnable() {
  s_enabled = true;
  if (CtfIsActive()) {
    CtfEnable(true);
    CtfOpenStateChanged(WinGetKeyboardLayout() & 0xFFFF, (WinGetKeyboardLayout() & 0x3FF) == 0x12,
                        WinImeGetOpenStatus());
  } else {
    WinImeSetEnabled(true);
  }
}

void ImeDisable() {
  s_enabled = false;
  CtfEnable(false);
  WinImeSetEnabled(false);
}

void ImeSetCandidateUiHidden(bool gameDraws) {
  CtfSetCandidateUiHidden(gameDraws);
}

void ImeCloseCandidates() {
  WinImeNotify(WIN_NI_CLOSECANDIDATE, 0, 0);
}

void ImeSelectCandidate(u32 index) {
  WinImeNotify(WIN_NI_SELECTCANDIDATESTR, 0, index);
}

void ImeSelectCandidatePage(u32 index) {
  WinImeNotify(WIN_NI_SELECTCANDIDATESTR, 0, index);
  WinImeNotify(WIN_NI_SETCANDIDATE_PAGESTART, 0, index);
}

void ImeCancelComposition() {
  if (CtfIsActive() && CtfGetStore())
    CtfGetStore()->TerminateComposition();
  else
    WinImeNotify(WIN_NI_COMPOSITIONSTR, WIN_CPS_CANCEL, 0);
}

void ImeCompleteComposition() {
  if (CtfIsActive() && CtfGetStore())
    CtfGetStore()->TerminateComposition();
  else
    WinImeNotify(WIN_NI_COMPOSITIONSTR, WIN_CPS_COMPLETE, 0);
}

void ImeSetEditText(const char16_t* text, u32 chars) {
  if (!s_edit)
    return;
  s_edit->text.assign(text ? text : u"", text ? chars : 0);
  if (CtfGetStore())
    CtfGetStore()->SetEditText(text, chars);
}

void ImeSetEditSelection(u32 caret, u32 start, u32 end) {
  if (!s_edit)
    return;
  s_edit->caret = caret;
  s_edit->selStart = start < end ? start : end;
  s_edit->selEnd = start < end ? end : start;
  if (CtfGetStore())
    CtfGetStore()->SetEditSelection(caret, start, end);
}

void ImeSetEditRect(s32 left, s32 top, s32 right, s32 bottom) {
  if (CtfGetStore())
    CtfGetStore()->SetEditRect(left, top, right, bottom);
}

void ImeShutdown(HWin) {
  CtfShutdown();
  s_enabled = false;
  OsInputSetImeHooks(nullptr);
  WinImeSetEnabled(false);
  delete s_edit;
  s_edit = nullptr;
  s_window = 0;
}

u32 ImeGetLanguage() {
  return s_imeCurLang;
}
