// The effect monitor and its icons. Each frame keeps its object in its
// class data word; icons tell the monitor with notifications (6: sort me
// again, 7: remove me), the monitor tells icons with control messages.
#include "game/ui/game/controls/gmeffect.h"
#include "game/ui/game/controls/gmeffectfloater.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "game/agent/agent.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framestate.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"
#include "engine/text/text.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avselect.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/pref/pref.h"
#include "game/ui/game/controls/gmctlskimage.h"
#include "game/ui/game/context/gmmodulectx.h"
#include "game/ui/game/gmtipskill.h"
#include "game/ui/uiicon.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmeffect_impl {

constexpr float ICON_SIZE = 52;
constexpr u32 ICON_STYLES = 0x300;
constexpr u32 ICON_STYLES_WIDE = 0x1300;
constexpr u32 NOTIFY_ACTIVATE = 6;
constexpr u32 NOTIFY_REMOVE = 7;
constexpr u32 TEXT_NUMBER = 4;
constexpr u32 TEXT_LITERAL = 8;
constexpr u32 TEXT_STYLES = 0x94080;
constexpr u32 TEXT_STYLE = 8;
constexpr u32 SKILL_TYPE_HIDDEN_EFFECT = 8;  // not noted in the help guide
// The selection message of the game view: {flags, agent}.
constexpr u32 UI_MSG_SELECT = 0x100000B1;
constexpr u32 SELECT_FLAGS = 6;
constexpr u32 SELECT_FLAGS_DOUBLE = 7;
// Pictures.
constexpr u32 ICON_TIMER = 193167;
constexpr u32 ICON_MORALE_UP = 32745;
constexpr u32 ICON_MORALE_DOWN = 32746;
constexpr u32 ART_GAUGE = 293028;  // two 56 x 56 cells of a 128 x 64 art
constexpr u32 TEX_OP_BLEND = 7;
constexpr u32 ICON_TEXTURE_FLAGS = 80;
// The interface's material flags for pictures drawn over others.
constexpr u32 ICON_MATERIAL_FLAGS = 0x3E0;

// ---- the image child of the special icons: an icon file or a cell of art ----

constexpr u32 IMAGE_CHILD = 0;
constexpr u32 IMAGE_CHILD_SKILL_ICON = 1;
constexpr u32 TEXT_CHILD = 2;
// The image child's own message: show another skill, file or art cell.
constexpr u32 FRAME_MSG_SET_IMAGE_CELL = 80;
// The icons' own messages: the first update once placed, and the state
// read-out of a skill effect icon.
constexpr u32 ICON_MSG_UPDATE = 73;
constexpr u32 ICON_MSG_GET_STATE = 90;
// Private to the image children: param receives a new model of the image
// over the unit square (null when it has none).
constexpr u32 IMAGE_MSG_GET_MODEL = 81;
enum ImageKind : u32 { IMAGE_FILE, IMAGE_ART_CELL };
struct Image {
  u32 kind;
  u32 id;
  u32 cell;
};

Image* ImageOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Image*>(*hdr->param) : nullptr;
}

void DrawTexture(u32 frameId, const float rect[4], HGrTexture texture) {
  const u32 texOp = TEX_OP_BLEND;
  HGrMaterial material =
      GrMaterialCreate(1, &texture, &texOp, nullptr, nullptr, nullptr, ICON_MATERIAL_FLAGS, 0);
  if (!material)
    return;
  const float uv[2] = {0, 0};
  const float uvDims[2] = {1, 1};
  HGrModel model = nullptr;
  FrameAddModelContent(frameId, rect, material, uv, uvDims, 0, &model);
  HandleCloseSafe(model);
  HandleClose(material);
}

u32 ImageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const auto* create = msg ? static_cast<const Image*>(*static_cast<void* const*>(msg)) : nullptr;
      if (hdr->param && !*hdr->param && create)
        *hdr->param = reinterpret_cast<unsigned_ptr>(new Image(*create));
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      delete ImageOf(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      const Image* image = ImageOf(hdr);
      if (!done || !image || !(done->invalidLayers & 1u))
        break;
      if (image->kind == IMAGE_ART_CELL) {
        char16_t art[3];
        FileIdToName(image->id, art);
        const float pos[2] = {float((image->cell % 2) * 56), 0};
        const float size[2] = {56, 56};
        FrameAddArtContent(hdr->frameId, done->clientRect, art, Coord2u{128, 64}, pos, size,
                           TEX_OP_BLEND, 0, 0, nullptr);
        break;
      }
      char16_t name[3];
      FileIdToName(image->id, name);
      HGrTexture texture = GrTextureCreateFromFile(name, ICON_TEXTURE_FLAGS);
      if (texture) {
        DrawTexture(hdr->frameId, done->clientRect, texture);
        HandleClose(texture);
      }
      break;
    }
    case IMAGE_MSG_GET_MODEL: {
      const Image* image = ImageOf(hdr);
      auto* out = static_cast<HGrModel*>(param);
      if (!image || !out)
        return 0;
      const float unit[4] = {0, 0, 1, 1};
      char16_t name[3];
      FileIdToName(image->id, name);
      if (image->kind == IMAGE_ART_CELL) {
        const float pos[2] = {float((image->cell % 2) * 56), 0};
        const float size[2] = {56, 56};
        *out = FrameArtQuadCreate(unit, name, Coord2u{128, 64}, pos, size, TEX_OP_BLEND, 0);
        return 0;
      }
      HGrTexture texture = GrTextureCreateFromFile(name, ICON_TEXTURE_FLAGS);
      if (!texture)
        return 0;
      const u32 texOp = TEX_OP_BLEND;
      HGrMaterial material =
          GrMaterialCreate(1, &texture, &texOp, nullptr, nullptr, nullptr, ICON_MATERIAL_FLAGS, 0);
      HandleClose(texture);
      if (material) {
        const float uv[2] = {0, 0};
        const float uvEnd[2] = {1, 1};
        *out = FrameQuadCreate(unit, uv, uvEnd, material);
        HandleClose(material);
      }
      return 0;
    }
    case FRAME_MSG_SET_IMAGE_CELL: {
      if (Image* image = ImageOf(hdr)) {
        const u32 value = FrameMsgValueOf(msg);
        if (image->kind == IMAGE_ART_CELL ? image->cell != value : image->id != value) {
          (image->kind == IMAGE_ART_CELL ? image->cell : image->id) = value;
          FrameClearContent(hdr->frameId);
        }
      }
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 MakeImage(u32 icon, u32 childId, ImageKind kind, u32 id, u32 cell, u32 styles) {
  Image create = {kind, id, cell};
  const u32 child = FrameCreate(icon, styles, childId, &ImageProc, &create, nullptr);
  if (child)
    FrameSetMouseFlags(child, 0, u32(-1));
  return child;
}

// A skill's icon: the skill image, transparent to the mouse (the effect
// icon takes the clicks). Style 0x1000 frames it by the skill's type.
u32 MakeSkillImage(u32 icon, u32 childId, u32 skill, u32 styles) {
  const u32 child = FrameCreate(icon, styles, childId, &GmCtlSkImageProc, nullptr, nullptr);
  if (child) {
    FrameSetMouseFlags(child, 0, u32(-1));
    FrameSendMessage(child, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, FrameMsgValue(skill), nullptr);
  }
  return child;
}

u32 MakeText(u32 icon, u32 styles, u32 textStyle) {
  const u32 child = FrameCreate(icon, styles, TEXT_CHILD, &CtlTextProc, nullptr, nullptr);
  if (child) {
    FrameSetMouseFlags(child, 0, u32(-1));
    FrameSetTextStyle(child, textStyle);
  }
  return child;
}

void FillChild(u32 icon, u32 childId, float width, float height) {
  if (u32 child = FrameGetChild(icon, childId)) {
    const float pos[2] = {0, 0};
    const float size[2] = {width, height};
    FrameSetRect(child, pos, size);
  }
}

// The text child at its measured size in the lower right corner.
void PlaceText(u32 icon, float width, float height) {
  const u32 text = FrameGetChild(icon, TEXT_CHILD);
  if (!text)
    return;
  const float avail[2] = {width, height};
  float size[2] = {0, 0};
  FrameMeasure(size, text, avail);
  size[0] = std::min(size[0], width);
  size[1] = std::min(size[1], height);
  const float pos[2] = {width - size[0], height / 8};
  FrameSetRect(text, pos, size);
}

// ---- the monitor ----

struct Monitor {
  u32 frameId = 0;
  u32 agentId = 0;
  float iconSize = ICON_SIZE;
  s32 nextLayer = 0;
  u32 orientation = 0;
};

Monitor* MonitorOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Monitor*>(*hdr->param) : nullptr;
}

bool IsIcon(u32 frameId) {
  return FrameGetChildId(frameId) < CTL_EFFECT_UPKEEP_TERM;
}

std::vector<u32> Icons(u32 monitor) {
  std::vector<u32> icons;
  for (u32 c = FrameGetRelative(monitor, FRAME_RELATION_FIRST_CHILD, 0); c;
       c = FrameGetRelative(monitor, FRAME_RELATION_NEXT_SIBLING, c))
    if (IsIcon(c))
      icons.push_back(c);
  return icons;
}

void ActivateEffect(Monitor* m, u32 icon, u32 code) {
  u32 group = u32(FrameGetData(icon));
  bool first = false;
  if (group == GM_EFFECT_GROUP_NONE) {
    ASSERTMSG(code && code < CTL_EFFECT_UPKEEP_TERM, "effectCode");
    group = GmEffectSortGroup(code);
    FrameSetData(icon, group);
    first = true;
  }
  // After every icon of its own group, before the first of a later one.
  u32 before = 0;
  for (u32 other : Icons(m->frameId))
    if (other != icon && u32(FrameGetData(other)) > group) {
      before = other;
      break;
    }
  const u32 next = FrameGetRelative(m->frameId, FRAME_RELATION_NEXT_SIBLING, icon);
  const u32 nextIcon = next && IsIcon(next) ? next : 0;
  if (nextIcon != before) {
    FrameSetOrder(icon, 1, before);  // before it, or last
    FrameInvalidateLayout(m->frameId);
  } else if (!first) {
    return;
  }
  FrameSendMessage(icon, GM_EFFECT_ICON_MSG_ACTIVATE, nullptr, nullptr);
  FrameSetLayer(icon, m->nextLayer++);
}

u32 AddIcon(Monitor* m, u32 code, FrameProc proc, void* create) {
  ASSERTMSG(!FrameGetChild(m->frameId, code), "!FrameGetChild(ThisFrame(), effectCode)");
  if (FrameGetChild(m->frameId, code))
    return 0;
  const u32 styles = FrameTestStyles(m->frameId, GM_EFFECT_STYLE_ICON_STYLES) ? ICON_STYLES_WIDE
                                                                                : ICON_STYLES;
  const u32 icon = FrameCreate(m->frameId, styles, code, proc, create, nullptr);
  if (!icon || !FrameIsValid(icon))
    return 0;
  FrameSetLayer(icon, m->nextLayer++);
  FrameSendMessage(icon, GM_EFFECT_ICON_MSG_ORIENTATION, FrameMsgValue(m->orientation), nullptr);
  FrameSetData(icon, GM_EFFECT_GROUP_NONE);
  FrameSetOrder(icon, 1, 0);
  ActivateEffect(m, icon, code);
  // The special icons look at their state now that they have their place;
  // one whose state does not apply removes itself.
  FrameSendMessage(icon, ICON_MSG_UPDATE, nullptr, nullptr);
  return FrameIsValid(icon) ? icon : 0;
}

struct AgentRecord {
  u32 agent;
  u32 skill;
};
struct UpkeepRecord {
  u32 agent;
  CharBuffSource buff;
};

void EnsureIcon(Monitor* m, u32 code, FrameProc proc) {
  if (FrameGetChild(m->frameId, code))
    return;
  AgentRecord create = {m->agentId, 0};
  AddIcon(m, code, proc, &create);
}

// A skill effect record from the server, checked before it is used.
bool ValidTarget(const CharBuffTarget* r) {
  if (!r)
    return false;
  if (r->skill >= CTL_EFFECT_SKILL_TERM - CTL_EFFECT_SKILL_FIRST) {
    LogPrintfAnsi(2, "Effect monitor: skill %u out of range, effect %u dropped", r->skill, r->buff);
    return false;
  }
  if (!r->skill || r->skill >= SKILLS) {
    LogPrintfAnsi(2, "Effect monitor: effect %u names unknown skill %u, dropped", r->buff,
                  r->skill);
    return false;
  }
  if (r->level > GM_EFFECT_LEVEL_MAX) {
    LogPrintfAnsi(2, "Effect monitor: effect %u level %u out of range, dropped", r->buff, r->level);
    return false;
  }
  return true;
}

void AddEffect(Monitor* m, const CharBuffTarget* r) {
  if (!ValidTarget(r))
    return;
  if (r->skill == GM_EFFECT_GAUGE_SKILL) {
    EnsureIcon(m, CTL_EFFECT_GAUGE, &GmEffectGaugeProc);
  } else {
    const u32 code = r->skill + CTL_EFFECT_SKILL_FIRST;
    // An existing icon adds the records it hears itself.
    if (!FrameGetChild(m->frameId, code)) {
      AgentRecord create = {m->agentId, r->skill};
      if (u32 icon = AddIcon(m, code, &GmEffectSkillProc, &create))
        FrameSendMessage(icon, GM_EFFECT_ICON_MSG_ADD, const_cast<CharBuffTarget*>(r), nullptr);
    }
  }
  // The help guide's skills seen: every effect but the hidden kind.
  const ConstSkillData* skill = ConstSkillGetData(r->skill);
  if (skill && skill->type != SKILL_TYPE_HIDDEN_EFFECT)
    HelpGuideNoteSkill(r->skill);
}

void AddUpkeep(Monitor* m, const CharBuffSource* r) {
  if (!r)
    return;
  if (r->buff >= CTL_EFFECT_UPKEEP_TERM - CTL_EFFECT_UPKEEP_FIRST || !r->buff) {
    LogPrintfAnsi(2, "Effect monitor: maintained effect %u out of range, dropped", r->buff);
    return;
  }
  const u32 code = r->buff + CTL_EFFECT_UPKEEP_FIRST;
  if (FrameGetChild(m->frameId, code))
    return;
  UpkeepRecord create = {m->agentId, *r};
  AddIcon(m, code, &GmEffectUpkeepProc, &create);
}

Monitor* s_enumMonitor = nullptr;

void Watch(Monitor* m, u32 agent) {
  if (agent == m->agentId)
    return;
  m->agentId = agent;
  FrameDestroyChildren(m->frameId);
  if (!agent)
    return;
  s_enumMonitor = m;
  if (FrameTestStyles(m->frameId, GM_EFFECT_STYLE_UPKEEP)) {
    CharCliBuffEnum(agent, [](const CharBuffSource* r) { AddUpkeep(s_enumMonitor, r); });
  } else {
    EnsureIcon(m, CTL_EFFECT_TIMER, &GmEffectTimerProc);
    EnsureIcon(m, CTL_EFFECT_MORALE, &GmEffectMoraleProc);
    CharCliBuffEnumTargets(agent, [](const CharBuffTarget* r) { AddEffect(s_enumMonitor, r); });
  }
  s_enumMonitor = nullptr;
}

void Orient(Monitor* m) {
  float rect[4];
  FrameGetRect(rect, m->frameId);
  float screen[2];
  FrameGetScreenDims(screen);
  const float centre[2] = {(rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2};
  u32 o = 0;
  if (centre[0] >= screen[0] / 2)
    o |= GM_EFFECT_ORIENT_RIGHT;
  if (centre[1] < screen[1] / 2)
    o |= GM_EFFECT_ORIENT_LOW;
  if (rect[2] - rect[0] < rect[3] - rect[1])
    o |= GM_EFFECT_ORIENT_TALL;
  if (o == m->orientation)
    return;
  m->orientation = o;
  for (u32 icon : Icons(m->frameId))
    FrameSendMessage(icon, GM_EFFECT_ICON_MSG_ORIENTATION, FrameMsgValue(o), nullptr);
  FrameInvalidateLayout(m->frameId);
}

float Cell(const Monitor* m, float w, float h) {
  return std::max(1.0f, std::min({m->iconSize, w, h}));
}

void Layout(Monitor* m, float w, float h) {
  const float g = Cell(m, w, h);
  const u32 columns = u32(std::floor(w / g)), rows = u32(std::floor(h / g));
  const bool right = m->orientation & GM_EFFECT_ORIENT_RIGHT;
  const bool low = m->orientation & GM_EFFECT_ORIENT_LOW;
  const float x0 = right ? w - g : 0, dx = right ? -g : g;
  const float y0 = low ? 0 : h - g, dy = low ? g : -g;
  const bool alongX = w >= h;
  const u32 perLine = std::max<u32>(1, alongX ? columns : rows);
  const u32 lines = alongX ? rows : columns;
  float x = x0, y = y0;
  u32 inLine = 0;
  for (u32 icon : Icons(m->frameId)) {
    const float pos[2] = {x, y};
    const float size[2] = {g, g};
    FrameSetRect(icon, pos, size);
    if (alongX)
      x += dx;
    else
      y += dy;
    if (++inLine == perLine && lines >= 2) {
      inLine = 0;
      if (alongX) {
        x = x0;
        y += dy;
      } else {
        y = y0;
        x += dx;
      }
    }
  }
}

void Measure(const FrameMsgHeader* hdr, Monitor* m, const FrameMeasureMsg* msg) {
  const float w = msg->availWidth, h = msg->availHeight;
  if (FrameTestStyles(hdr->frameId, GM_EFFECT_STYLE_FIXED)) {
    msg->outDims[0] = w;
    msg->outDims[1] = h;
    return;
  }
  const float g = Cell(m, w, h);
  const u32 columns = u32(std::floor(w / g)), rows = u32(std::floor(h / g));
  const u32 n = u32(Icons(m->frameId).size());
  const u32 a = std::max<u32>(1, h <= w ? rows : columns);
  const u32 b = h <= w ? columns : rows;
  const u32 k = std::min(n, a);
  const u32 lines = b < 2 ? 1 : (n + a - 1) / a;
  float desired[2] = {g * float(k), g * float(lines)};
  if (h <= w)
    std::swap(desired[0], desired[1]);
  msg->outDims[0] = desired[0];
  msg->outDims[1] = desired[1];
}

// ---- the icons ----

void TooltipPlacement(u32 icon, u32 o) {
  const u32 first = ((o & GM_EFFECT_ORIENT_RIGHT) ? 2 : 4) | ((o & GM_EFFECT_ORIENT_LOW) ? 8 : 1);
  u32 second;
  if (o & GM_EFFECT_ORIENT_TALL)
    second = ((o & GM_EFFECT_ORIENT_RIGHT) ? 4 : 2) | ((o & GM_EFFECT_ORIENT_LOW) ? 8 : 1);
  else
    second = ((o & GM_EFFECT_ORIENT_RIGHT) ? 2 : 4) | ((o & GM_EFFECT_ORIENT_LOW) ? 1 : 8);
  const float none[2] = {0, 0};
  FrameSetTooltipRect(icon, first, second, none);
}

struct Instance {
  u32 buff;
  u32 source;
  u32 level;
};

constexpr u32 PREF_FLAG_HIDE_EFFECT_TIPS = 51;

struct Icon {
  u32 frameId = 0;
  u32 agentId = 0;
  u32 skillId = 0;
  std::vector<Instance> instances;  // by level, ascending
  u32 level = 0;
  float longest = 0, elapsed = 0, duration = 0, nextBlink = 0;
  bool ticking = false;
  CharBuffSource buff = {};  // upkeep icons
};

Icon* IconOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Icon*>(*hdr->param) : nullptr;
}

void Notify(const Icon* icon, u32 code) { FrameNotify(icon->frameId, code, 0, 0); }

u32 ImageFrame(const Icon* icon) {
  return FrameGetChild(icon->frameId, icon->skillId ? IMAGE_CHILD : IMAGE_CHILD_SKILL_ICON);
}

void StartTimer(Icon* icon, float x) {
  if (!(x > icon->duration - icon->elapsed))
    return;
  icon->longest = std::max(icon->longest, x);
  icon->elapsed = 0;
  icon->duration = x;
  if (u32 image = ImageFrame(icon))
    FrameSetOpacity(image, 1);
  const float d = std::clamp(0.2f * x, 2.0f, 4.0f);
  icon->nextBlink = std::max(0.0f, x - d);
  // The skill image draws the time left against the longest duration.
  if (u32 image = ImageFrame(icon); image && FrameHasClass(image, &GmCtlSkImageProc)) {
    float bar[2] = {icon->duration - icon->elapsed, icon->longest};
    FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_TIMER_BAR, bar, nullptr);
  }
  if (!icon->ticking) {
    icon->ticking = true;
    FrameRegisterMessage(icon->frameId, FRAME_MSG_TICK);
  }
}

void Tick(Icon* icon, float dt) {
  icon->elapsed += dt;
  const u32 image = ImageFrame(icon);
  if (icon->elapsed > icon->duration) {
    if (image)
      FrameSetOpacity(image, 0.25f);
    icon->ticking = false;
    FrameUnregisterMessage(icon->frameId, FRAME_MSG_TICK);
    return;
  }
  if (icon->elapsed > icon->nextBlink) {
    if (image)
      FrameSetOpacity(image, FrameGetOpacity(image) <= 0.25f ? 1.0f : 0.25f);
    icon->nextBlink +=
        std::clamp((icon->duration - icon->nextBlink) / 8, 0.0625f, 0.333f);
  }
}

// The shown level; when it changed (or the icon has no tooltip yet) the
// skill tooltip is made again at that level, or removed while flag
// preference 51 hides it.
void UpdateLevel(Icon* icon) {
  const u32 level =
      icon->instances.empty() ? 0 : GmEffectShownLevel(icon->instances.back().level);
  const bool changed = level != icon->level;
  icon->level = level;
  if (!changed && FrameHasTooltip(icon->frameId))
    return;
  if (PrefGetFlag(PREF_FLAG_HIDE_EFFECT_TIPS) || !icon->skillId || icon->skillId >= SKILLS) {
    FrameClearTooltip(icon->frameId);
    return;
  }
  TipSkillMsgCreate tip = {icon->skillId, 0, 2, 0, level};
  FrameSetTooltip(icon->frameId, 0, &GmTipSkillProc, &tip, sizeof tip);
}

void AddInstance(Icon* icon, const CharBuffTarget* r) {
  const auto at = std::find_if(icon->instances.begin(), icon->instances.end(),
                               [&](const Instance& i) { return i.level >= r->level; });
  icon->instances.insert(at, {r->buff, r->source, r->level});
  if (r->duration > 0 && std::isfinite(r->duration)) {
    // The start is on the agent clock; a start ahead of it counts as now.
    const s32 since = s32(AgentGetTime() - r->start);
    const float remaining = r->duration - float(std::max(0, since)) / 1000.0f;
    if (remaining > 0)
      StartTimer(icon, remaining);
  }
  UpdateLevel(icon);
  Notify(icon, NOTIFY_ACTIVATE);
}

bool MakeIconObject(const FrameMsgHeader* hdr, Icon** out) {
  ASSERTMSG(hdr->param && !*hdr->param, "!obj");
  if (!hdr->param || *hdr->param)
    return false;
  auto* icon = new Icon();
  icon->frameId = hdr->frameId;
  *hdr->param = reinterpret_cast<unsigned_ptr>(icon);
  *out = icon;
  return true;
}

// ---- the appear animation ----

// The icon's code under the monitor.
u32 CodeOf(const Icon* icon) { return FrameGetChildId(icon->frameId); }

// Skill effect icons keep their image in child 0 and the floater in 1; the
// other icons the other way round.
u32 FloaterChild(const Icon* icon) {
  const u32 code = CodeOf(icon);
  return code >= CTL_EFFECT_SKILL_FIRST && code < CTL_EFFECT_SKILL_TERM ? 1 : 0;
}

// The gauge's gauge and text children hide with its image.
constexpr u32 GAUGE_CHILDREN[] = {2, 3};

// The floater's tracks: a fade-in, the icon's centre, and a shrink onto
// the icon (a longer one for the fixed-size monitor).
constexpr GmFloaterScalarKey FLOATER_OPACITY[] = {{0, 0, 0}, {0.15f, 1, 1}};
constexpr GmFloaterPointKey FLOATER_POSITION[] = {{0, 0, 0.5f, 0.5f}};
constexpr GmFloaterScalarKey FLOATER_SCALE[] = {{0, 0, 2}, {0.25f, 3, 1}};
constexpr GmFloaterScalarKey FLOATER_SCALE_FIXED[] = {{0, 0, 2.5f}, {0.4f, 3, 1}};
constexpr u32 FLOATER_STYLES = 0x1080;

HGrModel ImageModel(u32 image) {
  if (FrameHasClass(image, &GmCtlSkImageProc)) {
    GmCtlSkImageIconModel icon = {};
    FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_GET_ICON_MODEL, nullptr, &icon);
    return icon.model;
  }
  HGrModel model = nullptr;
  FrameSendMessage(image, IMAGE_MSG_GET_MODEL, nullptr, &model);
  return model;
}

void Activate(const Icon* icon) {
  const u32 floaterChild = FloaterChild(icon);
  if (FrameGetChild(icon->frameId, floaterChild))
    return;
  const u32 image =
      FrameGetChild(icon->frameId, floaterChild ? IMAGE_CHILD : IMAGE_CHILD_SKILL_ICON);
  if (!image)
    return;
  HGrModel model = ImageModel(image);
  if (!model)
    return;  // nothing to fly in: the image simply stays
  const u32 code = CodeOf(icon);
  const bool fixed = FrameTestStyles(FrameGetParent(icon->frameId), GM_EFFECT_STYLE_FIXED) != 0;
  // The unit rectangle at its full size: the floater measures in fractions
  // of the icon.
  GmEffectFloaterCreate create = {};
  create.model = model;
  create.right = create.upper = 1;
  create.width = create.height = 1;
  create.opacity = FLOATER_OPACITY;
  create.opacityCount = 2;
  create.position = FLOATER_POSITION;
  create.positionCount = 1;
  create.scale = fixed ? FLOATER_SCALE_FIXED : FLOATER_SCALE;
  create.scaleCount = 2;
  const u32 floater = FrameCreate(icon->frameId, FLOATER_STYLES, floaterChild,
                                  &GmEffectFloaterProc, &create, nullptr);
  HandleClose(model);
  if (!floater)
    return;
  FrameSetMouseFlags(floater, 0, u32(-1));
  s32 layer = 1;
  if (code == CTL_EFFECT_GAUGE)
    layer = 3;
  else if (code == CTL_EFFECT_TIMER || code == CTL_EFFECT_MORALE)
    layer = 2;
  FrameSetLayer(floater, layer);
  float pos[2], size[2] = {0, 0}, parent[2];
  u32 anchor = 0;
  FrameGetGeometry(icon->frameId, pos, size, parent, &anchor);
  const float origin[2] = {0, 0};
  FrameSetRect(floater, origin, size);
  FrameShow(image, false);
  if (code == CTL_EFFECT_GAUGE)
    for (u32 child : GAUGE_CHILDREN)
      if (const u32 c = FrameGetChild(icon->frameId, child))
        FrameShow(c, false);
}

void Landed(const Icon* icon, u32 floater) {
  const u32 floaterChild = FloaterChild(icon);
  if (const u32 image =
          FrameGetChild(icon->frameId, floaterChild ? IMAGE_CHILD : IMAGE_CHILD_SKILL_ICON))
    FrameShow(image, true);
  FrameDestroy(floater);
  if (CodeOf(icon) == CTL_EFFECT_GAUGE) {
    for (u32 child : GAUGE_CHILDREN)
      if (const u32 c = FrameGetChild(icon->frameId, child))
        FrameShow(c, true);
    // The gauge and its text show or hide by the state again.
    FrameSendMessage(icon->frameId, ICON_MSG_UPDATE, nullptr, nullptr);
  }
}

// What every icon does with a message; true when handled.
bool CommonIconMessage(const FrameMsgHeader* hdr, void* msg, u32* result) {
  *result = 0;
  switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
      delete IconOf(hdr);
      if (hdr->param)
        *hdr->param = 0;
      *result = FrameCallBaseProc(hdr, msg, nullptr);
      return true;
    case GM_EFFECT_ICON_MSG_ACTIVATE:
      if (const Icon* icon = IconOf(hdr))
        Activate(icon);
      return true;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      const Icon* icon = IconOf(hdr);
      if (!n || !icon || n->notifyId != GM_EFFECT_FLOATER_NOTIFY_DONE ||
          n->childId != FloaterChild(icon) || !FrameHasClass(n->frameId, &GmEffectFloaterProc))
        return false;
      Landed(icon, n->frameId);
      return true;
    }
    case GM_EFFECT_ICON_MSG_ORIENTATION:
      TooltipPlacement(hdr->frameId, FrameMsgValueOf(msg));
      return true;
  }
  return false;
}

void LayoutImageAndText(const FrameMsgHeader* hdr, const void* msg, u32 imageChild) {
  const auto* m = static_cast<const FrameLayoutMsg*>(msg);
  if (!m)
    return;
  FillChild(hdr->frameId, imageChild, m->width, m->height);
  // A floater in flight covers the icon too.
  const u32 other = imageChild == IMAGE_CHILD ? IMAGE_CHILD_SKILL_ICON : IMAGE_CHILD;
  if (const u32 floater = FrameGetChild(hdr->frameId, other);
      floater && FrameHasClass(floater, &GmEffectFloaterProc))
    FillChild(hdr->frameId, other, m->width, m->height);
  PlaceText(hdr->frameId, m->width, m->height);
}

}  // namespace gmeffect_impl

u32 GmEffectSortGroup(u32 code) {
  using namespace gmeffect_impl;
  switch (code) {
    case CTL_EFFECT_GAUGE:
      return 0;
    case CTL_EFFECT_MORALE:
      return 1;
    case CTL_EFFECT_TIMER:
      return 2;
  }
  if (code >= CTL_EFFECT_UPKEEP_FIRST && code < CTL_EFFECT_UPKEEP_TERM)
    return 3;
  if (code < CTL_EFFECT_SKILL_FIRST || code >= CTL_EFFECT_SKILL_TERM)
    return GM_EFFECT_GROUP_NONE;
  const u32 skill = code - CTL_EFFECT_SKILL_FIRST;
  const ConstSkillData* data = skill < SKILLS ? ConstSkillGetData(skill) : nullptr;
  const s32 type = data ? s32(data->type) : 0;
  switch (type) {
    case 8: return 4;
    case 4: return 5;
    case 22: return 6;
    case 5: return 7;
    case 10: return 8;
    case 3: return 9;
    case 19: return 10;
    case 12: return 11;
    case 6: return 12;
  }
  if (type >= 1 && type <= 29)
    return 13;
  LogPrintfAnsi(2,
                "GmEffect::ActivateEffect() ERROR: Skill type %u could not be assigned to a sort "
                "group. (Skill: %u) \n PLEASE REPORT THIS ERROR IN THE FORUMS!",
                u32(type), skill);
  return GM_EFFECT_GROUP_NONE;
}

u32 GmEffectShownLevel(u32 level) { return level > 99 ? level - 100 : level; }

bool GmEffectGetSkillState(u32 iconFrame, GmEffectSkillState* out) {
  using namespace gmeffect_impl;
  if (!FrameIsValid(iconFrame) || !FrameHasClass(iconFrame, &GmEffectSkillProc))
    return false;
  const Icon* icon = nullptr;
  FrameSendMessage(iconFrame, ICON_MSG_GET_STATE, nullptr, &icon);
  if (!icon)
    return false;
  out->level = icon->level;
  out->instances = u32(icon->instances.size());
  out->duration = icon->ticking ? icon->duration : 0;
  out->elapsed = icon->elapsed;
  return true;
}

void GmEffectMoraleText(u32 morale, char16_t out[16]) {
  using namespace gmeffect_impl;
  char text[16];
  std::snprintf(text, sizeof text, "%+i%%", s32(morale) - s32(GM_EFFECT_MORALE_NEUTRAL));
  u32 i = 0;
  for (; text[i] && i < 15; ++i)
    out[i] = char16_t(text[i]);
  out[i] = 0;
}

u32 GmEffectProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmeffect_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      ASSERTMSG(hdr->param && !*hdr->param, "!obj");
      if (hdr->param && !*hdr->param) {
        auto* m = new Monitor();
        m->frameId = hdr->frameId;
        *hdr->param = reinterpret_cast<unsigned_ptr>(m);
        FrameSetMouseFlags(hdr->frameId, 0, u32(-1));
        for (u32 id : {UI_MSG_AGENT_EFFECT_TIMER, UI_MSG_AGENT_MORALE, UI_MSG_AGENT_EFFECT_ADDED,
                       UI_MSG_AGENT_UPKEEP_ADDED})
          FrameRegisterMessage(hdr->frameId, id);
      }
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      delete MonitorOf(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  Monitor* m = MonitorOf(hdr);
  if (!m)
    return FrameCallBaseProc(hdr, msg, param);
  const bool upkeep = FrameTestStyles(hdr->frameId, GM_EFFECT_STYLE_UPKEEP);
  switch (hdr->msgId) {
    case GM_EFFECT_MSG_WATCH:
      if (msg)
        Watch(m, *static_cast<const u32*>(msg));
      return 0;
    case GM_EFFECT_MSG_ICON_SIZE:
      if (msg && *static_cast<const float*>(msg) != m->iconSize) {
        m->iconSize = *static_cast<const float*>(msg);
        FrameInvalidateLayout(hdr->frameId);
        FrameUpdateLayout(hdr->frameId);
      }
      return 0;
    case UI_MSG_AGENT_EFFECT_TIMER: {
      const auto* r = static_cast<const UiMsgAgent*>(msg);
      if (!upkeep && r && m->agentId && r->agent == m->agentId)
        EnsureIcon(m, CTL_EFFECT_TIMER, &GmEffectTimerProc);
      return 0;
    }
    case UI_MSG_AGENT_MORALE: {
      const auto* r = static_cast<const UiMsgAgentWord*>(msg);
      if (!upkeep && r && m->agentId && r->agent == m->agentId)
        EnsureIcon(m, CTL_EFFECT_MORALE, &GmEffectMoraleProc);
      return 0;
    }
    case UI_MSG_AGENT_EFFECT_ADDED: {
      const auto* r = static_cast<const UiMsgEffectAdded*>(msg);
      if (!upkeep && r && m->agentId && r->agent == m->agentId)
        AddEffect(m, r->record);
      return 0;
    }
    case UI_MSG_AGENT_UPKEEP_ADDED: {
      const auto* r = static_cast<const UiMsgUpkeepAdded*>(msg);
      if (upkeep && r && m->agentId && r->agent == m->agentId)
        AddUpkeep(m, r->record);
      return 0;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || n->childId >= CTL_EFFECT_UPKEEP_TERM || FrameGetParent(n->frameId) != hdr->frameId)
        break;
      if (n->notifyId == NOTIFY_ACTIVATE) {
        ActivateEffect(m, n->frameId, n->childId);
      } else if (n->notifyId == NOTIFY_REMOVE) {
        FrameDestroy(n->frameId);
        FrameInvalidateLayout(hdr->frameId);
      }
      return 0;
    }
    case FRAME_MSG_PLACED:
      Orient(m);
      break;
    case FRAME_MSG_LAYOUT: {
      const auto* l = static_cast<const FrameLayoutMsg*>(msg);
      if (l) {
        Orient(m);
        Layout(m, l->width, l->height);
      }
      return 0;
    }
    case FRAME_MSG_MEASURE: {
      const auto* measure = static_cast<const FrameMeasureMsg*>(msg);
      if (measure && measure->outDims) {
        Measure(hdr, m, measure);
        return 0;
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmEffectSkillProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmeffect_impl;
  u32 result;
  if (hdr->msgId == FRAME_MSG_CREATE) {
    const auto* create = FrameCreateParamAs<AgentRecord>(msg);
    ASSERTMSG(create, "msg.createParam");
    Icon* icon = nullptr;
    if (create && MakeIconObject(hdr, &icon)) {
      icon->agentId = create->agent;
      icon->skillId = create->skill;
      ASSERTMSG(icon->agentId, "m_agentId");
      ASSERTMSG(icon->skillId, "m_skillId");
      MakeSkillImage(hdr->frameId, IMAGE_CHILD, icon->skillId, 0x1080);
      for (u32 id : {UI_MSG_AGENT_EFFECT_ADDED, UI_MSG_EFFECT_EXTENDED, UI_MSG_EFFECT_REMOVED,
                     UI_MSG_PREF_FLAG_CHANGED})
        FrameRegisterMessage(hdr->frameId, id);
    }
    return FrameCallBaseProc(hdr, msg, param);
  }
  if (CommonIconMessage(hdr, msg, &result))
    return result;
  Icon* icon = IconOf(hdr);
  if (!icon)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case GM_EFFECT_ICON_MSG_ADD: {
      const auto* r = static_cast<const CharBuffTarget*>(msg);
      ASSERTMSG(r && r->skill == icon->skillId, "targetBuff.skill == m_skillId");
      if (r && r->skill == icon->skillId)
        AddInstance(icon, r);
      return 0;
    }
    case ICON_MSG_GET_STATE:
      if (param)
        *static_cast<const Icon**>(param) = icon;
      return 0;
    case UI_MSG_AGENT_EFFECT_ADDED: {
      const auto* r = static_cast<const UiMsgEffectAdded*>(msg);
      if (r && r->record && r->agent == icon->agentId && r->record->skill == icon->skillId)
        AddInstance(icon, r->record);
      return 0;
    }
    case UI_MSG_EFFECT_EXTENDED: {
      const auto* r = static_cast<const UiMsgEffectExtended*>(msg);
      if (!r)
        return 0;
      if (r->level > GM_EFFECT_LEVEL_MAX) {
        LogPrintfAnsi(2, "Effect monitor: effect %u level %u out of range, dropped", r->buff,
                      r->level);
        return 0;
      }
      auto it = std::find_if(icon->instances.begin(), icon->instances.end(),
                             [&](const Instance& i) { return i.buff == r->buff; });
      if (it == icon->instances.end())
        return 0;
      it->level = r->level;
      std::stable_sort(icon->instances.begin(), icon->instances.end(),
                       [](const Instance& a, const Instance& b) { return a.level < b.level; });
      if (std::isfinite(r->duration))
        StartTimer(icon, r->duration);
      UpdateLevel(icon);
      Notify(icon, NOTIFY_ACTIVATE);
      return 0;
    }
    case UI_MSG_EFFECT_REMOVED: {
      const auto* r = static_cast<const UiMsgValue*>(msg);
      if (!r)
        return 0;
      auto it = std::find_if(icon->instances.rbegin(), icon->instances.rend(),
                             [&](const Instance& i) { return i.buff == r->value; });
      if (it == icon->instances.rend())
        return 0;
      icon->instances.erase(std::next(it).base());
      UpdateLevel(icon);
      if (icon->instances.empty())
        Notify(icon, NOTIFY_REMOVE);
      return 0;
    }
    case FRAME_MSG_TICK: {
      const auto* t = static_cast<const FrameTickMsg*>(msg);
      if (t && icon->ticking)
        Tick(icon, t->smoothed);
      break;
    }
    case FRAME_MSG_CLICK: {
      const auto* mouse = static_cast<const FrameMouseMsg*>(msg);
      if (!mouse || mouse->button != 0)
        break;
      for (auto it = icon->instances.rbegin(); it != icon->instances.rend(); ++it)
        if (it->source && AvValidate(it->source)) {
          const u32 select[2] = {mouse->doubleClick ? SELECT_FLAGS_DOUBLE : SELECT_FLAGS,
                                 it->source};
          FrameBroadcastMessage(UI_MSG_SELECT, const_cast<u32*>(select), nullptr);
          break;
        }
      break;
    }
    case FRAME_MSG_LAYOUT:
      LayoutImageAndText(hdr, msg, IMAGE_CHILD);
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmEffectUpkeepProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmeffect_impl;
  u32 result;
  if (hdr->msgId == FRAME_MSG_CREATE) {
    const auto* create = FrameCreateParamAs<UpkeepRecord>(msg);
    ASSERTMSG(create, "msg.createParam");
    Icon* icon = nullptr;
    if (create && MakeIconObject(hdr, &icon)) {
      icon->agentId = create->agent;
      icon->buff = create->buff;
      ASSERTMSG(icon->agentId, "m_sourceAgentId");
      ASSERTMSG(icon->buff.buff, "m_sourceBuff.buffId");
      MakeSkillImage(hdr->frameId, IMAGE_CHILD_SKILL_ICON, icon->buff.skill, 0x80);
      GmUpkeepInfoCreate tip = {icon->buff.buff, icon->buff.skill, icon->buff.target};
      FrameSetTooltip(hdr->frameId, 0, &GmUpkeepInfoProc, &tip, sizeof tip);
      FrameRegisterMessage(hdr->frameId, UI_MSG_AGENT_UPKEEP_REMOVED);
    }
    return FrameCallBaseProc(hdr, msg, param);
  }
  if (CommonIconMessage(hdr, msg, &result))
    return result;
  Icon* icon = IconOf(hdr);
  if (!icon)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case UI_MSG_AGENT_UPKEEP_REMOVED: {
      const auto* r = static_cast<const UiMsgAgentWord*>(msg);
      if (r && r->value == icon->buff.buff)
        Notify(icon, NOTIFY_REMOVE);
      return 0;
    }
    case FRAME_MSG_CLICK: {
      const auto* mouse = static_cast<const FrameMouseMsg*>(msg);
      if (!mouse || mouse->button != 0)
        break;
      if (mouse->doubleClick)
        CharCliCancelBuff(icon->buff.buff);
      else if (icon->buff.target && AvValidate(icon->buff.target))
        AvSelectSetManual(icon->buff.target);
      break;
    }
    case FRAME_MSG_LAYOUT:
      LayoutImageAndText(hdr, msg, IMAGE_CHILD_SKILL_ICON);
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

namespace gmeffect_impl {

// The timer, morale and gauge icons: an image and a text over it.
u32 SpecialIconProc(const FrameMsgHeader* hdr, void* msg, void* param, u32 code) {
  u32 result;
  if (hdr->msgId == FRAME_MSG_CREATE) {
    const auto* create = FrameCreateParamAs<AgentRecord>(msg);
    Icon* icon = nullptr;
    if (create && MakeIconObject(hdr, &icon)) {
      icon->agentId = create->agent;
      const u32 result_ = FrameCallBaseProc(hdr, msg, param);
      // The player's fixed-size monitor writes the timer and morale
      // figures in the plain text style.
      const u32 figureStyle =
          FrameTestStyles(FrameGetParent(hdr->frameId), GM_EFFECT_STYLE_FIXED) ? 0 : TEXT_STYLE;
      switch (code) {
        case CTL_EFFECT_TIMER:
          MakeImage(hdr->frameId, IMAGE_CHILD_SKILL_ICON, IMAGE_FILE, ICON_TIMER, 0, 0);
          MakeText(hdr->frameId, TEXT_STYLES, figureStyle);
          FrameRegisterMessage(hdr->frameId, UI_MSG_AGENT_EFFECT_TIMER);
          break;
        case CTL_EFFECT_MORALE:
          MakeImage(hdr->frameId, IMAGE_CHILD_SKILL_ICON, IMAGE_FILE, ICON_MORALE_UP, 0, 0);
          MakeText(hdr->frameId, TEXT_STYLES, figureStyle);
          FrameRegisterMessage(hdr->frameId, UI_MSG_AGENT_MORALE);
          break;
        case CTL_EFFECT_GAUGE:
          MakeImage(hdr->frameId, IMAGE_CHILD_SKILL_ICON, IMAGE_ART_CELL, ART_GAUGE, 0, 0);
          MakeText(hdr->frameId, 0, 0);
          FrameRegisterMessage(hdr->frameId, UI_MSG_MORALE);
          break;
      }
      return result_;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }
  if (CommonIconMessage(hdr, msg, &result))
    return result;
  Icon* icon = IconOf(hdr);
  if (!icon)
    return FrameCallBaseProc(hdr, msg, param);
  const u32 text = FrameGetChild(hdr->frameId, TEXT_CHILD);
  const u32 image = FrameGetChild(hdr->frameId, IMAGE_CHILD_SKILL_ICON);
  switch (hdr->msgId) {
    case ICON_MSG_UPDATE:
    case UI_MSG_AGENT_EFFECT_TIMER:
    case UI_MSG_AGENT_MORALE:
    case UI_MSG_MORALE: {
      if (hdr->msgId == UI_MSG_AGENT_EFFECT_TIMER || hdr->msgId == UI_MSG_AGENT_MORALE) {
        const auto* r = static_cast<const UiMsgAgent*>(msg);
        if (!r || r->agent != icon->agentId)
          return 0;
      }
      if (code == CTL_EFFECT_TIMER) {
        const u32 t = CharCliEffectFindTimer(icon->agentId);
        if (!t) {
          Notify(icon, NOTIFY_REMOVE);
          return 0;
        }
        if (text)
          CtlTextSetCodedText(text, TextEncodeParams(TEXT_NUMBER, TEXT_PARAM_NUM1, t));
        Notify(icon, NOTIFY_ACTIVATE);
      } else if (code == CTL_EFFECT_MORALE) {
        const u32 morale = CharCliEffectGetValue(icon->agentId);
        if (morale == GM_EFFECT_MORALE_NEUTRAL) {
          Notify(icon, NOTIFY_REMOVE);
          return 0;
        }
        if (image)
          FrameSendMessage(image, FRAME_MSG_SET_IMAGE_CELL,
                           FrameMsgValue(morale > GM_EFFECT_MORALE_NEUTRAL ? ICON_MORALE_UP
                                                                           : ICON_MORALE_DOWN),
                           nullptr);
        char16_t literal[16];
        GmEffectMoraleText(morale, literal);
        if (text)
          CtlTextSetCodedText(text, TextEncodeParams(TEXT_LITERAL, TEXT_PARAM_STR1, literal));
        Notify(icon, NOTIFY_ACTIVATE);
      } else if (text) {
        const u32 morale = CharCliGetMorale();
        FrameShow(text, morale != 0);
        CtlTextSetCodedText(text,
                            TextEncodeParams(TEXT_NUMBER, TEXT_PARAM_NUM1, CharCliGetMoraleBonus()));
      }
      return 0;
    }
    case FRAME_MSG_CLICK:
      // Calling the state out to the party needs the call key of the
      // game windows.
      break;
    case FRAME_MSG_LAYOUT:
      LayoutImageAndText(hdr, msg, IMAGE_CHILD_SKILL_ICON);
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

}  // namespace gmeffect_impl

u32 GmEffectGaugeProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmeffect_impl;
  return SpecialIconProc(hdr, msg, param, CTL_EFFECT_GAUGE);
}
u32 GmEffectTimerProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmeffect_impl;
  return SpecialIconProc(hdr, msg, param, CTL_EFFECT_TIMER);
}
u32 GmEffectMoraleProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmeffect_impl;
  return SpecialIconProc(hdr, msg, param, CTL_EFFECT_MORALE);
}
