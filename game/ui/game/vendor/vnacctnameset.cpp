// The account display-name page: the account's character names, the
// current display name marked, and a confirmation in which the player
// types the chosen name again before it is set.
#include <cstring>
#include <string>
#include <unordered_map>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/comm/commcli.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlskcard.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/ui/uierror.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"

namespace vnacctnameset_impl {

constexpr u32 HELP_STYLES = 0x100;
constexpr u32 HELP_TEXT = 58767;
constexpr u32 BTN_STYLES = 0x20100;
constexpr u32 SET_TEXT = 58766;
constexpr u32 EXIT_TEXT = 967;
constexpr u32 LIST_STYLES = 0x20000;
constexpr u32 LIST_PAGE_STYLES = 0x18000;
constexpr u32 CONFIRM_STYLES = 0x30;
constexpr u32 ENTRY_TEXT_STYLES = 0x20300;
constexpr u32 CURRENT_TEXT = 63278;
constexpr u32 CURRENT_TEXT_STYLE = 2;
constexpr u32 COLOR_PLAIN = 0xFFF0F0F0;
constexpr u32 COLOR_SELECTED = 0xFFFFEAB8;
constexpr u32 CONFIRM_TEXT = 58768;
constexpr u32 EDIT_STYLES = 0x92E300;
constexpr u32 OK_STYLES = 0x24300;
constexpr u32 CANCEL_STYLES = 0x22300;
constexpr u32 CANCEL_TEXT = 24;
constexpr u32 DONE_TEXT = 58769;
constexpr u32 CHAT_CHANNEL = 10;
constexpr u32 FLAG_CONFIRMING = 1;
constexpr u32 FLAG_ISSUED = 2;
constexpr u32 NAME_OFFSET = 24;  // of a character record

using Name = std::u16string;

Name Cut(const char16_t* text) {
  Name out;
  for (u32 i = 0; text && i < CHAR_NAME_CHARS && text[i]; ++i)
    out.push_back(text[i]);
  return out;
}

struct Entry {
  Name name;
  bool current = false;
};
std::unordered_map<u32, Entry> s_entries;
std::unordered_map<u32, Name> s_confirms;

void SetColour(u32 text, u32 colour) {
  if (text)
    FrameSendMessage(text, CTLTEXT_MSG_SET_COLOR, &colour, nullptr);
}

// Sorted by name.
u32 CompareEntries(u32 a, u32 b) {
  const auto ia = s_entries.find(a), ib = s_entries.find(b);
  if (ia == s_entries.end() || ib == s_entries.end())
    return 0;
  return ia->second.name > ib->second.name ? 1 : 0;
}

class CVnAcctNameSet : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);

  void OnCreate(void* createParam) override {
    const auto* record =
        createParam ? *static_cast<const VnTransaction* const*>(createParam) : nullptr;
    ASSERTMSG(record && record->service == VN_SERVICE_ACCOUNT_DISPLAY_NAME,
              "service.service == CHAR_TRANSACTION_ACCOUNT_DISPLAY_NAME");
    FrameCreate(m_frame, HELP_STYLES, VN_NAME_CHILD_HELP, &CtlTextProc,
                const_cast<char16_t*>(TextEncode(HELP_TEXT)), u"TxtHelp");
    FrameCreate(m_frame, BTN_STYLES, VN_NAME_CHILD_BTN_SET, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(SET_TEXT)), u"BtnSet");
    FrameCreate(m_frame, BTN_STYLES, VN_NAME_CHILD_BTN_EXIT, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(EXIT_TEXT)), u"BtnExit");
    if (const u32 view = FrameCreate(m_frame, LIST_STYLES, VN_NAME_CHILD_LIST, &UiCtlViewProc,
                                     nullptr, u"ListNames")) {
      FrameAddClass(view, &UiCtlPanelProc, 0);
      CtlViewCreatePage(view, LIST_PAGE_STYLES, &CtlFrameListSelectProc, nullptr);
    }
    FrameSetForm(m_frame, u"VnAcctNameSet");
    Fill();
    UpdateSet();
    FrameRegisterMessage(m_frame, UI_MSG_VENDOR_TRANSACTION_FAILED);
    FrameRegisterMessage(m_frame, UI_MSG_VENDOR_TRANSACTION_DONE);
  }

  u32 Child(u32 id) const { return FrameGetChild(m_frame, id); }
  u32 List() const {
    const u32 view = Child(VN_NAME_CHILD_LIST);
    return view ? CtlViewGetPage(view) : 0;
  }

  void Add(u32 code, const Name& name, const Name& current) {
    VnAcctNameEntryCreate record{!current.empty() && name == current, name.c_str()};
    CtlFrameListAddItem(List(), 0, code, &VnAcctNameEntryProc, &record);
  }

  void Fill() {
    const u32 list = List();
    if (!list)
      return;
    const CharAccountHead* head = CharCliGetContextHead();
    const Name current = head ? Cut(head->name) : Name();
    // The account's records hold plain names: the own name is compared and
    // shown as plain text too, not as the coded text the chat uses.
    const Name own = Cut(CharCliPlayerGetPlainSecondName(MissionCliGetPlayerId()));
    bool ownListed = false;
    u32 index = 0;
    u8 record[NET_CHARACTER_RECORD_BYTES];
    for (; NetCliGetCharacterByIndex(index, record); ++index) {
      u32 first = 0;
      std::memcpy(&first, record, 4);
      if (first)
        continue;
      char16_t raw[CHAR_NAME_CHARS] = {};
      std::memcpy(raw, record + NAME_OFFSET, sizeof raw);
      const Name name = Cut(raw);
      if (name.empty())
        continue;
      ownListed = ownListed || name == own;
      Add(index, name, current);
    }
    if (!ownListed && !own.empty())
      Add(index, own, current);
    CtlSendMsg84(list, reinterpret_cast<void*>(&CompareEntries));
    u32 frame = 0, code = 0;
    CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_FIRST, 0, &frame, &code);
    if (frame)
      CtlSendMsg88(list, code);
  }

  Name Selected() const {
    u32 code = 0;
    if (!List() || !CtlFrameListGetSelection(List(), &code))
      return Name();
    const auto it = s_entries.find(CtlFrameListGetItemFrameId(List(), code));
    return it == s_entries.end() ? Name() : it->second.name;
  }

  void UpdateSet() {
    const CharAccountHead* head = CharCliGetContextHead();
    const Name current = head ? Cut(head->name) : Name();
    const Name selected = Selected();
    // The whole names are compared: "Ann" is not "Anna".
    const bool on = !(m_flags & (FLAG_CONFIRMING | FLAG_ISSUED)) && !selected.empty() &&
                    (current.empty() || selected != current);
    if (const u32 b = Child(VN_NAME_CHILD_BTN_SET))
      FrameEnable(b, on);
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || FrameGetParent(n->frameId) != m_frame)
      return;
    switch (n->childId) {
      case VN_NAME_CHILD_LIST:
        if (n->notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
          UpdateSet();
        } else if (n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM) {
          const auto* item = reinterpret_cast<const FrameNotifyRecord*>(n->param);
          if (item && item->notifyId == VN_ITEM_NOTIFY_DOUBLE)
            if (const u32 b = Child(VN_NAME_CHILD_BTN_SET); b && FrameIsEnabled(b))
              CtlSendMsg70Void(b);
        }
        break;
      case VN_NAME_CHILD_BTN_SET:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          Confirm();
        break;
      case VN_NAME_CHILD_BTN_EXIT:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          FrameNotify(m_frame, VN_PAGE_NOTIFY_CLOSE, 0, 0);
        break;
      case VN_NAME_CHILD_CONFIRM:
        if (n->notifyId == VN_NAME_CONFIRM_NOTIFY_OK || n->notifyId == VN_NAME_CONFIRM_NOTIFY_CANCEL)
          OnConfirmed(n->notifyId == VN_NAME_CONFIRM_NOTIFY_OK);
        break;
    }
  }

  void Confirm() {
    ASSERTMSG(!(m_flags & FLAG_CONFIRMING), "!(m_flags & FLAG_TRANSACTION_CONFIRMING)");
    const Name selected = Selected();
    if ((m_flags & FLAG_CONFIRMING) || selected.empty())
      return;
    m_flags |= FLAG_CONFIRMING;
    if (const u32 c = FrameCreate(m_frame, CONFIRM_STYLES, VN_NAME_CHILD_CONFIRM,
                                  &VnAcctNameConfirmProc, const_cast<char16_t*>(selected.c_str()),
                                  u"Confirm"))
      FrameAddClass(c, &UiCtlDlgProc, 0);
    UpdateSet();
  }

  void OnConfirmed(bool ok) {
    if (const u32 c = Child(VN_NAME_CHILD_CONFIRM))
      FrameDestroy(c);
    m_flags &= ~FLAG_CONFIRMING;
    if (!ok)
      return UpdateSet();
    ASSERTMSG(!(m_flags & FLAG_ISSUED), "!(m_flags & FLAG_TRANSACTION_ISSUED)");
    m_name = Selected();
    m_flags |= FLAG_ISSUED;
    UpdateSet();
    CharCliSetAccountDisplayName(0, m_name.c_str());
  }

  void OnResult(u32 id, const void* msg) {
    const auto* w = static_cast<const u32*>(msg);
    if (!w || w[0] != VN_SERVICE_ACCOUNT_DISPLAY_NAME || !(m_flags & FLAG_ISSUED))
      return;
    m_flags &= ~FLAG_ISSUED;
    if (id == UI_MSG_VENDOR_TRANSACTION_DONE) {
      const std::u16string literal = TextLiteral(m_name.c_str());
      CommCliPostText(CHAT_CHANNEL, TextEncodeParams(DONE_TEXT, TEXT_PARAM_STR1, literal.c_str()));
      FrameNotify(m_frame, VN_PAGE_NOTIFY_CLOSE, 0, 0);
      return;
    }
    m_name.clear();
    UpdateSet();
    if (const u32 old = Child(VN_NAME_CHILD_FAILURE))
      FrameDestroy(old);
    const std::u16string text = TextEncode(VnTransactionErrorText(w[0], w[1]));
    UiMessageDialogCreate(m_frame, VN_NAME_CHILD_FAILURE, text.c_str(), false, false);
  }

  u32 m_flags = 0;
  Name m_name;
};

bool CVnAcctNameSet::OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
  *result = 0;
  if (hdr->msgId != UI_MSG_VENDOR_TRANSACTION_FAILED && hdr->msgId != UI_MSG_VENDOR_TRANSACTION_DONE)
    return false;
  if (CVnAcctNameSet* self = UiCtlInstanceGetAs<CVnAcctNameSet>(hdr))
    self->OnResult(hdr->msgId, msg);
  return true;
}

}  // namespace vnacctnameset_impl

u32 VnAcctNameSetProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<vnacctnameset_impl::CVnAcctNameSet>(hdr, msg, param);
}

u32 VnAcctNameEntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace v = vnacctnameset_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const auto* r = msg ? *static_cast<const VnAcctNameEntryCreate* const*>(msg) : nullptr;
      ASSERTMSG(r && r->name, "name");
      v::Entry e;
      e.name = v::Cut(r ? r->name : nullptr);
      e.current = r && r->current;
      v::s_entries[frame] = e;
      if (const u32 sel = FrameCreate(frame, 0, VN_NAME_ENTRY_CHILD_SELECTION, &GmCtlSelectionProc,
                                      nullptr, u"Selection"))
        FrameSetLayer(sel, -1);
      if (const u32 t = FrameCreate(frame, v::ENTRY_TEXT_STYLES, VN_NAME_ENTRY_CHILD_NAME,
                                    &CtlTextProc, nullptr, u"TxtName")) {
        FrameSendMessage(t, CTLTEXT_MSG_SET_PLAIN_TEXT, const_cast<char16_t*>(e.name.c_str()),
                         nullptr);
        v::SetColour(t, v::COLOR_PLAIN);
      }
      if (e.current)
        if (const u32 t = FrameCreate(frame, v::ENTRY_TEXT_STYLES, VN_NAME_ENTRY_CHILD_CURRENT,
                                      &CtlTextProc, const_cast<char16_t*>(TextEncode(v::CURRENT_TEXT)),
                                      u"TxtCurrent"))
          FrameSetTextStyle(t, v::CURRENT_TEXT_STYLE);
      FrameSetForm(frame, u"VnAcctNameEntry");
      return 0;
    }
    case FRAME_MSG_DESTROY:
      v::s_entries.erase(frame);
      break;
    case VN_NAME_ENTRY_MSG_DESELECT:
    case VN_NAME_ENTRY_MSG_SELECT: {
      const bool on = hdr->msgId == VN_NAME_ENTRY_MSG_SELECT;
      v::SetColour(FrameGetChild(frame, VN_NAME_ENTRY_CHILD_NAME), on ? v::COLOR_SELECTED : v::COLOR_PLAIN);
      if (const u32 sel = FrameGetChild(frame, VN_NAME_ENTRY_CHILD_SELECTION))
        FrameSendMessage(sel, 71, FrameMsgValue(on ? 1 : 0), nullptr);
      return 0;
    }
    case VN_NAME_ENTRY_MSG_IS_CURRENT: {
      const auto it = v::s_entries.find(frame);
      const u32 current = it != v::s_entries.end() && it->second.current ? 1 : 0;
      if (param)
        *static_cast<u32*>(param) = current;
      return current;
    }
    case FRAME_MSG_MOUSE_OVER:
      if (const u32 sel = FrameGetChild(frame, VN_NAME_ENTRY_CHILD_SELECTION))
        FrameSendMessage(sel, GM_CTL_SELECTION_MSG_HOVER, msg, nullptr);
      break;
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m && m->button == 0 && m->buttonState)
        FrameNotify(frame, VN_ITEM_NOTIFY_PRESS + (m->doubleClick ? 1 : 0), 0, 0);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 VnAcctNameConfirmProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace v = vnacctnameset_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const auto* chosen = msg ? *static_cast<const char16_t* const*>(msg) : nullptr;
      ASSERTMSG(chosen, "name");
      const v::Name name = v::Cut(chosen);
      v::s_confirms[frame] = name;
      if (const u32 t = FrameCreate(frame, 0, VN_NAME_CONFIRM_CHILD_TEXT, &CtlTextMlProc, nullptr,
                                    u"TxtConfirm")) {
        const std::u16string literal = TextLiteral(name.c_str());
        CtlTextMlSetCodedText(t, TextEncodeParams(v::CONFIRM_TEXT, TEXT_PARAM_STR1, literal.c_str()));
      }
      if (const u32 edit = FrameCreate(frame, v::EDIT_STYLES, VN_NAME_CONFIRM_CHILD_EDIT,
                                       &UiCtlEditProc, nullptr, u"EditName")) {
        FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(CHAR_NAME_CHARS), nullptr);
        FrameSetFocus(edit);
      }
      if (const u32 ok = FrameCreate(frame, v::OK_STYLES, VN_NAME_CONFIRM_CHILD_OK, &UiCtlBtnProc,
                                     const_cast<char16_t*>(TextEncode(v::SET_TEXT)), u"BtnOk"))
        FrameEnable(ok, false);
      FrameCreate(frame, v::CANCEL_STYLES, VN_NAME_CONFIRM_CHILD_CANCEL, &UiCtlBtnProc,
                  const_cast<char16_t*>(TextEncode(v::CANCEL_TEXT)), u"BtnCancel");
      FrameSetForm(frame, u"VnAcctNameConfirm");
      return 0;
    }
    case FRAME_MSG_DESTROY:
      v::s_confirms.erase(frame);
      break;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetParent(n->frameId) != frame)
        break;
      if (n->childId == VN_NAME_CONFIRM_CHILD_EDIT && n->notifyId == CTL_EDIT_NOTIFY_CHANGED) {
        char16_t typed[CHAR_NAME_CHARS + 1] = {};
        CtlEditGetText(n->frameId, CHAR_NAME_CHARS, typed);
        const auto it = v::s_confirms.find(frame);
        if (const u32 ok = FrameGetChild(frame, VN_NAME_CONFIRM_CHILD_OK))
          FrameEnable(ok, it != v::s_confirms.end() && v::Cut(typed) == it->second);
      } else if (n->childId == VN_NAME_CONFIRM_CHILD_OK && n->notifyId == CTLBTN_NOTIFY_CLICK) {
        FrameNotify(frame, VN_NAME_CONFIRM_NOTIFY_OK, 0, 0);
      } else if (n->childId == VN_NAME_CONFIRM_CHILD_CANCEL && n->notifyId == CTLBTN_NOTIFY_CLICK) {
        FrameNotify(frame, VN_NAME_CONFIRM_NOTIFY_CANCEL, 0, 0);
      }
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
