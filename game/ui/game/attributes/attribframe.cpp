// The attributes window: the doll, name and professions, the stats panel
// and the three pages; the account page and its stat lists.
#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctlprogress.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framestate.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/agentview/avapi.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/controls/uictlprogress.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/attributes/attributes.h"
#include "game/ui/game/attributes/attributil.h"
#include "game/ui/game/autotourn/atnmain.h"
#include "game/ui/game/controls/gmdoll.h"
#include "game/ui/game/gmagentdoll.h"
#include "game/ui/game/gmcharstat.h"
#include "game/uimsg/uimsg.h"

namespace attribframe_impl {

using namespace attributil;

constexpr u32 CHILD_STYLES = 0x100;
constexpr u32 DOLL_STYLES = 0x2100;
constexpr u32 TEXT_STYLES = 0x80100;
constexpr u32 NAME_TEXT_STYLE = 8;
constexpr u32 PROFESSIONS_TEXT_STYLE = 7;
constexpr u32 STAT_STYLES = 0x300;
constexpr u32 BAR_STYLES = 0x300;
constexpr u32 BAR_SKIN = 4;
constexpr u32 BAR_MOUSE_FLAGS = 17;
constexpr u32 ACCOUNT_VIEW_STYLES = 0x20000;
// The account page's view sizes the page by its measure, which reads the
// page's children: a child that changes size (its words decoded frames
// after the window opened) measures the page again.
constexpr u32 ACCOUNT_CHILD_STYLES = 0x300;
constexpr u32 LIST_STYLES = 0x4300;
constexpr u32 STAT_EXPERIENCE = 0;
constexpr u32 STAT_LEVEL = 9;
constexpr u32 STAT_POINTS = 13;
constexpr u32 HIGH_LEVEL = 19;
constexpr u32 TEXT_TWO_PROFESSIONS = 767;
constexpr u32 TEXT_TIP_LOW = 774;
constexpr u32 TEXT_TIP_HIGH = 775;
constexpr u32 TEXT_BAR = 776;
constexpr u32 TEXT_FACTION_PAGE = 27539;
constexpr u32 TEXT_TITLE_PAGE = 27540;
constexpr u32 TEXT_ACCOUNT_PAGE = 61659;
constexpr u32 TEXT_ACCOUNT_NOTE = 59946;
constexpr u32 TEXT_ACCOUNT_NAME = 59947;
constexpr u32 TEXT_STATS_TITLE[2] = {68597, 68600};
constexpr u32 UI_MSG_ACCOUNT_NOTE_A = 0x10000039;
constexpr u32 UI_MSG_ACCOUNT_NOTE_B = 0x100000c5;
constexpr u32 UI_MSG_ACCOUNT_NOTE_C = 0x100000c0;
constexpr u32 ACCOUNT_NOTE_C_VALUE = 549;
constexpr float DOLL_SIZE = 52;
constexpr float TEXT_LEFT = 10;
constexpr float TEXT_TOP = 8;
constexpr float TEXT_GAP = 6;
constexpr float STATS_GAP_ABOVE = 2;
constexpr float STATS_GAP_BELOW = 4;
constexpr float LINE = 16;
constexpr float STATS_LIST_MIN_WIDTH = 120;

u32 s_lastPage = ATTRIB_PAGE_ACCOUNT;

// ---- the stats panel ----

std::u16string StatsTip(unsigned_ptr) {
  return AttribStatsTipText();
}
bool StatsTipChanged(unsigned_ptr, u32 msgId, const void* msg) {
  return msgId == UI_MSG_CHAR_STAT_CHANGED && msg &&
         static_cast<const UiMsgValue*>(msg)->value == STAT_EXPERIENCE;
}
const u32 STATS_TIP_MESSAGES[] = {UI_MSG_CHAR_STAT_CHANGED};
const TipFuncs STATS_TIP = {&StatsTip, &StatsTipChanged, STATS_TIP_MESSAGES, 1};

class CStats : public UiCtlInstance {
 public:
  void OnCreate(void*) override {
    u32 level = STAT_LEVEL, points = STAT_POINTS;
    FrameCreate(m_frame, STAT_STYLES, ATTRIB_STATS_CHILD_LEVEL, &GmCharStatProc, &level, nullptr);
    FrameCreate(m_frame, STAT_STYLES, ATTRIB_STATS_CHILD_POINTS, &GmCharStatProc, &points, nullptr);
    if (const u32 bar = FrameCreate(m_frame, BAR_STYLES, ATTRIB_STATS_CHILD_BAR,
                                    &UiCtlProgressStatProc, nullptr, nullptr)) {
      FrameSendMessage(bar, UI_CTL_PROGRESS_STAT_MSG_SKIN, FrameMsgValue(BAR_SKIN), nullptr);
      FrameSetMouseFlags(bar, BAR_MOUSE_FLAGS, 0);
      SetFuncTip<&STATS_TIP>(bar, 0);
      const float offset[2] = {0, 0};
      FrameSetTooltipRect(bar, 8, 1, offset);
    }
    Refresh();
    FrameRegisterMessage(m_frame, UI_MSG_CHAR_STAT_CHANGED);
  }

  void Refresh() {
    const u32 bar = FrameGetChild(m_frame, ATTRIB_STATS_CHILD_BAR);
    if (!bar)
      return;
    const u32 e = CharCliGetStat(STAT_EXPERIENCE);
    u32 maximum = 1, value = 1;
    AttribStatsBar(e, &maximum, &value);
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_MAX, FrameMsgValue(maximum), nullptr);
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_CURRENT, FrameMsgValue(value), nullptr);
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_TEXT,
                     const_cast<char16_t*>(TextEncodeParams(TEXT_BAR, TEXT_PARAM_NUM1, e)), nullptr);
  }

  void OnLayout(void* msg) override {
    const auto* l = static_cast<const FrameLayoutMsg*>(msg);
    if (!l)
      return;
    const u32 bar = FrameGetChild(m_frame, ATTRIB_STATS_CHILD_BAR);
    const float bh = CtlMeasuredHeight(bar, l->width);
    if (bar) {
      const float pos[2] = {0, 0}, size[2] = {l->width, bh};
      FrameSetRect(bar, pos, size);
    }
    const u32 level = FrameGetChild(m_frame, ATTRIB_STATS_CHILD_LEVEL);
    const u32 points = FrameGetChild(m_frame, ATTRIB_STATS_CHILD_POINTS);
    const float half = l->width / 2;
    const float lh = CtlMeasuredHeight(level, half), ph = CtlMeasuredHeight(points, half);
    const float lw = std::min(Width(level, half), half), pw = std::min(Width(points, half), half);
    PlaceFromTop(level, l->height, 0, 0, lw, lh);
    PlaceFromTop(points, l->height, l->width - pw, 0, pw, ph);
  }

  void OnMeasure(void* msg) override {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    if (!m || !m->outDims)
      return;
    const float half = m->availWidth / 2;
    m->outDims[0] = m->availWidth;
    m->outDims[1] =
        CtlMeasuredHeight(FrameGetChild(m_frame, ATTRIB_STATS_CHILD_BAR), m->availWidth) +
        std::max(CtlMeasuredHeight(FrameGetChild(m_frame, ATTRIB_STATS_CHILD_LEVEL), half),
                 CtlMeasuredHeight(FrameGetChild(m_frame, ATTRIB_STATS_CHILD_POINTS), half));
  }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
    *result = 0;
    if (hdr->msgId != UI_MSG_CHAR_STAT_CHANGED)
      return false;
    CStats* self = UiCtlInstanceGetAs<CStats>(hdr);
    if (self && msg && static_cast<const UiMsgValue*>(msg)->value == STAT_EXPERIENCE)
      self->Refresh();
    return true;
  }
};

// ---- the account page and its stat lists ----

class CAccountStats : public UiCtlInstance {
 public:
  void OnCreate(void* msg) override {
    const u32* k = FrameCreateParamAs<u32>(msg);
    const u32 list = k && *k ? 1 : 0;
    if (const u32 title = FrameCreate(m_frame, LIST_STYLES, ATTRIB_STATS_LIST_CHILD_TITLE,
                                      &CtlTextProc, nullptr, nullptr)) {
      FrameSetTextStyle(title, NAME_TEXT_STYLE);
      CtlTextSetCodedText(title, TextEncode(TEXT_STATS_TITLE[list]));
    }
    const u32 rows = FrameCreate(m_frame, LIST_STYLES, ATTRIB_STATS_LIST_CHILD_LIST,
                                 &CtlFrameListProc, nullptr, nullptr);
    if (!rows)
      return;
    static const u32 KINDS_0[] = {3, 4, 5, 1};
    static const u32 KINDS_1[] = {2};
    const u32* kinds = list ? KINDS_1 : KINDS_0;
    const u32 count = list ? 1 : 4;
    for (u32 i = 0; i < count; ++i) {
      u32 kind = kinds[i];
      CtlFrameListAddItem(rows, 0, kind, &AtnStatRowProc, &kind);
    }
  }

  void OnLayout(void* msg) override {
    const auto* l = static_cast<const FrameLayoutMsg*>(msg);
    if (!l)
      return;
    const u32 title = FrameGetChild(m_frame, ATTRIB_STATS_LIST_CHILD_TITLE);
    const u32 rows = FrameGetChild(m_frame, ATTRIB_STATS_LIST_CHILD_LIST);
    const float th = CtlMeasuredHeight(title, l->width);
    PlaceFromTop(title, l->height, 0, 0, l->width, th);
    PlaceFromTop(rows, l->height, 0, th, l->width, CtlMeasuredHeight(rows, l->width));
  }

  void OnMeasure(void* msg) override {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    if (!m || !m->outDims)
      return;
    const u32 title = FrameGetChild(m_frame, ATTRIB_STATS_LIST_CHILD_TITLE);
    const u32 rows = FrameGetChild(m_frame, ATTRIB_STATS_LIST_CHILD_LIST);
    m->outDims[0] = std::max(Width(title, m->availWidth), Width(rows, m->availWidth));
    m->outDims[1] =
        CtlMeasuredHeight(title, m->availWidth) + CtlMeasuredHeight(rows, m->availWidth);
  }

  static bool OnMessage(const FrameMsgHeader*, void*, void*, u32*) { return false; }
};

class CAccountPage : public UiCtlInstance {
 public:
  void OnCreate(void*) override {
    if (const u32 note = FrameCreate(m_frame, ACCOUNT_CHILD_STYLES, ATTRIB_ACCOUNT_CHILD_TEXT,
                                     &CtlTextMlProc, nullptr, nullptr))
      CtlTextMlSetCodedText(note, TextEncode(TEXT_ACCOUNT_NOTE));
    FrameCreate(m_frame, ACCOUNT_CHILD_STYLES, ATTRIB_ACCOUNT_CHILD_NAME, &CtlTextMlProc, nullptr, nullptr);
    const CharAccountHead* head = CharCliGetContextHead();
    ShowName(head ? head->name : nullptr);
    u32 k = 1;
    FrameCreate(m_frame, ACCOUNT_CHILD_STYLES, ATTRIB_ACCOUNT_CHILD_STATS, &AttribAccountStatsProc, &k,
                nullptr);
    for (u32 id : {UI_MSG_ACCOUNT_RECORD_SET, UI_MSG_ACCOUNT_RECORD_CHANGED, UI_MSG_ACCOUNT_NOTE_A,
                   UI_MSG_ACCOUNT_NOTE_B, UI_MSG_ACCOUNT_NOTE_C})
      FrameRegisterMessage(m_frame, id);
  }

  void ShowName(const char16_t* name) {
    const u32 line = FrameGetChild(m_frame, ATTRIB_ACCOUNT_CHILD_NAME);
    if (!line)
      return;
    if (!name || !name[0]) {
      FrameShow(line, false);
    } else {
      CtlTextMlSetCodedText(line, TextEncodeParams(TEXT_ACCOUNT_NAME, TEXT_PARAM_STR1, name));
      FrameShow(line, true);
    }
    FrameUpdateLayout(m_frame);
  }

  void OnLayout(void* msg) override {
    const auto* l = static_cast<const FrameLayoutMsg*>(msg);
    if (!l)
      return;
    float top = 0;
    for (u32 child : {ATTRIB_ACCOUNT_CHILD_NAME, ATTRIB_ACCOUNT_CHILD_TEXT}) {
      const u32 f = FrameGetChild(m_frame, child);
      if (!f || !FrameIsShown(f))
        continue;
      const float h = CtlMeasuredHeight(f, l->width);
      PlaceFromTop(f, l->height, 0, top, l->width, h);
      top += h + LINE;
    }
    const u32 stats = FrameGetChild(m_frame, ATTRIB_ACCOUNT_CHILD_STATS);
    const float w = std::max(Width(stats, l->width), STATS_LIST_MIN_WIDTH);
    PlaceFromTop(stats, l->height, 0, top, w, CtlMeasuredHeight(stats, w));
  }

  void OnMeasure(void* msg) override {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    if (!m || !m->outDims)
      return;
    float h = 0, w = STATS_LIST_MIN_WIDTH;
    for (u32 child : {ATTRIB_ACCOUNT_CHILD_NAME, ATTRIB_ACCOUNT_CHILD_TEXT,
                      ATTRIB_ACCOUNT_CHILD_STATS}) {
      const u32 f = FrameGetChild(m_frame, child);
      if (!f || !FrameIsShown(f))
        continue;
      h += CtlMeasuredHeight(f, m->availWidth) + LINE;
      w = std::max(w, Width(f, m->availWidth));
    }
    m->outDims[0] = std::min(w, m->availWidth > 0 ? m->availWidth : w);
    m->outDims[1] = h;
  }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
    *result = 0;
    CAccountPage* self = nullptr;
    switch (hdr->msgId) {
      case UI_MSG_ACCOUNT_RECORD_SET:
      case UI_MSG_ACCOUNT_RECORD_CHANGED:
        if ((self = UiCtlInstanceGetAs<CAccountPage>(hdr)))
          self->ShowName(msg ? static_cast<const CharAccountHead*>(msg)->name : nullptr);
        return true;
      case UI_MSG_ACCOUNT_NOTE_C:
        if (!msg || static_cast<const UiMsgValue*>(msg)->value != ACCOUNT_NOTE_C_VALUE)
          return true;
        [[fallthrough]];
      case UI_MSG_ACCOUNT_NOTE_A:
      case UI_MSG_ACCOUNT_NOTE_B:
        if ((self = UiCtlInstanceGetAs<CAccountPage>(hdr))) {
          if (const u32 note = FrameGetChild(self->m_frame, ATTRIB_ACCOUNT_CHILD_TEXT))
            CtlTextMlSetCodedText(note, TextEncode(TEXT_ACCOUNT_NOTE));
          FrameUpdateLayout(self->m_frame);
        }
        return true;
    }
    return false;
  }
};

// ---- the window ----

class CAttribFrame : public UiCtlInstance {
 public:
  void OnCreate(void*) override {
    FrameCreate(m_frame, CHILD_STYLES, ATTRIB_FRAME_CHILD_STATS, &AttribStatsProc, nullptr, nullptr);
    const u32 agent = CharCliAgentGetControlled();
    if (const u32 doll = FrameCreate(m_frame, DOLL_STYLES, ATTRIB_FRAME_CHILD_DOLL, &GmAgentDollProc,
                                     nullptr, nullptr)) {
      FrameSendMessage(doll, AGENT_DOLL_MSG_SET_AGENT, FrameMsgValue(agent), nullptr);
      const GmDollView view = {0, 1};
      FrameSendMessage(doll, AGENT_DOLL_MSG_VIEW, const_cast<GmDollView*>(&view), nullptr);
      const GmDollMouse mouse = {0, 0, 14};
      FrameSendMessage(doll, AGENT_DOLL_MSG_MOUSE, const_cast<GmDollMouse*>(&mouse), nullptr);
    }
    if (const u32 pages = FrameCreate(m_frame, CHILD_STYLES, ATTRIB_FRAME_CHILD_PAGES,
                                      &UiCtlPageProc, nullptr, nullptr)) {
      CtlPageAddPage(pages, TextEncode(TEXT_FACTION_PAGE), 0, ATTRIB_PAGE_FACTION,
                     &AttribFactionPanelProc, nullptr);
      CtlPageAddPage(pages, TextEncode(TEXT_TITLE_PAGE), 0, ATTRIB_PAGE_TITLES, &AttribTitlesProc,
                     nullptr);
      if (const u32 view = CtlPageAddPage(pages, TextEncode(TEXT_ACCOUNT_PAGE), ACCOUNT_VIEW_STYLES,
                                          ATTRIB_PAGE_ACCOUNT, &UiCtlViewProc, nullptr))
        CtlViewCreatePage(view, 0, &AttribAccountPageProc, nullptr);
      FrameSendMessage(pages, CTL_PAGE_MSG_SHOW_PAGE, FrameMsgValue(s_lastPage), nullptr);
    }
    if (const u32 name =
            FrameCreate(m_frame, TEXT_STYLES, ATTRIB_FRAME_CHILD_NAME, &CtlTextProc, nullptr, nullptr)) {
      FrameSetTextStyle(name, NAME_TEXT_STYLE);
      if (const char16_t* coded = CharCliPlayerGetName(MissionCliGetPlayerId()))
        CtlTextSetCodedText(name, coded);
    }
    if (const u32 prof = FrameCreate(m_frame, TEXT_STYLES, ATTRIB_FRAME_CHILD_PROFESSIONS,
                                     &CtlTextProc, nullptr, nullptr))
      FrameSetTextStyle(prof, PROFESSIONS_TEXT_STYLE);
    SetProfessions();
    FrameRegisterMessage(m_frame, UI_MSG_AGENT_PROFESSIONS);
  }

  void SetProfessions() {
    if (const u32 prof = FrameGetChild(m_frame, ATTRIB_FRAME_CHILD_PROFESSIONS)) {
      const std::u16string text = AttribFrameProfessionsText();
      if (text.empty())
        CtlTextSetText(prof, u"");
      else
        CtlTextSetCodedText(prof, text.c_str());
      FrameUpdateLayout(m_frame);
    }
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || n->childId != ATTRIB_FRAME_CHILD_PAGES || FrameGetParent(n->frameId) != m_frame ||
        n->notifyId != CTL_PAGE_NOTIFY_CHOSEN)
      return;
    s32 current = 0;
    FrameSendMessage(n->frameId, CTL_PAGE_MSG_GET_CURRENT, nullptr, &current);
    if (current >= 0)
      s_lastPage = u32(current);
  }

  void OnLayout(void* msg) override {
    const auto* l = static_cast<const FrameLayoutMsg*>(msg);
    if (!l)
      return;
    const u32 doll = FrameGetChild(m_frame, ATTRIB_FRAME_CHILD_DOLL);
    PlaceFromTop(doll, l->height, 0, 0, DOLL_SIZE, DOLL_SIZE);
    const float x = DOLL_SIZE + TEXT_LEFT, w = l->width > x ? l->width - x : 0;
    const u32 name = FrameGetChild(m_frame, ATTRIB_FRAME_CHILD_NAME);
    const u32 prof = FrameGetChild(m_frame, ATTRIB_FRAME_CHILD_PROFESSIONS);
    const float nh = CtlMeasuredHeight(name, w), ph = CtlMeasuredHeight(prof, w);
    PlaceFromTop(name, l->height, x, TEXT_TOP, w, nh);
    PlaceFromTop(prof, l->height, x, TEXT_TOP + nh + TEXT_GAP, w, ph);
    float top = std::max(doll ? DOLL_SIZE : 0.0f, TEXT_TOP + nh + TEXT_GAP + ph) + STATS_GAP_ABOVE;
    const u32 stats = FrameGetChild(m_frame, ATTRIB_FRAME_CHILD_STATS);
    const float sh = CtlMeasuredHeight(stats, l->width);
    PlaceFromTop(stats, l->height, 0, top, l->width, sh);
    top += sh + STATS_GAP_BELOW;
    PlaceFromTop(FrameGetChild(m_frame, ATTRIB_FRAME_CHILD_PAGES), l->height, 0, top, l->width,
                 l->height > top ? l->height - top : 0);
  }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
    *result = 0;
    if (hdr->msgId != UI_MSG_AGENT_PROFESSIONS)
      return false;
    CAttribFrame* self = UiCtlInstanceGetAs<CAttribFrame>(hdr);
    if (self && msg &&
        static_cast<const UiMsgAgentProfessions*>(msg)->agent == CharCliAgentGetControlled())
      self->SetProfessions();
    return true;
  }
};

}  // namespace attribframe_impl

std::u16string AttribFrameProfessionsText() {
  using namespace attribframe_impl;
  u32 primary = 0, secondary = 0;
  AvCharGetProfessions(CharCliAgentGetControlled(), &primary, &secondary);
  if (primary && secondary) {
    const std::u16string a = TextEncode(ConstCharGetProfessionName(primary));
    const std::u16string b = TextEncode(ConstCharGetProfessionName(secondary));
    return TextEncodeParams(TEXT_TWO_PROFESSIONS, TEXT_PARAM_CODED1, a.c_str(),
                            TEXT_PARAM_CODED1 + 1, b.c_str());
  }
  if (primary)
    return TextEncode(ConstCharGetProfessionName(primary));
  return std::u16string();
}

void AttribStatsBar(u32 experience, u32* maximum, u32* value) {
  u32 start = 0, end = 0;
  CharCliExperienceGetSkillRange(experience, &start, &end);
  if (end == CHAR_EXPERIENCE_LAST) {
    *maximum = 1;
    *value = 1;
    return;
  }
  // The experience comes from the server: a range that does not hold it
  // shows an empty or full bar rather than a wrapped one.
  *maximum = end > start ? end - start : 1;
  *value = experience >= start ? std::min(experience - start, *maximum) : 0;
}

std::u16string AttribStatsTipText() {
  using namespace attribframe_impl;
  const u32 e = CharCliGetStat(STAT_EXPERIENCE);
  u32 start = 0, end = 0;
  CharCliExperienceGetSkillRange(e, &start, &end);
  const u32 left = end == CHAR_EXPERIENCE_LAST || end < e ? 0 : end - e;
  return TextEncodeParams(CharCliGetStat(STAT_LEVEL) > HIGH_LEVEL ? TEXT_TIP_HIGH : TEXT_TIP_LOW,
                          TEXT_PARAM_NUM1, left);
}

u32 AttribFrameGetLastPage() {
  return attribframe_impl::s_lastPage;
}

void AttribFrameSetLastPage(u32 page) {
  attribframe_impl::s_lastPage = page;
}

u32 AttribFrameProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<attribframe_impl::CAttribFrame>(hdr, msg, param);
}

u32 AttribStatsProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<attribframe_impl::CStats>(hdr, msg, param);
}

u32 AttribAccountPageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<attribframe_impl::CAccountPage>(hdr, msg, param);
}

u32 AttribAccountStatsProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<attribframe_impl::CAccountStats>(hdr, msg, param);
}
