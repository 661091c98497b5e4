// Animation keys and bone poses. A key track is keyCount s32 key times
// (model time units of 1/100000 s, strictly increasing) followed by
// keyCount values; a track has no keys or at least two. Tracks lie packed
// inside model file data, so values are read with byte copies.
//
// A bone's key block is u16 position, rotation and scale key counts followed
// by the three tracks (vector, quaternion x y z w, vector). A pose walks the
// bones in depth-first order on the world transform slot: each bone climbs
// its pop count of marks, multiplies its local transform (keys around the
// rest-pose pivot), then the translation -pivot, so every bone's transform
// maps rest-pose model coordinates. The keys are checked when the file is
// loaded; the asserts here guard the loader's promise.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"

// Bone flag bits.
constexpr u32 MDL_BONE_POPCOUNT_MASK = 0xFF;
constexpr u32 MDL_BONE_ACTIONPOINT_SHIFT = 8;
constexpr u32 MDL_BONE_ACTIONPOINT_MASK = 0x1F00;
constexpr u32 MDL_BONE_LIGHT = 0x4000000;
constexpr u32 MDL_BONE_ANCESTOR_ONLY = 0x10000000;
constexpr u32 MDL_BONE_BILLBOARD = 0x40000000;
constexpr u32 MDL_BONE_BILLBOARD_UPRIGHT = 0x80000000;

struct MdlQuat {
  float x, y, z, w;
};

// One bone of a skeleton: pivot, flags and the key block (null: no keys).
struct MdlBone {
  Coord3f pivot;
  u32 flags;
  const u8* keys;
};

u32 AnimKeyIndex(const u8* times, u32 keyCount, s32 time);
float AnimKeyFraction(const u8* times, u32 keyCount, s32 time, u32* index);
// track: the key times followed by the values.
void AnimVectorAt(const u8* track, u32 keyCount, s32 time, Coord3f* out);
void AnimRotationAt(const u8* track, u32 keyCount, s32 time, MdlQuat* out);
void QuatBlend(const MdlQuat& a, const MdlQuat& b, float t, MdlQuat* out);
// Rows {m0, m1, m2, translation}, as GrTransformMultiplyAxes takes them.
void QuatToMatrix(const MdlQuat& q, const Coord3f& translation, GrRow rows[3]);
void QuatBlendToMatrix(const MdlQuat& a, const MdlQuat& b, float t, GrRow rows[3]);

// Bytes of a key block with the given counts.
inline u32 AnimKeyBlockBytes(u32 positions, u32 rotations, u32 scales) {
  return 6 + 16 * positions + 20 * rotations + 16 * scales;
}

// Multiplies the slot by the bone's local transform at the time.
void BoneApplyKeys(u32 slot, s32 time, const MdlBone& bone);
// The same for a blend of two sequences; weight is the weight of b.
void BoneApplyBlended(u32 slot, s32 timeA, s32 timeB, float weight, const MdlBone& a,
                      const MdlBone& b);

// Poses a bone table on the world slot, whose top must be the instance's
// world transform, and writes one world transform per bone that is not
// ancestor-only into `transforms` (its count returned). bonesB and timeB
// are the blending sequence's, used when weight is not 0. The final pop
// count closes the marks the bones left open.
u32 MdlAnimPoseBones(const MdlBone* bonesA, const MdlBone* bonesB, u32 boneCount, s32 timeA,
                     s32 timeB, float weight, u32 finalPopCount, GrMatrix* transforms);
