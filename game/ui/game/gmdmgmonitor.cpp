// The damage monitor (gmdmgmonitor.h).
#include "game/ui/game/gmdmgmonitor.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/framestate.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/agentview/avapi.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/mission/missioncli.h"
#include "game/ui/game/controls/gmctlskimage.h"
#include "game/ui/game/controls/gmeffectfloater.h"
#include "game/ui/game/context/gmmodulectx.h"
#include "game/ui/game/gmtipskill.h"
#include "game/ui/uiicon.h"

namespace gmdmgmonitor_impl {

constexpr float ICON_SIDE = 32;
constexpr float COUNT_WIDTH = 25;
constexpr float NAME_MIN_WIDTH = 100;
constexpr u32 TEXT_COLOR = 0xFFF0F0F0;
constexpr u32 TEXT_STYLE = 7;
constexpr u32 TEXT_FLAGS = 16;
constexpr u32 NAME_STYLES = 256;
constexpr u32 COUNT_STYLES = 0x8101;
constexpr u32 ICON_STYLES = 256;
constexpr float RIGHT_QUARTER = 0.75f;
constexpr u32 STATUS_DEAD = 0x10;

struct Monitor {
  u32 frameId = 0;
  float width = 0;
  float height = 0;
  u32 entriesCreated = 0;
};

struct Entry {
  u32 frameId = 0;
  float age = 0;
  u32 hits = 1;
  u32 cell = 0;
  u32 amount = 0;
  u32 skill = 0;  // 0: free
  bool fading = false;
};

// One image list of icon cells for every entry, made with the first entry
// and closed with the last.
HFrameImageList s_icons = nullptr;
u32 s_iconUsers = 0;

// The frame's record, made once and freed once: anything else is a fault.
template <class T>
T* Create(const FrameMsgHeader* hdr) {
  ASSERTMSG(!*hdr->param, "!*hdr.param");
  return FrameProcStateCreate<T>(hdr);
}

template <class T>
void Destroy(const FrameMsgHeader* hdr) {
  ASSERTMSG(hdr->param == nullptr || *hdr->param != 0, "hdr.param == NULL || *hdr.param != NULL");
  FrameProcStateDestroy<T>(hdr);
}

u32 List(u32 monitor) {
  return FrameGetChild(monitor, DMG_MONITOR_CHILD_LIST);
}

std::vector<u32> Entries(u32 list) {
  std::vector<u32> out;
  u32 frame = 0, code = 0;
  CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_FIRST, 0, &frame, &code);
  while (frame) {
    out.push_back(frame);
    u32 next = 0, nextCode = 0;
    CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_AFTER, FrameGetChildId(frame), &next,
                                &nextCode);
    frame = next;
  }
  return out;
}

GmDmgMessage Data(u32 entry) {
  GmDmgMessage data{0, 0};
  FrameSendMessage(entry, DMG_ENTRY_MSG_GET_DATA, nullptr, &data);
  return data;
}

float Age(u32 entry) {
  float age = 0;
  FrameSendMessage(entry, DMG_ENTRY_MSG_GET_AGE, nullptr, &age);
  return age;
}

void Reuse(u32 entry, const GmDmgMessage& message) {
  FrameSendMessage(entry, DMG_ENTRY_MSG_RESET, nullptr, nullptr);
  FrameSendMessage(entry, DMG_ENTRY_MSG_SET, const_cast<GmDmgMessage*>(&message), nullptr);
}

void LayoutMonitor(Monitor* m, const FrameLayoutMsg* l) {
  m->width = l->width;
  m->height = l->height;
  const u32 list = List(m->frameId);
  if (!list)
    return;
  const float pos[2] = {0, 0}, size[2] = {l->width, l->height};
  FrameSetRect(list, pos, size);
  const float entryHeight = GmDmgEntryHeight(m->frameId);
  const u32 fit = entryHeight > 0 ? u32(std::max(0.0f, std::trunc(l->height / entryHeight))) : 0;
  std::vector<u32> entries = Entries(list);
  while (entries.size() > fit + 1) {
    FrameSendMessage(list, CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(FrameGetChildId(entries.back())),
                     nullptr);
    entries.pop_back();
  }
}

// ---- entries ----

void SetCountText(Entry* e) {
  if (const u32 count = FrameGetChild(e->frameId, DMG_ENTRY_CHILD_COUNT))
    CtlTextSetCodedText(count, TextEncodeParams(DMG_COUNT_TEXT, 1u, e->hits));
}

u32 MakeText(u32 entry, u32 id, u32 styles) {
  const u32 text = FrameCreate(entry, styles, id, &CtlTextProc, nullptr, nullptr);
  if (!text)
    return 0;
  FrameSetTextStyle(text, TEXT_STYLE);
  u32 colour = TEXT_COLOR;
  FrameSendMessage(text, CTLTEXT_MSG_SET_COLOR, &colour, nullptr);
  FrameSendMessage(text, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(TEXT_FLAGS), nullptr);
  FrameSetMouseFlags(text, 0, 0xFFFFFFFF);
  return text;
}

// The icon floater's tracks: nine keys 0.05 s apart that hold the icon's
// centre, a fade-in, and a shrink from 1 / 0.45 of the icon onto it.
constexpr GmFloaterPointKey FLOATER_POSITION[] = {
    {0, 2, ICON_SIDE / 2, ICON_SIDE / 2},     {0.05f, 2, ICON_SIDE / 2, ICON_SIDE / 2},
    {0.05f, 2, ICON_SIDE / 2, ICON_SIDE / 2}, {0.05f, 2, ICON_SIDE / 2, ICON_SIDE / 2},
    {0.05f, 2, ICON_SIDE / 2, ICON_SIDE / 2}, {0.05f, 2, ICON_SIDE / 2, ICON_SIDE / 2},
    {0.05f, 2, ICON_SIDE / 2, ICON_SIDE / 2}, {0.05f, 2, ICON_SIDE / 2, ICON_SIDE / 2},
    {0.05f, 2, ICON_SIDE / 2, ICON_SIDE / 2}};
constexpr float FLOATER_SCALE_START = 1 / 0.45f;
constexpr GmFloaterScalarKey FLOATER_OPACITY[] = {{0, 0, 0}, {0.15f, 1, 1}};
constexpr GmFloaterScalarKey FLOATER_SCALE[] = {{0, 0, FLOATER_SCALE_START}, {0.4f, 3, 1}};

// The icon: the entry's cell of the shared list as a skill icon model,
// flown in by an effect floater. Null when the list or its page is missing.
HGrModel IconModel(u32 cell) {
  if (!s_icons)
    return nullptr;
  float texDims[2], texPos[2];
  const HGrMaterial material = FrameImageListGetImage(s_icons, cell, texDims, texPos);
  if (!material)
    return nullptr;
  const float unit[4] = {0, 0, 1, 1};
  HGrModel model = SkillImageDrawIcon(unit, material, texPos, texDims);
  HandleClose(material);
  return model;
}

void Set(Entry* e, const GmDmgMessage& message) {
  const u32 entry = e->frameId;
  FrameFadeOpacity(entry, 1.0f, 1.0f, DMG_FADE_SECONDS, 4);
  e->fading = false;
  e->age = 0;
  e->amount = message.amount;
  e->skill = message.skill;
  const ConstSkillData* skill = ConstSkillGetData(message.skill);
  if (const u32 name = FrameGetChild(entry, DMG_ENTRY_CHILD_NAME))
    CtlTextSetCodedText(name, TextEncode(skill ? skill->name : 100298));
  if (s_icons)
    UiIconAddOverlay(s_icons, e->cell, message.skill, 0);
  if (const u32 old = FrameGetChild(entry, DMG_ENTRY_CHILD_ICON))
    FrameDestroy(old);
  GmEffectFloaterCreate create = {};
  create.model = IconModel(e->cell);
  create.right = create.upper = 1;
  create.width = create.height = ICON_SIDE;
  create.opacity = FLOATER_OPACITY;
  create.opacityCount = u32(std::size(FLOATER_OPACITY));
  create.position = FLOATER_POSITION;
  create.positionCount = u32(std::size(FLOATER_POSITION));
  create.scale = FLOATER_SCALE;
  create.scaleCount = u32(std::size(FLOATER_SCALE));
  const u32 icon = FrameCreate(entry, ICON_STYLES, DMG_ENTRY_CHILD_ICON, &GmEffectFloaterProc,
                               &create, nullptr);
  HandleCloseSafe(create.model);
  if (icon) {
    // The skill's tooltip over the level range, on the side away from the
    // screen's edge.
    float size[2] = {0, 0}, rect[4];
    FrameGetRect(rect, entry);
    size[0] = rect[2] - rect[0];
    size[1] = rect[3] - rect[1];
    const bool right = GmDmgEntryIsRightSide(entry, size);
    TipSkillMsgCreate tip = {message.skill, 0, 1, 0, 0};
    FrameSetTooltip(icon, 0, &GmTipSkillProc, &tip, sizeof tip);
    const float none[2] = {0, 0};
    FrameSetTooltipRect(icon, right ? 12 : 10, right ? 10 : 12, none);
    FrameSetMouseFlags(icon, FRAME_MOUSE_HOVER, ~FRAME_MOUSE_HOVER);
  }
  SetCountText(e);
  FrameInvalidateLayout(entry);
}

void Place(u32 child, float x, float width, float height, float entryHeight) {
  if (!child)
    return;
  const float pos[2] = {x, (entryHeight - height) / 2}, size[2] = {std::max(0.0f, width), height};
  FrameSetRect(child, pos, size);
}

void LayoutEntry(Entry* e, const FrameLayoutMsg* l) {
  const u32 entry = e->frameId;
  const float size[2] = {l->width, l->height};
  const bool right = GmDmgEntryIsRightSide(entry, size);
  const float inset = FrameGetLineHeight(entry) * 0.5f;
  const float w = l->width, h = l->height;
  // From the near edge: icon, count, name; mirrored on the right side.
  auto at = [&](float from, float width) { return right ? w - from - width : from; };
  Place(FrameGetChild(entry, DMG_ENTRY_CHILD_ICON), at(inset, ICON_SIDE), ICON_SIDE, ICON_SIDE, h);
  const float countFrom = inset + inset + ICON_SIDE;
  Place(FrameGetChild(entry, DMG_ENTRY_CHILD_COUNT), at(countFrom, COUNT_WIDTH), COUNT_WIDTH, h, h);
  const float nameFrom = countFrom + COUNT_WIDTH + 2 * inset;
  const float rest = w - nameFrom;
  if (const u32 name = FrameGetChild(entry, DMG_ENTRY_CHILD_NAME)) {
    Place(name, at(nameFrom, rest), rest, h, h);
    FrameShow(name, rest >= NAME_MIN_WIDTH);
  }
}

void PreRender(Entry* e, float elapsed) {
  e->age += elapsed;
  if (!e->skill)
    return;
  const u32 own = CharCliAgentGetControlled();
  const bool dead = own && (AvCharGetStatusFlags(own) & STATUS_DEAD) != 0;
  if (!MissionCliIsObserver() && dead)
    return;
  const u32 icon = FrameGetChild(e->frameId, DMG_ENTRY_CHILD_ICON);
  if (icon && FrameGetMouseFrame() == icon) {
    if (e->fading) {
      e->fading = false;
      FrameSetOpacity(e->frameId, 1.0f);
    }
    return;
  }
  if (e->age <= DMG_ENTRY_SECONDS)
    return;
  if (!e->fading) {
    e->fading = true;
    FrameFadeOpacity(e->frameId, 1.0f, 0.0f, DMG_FADE_SECONDS, 0);
  }
  if (FrameGetOpacity(e->frameId) < DMG_FREE_OPACITY) {
    e->skill = 0;
    FrameClearContent(e->frameId);
  }
}

}  // namespace gmdmgmonitor_impl

float GmDmgEntryHeight(u32 frame) {
  return FrameGetLineHeight(frame) * 0.5f + 32.0f;
}

bool GmDmgEntryIsRightSide(u32 entry, const float size[2]) {
  const u32 parent = FrameGetParent(entry);
  if (!parent)
    return false;
  float rect[4], parentRect[4];
  FrameGetRect(rect, entry);
  FrameGetRect(parentRect, parent);
  const float parentWidth = parentRect[2] - parentRect[0];
  return rect[0] - parentRect[0] + size[0] > gmdmgmonitor_impl::RIGHT_QUARTER * parentWidth &&
         rect[0] - parentRect[0] > 0;
}

u32 GmDmgEntryHits(u32 entry) {
  u32 hits = 0;
  FrameSendMessage(entry, DMG_ENTRY_MSG_GET_HITS, nullptr, &hits);
  return hits;
}

void GmDmgMonitorOnDamage(u32 monitor, const GmDmgMessage& message) {
  using namespace gmdmgmonitor_impl;
  if (!message.skill)
    return;
  if (message.skill >= SKILLS) {
    LogPrintfAnsi(1, "damage monitor: skill %u past the skill table, ignored", message.skill);
    return;
  }
  HelpGuideNoteSkill(message.skill);
  const u32 list = List(monitor);
  if (!list)
    return;
  const std::vector<u32> entries = Entries(list);
  u32 free = 0;
  for (u32 entry : entries) {
    const GmDmgMessage data = Data(entry);
    if (data.skill == message.skill) {
      GmDmgMessage summed{data.amount + message.amount, message.skill};
      FrameSendMessage(entry, DMG_ENTRY_MSG_SET, &summed, nullptr);
      FrameSendMessage(entry, DMG_ENTRY_MSG_HIT, nullptr, nullptr);
      return;
    }
    if (!data.skill && !free)
      free = entry;
  }
  if (free) {
    Reuse(free, message);
    return;
  }
  float rect[4];
  FrameGetRect(rect, monitor);
  const float height = rect[3] - rect[1];
  if (height >= GmDmgEntryHeight(monitor) * float(entries.size() + 1)) {
    GmDmgMessage payload = message;
    u32 number = 0;
    FrameSendMessage(monitor, DMG_MONITOR_MSG_NEXT_NUMBER, nullptr, &number);
    CtlFrameListAddItem(list, 0, number, &GmDmgEntryProc, &payload);
    return;
  }
  u32 oldest = 0;
  float oldestAge = -1;
  for (u32 entry : entries) {
    const float age = Age(entry);
    if (age > oldestAge) {
      oldestAge = age;
      oldest = entry;
    }
  }
  ASSERTMSG(oldest, "oldest");
  if (oldest)
    Reuse(oldest, message);
}

u32 GmDmgMonitorProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmdmgmonitor_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      if (!Create<Monitor>(hdr))
        return 0;
      const u32 frame = hdr->frameId;
      FrameRegisterMessage(frame, UI_MSG_DAMAGE);
      const u32 list =
          FrameCreate(frame, 0, DMG_MONITOR_CHILD_LIST, &CtlFrameListProc, nullptr, nullptr);
      FrameSetMouseFlags(frame, 0, 0xFFFFFFFF);
      if (list)
        FrameSetMouseFlags(list, 0, 0xFFFFFFFF);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      Destroy<Monitor>(hdr);
      return 0;
    case UI_MSG_DAMAGE:
      if (msg)
        GmDmgMonitorOnDamage(hdr->frameId, *static_cast<const GmDmgMessage*>(msg));
      return 0;
    case DMG_MONITOR_MSG_NEXT_NUMBER:
      if (Monitor* m = FrameProcState<Monitor>(hdr); m && param)
        *static_cast<u32*>(param) = m->entriesCreated++;
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg); l && (l->width || l->height))
        if (Monitor* m = FrameProcState<Monitor>(hdr)) {
          LayoutMonitor(m, l);
          return 0;
        }
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmDmgEntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmdmgmonitor_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      Entry* e = Create<Entry>(hdr);
      if (!e)
        return 0;
      const u32 entry = hdr->frameId;
      if (!s_icons)
        s_icons = UiIconCreateItemImageList(DMG_ICON_CELLS, 0);
      ++s_iconUsers;
      e->cell = s_icons ? FrameImageListAllocIndex(s_icons) : 0;
      MakeText(entry, DMG_ENTRY_CHILD_NAME, NAME_STYLES);
      if (const u32 count = MakeText(entry, DMG_ENTRY_CHILD_COUNT, COUNT_STYLES))
        FrameShow(count, false);
      FrameRegisterMessage(entry, FRAME_MSG_PRE_RENDER);
      if (const auto* payload = msg ? *static_cast<const GmDmgMessage* const*>(msg) : nullptr)
        Set(e, *payload);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      if (Entry* e = FrameProcState<Entry>(hdr)) {
        if (s_icons)
          FrameImageListFreeIndex(s_icons, e->cell);
        if (s_iconUsers && --s_iconUsers == 0) {
          HandleCloseSafe(s_icons);
          s_icons = nullptr;
        }
      }
      Destroy<Entry>(hdr);
      return 0;
    case FRAME_MSG_PRE_RENDER:
      if (Entry* e = FrameProcState<Entry>(hdr); e && msg)
        PreRender(e, *static_cast<const float*>(msg));
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg); l && (l->width || l->height))
        if (Entry* e = FrameProcState<Entry>(hdr)) {
          LayoutEntry(e, l);
          return 0;
        }
      break;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        m->outDims[0] = m->availWidth;
        m->outDims[1] = GmDmgEntryHeight(hdr->frameId);
      }
      return 0;
    case DMG_ENTRY_MSG_RESET:
      if (Entry* e = FrameProcState<Entry>(hdr)) {
        e->hits = 1;
        if (const u32 count = FrameGetChild(e->frameId, DMG_ENTRY_CHILD_COUNT))
          FrameShow(count, false);
      }
      return 0;
    case DMG_ENTRY_MSG_GET_AGE:
      if (Entry* e = FrameProcState<Entry>(hdr); e && param)
        *static_cast<float*>(param) = e->age;
      return 0;
    case DMG_ENTRY_MSG_GET_DATA:
      if (Entry* e = FrameProcState<Entry>(hdr); e && param)
        *static_cast<GmDmgMessage*>(param) = {e->amount, e->skill};
      return 0;
    case DMG_ENTRY_MSG_HIT:
      if (Entry* e = FrameProcState<Entry>(hdr)) {
        ++e->hits;
        SetCountText(e);
        if (const u32 count = FrameGetChild(e->frameId, DMG_ENTRY_CHILD_COUNT))
          FrameShow(count, true);
      }
      return 0;
    case DMG_ENTRY_MSG_SET:
      if (Entry* e = FrameProcState<Entry>(hdr); e && msg)
        Set(e, *static_cast<const GmDmgMessage*>(msg));
      return 0;
    case DMG_ENTRY_MSG_GET_HITS:
      if (Entry* e = FrameProcState<Entry>(hdr); e && param)
        *static_cast<u32*>(param) = e->hits;
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
