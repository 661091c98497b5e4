// The experience bar, the match introduction, the overlay and the easing.
#include "game/ui/game/gmxpbar.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctlprogress.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/agentview/avselect.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlprogress.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmdoll.h"
#include "game/ui/game/gmchat.h"
#include "game/ui/uiapi.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmxpbar_impl {

// ---- the experience bar ----

constexpr u32 STAT_EXPERIENCE = 0;
constexpr u32 STAT_LEVEL = 9;
constexpr u32 TEXT_LEVEL = 821;
constexpr u32 TEXT_HINT = 822;
constexpr u32 BAR_STYLES = 0x10080;
constexpr u32 BAR_MOUSE_FLAGS = 17;
constexpr u32 BAR_SKIN = 4;
constexpr u32 HINT_STYLES = 0x20120;
constexpr u32 NOTIFY_CLICK = 5;
constexpr u32 CALL_TARGET_SELF = 2;
constexpr float BAR_THICKNESS = 0.08f;
constexpr float BAR_MIN = 4;

class CLevelProgress : public CtlInstance {
 public:
  void OnCreate(void*) {
    const u32 bar =
        FrameCreate(m_frameId, BAR_STYLES, GM_XPBAR_CHILD_BAR, &UiCtlProgressStatProc, nullptr,
                    nullptr);
    FrameSetMouseFlags(bar, BAR_MOUSE_FLAGS, 0);
    FrameSendMessage(bar, UI_CTL_PROGRESS_STAT_MSG_SKIN, FrameMsgValue(BAR_SKIN), nullptr);
    for (u32 id : {UI_MSG_CHAR_STAT_CHANGED, UI_MSG_ATTRIBS_CHANGED, UI_MSG_PREF_FLAG_CHANGED})
      FrameRegisterMessage(m_frameId, id);
    Update(true);
    UpdateHint();
  }

  static void BaseInfo(FrameClassInfo*) {}

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case UI_MSG_CHAR_STAT_CHANGED: {
        const auto* m = static_cast<const UiMsgValue*>(msg);
        if (m && m->value == STAT_EXPERIENCE) {
          Update(false);
        } else if (m && m->value == STAT_LEVEL) {
          Update(true);
          PrefSetFlag(GM_XPBAR_PREF_HINT, 1);
        }
        return 0;
      }
      case UI_MSG_ATTRIBS_CHANGED: {
        const auto* m = static_cast<const UiMsgAgentWord*>(msg);
        if (m && m->agent == CharCliAgentGetControlled() && m->value == 0)
          PrefSetFlag(GM_XPBAR_PREF_HINT, 0);
        return 0;
      }
      case UI_MSG_PREF_FLAG_CHANGED: {
        const auto* m = static_cast<const UiMsgPref*>(msg);
        if (m && m->pref == GM_XPBAR_PREF_HINT)
          UpdateHint();
        return 0;
      }
      case FRAME_MSG_NOTIFY:
        if (OnNotify(static_cast<const FrameNotifyRecord*>(msg)))
          return 0;
        break;
      case FRAME_MSG_MEASURE:
        return CtlMeasureWith(msg, GmLevelProgressMeasure);
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

  // A bar wider than tall takes the whole width and 8% of it in height
  // (the other way round when taller); never thinner than 4.
  static void GmLevelProgressMeasure(float availW, float availH, float out[2]) {
    if (availW > availH) {
      out[0] = availW;
      out[1] = std::max(std::min(availH, BAR_THICKNESS * availW), BAR_MIN);
    } else {
      out[0] = std::max(std::min(availW, BAR_THICKNESS * availH), BAR_MIN);
      out[1] = availH;
    }
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }

  // The level's range: at the last level (end unknown) a full bar.
  void Update(bool caption) {
    const u32 bar = Child(GM_XPBAR_CHILD_BAR);
    if (!bar)
      return;
    const u32 experience = CharCliGetStat(STAT_EXPERIENCE);
    u32 start = 0, end = 0;
    CharCliExperienceGetSkillRange(experience, &start, &end);
    u32 maximum = 1, value = 1;
    if (end != CHAR_EXPERIENCE_LAST) {
      maximum = end > start ? end - start : 1;
      value = std::min(experience > start ? experience - start : 0, maximum);
    }
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_MAX, FrameMsgValue(maximum), nullptr);
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_CURRENT, FrameMsgValue(value), nullptr);
    if (caption) {
      const std::u16string text =
          TextEncodeParams(TEXT_LEVEL, TEXT_PARAM_NUM1, CharCliGetStat(STAT_LEVEL));
      FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_TEXT, const_cast<char16_t*>(text.c_str()),
                       nullptr);
    }
  }

  void UpdateHint() {
    const bool wanted = PrefIsInitialized() && PrefGetFlag(GM_XPBAR_PREF_HINT);
    const u32 hint = Child(GM_XPBAR_CHILD_HINT);
    if (wanted && !hint) {
      const std::u16string text = TextEncode(TEXT_HINT);
      FrameCreate(m_frameId, HINT_STYLES, GM_XPBAR_CHILD_HINT, &UiCtlBtnProc,
                  const_cast<char16_t*>(text.c_str()), nullptr);
    } else if (!wanted && hint) {
      FrameDestroy(hint);
    }
  }

  bool OnNotify(const FrameNotifyRecord* n) {
    if (!n)
      return false;
    if (n->childId == GM_XPBAR_CHILD_BAR && n->notifyId == NOTIFY_CLICK && n->param == 0) {
      const u32 agent = CharCliAgentGetControlled();
      AvSelectSetManual(agent);
      if (agent && GmChatIsInputActive())
        CharCliCallTarget(CALL_TARGET_SELF, agent);
      return true;
    }
    if (n->childId == GM_XPBAR_CHILD_HINT && n->notifyId == CTLBTN_NOTIFY_CLICK) {
      FrameNotify(m_frameId, GM_XPBAR_NOTIFY_HINT, 0, 0);
      PrefSetFlag(GM_XPBAR_PREF_HINT, 0);
      return true;
    }
    return false;
  }

  // The bar fills the frame; the hint stands one unit beside it: centred
  // over (or under) a wide bar, at the screen-ward edge of a tall one,
  // above it in the lower half of the screen and below it in the upper.
  void Arrange(float width, float height) {
    if (const u32 bar = Child(GM_XPBAR_CHILD_BAR)) {
      const float pos[2] = {0, 0};
      const float size[2] = {width, height};
      FrameSetRect(bar, pos, size);
    }
    float rect[4], screen[2];
    FrameGetRect(rect, m_frameId);
    FrameGetScreenDims(screen);
    const bool wide = width > height;
    const bool lower = (rect[1] + rect[3]) / 2 < screen[1] / 2;
    const bool right = (rect[0] + rect[2]) / 2 > screen[0] / 2;
    const u32 hint = Child(GM_XPBAR_CHILD_HINT);
    if (!hint)
      return;
    const float unlimited[2] = {100000, 100000};
    float size[2] = {};
    FrameMeasure(size, hint, unlimited);
    float pos[2];
    pos[0] = wide ? (width - size[0]) / 2 : right ? width - size[0] : 0;
    pos[1] = lower ? height + 1 : -1 - size[1];
    FrameSetRect(hint, pos, size);
  }
};

// ---- the match introduction ----

constexpr u32 MAP_KIND_GAME = 1;
constexpr u32 MATCH_STYLES = 160;
constexpr u32 TEAM_NAME_STYLE = 8;
constexpr u32 TEAM_TERRITORY_STYLE = 7;
constexpr u32 TEAM_TERRITORY_STYLES = 0x80100;
constexpr u32 DOLL_STYLES = 0xF100;
constexpr float ENTRY_WIDTH = 300;
constexpr float ENTRY_HEIGHT = 96;
constexpr float DOLL_SIZE = 96;
constexpr float TEXT_LEFT = 100;
constexpr float TEXT_GAP = 4;
constexpr float FIRST_DELAY = 2;
constexpr float STEP_MANY = 0.2f;
constexpr float FADE_IN = 1;
constexpr float SHOW_SECONDS = 10;
constexpr float FADE_OUT = 0.5f;
constexpr u32 TIMER_SHOW = 0;
constexpr u32 TIMER_HIDE = 1;
constexpr u32 TEXT_RANK = 531;
constexpr u32 TEXT_RANK_TYPE16 = 61746;
constexpr u32 TEXT_NO_RANK = 537;
constexpr u32 OWNER_FLAGS_NONE = 1000;
constexpr u32 MAP_TYPE_RANKED = 16;
constexpr s32 DOLL_LOOK_TEAM = -129;
constexpr u32 TEAM_CHILD_NAME = 0;
constexpr u32 TEAM_CHILD_TERRITORY = 1;
constexpr u32 TEAM_CHILD_RANK = 2;
constexpr u32 TEAM_CHILD_DOLL = 3;

// The team entry's create record.
struct TeamEntryParams {
  u32 token;
  float delay;
};

struct MatchParams {
  std::vector<u32> tokens;  // in the order they stand round the circle
};

class CMatchTeam : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    const auto* p = static_cast<const TeamEntryParams*>(createParam);
    ASSERTMSG(p, "createParam");
    if (!p)
      return;
    const u32 party = MissionCliGetTeamPartyId(p->token, 0);
    const char16_t* name = MissionCliGetTeamName(party);
    const u32 nameFrame = FrameCreate(m_frameId, 0, TEAM_CHILD_NAME, &CtlTextProc,
                                      const_cast<char16_t*>(name ? name : u""), nullptr);
    FrameSetTextStyle(nameFrame, TEAM_NAME_STYLE);
    const std::u16string territory =
        TextEncode(UiGetTerritoryTextId(s32(MissionCliGetTeamColor(party))));
    const u32 territoryFrame =
        FrameCreate(m_frameId, TEAM_TERRITORY_STYLES, TEAM_CHILD_TERRITORY, &CtlTextProc,
                    const_cast<char16_t*>(territory.c_str()), nullptr);
    FrameSetTextStyle(territoryFrame, TEAM_TERRITORY_STYLE);
    const u32 owner = MissionCliGetTeamOwnerValue(party);
    const u32 flags = MissionCliGetTeamOwnerFlags(party);
    const std::u16string value =
        owner ? TextEncodeParams(4, TEXT_PARAM_NUM1, owner) : TextEncode(TEXT_NO_RANK);
    const std::u16string rank = TextEncodeParams(
        MissionCliGetMapType() == MAP_TYPE_RANKED ? TEXT_RANK_TYPE16 : TEXT_RANK,
        TEXT_PARAM_CODED1, value.c_str(), TEXT_PARAM_NUM1, flags ? flags : OWNER_FLAGS_NONE);
    const u32 rankFrame = FrameCreate(m_frameId, 0, TEAM_CHILD_RANK, &CtlTextProc,
                                      const_cast<char16_t*>(rank.c_str()), nullptr);
    FrameSetTextStyle(rankFrame, 0);
    const u32 doll = FrameCreate(m_frameId, DOLL_STYLES, TEAM_CHILD_DOLL, &GmDollProc, nullptr,
                                 nullptr);
    FrameSetMouseFlags(doll, 0, 0xFFFFFFFF);
    FrameSendMessage(doll, DOLL_MSG_PART_MASK, FrameMsgValue(u32(DOLL_LOOK_TEAM)), nullptr);
    u32 colour = 0;
    ConstColorGetTeamColor(&colour, MissionCliGetTeamValue(party));
    const GmDollRingColour ring = {u8(colour), u8(colour >> 8), u8(colour >> 16),
                                   u8(colour >> 24), 1};
    FrameSendMessage(doll, DOLL_MSG_RING_COLOUR, const_cast<GmDollRingColour*>(&ring), nullptr);
    const GmDollView view = {1, 1};
    FrameSendMessage(doll, DOLL_MSG_VIEW, const_cast<GmDollView*>(&view), nullptr);
    const float none = 0;
    FrameSendMessage(doll, DOLL_MSG_LEVEL, const_cast<float*>(&none), nullptr);
    FrameSetMouseFlags(m_frameId, 0, 0xFFFFFFFF);
    FrameSetOpacity(m_frameId, 0);
    FrameSetTimer(m_frameId, TIMER_SHOW, p->delay);
    FrameRegisterMessage(m_frameId, FRAME_MSG_TICK);
    m_token = p->token;
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_TIMER: {
        const auto* timer = static_cast<const FrameTimerMsg*>(msg);
        if (timer && timer->timerId == TIMER_SHOW) {
          FrameKillTimer(m_frameId, TIMER_SHOW);
          FrameFadeOpacity(m_frameId, 0, 1, FADE_IN, 0);
          FrameSetTimer(m_frameId, TIMER_HIDE, SHOW_SECONDS);
        } else if (timer && timer->timerId == TIMER_HIDE) {
          FrameKillTimer(m_frameId, TIMER_HIDE);
          FrameFadeOpacity(m_frameId, FrameGetOpacity(m_frameId), 0, FADE_OUT,
                           FRAME_FADE_DESTROY);
        }
        return 0;
      }
      case FRAME_MSG_TICK: {
        const float opacity = FrameGetOpacity(m_frameId);
        if (const u32 doll = FrameGetChild(m_frameId, TEAM_CHILD_DOLL))
          FrameSendMessage(doll, DOLL_MSG_LEVEL, const_cast<float*>(&opacity), nullptr);
        break;
      }
      case FRAME_MSG_MEASURE:
        return CtlMeasureFixed(msg, ENTRY_WIDTH, ENTRY_HEIGHT);
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  // The doll at the left; the name at the top of the texts (two lines at
  // least), the territory and the rank 4 units below one another.
  void Arrange(float width, float height) {
    const u32 doll = FrameGetChild(m_frameId, TEAM_CHILD_DOLL);
    const float dollPos[2] = {0, height - DOLL_SIZE};
    const float dollSize[2] = {DOLL_SIZE, DOLL_SIZE};
    if (doll)
      FrameSetRect(doll, dollPos, dollSize);
    const float w = std::max(width - TEXT_LEFT, 0.0f);
    float top = height;
    for (u32 id : {TEAM_CHILD_NAME, TEAM_CHILD_TERRITORY, TEAM_CHILD_RANK}) {
      const u32 text = FrameGetChild(m_frameId, id);
      if (!text)
        continue;
      const float avail[2] = {w, 100000};
      float size[2] = {};
      FrameMeasure(size, text, avail);
      if (id == TEAM_CHILD_NAME)
        size[1] = std::max(size[1], 2 * FrameGetLineHeight(text));
      const float pos[2] = {TEXT_LEFT, top - size[1]};
      const float box[2] = {w, size[1]};
      FrameSetRect(text, pos, box);
      top = pos[1] - TEXT_GAP;
    }
  }

  u32 m_token = 0;
};

class CMatch : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    const auto* p = static_cast<const MatchParams*>(createParam);
    ASSERTMSG(p, "createParam");
    if (!p)
      return;
    m_count = u32(p->tokens.size());
    m_angleStep = m_count ? 6.2831855f / float(m_count) : 0;
    m_radius = GmMatchRadius(m_count);
    FrameSetMouseFlags(m_frameId, 0, 0xFFFFFFFF);
    for (u32 i = 0; i < m_count; ++i) {
      TeamEntryParams entry = {p->tokens[i], GmMatchEntryDelay(i, m_count)};
      FrameCreate(m_frameId, 0, p->tokens[i], &GmMatchTeamProc, &entry, nullptr);
      m_order.push_back(p->tokens[i]);
      m_all.push_back(p->tokens[i]);
    }
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_NOTIFY: {
        const auto* n = static_cast<const FrameNotifyRecord*>(msg);
        if (n && n->notifyId == FRAME_NOTIFY_DESTROYING) {
          m_order.erase(std::remove(m_order.begin(), m_order.end(), n->childId), m_order.end());
          if (m_order.empty())
            FrameFadeOpacity(m_frameId, FrameGetOpacity(m_frameId), 0, 0, FRAME_FADE_DESTROY);
          return 0;
        }
        break;
      }
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  // Entry k centred on centre + radius (sin k a, cos k a): the first
  // above the centre, the rest clockwise; an entry keeps its place when
  // others have gone.
  void Arrange(float width, float height) {
    for (u32 k = 0; k < m_all.size(); ++k) {
      const u32 entry = FrameGetChild(m_frameId, m_all[k]);
      if (!entry)
        continue;
      const float angle = float(k) * m_angleStep;
      const float cx = width / 2 + m_radius * std::sin(angle);
      const float cy = height / 2 + m_radius * std::cos(angle);
      const float pos[2] = {cx - ENTRY_WIDTH / 2, cy - ENTRY_HEIGHT / 2};
      const float size[2] = {ENTRY_WIDTH, ENTRY_HEIGHT};
      FrameSetRect(entry, pos, size);
    }
  }

  u32 m_count = 0;
  float m_angleStep = 0;
  float m_radius = 0;
  std::vector<u32> m_order;  // the entries still there
  std::vector<u32> m_all;    // every entry, in its place round the circle
};

// ---- the overlay ----

constexpr u32 OVERLAY_LAYER = 8;

class COverlay : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    m_colour = FrameMsgValueOf(createParam);
    FrameSetMouseFlags(m_frameId, 0, 0xFFFFFFFF);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    if (hdr->msgId == FRAME_MSG_PAINT_DONE) {
      const auto* paint = static_cast<const FramePaintDoneMsg*>(msg);
      if (paint) {
        FrameColorContent add = {};
        add.frameId = m_frameId;
        add.rect[2] = paint->width;
        add.rect[3] = paint->height;
        add.colour = m_colour;
        add.layer = OVERLAY_LAYER;
        FrameAddColorContent(add);
      }
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 m_colour = 0;
};

}  // namespace gmxpbar_impl

using namespace gmxpbar_impl;

u32 GmLevelProgressProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CLevelProgress>(hdr, msg, param);
}

float GmMatchRadius(u32 teams) {
  return teams <= 2 ? 100.0f : teams <= 4 ? 200.0f : 240.0f;
}

float GmMatchEntryDelay(u32 index, u32 teams) {
  return FIRST_DELAY + float(index) * (teams <= 2 ? 0.0f : STEP_MANY);
}

u32 GmMatchCreate(u32 gameView) {
  if (MissionCliGetMap() != MAP_KIND_GAME)
    return 0;
  const u32 type = MissionCliGetMapType();
  if (type != 3 && type != 12 && type != 16)
    return 0;
  std::vector<u32> tokens;
  MissionCliEnumTeamTokens(&tokens);
  if (tokens.size() < 2)
    return 0;
  // Round the circle by the owners' values, ascending; a team without an
  // owner value counts as -1, before every other.
  std::vector<std::pair<s64, u32>> keyed;
  for (u32 token : tokens) {
    const u32 owner = MissionCliGetTeamOwnerValue(MissionCliGetTeamPartyId(token, 0));
    keyed.push_back({owner ? s64(owner) : -1, token});
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  MatchParams params;
  for (const auto& [owner, token] : keyed)
    params.tokens.push_back(token);
  return FrameCreate(gameView, MATCH_STYLES, GM_MATCH_CHILD, &GmMatchProc, &params, nullptr);
}

u32 GmMatchProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CMatch>(hdr, msg, param);
}

u32 GmMatchTeamProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CMatchTeam>(hdr, msg, param);
}

u32 GmOverlayProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<COverlay>(hdr, msg, param);
}

void GmEffectFloaterInterpolate(float out[2], u32 easing, const float from[2],
                                const float to[2], float t) {
  float f = 0;
  switch (easing) {
    case 1:
      f = t;
      break;
    case 2:
      f = t * t * t;
      break;
    case 3:
      f = std::pow(t, 0.33333334f);
      break;
    default:
      out[0] = from[0];
      out[1] = from[1];
      return;
  }
  out[0] = from[0] + f * (to[0] - from[0]);
  out[1] = from[1] + f * (to[1] - from[1]);
}
