// The ground under the characters: footprints cut onto the terrain and kept
// per 3072-unit map cell (drawn for the nine cells around the camera), the
// marker grid that records the controlled character's path for the world
// map, fading ground decals on map overlays, and the agent view's small map
// context (the map kind and the current mission's record). Started by
// AvInit and stopped by AvShutdown; frame thread only.
#pragma once

#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"
#include "engine/map/map.h"
#include "engine/map/overlays/mapoverlay.h"

// ---- map context ----
constexpr u32 AV_MAP_NONE = 2;  // MISSION_MAPS
void IAvMapInit();
void IAvMapShutdown();
u32 AvMapGetKind();
u32 AvMapGetMissionCategory();  // the mission record's third word
u32 AvMapGetMissionFlags();     // its fifth word
// The ground point under (x, y) on `plane`: z is the map's altitude there.
Coord3f AvMapGroundPoint(float x, float y, u32 plane);

// ---- marker grid ----
constexpr float AV_MARKER_CELL = 1152.0f;
constexpr u16 AV_MARKER_SET = 0x8000;

class CMarkerGrid {
 public:
  // Cells of 1152 units over the rectangle (min x, min y, max x, max y).
  void Make(const float rect[4]);
  void Free();
  // Records a marker for the point unless the rectangle (half-open) does
  // not hold it, its cell has one or a marker is nearer than 1152 units.
  void Add(float x, float y);
  // The place of the marker of entry (column, row).
  void MarkerPlace(u32 column, u32 row, u16 entry, float* x, float* y) const;
  const u16* Entries() const { return m_entries.empty() ? nullptr : m_entries.data(); }
  u32 Width() const { return m_width; }
  u32 Height() const { return m_height; }

 private:
  float m_rect[4] = {};
  u32 m_width = 0, m_height = 0;
  std::vector<u16> m_entries;
};

void AvMarkerGridAdd(float x, float y);
// The entries row by row (null before footprint init), with W and H.
const u16* AvGetMarkerGrid(u32* width, u32* height);

// ---- ground decals ----
constexpr u32 AV_DECAL_REVIVE = 0x1;
constexpr u32 AV_DECAL_FADE_IN = 0x2;
constexpr u32 AV_DECAL_FADE_OUT = 0x4;
constexpr u32 AV_DECAL_SCALE = 0x8;
constexpr u32 AV_DECAL_CLASSES = 2;

struct AvDecal {
  u32 decalClass;
  HMapOverlay overlay;
  float age;
  u32 flags;
};
// Takes the overlay handle. Flags as above; a decal without any ends after
// its class's lifetime.
void AvDecalAdd(u32 decalClass, HMapOverlay overlay, u32 flags);
u32 AvDecalCount();
const AvDecal* AvDecalGet(u32 index);
void IAvDecalInit();
void IAvDecalUpdate(float seconds);
void IAvDecalShutdown();

// What one update does to a decal of a class at its new age: the scale
// and alpha to set (negative: none), whether it is hidden, shown again or
// removed, and its flags afterwards.
struct AvDecalStep {
  float scale;
  s32 alpha;
  bool destroy;
  bool revive;
  bool remove;
  u32 flags;
};
AvDecalStep AvDecalAdvance(u32 decalClass, float age, u32 flags);

// ---- footprints ----
constexpr float AV_FOOTPRINT_CELL = 3072.0f;
constexpr u32 AV_FOOTPRINT_MAX_CELLS = 256;
constexpr u32 AV_FOOTPRINT_CELL_VERTICES = 512;
constexpr float AV_FOOTPRINT_TILE = 96.0f;
constexpr u32 AV_FOOTPRINT_FVF = 257;       // position, texture coordinates
constexpr u32 AV_FOOTPRINT_FVF_BUMP = 309;  // with normal, tangent and binormal

struct AvFootprintVertex {
  Coord3f p;
  Coord3f n, t, b;
  float u, v;
};
// The ground height (z, down positive) at a point.
using AvGroundProc = float (*)(float x, float y);
// Cuts the quad (four corners in order) along the terrain's 96-unit tiles
// and their diagonals; the pieces' vertices with z from `ground` minus 1,
// each piece a triangle fan, appended as triangles (three vertices each)
// to `out`.
void AvFootprintCut(const AvFootprintVertex quad[4], AvGroundProc ground,
                    std::vector<AvFootprintVertex>* out);
// Row and bump scale of a surface; false when it takes no footprints.
bool AvFootprintSurface(u32 surface, bool bump, u32* row, float* bumpScale);

void IAvFootprintInit();
void IAvFootprintShutdown();
// A step: map point m (x, y, plane), foot position, walking direction,
// size and kind 0..3.
void AvFootprintAdd(const MapPathPoint& m, const Coord3f& position, float dx, float dy, float size,
                    u32 kind);
void IAvFootprintCollect(TArray<HHandle>* drawList);

// For tests: cells in use, and one cell's footprints (oldest first, their
// vertex counts), vertices in use and ring position.
u32 AvFootprintCellCount();
bool AvFootprintCellInfo(float x, float y, std::vector<u32>* footprintVertices, u32* vertexCount,
                         u32* ringPosition);
bool AvFootprintUsesBump();
