// Walkers of the stripped model chunks: the geometry chunk (3000) and the
// skeleton chunk (3001) are a header followed by sections in a fixed order,
// each present by a flag or a count, and must end exactly after their last
// section. A walker checks every count against its range and every region
// against the chunk's end and reports a chunk that breaks a rule as
// malformed; it never reads outside the chunk. The geometry walker also
// gives views of each stripped geoset's regions for the bloat step.
//
// A chunk of 4 bytes or less counts as absent, which is not malformed.
#pragma once

#include <vector>

#include "base/rtl/types.h"

constexpr u32 MDL_STRIPPED_GEOMETRY_HEADER_BYTES = 48;
constexpr u32 MDL_STRIPPED_SKELETON_HEADER_BYTES = 44;
constexpr u32 MDL_STRIPPED_GEOSET_HEAD_BYTES = 32;

// Stripped geoset flags.
constexpr u32 MDL_STRIPPED_GEOSET_NO_LOD1 = 0x02;
constexpr u32 MDL_STRIPPED_GEOSET_NO_LOD2 = 0x04;
constexpr u32 MDL_STRIPPED_GEOSET_TANGENTS = 0x08;
constexpr u32 MDL_STRIPPED_GEOSET_BINORMALS = 0x10;
constexpr u32 MDL_STRIPPED_GEOSET_HIDDEN_AT_LEAST = 0x20;

struct MdlStrippedGeoset {
  u32 flags;
  u16 materialIndex;
  u32 indexCount;
  u32 vertexCount;
  u32 texSetCount;
  u32 groupCount;
  u32 transformIndexCount;
  u32 lockedCount;
  const u8* indices;     // u16 each
  const u8* positions;   // 3 f32 each
  const u8* normals;     // packed u32 each
  const u8* tangents;    // or null
  const u8* binormals;   // or null
  u32 uRunCount, vRunCount;
  const u8* runTables;   // u lengths, v lengths, u integers, v integers (u16 / s16)
  const u8* fractions;   // u16 u, u16 v per entry, set by set
  const u8* groupVertexCounts;  // u16 each
  const u8* groupTransformCounts;
  const u8* transformIndices;
  const u8* locked;      // 12-byte records, vertex index in the first u16
};

struct MdlStrippedGeometry {
  bool present;
  u32 flags;
  const u8* clothSection;  // u32 bytes, u32 count, data; or null
  std::vector<MdlStrippedGeoset> geosets;
};

// False when the chunk is malformed.
bool MdlStrippedWalkGeometry(const u8* chunk, u32 bytes, MdlStrippedGeometry* out);
bool MdlStrippedWalkSkeleton(const u8* chunk, u32 bytes, bool* present);
