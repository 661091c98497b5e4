// The character selection screen, its list of slots and the slot order.
#include "game/ui/char/uichselect.h"

#include <algorithm>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/pref/pref.h"
#include "game/ui/char/uichmodel.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/dialog/dlgnetcancel.h"
#include "game/ui/uiapi.h"
#include "game/ui/uierror.h"
#include "game/ui/uiicon.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"

// Named after the file: the library's files compile in batches.
namespace uichselect_impl {

constexpr u32 PREF_ENUM_CHAR_SORT_ORDER = 0;
constexpr u32 PREF_STRING_SLOT_ORDER = 1;
constexpr u32 PLAY_CODE_RENAME = 107;
constexpr u32 FRIEND_STATUSES = 4;
constexpr u32 SOUND_CLICK = 175328;
constexpr u32 TEXT_SLOT_COUNT = 41843;
constexpr u32 TEXT_SORT_LABEL = 36213;
constexpr u32 CANCEL_KIND_DELETE = 0x0C;
constexpr u32 CANCEL_KIND_PLAY = 0x11;
constexpr u32 ART_INFO_BACKDROP = 296984;
constexpr float FADE_SECONDS = 0.25f;
constexpr u32 FADE_FLAGS = 4;
constexpr u32 SELECTOR_MSG_ADD = 70, SELECTOR_MSG_CLEAR = 71, SELECTOR_MSG_SELECT = 72,
              SELECTOR_MSG_GET = 73, SELECTOR_MSG_REMOVE = 74, SELECTOR_MSG_RENAME = 75;
constexpr u32 INFO_MSG_SET = 75;

struct StatusEntry {
  u32 text;
  u32 data;
};
constexpr StatusEntry STATUS_ENTRIES[] = {{71971, 1}, {71968, 3}, {71969, 2}, {71970, 0}};
constexpr u32 SORT_TEXTS[3] = {33901, 33903, 34767};

UiCharSelectPrefAccess s_pref = {};

u32 GetSortMode() {
  if (s_pref.getSortMode)
    return s_pref.getSortMode();
  return PrefIsInitialized() ? PrefGetEnum(PREF_ENUM_CHAR_SORT_ORDER) : 0;
}
void SetSortMode(u32 mode) {
  if (s_pref.setSortMode)
    s_pref.setSortMode(mode);
  else if (PrefIsInitialized())
    PrefSetEnum(PREF_ENUM_CHAR_SORT_ORDER, mode);
}
std::vector<u8> GetSlotOrder() {
  const char16_t* text = s_pref.getSlotOrder ? s_pref.getSlotOrder()
                         : PrefIsInitialized()  ? PrefGetString(PREF_STRING_SLOT_ORDER)
                                                : nullptr;
  return UiCharSelectSlotOrderBytes(text);
}
void SetSlotOrder(const std::vector<u8>& bytes) {
  const std::u16string text = UiCharSelectSlotOrderText(bytes);
  if (s_pref.setSlotOrder)
    s_pref.setSlotOrder(text.c_str());
  else if (PrefIsInitialized())
    PrefSetString(PREF_STRING_SLOT_ORDER, text.c_str());
}

void PlayClick() {
  char16_t name[3];
  FileIdToName(SOUND_CLICK, name);
  UiPlaySound(name, false);
}

bool SameName(const char16_t* a, const char16_t* b) {
  return std::u16string_view(a) == std::u16string_view(b);
}

void CopyName(char16_t* dst, u32 chars, const char16_t* src) {
  std::memset(dst, 0, chars * sizeof(char16_t));
  for (u32 i = 0; src && i + 1 < chars && src[i]; ++i)
    dst[i] = src[i];
}

UiCharSelectAccountAccess s_account = {};

bool ReadByName(const char16_t* name, UiCharRecord* record) {
  u8 bytes[NET_CHARACTER_RECORD_BYTES] = {};
  const bool found =
      s_account.byName ? s_account.byName(name, bytes) : NetCliGetCharacterByName(name, bytes);
  UiCharRecordDecode(bytes, record);
  return found;
}

std::vector<UiCharRecord> ReadAccount() {
  std::vector<UiCharRecord> records;
  u8 bytes[NET_CHARACTER_RECORD_BYTES];
  for (u32 index = 0; s_account.byIndex ? s_account.byIndex(index, bytes)
                                       : NetCliGetCharacterByIndex(index, bytes);
       ++index) {
    UiCharRecord record;
    UiCharRecordDecode(bytes, &record);
    if (record.status == 0)
      records.push_back(record);
  }
  return records;
}

u32 AccountSlots() { return s_account.slots ? s_account.slots() : 2 + NetCliGetAccountFeature(1); }

// The info card's backdrop: the art over the card's rectangle raised by 36.
u32 InfoDecorationProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_PAINT_DONE && msg) {
    const auto* paint = static_cast<const FramePaintDoneMsg*>(msg);
    if (paint->invalidLayers & 1) {
      const float* r = paint->frameRect;
      const float rect[4] = {r[0], r[1], r[2], r[3] + 36};
      const float pos[2] = {0, 0};
      const float size[2] = {128, 128};
      char16_t art[3];
      FileIdToName(ART_INFO_BACKDROP, art);
      FrameAddArtContent(hdr->frameId, rect, art, Coord2u{128, 128}, pos, size, 7, 18, 0, nullptr);
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// The sort control: its drop list and label.
u32 SortProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const u32 list = FrameCreate(hdr->frameId, 0x300, 0, &UiCtlDropListProc, nullptr, nullptr);
      for (u32 mode = 0; mode < 3; ++mode)
        CtlDropListAddEntry(list, TextEncode(SORT_TEXTS[mode]), mode);
      FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, FrameMsgValue(std::min(GetSortMode(), 2u)),
                       nullptr);
      const std::u16string label = TextEncode(TEXT_SORT_LABEL);
      const u32 caption = FrameCreate(hdr->frameId, 0x8300, 1, &CtlTextProc,
                                      const_cast<char16_t*>(label.c_str()), nullptr);
      FrameSetTextStyle(caption, 8);
      return result;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && n->childId == 0 && n->notifyId > 5) {
        u32 mode = n->value;
        if (n->notifyId == CTL_DROPLIST_NOTIFY_SELECTION)
          mode = CtlDropListGetItemData(n->frameId, n->value);
        return FrameNotify(hdr->frameId, n->notifyId, mode, n->param);
      }
      return 0;
    }
    case FRAME_MSG_LAYOUT:
    case FRAME_MSG_MEASURE: {
      const bool apply = hdr->msgId == FRAME_MSG_LAYOUT;
      float w = 0, h = 0;
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (apply) {
        const auto* l = static_cast<const FrameLayoutMsg*>(msg);
        w = l->width;
        h = l->height;
      } else {
        w = m->availWidth;
        h = m->availHeight;
      }
      float margins[4] = {0, 0, w, h}, occupied[2] = {0, 0};
      FrameMarginsParams p = {};
      const u32 label = FrameGetChild(hdr->frameId, 1), list = FrameGetChild(hdr->frameId, 0);
      const float line = FrameGetLineHeight(hdr->frameId);
      if (apply)
        FrameMarginsPlaceChild(label, 134, margins, &p);
      else
        FrameMarginsMeasureChild(label, 134, margins, occupied, &p);
      if (apply)
        FrameMarginsApply(line / 2, 4, margins);
      else
        FrameMarginsMeasureInset(line / 2, 4, margins, occupied);
      FrameMarginsParams q = {};
      if (apply)
        FrameMarginsPlaceChild(list, 148, margins, &q);
      else
        FrameMarginsMeasureChild(list, 148, margins, occupied, &q);
      if (!apply) {
        m->outDims[0] = p.outWidth + line / 2 + q.outWidth;
        m->outDims[1] = std::max(p.outHeight, q.outHeight);
      }
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class CCharSelect : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);

  void OnCreate(void* createParam) override;
  void OnEnable(void*) override { UpdateButtons(); }
  void OnPaintDone(void* msg) override {
    const auto* paint = static_cast<const FramePaintDoneMsg*>(msg);
    if (paint && (paint->invalidLayers & 1))
      UiArtAddFrame(m_frame, paint->frameRect[2] - paint->frameRect[0], 0);
  }
  void OnSystemEvent(void* msg) override;
  void OnNotify(void* msg) override;
  void OnShow(void* msg) override {
    if (const u32 selector = Child(UI_CHAR_SELECT_SELECTOR))
      FrameShow(selector, FrameMsgValueOf(msg) != 0);
  }

  u32 Child(u32 id) const { return FrameGetChild(m_frame, id); }
  void RefreshList(u32 mode);
  void Select(const char16_t* name, bool notify);
  void UpdateButtons();
  void ShowInfo(const char16_t* name);
  void HideInfo() {
    if (const u32 info = Child(UI_CHAR_SELECT_INFO))
      FrameFadeOpacity(info, 1, 0, FADE_SECONDS, 0);
  }
  void Play();
  void EnterGame();
  void OnDeleted(const char16_t* name);
  void OnAccountChanged();
  void SetSlotCountText() {
    CtlTextSetCodedText(Child(UI_CHAR_SELECT_SLOT_COUNT),
                        TextEncodeParams(TEXT_SLOT_COUNT, TEXT_PARAM_NUM1, m_slotCount,
                                         TEXT_PARAM_NUM1 + 1, m_charCount));
  }

  u32 m_charCount = 0;
  s32 m_fadeCount = -1;
  char16_t m_selectedChar[UI_CHAR_SELECTED_CHARS + 1] = {};
  u32 m_selectedSlot = 0;
  u32 m_slotCount = 0;
  u32 m_sortMode = 0;
};

void CCharSelect::OnCreate(void*) {
  FrameSetMouseFlags(m_frame, 0, 0xFFFFFFFF);
  struct Button {
    u32 id, styles, text;
    const char16_t* name;
  };
  static const Button buttons[] = {
      {UI_CHAR_SELECT_PLAY, 0x620000, 451, u"Play"},
      {UI_CHAR_SELECT_CREATE, 0x220000, 447, u"CharCreate"},
      {UI_CHAR_SELECT_PLAY_NO_CHAR, 0x220000, 451, u"PlayNoChar"},
      {UI_CHAR_SELECT_CREATE_NO_CHAR, 0x620000, 447, u"CharCreateNoChar"},
      {UI_CHAR_SELECT_DELETE, 0x220002, 448, u"CharDelete"},
      {UI_CHAR_SELECT_LOGOUT, 0x222000, 450, u"Logout"},
      {UI_CHAR_SELECT_EDIT_ACCOUNT, 0x220000, 449, u"EditAcct"},
      {UI_CHAR_SELECT_RENAME, 0x220002, 87533, u"CharRename"},
  };
  for (const Button& b : buttons) {
    const std::u16string label = TextEncode(b.text);
    FrameCreate(m_frame, b.styles, b.id, &UiCtlBtnProc, const_cast<char16_t*>(label.c_str()),
                b.name);
  }
  const u32 status = FrameCreate(m_frame, 0, UI_CHAR_SELECT_STATUS, &UiCtlDropListProc, nullptr,
                                 u"StatusOverride");
  for (const StatusEntry& e : STATUS_ENTRIES)
    CtlDropListAddEntry(status, TextEncode(e.text), e.data);
  FrameSendMessage(status, CTL_DROPLIST_MSG_SELECT, FrameMsgValue(0), nullptr);
  const u32 selector =
      FrameCreate(m_frame, 0, UI_CHAR_SELECT_SELECTOR, &UiChSelectorProc, nullptr, u"Selector");
  FrameSetLayer(selector, -1);
  const u32 sort = FrameCreate(m_frame, 0x300, UI_CHAR_SELECT_SORT, &SortProc, nullptr, u"Sort");
  FrameSetLayer(sort, 2);
  const std::u16string slots = TextEncode(TEXT_SLOT_COUNT);
  const u32 count = FrameCreate(m_frame, 0x4000, UI_CHAR_SELECT_SLOT_COUNT, &CtlTextProc,
                                const_cast<char16_t*>(slots.c_str()), u"SlotCount");
  FrameSendMessage(count, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(8), nullptr);
  m_selectedChar[0] = 0;
  RefreshList(GetSortMode());
  FrameFadeOpacity(m_frame, 0, 1, FADE_SECONDS, FADE_FLAGS);
  if (m_charCount == 0 && FrameIsValid(m_frame))
    FrameSendMessage(Child(UI_CHAR_SELECT_CREATE), CTLBTN_MSG_CLICK, nullptr, nullptr);
  if (!FrameIsValid(m_frame))
    return;
  FrameSetForm(m_frame, u"UiCharSelect");
  FrameRegisterMessage(m_frame, UI_MSG_CHAPTERS_CHANGED);
  FrameRegisterMessage(m_frame, FRAME_MSG_SYSTEM_EVENT);
}

void CCharSelect::RefreshList(u32 mode) {
  m_sortMode = mode;
  std::vector<UiCharListEntry> list;
  const std::vector<UiCharRecord> records = ReadAccount();
  m_slotCount = AccountSlots();
  m_charCount = u32(records.size());
  UiCharSelectBuildList(records, m_slotCount, &list);
  SetSlotCountText();
  std::vector<u8> order = GetSlotOrder();
  if (UiCharSelectSortList(mode, &order, &list))
    SetSlotOrder(order);
  const u32 frame = m_frame;
  FrameNotify(frame, UI_CHAR_SELECT_NOTIFY_REBUILD, 0, 0);
  if (!FrameIsValid(frame))
    return;
  const u32 selector = Child(UI_CHAR_SELECT_SELECTOR);
  FrameSendMessage(selector, SELECTOR_MSG_CLEAR, nullptr, nullptr);
  for (const UiCharListEntry& entry : list) {
    UiCharSlotPair pair = {nullptr, nullptr};
    if (entry.record.name[0]) {
      pair.record = &entry.record;
      pair.preview = UiChModelCreate();
      UiChModelAddRef(pair.preview);
      UiChSummary summary;
      UiChSummaryInit(&summary);
      if (UiCharRecordParseSummary(entry.record, &summary))
        UiChModelLoad(pair.preview, summary.appearance);
    }
    FrameNotify(frame, UI_CHAR_SELECT_NOTIFY_SLOT_ADDED, 0, unsigned_ptr(&pair));
    if (FrameIsValid(frame))
      FrameSendMessage(Child(UI_CHAR_SELECT_SELECTOR), SELECTOR_MSG_ADD, &pair, nullptr);
    if (pair.preview)
      UiChModelRelease(pair.preview);
    if (!FrameIsValid(frame))
      return;
  }
  // The server's new list may lack the chosen character: the current one
  // is chosen instead.
  UiCharRecord chosen;
  if (m_selectedChar[0] &&
      !(ReadByName(m_selectedChar, &chosen) && SameName(chosen.name, m_selectedChar))) {
    LogPrintfAnsi(2, "Character selection: the chosen character is no longer in the list");
    m_selectedChar[0] = 0;
  }
  if (m_selectedChar[0]) {
    std::u16string name = m_selectedChar;
    Select(name.c_str(), true);
  } else {
    UiCharRecord current;
    const bool found = ReadByName(nullptr, &current);
    if (found && current.status == 0 && current.name[0]) {
      CopyName(m_selectedChar, UI_CHAR_SELECTED_CHARS + 1, current.name);
      ShowInfo(m_selectedChar);
    } else {
      m_selectedChar[0] = 0;
    }
    UpdateButtons();
    FrameNotify(frame, UI_CHAR_SELECT_NOTIFY_SELECTION, 0,
                m_selectedChar[0] ? unsigned_ptr(m_selectedChar) : 0);
    if (!FrameIsValid(frame))
      return;
    FrameSendMessage(Child(UI_CHAR_SELECT_SELECTOR), SELECTOR_MSG_SELECT,
                     m_selectedChar[0] ? m_selectedChar : nullptr, nullptr);
  }
  s32 index = -1;
  FrameSendMessage(Child(UI_CHAR_SELECT_SELECTOR), SELECTOR_MSG_GET, nullptr, &index);
  m_selectedSlot = index < 0 ? 0 : u32(index);
}

void CCharSelect::Select(const char16_t* name, bool notify) {
  CopyName(m_selectedChar, UI_CHAR_SELECTED_CHARS + 1, name);
  if (m_selectedChar[0])
    ShowInfo(m_selectedChar);
  else
    HideInfo();
  UpdateButtons();
  const u32 frame = m_frame;
  if (notify) {
    FrameNotify(frame, UI_CHAR_SELECT_NOTIFY_SELECTION, 0,
                m_selectedChar[0] ? unsigned_ptr(m_selectedChar) : 0);
    if (!FrameIsValid(frame))
      return;
  }
  FrameSendMessage(Child(UI_CHAR_SELECT_SELECTOR), SELECTOR_MSG_SELECT,
                   m_selectedChar[0] ? m_selectedChar : nullptr, nullptr);
}

void CCharSelect::UpdateButtons() {
  const UiCharSelectButtons b = UiCharSelectEvalButtons(FrameIsEnabled(m_frame), m_charCount,
                                                        m_slotCount, m_selectedChar[0] != 0);
  FrameShow(Child(UI_CHAR_SELECT_PLAY), b.playShown);
  FrameShow(Child(UI_CHAR_SELECT_CREATE), b.createShown);
  FrameShow(Child(UI_CHAR_SELECT_PLAY_NO_CHAR), !b.playShown);
  FrameShow(Child(UI_CHAR_SELECT_CREATE_NO_CHAR), !b.createShown);
  FrameEnable(Child(UI_CHAR_SELECT_CREATE), b.createEnabled);
  FrameEnable(Child(UI_CHAR_SELECT_CREATE_NO_CHAR), b.createEnabled);
  FrameEnable(Child(UI_CHAR_SELECT_DELETE), b.deleteEnabled);
  FrameEnable(Child(UI_CHAR_SELECT_RENAME), b.renameEnabled);
  FrameEnable(Child(UI_CHAR_SELECT_EDIT_ACCOUNT), b.accountEnabled);
  FrameEnable(Child(UI_CHAR_SELECT_LOGOUT), b.accountEnabled);
  FrameEnable(Child(UI_CHAR_SELECT_PLAY), b.playEnabled);
  FrameEnable(Child(UI_CHAR_SELECT_PLAY_NO_CHAR), false);
  FrameEnable(Child(UI_CHAR_SELECT_STATUS), b.playEnabled);
}

void CCharSelect::ShowInfo(const char16_t* name) {
  if (const u32 info = Child(UI_CHAR_SELECT_INFO)) {
    FrameSendMessage(info, INFO_MSG_SET, const_cast<char16_t*>(name), nullptr);
    FrameFadeOpacity(info, 0, 1, FADE_SECONDS, 0);
    return;
  }
  char16_t copy[UI_CHAR_NAME_CHARS + 1];
  CopyName(copy, UI_CHAR_NAME_CHARS + 1, name);
  const u32 info = FrameCreate(m_frame, 0, UI_CHAR_SELECT_INFO, &UiChInfoProc, copy, u"Info");
  if (!info)
    return;
  FrameSetForm(m_frame, u"UiCharSelect");
  FrameAddClass(info, &InfoDecorationProc, 0);
  FrameSetLayer(info, 1);
  FrameFadeOpacity(info, 0, 1, FADE_SECONDS, FADE_FLAGS);
}

void CCharSelect::Play() {
  ASSERTMSG(m_selectedChar[0], "m_selectedChar[0]");
  if (!m_selectedChar[0])
    return;
  UiCharRecord record;
  ReadByName(m_selectedChar, &record);
  if (record.playCode == PLAY_CODE_RENAME) {
    char16_t name[UI_CHAR_NAME_CHARS + 1];
    CopyName(name, UI_CHAR_NAME_CHARS + 1, m_selectedChar);
    const u32 dialog = FrameCreate(m_frame, 48, UI_CHAR_SELECT_FORCED_RENAME_DIALOG,
                                   &UiChRenameForcedProc, name, nullptr);
    if (dialog)
      FrameAddClass(dialog, &UiCtlDlgProc, 0);
    return;
  }
  if (record.playCode) {
    UiErrorDialogCreateForCode(m_frame, UI_CHAR_SELECT_ERROR, record.playCode);
    return;
  }
  UiCharRecord current;
  if (ReadByName(nullptr, &current) && SameName(current.name, m_selectedChar)) {
    EnterGame();
    return;
  }
  FrameEnable(m_frame, false);
  FrameCreate(m_frame, 0, UI_CHAR_SELECT_PLAY_WAIT, &DlgNetCancelProc, nullptr, nullptr);
  u32 session[2] = {0, 0};
  FrameBroadcastMessage(UI_MSG_PLAY_SESSION, session, nullptr);
  NetCliPlayCharacter(m_selectedChar);
}

void CCharSelect::EnterGame() {
  // The server may have sent a new list meanwhile that lacks the chosen
  // character: the game is not entered with another one's record.
  UiCharRecord record;
  if (!ReadByName(m_selectedChar, &record) || !SameName(m_selectedChar, record.name)) {
    LogPrintfAnsi(2, "Character selection: the chosen character left the list before the game "
                     "was entered; staying on the selection");
    m_selectedChar[0] = 0;
    RefreshList(m_sortMode);
    return;
  }
  u32 index = 0;
  const u32 status = Child(UI_CHAR_SELECT_STATUS);
  FrameSendMessage(status, CTL_DROPLIST_MSG_GET_SELECTION, &index, nullptr);
  const u32 statusOverride = index < 4 ? STATUS_ENTRIES[index].data : 0;
  ASSERTMSG(statusOverride < FRIEND_STATUSES, "statusOverride < FRIEND_STATUSES");
  UiCharPlayRecord play = {};
  std::memcpy(play.id, record.id, sizeof(play.id));
  CopyName(play.name, UI_CHAR_NAME_CHARS, record.name);
  play.summaryBytes = std::min(record.summaryBytes, UI_CH_SUMMARY_MAX_BYTES);
  std::memcpy(play.summary, record.summary, play.summaryBytes);
  play.friendStatus = statusOverride;
  FrameNotify(m_frame, UI_CHAR_SELECT_NOTIFY_PLAY, 0, unsigned_ptr(&play));
}

void CCharSelect::OnDeleted(const char16_t* deleted) {
  if (!m_charCount) {
    LogPrintfAnsi(2, "Character selection: a deletion answered while the list is empty; the "
                     "list is read again");
    RefreshList(m_sortMode);
    return;
  }
  char16_t name[UI_CHAR_NAME_CHARS + 1];
  CopyName(name, UI_CHAR_NAME_CHARS + 1, deleted);
  const u32 frame = m_frame;
  FrameNotify(frame, UI_CHAR_SELECT_NOTIFY_DELETED, 0, unsigned_ptr(name));
  if (!FrameIsValid(frame))
    return;
  FrameSendMessage(Child(UI_CHAR_SELECT_SELECTOR), SELECTOR_MSG_REMOVE, name, nullptr);
  m_selectedChar[0] = 0;
  UpdateButtons();
  HideInfo();
  // The deleted character keeps its slot while the order is applied, then
  // its slot is free and every other character keeps its own.
  std::vector<UiCharRecord> records = ReadAccount();
  UiCharRecord gone;
  CopyName(gone.name, UI_CHAR_NAME_CHARS + 1, name);
  records.push_back(gone);
  // The list holds the account's empty slots too, so a character standing
  // in a slot past the number of characters keeps it.
  std::vector<UiCharListEntry> list;
  UiCharSelectBuildList(records, AccountSlots(), &list);
  std::vector<u8> order = GetSlotOrder();
  UiCharSelectApplySlotOrder(order, &list);
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const UiCharListEntry& e) { return SameName(e.record.name, name); }),
             list.end());
  SetSlotOrder(UiCharSelectSlotOrderOf(list));
  if (m_charCount)
    --m_charCount;
  if (m_charCount == 0) {
    m_selectedChar[0] = 0;
    HideInfo();
    UpdateButtons();
    FrameSendMessage(Child(UI_CHAR_SELECT_SELECTOR), SELECTOR_MSG_SELECT, nullptr, nullptr);
    FrameNotify(frame, UI_CHAR_SELECT_NOTIFY_CREATE, 0, 0);
    if (!FrameIsValid(frame))
      return;
  }
  RefreshList(m_sortMode);
}

void CCharSelect::OnAccountChanged() {
  FrameSetForm(m_frame, u"UiCharSelect");
  const u32 slots = AccountSlots();
  const u32 frame = m_frame;
  for (u32 s = m_slotCount; s < slots; ++s) {
    UiCharSlotPair pair = {nullptr, nullptr};
    FrameNotify(frame, UI_CHAR_SELECT_NOTIFY_SLOT_ADDED, 0, unsigned_ptr(&pair));
    if (!FrameIsValid(frame))
      return;
    FrameSendMessage(Child(UI_CHAR_SELECT_SELECTOR), SELECTOR_MSG_ADD, &pair, nullptr);
  }
  m_slotCount = slots;
  SetSlotCountText();
}

void CCharSelect::OnSystemEvent(void* msg) {
  const auto* event = static_cast<const FrameSystemEventMsg*>(msg);
  if (!event)
    return;
  const u8* data = static_cast<const u8*>(event->data);
  // An answer without its result word is a failure, never a success.
  const u32 result = (data && event->bytes >= 4) ? ByteGet32(data) : u32(NET_ERR_CONNECTION_LOST);
  switch (event->type) {
    case 20:
    case NET_EVENT_ACCOUNT_UPDATE:
      OnAccountChanged();
      break;
    case NET_EVENT_DELETE_CHARACTER: {
      if (const u32 wait = Child(UI_CHAR_SELECT_DELETE_WAIT))
        FrameDestroy(wait);
      FrameEnable(m_frame, true);
      if (result == 0) {
        char16_t name[UI_CHAR_NAME_CHARS + 1] = {};
        for (u32 i = 0; i < UI_CHAR_NAME_CHARS && 4 + 2 * (i + 1) <= event->bytes; ++i)
          name[i] = char16_t(ByteGet16(data + 4 + 2 * i));
        OnDeleted(name);
      } else if (result != 1) {
        UiErrorReply reply;
        reply.code = result;
        UiErrorDialogCreateForReply(m_frame, UI_CHAR_SELECT_ERROR, NET_EVENT_DELETE_CHARACTER,
                                    reply);
      }
      break;
    }
    case NET_EVENT_PLAY_CHARACTER:
      // The play answer: only its result word is read.
      if (const u32 wait = Child(UI_CHAR_SELECT_PLAY_WAIT))
        FrameDestroy(wait);
      FrameEnable(m_frame, true);
      if (result == 0) {
        if (m_selectedChar[0])
          EnterGame();
      } else if (result != 1) {
        UiErrorReply reply;
        reply.code = result;
        UiErrorDialogCreateForReply(m_frame, UI_CHAR_SELECT_ERROR, NET_EVENT_PLAY_CHARACTER,
                                    reply);
      }
      break;
    case NET_EVENT_CREATE_CHARACTER:
      RefreshList(m_sortMode);
      break;
  }
}

void CCharSelect::OnNotify(void* msg) {
  const auto* n = static_cast<const FrameNotifyRecord*>(msg);
  if (!n)
    return;
  const u32 child = n->childId;
  if (n->notifyId == 6 && child != 0)
    PlayClick();
  switch (child) {
    case 3:
    case 4: {
      const u32 c3 = Child(3), c4 = Child(4);
      if (child == 3 && n->notifyId == 6) {
        FrameFadeOpacity(c4, 0, 1, 0.5f, 2);
        FrameFadeOpacity(c3, 1, 0, 0.5f, 0);
      } else if (child == 3 && n->notifyId == 7) {
        m_fadeCount = s32(n->param);
        if (m_fadeCount)
          FrameFadeOpacity(c3, 0, 1, 0.5f, 0);
      } else if (child == 4 && n->notifyId == 8) {
        if (n->param)
          --m_fadeCount;
        FrameFadeOpacity(c3, m_fadeCount ? 0.0f : 1.0f, m_fadeCount ? 1.0f : 0.0f, 0.5f, 0);
        FrameFadeOpacity(c4, 1, 0, 0.5f, 0);
      }
      return;
    }
    case UI_CHAR_SELECT_LOGOUT:
      if (n->notifyId == 6)
        FrameNotify(m_frame, UI_CHAR_SELECT_NOTIFY_LOGOUT, 0, 0);
      return;
    case UI_CHAR_SELECT_PLAY:
    case UI_CHAR_SELECT_PLAY_NO_CHAR:
      if (n->notifyId == 6)
        Play();
      return;
    case UI_CHAR_SELECT_CREATE:
    case UI_CHAR_SELECT_CREATE_NO_CHAR:
      if (n->notifyId == 6) {
        s32 index = -1;
        FrameSendMessage(Child(UI_CHAR_SELECT_SELECTOR), SELECTOR_MSG_GET, nullptr, &index);
        const u32 slot = index < 0 ? m_selectedSlot : u32(index);
        const u32 frame = m_frame;
        FrameNotify(frame, UI_CHAR_SELECT_NOTIFY_CREATE, slot, 0);
        if (FrameIsValid(frame))
          m_selectedChar[0] = 0;
      }
      return;
    case UI_CHAR_SELECT_EDIT_ACCOUNT:
      if (n->notifyId == 6)
        FrameNotify(m_frame, UI_CHAR_SELECT_NOTIFY_EDIT_ACCOUNT, 0, 0);
      return;
    case UI_CHAR_SELECT_DELETE:
      if (n->notifyId == 6) {
        ASSERTMSG(m_selectedChar[0], "m_selectedChar[0]");
        char16_t name[UI_CHAR_NAME_CHARS + 1];
        CopyName(name, UI_CHAR_NAME_CHARS + 1, m_selectedChar);
        if (const u32 dialog = FrameCreate(m_frame, 48, UI_CHAR_SELECT_DELETE_DIALOG,
                                           &UiChDeleteProc, name, nullptr))
          FrameAddClass(dialog, &UiCtlDlgProc, 0);
      }
      return;
    case UI_CHAR_SELECT_RENAME:
      if (n->notifyId == 6) {
        char16_t name[UI_CHAR_NAME_CHARS + 1];
        CopyName(name, UI_CHAR_NAME_CHARS + 1, m_selectedChar);
        if (const u32 dialog = FrameCreate(m_frame, 48, UI_CHAR_SELECT_RENAME_DIALOG,
                                           &UiChRenameProc, name, nullptr))
          FrameAddClass(dialog, &UiCtlDlgProc, 0);
      }
      return;
    case UI_CHAR_SELECT_DELETE_DIALOG:
      if (n->notifyId == 2) {
        FrameEnable(m_frame, false);
      } else if (n->notifyId == 3) {
        FrameEnable(m_frame, true);
      } else if (n->notifyId == 6) {
        const auto* name = reinterpret_cast<const char16_t*>(n->param);
        ASSERTMSG(name, "characterName");
        if (!name)
          return;
        char16_t copy[UI_CHAR_NAME_CHARS + 1];
        CopyName(copy, UI_CHAR_NAME_CHARS + 1, name);
        FrameEnable(m_frame, false);
        FrameCreate(m_frame, 0, UI_CHAR_SELECT_DELETE_WAIT, &DlgNetCancelProc, nullptr, nullptr);
        NetCliDeleteCharacter(copy);
      }
      return;
    case UI_CHAR_SELECT_RENAME_DIALOG:
    case UI_CHAR_SELECT_FORCED_RENAME_DIALOG:
      if (n->notifyId == 2) {
        FrameEnable(m_frame, false);
      } else if (n->notifyId == 3) {
        FrameEnable(m_frame, true);
      } else if (n->notifyId == 6 && n->param) {
        UiCharRenamePair pair;
        std::memcpy(&pair, reinterpret_cast<const void*>(n->param), sizeof(pair));
        char16_t newName[UI_CHAR_NAME_CHARS + 1];
        CopyName(newName, UI_CHAR_NAME_CHARS + 1, pair.newName);
        HideInfo();
        ShowInfo(newName);
        CopyName(m_selectedChar, UI_CHAR_SELECTED_CHARS + 1, newName);
        const u32 frame = m_frame;
        FrameNotify(frame, UI_CHAR_SELECT_NOTIFY_RENAMED, 0, unsigned_ptr(&pair));
        if (FrameIsValid(frame))
          FrameSendMessage(Child(UI_CHAR_SELECT_SELECTOR), SELECTOR_MSG_RENAME, &pair, nullptr);
      }
      return;
    case UI_CHAR_SELECT_SELECTOR:
      if (n->notifyId == 7 && n->param) {
        struct Selection {
          const char16_t* name;
          u32 activated;
          u32 index;
        };
        const Selection sel = *reinterpret_cast<const Selection*>(n->param);
        const u32 frame = m_frame;
        Select(sel.name, true);
        if (!FrameIsValid(frame))
          return;
        m_selectedSlot = s32(sel.index) < 0 ? 0 : sel.index;
        if (sel.activated)
          FrameSendMessage(Child(sel.name && sel.name[0] ? UI_CHAR_SELECT_PLAY : UI_CHAR_SELECT_CREATE),
                           CTLBTN_MSG_CLICK, nullptr, nullptr);
      }
      return;
    case UI_CHAR_SELECT_SORT:
      if (n->notifyId == 6) {
        SetSortMode(n->value);
        RefreshList(n->value);
      }
      return;
    case UI_CHAR_SELECT_DELETE_WAIT:
      if (n->notifyId == 7)
        NetCliCancel(CANCEL_KIND_DELETE);
      return;
    case UI_CHAR_SELECT_PLAY_WAIT:
      if (n->notifyId == 7)
        NetCliCancel(CANCEL_KIND_PLAY);
      return;
  }
}

bool CCharSelect::OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result) {
  *result = 0;
  CCharSelect* self = nullptr;
  switch (hdr->msgId) {
    case UI_CHAR_SELECT_MSG_GET_SLOT:
      if ((self = UiCtlInstanceGetAs<CCharSelect>(hdr)))
        if (auto* out = static_cast<u32*>(param))
          *out = self->m_selectedSlot;
      return true;
    case UI_CHAR_SELECT_MSG_PLAY:
    case UI_CHAR_SELECT_MSG_SELECT:
      if ((self = UiCtlInstanceGetAs<CCharSelect>(hdr))) {
        const u32 frame = self->m_frame;
        self->Select(static_cast<const char16_t*>(msg), false);
        if (hdr->msgId == UI_CHAR_SELECT_MSG_PLAY && FrameIsValid(frame) && self->m_selectedChar[0])
          self->Play();
      }
      return true;
    case UI_MSG_CHAPTERS_CHANGED:
      if ((self = UiCtlInstanceGetAs<CCharSelect>(hdr)))
        self->OnAccountChanged();
      return true;
  }
  if (hdr->msgId >= FRAME_MSG_EX && hdr->msgId < 0x10000000) {
    *result = FrameCallBaseProc(hdr, msg, param);
    return true;
  }
  return false;
}

}  // namespace uichselect_impl

// ---- Records -------------------------------------------------------------

void UiCharRecordDecode(const u8* bytes, UiCharRecord* record) {
  *record = UiCharRecord();
  record->status = ByteGet32(bytes);
  record->summaryBytes = std::min(ByteGet32(bytes + 4), UI_CH_SUMMARY_MAX_BYTES);
  std::memcpy(record->id, bytes + 8, 16);
  for (u32 i = 0; i < UI_CHAR_NAME_CHARS; ++i)
    record->name[i] = char16_t(ByteGet16(bytes + 24 + 2 * i));
  record->name[UI_CHAR_NAME_CHARS] = 0;
  std::memcpy(record->summary, bytes + 64, UI_CH_SUMMARY_MAX_BYTES);
  record->playCode = ByteGet32(bytes + 128);
}

bool UiCharRecordParseSummary(const UiCharRecord& record, UiChSummary* summary) {
  u32 converted = 0;
  const bool ok = UiChSummaryParse(summary, std::min(record.summaryBytes, UI_CH_SUMMARY_MAX_BYTES),
                                   record.summary, &converted);
  if (ok && !converted)
    return true;
  LogPrintf(2,
            u"Character summary invalid for '%s'.  Please log in with this character to correct "
            u"the problem.",
            record.name);
  return false;
}

// ---- Slot order ----------------------------------------------------------

std::vector<u8> UiCharSelectSlotOrderBytes(const char16_t* text) {
  std::vector<u8> bytes;
  for (const char16_t* c = text; c && *c; ++c) {
    const u8 lo = u8(*c & 0xFF), hi = u8(*c >> 8);
    if (!lo)
      break;
    bytes.push_back(lo);
    if (!hi)
      break;
    bytes.push_back(hi);
  }
  return bytes;
}

std::u16string UiCharSelectSlotOrderText(const std::vector<u8>& bytes) {
  std::u16string text;
  for (size_t i = 0; i < bytes.size(); i += 2) {
    const u8 lo = bytes[i], hi = i + 1 < bytes.size() ? bytes[i + 1] : 0;
    text.push_back(char16_t(lo | (hi << 8)));
  }
  return text;
}

bool UiCharSelectApplySlotOrder(const std::vector<u8>& order, std::vector<UiCharListEntry>* list) {
  const size_t count = list->size();
  std::vector<bool> taken(count, false);
  bool mismatch = false;
  for (UiCharListEntry& e : *list)
    e.slot = -1;
  for (size_t i = 0; i < std::min(order.size(), count); ++i) {
    const s32 s = s32(s8(order[i])) - 1;
    if (s >= 0 && size_t(s) < count && !taken[size_t(s)]) {
      (*list)[i].slot = s;
      taken[size_t(s)] = true;
    } else {
      mismatch = true;
    }
  }
  s32 previous = -1;
  for (UiCharListEntry& e : *list) {
    if (e.slot >= 0)
      continue;
    s32 s = previous + 1;
    while (size_t(s) < count && taken[size_t(s)])
      ++s;
    e.slot = s;
    previous = s;
  }
  return mismatch;
}

std::vector<u8> UiCharSelectSlotOrderOf(const std::vector<UiCharListEntry>& list) {
  std::vector<u8> bytes;
  for (const UiCharListEntry& e : list) {
    if (!e.record.name[0])
      break;
    ASSERTMSG(e.slot >= 0 && size_t(e.slot) <= list.size(),
              "characterList[slotIndex].index <= characterList.Count()");
    bytes.push_back(u8(e.slot + 1));
  }
  return bytes;
}

void UiCharSelectBuildList(const std::vector<UiCharRecord>& records, u32 slotCount,
                           std::vector<UiCharListEntry>* list) {
  list->clear();
  list->reserve(std::max<size_t>(40, records.size()));
  for (const UiCharRecord& r : records) {
    UiCharListEntry e;
    e.record = r;
    list->push_back(e);
  }
  std::sort(list->begin(), list->end(), [](const UiCharListEntry& a, const UiCharListEntry& b) {
    return std::u16string_view(a.record.name) < std::u16string_view(b.record.name);
  });
  while (list->size() < slotCount)
    list->push_back(UiCharListEntry());
}

bool UiCharSelectSortList(u32 mode, std::vector<u8>* order, std::vector<UiCharListEntry>* list) {
  if (mode == 1)
    return false;
  if (mode == 2) {
    struct Key {
      bool empty, invalid;
      u32 pvp;
    };
    std::vector<std::pair<Key, UiCharListEntry>> keyed;
    for (const UiCharListEntry& e : *list) {
      Key k = {e.record.name[0] == 0, false, 0};
      if (!k.empty) {
        UiChSummary s;
        UiChSummaryInit(&s);
        u32 converted = 0;
        k.invalid = !UiChSummaryParse(&s, e.record.summaryBytes, e.record.summary, &converted) ||
                    converted;
        k.pvp = s.pvp ? 1 : 0;
      }
      keyed.push_back({k, e});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
      if (a.first.empty != b.first.empty)
        return b.first.empty;
      if (a.first.empty)
        return false;
      if (a.first.invalid != b.first.invalid)
        return b.first.invalid;
      if (a.first.pvp == b.first.pvp || a.first.invalid)
        return std::u16string_view(a.second.record.name) <
               std::u16string_view(b.second.record.name);
      return a.first.pvp > b.first.pvp;
    });
    list->clear();
    for (auto& k : keyed)
      list->push_back(k.second);
    return false;
  }
  const bool mismatch = UiCharSelectApplySlotOrder(*order, list);
  if (mismatch)
    *order = UiCharSelectSlotOrderOf(*list);
  std::stable_sort(list->begin(), list->end(),
                   [](const UiCharListEntry& a, const UiCharListEntry& b) { return a.slot < b.slot; });
  return mismatch;
}

UiCharSelectButtons UiCharSelectEvalButtons(bool enabled, u32 charCount, u32 slotCount,
                                            bool selected) {
  UiCharSelectButtons b = {};
  b.playShown = selected;
  b.createShown = selected;
  b.createEnabled = enabled && charCount < slotCount;
  b.deleteEnabled = enabled && charCount != 0 && selected;
  b.renameEnabled = b.deleteEnabled;
  b.accountEnabled = enabled;
  b.playEnabled = enabled && selected;
  return b;
}

void UiCharSelectSetPrefAccess(const UiCharSelectPrefAccess& access) {
  uichselect_impl::s_pref = access;
}

void UiCharSelectSetAccountAccess(const UiCharSelectAccountAccess& access) {
  uichselect_impl::s_account = access;
}

bool UiCharSelectReadCharacter(const char16_t* name, UiCharRecord* record) {
  using namespace uichselect_impl;
  return ReadByName(name, record);
}

u32 UiCharSelectProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uichselect_impl;
  return UiCtlInstanceProc<CCharSelect>(hdr, msg, param);
}

u32 UiCharSelectCreate(u32 parentFrame, u32 childId) {
  return FrameCreate(parentFrame, FRAME_STYLE_FILL_PARENT, childId, &UiCharSelectProc, nullptr,
                     u"UiCharSelect");
}
