// Lights (HGrLight, access key 'grlt') and light zones (HGrLightZone, 'grlz').
// A light is directional or omni, with a colour, a second ("dual") colour
// the back end adds to the ambient colour of what it reaches, and for omni
// lights a position and an attenuation range. Every light belongs to a zone
// and keeps it alive. A zone lists its enabled lights (directional at the
// front, omni at the back); once given a spatial partition it keeps its
// ranged omni lights there instead, so only lights near a bound are tested.
// One global zone exists from the first GrLightCreateGlobal until its last
// reference goes; one zone is current. The global and current zones are not
// references.
//
// The back end has 32 light slots. Selecting the lights of a draw item
// binds each light to a slot (least recently used first, never one the
// current draw batch already uses) and queues command 29 with the light's
// data whenever a light takes a slot, so a light that keeps its slot during
// a sub-frame is sent once. Changing a light frees its slot; every slot is
// forgotten at the end of each sub-frame.
//
// Misuse (unknown handles, a range on a directional light) asserts.
// Everything runs on the render thread; nothing locks.
#pragma once

#include <limits>
#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/list.h"
#include "base/rtl/types.h"
#include "engine/gr/grbound.h"
#include "engine/gr/grmatrix.h"
#include "engine/services/spatial/partition.h"

using HGrLight = HHandle;
using HGrLightZone = HHandle;

constexpr u32 GR_LIGHT_ACCESS_KEY = HandleKey("grlt");
constexpr u32 GR_LIGHT_ZONE_ACCESS_KEY = HandleKey("grlz");

constexpr u32 GR_LIGHT_DIRECTIONAL = 0;
constexpr u32 GR_LIGHT_OMNI = 1;
constexpr u32 GR_LIGHTTYPES = 2;

// The back end's light slots; a light mask has one bit per slot.
constexpr u32 GR_LIGHT_SLOTS = 32;
// The near and far distance of a light without attenuation.
constexpr float UNATTENUATING_NEAR_DIST = std::numeric_limits<float>::infinity();
// Zone flag: models in this zone do not also get the global zone's lights.
constexpr u32 GR_LIGHT_ZONE_NO_GLOBAL = 0x1;

class CGrLightZone;

class CGrLight : public CRefObject {
 public:
  CGrLight();
  ~CGrLight() override;
  bool IsOmni() const { return m_type == GR_LIGHT_OMNI; }
  float GetFarDist() const { return m_farDist; }

  CGrLightZone* m_zone = nullptr;  // a reference
  u32 m_type = GR_LIGHT_DIRECTIONAL;
  float m_color[3] = {0, 0, 0};
  float m_dualColor[3] = {0, 0, 0};
  Coord3f m_vector = {0, 0, 0};  // direction, or position of an omni light
  float m_nearDist = UNATTENUATING_NEAR_DIST;
  float m_farDist = UNATTENUATING_NEAR_DIST;
  u32 m_enabled = 1;
  u32 m_slot = 0;  // the slot the light last took
  // A light copied with its zone belongs to that zone, which frees it; it
  // holds no reference on the zone.
  bool m_ownedByZone = false;
  TLink m_zoneLink;
  PartitionEntry m_partitionEntry;
};

class CGrLightZone : public CRefObject {
 public:
  CGrLightZone();
  ~CGrLightZone() override;

  TList<CGrLight> m_lights;  // enabled lights not kept in the partition
  u32 m_flags = 0;
  u32 m_partitionTileSize = 0;
  CPartition* m_partition = nullptr;  // enabled omni lights with a finite range
  float m_partitionBounds[4] = {0, 0, 0, 0};
  std::vector<CGrLight*> m_ownedLights;  // copies made with the zone
};

HGrLight GrLightCreate(HGrLightZone zone, u32 type, const u8 color[3], float intensity);
// In the global zone, which is created first when needed (and made current
// when no zone is current).
HGrLight GrLightCreateGlobal(u32 type, const u8 color[3], float intensity);
void GrLightEnable(HGrLight light);
void GrLightDisable(HGrLight light);
void GrLightSetColor(HGrLight light, const u8 color[3], float intensity);
void GrLightSetDualColor(HGrLight light, const u8 color[3], float intensity);
// Omni lights only.
void GrLightSetRange(HGrLight light, float nearDist, float farDist);
// Directional lights only; with `world` the direction is first turned by the
// world slot's top (not normalised).
void GrLightSetDirection(HGrLight light, const Coord3f& direction, bool world);
// Omni lights only; with `world` the point is first placed by the world
// slot's top.
void GrLightSetPosition(HGrLight light, const Coord3f& position, bool world);

HGrLightZone GrLightZoneCreate(u32 flags);
// Each returns the zone now current (an unknown handle changes nothing).
CGrLightZone* GrLightZoneSelect(HGrLightZone zone);
CGrLightZone* GrLightZoneSelectGlobal();
CGrLightZone* GrLightZoneGetCurrent();
// (Re)builds the zone's partition over bounds {x0, y0, x1, y1}; a null zone
// is the global zone.
void GrLightZoneSetPartition(HGrLightZone zone, const float bounds[4], u32 chunkTilesXy);
// A deep copy holding one reference for the caller.
CGrLightZone* GrLightZoneCopy(CGrLightZone* zone);

// Selects the lights of the second zone, the zone (or the current zone) and,
// unless that zone excludes it, the global zone that reach the bound.
// lightMask receives the slots of the selected lights; batchMask holds the
// slots the current draw batch uses and gains the new ones. False when a
// light found no slot outside the batch; the masks keep the bits set so far.
bool GrLightPickForModel(u32 deviceId, CGrLightZone* zone, CGrLightZone* secondZone,
                         const GrBound& bound, bool acceptOmni, u32* lightMask, u32* batchMask);
// Every slot forgets its light (end of each sub-frame).
void GrLightResetSlots();
// Adds the frame's largest per-bound light count to its counter and resets it.
void GrLightEndFrame();
u32 GrLightGetAmbient();

// Engine-internal.
CGrLight* IGrLightFromHandle(HGrLight light);
CGrLightZone* IGrLightZoneFromHandle(HGrLightZone zone);
void IGrLightZoneAddRef(CGrLightZone* zone);
void IGrLightZoneRelease(CGrLightZone* zone);
CGrLightZone* IGrLightZoneGetGlobal();
// The light each slot holds (null when free), slot 0 first; for tests.
const void* IGrLightSlotHolder(u32 slot);
