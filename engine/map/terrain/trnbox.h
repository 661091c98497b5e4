// The chunk code's two small containers and the box data of a chunk.
//
// A chain is a list of 16-bit values: the first four inline, the rest in
// 34-byte blocks {next, 16 values} of a store shared by all chunks of a
// terrain (block 0 means none; at most 65535 blocks). A box map records which
// boxes of a chunk's quadtree are split (one bit per box 1..1364, so box i is
// split when the nibble of its four children is set) and which triangles of
// the leaf boxes' trees exist (4096 bits shared by the leaves), together
// with the leaf list in path order. Box data are per-box error bytes and
// lowest vertices computed from the height grid; geometry is the chunk's
// 33 x 33 level-of-detail vertices or its 4096-vertex full-detail mesh.
// Everything runs on the terrain's thread.
#pragma once

#include <memory>
#include <vector>

#include "base/rtl/types.h"

namespace ITerrain {

class CTerrain;
struct CChunk;

struct ChainBlock {
  u16 next;
  u16 values[16];
};

class CChainStore {
 public:
  static constexpr u32 MAX_BLOCKS = (1u << 16) - 1;

  void Init();
  void Destroy() { m_blocks.clear(); }
  // Links ceil(n / 16) blocks (recycled first) and returns the head.
  u16 Alloc(u32 n);
  void Free(u16 head);
  u32 Count() const { return static_cast<u32>(m_blocks.size()); }
  u32 FreeCount() const;
  ChainBlock& Block(u16 index) { return m_blocks[index]; }
  const ChainBlock& Block(u16 index) const { return m_blocks[index]; }

 private:
  std::vector<ChainBlock> m_blocks;
  u16 m_freeHead = 0;
};

class CChain {
 public:
  void Init(CChainStore* store) {
    m_allocator = store;
    m_head = 0;
    m_count = 0;
  }
  // Replaces the values.
  void Assign(const u16* values, u32 count);
  void Reset();
  // Takes over rhs's values and blocks; rhs is left empty.
  void MoveFrom(CChain* rhs);
  u32 Count() const { return m_count; }
  u16 Head() const { return m_head; }
  template <class F>
  void ForEach(F f) const {
    for (u32 i = 0; i < m_count && i < 4; ++i)
      f(m_inline[i]);
    u16 block = m_head;
    for (u32 i = 4; i < m_count; ++i) {
      u32 slot = (i - 4) % 16;
      f(m_allocator->Block(block).values[slot]);
      if (slot == 15)
        block = m_allocator->Block(block).next;
    }
  }

 private:
  CChainStore* m_allocator = nullptr;
  u16 m_inline[4] = {};
  u16 m_head = 0;
  u16 m_count = 0;
};

class CBoxMap {
 public:
  static constexpr u32 BLOCK_BYTES = 684;
  static constexpr u32 TRI_BITS_OFFSET = 172;

  void Init(CChainStore* store);
  void Destroy();
  // The root box alone, triangle bits cleared, no leaves.
  void Reset();
  // The root box alone; the triangle bits stay (predecimation rebuilds the
  // boxes, triangulation the triangles).
  void ResetBoxes();
  void CopyFrom(CBoxMap* rhs);
  void TakeChain(CBoxMap* rhs);

  bool BoxExists(u32 box) const {
    return box == 0 || ((m_block[1 + (box - 1) / 8] >> ((box - 1) % 8)) & 1);
  }
  bool IsBoxSplit(u32 box) const {
    return box < 341 && ((m_block[1 + box / 2] >> (4 * (box % 2))) & 0xF) != 0;
  }
  void SplitBox(u32 box);
  void SetAllSplit();
  u32 LeafContaining(u32 box) const;
  void BuildLeafList();

  bool TriBit(u32 bit) const { return (m_block[TRI_BITS_OFFSET + bit / 8] >> (bit % 8)) & 1; }
  void SetTriBit(u32 bit) {
    m_block[TRI_BITS_OFFSET + bit / 8] = static_cast<u8>(m_block[TRI_BITS_OFFSET + bit / 8] | (1u << (bit % 8)));
  }
  // Node n of the leaf box's tree is split (its children exist); nodes of
  // the last level never are.
  bool IsTriSplit(u32 box, u32 node) const;
  bool TriExists(u32 box, u32 node) const;
  // Clears a leaf box's triangle bits and sets its two roots.
  void ResetTriangles(u32 box);

  u32 leafCount = 1;
  CChain leaves;
  u32 changeWord = 0;
  const u8* Bits() const { return m_block.get(); }

 private:
  std::unique_ptr<u8[]> m_block;
};

// Box data and geometry of a chunk.
void ComputeBoxErrors(const CTerrain* terrain, CChunk* chunk);
void ComputeBoxPeaks(const CTerrain* terrain, CChunk* chunk);
struct TrnNormal {
  float x, y, z;
};
// Not normalised; border vertices use their own height for missing neighbours.
TrnNormal VertexNormal(const CTerrain* terrain, u32 x, u32 y);

// The level-of-detail vertex (format 0x105) and full-detail vertex (0xF05).
struct TrnLodVertex {
  float pos[3];
  float normal[3];
  float uv[2];
};
struct TrnFullVertex {
  float pos[3];
  float normal[3];
  float tileUv[3][2];
  float chunkUv[2];
};
static_assert(sizeof(TrnLodVertex) == 32 && sizeof(TrnFullVertex) == 56);

// Fills the update manager's scratch array with the chunk's 33 x 33 vertices
// in vertex-number order (nothing when it already holds this chunk).
void BuildLodVertices(CTerrain* terrain, CChunk* chunk);
// Positions, normals and chunk texture coordinates of the 4096 full-detail
// vertices (four per cell, NW NE SW SE), with the tile layer coordinates
// of the texture blend.
void BuildFullDetailMesh(CTerrain* terrain, CChunk* chunk);
// The full-detail index list: 2048 triangles.
void BuildFullDetailIndices(u16* out);

}  // namespace ITerrain
