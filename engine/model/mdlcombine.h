// Bone table compaction for combined skeletons. Bones are stored depth
// first; each bone's flags word carries in its low byte the number of
// transform stack marks to climb before it is applied (its pop count), and
// the skeleton carries the marks still open after the last bone (its final
// depth). This derives both from the bones' parents.
#pragma once

#include "base/rtl/types.h"

// parents: per bone its parent as a 1-based bone index, 0 for a root; every
// parent must come before its children. False (nothing written) when a
// parent is not an ancestor on the walk or a count passes 255.
bool MdlCombineBonePopCounts(const u32* parents, u32 boneCount, u8* popCounts, u32* finalDepth);

// Model combining: composite characters are put together from one skeleton
// and several geometry files made for it. MdlCombine merges the geometry
// records into one geometry that draws like an ordinary model: one geoset
// per distinct material (and visibility track) instead of one per piece,
// vertex groups shared across pieces, vertices on the seams between pieces
// welded (same position, normal and bones), only the bones something uses
// kept in the skeleton, and visibility lists and key points rebuilt for the
// result. The result is written in the bloated geometry layout and parsed,
// so the model build makes its graphics objects as for any file.
//
// A file whose model or visibility signature differs from the skeleton's is
// skipped (result 0). A file that breaks the rules a combined model needs
// (lights, lightnings or streaks; geosets without group indices or
// normals; group tables, bones, seams, material, texture or material file
// indices out of range; clouds whose emitter or obstacle runs pass the
// file's or whose scale is negative; cloth records that run past their
// section; binary texture transform references not one per texture) is
// skipped with the line "Model: cannot combine
// '<name>' (<reason>)". Binary materials combine by material file (joined
// to the file's folder), textures, constants and transform references;
// the skeleton keeps only the texture transform animations a combined
// stage or binary texture names. Clouds join the combo set of their
// material and visibility with their runs of emitters and obstacles; each
// emitter becomes an action point of its bone, sorted in with the key
// points. Cloths join theirs too, their group and collider bones turned
// into skin matrices. Otherwise its result is its geometry class
// flags. With geometry flag 0x10 on the destination, a piece whose material
// takes a blit slot that is empty is dropped.
struct MdlGeometry;
struct MdlSkeleton;

constexpr u32 MDL_COMBINE_BLIT_SLOTS = 6;

struct MdlCombineFile {
  const char16_t* name;  // the file's path or archive pseudo-name
  const MdlGeometry* geometry;
};

// dest is empty but for its geometryFlags; skeleton is the instance's own
// copy and is rewritten (bones compacted, key points sorted by bone);
// skeletonName names it in messages. blitSet tells which of the six blit
// slots have a texture. results gets one word per file. The lineage records
// (the instance's own copies too) get the same compacted bone table, each
// keeping its key blocks; one whose bone count differs from the skeleton's
// fails the combine (every result 0, dest empty).
void MdlCombine(MdlGeometry* dest, u32 count, const MdlCombineFile* files,
                const char16_t* skeletonName, MdlSkeleton* skeleton,
                const bool blitSet[MDL_COMBINE_BLIT_SLOTS], u32* results, u32 lineageCount = 0,
                MdlSkeleton* const* lineage = nullptr);
