#include "engine/model/mdlanim.h"

#include <cmath>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlview.h"

namespace {

s32 TimeAt(const u8* times, u32 index) {
  return static_cast<s32>(ByteGet32(times + 4 * index));
}

// lo with times[lo] <= time < times[lo + 1], for times[0] <= time < times[last].
u32 Bisect(const u8* times, u32 keyCount, s32 time) {
  u32 lo = 0, hi = keyCount - 1;
  while (hi - lo >= 2) {
    u32 mid = lo + (hi - lo) / 2;
    if (time < TimeAt(times, mid))
      hi = mid;
    else
      lo = mid;
  }
  return lo;
}

Coord3f VectorAt(const u8* values, u32 index) {
  const u8* p = values + 12 * index;
  return {ByteGetFloat(p), ByteGetFloat(p + 4), ByteGetFloat(p + 8)};
}

MdlQuat QuatAt(const u8* values, u32 index) {
  const u8* p = values + 16 * index;
  return {ByteGetFloat(p), ByteGetFloat(p + 4), ByteGetFloat(p + 8), ByteGetFloat(p + 12)};
}

// The three tracks of a key block.
struct KeyBlock {
  u32 positions, rotations, scales;
  const u8* positionTrack;
  const u8* rotationTrack;
  const u8* scaleTrack;
};

KeyBlock Tracks(const MdlBone& bone) {
  KeyBlock k{};
  if (!bone.keys)
    return k;
  k.positions = ByteGet16(bone.keys);
  k.rotations = ByteGet16(bone.keys + 2);
  k.scales = ByteGet16(bone.keys + 4);
  k.positionTrack = bone.keys + 6;
  k.rotationTrack = k.positionTrack + 16 * k.positions;
  k.scaleTrack = k.rotationTrack + 20 * k.rotations;
  return k;
}

// A billboard bone turns toward the camera: the world slot is multiplied by
// the top model view's axes, the upright set (about the vertical only) when
// the bone asks for it.
void BoneApplyBillboard(u32 flags) {
  const ModelView& view = ModelTopView();
  const GrRow* axes = (flags & MDL_BONE_BILLBOARD_UPRIGHT) ? view.upright : view.billboard;
  GrTransformMultiplyAxes(GR_TRANSFORM_WORLD, axes[0], axes[1], axes[2]);
}

void MultiplyQuat(u32 slot, const MdlQuat& q, const Coord3f& translation) {
  GrRow rows[3];
  QuatToMatrix(q, translation, rows);
  GrTransformMultiplyAxes(slot, rows[0], rows[1], rows[2]);
}

}  // namespace

u32 AnimKeyIndex(const u8* times, u32 keyCount, s32 time) {
  ASSERT(keyCount >= 2);
  if (time >= TimeAt(times, keyCount - 1))
    return keyCount - 1;
  return Bisect(times, keyCount, time);
}

float AnimKeyFraction(const u8* times, u32 keyCount, s32 time, u32* index) {
  ASSERT(keyCount >= 2);
  if (TimeAt(times, 0) >= time) {
    *index = 0;
    return 0;
  }
  if (time >= TimeAt(times, keyCount - 1)) {
    *index = keyCount - 2;
    return 1;
  }
  u32 lo = Bisect(times, keyCount, time);
  s32 t0 = TimeAt(times, lo);
  s32 t1 = TimeAt(times, lo + 1);
  ASSERTMSG(t1 > t0, "keyTimes[lo+1]>keyTimes[lo]");
  *index = lo;
  return static_cast<float>(time - t0) / static_cast<float>(t1 - t0);
}

void AnimVectorAt(const u8* track, u32 keyCount, s32 time, Coord3f* out) {
  u32 lo;
  float f = AnimKeyFraction(track, keyCount, time, &lo);
  const u8* values = track + 4 * keyCount;
  Coord3f a = VectorAt(values, lo);
  Coord3f b = VectorAt(values, lo + 1);
  *out = {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)};
}

void AnimRotationAt(const u8* track, u32 keyCount, s32 time, MdlQuat* out) {
  u32 lo;
  float f = AnimKeyFraction(track, keyCount, time, &lo);
  const u8* values = track + 4 * keyCount;
  QuatBlend(QuatAt(values, lo), QuatAt(values, lo + 1), f, out);
}

void QuatBlend(const MdlQuat& a, const MdlQuat& b, float t, MdlQuat* out) {
  float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  float s = dot >= 0 ? t : -t;
  float u = 1 - t;
  MdlQuat r{u * a.x + s * b.x, u * a.y + s * b.y, u * a.z + s * b.z, u * a.w + s * b.w};
  float n = r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w;
  float k;
  if (n >= 0.9f && n <= 1.1f) {
    // One Newton step of the inverse square root from the estimate A / 2.
    float A = 3 - n;
    k = A * (12 - n * A * A) * 0.0625f;
  } else {
    k = 1 / std::sqrt(n);
  }
  *out = {k * r.x, k * r.y, k * r.z, k * r.w};
}

void QuatToMatrix(const MdlQuat& q, const Coord3f& t, GrRow rows[3]) {
  float x = q.x, y = q.y, z = q.z, w = q.w;
  rows[0] = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), t.x};
  rows[1] = {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), t.y};
  rows[2] = {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), t.z};
}

void QuatBlendToMatrix(const MdlQuat& a, const MdlQuat& b, float t, GrRow rows[3]) {
  MdlQuat q;
  QuatBlend(a, b, t, &q);
  QuatToMatrix(q, {0, 0, 0}, rows);
}

void BoneApplyKeys(u32 slot, s32 time, const MdlBone& bone) {
  KeyBlock k = Tracks(bone);
  Coord3f t = bone.pivot;
  if (k.positions) {
    Coord3f p;
    AnimVectorAt(k.positionTrack, k.positions, time, &p);
    t = {t.x + p.x, t.y + p.y, t.z + p.z};
  }
  if (k.rotations) {
    MdlQuat q;
    AnimRotationAt(k.rotationTrack, k.rotations, time, &q);
    MultiplyQuat(slot, q, t);
  } else {
    GrTransformTranslate(slot, t);
  }
  if (bone.flags & (MDL_BONE_BILLBOARD | MDL_BONE_BILLBOARD_UPRIGHT))
    BoneApplyBillboard(bone.flags);
  if (k.scales) {
    Coord3f s;
    AnimVectorAt(k.scaleTrack, k.scales, time, &s);
    GrTransformScale(slot, s);
  }
}

void BoneApplyBlended(u32 slot, s32 timeA, s32 timeB, float w, const MdlBone& a,
                      const MdlBone& b) {
  KeyBlock ka = Tracks(a);
  KeyBlock kb = Tracks(b);
  Coord3f t = a.pivot;
  if (ka.positions) {
    Coord3f p;
    AnimVectorAt(ka.positionTrack, ka.positions, timeA, &p);
    t = {t.x + (1 - w) * p.x, t.y + (1 - w) * p.y, t.z + (1 - w) * p.z};
  }
  if (kb.positions) {
    Coord3f p;
    AnimVectorAt(kb.positionTrack, kb.positions, timeB, &p);
    t = {t.x + w * p.x, t.y + w * p.y, t.z + w * p.z};
  }
  if (ka.rotations || kb.rotations) {
    MdlQuat qa{0, 0, 0, 1}, qb{0, 0, 0, 1}, q;
    if (ka.rotations)
      AnimRotationAt(ka.rotationTrack, ka.rotations, timeA, &qa);
    if (kb.rotations)
      AnimRotationAt(kb.rotationTrack, kb.rotations, timeB, &qb);
    QuatBlend(qa, qb, w, &q);
    MultiplyQuat(slot, q, t);
  } else {
    GrTransformTranslate(slot, t);
  }
  if (a.flags & (MDL_BONE_BILLBOARD | MDL_BONE_BILLBOARD_UPRIGHT))
    BoneApplyBillboard(a.flags);
  if (ka.scales || kb.scales) {
    Coord3f sa{1, 1, 1}, sb{1, 1, 1};
    if (ka.scales)
      AnimVectorAt(ka.scaleTrack, ka.scales, timeA, &sa);
    if (kb.scales)
      AnimVectorAt(kb.scaleTrack, kb.scales, timeB, &sb);
    GrTransformScale(slot, {(1 - w) * sa.x + w * sb.x, (1 - w) * sa.y + w * sb.y,
                            (1 - w) * sa.z + w * sb.z});
  }
}

u32 MdlAnimPoseBones(const MdlBone* bonesA, const MdlBone* bonesB, u32 boneCount, s32 timeA,
                     s32 timeB, float weight, u32 finalPopCount, GrMatrix* transforms) {
  u32 k = 0;
  for (u32 i = 0; i < boneCount; ++i) {
    const MdlBone& a = bonesA[i];
    GrTransformDiscardPushes(GR_TRANSFORM_WORLD, a.flags & MDL_BONE_POPCOUNT_MASK);
    if (weight != 0)
      BoneApplyBlended(GR_TRANSFORM_WORLD, timeA, timeB, weight, a, bonesB[i]);
    else
      BoneApplyKeys(GR_TRANSFORM_WORLD, timeA, a);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {-a.pivot.x, -a.pivot.y, -a.pivot.z});
    // The graphics model takes these through GrModelSetWorldTransform once
    // model objects exist; here they are handed back to the caller.
    if (!(a.flags & MDL_BONE_ANCESTOR_ONLY))
      transforms[k++] = *GrTransformGetTop(GR_TRANSFORM_WORLD);
  }
  if (finalPopCount)
    GrTransformPop(GR_TRANSFORM_WORLD, finalPopCount);
  return k;
}
