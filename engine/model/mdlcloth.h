// Cloth data: the decoder of stripped cloth records into bloated ones, the
// simulation edges of a cloth mesh and the connectivity check of its
// reduced level. The first lockCount vertices are locked
// (pinned to the skeleton); the others are free and simulated. Vertices
// start with their position (three f32).
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "engine/services/meshreduce/meshreduceadj.h"

// Appends every triangle edge (and, with the bend switch, every edge across
// two triangles that share an edge) with at least one free vertex, as
// (smaller, larger) pairs in first-seen order, and its rest length. False
// when an edge's length is 0.001 or less or not finite, or an index is not
// below the vertex count (the cloth is then refused).
bool IMdlDecompClothEdges(u32 vertexCount, u32 vertexSize, const void* vertices, u32 indexCount,
                          const u16* indices, u32 lockCount, const MeshReduceAdjacency& adjacency,
                          bool bend, std::vector<u16>* edges, std::vector<float>* restLengths);

// Where the parts other steps rewrite lie in one bloated cloth record (its
// 46-byte head, then its arrays), as byte offsets from the record's start.
struct MdlClothLayout {
  u32 groupCount, transformTotal, colliderCount;
  u64 groupCounts, transforms, colliders;  // u32 each; u32 each; 36 bytes each (word 0 a bone)
  u64 bytes;                               // the whole record
};
// False when the head's counts disagree (more locked or level 1 vertices
// than vertices) or the arrays run past `left` bytes.
bool MdlClothRecordLayout(const u8* at, u64 left, MdlClothLayout* out);

// True when every locked vertex is used and every edge of the mesh can be
// reached from a locked vertex; otherwise logs the first unreachable edge
// ("Cloth edge (a, b) is not connected to a locked vertex.") and refuses.
bool MdlClothValidate(u32 vertexCount, u32 indexCount, const u16* indices, u32 lockCount);

// Decodes a stripped cloth section ({u32 byte count, u32 record count},
// then the records; section points at that head and the section ends at
// end) and appends one bloated record per stripped one to out (without the
// section head, which the caller writes). Each bloated record keeps the full
// mesh as level 0 and, unless the cloth is fully locked or asks for level 0
// only, a reduced level 1 over a prefix of its reordered vertices, with
// barycentric attachments of the vertices level 1 drops. A level 1 that the
// connectivity check refuses is dropped (flag 0x02). False, with a log line,
// when a record runs past the end or breaks the cloth rules (an index not
// below the vertex count, a vertex neither locked nor used, a soft lock on a
// locked vertex, an edge of length 0.001 or less).
bool IMdlDecompCloth(const u8* section, const u8* end, std::vector<u8>* out);
