#include "engine/gr/grlight.h"

#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/propctx.h"
#include "engine/gr/grddi.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtrans.h"

// Named after the file: the library's files compile in batches.
namespace grlight_impl {

// One back-end light slot. The light is only compared, never reached
// through this pointer.
struct GrLightSlot {
  u32 index;
  const void* light;
  TLink link;
};

// The slots and their use order: least recently used at the front. Held
// slots always lie behind free ones.
struct GrLightSlots {
  GrLightSlots() : lru(LINK_OFFSET(GrLightSlot, link)) {
    for (u32 i = 0; i < GR_LIGHT_SLOTS; ++i) {
      slots[i].index = i;
      slots[i].light = nullptr;
      lru.LinkTail(&slots[i]);
    }
  }
  GrLightSlot slots[GR_LIGHT_SLOTS];
  TList<GrLightSlot> lru;
};

GrLightSlots s_slots;
CGrLightZone* s_globalZone = nullptr;
CGrLightZone* s_currentZone = nullptr;
u32 s_ambient = 0;
u32 s_maxLightsPerBound = 0;
// Lights found in a partition query, reused across selections.
std::vector<CGrLight*> s_tagged;

// Models hold their zones through these; installed before main runs.
const GrLightZoneHooks s_zoneHooks = {IGrLightZoneFromHandle, GrLightZoneGetCurrent,
                                      IGrLightZoneAddRef, IGrLightZoneRelease, GrLightZoneCopy};
struct GrLightInstallZoneHooks {
  GrLightInstallZoneHooks() { IGrModelSetLightZoneHooks(&s_zoneHooks); }
} s_installZoneHooks;

constexpr u32 SLOT_NONE = GR_LIGHT_SLOTS;
constexpr u32 LIGHT_QUEUE = 2;

void ReleaseSlot(CGrLight* light) {
  ASSERTMSG(light->m_slot < GR_LIGHT_SLOTS, "bit < BIT_COUNT");
  GrLightSlot* slot = &s_slots.slots[light->m_slot];
  if (slot->light == light) {
    slot->light = nullptr;
    s_slots.lru.LinkHead(slot);
  }
}

void SendLight(u32 deviceId, const CGrLight* light) {
  auto* cmd = static_cast<DdiCmdSetLight*>(
      IGrDeviceAllocCommand(deviceId, LIGHT_QUEUE, sizeof(DdiCmdSetLight)));
  cmd->hdr.type = DDI_CMD_SET_LIGHT;
  cmd->slot = light->m_slot;
  cmd->lightType = light->m_type;
  for (int i = 0; i < 3; ++i) {
    cmd->color[i] = light->m_color[i];
    cmd->ambient[i] = light->m_dualColor[i];
  }
  cmd->vector[0] = light->m_vector.x;
  cmd->vector[1] = light->m_vector.y;
  cmd->vector[2] = light->m_vector.z;
  cmd->nearDistance = light->m_nearDist;
  cmd->farDistance = light->m_farDist;
}

// The slot index, or SLOT_NONE when every slot outside the batch is in use.
u32 BindSlot(CGrLight* light, u32 deviceId, u32 batchMask) {
  GrLightSlot* slot = &s_slots.slots[light->m_slot];
  if (slot->light == light) {
    s_slots.lru.LinkTail(slot);
    return slot->index;
  }
  if (slot->light) {
    slot = s_slots.lru.Head();
    while (slot && (batchMask & (1u << slot->index)))
      slot = s_slots.lru.Next(slot);
    if (!slot)
      return SLOT_NONE;
  }
  slot->light = light;
  s_slots.lru.LinkTail(slot);
  light->m_slot = slot->index;
  SendLight(deviceId, light);
  return slot->index;
}

bool HasRange(const CGrLight* light) {
  return light->m_farDist != UNATTENUATING_NEAR_DIST;
}

// Puts an enabled light in its zone's list or partition, a disabled one in
// neither.
void UpdateZoneLists(CGrLight* light) {
  CGrLightZone* zone = light->m_zone;
  CPartition* partition = zone->m_partition;
  if (!light->m_enabled) {
    light->m_zoneLink.Unlink();
    if (light->IsOmni() && partition)
      partition->Remove(light);
    return;
  }
  if (light->IsOmni() && partition && HasRange(light)) {
    partition->InsertCircle(light, light->m_vector.x, light->m_vector.y, light->m_farDist);
    light->m_zoneLink.Unlink();
    return;
  }
  if (light->IsOmni() && partition)
    partition->Remove(light);
  if (light->IsOmni())
    zone->m_lights.LinkTail(light);
  else
    zone->m_lights.LinkHead(light);
}

// Every light tagged in the partition's current results, once each, into
// s_tagged.
void CollectTagged(CPartition* partition) {
  s_tagged.clear();
  s32 stamp = static_cast<s32>(++partition->m_queryStamp);
  for (u32 i = 0; i < partition->m_results.Count(); ++i) {
    PartitionCell* cell = partition->m_results[i];
    for (IPartition::Tag* tag = cell->tags.Head(); tag; tag = cell->tags.Next(tag)) {
      auto* light = static_cast<CGrLight*>(tag->owner);
      if (light->m_partitionEntry.stamps[0] == stamp)
        continue;
      light->m_partitionEntry.stamps[0] = stamp;
      s_tagged.push_back(light);
    }
  }
}

// Every light kept in the partition, once each, into s_tagged.
void CollectAllTagged(CPartition* partition) {
  const u32 all[4] = {0, 0, partition->m_dims[0], partition->m_dims[1]};
  partition->Query(all);
  CollectTagged(partition);
}

void DestroyPartition(CGrLightZone* zone) {
  if (!zone->m_partition)
    return;
  zone->m_partition->RemoveAll();
  zone->m_partition->Destroy();
  delete zone->m_partition;
  zone->m_partition = nullptr;
}

void SetPartition(CGrLightZone* zone, const float bounds[4], u32 chunkTilesXy) {
  if (zone->m_partition) {
    // The ranged lights live only in the old grid: back into the list first,
    // so the new grid takes them up again.
    CollectAllTagged(zone->m_partition);
    for (CGrLight* light : s_tagged)
      zone->m_lights.LinkTail(light);
    DestroyPartition(zone);
  }
  auto* partition = new CPartition;
  partition->m_entryOffset = LINK_OFFSET(CGrLight, m_partitionEntry);
  partition->m_queryStamp = 0;
  std::copy(bounds, bounds + 4, zone->m_partitionBounds);
  zone->m_partitionTileSize = chunkTilesXy;
  partition->Create(bounds, chunkTilesXy);
  zone->m_partition = partition;
  for (CGrLight* light = zone->m_lights.Head(); light;) {
    CGrLight* next = zone->m_lights.Next(light);
    if (light->IsOmni() && HasRange(light))
      UpdateZoneLists(light);
    light = next;
  }
}

void SetColor(float out[3], const u8 color[3], float intensity) {
  for (int i = 0; i < 3; ++i)
    out[i] = static_cast<float>(color[i]) / 255.0f * intensity;
}

CGrLight* NewLight(CGrLightZone* zone, u32 type) {
  auto* light = new CGrLight;
  light->m_zone = zone;
  light->m_type = type;
  IGrLightZoneAddRef(zone);
  return light;
}

HGrLight MakeHandle(CGrLight* light) {
  ASSERT(PropIsInteractive());
  return HandleCreate(light, "HGrLight", GR_LIGHT_ACCESS_KEY);
}

HGrLight CreateInZone(CGrLightZone* zone, u32 type, const u8 color[3], float intensity) {
  if (type >= GR_LIGHTTYPES) {
    ASSERTMSG(false, "type < GR_LIGHTTYPES");
    return nullptr;
  }
  CGrLight* light = NewLight(zone, type);
  SetColor(light->m_color, color, intensity);
  // A new light at the address of an old one must not look bound already.
  ReleaseSlot(light);
  UpdateZoneLists(light);
  return MakeHandle(light);
}

// Tries one light for the bound: false only when it found no slot.
bool TryLight(CGrLight* light, u32 deviceId, const GrBound& bound, bool acceptOmni,
              u32* lightMask, u32* batchMask, u32* count) {
  if (light->m_nearDist != UNATTENUATING_NEAR_DIST) {
    const Coord3f& v = light->m_vector;
    float r = light->m_farDist;
    if (!GrBoundIntersectsBox(bound, {v.x - r, v.y - r, v.z - r}, {v.x + r, v.y + r, v.z + r}))
      return true;
  }
  if (light->IsOmni() && !acceptOmni)
    return true;
  u32 slot = BindSlot(light, deviceId, *batchMask);
  if (slot == SLOT_NONE)
    return false;
  *lightMask |= 1u << slot;
  *batchMask |= 1u << slot;
  ++*count;
  return true;
}

bool ZonePickLights(CGrLightZone* zone, u32 deviceId, const GrBound& bound, bool acceptOmni,
                    u32* lightMask, u32* batchMask, u32* count) {
  for (CGrLight* light = zone->m_lights.Head(); light; light = zone->m_lights.Next(light)) {
    if (zone->m_partition) {
      ASSERTMSG(!light->IsOmni() || light->GetFarDist() == UNATTENUATING_NEAR_DIST,
                "!light->IsOmni() || light->GetFarDist() == UNATTENUATING_NEAR_DIST");
    }
    if (!TryLight(light, deviceId, bound, acceptOmni, lightMask, batchMask, count))
      return false;
  }
  if (zone->m_partition && acceptOmni) {
    const Coord3f& c = bound.centre;
    float r = bound.m_sphereRadius;
    const float rect[4] = {c.x - r, c.y - r, c.x + r, c.y + r};
    u32 cells[4];
    zone->m_partition->GetTileRect(cells, rect);
    zone->m_partition->Query(cells);
    CollectTagged(zone->m_partition);
    for (CGrLight* light : s_tagged) {
      if (!TryLight(light, deviceId, bound, acceptOmni, lightMask, batchMask, count))
        return false;
    }
  }
  return true;
}

void CopyLightInto(CGrLightZone* zone, const CGrLight* source) {
  auto* light = new CGrLight;
  light->m_zone = zone;
  light->m_ownedByZone = true;
  light->m_type = source->m_type;
  std::copy(source->m_color, source->m_color + 3, light->m_color);
  std::copy(source->m_dualColor, source->m_dualColor + 3, light->m_dualColor);
  light->m_vector = source->m_vector;
  light->m_nearDist = source->m_nearDist;
  light->m_farDist = source->m_farDist;
  light->m_enabled = source->m_enabled;
  light->m_slot = source->m_slot;
  zone->m_ownedLights.push_back(light);
  UpdateZoneLists(light);
}

}  // namespace grlight_impl

CGrLight::CGrLight() : m_zoneLink() {}

CGrLight::~CGrLight() {
  using namespace grlight_impl;
  // A freed light gives up its slot, so no later light at the same address
  // can pass for it.
  ReleaseSlot(this);
  m_zoneLink.Unlink();
  if (m_zone && m_zone->m_partition && IsOmni())
    m_zone->m_partition->Remove(this);
  if (m_zone && !m_ownedByZone)
    IGrLightZoneRelease(m_zone);
}

CGrLightZone::CGrLightZone() : m_lights(LINK_OFFSET(CGrLight, m_zoneLink)) {}

CGrLightZone::~CGrLightZone() {
  using namespace grlight_impl;
  for (CGrLight* light : m_ownedLights)
    delete light;
  m_ownedLights.clear();
  if (s_globalZone == this) {
    s_globalZone = nullptr;
    if (s_currentZone == this)
      s_currentZone = nullptr;
  } else if (s_currentZone == this) {
    s_currentZone = s_globalZone;
  }
  DestroyPartition(this);
  m_lights.UnlinkAll();
}

CGrLight* IGrLightFromHandle(HGrLight light) {
  return HandleGet<CGrLight>(light, GR_LIGHT_ACCESS_KEY);
}

CGrLightZone* IGrLightZoneFromHandle(HGrLightZone zone) {
  return HandleGet<CGrLightZone>(zone, GR_LIGHT_ZONE_ACCESS_KEY);
}

void IGrLightZoneAddRef(CGrLightZone* zone) {
  if (zone)
    zone->m_refCount.fetch_add(1);
}

void IGrLightZoneRelease(CGrLightZone* zone) {
  if (zone && zone->m_refCount.fetch_sub(1) == 1)
    delete zone;
}

CGrLightZone* IGrLightZoneGetGlobal() {
  using namespace grlight_impl;
  return s_globalZone;
}

const void* IGrLightSlotHolder(u32 slot) {
  using namespace grlight_impl;
  ASSERT(slot < GR_LIGHT_SLOTS);
  return s_slots.slots[slot].light;
}

HGrLight GrLightCreate(HGrLightZone zone, u32 type, const u8 color[3], float intensity) {
  using namespace grlight_impl;
  CGrLightZone* zonePtr = IGrLightZoneFromHandle(zone);
  if (!zonePtr) {
    ASSERT(zonePtr);
    return nullptr;
  }
  return CreateInZone(zonePtr, type, color, intensity);
}

HGrLight GrLightCreateGlobal(u32 type, const u8 color[3], float intensity) {
  using namespace grlight_impl;
  if (!s_globalZone)
    s_globalZone = new CGrLightZone;
  if (!s_currentZone)
    s_currentZone = s_globalZone;
  return CreateInZone(s_globalZone, type, color, intensity);
}

namespace grlight_impl {

CGrLight* Resolve(HGrLight light) {
  CGrLight* ptr = IGrLightFromHandle(light);
  ASSERT(ptr);
  return ptr;
}

void SetEnabled(HGrLight light, u32 enabled) {
  CGrLight* ptr = Resolve(light);
  if (!ptr || ptr->m_enabled == enabled)
    return;
  ptr->m_enabled = enabled;
  UpdateZoneLists(ptr);
  ReleaseSlot(ptr);
}

}  // namespace grlight_impl

void GrLightEnable(HGrLight light) {
  using namespace grlight_impl;
  SetEnabled(light, 1);
}

void GrLightDisable(HGrLight light) {
  using namespace grlight_impl;
  SetEnabled(light, 0);
}

void GrLightSetColor(HGrLight light, const u8 color[3], float intensity) {
  using namespace grlight_impl;
  if (CGrLight* ptr = Resolve(light)) {
    SetColor(ptr->m_color, color, intensity);
    ReleaseSlot(ptr);
  }
}

void GrLightSetDualColor(HGrLight light, const u8 color[3], float intensity) {
  using namespace grlight_impl;
  if (CGrLight* ptr = Resolve(light)) {
    SetColor(ptr->m_dualColor, color, intensity);
    ReleaseSlot(ptr);
  }
}

void GrLightSetRange(HGrLight light, float nearDist, float farDist) {
  using namespace grlight_impl;
  CGrLight* ptr = Resolve(light);
  if (!ptr)
    return;
  ASSERTMSG(ptr->m_type != GR_LIGHT_DIRECTIONAL, "m_type != GR_LIGHT_DIRECTIONAL");
  if (ptr->m_nearDist == nearDist && ptr->m_farDist == farDist)
    return;
  ptr->m_nearDist = nearDist;
  ptr->m_farDist = farDist;
  ReleaseSlot(ptr);
  UpdateZoneLists(ptr);
}

void GrLightSetDirection(HGrLight light, const Coord3f& direction, bool world) {
  using namespace grlight_impl;
  CGrLight* ptr = Resolve(light);
  if (!ptr)
    return;
  ASSERTMSG(ptr->m_type == GR_LIGHT_DIRECTIONAL, "m_type == GR_LIGHT_DIRECTIONAL");
  ptr->m_vector =
      world ? GrMatrixRotateVector(*GrTransformGetTop(GR_TRANSFORM_WORLD), direction) : direction;
  ReleaseSlot(ptr);
}

void GrLightSetPosition(HGrLight light, const Coord3f& position, bool world) {
  using namespace grlight_impl;
  CGrLight* ptr = Resolve(light);
  if (!ptr)
    return;
  ASSERTMSG(ptr->m_type != GR_LIGHT_DIRECTIONAL, "m_type != GR_LIGHT_DIRECTIONAL");
  Coord3f p =
      world ? GrMatrixTransformPoint(*GrTransformGetTop(GR_TRANSFORM_WORLD), position) : position;
  const Coord3f& v = ptr->m_vector;
  if (p.x == v.x && p.y == v.y && p.z == v.z)
    return;
  ptr->m_vector = p;
  ReleaseSlot(ptr);
  UpdateZoneLists(ptr);
}

HGrLightZone GrLightZoneCreate(u32 flags) {
  ASSERT(PropIsInteractive());
  auto* zone = new CGrLightZone;
  zone->m_flags = flags;
  return HandleCreate(zone, "HGrLightZone", GR_LIGHT_ZONE_ACCESS_KEY);
}

CGrLightZone* GrLightZoneSelect(HGrLightZone zone) {
  using namespace grlight_impl;
  CGrLightZone* ptr = IGrLightZoneFromHandle(zone);
  ASSERT(ptr);
  if (ptr)
    s_currentZone = ptr;
  return s_currentZone;
}

CGrLightZone* GrLightZoneSelectGlobal() {
  using namespace grlight_impl;
  s_currentZone = s_globalZone;
  return s_currentZone;
}

CGrLightZone* GrLightZoneGetCurrent() {
  using namespace grlight_impl;
  return s_currentZone;
}

void GrLightZoneSetPartition(HGrLightZone zone, const float bounds[4], u32 chunkTilesXy) {
  using namespace grlight_impl;
  CGrLightZone* ptr = zone ? IGrLightZoneFromHandle(zone) : s_globalZone;
  ASSERT(ptr);
  if (ptr)
    SetPartition(ptr, bounds, chunkTilesXy);
}

CGrLightZone* GrLightZoneCopy(CGrLightZone* zone) {
  using namespace grlight_impl;
  auto* copy = new CGrLightZone;
  copy->m_flags = zone->m_flags;
  copy->m_refCount = 1;
  if (zone->m_partition)
    SetPartition(copy, zone->m_partitionBounds, zone->m_partitionTileSize);
  for (CGrLight* light = zone->m_lights.Head(); light; light = zone->m_lights.Next(light))
    CopyLightInto(copy, light);
  if (zone->m_partition) {
    CollectAllTagged(zone->m_partition);
    for (CGrLight* light : s_tagged)
      CopyLightInto(copy, light);
  }
  return copy;
}

bool GrLightPickForModel(u32 deviceId, CGrLightZone* zone, CGrLightZone* secondZone,
                         const GrBound& bound, bool acceptOmni, u32* lightMask, u32* batchMask) {
  using namespace grlight_impl;
  *lightMask = 0;
  u32 count = 0;
  bool result = true;
  if (secondZone)
    result = ZonePickLights(secondZone, deviceId, bound, acceptOmni, lightMask, batchMask, &count);
  CGrLightZone* z = zone ? zone : s_currentZone;
  if (z) {
    if (result)
      result = ZonePickLights(z, deviceId, bound, acceptOmni, lightMask, batchMask, &count);
    bool withGlobal =
        z != s_globalZone && !(z->m_flags & GR_LIGHT_ZONE_NO_GLOBAL) && s_globalZone;
    if (withGlobal && result) {
      result =
          ZonePickLights(s_globalZone, deviceId, bound, acceptOmni, lightMask, batchMask, &count);
    }
  }
  s_maxLightsPerBound = std::max(s_maxLightsPerBound, count);
  return result;
}

void GrLightResetSlots() {
  using namespace grlight_impl;
  for (GrLightSlot* slot = s_slots.lru.Tail(); slot && slot->light;
       slot = s_slots.lru.Prev(slot)) {
    slot->light = nullptr;
  }
}

void GrLightEndFrame() {
  using namespace grlight_impl;
  IGrPerfCounterAdd(GR_COUNTER_LIGHT_FRAMES, s_maxLightsPerBound);
  s_maxLightsPerBound = 0;
}

u32 GrLightGetAmbient() {
  using namespace grlight_impl;
  return s_ambient;
}
