// The account choice dialog.
#include "game/ui/account/actdlgchooseacct.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/ui/controls/uictlart.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uiapi.h"
#include "net/cli/netcli.h"

// Named after the file: the library's files compile in batches.
namespace actdlgchooseacct_impl {

constexpr u32 TEXT_EXPLANATION = 88097;
constexpr u32 TEXT_CANCEL = 24;
constexpr u32 TEXT_LOGIN = 173;
constexpr u32 URL_ACCOUNT = 10;
constexpr u32 FLAG_BLOCKED = 0x1;
constexpr u32 FLAG_TRANSACTION_ISSUED = 0x2;
constexpr float BUTTON_WIDTH = 100;
constexpr u32 UI_MSG_ACCOUNT_B4 = 0x100000B4;
constexpr u32 UI_MSG_ACCOUNT_B9 = 0x100000B9;

ActAccountList NetList() {
  u8 record[16] = {};
  NetCliGetGameAccountList(record);
  ActAccountList list = {};
  std::memcpy(&list.names, record, sizeof(list.names));
  std::memcpy(&list.count, record + 8, 4);
  if (!list.names)
    list.count = 0;
  return list;
}

ActAccountListProc s_listProc = nullptr;

// One account name: a text over the selection highlight.
class CNameItem : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    const auto* name = static_cast<const char16_t* const*>(createParam);
    if (name && *name) {
      for (u32 i = 0; i < ACT_CHOOSE_NAME_CHARS && (*name)[i]; ++i)
        m_name.push_back((*name)[i]);
    }
    const u32 text = FrameCreate(m_frameId, 0x20380, 1, &CtlTextProc, nullptr, nullptr);
    CtlTextSetText(text, m_name.c_str());
    SetColour(ACT_CHOOSE_COLOR_NAME);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case CTL_FRAMELIST_ITEM_DESELECTED:
      case CTL_FRAMELIST_ITEM_SELECTED:
        m_selected = hdr->msgId == CTL_FRAMELIST_ITEM_SELECTED;
        SetColour(m_selected ? ACT_CHOOSE_COLOR_SELECTED : ACT_CHOOSE_COLOR_NAME);
        FrameClearContent(m_frameId);
        return 0;
      case ACT_CHOOSE_ITEM_MSG_GET_NAME: {
        auto* out = static_cast<std::u16string*>(msg);
        ASSERTMSG(out, "name");
        if (out)
          *out = m_name;
        return 0;
      }
      case FRAME_MSG_MOUSE_OVER:
        FrameClearContent(m_frameId);
        break;
      case FRAME_MSG_MOUSE_DOWN: {
        const auto* mouse = static_cast<const FrameMouseMsg*>(msg);
        FrameNotify(m_frameId, mouse && (mouse->doubleClick & 1) ? 8 : 7, 0, 0);
        return 0;
      }
      case FRAME_MSG_PAINT_DONE:
        if (const auto* paint = static_cast<const FramePaintDoneMsg*>(msg))
          UiArtAddHighlight(m_frameId, paint->clientRect, 0, m_selected,
                            FrameIsMouseOver(m_frameId), nullptr);
        break;
      case FRAME_MSG_MEASURE:
        return CtlMeasureRow(msg, ACT_CHOOSE_ITEM_HEIGHT);
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void SetColour(u32 colour) {
    FrameSendMessage(FrameGetChild(m_frameId, 1), CTLTEXT_MSG_SET_COLOR, &colour, nullptr);
  }

  std::u16string m_name;
  bool m_selected = false;
};

u32 NameItemProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CNameItem>(hdr, msg, param);
}

std::u16string NameOf(u32 item) {
  std::u16string name;
  if (item)
    FrameSendMessage(item, ACT_CHOOSE_ITEM_MSG_GET_NAME, &name, nullptr);
  return name;
}

class CChooseAccount : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo* info) { *info->baseProc = &CtlDefDlgProc; }

  void OnCreate(void*) {
    const u32 frame = m_frameId;
    FrameCreate(frame, 0x100, ACT_CHOOSE_CHILD_TEXT, &CtlTextMlProc,
                const_cast<char16_t*>(TextEncode(TEXT_EXPLANATION)), nullptr);
    CtlViewChild page = {0x18000, &CtlFrameListSelectProc, nullptr};
    const u32 view = FrameCreate(frame, CTL_VIEW_STYLE_SCROLL_ON_RIGHT, ACT_CHOOSE_CHILD_LIST,
                                 &UiCtlViewProc, &page, nullptr);
    FrameAddClass(view, &UiCtlPanelProc, 0);
    FrameCreate(frame, 0x20100, ACT_CHOOSE_CHILD_CANCEL, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(TEXT_CANCEL)), nullptr);
    FrameCreate(frame, 0x20100, ACT_CHOOSE_CHILD_LOGIN, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(TEXT_LOGIN)), nullptr);
    FrameRegisterMessage(frame, UI_MSG_ACCOUNT_B4);
    FrameRegisterMessage(frame, UI_MSG_ACCOUNT_B9);
    const u32 list = List();
    const ActAccountList accounts = s_listProc ? s_listProc() : NetList();
    for (u32 i = 0; i < accounts.count; ++i)
      if (accounts.names[i])
        CtlFrameListAddItem(list, 0, i, &NameItemProc,
                            const_cast<char16_t**>(&accounts.names[i]));
    // A stable sort: names that compare equal keep the library's order.
    FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_SORT, reinterpret_cast<void*>(&VnAcctNameCompare),
                     nullptr);
    u32 first = 0, code = 0;
    CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_FIRST, 0, &first, &code);
    if (first)
      FrameSendMessage(list, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(code), nullptr);
    UpdateLogin();
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_NOTIFY:
        if (OnNotify(static_cast<const FrameNotifyRecord*>(msg)))
          return 0;
        break;
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }
  u32 List() const {
    const u32 view = Child(ACT_CHOOSE_CHILD_LIST);
    return view ? CtlViewGetPage(view) : 0;
  }
  u32 Selected() const {
    u32 code = 0;
    const u32 list = List();
    if (!list || !CtlFrameListGetSelection(list, &code))
      return 0;
    return CtlFrameListGetItemFrameId(list, code);
  }

  void UpdateLogin() {
    bool enable = false;
    if (!(m_flags & (FLAG_BLOCKED | FLAG_TRANSACTION_ISSUED))) {
      if (const u32 selected = Selected()) {
        enable = true;
        const CharAccountHead* head = CharCliGetContextHead();
        if (head && head->name[0]) {
          std::u16string current;
          for (u32 i = 0; i < CHAR_NAME_CHARS && head->name[i]; ++i)
            current.push_back(head->name[i]);
          enable = NameOf(selected) != current;
        }
      }
    }
    FrameEnable(Child(ACT_CHOOSE_CHILD_LOGIN), enable);
  }

  void Choose() {
    ASSERTMSG(!(m_flags & FLAG_TRANSACTION_ISSUED), "!(m_flags & FLAG_TRANSACTION_ISSUED)");
    if (m_flags & FLAG_TRANSACTION_ISSUED)
      return;
    const u32 selected = Selected();
    ASSERTMSG(selected, "selected");
    if (!selected)
      return;
    m_name = NameOf(selected);
    ASSERTMSG(!m_name.empty(), "nameFrame");
    m_flags |= FLAG_TRANSACTION_ISSUED;
    UpdateLogin();
    FrameNotify(m_frameId, ACT_CHOOSE_NOTIFY_CHOSEN, 0,
                reinterpret_cast<unsigned_ptr>(m_name.c_str()));
  }

  bool OnNotify(const FrameNotifyRecord* n) {
    if (!n)
      return false;
    switch (n->childId) {
      case ACT_CHOOSE_CHILD_TEXT:
        if (n->notifyId == CTL_TEXTML_NOTIFY_ANCHOR && n->value == 1) {
          UiLaunchUrlId(URL_ACCOUNT);
          return true;
        }
        return false;
      case ACT_CHOOSE_CHILD_LIST:
        if (n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM) {
          const auto* item = reinterpret_cast<const FrameNotifyRecord*>(n->param);
          // A double press on a name is the Login button.
          if (item && item->notifyId == 8) {
            const u32 login = Child(ACT_CHOOSE_CHILD_LOGIN);
            if (login && FrameIsEnabled(login))
              FrameSendMessage(login, CTLBTN_MSG_CLICK, nullptr, nullptr);
          }
          return true;
        }
        if (n->notifyId == CTL_FRAMELIST_NOTIFY_SELECTED ||
            n->notifyId == CTL_FRAMELIST_NOTIFY_DESELECTED) {
          UpdateLogin();
          return true;
        }
        return false;
      case ACT_CHOOSE_CHILD_CANCEL:
        if (n->notifyId != CTLBTN_NOTIFY_CLICK)
          return false;
        FrameNotify(m_frameId, ACT_CHOOSE_NOTIFY_CANCEL, 0, 0);
        return true;
      case ACT_CHOOSE_CHILD_LOGIN:
        if (n->notifyId != CTLBTN_NOTIFY_CLICK)
          return false;
        Choose();
        return true;
    }
    return false;
  }

  // The text at the top, the buttons at the bottom at width 100, the list
  // between them.
  void Arrange(float width, float height) {
    const float l = FrameGetLineHeight(m_frameId);
    float margins[4] = {0, 0, width, height};
    FrameMarginsPlaceChild(Child(ACT_CHOOSE_CHILD_TEXT),
                           FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_Y,
                           margins, nullptr);
    FrameMarginsApply(l, FRAME_MARGINS_TOP | FRAME_MARGINS_BOTTOM, margins);
    FrameMarginsParams button = {FrameMarginsParams::INPUT_WIDTH, BUTTON_WIDTH};
    float row[4] = {margins[0], margins[1], margins[2], margins[3]};
    FrameMarginsPlaceChild(Child(ACT_CHOOSE_CHILD_LOGIN), FRAME_MARGINS_BOTTOM |
                               FRAME_MARGINS_RIGHT | FRAME_MARGINS_CONSUME_X, row, &button);
    FrameMarginsApply(l / 2, FRAME_MARGINS_RIGHT, row);
    FrameMarginsPlaceChild(Child(ACT_CHOOSE_CHILD_CANCEL), FRAME_MARGINS_BOTTOM |
                               FRAME_MARGINS_RIGHT | FRAME_MARGINS_CONSUME_X, row, &button);
    margins[1] = std::min(margins[1] + button.outHeight, margins[3]);
    FrameMarginsApply(l / 2, FRAME_MARGINS_BOTTOM, margins);
    FrameMarginsPlaceChild(Child(ACT_CHOOSE_CHILD_LIST),
                           FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH |
                               FRAME_MARGINS_FILL_HEIGHT,
                           margins, nullptr);
  }

  u32 m_flags = 0;
  std::u16string m_name;
};

}  // namespace actdlgchooseacct_impl

void ActDlgChooseAcctSetListProc(ActAccountListProc proc) {
  using namespace actdlgchooseacct_impl;
  s_listProc = proc;
}

u32 VnAcctNameCompare(u32 frameA, u32 frameB) {
  using namespace actdlgchooseacct_impl;
  const std::u16string a = NameOf(frameA);
  const std::u16string b = NameOf(frameB);
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i])
      return a[i] > b[i] ? 1 : 0;
  return 0;
}

u32 ActDlgChooseAcctProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace actdlgchooseacct_impl;
  return CtlInstanceProc<CChooseAccount>(hdr, msg, param);
}
