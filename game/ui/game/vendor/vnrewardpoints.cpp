// The unlock pages' cost line (reward points, or an account unlock credit
// instead) and the summary of the account's unused credits.
#include <string>
#include <unordered_map>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/ui/uidistrictcounts.h"
#include "game/uimsg/uimsg.h"

namespace vnrewardpoints_impl {

constexpr u32 STAT_REWARD_POINTS = 11;
constexpr u32 TEXT_STYLES = 0x380;
constexpr u32 ML_STYLES = 0x300;
constexpr u32 COLOR_NORMAL = 0xFFFFEAB8;
constexpr u32 COLOR_SHORT = 0xFFFC423B;
constexpr u32 AVAILABLE_TEXT = 1070;
constexpr u32 NOTHING_TEXT = 3;
constexpr u32 ITEM_CREDIT_TEXT = 1074, SKILL_CREDIT_TEXT = 1080;
constexpr u32 ITEM_POINTS_TEXT = 1075, SKILL_POINTS_TEXT = 1081;
constexpr u32 LINE_TEXT = 1065, SUMMARY_TEXT = 1066, PAIR_TEXT = 1067, MANY_TEXT = 1068,
              LAST_PAIR_TEXT = 1069;
constexpr u32 LITERAL_TEXT = 8;
constexpr u32 NO_TEXT = 100298;

struct Points {
  u32 shown = 0;
  u32 kind = VN_UNLOCK_KIND_NONE;
};
std::unordered_map<u32, Points> s_points;
std::unordered_map<u32, u32> s_summaries;  // frame -> highlighted kind

void Counts(u32 counts[UI_UNLOCK_TYPES]) {
  for (u32 t = 0; t < UI_UNLOCK_TYPES; ++t)
    counts[t] = UiAccountFeatureGetCount(t);
}

std::u16string TypeText(u32 type) {
  const u32 id = type < UI_UNLOCK_TYPES ? UiAccountFeatureGetTextId(type) : NO_TEXT;
  return TextEncode(id == NO_TEXT ? NOTHING_TEXT : id);
}

bool Available(u32 styles) {
  return (styles & VN_REWARD_POINTS_STYLE_AVAILABLE) != 0;
}

// Whether the cost is paid, and with what.
bool CanPay(const Points& p, bool* credit) {
  *credit = false;
  if (p.kind >= VN_UNLOCK_KIND_NONE)
    return false;
  u32 counts[UI_UNLOCK_TYPES];
  Counts(counts);
  const u32 type = VnUnlockTypeOfKind(p.kind, counts);
  *credit = type < UI_UNLOCK_TYPES && counts[type] > 0;
  return *credit || CharCliGetStat(STAT_REWARD_POINTS) >= p.shown;
}

void Rebuild(u32 frame, u32 styles) {
  Points& p = s_points[frame];
  std::u16string text;
  bool credit = false;
  if (Available(styles)) {
    text = TextEncodeParams(AVAILABLE_TEXT, TEXT_PARAM_NUM1, p.shown);
  } else if (p.kind >= VN_UNLOCK_KIND_NONE) {
    text = TextEncode(NOTHING_TEXT);
  } else {
    CanPay(p, &credit);
    const bool item = p.kind <= VN_UNLOCK_KIND_ITEM_B;
    if (credit) {
      u32 counts[UI_UNLOCK_TYPES];
      Counts(counts);
      const std::u16string type = TypeText(VnUnlockTypeOfKind(p.kind, counts));
      text = TextEncodeParams(item ? ITEM_CREDIT_TEXT : SKILL_CREDIT_TEXT, TEXT_PARAM_NUM1, 1,
                              TEXT_PARAM_CODED1, type.c_str());
    } else {
      text = TextEncodeParams(item ? ITEM_POINTS_TEXT : SKILL_POINTS_TEXT, TEXT_PARAM_NUM1, p.shown);
    }
  }
  if (const u32 child = FrameGetChild(frame, 0))
    CtlTextSetCodedText(child, text.c_str());
}

void Recolour(u32 frame, u32 styles) {
  const Points& p = s_points[frame];
  u32 colour = COLOR_NORMAL;
  if (styles & VN_REWARD_POINTS_STYLE_COLOUR) {
    bool credit = false;
    const bool pay = Available(styles) ? p.shown != 0 : CanPay(p, &credit);
    colour = pay ? COLOR_NORMAL : COLOR_SHORT;
  }
  if (const u32 child = FrameGetChild(frame, 0))
    FrameSendMessage(child, CTLTEXT_MSG_SET_COLOR, &colour, nullptr);
}

}  // namespace vnrewardpoints_impl

u32 VnUnlockTypeOfKind(u32 kind, const u32 counts[UI_UNLOCK_TYPES]) {
  switch (kind) {
    case VN_UNLOCK_KIND_ITEM_A: return counts[0] ? 0 : 1;
    case VN_UNLOCK_KIND_ITEM_B: return counts[2] ? 2 : 1;
    case VN_UNLOCK_KIND_SKILL: return 3;
    case VN_UNLOCK_KIND_ELITE: return 4;
  }
  return UI_UNLOCK_TYPE_NONE;
}

std::u16string VnFeatureLine(u32 type, u32 count, bool highlighted) {
  namespace v = vnrewardpoints_impl;
  const std::u16string name = v::TypeText(type);
  std::u16string line = TextEncodeParams(v::LINE_TEXT, TEXT_PARAM_NUM1, count, TEXT_PARAM_CODED1,
                                         name.c_str());
  if (!highlighted)
    return line;
  std::u16string out = TextEncodeParams(v::LITERAL_TEXT, TEXT_PARAM_STR1, u"<c=@Quest>");
  out = TextAppendCoded(out.c_str(), line.c_str());
  const std::u16string close = TextEncodeParams(v::LITERAL_TEXT, TEXT_PARAM_STR1, u"</c>");
  return TextAppendCoded(out.c_str(), close.c_str());
}

std::u16string VnFeaturesSummaryText(const u32 counts[UI_UNLOCK_TYPES], u32 highlightKind) {
  namespace v = vnrewardpoints_impl;
  const u32 highlighted = VnUnlockTypeOfKind(highlightKind, counts);
  std::vector<u32> types;
  for (u32 t = UI_UNLOCK_TYPES; t-- > 0;)
    if (counts[t])
      types.push_back(t);
  auto line = [&](u32 t) { return VnFeatureLine(t, counts[t], t == highlighted); };
  std::u16string inner;
  const size_t n = types.size();
  if (n == 0) {
    inner = TextEncode(v::NOTHING_TEXT);
  } else if (n == 1) {
    inner = line(types[0]);
  } else if (n == 2) {
    const std::u16string a = line(types[0]), b = line(types[1]);
    inner = TextEncodeParams(v::PAIR_TEXT, TEXT_PARAM_CODED1, a.c_str(), TEXT_PARAM_CODED1 + 1, b.c_str());
  } else {
    std::u16string p = line(types[n - 1]);
    const std::u16string before = line(types[n - 2]);
    p = TextEncodeParams(v::LAST_PAIR_TEXT, TEXT_PARAM_CODED1, before.c_str(), TEXT_PARAM_CODED1 + 1,
                         p.c_str());
    for (size_t k = n - 2; k-- > 0;) {
      const std::u16string l = line(types[k]);
      p = TextEncodeParams(v::MANY_TEXT, TEXT_PARAM_CODED1, l.c_str(), TEXT_PARAM_CODED1 + 1, p.c_str());
    }
    inner = p;
  }
  return TextEncodeParams(v::SUMMARY_TEXT, TEXT_PARAM_CODED1, inner.c_str());
}

u32 VnRewardPointsProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace v = vnrewardpoints_impl;
  const u32 frame = hdr->frameId;
  const u32 styles = hdr->styles;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      v::Points p;
      if (v::Available(styles))
        p.shown = CharCliGetStat(v::STAT_REWARD_POINTS);
      v::s_points[frame] = p;
      FrameCreate(frame, v::TEXT_STYLES, 0, &CtlTextProc, nullptr, nullptr);
      v::Rebuild(frame, styles);
      v::Recolour(frame, styles);
      FrameRegisterMessage(frame, UI_MSG_CHAR_STAT_CHANGED);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      v::s_points.erase(frame);
      break;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims)
        if (const u32 child = FrameGetChild(frame, 0)) {
          const float avail[2] = {m->availWidth, m->availHeight};
          FrameMeasure(m->outDims, child, avail);
          return 0;
        }
      break;
    case VN_REWARD_POINTS_MSG_CAN_PAY: {
      ASSERTMSG(!v::Available(styles), "!FrameTestStyles(m_frameId, REWARD_POINTS_STYLE_SHOW_POINTS_AVAIL)");
      ASSERTMSG(param, "canBeAfforded");
      bool credit = false;
      const u32 pay = !v::Available(styles) && v::CanPay(v::s_points[frame], &credit) ? 1 : 0;
      if (param)
        *static_cast<u32*>(param) = pay;
      return pay;
    }
    case VN_REWARD_POINTS_MSG_SET_COST:
    case VN_REWARD_POINTS_MSG_SET_KIND: {
      ASSERTMSG(!v::Available(styles), "!FrameTestStyles(m_frameId, REWARD_POINTS_STYLE_SHOW_POINTS_AVAIL)");
      v::Points& p = v::s_points[frame];
      const u32 value = FrameMsgValueOf(msg);
      u32& slot = hdr->msgId == VN_REWARD_POINTS_MSG_SET_COST ? p.shown : p.kind;
      if (slot == value)
        return 0;
      slot = value;
      v::Rebuild(frame, styles);
      v::Recolour(frame, styles);
      return 0;
    }
    case UI_MSG_CHAR_STAT_CHANGED:
      if (msg && *static_cast<const u32*>(msg) == v::STAT_REWARD_POINTS) {
        if (v::Available(styles)) {
          v::s_points[frame].shown = CharCliGetStat(v::STAT_REWARD_POINTS);
          v::Rebuild(frame, styles);
        }
        v::Recolour(frame, styles);
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 VnAccountFeaturesSummaryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace v = vnrewardpoints_impl;
  const u32 frame = hdr->frameId;
  auto rebuild = [frame] {
    u32 counts[UI_UNLOCK_TYPES];
    v::Counts(counts);
    if (const u32 child = FrameGetChild(frame, 0))
      CtlTextMlSetCodedText(child, VnFeaturesSummaryText(counts, v::s_summaries[frame]).c_str());
  };
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      ASSERTMSG(hdr->styles & VN_FEATURES_STYLE_INCLUDE_ALL,
                "FrameTestStyles(m_frameId, ACCOUNT_FEATURES_SUMMARY_STYLE_INCLUDE_ALL)");
      v::s_summaries[frame] = VN_UNLOCK_KIND_NONE;
      FrameCreate(frame, v::ML_STYLES, 0, &CtlTextMlProc, nullptr, nullptr);
      rebuild();
      FrameRegisterMessage(frame, UI_MSG_ACCOUNT_FEATURE_COUNT);
      return 0;
    case FRAME_MSG_DESTROY:
      v::s_summaries.erase(frame);
      break;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims)
        if (const u32 child = FrameGetChild(frame, 0)) {
          const float avail[2] = {m->availWidth, m->availHeight};
          FrameMeasure(m->outDims, child, avail);
          return 0;
        }
      break;
    case VN_FEATURES_MSG_DEPLETED: {
      ASSERTMSG(param, "featuresAreDepleted");
      u32 counts[UI_UNLOCK_TYPES];
      v::Counts(counts);
      u32 depleted = 1;
      for (u32 c : counts)
        depleted = c ? 0 : depleted;
      if (param)
        *static_cast<u32*>(param) = depleted;
      return depleted;
    }
    case VN_FEATURES_MSG_SET_KIND: {
      const u32 kind = FrameMsgValueOf(msg);
      if (v::s_summaries[frame] != kind) {
        v::s_summaries[frame] = kind;
        rebuild();
      }
      return 0;
    }
    case UI_MSG_ACCOUNT_FEATURE_COUNT:
      rebuild();
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
