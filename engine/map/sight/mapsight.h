// Line of sight: whether the straight segment between two points is blocked
// by the map's sight solids, and where. Solids are convex sets of planes
// from the model files of props and ground cover, placed in the world by
// placements, which a two-dimensional k-d tree over the map finds. Doors
// and gates have solids that count only in one state of their placement,
// which the game server switches. The data come from the Sight chunk
// (Bloated stage), computed when the map is bloated. The chunk is file
// data: the import checks every node, child offset, placement index and
// solid offset against its blob (children must lie after their parent, as
// the build writes them), so a query never reads outside the data.
#pragma once

#include <unordered_map>
#include <vector>

#include "base/rtl/types.h"

constexpr u32 SIGHT_CHUNK_MAGIC = 0x53474854;
constexpr u32 SIGHT_VERSION = 2;
constexpr u32 SIGHT_PLACEMENT_BYTES = 56;
constexpr u32 SIGHT_NO_ID = 0xFFFFFFFF;

// Solid flags.
constexpr u32 SIGHT_SOLID_STATE1 = 0x1;  // counts only in state 1
constexpr u32 SIGHT_SOLID_STATE2 = 0x2;  // counts only in state 2
constexpr u32 SIGHT_QUERY_A = 0x4;       // the query kinds a solid blocks
constexpr u32 SIGHT_QUERY_B = 0x8;
constexpr u32 SIGHT_QUERY_KINDS = SIGHT_QUERY_A | SIGHT_QUERY_B;

struct StPlacement {
  u32 model;          // offset of its solid model in the model blob
  float rows[3][4];   // world to model: model = row . world + w
  u32 id;             // prop id, or SIGHT_NO_ID
};

struct StData {
  std::vector<u8> nodes;
  std::vector<StPlacement> placements;
  std::vector<u8> models;
  std::unordered_map<u32, u32> idTable;  // id -> placement index
  float mapRect[4];
  u32 sightWords[4];
};

// The map's `sight` member.
struct MapSight {
  StData data;
  std::vector<u32> stamps;
  std::vector<u32> states;
  u32 queryCounter = 0;
};

// Empty data: nothing ever blocks.
MapSight* StCreate(const u32 sightWords[4], const float mapRect[4]);
// The Bloated chunk, or null when it does not read or does not hold
// together.
MapSight* StImport(const u32 sightWords[4], const float mapRect[4], u32 bytes, const u8* data);
// Accepts null.
void StDestroy(MapSight* sight);
// True when blocked. flags pick the solids (SIGHT_QUERY_*; 0 means B); *t
// gets the fraction of the segment where the first blocker starts (1 when
// none; left alone without sight data). radius > 0 sweeps a sphere.
bool StIsLineOfSight(MapSight* sight, const float from[3], const float to[3], u32 flags, float* t,
                     float radius);
// The state of the placement with that id (doors: 1 or 2); an unknown id is
// ignored.
void StSetPlacementState(MapSight* sight, u32 id, u32 value);

// Facade: the same on the map in slot 5.
void MapSetSightPlacementState(u32 id, u32 value);
