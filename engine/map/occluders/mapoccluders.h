// The map's occluders: flat quads placed in the world. Before each render
// pass the map collects the quads whose centre lies within 20000 units of
// the eye and hands their corners to the graphics core, which culls what
// lies behind them. A tree over the centres (two pivots per node, each side
// with the radius it covers) keeps that query cheap; it is rebuilt lazily
// on the first query after occluders were added. The Occluders chunk is
// checked as it is read: a short, mis-signed or mis-tagged chunk, or an
// occluder that is not a quad, is refused (null), never asserted.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"

constexpr u32 MAP_OCCLUDERS_SIGNATURE = 0x46554342;  // "BCUF"
constexpr u32 MAP_OCCLUDERS_VERSION = 1;
constexpr float MAP_OCCLUDERS_RANGE = 20000.0f;
constexpr u32 MAP_OCCLUDER_POINTS = 4;  // every occluder is a quad, corners in order

struct MapOccluder {
  u32 value = 0;  // kept for the content tools; not read by the client
  TArray<Coord3f> points{21};
  Coord3f centre{};
};

struct OccluderNode;

struct MapOccluders {
  TArray<MapOccluder*> occluders{64};
  OccluderNode* root = nullptr;
  bool dirty = true;  // the tree must be rebuilt before the next query
  bool rendering = false;
};

MapOccluders* MapOccludersCreate();
// Null when the chunk does not read (the partial set is destroyed).
MapOccluders* MapOccludersLoad(u32 bytes, const u8* data);
void MapOccludersDestroy(MapOccluders* set);
// Appends to `points` the points of every occluder whose centre is within
// 20000 units of `eye` (inclusive), in tree order; returns how many.
u32 MapOccludersCollect(MapOccluders* set, const Coord3f& eye, TArray<Coord3f>* points);
// Logs that occluder rendering is for development builds; changes nothing.
void MapOccludersToggleRendering(MapOccluders* set);
// Appends the occluders' own models while their rendering is on; this
// client never turns it on and builds no such models, so nothing is added.
void MapOccludersCollectModels(const MapOccluders* set, TArray<HHandle>* models);
