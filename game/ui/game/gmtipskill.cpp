// The skill tooltip: name, stat figures and description of one skill.
#include "game/ui/game/gmtipskill.h"

#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/controls/ctltextml.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlskcard.h"
#include "game/ui/game/gmskhelpers.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmtipskill_impl {

constexpr u32 CHILD_STYLES = 0x300;
constexpr u32 PREF_FLAG_CONCISE = 50;
constexpr u32 KEY_ACTION_AI_TOGGLE = 208;
constexpr u32 TEXT_PARAGRAPH = 7;
constexpr u32 TEXT_HINT_DISABLE = 54515;
constexpr u32 TEXT_HINT_ENABLE = 56680;
constexpr u32 ENERGY_UPKEEP = 0x20000;
constexpr u32 RECHARGE_NEVER = 0x7FFFFFFF;
constexpr u32 NAME_FLAGS = 148;   // consume x, top, left
constexpr u32 STAT_FLAGS = 152;   // consume x, top, right
constexpr u32 DESC_FLAGS = 20;    // top, left
constexpr float STAT_MIN_WIDTH = 35;
constexpr float MIN_WIDTH = 200;
constexpr float GAP = 5;
constexpr u32 STAT_ORDER[] = {6, 5, 1, 3, 9, 4, 7};

struct Tip {
  u32 frameId = 0;
  TipSkillMsgCreate rec = {};
};

// The skill's table row; null (logged) for an id past the table: ids come
// from the server's records.
const ConstSkillData* SkillData(u32 skill) {
  if (skill >= SKILLS) {
    LogPrintfAnsi(1, "skill tooltip: skill %u past the skill table, ignored", skill);
    return nullptr;
  }
  return ConstSkillGetData(skill);
}

Tip* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Tip*>(*hdr->param) : nullptr;
}

// The stat types a skill shows, in child-id order.
bool HasStat(const ConstSkillData& d, u32 type) {
  switch (type) {
    case 1: return d.adrenaline != 0;
    case 3: return d.energy < SKILL_ENERGIES && ConstSkillGetEnergy(d.energy) != 0;
    case 4: return d.healthSacrifice != 0;
    case 9: return d.exhaustion != 0 && (d.flags & 1);
    case 6: return d.recharge != 0 && d.recharge != RECHARGE_NEVER;
    case 5: return d.activation != 0;
    case 7: return d.upkeep == ENERGY_UPKEEP;
  }
  return false;
}

void UpdateDescription(const Tip* t) {
  if (const u32 desc = FrameGetChild(t->frameId, GM_TIP_SKILL_CHILD_DESC))
    CtlTextMlSetCodedText(desc, GmTipSkillDescription(t->rec).c_str());
}

// The tallest stat child's height less 4 (not below 0); *width gets the sum
// of the stat widths, each at least STAT_MIN_WIDTH.
float StatExtent(u32 frameId, const float avail[2], float* width) {
  float tallest = 0, sum = 0;
  for (u32 type : STAT_ORDER) {
    const u32 child = FrameGetChild(frameId, type);
    if (!child)
      continue;
    float size[2] = {0, 0};
    FrameMeasure(size, child, avail);
    tallest = std::max(tallest, size[1]);
    sum += std::max(STAT_MIN_WIDTH, size[0]);
  }
  if (width)
    *width = sum;
  return std::max(0.0f, tallest - 4);
}

// Keeps the margins a valid rectangle once a child took more than was left
// (a layout smaller than the tooltip's measure).
void Clamp(float margins[4]) {
  margins[0] = std::min(margins[0], margins[2]);
  margins[3] = std::max(margins[3], margins[1]);
}

void Layout(u32 frameId, float w, float h) {
  w = std::max(0.0f, w);
  h = std::max(0.0f, h);
  float margins[4] = {0, 0, w, h};
  float nameHeight = 0;
  if (const u32 name = FrameGetChild(frameId, GM_TIP_SKILL_CHILD_NAME)) {
    FrameMarginsParams p = {};
    FrameMarginsPlaceChild(name, NAME_FLAGS, margins, &p);
    Clamp(margins);
    nameHeight = p.outHeight;
  }
  float tallest = 0;
  for (u32 type : STAT_ORDER) {
    const u32 child = FrameGetChild(frameId, type);
    if (!child)
      continue;
    FrameMarginsParams p = {};
    p.inputMask = FrameMarginsParams::INPUT_WIDTH_MIN;
    p.width = STAT_MIN_WIDTH;
    FrameMarginsPlaceChild(child, STAT_FLAGS, margins, &p);
    Clamp(margins);
    tallest = std::max(tallest, p.outHeight);
  }
  // The description spans the whole width below the name row.
  float rest[4] = {0, 0, w, h};
  FrameMarginsApply(std::max(nameHeight, std::max(0.0f, tallest - 4)), FRAME_MARGINS_TOP, rest);
  FrameMarginsApply(GAP, FRAME_MARGINS_TOP, rest);
  Clamp(rest);
  if (const u32 desc = FrameGetChild(frameId, GM_TIP_SKILL_CHILD_DESC)) {
    FrameMarginsParams p = {};
    FrameMarginsPlaceChild(desc, DESC_FLAGS, rest, &p);
  }
}

void Measure(u32 frameId, const FrameMeasureMsg& m) {
  const float avail[2] = {m.availWidth, m.availHeight};
  float name[2] = {0, 0};
  if (const u32 child = FrameGetChild(frameId, GM_TIP_SKILL_CHILD_NAME))
    FrameMeasure(name, child, avail);
  float statWidth = 0;
  const float statHeight = StatExtent(frameId, avail, &statWidth);
  float width = name[0] + 2 + statWidth;
  float desc[2] = {0, 0};
  if (const u32 child = FrameGetChild(frameId, GM_TIP_SKILL_CHILD_DESC)) {
    if (width < MIN_WIDTH) {
      const float at[2] = {MIN_WIDTH, m.availHeight};
      FrameMeasure(desc, child, at);
      width = std::max(width, desc[0]);
    }
    const float at[2] = {width, m.availHeight};
    FrameMeasure(desc, child, at);
  }
  m.outDims[0] = width;
  m.outDims[1] = std::max(name[1], statHeight) + GAP + desc[1];
}

void Create(const FrameMsgHeader* hdr, const TipSkillMsgCreate& rec) {
  auto* t = new Tip{hdr->frameId, rec};
  *hdr->param = reinterpret_cast<unsigned_ptr>(t);
  const ConstSkillData* d = SkillData(rec.skillId);
  if (d) {
    for (u32 type = 0; type < GM_CTL_SK_STATS; ++type) {
      if (!HasStat(*d, type))
        continue;
      GmCtlSkStatCreate stat = {rec.skillId, type};
      if (const u32 child = FrameCreate(t->frameId, CHILD_STYLES, type, &GmCtlSkStatProc, &stat,
                                        nullptr))
        FrameSetMouseFlags(child, 0, u32(-1));
    }
  }
  if (const u32 name = FrameCreate(t->frameId, CHILD_STYLES, GM_TIP_SKILL_CHILD_NAME,
                                   &CtlTextMlProc, nullptr, nullptr)) {
    FrameSetMouseFlags(name, 0, u32(-1));
    CtlTextMlSetCodedText(name, TextEncode(d ? d->name : 100298));
  }
  if (const u32 desc = FrameCreate(t->frameId, CHILD_STYLES, GM_TIP_SKILL_CHILD_DESC,
                                   &CtlTextMlProc, nullptr, nullptr))
    FrameSetMouseFlags(desc, 0, u32(-1));
  UpdateDescription(t);
  if (rec.powerType == 0) {
    FrameRegisterMessage(t->frameId, UI_MSG_ATTRIB_VALUES_CHANGED);
    FrameRegisterMessage(t->frameId, UI_MSG_CHAR_TABLE_ENTRY_CHANGED);
  }
  FrameRegisterMessage(t->frameId, UI_MSG_PREF_FLAG_CHANGED);
}

}  // namespace gmtipskill_impl

std::u16string GmTipSkillDescription(const TipSkillMsgCreate& rec) {
  using namespace gmtipskill_impl;
  // The skill comes from the caller's tables or the server: an unknown one
  // is logged and shows no description.
  if (!SkillData(rec.skillId))
    return TextEncode(1);
  std::u16string text;
  switch (rec.powerType) {
    case 0:
      text = GmSkGetDescriptionTextFor(rec.skillId, GmSkGetAttributeLevel(rec.skillId, rec.agentId));
      break;
    case 1:
      text = GmSkGetDescriptionText(rec.skillId);
      break;
    case 2:
      text = GmSkGetDescriptionTextFor(rec.skillId, rec.attribLevel);
      break;
    default:
      ASSERTMSG(false, "No valid case for switch variable 'm_powerType'");
      return GmSkGetDescriptionText(rec.skillId);
  }
  const u32 flags = rec.tipFlags & (TipSkillMsgCreate::FLAG_SHOW_DISABLE_AI_HINT |
                                    TipSkillMsgCreate::FLAG_SHOW_ENABLE_AI_HINT);
  ASSERTMSG(flags != (TipSkillMsgCreate::FLAG_SHOW_DISABLE_AI_HINT |
                      TipSkillMsgCreate::FLAG_SHOW_ENABLE_AI_HINT),
            "!(m_tipSkillFlags & FLAG_SHOW_DISABLE_AI_HINT) || !(m_tipSkillFlags & FLAG_SHOW_ENABLE_AI_HINT)");
  u32 hint = 0;
  if (flags == TipSkillMsgCreate::FLAG_SHOW_DISABLE_AI_HINT)
    hint = TEXT_HINT_DISABLE;
  else if (flags == TipSkillMsgCreate::FLAG_SHOW_ENABLE_AI_HINT)
    hint = TEXT_HINT_ENABLE;
  if (hint) {
    u32 index = 0, osKey = 0;
    const u32 key = FrameFindKeyRemap(KEY_ACTION_AI_TOGGLE, &index, &osKey) ? osKey
                                                                            : KEY_ACTION_AI_TOGGLE;
    const char16_t* keyText = ConstKeyGetText(key);
    const std::u16string keyCoded = keyText ? keyText : u"";
    text = TextAppend(text.c_str(), TEXT_PARAGRAPH);
    text = TextAppendCoded(text.c_str(),
                           TextEncodeParams(hint, TEXT_PARAM_CODED1, keyCoded.c_str()));
  }
  return text;
}

u32 GmTipSkillProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmtipskill_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (msg)
        *static_cast<FrameClassInfo*>(msg)->baseProc = &UiCtlTipProc;
      break;
    case FRAME_MSG_CREATE: {
      const auto* create =
          msg ? static_cast<const TipSkillMsgCreate*>(*static_cast<void* const*>(msg)) : nullptr;
      ASSERTMSG(create, "data.createParam");
      ASSERTMSG(hdr->param && !*hdr->param, "!obj");
      if (create && hdr->param && !*hdr->param)
        Create(hdr, *create);
      break;
    }
    case FRAME_MSG_DESTROY:
      delete Of(hdr);
      if (hdr->param)
        *hdr->param = 0;
      break;
    case FRAME_MSG_LAYOUT:
      if (const auto* m = static_cast<const FrameLayoutMsg*>(msg))
        Layout(hdr->frameId, m->width, m->height);
      break;
    case FRAME_MSG_MEASURE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (const auto* m = static_cast<const FrameMeasureMsg*>(msg); m && m->outDims)
        Measure(hdr->frameId, *m);
      return result;
    }
    case UI_MSG_ATTRIB_VALUES_CHANGED: {
      const Tip* t = Of(hdr);
      const auto* changed = static_cast<const UiMsgAttrib*>(msg);
      const ConstSkillData* d = t && t->rec.skillId < SKILLS ? ConstSkillGetData(t->rec.skillId) : nullptr;
      if (d && changed && changed->record && changed->agent == t->rec.agentId &&
          changed->record->attribute == d->attribute)
        UpdateDescription(t);
      break;
    }
    case UI_MSG_CHAR_TABLE_ENTRY_CHANGED: {
      const Tip* t = Of(hdr);
      const ConstSkillData* d = t && t->rec.skillId < SKILLS ? ConstSkillGetData(t->rec.skillId) : nullptr;
      if (d && msg && *static_cast<const u32*>(msg) == d->title)
        UpdateDescription(t);
      break;
    }
    case UI_MSG_PREF_FLAG_CHANGED: {
      const Tip* t = Of(hdr);
      const auto* changed = static_cast<const UiMsgPref*>(msg);
      if (t && changed && changed->pref == PREF_FLAG_CONCISE)
        UpdateDescription(t);
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
