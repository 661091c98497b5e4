// The feat board, its list pages, entry rows and the entry tooltip.
#include "game/ui/game/feat/featboard.h"

#include <algorithm>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/framestate.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/agent/agent.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictlbullet.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/controls/uictlskin.h"
#include "game/uimsg/uimsg.h"

namespace featboard_impl {

constexpr u32 NO_TEXT = 100298;
constexpr u32 TIMER = 0;
constexpr u32 TEXT_STYLES = 0x84300;
constexpr u32 NAME_STYLES = 0x80300;
constexpr u32 ENTRY_COLOR = 0xFFF0F0F0;
constexpr u32 BAND = 0x20FFFFFF;
constexpr u32 TEXT_RANK = 27505;
constexpr u32 TEXT_DETAIL = 34034;
constexpr u32 TEXT_NAME = 8;
constexpr float MEDAL_COLUMN = 40;
constexpr float REST_LEFT = 44;
constexpr float RANK_WIDTH = 40;
constexpr float SCORE_WIDTH = 90;
constexpr float GAP = 4;
constexpr float ROW_MIN = 24;
constexpr float LINE = 16;
constexpr float BULLET = 7;
constexpr float NAME_GAP = 2;
constexpr float DETAIL_MIN_WIDTH = 224;
constexpr float DETAIL_MIN_HEIGHT = 96;
constexpr float DETAIL_EXTRA_WIDTH = 68;
constexpr float MEDAL_WIDTH = 64;

const u32 LABELS[FEAT_CATEGORIES] = {31715, 31843, 58890};
const u32 HEADINGS[FEAT_CATEGORIES] = {32232, 32233, 58891};

HFrameImageList s_iconImageList = nullptr;
HFrameImageList s_medalImageList = nullptr;

HFrameImageList Make(u32 file, Coord2u cell, Coord2u art, u32 count) {
  char16_t name[8];
  FileIdToName(file, name);
  return FrameImageListCreate(GR_FORMAT_ARGB_8888, 7, 18, cell, art, name, count);
}

void InitLists() {
  if (!s_iconImageList)
    s_iconImageList = Make(FEAT_ICON_ART, Coord2u{32, 32}, Coord2u{128, 32}, 3);
  if (!s_medalImageList)
    s_medalImageList = Make(FEAT_MEDAL_ART, Coord2u{64, 96}, Coord2u{256, 128}, 4);
}

void Place(u32 frame, float x, float y, float w, float h) {
  if (!frame)
    return;
  const float pos[2] = {x, y}, size[2] = {w, h};
  FrameSetRect(frame, pos, size);
}

void Measure(u32 frame, float width, float out[2]) {
  out[0] = out[1] = 0;
  if (!frame || !FrameIsShown(frame))
    return;
  const float avail[2] = {width, 0};
  FrameMeasure(out, frame, avail);
}

// The players' names of the tooltip: plain texts inside borders of 2
// across and 4 up and down.
u32 NameProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (msg)
        *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlTextProc;
      return 0;
    case FRAME_MSG_GET_BORDERS:
      if (auto* b = static_cast<float*>(param)) {
        b[0] = 2;
        b[1] = 4;
        b[2] = 2;
        b[3] = 4;
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// ---- the entry row ----

class CEntry : public UiCtlInstance {
 public:
  void OnCreate(void* msg) override {
    const auto* e = msg ? static_cast<const MissionFeat*>(*static_cast<void* const*>(msg)) : nullptr;
    ASSERTMSG(e, "msg.createParam");
    if (!e)
      return;
    InitLists();
    m_rank = e->rank;
    const u32 style = m_rank == 0 ? 8 : m_rank <= 2 ? 7 : 0;
    auto text = [&](u32 child, const char16_t* coded) {
      const u32 t = FrameCreate(m_frame, TEXT_STYLES, child, &CtlTextProc, nullptr, nullptr);
      if (!t)
        return;
      CtlTextSetCodedText(t, coded);
      FrameSendMessage(t, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&ENTRY_COLOR), nullptr);
      FrameSetTextStyle(t, style);
    };
    if (m_rank > 2) {
      text(FEAT_ENTRY_CHILD_RANK, TextEncodeParams(TEXT_RANK, TEXT_PARAM_NUM1, m_rank + 1));
    } else if (const u32 medal = FrameCreate(m_frame, 0, FEAT_ENTRY_CHILD_MEDAL, &CtlImageListProc,
                                             nullptr, nullptr)) {
      CtlImageListSetList(medal, s_iconImageList, m_rank);
    }
    text(FEAT_ENTRY_CHILD_SCORE, TextEncodeParams(4, TEXT_PARAM_NUM1, e->score));
    text(FEAT_ENTRY_CHILD_NAME, e->name ? e->name : TextEncode(NO_TEXT));
    if (e->detail) {
      FeatDetailCreate tip = {e->feat, e->category, e->rank};
      FrameSetTooltip(m_frame, 0, &FeatDetailProc, &tip, sizeof tip);
    }
  }

  float Square() const { return m_rank == 0 ? 32.0f : 24.0f; }

  void OnPaintDone(void* msg) override {
    const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
    if (!done || (m_rank & 1) || !(done->invalidLayers & 1u))
      return;
    FrameColorContent band{};
    band.frameId = m_frame;
    std::copy(done->frameRect, done->frameRect + 4, band.rect);
    band.colour = BAND;
    FrameAddColorContent(band);
  }

  void OnPlaced(void*) override {
    float rect[4], root[2];
    FrameGetRect(rect, m_frame);
    FrameGetScreenDims(root);
    const float offset[2] = {0, 0};
    if ((rect[0] + rect[2]) / 2 <= root[0] / 2)
      FrameSetTooltipRect(m_frame, 4, 2, offset);
    else
      FrameSetTooltipRect(m_frame, 2, 4, offset);
  }

  void OnLayout(void* msg) override {
    const auto* l = static_cast<const FrameLayoutMsg*>(msg);
    if (!l)
      return;
    float x = 0;
    if (const u32 medal = FrameGetChild(m_frame, FEAT_ENTRY_CHILD_MEDAL)) {
      const float sq = Square();
      Place(medal, (MEDAL_COLUMN - sq) / 2, (l->height - sq) / 2, sq, sq);
      x = REST_LEFT;
    }
    if (const u32 rank = FrameGetChild(m_frame, FEAT_ENTRY_CHILD_RANK)) {
      Place(rank, x, 0, RANK_WIDTH, l->height);
      x += RANK_WIDTH + GAP;
    }
    Place(FrameGetChild(m_frame, FEAT_ENTRY_CHILD_SCORE), x, 0, SCORE_WIDTH, l->height);
    x += SCORE_WIDTH + GAP;
    Place(FrameGetChild(m_frame, FEAT_ENTRY_CHILD_NAME), x, 0, l->width > x ? l->width - x : 0,
          l->height);
  }

  void OnMeasure(void* msg) override {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    if (!m || !m->outDims)
      return;
    float name[2];
    Measure(FrameGetChild(m_frame, FEAT_ENTRY_CHILD_NAME), m->availWidth, name);
    const bool medal = FrameGetChild(m_frame, FEAT_ENTRY_CHILD_MEDAL) != 0;
    m->outDims[0] = (medal ? REST_LEFT : REST_LEFT) + SCORE_WIDTH + GAP + name[0];
    m->outDims[1] = std::max({medal ? Square() : 0.0f, ROW_MIN, name[1]});
  }

  static bool OnMessage(const FrameMsgHeader* hdr, void*, void* param, u32* result) {
    *result = 0;
    if (hdr->msgId != FRAME_MSG_GET_BORDERS)
      return false;
    if (auto* b = static_cast<float*>(param)) {
      b[0] = 20;
      b[1] = 4;
      b[2] = 20;
      b[3] = 4;
    }
    return true;
  }

  u32 m_rank = 0;
};

// ---- the list page ----

class CPage : public UiCtlInstance {
 public:
  void OnCreate(void* msg) override {
    const u32* category = FrameCreateParamAs<u32>(msg);
    const u32 c = category ? *category : FEAT_CATEGORIES;
    if (const u32 heading = FrameCreate(m_frame, 0x24300, FEAT_PAGE_CHILD_HEADING, &UiCtlHeadingProc,
                                        nullptr, nullptr))
      CtlTextSetCodedText(heading, TextEncode(FeatCategoryHeading(c)));
    FrameCreate(m_frame, 0x4300, FEAT_PAGE_CHILD_LIST, &CtlFrameListProc, nullptr, nullptr);
    FrameSetMouseFlags(m_frame, 0, u32(-1));
  }

  void OnLayout(void* msg) override {
    const auto* l = static_cast<const FrameLayoutMsg*>(msg);
    if (!l)
      return;
    float h[2], list[2];
    const u32 heading = FrameGetChild(m_frame, FEAT_PAGE_CHILD_HEADING);
    Measure(heading, l->width, h);
    Place(heading, 0, l->height - h[1], l->width, h[1]);
    const u32 rows = FrameGetChild(m_frame, FEAT_PAGE_CHILD_LIST);
    Measure(rows, l->width, list);
    const float w = std::min(list[0] > 0 ? list[0] : l->width, l->width);
    Place(rows, (l->width - w) / 2, l->height - h[1] - list[1], w, list[1]);
  }

  void OnMeasure(void* msg) override {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    if (!m || !m->outDims)
      return;
    float h[2], list[2];
    Measure(FrameGetChild(m_frame, FEAT_PAGE_CHILD_HEADING), m->availWidth, h);
    Measure(FrameGetChild(m_frame, FEAT_PAGE_CHILD_LIST), m->availWidth, list);
    m->outDims[0] = std::max(h[0], list[0]);
    m->outDims[1] = h[1] + list[1];
  }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
    *result = 0;
    if (hdr->msgId != FEAT_PAGE_MSG_ADD && hdr->msgId != FEAT_PAGE_MSG_CLEAR)
      return false;
    CPage* self = UiCtlInstanceGetAs<CPage>(hdr);
    const u32 rows = self ? FrameGetChild(self->m_frame, FEAT_PAGE_CHILD_LIST) : 0;
    if (!rows)
      return true;
    if (hdr->msgId == FEAT_PAGE_MSG_CLEAR) {
      FrameSendMessage(rows, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
    } else if (const auto* e = static_cast<const MissionFeat*>(msg)) {
      if (CtlFrameListGetItemFrameId(rows, e->rank))
        LogPrintfAnsi(2, "FeatBoard: a second entry of rank %u, left out", e->rank);
      else
        CtlFrameListAddItem(rows, 0, e->rank, &FeatEntryProc, const_cast<MissionFeat*>(e));
    }
    FrameUpdateLayout(self->m_frame);
    return true;
  }
};

// ---- the board ----

class CBoard : public UiCtlInstance {
 public:
  void OnCreate(void*) override {
    FrameCreate(m_frame, 768, FEAT_BOARD_CHILD_DESCRIPTION, &CtlTextMlProc, nullptr, nullptr);
    if (const u32 tabs =
            FrameCreate(m_frame, 768, FEAT_BOARD_CHILD_TABS, &UiCtlPageProc, nullptr, nullptr)) {
      for (u32 c = 0; c < FEAT_CATEGORIES; ++c)
        if (const u32 view = CtlPageAddPage(tabs, TextEncode(LABELS[c]), 0x20000, s32(c),
                                            &UiCtlViewProc, nullptr))
          CtlViewCreatePage(view, 0, &FeatListPageProc, &c);
    }
    FrameRegisterMessage(m_frame, UI_MSG_FEAT_BOARD);
    FrameRegisterMessage(m_frame, UI_MSG_FEATS_ARRIVED);
  }

  u32 Tab() const {
    s32 current = 0;
    FrameSendMessage(FrameGetChild(m_frame, FEAT_BOARD_CHILD_TABS), CTL_PAGE_MSG_GET_CURRENT, nullptr,
                     &current);
    return current >= 0 && u32(current) < FEAT_CATEGORIES ? u32(current) : 0;
  }

  u32 Page(u32 category) const {
    u32 view = 0;
    FrameSendMessage(FrameGetChild(m_frame, FEAT_BOARD_CHILD_TABS), CTL_PAGE_MSG_GET_PAGE,
                     FrameMsgValue(category), &view);
    return view ? CtlViewGetPage(view) : 0;
  }

  void Request() {
    FrameKillTimer(m_frame, TIMER);
    if (m_feat < FEAT_NONE)
      MissionCliRequestFeats(m_feat, Tab());
    FrameSetTimer(m_frame, TIMER, FEAT_REFRESH_SECONDS);
  }

  void Show(u32 agent, u32 feat) {
    if (feat >= FEAT_NONE) {
      LogPrintfAnsi(2, "FeatBoard: feat %u outside the table, not shown", feat);
      return;
    }
    m_feat = feat;
    if (agent && AgentExists(agent))
      if (const char16_t* name = CharCliAgentGetName(agent))
        FrameSetTitle(m_frame, name);
    const u32 description = FeatDescription(feat);
    if (const u32 d = FrameGetChild(m_frame, FEAT_BOARD_CHILD_DESCRIPTION)) {
      CtlTextMlSetCodedText(d, description == NO_TEXT ? u"" : TextEncode(description));
      FrameShow(d, description != NO_TEXT);
    }
    for (u32 c = 0; c < FEAT_CATEGORIES; ++c)
      FrameSendMessage(Page(c), FEAT_PAGE_MSG_CLEAR, nullptr, nullptr);
    Request();
    FrameUpdateLayout(m_frame);
  }

  void Arrived(u32 feat, u32 category) {
    if (feat != m_feat || category >= FEAT_CATEGORIES)
      return;
    const u32 page = Page(category);
    ASSERTMSG(page, "cycleListFrame");
    if (!page)
      return;
    FrameSendMessage(page, FEAT_PAGE_MSG_CLEAR, nullptr, nullptr);
    for (u32 n = 0; n < 0x10000; ++n) {
      const MissionFeat* e = MissionCliGetFeat(feat, category, n);
      if (!e)
        break;
      FrameSendMessage(page, FEAT_PAGE_MSG_ADD, const_cast<MissionFeat*>(e), nullptr);
    }
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (n && n->childId == FEAT_BOARD_CHILD_TABS && FrameGetParent(n->frameId) == m_frame &&
        n->notifyId == CTL_PAGE_NOTIFY_CHOSEN)
      Request();
  }

  void OnTimer(void*) override { Request(); }

  void OnLayout(void* msg) override {
    const auto* l = static_cast<const FrameLayoutMsg*>(msg);
    if (!l)
      return;
    float d[2];
    const u32 description = FrameGetChild(m_frame, FEAT_BOARD_CHILD_DESCRIPTION);
    Measure(description, l->width, d);
    Place(description, 0, l->height - d[1], l->width, d[1]);
    const float top = d[1] + LINE;
    Place(FrameGetChild(m_frame, FEAT_BOARD_CHILD_TABS), 0, 0, l->width,
          l->height > top ? l->height - top : 0);
  }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
    *result = 0;
    if (hdr->msgId == FRAME_MSG_CLASS_SHUTDOWN) {
      for (HFrameImageList* list : {&s_iconImageList, &s_medalImageList}) {
        HandleCloseSafe(*list);
        *list = nullptr;
      }
      return false;
    }
    if (hdr->msgId != UI_MSG_FEAT_BOARD && hdr->msgId != UI_MSG_FEATS_ARRIVED)
      return false;
    CBoard* self = UiCtlInstanceGetAs<CBoard>(hdr);
    if (self && msg) {
      const auto* w = static_cast<const UiMsgAgentWord*>(msg);
      if (hdr->msgId == UI_MSG_FEAT_BOARD)
        self->Show(w->agent, w->value);
      else
        self->Arrived(w->agent, w->value);
    }
    return true;
  }

  u32 m_feat = FEAT_NONE;
};

// ---- the tooltip ----

struct Detail {
  u32 names = 0;
};

Detail* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Detail*>(*hdr->param) : nullptr;
}

// Lays the names out within `width` from (x, top) downwards; returns the
// height of the rows.
float FlowNames(u32 frame, u32 count, float x, float width, float top, float frameHeight,
                bool place) {
  float widths[FEAT_DETAIL_NAMES] = {}, heights[FEAT_DETAIL_NAMES] = {};
  for (u32 i = 0; i < count; ++i) {
    float dims[2];
    Measure(FrameGetChild(frame, FEAT_DETAIL_CHILD_NAME_FIRST + i), width, dims);
    widths[i] = dims[0];
    heights[i] = dims[1];
  }
  u32 rows[FEAT_DETAIL_NAMES] = {};
  bool bullets[FEAT_DETAIL_NAMES] = {};
  FeatFlowNames(widths, count, width, rows, bullets);
  const float rowH = count ? *std::max_element(heights, heights + count) : 0;
  float cx = 0;
  for (u32 i = 0; i < count; ++i) {
    if (i == 0 || !bullets[i])
      cx = 0;
    const u32 bullet = FrameGetChild(frame, FEAT_DETAIL_CHILD_BULLET_FIRST + i);
    if (i > 0) {
      const float bx = cx + NAME_GAP;
      if (place && bullet) {
        FrameShow(bullet, bullets[i]);
        Place(bullet, x + bx, frameHeight - top - rows[i] * rowH - (rowH + BULLET) / 2, BULLET,
              BULLET);
      }
      if (bullets[i])
        cx += NAME_GAP + BULLET + NAME_GAP;
    }
    if (place)
      Place(FrameGetChild(frame, FEAT_DETAIL_CHILD_NAME_FIRST + i), x + cx,
            frameHeight - top - (rows[i] + 1) * rowH, widths[i], rowH);
    cx += widths[i];
  }
  return count ? (rows[count - 1] + 1) * rowH : 0;
}

}  // namespace featboard_impl

void FeatFlowNames(const float* widths, u32 count, float width, u32* rows, bool* bullets) {
  using namespace featboard_impl;
  u32 row = 0;
  float x = 0;
  for (u32 i = 0; i < count; ++i) {
    if (i == 0) {
      rows[i] = 0;
      bullets[i] = false;
      x = widths[i];
      continue;
    }
    const float step = NAME_GAP + BULLET + NAME_GAP;
    if (x + step + widths[i] > width) {
      ++row;
      rows[i] = row;
      bullets[i] = false;
      x = widths[i];
    } else {
      rows[i] = row;
      bullets[i] = true;
      x += step + widths[i];
    }
  }
}

u32 FeatCategoryLabel(u32 category) {
  return category < FEAT_CATEGORIES ? featboard_impl::LABELS[category] : featboard_impl::NO_TEXT;
}

u32 FeatCategoryHeading(u32 category) {
  return category < FEAT_CATEGORIES ? featboard_impl::HEADINGS[category] : featboard_impl::NO_TEXT;
}

u32 FeatDescription(u32 feat) {
  if (feat == 0 || feat >= FEAT_NONE)
    return featboard_impl::NO_TEXT;
  const u32* row = ConstFeatGetData(feat);
  return row && row[2] ? row[2] : featboard_impl::NO_TEXT;
}

u32 FeatBoardProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<featboard_impl::CBoard>(hdr, msg, param);
}

u32 FeatListPageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<featboard_impl::CPage>(hdr, msg, param);
}

u32 FeatEntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<featboard_impl::CEntry>(hdr, msg, param);
}

u32 FeatDetailProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace featboard_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (msg)
        *static_cast<FrameClassInfo*>(msg)->baseProc = &UiCtlTipProc;
      return 0;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const auto* create =
          msg ? static_cast<const FeatDetailCreate*>(*static_cast<void* const*>(msg)) : nullptr;
      ASSERTMSG(create, "msg.createParam");
      if (!create || !hdr->param || *hdr->param)
        return result;
      const MissionFeat* e = MissionCliGetFeat(create->feat, create->category, create->rank);
      auto* d = new Detail;
      *hdr->param = reinterpret_cast<unsigned_ptr>(d);
      if (!e)
        return result;
      InitLists();
      const u32 f = hdr->frameId;
      d->names = std::min(e->nameCount, FEAT_DETAIL_NAMES);
      for (u32 i = 0; i < d->names; ++i) {
        if (const u32 t = FrameCreate(f, NAME_STYLES, FEAT_DETAIL_CHILD_NAME_FIRST + i, &NameProc,
                                      nullptr, nullptr))
          CtlTextSetCodedText(t, TextEncodeParams(TEXT_NAME, TEXT_PARAM_STR1,
                                                  e->names[i] ? e->names[i] : u""));
        if (i > 0)
          if (const u32 b = FrameCreate(f, 0, FEAT_DETAIL_CHILD_BULLET_FIRST + i, &UiCtlBulletProc,
                                        nullptr, nullptr))
            FrameSendMessage(b, UI_BULLET_MSG_SET, FrameMsgValue(1), nullptr);
      }
      if (const u32 medal =
              FrameCreate(f, 0, FEAT_DETAIL_CHILD_MEDAL, &CtlImageListProc, nullptr, nullptr))
        CtlImageListSetList(medal, s_medalImageList, std::min(e->rank, 3u));
      if (const u32 mission =
              FrameCreate(f, 0, FEAT_DETAIL_CHILD_MISSION, &CtlTextProc, nullptr, nullptr)) {
        const u32 id = MissionCliGetMissionId();
        CtlTextSetCodedText(mission, TextEncode(id < MISSIONS ? ConstMissionGetData(id)->name
                                                              : NO_TEXT));
        FrameSetTextStyle(mission, 8);
      }
      if (const u32 line =
              FrameCreate(f, 0, FEAT_DETAIL_CHILD_CATEGORY, &CtlTextProc, nullptr, nullptr)) {
        const std::u16string category = TextEncode(FeatCategoryLabel(e->category));
        const std::u16string rank = TextEncodeParams(TEXT_RANK, TEXT_PARAM_NUM1, e->rank + 1);
        CtlTextSetCodedText(line, TextEncodeParams(TEXT_DETAIL, TEXT_PARAM_CODED1, category.c_str(),
                                                   TEXT_PARAM_CODED1 + 1, rank.c_str(),
                                                   TEXT_PARAM_NUM1, e->score));
        FrameSetTextStyle(line, 7);
      }
      return result;
    }
    case FRAME_MSG_DESTROY:
      delete Of(hdr);
      if (hdr->param)
        *hdr->param = 0;
      break;
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const auto* l = static_cast<const FrameLayoutMsg*>(msg);
      const Detail* d = Of(hdr);
      if (!l || !d)
        return result;
      const u32 f = hdr->frameId;
      Place(FrameGetChild(f, FEAT_DETAIL_CHILD_MEDAL), 0, l->height - 96, MEDAL_WIDTH, 96);
      const float x = MEDAL_WIDTH + GAP, w = l->width > x ? l->width - x : 0;
      float m[2], c[2];
      Measure(FrameGetChild(f, FEAT_DETAIL_CHILD_MISSION), w, m);
      Measure(FrameGetChild(f, FEAT_DETAIL_CHILD_CATEGORY), w, c);
      Place(FrameGetChild(f, FEAT_DETAIL_CHILD_MISSION), x, l->height - m[1], w, m[1]);
      Place(FrameGetChild(f, FEAT_DETAIL_CHILD_CATEGORY), x, l->height - m[1] - 2 - c[1], w, c[1]);
      FlowNames(f, d->names, x, w, m[1] + 2 + c[1] + LINE, l->height, true);
      return result;
    }
    case FRAME_MSG_MEASURE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      const Detail* d = Of(hdr);
      if (!m || !m->outDims || !d)
        return result;
      const u32 f = hdr->frameId;
      float mission[2], category[2];
      Measure(FrameGetChild(f, FEAT_DETAIL_CHILD_MISSION), 0, mission);
      Measure(FrameGetChild(f, FEAT_DETAIL_CHILD_CATEGORY), 0, category);
      const float w = std::max({DETAIL_MIN_WIDTH, mission[0], category[0]});
      const float header = LINE + 2 + mission[1] + category[1];
      const float rows = FlowNames(f, d->names, 0, w, 0, 0, false);
      m->outDims[0] = w + DETAIL_EXTRA_WIDTH;
      m->outDims[1] = std::max(DETAIL_MIN_HEIGHT, header + rows);
      return result;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
