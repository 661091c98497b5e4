// The tournament panel: the list of the mission client's tournaments in
// start order, the detail of the chosen one, View and Close.
#include <algorithm>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/autotourn/autotourn.h"
#include "game/ui/game/controls/gmctlskcard.h"
#include "game/ui/uiart.h"

namespace atntournaments_impl {

constexpr u32 NO_TEXT = 100298;
constexpr u32 BUTTON_STYLES = 0x20100;
constexpr u32 VIEW_STYLES = 0x20000;
constexpr u32 LIST_STYLES = 0x18000;
constexpr u32 ENTRY_TEXT_STYLES = 0x20300;
constexpr u32 NAME_COLOR = 0xFFF0F0F0;
constexpr u32 NAME_COLOR_SELECTED = 0xFFFFEAB8;
constexpr u32 ENTRY_NOTIFY_SELECT = 7;
constexpr u32 ENTRY_NOTIFY_ACTIVATE = 9;
constexpr u32 PANEL_NOTIFY_ACTIVATE = 6;
constexpr u32 PANEL_NOTIFY_SELECTED = 7;
constexpr float LINE = 16;
constexpr float BORDER = 2;
constexpr float BUTTON_MAX = 120;
constexpr float BUTTON_HEIGHT = 28;

void Place(u32 frame, float x, float y, float w, float h) {
  if (!frame)
    return;
  const float pos[2] = {x, y}, size[2] = {w, h};
  FrameSetRect(frame, pos, size);
}

std::u16string NameLine(const MissionTournament& t) {
  const std::u16string name = TextEncode(t.nameText);
  const char16_t* date = ConstTimeFormatDate(TimeUnixToFileTime(t.start), 0);
  const std::u16string when = date ? date : u"";
  return TextEncodeParams(61756, TEXT_PARAM_CODED1, name.c_str(), TEXT_PARAM_CODED1 + 1,
                          when.c_str());
}

u32 TournamentCompare(u32 frameA, u32 frameB) {
  const MissionTournament* a = MissionCliGetTournament(FrameGetChildId(frameA));
  const MissionTournament* b = MissionCliGetTournament(FrameGetChildId(frameB));
  if (!a || !b)
    return 0;
  return AtnTournamentBefore(*b, *a) ? 1 : 0;
}

// ---- the detail ----

class CDetail : public UiCtlInstance {
 public:
  void OnCreate(void*) override {
    for (u32 child : {ATN_DETAIL_CHILD_DESCRIPTION, ATN_DETAIL_CHILD_NUMBER, ATN_DETAIL_CHILD_FEE,
                      ATN_DETAIL_CHILD_TYPE, ATN_DETAIL_CHILD_SCHEDULE})
      FrameCreate(m_frame, 0, child, &CtlTextMlProc, nullptr, nullptr);
    if (const u32 name =
            FrameCreate(m_frame, 0, ATN_DETAIL_CHILD_NAME, &CtlTextProc, nullptr, nullptr))
      FrameSetTextStyle(name, 8);
  }

  void Set(u32 child, const std::u16string& coded) {
    const u32 f = FrameGetChild(m_frame, child);
    if (!f)
      return;
    FrameShow(f, !coded.empty());
    if (coded.empty())
      return;
    if (child == ATN_DETAIL_CHILD_NAME)
      CtlTextSetCodedText(f, coded.c_str());
    else
      CtlTextMlSetCodedText(f, coded.c_str());
  }

  void Fill() {
    const MissionTournament* t = m_id ? MissionCliGetTournament(m_id) : nullptr;
    if (!t) {
      for (u32 child = 0; child <= ATN_DETAIL_CHILD_SCHEDULE; ++child)
        Set(child, u"");
      return;
    }
    Set(ATN_DETAIL_CHILD_NAME, NameLine(*t));
    Set(ATN_DETAIL_CHILD_DESCRIPTION, AtnDescriptionText(*t));
    Set(ATN_DETAIL_CHILD_SCHEDULE, AtnScheduleText(*t));
    Set(ATN_DETAIL_CHILD_TYPE, AtnTypeText(*t));
    Set(ATN_DETAIL_CHILD_NUMBER,
        t->n3 ? std::u16string(TextEncodeParams(63452, TEXT_PARAM_NUM1, t->n3)) : u"");
    const std::u16string ticket =
        TextEncode(t->ticket < 32 ? ConstTournamentGetTicketName(t->ticket) : NO_TEXT);
    Set(ATN_DETAIL_CHILD_FEE, TextEncodeParams(69946, TEXT_PARAM_NUM1, t->feeCount,
                                               TEXT_PARAM_CODED1, ticket.c_str()));
    FrameUpdateLayout(m_frame);
  }

  static constexpr u32 ORDER[] = {ATN_DETAIL_CHILD_NAME, ATN_DETAIL_CHILD_DESCRIPTION,
                                  ATN_DETAIL_CHILD_SCHEDULE, ATN_DETAIL_CHILD_TYPE,
                                  ATN_DETAIL_CHILD_NUMBER, ATN_DETAIL_CHILD_FEE};

  float Lines(float width, bool place, float height) {
    float top = 0;
    for (u32 child : ORDER) {
      const u32 f = FrameGetChild(m_frame, child);
      if (!f || !FrameIsShown(f))
        continue;
      const float h = CtlMeasuredHeight(f, width);
      top += BORDER;
      if (place)
        Place(f, 0, height - top - h, width, h);
      top += h + BORDER;
      if (child == ATN_DETAIL_CHILD_DESCRIPTION)
        top += LINE;
    }
    return top;
  }

  void OnLayout(void* msg) override {
    if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
      Lines(l->width, true, l->height);
  }

  void OnMeasure(void* msg) override {
    if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
      m->outDims[0] = m->availWidth;
      m->outDims[1] = Lines(m->availWidth, false, 0);
    }
  }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
    *result = 0;
    if (hdr->msgId != ATN_MSG_REBUILD && hdr->msgId != ATN_DETAIL_MSG_SET_ID)
      return false;
    CDetail* self = UiCtlInstanceGetAs<CDetail>(hdr);
    if (!self)
      return true;
    if (hdr->msgId == ATN_DETAIL_MSG_SET_ID)
      self->m_id = FrameMsgValueOf(msg);
    else
      self->Fill();
    return true;
  }

  u32 m_id = 0;
};

// ---- an entry ----

class CEntry : public UiCtlInstance {
 public:
  void OnCreate(void*) override {
    if (const u32 sel = FrameCreate(m_frame, 0, ATN_ENTRY_CHILD_SELECTION, &GmCtlSelectionProc,
                                    nullptr, nullptr))
      FrameSetMouseFlags(sel, 0, u32(-1));
    if (const u32 name = FrameCreate(m_frame, ENTRY_TEXT_STYLES, ATN_ENTRY_CHILD_NAME, &CtlTextProc,
                                     nullptr, nullptr)) {
      FrameSendMessage(name, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(64), nullptr);
      FrameSendMessage(name, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&NAME_COLOR), nullptr);
    }
  }

  void Select(bool on) {
    const u32 colour = on ? NAME_COLOR_SELECTED : NAME_COLOR;
    FrameSendMessage(FrameGetChild(m_frame, ATN_ENTRY_CHILD_NAME), CTLTEXT_MSG_SET_COLOR,
                     const_cast<u32*>(&colour), nullptr);
    FrameSendMessage(FrameGetChild(m_frame, ATN_ENTRY_CHILD_SELECTION),
                     GM_CTL_SELECTION_MSG_SELECTED, FrameMsgValue(on ? 1 : 0), nullptr);
  }

  void Mark(bool inProgress) {
    const u32 mark = FrameGetChild(m_frame, ATN_ENTRY_CHILD_MARK);
    if (inProgress && !mark) {
      if (const u32 m = FrameCreate(m_frame, ENTRY_TEXT_STYLES, ATN_ENTRY_CHILD_MARK, &CtlTextProc,
                                    nullptr, nullptr)) {
        FrameSetTextStyle(m, 2);
        CtlTextSetCodedText(m, TextEncode(65453));
      }
    } else if (!inProgress && mark) {
      FrameDestroy(mark);
    }
    FrameUpdateLayout(m_frame);
  }

  void OnMouseDown(void* msg) override {
    const auto* m = static_cast<const FrameMouseMsg*>(msg);
    if (!m)
      return;
    FrameNotify(m_frame, m->doubleClick ? ENTRY_NOTIFY_ACTIVATE : ENTRY_NOTIFY_SELECT, 0, 0);
  }

  void OnLayout(void* msg) override {
    const auto* l = static_cast<const FrameLayoutMsg*>(msg);
    if (!l)
      return;
    Place(FrameGetChild(m_frame, ATN_ENTRY_CHILD_SELECTION), 0, 0, l->width, l->height);
    const u32 mark = FrameGetChild(m_frame, ATN_ENTRY_CHILD_MARK);
    const float mw = mark ? 90 : 0;
    Place(FrameGetChild(m_frame, ATN_ENTRY_CHILD_NAME), 4, 0, l->width - mw - 8, l->height);
    if (mark)
      Place(mark, l->width - mw - 4, 0, mw, l->height);
  }

  void OnMeasure(void* msg) override {
    if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
      m->outDims[0] = m->availWidth;
      m->outDims[1] = 32;
    }
  }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
    *result = 0;
    CEntry* self = nullptr;
    switch (hdr->msgId) {
      case CTL_FRAMELIST_ITEM_DESELECTED:
      case CTL_FRAMELIST_ITEM_SELECTED:
        if ((self = UiCtlInstanceGetAs<CEntry>(hdr)))
          self->Select(hdr->msgId == CTL_FRAMELIST_ITEM_SELECTED);
        return true;
      case ATN_ENTRY_MSG_RECORD:
        if ((self = UiCtlInstanceGetAs<CEntry>(hdr)) && msg) {
          const auto* t = static_cast<const MissionTournament*>(msg);
          self->m_id = t->id;
          CtlTextSetCodedText(FrameGetChild(self->m_frame, ATN_ENTRY_CHILD_NAME),
                              NameLine(*t).c_str());
        }
        return true;
      case ATN_ENTRY_MSG_IN_PROGRESS:
        if ((self = UiCtlInstanceGetAs<CEntry>(hdr)))
          self->Mark(FrameMsgValueOf(msg) != 0);
        return true;
    }
    return false;
  }

  u32 m_id = 0;
};

// ---- the list ----

class CList : public UiCtlInstance {
 public:
  void OnCreate(void*) override {
    FrameCreate(m_frame, 768, ATN_LIST_CHILD_DETAIL, &AtnTournamentDetailProc, nullptr, nullptr);
    if (const u32 view =
            FrameCreate(m_frame, VIEW_STYLES, ATN_LIST_CHILD_VIEW, &UiCtlViewProc, nullptr, nullptr)) {
      CtlViewCreatePage(view, LIST_STYLES, &CtlFrameListSelectProc, nullptr);
      FrameAddClass(view, &UiPanelArtProc, 0);
      FrameSendMessage(CtlViewGetPage(view), CTL_FRAMELIST_MSG_SET_SORT,
                       reinterpret_cast<void*>(&TournamentCompare), nullptr);
    }
  }

  u32 List() const { return CtlViewGetPage(FrameGetChild(m_frame, ATN_LIST_CHILD_VIEW)); }

  void Rebuild() {
    const u32 list = List();
    if (!list)
      return;
    if (!MissionCliGetTournamentCount()) {
      FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
      Select(0);
      return;
    }
    u32 empty = 0;
    FrameSendMessage(list, CTL_FRAMELIST_MSG_IS_EMPTY, nullptr, &empty);
    std::vector<const MissionTournament*> all;
    u32 cursor = 0;
    while (const MissionTournament* t = MissionCliEnumTournaments(&cursor)) {
      if (!t->id) {
        LogPrintfAnsi(2, "AutoTourn: a tournament without an id, skipped");
        continue;
      }
      all.push_back(t);
    }
    std::vector<u32> ids;
    for (const MissionTournament* t : all)
      ids.push_back(t->id);
    std::sort(ids.begin(), ids.end());
    std::vector<u32> gone;
    for (u32 c = FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(list, FRAME_RELATION_NEXT_SIBLING, c))
      if (!std::binary_search(ids.begin(), ids.end(), FrameGetChildId(c)))
        gone.push_back(FrameGetChildId(c));
    for (u32 code : gone)
      FrameSendMessage(list, CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(code), nullptr);
    for (const MissionTournament* t : all) {
      u32 entry = CtlFrameListGetItemFrameId(list, t->id);
      if (!entry)
        entry = CtlFrameListAddItem(list, 0, t->id, &AtnTournamentEntryProc, nullptr);
      if (entry)
        FrameSendMessage(entry, ATN_ENTRY_MSG_RECORD, const_cast<MissionTournament*>(t), nullptr);
    }
    if (empty) {
      u32 first = 0, code = 0;
      CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_FIRST, 0, &first, &code);
      if (first) {
        FrameSendMessage(list, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(code), nullptr);
        if (m_selected != code)
          Select(code);
      }
    }
    if (m_selected && !MissionCliGetTournament(m_selected))
      Select(0);
    FrameSendMessage(FrameGetChild(m_frame, ATN_LIST_CHILD_DETAIL), ATN_MSG_REBUILD, nullptr,
                     nullptr);
    Markers();
  }

  void Markers() {
    const u32 list = List();
    for (u32 c = FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(list, FRAME_RELATION_NEXT_SIBLING, c))
      FrameSendMessage(c, ATN_ENTRY_MSG_IN_PROGRESS,
                       FrameMsgValue(MissionCliGetTournamentRound(FrameGetChildId(c)) ? 1 : 0),
                       nullptr);
  }

  void Select(u32 id) {
    m_selected = id && MissionCliGetTournament(id) ? id : 0;
    if (m_selected) {
      const u32 detail = FrameGetChild(m_frame, ATN_LIST_CHILD_DETAIL);
      FrameSendMessage(detail, ATN_DETAIL_MSG_SET_ID, FrameMsgValue(m_selected), nullptr);
      FrameSendMessage(detail, ATN_MSG_REBUILD, nullptr, nullptr);
    }
    FrameNotify(m_frame, PANEL_NOTIFY_SELECTED, m_selected, 0);
    FrameUpdateLayout(m_frame);
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || n->frameId == m_frame)
      return;
    switch (n->notifyId) {
      case CTL_FRAMELIST_NOTIFY_SELECTED:
        Select(n->value);
        break;
      case CTL_FRAMELIST_NOTIFY_DESELECTED:
        Select(0);
        break;
      case CTL_FRAMELIST_NOTIFY_ITEM:
        if (const auto* inner = reinterpret_cast<const FrameNotifyRecord*>(n->param);
            inner && inner->notifyId == ENTRY_NOTIFY_ACTIVATE)
          FrameNotify(m_frame, PANEL_NOTIFY_ACTIVATE, 0, 0);
        break;
    }
  }

  void OnLayout(void* msg) override {
    const auto* l = static_cast<const FrameLayoutMsg*>(msg);
    if (!l)
      return;
    const u32 detail = FrameGetChild(m_frame, ATN_LIST_CHILD_DETAIL);
    float dims[2] = {0, 0};
    const float avail[2] = {l->width, 0};
    if (detail)
      FrameMeasure(dims, detail, avail);
    const bool shown = m_selected && dims[1] <= l->height / 2;
    FrameShow(detail, shown);
    const float dh = shown ? dims[1] : 0;
    Place(detail, 0, l->height - dh, l->width, dh);
    Place(FrameGetChild(m_frame, ATN_LIST_CHILD_VIEW), 0, 0, l->width,
          l->height > dh ? l->height - dh : 0);
  }

  static bool OnMessage(const FrameMsgHeader* hdr, void*, void* param, u32* result) {
    *result = 0;
    CList* self = nullptr;
    switch (hdr->msgId) {
      case ATN_MSG_REBUILD:
        if ((self = UiCtlInstanceGetAs<CList>(hdr)))
          self->Rebuild();
        return true;
      case ATN_MSG_MARKERS:
        if ((self = UiCtlInstanceGetAs<CList>(hdr)))
          self->Markers();
        return true;
      case 72:  // the selection (param u32*), for the panel and tests
        if ((self = UiCtlInstanceGetAs<CList>(hdr)) && param)
          *static_cast<u32*>(param) = self->m_selected;
        return true;
    }
    return false;
  }

  u32 m_selected = 0;
};

// ---- the panel ----

class CPanel : public UiCtlInstance {
 public:
  void OnCreate(void*) override {
    if (const u32 view = FrameCreate(m_frame, BUTTON_STYLES, ATN_PANEL_CHILD_VIEW, &UiCtlBtnProc,
                                     nullptr, nullptr)) {
      CtlBtnSetCodedText(view, TextEncode(59774));
      FrameEnable(view, false);
    }
    if (const u32 close = FrameCreate(m_frame, BUTTON_STYLES, ATN_PANEL_CHILD_CLOSE, &UiCtlBtnProc,
                                      nullptr, nullptr))
      CtlBtnSetCodedText(close, TextEncode(40));
    if (const u32 title =
            FrameCreate(m_frame, 256, ATN_PANEL_CHILD_TITLE, &CtlTextProc, nullptr, nullptr))
      CtlTextSetCodedText(title, TextEncode(59773));
    FrameCreate(m_frame, 0, ATN_PANEL_CHILD_LIST, &AtnTournamentListProc, nullptr, nullptr);
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || FrameGetParent(n->frameId) != m_frame)
      return;
    if (n->childId == ATN_PANEL_CHILD_CLOSE && n->notifyId == CTLBTN_NOTIFY_CLICK) {
      FrameNotify(m_frame, 6, 0, 0);
    } else if (n->childId == ATN_PANEL_CHILD_VIEW && n->notifyId == CTLBTN_NOTIFY_CLICK) {
      FrameNotify(m_frame, 7, m_selected, 0);
    } else if (n->childId == ATN_PANEL_CHILD_LIST && n->notifyId == PANEL_NOTIFY_ACTIVATE) {
      if (m_selected)
        FrameNotify(m_frame, 7, m_selected, 0);
    } else if (n->childId == ATN_PANEL_CHILD_LIST && n->notifyId == PANEL_NOTIFY_SELECTED) {
      m_selected = n->value;
      FrameEnable(FrameGetChild(m_frame, ATN_PANEL_CHILD_VIEW), m_selected != 0);
    }
  }

  void OnLayout(void* msg) override {
    const auto* l = static_cast<const FrameLayoutMsg*>(msg);
    if (!l)
      return;
    const u32 title = FrameGetChild(m_frame, ATN_PANEL_CHILD_TITLE);
    const float th = CtlMeasuredHeight(title, l->width);
    Place(title, 0, l->height - th, l->width, th);
    const float bw = std::min(BUTTON_MAX, l->width / 2);
    Place(FrameGetChild(m_frame, ATN_PANEL_CHILD_CLOSE), l->width - bw, 0, bw, BUTTON_HEIGHT);
    Place(FrameGetChild(m_frame, ATN_PANEL_CHILD_VIEW), l->width - 2 * bw - 4, 0, bw,
          BUTTON_HEIGHT);
    const float top = th + LINE, bottom = BUTTON_HEIGHT + 4;
    Place(FrameGetChild(m_frame, ATN_PANEL_CHILD_LIST), 0, bottom, l->width,
          l->height > top + bottom ? l->height - top - bottom : 0);
  }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result) {
    *result = 0;
    if (hdr->msgId != ATN_MSG_REBUILD && hdr->msgId != ATN_MSG_MARKERS)
      return false;
    if (CPanel* self = UiCtlInstanceGetAs<CPanel>(hdr))
      FrameSendMessage(FrameGetChild(self->m_frame, ATN_PANEL_CHILD_LIST), hdr->msgId, msg, param);
    return true;
  }

  u32 m_selected = 0;
};

}  // namespace atntournaments_impl

u32 AtnTournamentListSelection(u32 list) {
  u32 selected = 0;
  FrameSendMessage(list, 72, nullptr, &selected);
  return selected;
}

u32 AtnTournamentPanelProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<atntournaments_impl::CPanel>(hdr, msg, param);
}

u32 AtnTournamentListProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<atntournaments_impl::CList>(hdr, msg, param);
}

u32 AtnTournamentEntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<atntournaments_impl::CEntry>(hdr, msg, param);
}

u32 AtnTournamentDetailProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<atntournaments_impl::CDetail>(hdr, msg, param);
}
