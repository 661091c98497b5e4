// Collision lines of a map: polylines of points with flags, read only when a
// map is bloated, where they feed the path map's build. A loaded client map
// keeps an empty object. The reader refuses short or mismatching data.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/types.h"

constexpr u32 MAP_COLL_MAGIC = 0xfa9a8550;
constexpr u8 MAP_COLL_VERSION = 0;
constexpr u32 MAP_COLL_POINT_BYTES = 9;

// Point flags.
constexpr u8 MAP_COLL_FLAG_1 = 1;
constexpr u8 MAP_COLL_FLAG_2 = 2;

struct MapCollLine {
  u32 index;
  u32 pointCount;
  u32 firstPoint;
  u32 one;  // always 1
};
struct MapCollPoint {
  float x;
  float y;
  u8 flags;
};

struct MapCollision {
  TArray<MapCollLine> lines{64};
  TArray<MapCollPoint> points{21};
};

// A path segment record for the path builder: x, y as stored, then four
// words (flags 0xC, 0x14 and 0x2 in the first, a running number from
// 0x8000 in the low half of the second).
struct MapCollSegment {
  float x;
  float y;
  u32 words[4];
};
constexpr u32 MAP_COLL_SEGMENT_END = 0x2;
constexpr u32 MAP_COLL_SEGMENT_FLAG_1 = 0xC;
constexpr u32 MAP_COLL_SEGMENT_FLAG_2 = 0x14;
constexpr u32 MAP_COLL_SEGMENT_FIRST_NUMBER = 0x8000;

MapCollision* CollCreate();
void CollDestroy(MapCollision* collision);
// Without `parse` an empty object; with it, the chunk's polylines, or null
// when the chunk does not read.
MapCollision* CollLoad(u32 bytes, const u8* data, bool parse);
// Appends the path segments and the flagged points (x, y pairs).
void CollGetPathSegments(const MapCollision& collision, TArray<MapCollSegment>* segments,
                         TArray<float>* points);
