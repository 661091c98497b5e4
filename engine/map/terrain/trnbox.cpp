#include "engine/map/terrain/trnbox.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/terrain/trnblend.h"

namespace ITerrain {

// ---- chain block store ----

void CChainStore::Init() {
  m_blocks.assign(1, ChainBlock{});
  m_freeHead = 0;
}

u16 CChainStore::Alloc(u32 n) {
  u32 blocks = (n + 15) / 16;
  u16 head = 0, tail = 0;
  for (u32 i = 0; i < blocks; ++i) {
    u16 index;
    if (m_freeHead != 0) {
      index = m_freeHead;
      m_freeHead = m_blocks[index].next;
    } else {
      ASSERTMSG(m_blocks.size() < MAX_BLOCKS, "m_chunkBuffer.Count() < (1 << 16) - 1");
      index = static_cast<u16>(m_blocks.size());
      m_blocks.push_back(ChainBlock{});
    }
    m_blocks[index].next = 0;
    if (tail)
      m_blocks[tail].next = index;
    else
      head = index;
    tail = index;
  }
  return head;
}

void CChainStore::Free(u16 head) {
  while (head != 0) {
    ASSERTMSG(head < m_blocks.size(), "index < m_chunkBuffer.Count()");
    u16 next = m_blocks[head].next;
    m_blocks[head].next = m_freeHead;
    m_freeHead = head;
    head = next;
  }
}

u32 CChainStore::FreeCount() const {
  u32 n = 0;
  for (u16 i = m_freeHead; i != 0; i = m_blocks[i].next)
    ++n;
  return n;
}

void CChain::Reset() {
  if (m_allocator && m_head)
    m_allocator->Free(m_head);
  m_head = 0;
  m_count = 0;
}

void CChain::Assign(const u16* values, u32 count) {
  Reset();
  for (u32 i = 0; i < count && i < 4; ++i)
    m_inline[i] = values[i];
  if (count > 4) {
    m_head = m_allocator->Alloc(count - 4);
    u16 block = m_head;
    for (u32 i = 4; i < count; ++i) {
      u32 slot = (i - 4) % 16;
      m_allocator->Block(block).values[slot] = values[i];
      if (slot == 15)
        block = m_allocator->Block(block).next;
    }
  }
  m_count = static_cast<u16>(count);
}

void CChain::MoveFrom(CChain* rhs) {
  ASSERT(rhs->m_allocator == m_allocator);
  if (rhs == this)
    return;
  Reset();
  std::memcpy(m_inline, rhs->m_inline, sizeof(m_inline));
  m_head = rhs->m_head;
  m_count = rhs->m_count;
  rhs->m_head = 0;
  rhs->m_count = 0;
}

// ---- box map ----

void CBoxMap::Init(CChainStore* store) {
  leaves.Init(store);
  m_block.reset(new u8[BLOCK_BYTES]);
  Reset();
}

void CBoxMap::Destroy() {
  leaves.Reset();
  m_block.reset();
}

void CBoxMap::Reset() {
  std::memset(m_block.get(), 0, BLOCK_BYTES);
  m_block[0] = 255;
  leafCount = 1;
  changeWord = 0;
  leaves.Reset();
}

void CBoxMap::ResetBoxes() {
  std::memset(m_block.get(), 0, TRI_BITS_OFFSET);
  m_block[0] = 255;
  leafCount = 1;
  changeWord = 0;
}

void CBoxMap::CopyFrom(CBoxMap* rhs) {
  ASSERT(rhs != this);
  leafCount = rhs->leafCount;
  std::memcpy(m_block.get(), rhs->m_block.get(), BLOCK_BYTES);
  changeWord = rhs->changeWord;
  leaves.MoveFrom(&rhs->leaves);
}

void CBoxMap::TakeChain(CBoxMap* rhs) {
  ASSERT(rhs != this);
  leaves.MoveFrom(&rhs->leaves);
}

void CBoxMap::SplitBox(u32 box) {
  ASSERT(BoxExists(box));
  ASSERT(box < SPLITTABLE_BOXES);
  m_block[1 + box / 2] = static_cast<u8>(m_block[1 + box / 2] | (0xF << (4 * (box % 2))));
  leafCount += 3;
  changeWord += (leafCount ^ box) | (box << 16);
}

void CBoxMap::SetAllSplit() {
  std::memset(m_block.get() + 1, 0xFF, BLOCK_BYTES - 1);
  leafCount = 1024;
  changeWord = 0xFFFFFFFF;
}

u32 CBoxMap::LeafContaining(u32 box) const {
  while (box != 0 && !BoxExists(box))
    box = (box - 1) / 4;
  return box;
}

void CBoxMap::BuildLeafList() {
  const TrnTableSet& t = TrnTables();
  u16 stack[4 * 6];
  u16 out[1024];
  u32 depth = 0, count = 0;
  stack[depth++] = 0;
  while (depth) {
    u16 box = stack[--depth];
    if (IsBoxSplit(box)) {
      u16 order[4];
      order[0] = static_cast<u16>(4 * box + 1 + t.boxStartOffset[box]);
      for (u32 i = 1; i < 4; ++i)
        order[i] = t.boxNext[order[i - 1]];
      for (u32 i = 4; i-- > 0;)
        stack[depth++] = order[i];
    } else {
      out[count++] = box;
    }
  }
  leaves.Assign(out, count);
}

bool CBoxMap::TriExists(u32 box, u32 node) const {
  return TriBit(TrnTables().boxBitOffset[box] + node);
}

bool CBoxMap::IsTriSplit(u32 box, u32 node) const {
  u32 s = TrnTables().boxSize[box];
  u32 nodeCount = 4 * s * s - 2;
  if (node >= nodeCount / 2 - 1)
    return false;
  return TriBit(TrnTables().boxBitOffset[box] + 2 * node + 2);
}

void CBoxMap::ResetTriangles(u32 box) {
  const TrnTableSet& t = TrnTables();
  u32 s = t.boxSize[box];
  u32 offset = t.boxBitOffset[box];
  u32 nodeCount = 4 * s * s - 2;
  u8* bits = m_block.get() + TRI_BITS_OFFSET;
  if (s == 1) {
    ASSERT(offset % 8 == 4 || offset % 8 == 0);
    ASSERT(nodeCount == 2);
    bits[offset / 8] = static_cast<u8>(bits[offset / 8] & ~(0xF << (offset % 8)));
  } else {
    // Leaf boxes of size 2 and more start on a byte and own whole bytes
    // (4s^2 bits); node count is 4s^2 - 2, the last two bits unused.
    std::memset(bits + offset / 8, 0, (4 * s * s) / 8);
  }
  SetTriBit(offset);
  SetTriBit(offset + 1);
}

// ---- box data ----

namespace {

struct Plane {
  float nx, ny, nz, d;
};

Plane PlaneThrough(const float* p0, const float* p1, const float* p2) {
  float ax = p1[0] - p0[0], ay = p1[1] - p0[1], az = p1[2] - p0[2];
  float bx = p2[0] - p0[0], by = p2[1] - p0[1], bz = p2[2] - p0[2];
  float nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
  float inv = 1.0f / std::sqrt(nx * nx + ny * ny + nz * nz);
  nx *= inv;
  ny *= inv;
  nz *= inv;
  return {nx, ny, nz, -(nx * p0[0] + ny * p0[1] + nz * p0[2])};
}

}  // namespace

void ComputeBoxErrors(const CTerrain* terrain, CChunk* chunk) {
  const TrnTableSet& t = TrnTables();
  const u32 baseX = chunk->x * 32, baseY = chunk->y * 32;
  for (u32 box = 0; box < SPLITTABLE_BOXES; ++box) {
    u32 s = t.boxSize[box];
    u32 ox = baseX + t.boxOrigin[box].x, oy = baseY + t.boxOrigin[box].y;
    float S = XY_DIST * static_cast<float>(s);
    float p0[3] = {0, 0, terrain->Height(ox, oy)};
    float p1[3] = {S, 0, terrain->Height(ox + s, oy)};
    float p2[3] = {0, -S, terrain->Height(ox, oy + s)};
    float p3[3] = {S, -S, terrain->Height(ox + s, oy + s)};
    Plane nw = PlaneThrough(p0, p1, p2);
    Plane se = PlaneThrough(p2, p1, p3);
    float sum = 0;
    for (u32 row = 0; row <= s; ++row) {
      for (u32 col = 0; col <= s; ++col) {
        const Plane& p = col + row <= s ? nw : se;
        float x = XY_DIST * static_cast<float>(col), y = -XY_DIST * static_cast<float>(row);
        float dist = p.nx * x + p.ny * y + p.nz * terrain->Height(ox + col, oy + row) + p.d;
        sum += dist * dist;
      }
    }
    float root = sum;
    MathFastSqrt(&root);
    float recip = static_cast<float>((s + 1) * (s + 1));
    MathFastRecip(&recip);
    u32 error = MathRoundToUnsigned(4.0f * root * recip);
    chunk->boxData->errors[box] = static_cast<u8>(error > 255 ? 255 : error);
  }
}

void ComputeBoxPeaks(const CTerrain* terrain, CChunk* chunk) {
  const TrnTableSet& t = TrnTables();
  const u32 baseX = chunk->x * 32, baseY = chunk->y * 32;
  float highest = -std::numeric_limits<float>::infinity();
  float lowest = std::numeric_limits<float>::infinity();
  float peakHeight[SPLITTABLE_BOXES];
  for (u32 box = 85; box < SPLITTABLE_BOXES; ++box) {
    u32 ox = t.boxOrigin[box].x, oy = t.boxOrigin[box].y;
    float best = std::numeric_limits<float>::infinity();
    u16 bestVertex = 0;
    for (u32 r = 0; r <= 2; ++r) {
      for (u32 c = 0; c <= 2; ++c) {
        float h = terrain->Height(baseX + ox + c, baseY + oy + r);
        // The lowest point is the highest ground: the least z.
        if (h < best) {
          best = h;
          bestVertex = TrnVertexNumber(ox + c, oy + r);
        }
        highest = h > highest ? h : highest;
        lowest = h < lowest ? h : lowest;
      }
    }
    chunk->boxData->peaks[box] = bestVertex;
    peakHeight[box] = best;
  }
  for (u32 box = 85; box-- > 0;) {
    u32 bestChild = 4 * box + 1;
    for (u32 k = 2; k <= 4; ++k)
      if (peakHeight[4 * box + k] < peakHeight[bestChild])
        bestChild = 4 * box + k;
    peakHeight[box] = peakHeight[bestChild];
    chunk->boxData->peaks[box] = chunk->boxData->peaks[bestChild];
  }
  chunk->highest = highest;
  chunk->lowest = lowest;
}

TrnNormal VertexNormal(const CTerrain* terrain, u32 x, u32 y) {
  const u32 w = terrain->dims.x, h = terrain->dims.y;
  float c = terrain->Height(x, y);
  float east = x < w ? terrain->Height(x + 1, y) : c;
  float west = x > 0 ? terrain->Height(x - 1, y) : c;
  float north = y > 0 ? terrain->Height(x, y - 1) : c;
  float south = y < h ? terrain->Height(x, y + 1) : c;
  return {(east - west) / XY_DIST, (north - south) / XY_DIST, -2.0f};
}

void BuildLodVertices(CTerrain* terrain, CChunk* chunk) {
  CUpdateMgr& update = *terrain->update;
  if (update.scratchChunk == TrnChunkCoord{chunk->x, chunk->y})
    return;
  const TrnTableSet& t = TrnTables();
  for (u32 r = 0; r <= 32; ++r) {
    for (u32 c = 0; c <= 32; ++c) {
      u32 x = chunk->x * 32 + c, y = chunk->y * 32 + r;
      TrnLodVertex& v = update.scratch[t.vertIndex[r * 33 + c]];
      v.pos[0] = chunk->west + XY_DIST * static_cast<float>(c);
      v.pos[1] = chunk->north - XY_DIST * static_cast<float>(r);
      v.pos[2] = terrain->Height(x, y);
      TrnNormal n = VertexNormal(terrain, x, y);
      v.normal[0] = n.x;
      v.normal[1] = n.y;
      v.normal[2] = n.z;
      v.uv[0] = t.texCoord[c];
      v.uv[1] = t.texCoord[r];
    }
  }
  update.scratchChunk = {chunk->x, chunk->y};
}

void BuildFullDetailMesh(CTerrain* terrain, CChunk* chunk) {
  CUpdateMgr& update = *terrain->update;
  update.fullDetail.reset(new TrnFullVertex[4096]());
  TrnNormal normals[33 * 33];
  for (u32 r = 0; r <= 32; ++r)
    for (u32 c = 0; c <= 32; ++c)
      normals[r * 33 + c] = VertexNormal(terrain, chunk->x * 32 + c, chunk->y * 32 + r);
  TrnFullVertex* v = update.fullDetail.get();
  for (u32 r = 0; r < 32; ++r) {
    for (u32 c = 0; c < 32; ++c) {
      for (u32 corner = 0; corner < 4; ++corner, ++v) {
        u32 cc = c + (corner & 1), rr = r + (corner >> 1);
        v->pos[0] = chunk->west + XY_DIST * static_cast<float>(cc);
        v->pos[1] = chunk->north - XY_DIST * static_cast<float>(rr);
        v->pos[2] = terrain->Height(chunk->x * 32 + cc, chunk->y * 32 + rr);
        const TrnNormal& n = normals[rr * 33 + cc];
        v->normal[0] = n.x;
        v->normal[1] = n.y;
        v->normal[2] = n.z;
        v->chunkUv[0] = static_cast<float>(cc) / 32.0f;
        v->chunkUv[1] = static_cast<float>(rr) / 32.0f;
      }
    }
  }
  TrnTexBlendHiChunk(terrain, {chunk->x, chunk->y}, update.fullDetail.get());
}

void BuildFullDetailIndices(u16* out) {
  for (u32 k = 0; k < 1024; ++k) {
    u16 b = static_cast<u16>(4 * k);
    const u16 tri[6] = {b, static_cast<u16>(b + 1), static_cast<u16>(b + 2),
                        static_cast<u16>(b + 2), static_cast<u16>(b + 1), static_cast<u16>(b + 3)};
    std::memcpy(out + 6 * k, tri, sizeof(tri));
  }
}

}  // namespace ITerrain
