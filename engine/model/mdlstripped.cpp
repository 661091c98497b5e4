#include "engine/model/mdlstripped.h"

#include "base/rtl/bytes.h"
#include "engine/model/mdlcursor.h"
#include "engine/model/mdldecomp.h"

namespace {

using CWalk = CMdlCursor;

// Key times in the delta-delta code; only checked.
bool TakeTimes(CWalk* w, u32 count) {
  std::vector<u32> times(count);
  u32* write = times.data();
  return ExpandUnsignedDeltaDeltaVLEToDword(&write, w->Position(), w->End(), count);
}

// Rotation keys (times and Euler codes); only checked.
bool TakeRotations(CWalk* w, u32 count) {
  std::vector<u8> keys(20ull * count);
  u8* write = keys.data();
  return IMdlDecompUnpackRotations(&write, w->Position(), w->End(), count);
}

// n records of two u32 a, b (neither 0), then 2a + 12b bytes; `lead` more
// u32 words come first in each record.
bool TakeLayers(CWalk* w, u32 lead) {
  u32 n;
  if (!w->U32(&n))
    return false;
  for (u32 i = 0; i < n; ++i) {
    u32 skip, a, b;
    for (u32 k = 0; k < lead; ++k)
      if (!w->U32(&skip))
        return false;
    if (!w->U32(&a) || !w->U32(&b) || !a || !b || !w->Take(2ull * a + 12ull * b))
      return false;
  }
  return true;
}

bool WalkGeoset(CWalk* w, MdlStrippedGeoset* g) {
  const u8* h;
  if (!w->Take(MDL_STRIPPED_GEOSET_HEAD_BYTES, &h))
    return false;
  g->flags = ByteGet32(h);
  g->materialIndex = ByteGet16(h + 4);
  g->indexCount = ByteGet32(h + 8);
  g->vertexCount = ByteGet32(h + 12);
  g->texSetCount = ByteGet32(h + 16);
  g->groupCount = ByteGet32(h + 20);
  g->transformIndexCount = ByteGet32(h + 24);
  g->lockedCount = ByteGet32(h + 28);
  if (!g->indexCount || g->indexCount % 3 || !g->vertexCount || g->texSetCount > 8)
    return false;
  const u64 v = g->vertexCount;
  g->tangents = g->binormals = nullptr;
  if (!w->Take(2ull * g->indexCount, &g->indices) || !w->Take(12 * v, &g->positions) ||
      !w->Take(4 * v, &g->normals))
    return false;
  if ((g->flags & MDL_STRIPPED_GEOSET_TANGENTS) && !w->Take(4 * v, &g->tangents))
    return false;
  if ((g->flags & MDL_STRIPPED_GEOSET_BINORMALS) && !w->Take(4 * v, &g->binormals))
    return false;
  const u8* runs;
  if (!w->Take(4, &runs))
    return false;
  g->uRunCount = ByteGet16(runs);
  g->vRunCount = ByteGet16(runs + 2);
  if (!w->Take(4ull * (g->uRunCount + g->vRunCount), &g->runTables))
    return false;
  const u64 entries = v * g->texSetCount;
  // The runs must cover every entry (a final run of length 0 does).
  for (int table = 0; table < 2; ++table) {
    u32 count = table ? g->vRunCount : g->uRunCount;
    const u8* lengths = g->runTables + (table ? 2ull * g->uRunCount : 0);
    u64 covered = 0;
    bool endless = false;
    for (u32 r = 0; r < count && !endless; ++r) {
      u32 len = ByteGet16(lengths + 2 * r);
      endless = len == 0;
      covered += len;
    }
    if (entries && !endless && covered < entries)
      return false;
  }
  const u64 rest = entries * 4 + 3ull * g->groupCount + g->transformIndexCount + 12ull * g->lockedCount;
  const u8* region;
  if (!w->Take(rest, &region))
    return false;
  g->fractions = region;
  g->groupVertexCounts = region + entries * 4;
  g->groupTransformCounts = g->groupVertexCounts + 2ull * g->groupCount;
  g->transformIndices = g->groupTransformCounts + g->groupCount;
  g->locked = g->transformIndices + g->transformIndexCount;
  // Triangle lists name vertices of this geoset only.
  for (u32 i = 0; i < g->indexCount; ++i)
    if (ByteGet16(g->indices + 2 * i) >= g->vertexCount)
      return false;
  return true;
}

}  // namespace

bool MdlStrippedWalkGeometry(const u8* chunk, u32 bytes, MdlStrippedGeometry* out) {
  out->present = false;
  out->flags = 0;
  out->clothSection = nullptr;
  out->geosets.clear();
  if (!chunk || bytes <= 4)
    return true;
  out->present = true;
  if (bytes < MDL_STRIPPED_GEOMETRY_HEADER_BYTES)
    return false;
  const u8* h = chunk;
  const u32 flags = ByteGet32(h + 8);
  const u32 a1 = h[24], b1 = h[25], b3 = ByteGet16(h + 26), a2 = h[28], b2 = h[29];
  const u32 b4 = ByteGet16(h + 30), s = ByteGet32(h + 32);
  if (a1 > 254 || b1 > 254 || b3 > 255 || a2 > 127 || b4 > 255 || s > 7)
    return false;
  out->flags = flags;
  CWalk w(h + MDL_STRIPPED_GEOMETRY_HEADER_BYTES, h + bytes);
  u32 n, a, b, c;
  if (flags & 0x02)  // lights
    if (!w.U32(&n) || n > 4 || !w.Take(28ull * n))
      return false;
  if (flags & 0x40) {  // light animations
    if (!w.U32(&n))
      return false;
    for (u32 i = 0; i < n; ++i) {
      const u8* head;
      if (!w.Take(24, &head))
        return false;
      u64 data = ByteGet32(head + 8) * 7ull +
                 (u64(ByteGet32(head + 12)) + ByteGet32(head + 16) + ByteGet32(head + 20)) * 8;
      if (!w.Take(data))
        return false;
    }
  }
  if (a1 && !w.Take(8ull * a1 + 9ull * a2 + (s ? a2 : 0)))
    return false;
  if (b1) {
    if (!w.Take(9ull * b1 + u64(b2) * (s ? 4 : 3) + 8ull * b3))
      return false;
    for (u32 i = 0; i < b3; ++i)
      if (!w.Str8())
        return false;
    if (!w.Take(8ull * b4))
      return false;
  }
  if (flags & 0x20) {  // cloth
    const u8* head;
    if (!w.Take(8, &head) || !ByteGet32(head + 4) || !w.Take(ByteGet32(head)))
      return false;
    out->clothSection = head;
  }
  if (flags & 0x80)  // lightning
    if (!w.U32(&a) || !w.U32(&b) || !w.U32(&c) || !a || !b || !c ||
        !w.Take(48ull * a + 24ull * b + 16ull * c))
      return false;
  if (flags & 0x08) {  // geosets
    if (!w.U32(&n) || n > 254)
      return false;
    out->geosets.resize(n);
    for (MdlStrippedGeoset& g : out->geosets)
      if (!WalkGeoset(&w, &g))
        return false;
  }
  if ((flags & 0x10) && !TakeLayers(&w, 0))
    return false;
  if ((flags & 0x400) && !TakeLayers(&w, 1))
    return false;
  if (flags & 0x200)  // streaks
    if (!w.U32(&a) || !w.U32(&b) || a < 1 || a > 32 || b < 1 || b > 255 ||
        !w.Take(16ull * a + 84ull * b))
      return false;
  if (flags & 0x100) {  // visibility groups
    if (!w.U32(&n))
      return false;
    for (u32 i = 0; i < n; ++i)
      if (!w.U32(&a) || !w.Take(8ull * a))
        return false;
  }
  if (flags & 0x04) {  // clouds
    u32 x, y, z;
    if (!w.U32(&c) || !w.U32(&x) || !w.U32(&y) || !w.U32(&z) || !x || !y || !w.Take(c))
      return false;
  }
  return w.AtEnd();
}

bool MdlStrippedWalkSkeleton(const u8* chunk, u32 bytes, bool* present) {
  *present = false;
  if (!chunk || bytes <= 4)
    return true;
  *present = true;
  if (bytes < MDL_STRIPPED_SKELETON_HEADER_BYTES)
    return false;
  const u32 flags = ByteGet32(chunk + 8);
  const u32 extents = ByteGet32(chunk + 20);
  const u32 sequences = ByteGet32(chunk + 24);
  if (!sequences)
    return false;
  CWalk w(chunk + MDL_STRIPPED_SKELETON_HEADER_BYTES, chunk + bytes);
  u32 k, n, x;
  if (!w.Take(16ull * extents))
    return false;
  if (flags & 0x08)  // key points
    if (!w.U32(&k) || !w.Take(24ull * k))
      return false;
  if (flags & 0x10) {  // bone tracks
    if (!w.U32(&n) || !w.U32(&x))
      return false;
    for (u32 i = 0; i < n; ++i) {
      const u8* head;
      if (!w.Take(22, &head))
        return false;
      u32 t = ByteGet16(head + 16), r = ByteGet16(head + 18), s = ByteGet16(head + 20);
      if (!TakeTimes(&w, t) || !w.Take(12ull * t) || !TakeRotations(&w, r) || !TakeTimes(&w, s) ||
          !w.Take(12ull * s))
        return false;
    }
  }
  if (flags & 0x100)  // sequence events
    if (!w.U32(&k) || k > 0xFFFF || !w.Take(5ull * k))
      return false;
  if (!w.Take(22ull * sequences))
    return false;
  if (flags & 0x4000) {  // deformers
    if (!w.U32(&k) || !k || k > 0xFFFF)
      return false;
    for (u32 i = 0; i < k; ++i) {
      const u8* head;
      if (!w.Take(16, &head) || !w.Take(4ull * ByteGet32(head + 12)))
        return false;
    }
  }
  if (flags & 0x200) {  // sound events and dependency records
    u32 word, dependencies;
    if (!w.U32(&word) || !w.U32(&dependencies))
      return false;
    u32 size = (word & 0x10000) ? 21 : 20;
    if (!w.Take(u64(word & 0xFFFF) * size + 12ull * dependencies))
      return false;
  }
  // Keyed tracks: u32 k, then k records of {hash, c} and c keys of
  // keyBytes; limit is the largest k the bloated header can hold.
  auto tracks = [&](u32 keyBytes, u32 limit) {
    if (!w.U32(&k) || k > limit)
      return false;
    for (u32 i = 0; i < k; ++i) {
      const u8* head;
      if (!w.Take(8, &head) || !w.Take(u64(ByteGet32(head + 4)) * keyBytes))
        return false;
    }
    return true;
  };
  if ((flags & 0x40) && !tracks(8, 0xFFFF))  // colour tracks
    return false;
  if (flags & 0x20) {  // texture transform animations
    if (!w.U32(&n) || !w.U32(&x))
      return false;
    for (u32 i = 0; i < n; ++i) {
      const u8* head;
      if (!w.Take(24, &head))
        return false;
      u32 a = ByteGet16(head + 20), b = ByteGet16(head + 22);
      if (!TakeTimes(&w, a) || !w.Take(12ull * a) || !TakeTimes(&w, b) || !w.Take(12ull * b))
        return false;
    }
  }
  if ((flags & 0x800) && !tracks(8, 0xFF))  // scalar tracks
    return false;
  if ((flags & 0x2000) && !tracks(5, 0xFF))  // byte tracks
    return false;
  if ((flags & 0x1000) && !tracks(20, 0xFF))  // vector tracks
    return false;
  if (flags & 0x8000)  // spawn events
    if (!w.U32(&k) || k > 0xFFFF || !w.Take(6ull * k))
      return false;
  if (flags & 0x80) {  // visibility tracks: {bit, c, initial state}, c x 4 bytes
    if (!w.U32(&k))
      return false;
    for (u32 i = 0; i < k; ++i) {
      const u8* head;
      if (!w.Take(12, &head) || !w.Take(4ull * ByteGet32(head + 4)))
        return false;
    }
  }
  if ((flags & 0x400) && !tracks(8, 0xFF))  // scale tracks
    return false;
  return w.AtEnd();
}
