#include "engine/map/collision/mapcoll.h"

#include "base/rtl/bytes.h"
#include "engine/map/services/mschunk.h"

MapCollision* CollCreate() {
  return new MapCollision;
}

void CollDestroy(MapCollision* collision) {
  delete collision;
}

MapCollision* CollLoad(u32 bytes, const u8* data, bool parse) {
  if (!parse)
    return CollCreate();
  const u8* cursor = data;
  const u8* end = data + bytes;
  const u8* header = data ? MsCursorTake(&cursor, end, 9) : nullptr;
  if (!header || ByteGet32(header) != MAP_COLL_MAGIC || header[4] != MAP_COLL_VERSION)
    return nullptr;
  const u16 lineCount = ByteGet16(header + 5);
  const u16 pointTotal = ByteGet16(header + 7);
  MapCollision* collision = CollCreate();
  collision->lines.Resize(lineCount, 0);
  collision->points.Resize(pointTotal, 0);
  for (u32 line = 0; line < lineCount; ++line) {
    u8 count = 0;
    const u8* points = nullptr;
    if (!MsCursorGet8(&cursor, end, &count) ||
        collision->points.Count() + count > pointTotal ||
        !(points = MsCursorTake(&cursor, end, size_t(count) * MAP_COLL_POINT_BYTES))) {
      CollDestroy(collision);
      return nullptr;
    }
    collision->lines.Push({line, count, collision->points.Count(), 1});
    for (u32 i = 0; i < count; ++i) {
      const u8* p = points + i * MAP_COLL_POINT_BYTES;
      collision->points.Push({float(s32(ByteGet32(p))), float(s32(ByteGet32(p + 4))), p[8]});
    }
  }
  return collision;
}

void CollGetPathSegments(const MapCollision& collision, TArray<MapCollSegment>* segments,
                         TArray<float>* points) {
  bool previousFlagged = false;
  u32 number = MAP_COLL_SEGMENT_FIRST_NUMBER;
  for (u32 line = 0; line < collision.lines.Count(); ++line) {
    const MapCollLine& polyline = collision.lines[line];
    for (u32 i = 0; i < polyline.pointCount; ++i) {
      const MapCollPoint& point = collision.points[polyline.firstPoint + i];
      MapCollSegment* segment = segments->Push({point.x, point.y, {0, 0, 0, 0}});
      if (previousFlagged) {
        points->Push(point.x);
        points->Push(point.y);
      }
      const bool flagged = (point.flags & (MAP_COLL_FLAG_1 | MAP_COLL_FLAG_2)) != 0;
      if (flagged) {
        if (point.flags & MAP_COLL_FLAG_1)
          segment->words[0] |= MAP_COLL_SEGMENT_FLAG_1;
        if (point.flags & MAP_COLL_FLAG_2)
          segment->words[0] |= MAP_COLL_SEGMENT_FLAG_2;
        segment->words[1] = (segment->words[1] & 0xFFFF0000u) | (number++ & 0xFFFFu);
        points->Push(point.x);
        points->Push(point.y);
      }
      if (i + 1 == polyline.pointCount)
        segment->words[0] |= MAP_COLL_SEGMENT_END;
      previousFlagged = flagged;
    }
  }
}
