// The parties view of one tournament round: the party rows, the
// categories and the party list, the status line and the round and mode
// choosers.
#include <cstdio>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictldropmenu.h"
#include "game/ui/controls/uictlgroupheader.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/autotourn/autotourn.h"
#include "game/ui/uiart.h"
#include "game/ui/uitip.h"

namespace atnparties_impl {

constexpr u32 NO_TEXT = 100298;
constexpr u32 NAME_STYLES = 0xA0000;
constexpr u32 FIELD_STYLES = 0xA4000;
constexpr float SPACE = 4;
constexpr float GAP = 2;
constexpr float COUNT_WIDTH = 40;
constexpr float STATUS_WIDTH = 100;
constexpr float FIELD_WIDTH = 80;
constexpr u32 BAND_0 = 0x40FFFFFF;
constexpr u32 BAND_2 = 0x20FFFFFF;
constexpr u32 BUTTON_STYLES = 0x20100;
constexpr u32 VIEW_STYLES = 0x20000;
constexpr u32 ROWS_STYLES = 0x4200;
constexpr u32 HEADER_STYLES = 768;
constexpr u32 STATUS_TEXT_STYLE = 8;

void Place(u32 frame, float x, float y, float w, float h) {
  if (!frame)
    return;
  const float pos[2] = {x, y}, size[2] = {w, h};
  FrameSetRect(frame, pos, size);
}

// ---- the party row ----

class CPartyRow : public UiCtlInstance {
 public:
  void OnCreate(void*) override {
    for (u32 child = ATN_ROW_CHILD_NAME; child <= ATN_ROW_CHILD_STATUS; ++child)
      FrameCreate(m_frame, child == ATN_ROW_CHILD_NAME ? NAME_STYLES : FIELD_STYLES, child,
                  &CtlTextProc, nullptr, nullptr);
    FrameSetMouseFlags(m_frame, 0, u32(-1));
  }

  void Fill(const AtnRowRecord& r) {
    m_style = r.style;
    if (!r.party)
      return;
    const AtnParty& p = *r.party;
    std::u16string name =
        p.tag.empty() ? std::u16string(TextEncodeParams(8, TEXT_PARAM_STR1, p.name.c_str()))
                      : std::u16string(TextEncodeParams(2654, TEXT_PARAM_STR1, p.name.c_str(),
                                                        TEXT_PARAM_STR1 + 1, p.tag.c_str()));
    if (p.rank)
      name = TextEncodeParams(61757, TEXT_PARAM_CODED1, name.c_str(), TEXT_PARAM_NUM1, p.rank);
    else if (r.state != ATN_STATE_UNSCHEDULED)
      name = TextEncodeParams(64873, TEXT_PARAM_CODED1, name.c_str());
    const u32 colour =
        r.state == ATN_STATE_RUNNING && r.category == 2 ? ATN_ROW_COLOR_OUT : ATN_ROW_COLOR;
    SetText(ATN_ROW_CHILD_NAME, name, colour);
    const bool fields = r.state != ATN_STATE_UNSCHEDULED;
    for (u32 child = ATN_ROW_CHILD_COUNT; child <= ATN_ROW_CHILD_STATUS; ++child)
      FrameShow(FrameGetChild(m_frame, child), fields);
    if (fields) {
      const u32* set = p.stats[r.category == 1 ? 1 : 0];
      SetText(ATN_ROW_CHILD_COUNT,
              p.count ? std::u16string(TextEncodeParams(4, TEXT_PARAM_NUM1, p.count))
                      : std::u16string(TextEncode(63455)),
              colour);
      SetText(ATN_ROW_CHILD_RECORD,
              TextEncodeParams(59857, TEXT_PARAM_NUM1, set[0] + set[3], TEXT_PARAM_NUM1 + 1, set[1],
                               TEXT_PARAM_NUM1 + 2, set[2]),
              colour);
      // e as three digits at least, all of them when it has more.
      char narrow[16];
      const int length = std::snprintf(narrow, sizeof narrow, "%03u", set[4]);
      const std::u16string digits(narrow, narrow + (length > 0 ? length : 0));
      SetText(ATN_ROW_CHILD_RATING,
              TextEncodeParams(59855, TEXT_PARAM_NUM1, set[5], TEXT_PARAM_STR1, digits.c_str()),
              colour);
      SetText(ATN_ROW_CHILD_STATUS, TextEncode(AtnPartyStatusText(p.status)), colour);
    }
    FrameUpdateLayout(m_frame);
  }

  void OnPaintDone(void* msg) override {
    const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
    if (!done || (m_style != 0 && m_style != 2))
      return;
    // The first party's row draws the band and the bracket of its match over
    // its own height and the second party's row below it.
    const float* r = done->frameRect;
    if (done->invalidLayers & 1u) {
      FrameColorContent band{};
      band.frameId = m_frame;
      band.rect[0] = r[0] + 4;
      band.rect[1] = 2 * r[1] - r[3];
      band.rect[2] = r[2] - 4;
      band.rect[3] = r[3];
      band.colour = m_style == 0 ? BAND_0 : BAND_2;
      band.layer = 0;
      FrameAddColorContent(band);
    }
    if (done->invalidLayers & 4u) {
      char16_t name[8];
      FileIdToName(ATN_BRACKET_ART, name);
      const float rect[4] = {r[0], 2 * r[1] - (r[3] - 3), r[0] + 48, r[3] - 3};
      const float pixelPos[2] = {16, 0}, pixelSize[2] = {48, 64};
      FrameAddArtContent(m_frame, rect, name, Coord2u{64, 64}, pixelPos, pixelSize, 7, 18, 2,
                         nullptr);
    }
  }

  void OnLayout(void* msg) override {
    const auto* l = static_cast<const FrameLayoutMsg*>(msg);
    if (!l)
      return;
    const float h = l->height > 2 * SPACE ? l->height - 2 * SPACE : 0;
    float left = SPACE, right = l->width - SPACE;
    auto child = [&](u32 id) { return FrameGetChild(m_frame, id); };
    if (FrameIsShown(child(ATN_ROW_CHILD_COUNT))) {
      Place(child(ATN_ROW_CHILD_COUNT), left, SPACE, COUNT_WIDTH, h);
      left += COUNT_WIDTH + GAP;
    }
    for (auto [id, w] : {std::pair<u32, float>{ATN_ROW_CHILD_STATUS, STATUS_WIDTH},
                         {ATN_ROW_CHILD_RECORD, FIELD_WIDTH},
                         {ATN_ROW_CHILD_RATING, FIELD_WIDTH}}) {
      if (!FrameIsShown(child(id)))
        continue;
      right -= w;
      Place(child(id), right, SPACE, w, h);
      right -= GAP;
    }
    Place(child(ATN_ROW_CHILD_NAME), left, SPACE, right > left ? right - left : 0, h);
  }

  void OnMeasure(void* msg) override {
    if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
      m->outDims[0] = m->availWidth;
      m->outDims[1] = ATN_ROW_HEIGHT;
    }
  }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result) {
    *result = 0;
    if (hdr->msgId == FRAME_MSG_GET_BORDERS) {
      CPartyRow* self = UiCtlInstanceGetAs<CPartyRow>(hdr);
      if (auto* b = static_cast<float*>(param)) {
        const u32 style = self ? self->m_style : ATN_ROW_ALONE;
        b[0] = 11;
        b[1] = style == 1 || style == 3 ? 4 : 0;
        b[2] = 0;
        b[3] = style == 0 || style == 2 ? 4 : 0;
      }
      return true;
    }
    if (hdr->msgId != ATN_ROW_MSG_FILL)
      return false;
    CPartyRow* self = UiCtlInstanceGetAs<CPartyRow>(hdr);
    if (self && msg)
      self->Fill(*static_cast<const AtnRowRecord*>(msg));
    return true;
  }

  u32 m_style = ATN_ROW_ALONE;

 private:
  void SetText(u32 child, const std::u16string& coded, u32 colour) {
    const u32 text = FrameGetChild(m_frame, child);
    if (!text)
      return;
    CtlTextSetCodedText(text, coded.c_str());
    FrameSendMessage(text, CTLTEXT_MSG_SET_COLOR, &colour, nullptr);
  }
};

// ---- a party category ----

u32 CategoryFlag(u32 category) {
  ASSERTMSG(category == 1 || category == 2, "prefFlag != PREF_FLAGS");
  return category == 1 ? ATN_PREF_CATEGORY_1 : ATN_PREF_CATEGORY_2;
}

class CCategory : public UiCtlInstance {
 public:
  void OnCreate(void*) override {
    const std::u16string none = TextEncode(NO_TEXT);
    FrameCreate(m_frame, HEADER_STYLES, ATN_CATEGORY_CHILD_HEADER, &UiCtlGroupHeaderProc,
                const_cast<char16_t*>(none.c_str()), nullptr);
    if (const u32 rows = FrameCreate(m_frame, ROWS_STYLES, ATN_CATEGORY_CHILD_ROWS,
                                     &CtlFrameListProc, nullptr, nullptr))
      FrameSetMouseFlags(rows, 0, u32(-1));
  }

  void AddRow(const AtnRowRecord& r) {
    const u32 rows = FrameGetChild(m_frame, ATN_CATEGORY_CHILD_ROWS);
    if (!rows)
      return;
    // The rows' item codes count them: the list finds its items by code.
    const u32 row = CtlFrameListAddItem(rows, 0, m_rowCount, &AtnPartyRowProc,
                                        const_cast<AtnRowRecord*>(&r));
    if (row)
      FrameSendMessage(row, ATN_ROW_MSG_FILL, const_cast<AtnRowRecord*>(&r), nullptr);
    ++m_rowCount;
  }

  void Clear() {
    if (const u32 rows = FrameGetChild(m_frame, ATN_CATEGORY_CHILD_ROWS))
      FrameSendMessage(rows, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
    m_rowCount = 0;
  }

  void SetCategory(u32 category, u32 state) {
    m_category = category;
    const u32 header = FrameGetChild(m_frame, ATN_CATEGORY_CHILD_HEADER);
    const u32 rows = FrameGetChild(m_frame, ATN_CATEGORY_CHILD_ROWS);
    if (category == 0) {
      FrameShow(header, false);
      FrameShow(rows, true);
    } else {
      const u32 title = category == 1 ? 73507 : state == ATN_STATE_RUNNING ? 73509 : 73508;
      FrameSendMessage(header, UI_GROUP_HEADER_MSG_SET_NAME, const_cast<char16_t*>(TextEncode(title)),
                       nullptr);
      const bool expanded = !PrefGetFlag(CategoryFlag(category));
      FrameSendMessage(header, UI_GROUP_HEADER_MSG_SET_OPEN, FrameMsgValue(expanded ? 1 : 0),
                       nullptr);
      FrameShow(header, true);
      FrameShow(rows, expanded);
    }
    FrameUpdateLayout(m_frame);
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || n->childId != ATN_CATEGORY_CHILD_HEADER || FrameGetParent(n->frameId) != m_frame ||
        n->notifyId != UI_GROUP_HEADER_NOTIFY_OPEN || (m_category != 1 && m_category != 2))
      return;
    const bool expanded = n->value != 0;
    PrefSetFlag(CategoryFlag(m_category), expanded ? 0 : 1);
    FrameShow(FrameGetChild(m_frame, ATN_CATEGORY_CHILD_ROWS), expanded);
    FrameUpdateLayout(m_frame);
    if (const u32 parent = FrameGetParent(m_frame))
      FrameUpdateLayout(parent);
  }

  void OnLayout(void* msg) override {
    const auto* l = static_cast<const FrameLayoutMsg*>(msg);
    if (!l)
      return;
    const u32 header = FrameGetChild(m_frame, ATN_CATEGORY_CHILD_HEADER);
    const u32 rows = FrameGetChild(m_frame, ATN_CATEGORY_CHILD_ROWS);
    const float hh = CtlMeasuredHeight(header, l->width), rh = CtlMeasuredHeight(rows, l->width);
    Place(header, 0, l->height - hh, l->width, hh);
    Place(rows, 0, l->height - hh - rh, l->width, rh);
  }

  void OnMeasure(void* msg) override {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    if (!m || !m->outDims)
      return;
    m->outDims[0] = m->availWidth;
    m->outDims[1] =
        CtlMeasuredHeight(FrameGetChild(m_frame, ATN_CATEGORY_CHILD_HEADER), m->availWidth) +
        CtlMeasuredHeight(FrameGetChild(m_frame, ATN_CATEGORY_CHILD_ROWS), m->availWidth);
  }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
    *result = 0;
    CCategory* self = nullptr;
    switch (hdr->msgId) {
      case 70:
      case 71:
        if ((self = UiCtlInstanceGetAs<CCategory>(hdr)) && msg)
          self->AddRow(*static_cast<const AtnRowRecord*>(msg));
        return true;
      case 72:
        if ((self = UiCtlInstanceGetAs<CCategory>(hdr)))
          self->Clear();
        return true;
      case 73:
        if ((self = UiCtlInstanceGetAs<CCategory>(hdr)) && msg) {
          const u32* words = static_cast<const u32*>(msg);
          self->SetCategory(words[0], words[1]);
        }
        return true;
    }
    return false;
  }

  u32 m_category = ATN_CATEGORIES;
  u32 m_rowCount = 0;
};

// ---- the party list ----

class CPartyList : public UiCtlInstance {
 public:
  void OnCreate(void*) override {
    if (const u32 view = FrameCreate(m_frame, VIEW_STYLES, ATN_PARTIES_CHILD_VIEW, &UiCtlViewProc,
                                     nullptr, nullptr)) {
      CtlViewCreatePage(view, 0, &CtlFrameListProc, nullptr);
      FrameAddClass(view, &UiPanelArtProc, 0);
    }
    if (const u32 empty = FrameCreate(m_frame, VIEW_STYLES, ATN_PARTIES_CHILD_EMPTY, &CtlTextProc,
                                      nullptr, nullptr)) {
      FrameAddClass(empty, &UiPanelArtProc, 0);
      FrameShow(empty, false);
    }
  }

  u32 List() const { return CtlViewGetPage(FrameGetChild(m_frame, ATN_PARTIES_CHILD_VIEW)); }

  void Rebuild() {
    const u32 list = List();
    if (!list)
      return;
    FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
    m_parties.clear();
    const MissionTournament* t = MissionCliGetTournament(m_tournament);
    if (!t) {
      LogPrintfAnsi(2, "AutoTourn: tournament %u is gone, no parties", m_tournament);
      return;
    }
    const u32 n = MissionCliGetTournamentRoundCount(m_tournament, m_round);
    m_state = AtnTournamentState(*t);
    if (n) {
      for (u32 i = 0;; ++i) {
        const MissionTournamentParty* p = MissionCliGetTournamentParty(m_tournament, m_round, i);
        if (!p)
          break;
        m_parties.push_back(AtnPartyOf(i, *p));
      }
      for (const AtnCategoryRows& c : AtnRoundRows(m_tournament, m_round, m_state, m_mode)) {
        const u32 category = CtlFrameListAddItem(list, 0, c.category, &AtnPartyCategoryProc, nullptr);
        if (!category)
          continue;
        const u32 words[2] = {c.category, m_state};
        FrameSendMessage(category, 73, const_cast<u32*>(words), nullptr);
        for (const AtnRow& row : c.rows) {
          if (row.index >= m_parties.size())
            continue;
          const AtnRowRecord r = {c.category, m_state, row.style, &m_parties[row.index]};
          FrameSendMessage(category, 71, const_cast<AtnRowRecord*>(&r), nullptr);
        }
      }
    }
    const u32 view = FrameGetChild(m_frame, ATN_PARTIES_CHILD_VIEW);
    const u32 empty = FrameGetChild(m_frame, ATN_PARTIES_CHILD_EMPTY);
    FrameShow(view, n != 0);
    FrameShow(empty, n == 0);
    if (!n && empty)
      CtlTextSetCodedText(empty, TextEncode(m_state == ATN_STATE_UNSCHEDULED ? 61758 : 61759));
    FrameUpdateLayout(m_frame);
  }

  void OnLayout(void* msg) override {
    const auto* l = static_cast<const FrameLayoutMsg*>(msg);
    if (!l)
      return;
    Place(FrameGetChild(m_frame, ATN_PARTIES_CHILD_VIEW), 0, 0, l->width, l->height);
    Place(FrameGetChild(m_frame, ATN_PARTIES_CHILD_EMPTY), 0, 0, l->width, l->height);
  }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
    *result = 0;
    CPartyList* self = nullptr;
    switch (hdr->msgId) {
      case 70:
        if ((self = UiCtlInstanceGetAs<CPartyList>(hdr)))
          self->Rebuild();
        return true;
      case 71:
        if ((self = UiCtlInstanceGetAs<CPartyList>(hdr)) && msg) {
          const u32* words = static_cast<const u32*>(msg);
          self->m_tournament = words[0];
          self->m_round = words[1];
          if (const u32 list = self->List())
            FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
        }
        return true;
      case 72:
        if ((self = UiCtlInstanceGetAs<CPartyList>(hdr)))
          self->m_mode = FrameMsgValueOf(msg);
        return true;
    }
    return false;
  }

  u32 m_state = ATN_STATE_UNSCHEDULED;
  u32 m_round = 0;
  u32 m_tournament = 0;
  u32 m_mode = 0;
  std::vector<AtnParty> m_parties;  // the rows' records point here
};

// ---- the parties view ----

class CViewParties : public UiCtlInstance {
 public:
  void OnCreate(void*) override {
    FrameCreate(m_frame, 256, ATN_VIEW_CHILD_DETAIL, &AtnTournamentDetailProc, nullptr, nullptr);
    if (const u32 status = FrameCreate(m_frame, 0x80100, ATN_VIEW_CHILD_STATUS, &CtlTextProc,
                                       nullptr, nullptr))
      FrameSetTextStyle(status, STATUS_TEXT_STYLE);
    FrameCreate(m_frame, 256, ATN_VIEW_CHILD_ROUNDS, &UiCtlDropListProc, nullptr, nullptr);
    UiDropMenuParams menu = {&UiCtlBtnProc, nullptr};
    FrameCreate(m_frame, 256, ATN_VIEW_CHILD_MODE, &UiCtlDropMenuProc, &menu, nullptr);
    for (auto [child, text] : {std::pair<u32, u32>{ATN_VIEW_CHILD_BACK, 27}, {ATN_VIEW_CHILD_CLOSE, 40}})
      if (const u32 b = FrameCreate(m_frame, BUTTON_STYLES, child, &UiCtlBtnProc, nullptr, nullptr))
        CtlBtnSetCodedText(b, TextEncode(text));
    FrameCreate(m_frame, 0, ATN_VIEW_CHILD_PARTIES, &AtnPartyListProc, nullptr, nullptr);
  }

  u32 Child(u32 id) const { return FrameGetChild(m_frame, id); }

  void SetTournament(u32 id) {
    m_tournament = id;
    FrameSendMessage(Child(ATN_VIEW_CHILD_DETAIL), ATN_DETAIL_MSG_SET_ID, FrameMsgValue(id), nullptr);
    const MissionTournament* t = MissionCliGetTournament(id);
    m_roundCount = t ? t->roundCount : 0;
    m_state = t ? AtnTournamentState(*t) : 4;
    RebuildRounds();
    UpdateMenu();
  }

  void SetRound(u32 round) {
    if (!round) {
      LogPrintfAnsi(2, "AutoTourn: round 0 asked for, none shown");
      return;
    }
    m_round = round;
    SelectRound();
    const u32 words[2] = {m_tournament, m_round};
    FrameSendMessage(Child(ATN_VIEW_CHILD_PARTIES), 71, const_cast<u32*>(words), nullptr);
  }

  void SetMode(u32 mode) {
    m_mode = mode ? 1 : 0;
    PrefSetValue(ATN_PREF_PARTY_SORT, m_mode);
    if (const u32 menu = Child(ATN_VIEW_CHILD_MODE)) {
      FrameSendMessage(menu, UI_DROP_MENU_MSG_BUTTON_VALUE, FrameMsgValue(m_mode), nullptr);
      u32 button = 0;
      FrameSendMessage(menu, UI_DROP_MENU_MSG_GET_BUTTON, nullptr, &button);
      const std::u16string tip = TextEncode(m_mode == 0 ? 64052 : 64054);
      if (button)
        CtlBtnSetCodedText(button, TextEncode(m_mode == 0 ? 64051 : 64053));
      if (button)
        FrameSetTooltip(button, 4096, &UiTipTextProc, const_cast<char16_t*>(tip.c_str()),
                        u32((tip.size() + 1) * sizeof(char16_t)));
    }
    FrameSendMessage(Child(ATN_VIEW_CHILD_PARTIES), 72, FrameMsgValue(m_mode), nullptr);
  }

  bool Gone() {
    if (MissionCliGetTournament(m_tournament))
      return false;
    FrameNotify(m_frame, FrameIsShown(Child(ATN_VIEW_CHILD_BACK)) ? ATN_NOTIFY_BACK : ATN_NOTIFY_CLOSE,
                0, 0);
    return true;
  }

  void Refresh() {
    if (!m_tournament || !m_round || Gone())
      return;
    const MissionTournament* t = MissionCliGetTournament(m_tournament);
    FrameSendMessage(Child(ATN_VIEW_CHILD_PARTIES), 70, nullptr, nullptr);
    FrameSendMessage(Child(ATN_VIEW_CHILD_DETAIL), ATN_MSG_REBUILD, nullptr, nullptr);
    std::u16string status;
    if (t->period == 0 || t->period == 5) {
      status = TextEncode(59860);
    } else if (t->period == 1) {
      status = TextEncode(59858);
    } else {
      const std::u16string s =
          TextEncode(t->period < 103 ? ConstTournamentGetStatusText(t->period) : NO_TEXT);
      status = TextEncodeParams(73505, TEXT_PARAM_CODED1, s.c_str());
    }
    CtlTextSetCodedText(Child(ATN_VIEW_CHILD_STATUS), status.c_str());
    FrameUpdateLayout(m_frame);
  }

  void DataChanged() {
    if (!m_tournament || Gone())
      return;
    FrameSendMessage(Child(ATN_VIEW_CHILD_DETAIL), ATN_MSG_REBUILD, nullptr, nullptr);
    const MissionTournament* t = MissionCliGetTournament(m_tournament);
    const u32 state = AtnTournamentState(*t);
    if (t->roundCount != m_roundCount || state != m_state) {
      m_roundCount = t->roundCount;
      if (state != m_state) {
        m_state = state;
        UpdateMenu();
      }
      RebuildRounds();
    }
  }

  void UpdateMenu() {
    FrameShow(Child(ATN_VIEW_CHILD_MODE), m_state != ATN_STATE_UNSCHEDULED && m_state != 4 &&
                                              m_roundCount != 0);
  }

  void RebuildRounds() {
    const u32 rounds = Child(ATN_VIEW_CHILD_ROUNDS);
    if (!rounds)
      return;
    FrameSendMessage(rounds, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
    FrameShow(rounds, m_roundCount != 0);
    const u32 current = MissionCliGetTournamentRound(m_tournament);
    for (u32 i = 1; i <= m_roundCount && i <= MISSION_TOURNAMENT_ROUNDS_MAX; ++i) {
      const u32 text = m_state == ATN_STATE_UNSCHEDULED ? 63454 : i == current ? 63060 : 63059;
      const std::u16string label = TextEncodeParams(text, TEXT_PARAM_NUM1, i);
      const CtlDropListEntry e = {label.c_str(), i};
      FrameSendMessage(rounds, CTL_DROPLIST_MSG_ADD, const_cast<CtlDropListEntry*>(&e), nullptr);
    }
    SelectRound();
  }

  void SelectRound() {
    const u32 rounds = Child(ATN_VIEW_CHILD_ROUNDS);
    u32 count = 0;
    FrameSendMessage(rounds, CTL_DROPLIST_MSG_GET_COUNT, &count, nullptr);
    if (m_round >= 1 && m_round <= count)
      FrameSendMessage(rounds, CTL_DROPLIST_MSG_SELECT, FrameMsgValue(m_round - 1), nullptr);
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || FrameGetParent(n->frameId) != m_frame)
      return;
    if (n->childId == ATN_VIEW_CHILD_BACK && n->notifyId == CTLBTN_NOTIFY_CLICK) {
      FrameNotify(m_frame, ATN_NOTIFY_BACK, 0, 0);
    } else if (n->childId == ATN_VIEW_CHILD_CLOSE && n->notifyId == CTLBTN_NOTIFY_CLICK) {
      FrameNotify(m_frame, ATN_NOTIFY_CLOSE, 0, 0);
    } else if (n->childId == ATN_VIEW_CHILD_ROUNDS && n->notifyId == CTL_DROPLIST_NOTIFY_SELECTION) {
      FrameNotify(m_frame, ATN_NOTIFY_ROUND, n->value + 1, 0);
    } else if (n->childId == ATN_VIEW_CHILD_MODE) {
      if (n->notifyId == UI_DROP_MENU_NOTIFY_FILL) {
        for (auto [value, text] : {std::pair<u32, u32>{1, 64053}, {0, 64051}}) {
          const std::u16string label = TextEncode(text);
          UiDropMenuEntryParams params = {nullptr, nullptr, label.c_str()};
          const UiDropMenuEntry e = {value, nullptr, &params};
          FrameSendMessage(n->frameId, UI_DROP_MENU_MSG_ADD, const_cast<UiDropMenuEntry*>(&e),
                           nullptr);
        }
      } else if (n->notifyId == UI_DROP_MENU_NOTIFY_CHOSEN) {
        FrameNotify(m_frame, ATN_NOTIFY_MODE, n->value, 0);
      }
    }
  }

  void OnLayout(void* msg) override {
    const auto* l = static_cast<const FrameLayoutMsg*>(msg);
    if (!l)
      return;
    float top = 0;
    auto fromTop = [&](u32 id, float h) {
      Place(Child(id), 0, l->height - top - h, l->width, h);
      top += h;
    };
    fromTop(ATN_VIEW_CHILD_DETAIL, CtlMeasuredHeight(Child(ATN_VIEW_CHILD_DETAIL), l->width));
    fromTop(ATN_VIEW_CHILD_STATUS, CtlMeasuredHeight(Child(ATN_VIEW_CHILD_STATUS), l->width));
    // The round and mode choosers in a row.
    const float rowH = 28;
    Place(Child(ATN_VIEW_CHILD_ROUNDS), 0, l->height - top - rowH, 160, rowH);
    Place(Child(ATN_VIEW_CHILD_MODE), 164, l->height - top - rowH, 120, rowH);
    top += rowH + GAP;
    // Back and Close at the bottom, at most 120 wide each.
    const float bw = l->width / 2 > 120 ? 120 : l->width / 2, bh = 28;
    Place(Child(ATN_VIEW_CHILD_BACK), 0, 0, bw, bh);
    Place(Child(ATN_VIEW_CHILD_CLOSE), l->width - bw, 0, bw, bh);
    const float bottom = bh + GAP;
    Place(Child(ATN_VIEW_CHILD_PARTIES), 0, bottom, l->width,
          l->height - top > bottom ? l->height - top - bottom : 0);
  }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
    *result = 0;
    if (hdr->msgId < ATN_VIEW_MSG_SHOW_BACK || hdr->msgId > ATN_VIEW_MSG_TOURNAMENT)
      return false;
    CViewParties* self = UiCtlInstanceGetAs<CViewParties>(hdr);
    if (!self)
      return true;
    switch (hdr->msgId) {
      case ATN_VIEW_MSG_SHOW_BACK:
        FrameShow(self->Child(ATN_VIEW_CHILD_BACK), FrameMsgValueOf(msg) != 0);
        break;
      case ATN_VIEW_MSG_REFRESH:
        self->Refresh();
        break;
      case ATN_VIEW_MSG_ROUND:
        self->SetRound(FrameMsgValueOf(msg));
        break;
      case ATN_VIEW_MSG_MODE:
        self->SetMode(FrameMsgValueOf(msg));
        break;
      case ATN_VIEW_MSG_DATA_CHANGED:
        self->DataChanged();
        break;
      case ATN_VIEW_MSG_TOURNAMENT:
        self->SetTournament(FrameMsgValueOf(msg));
        break;
    }
    return true;
  }

  u32 m_round = 0;
  u32 m_tournament = 0;
  u32 m_roundCount = 0;
  u32 m_state = 4;
  u32 m_mode = 0;
};

}  // namespace atnparties_impl

AtnParty AtnPartyOf(u32 index, const MissionTournamentParty& party) {
  AtnParty p{};
  const std::string digits = std::to_string(index + 1);
  p.name = u"Party " + std::u16string(digits.begin(), digits.end());
  p.status = party.state;
  return p;
}

u32 AtnPartyRowProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<atnparties_impl::CPartyRow>(hdr, msg, param);
}

u32 AtnPartyCategoryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<atnparties_impl::CCategory>(hdr, msg, param);
}

u32 AtnPartyListProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<atnparties_impl::CPartyList>(hdr, msg, param);
}

u32 AtnViewPartiesProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<atnparties_impl::CViewParties>(hdr, msg, param);
}
