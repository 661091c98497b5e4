#include "engine/model/mdltracks.h"

#include <array>
#include <cstring>

#include "base/rtl/bytes.h"
#include "base/rtl/log.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grmatconst.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlanim.h"
#include "engine/model/mdlbytes.h"
#include "engine/model/mdlconvert.h"
#include "engine/model/mdlmaterials.h"

namespace {

constexpr u32 STAGE_COLOR_ARGS = 0x20 | 0x40;  // converted stage flags of an animated colour
constexpr u32 CONST_SEQUENCE_TIME = 0x1;
constexpr u32 CONST_KIND_SCALAR = 0x2;
constexpr u32 CONST_KIND_COLOR = 0x4;
constexpr u32 VIS_SUBMODEL = 0;
constexpr u32 VIS_LIGHT = 1;
constexpr u32 VIS_CLOUD = 2;
constexpr u32 VIS_ACTION_POINT = 3;
constexpr u32 VIS_CLOTH = 4;
constexpr u32 VIS_SUBMODEL_TOO = 5;


constexpr u32 NO_TEX_ANIM = 0xFFFFFFFF;

// 0-based index of the first texture animation with the hash, NO_TEX_ANIM
// for hash 0 or none (a reference that finds nothing takes transform 0).
u32 FindTexAnim(const MdlSkeleton& k, u32 hash) {
  for (u32 a = 0; hash && a < k.texAnims.Count(); ++a)
    if (k.texAnims[a].hash == hash)
      return a;
  return NO_TEX_ANIM;
}

// A texture transform reference the geometry cannot honour: logged, and the
// stage or texture keeps the transform it was given.
void LogTransformFault(const ModelInstance* inst, const char* what) {
  LogPrintf(2, u"Model: '%s' %S", MdlPrintableName(inst->geom->name.c_str()).c_str(), what);
}

// 1-based number of the first track with the hash, 0 for hash 0 or none.
u32 FindTrack(const TArray<MdlTrack>& tracks, u32 hash) {
  if (!hash)
    return 0;
  for (u32 i = 0; i < tracks.Count(); ++i)
    if (tracks[i].hash == hash)
      return i + 1;
  return 0;
}

// The skeleton of the current sequence: the model's own, or the lineage
// record of a sequence borrowed from a merged animation file.
const MdlSkeleton& SequenceSkeleton(const ModelInstance* inst) {
  return inst->skel->SequenceSkeleton(inst->current.seq);
}

// Interpolates `components` floats of a vector track.
void VectorAt(const u8* times, u32 keyCount, u32 components, s32 time, float* out) {
  u32 lo;
  const float f = AnimKeyFraction(times, keyCount, time, &lo);
  const u8* values = times + 4ull * keyCount;
  for (u32 c = 0; c < components; ++c) {
    const float a = ByteGetFloat(values + 4ull * (components * lo + c));
    const float b = ByteGetFloat(values + 4ull * (components * (lo + 1) + c));
    out[c] = a + f * (b - a);
  }
}

// The track table a constant's flags choose.
const TArray<MdlTrack>& ConstantTable(const MdlSkeleton& k, u32 flags) {
  switch (flags & (CONST_KIND_SCALAR | CONST_KIND_COLOR)) {
    case CONST_KIND_COLOR:
      return k.colorTracks;
    case CONST_KIND_SCALAR:
      return k.scalarTracks;
    case CONST_KIND_SCALAR | CONST_KIND_COLOR:
      return k.byteTracks;
    default:
      return k.vectorTracks;
  }
}

// The four-float value of animated constant c.
void ConstantValue(const ModelInstance* inst, u32 c, float v[4]) {
  const MdlGeometry& g = inst->geom->data;
  const MdlSkeleton& k = SequenceSkeleton(inst);
  const u32 flags = ByteGet32(g.binaryConstFlags + 4 * c);
  const TArray<MdlTrack>& table = ConstantTable(k, flags);
  const u32 number = inst->geom->constantTracks[c];
  v[0] = v[1] = v[2] = v[3] = 0;
  if (!number || number > table.Count() || !table[number - 1].keyCount)
    return;
  const MdlTrack& t = table[number - 1];
  const s32 time = ModelTrackTime(t, flags & CONST_SEQUENCE_TIME, inst->current.time);
  switch (flags & (CONST_KIND_SCALAR | CONST_KIND_COLOR)) {
    case CONST_KIND_COLOR: {
      u8 colour[4];
      AnimColorAt(t, time, 1.0f, colour);
      v[0] = colour[2] / 255.0f, v[1] = colour[1] / 255.0f, v[2] = colour[0] / 255.0f;
      v[3] = colour[3] / 255.0f;
      break;
    }
    case CONST_KIND_SCALAR:
      VectorAt(t.times, t.keyCount, 1, time, v);
      v[1] = v[2] = v[3] = v[0];
      break;
    case CONST_KIND_SCALAR | CONST_KIND_COLOR: {
      u32 lo;
      const float f = AnimKeyFraction(t.times, t.keyCount, time, &lo);
      const u8* b = t.times + 4ull * t.keyCount + lo;
      v[0] = v[1] = v[2] = v[3] = float(s32(f * float(s32(b[1]) - b[0]) + float(b[0]))) / 255.0f;
      break;
    }
    default:
      VectorAt(t.times, t.keyCount, 4, time, v);
      break;
  }
}

void SetSubmodelEnabled(ModelInstance* inst, u32 submodel, bool on) {
  u32 count = 0;
  IGrModelGetSubmodels(IGrModelFromHandle(inst->grModel), &count);
  if (submodel >= count)
    return;
  GrModelSetSubmodelEnabled(inst->grModel, submodel, on);
  if (inst->effectModel && (inst->flags & MDLI_EFFECT_MODEL_BONES))
    GrModelSetSubmodelEnabled(inst->effectModel, submodel, on);
}

// The objects of visibility list `list` of the geometry, switched on or off.
void SwitchObjects(ModelInstance* inst, u32 list, bool on) {
  const MdlGeometry& g = inst->geom->data;
  if (list >= g.visGroupCount)
    return;
  const u8* at = g.visGroups;
  for (u32 i = 0; i < list; ++i) at += 4 + 8ull * ByteGet32(at);
  const u32 count = ByteGet32(at);
  for (u32 k = 0; k < count; ++k) {
    const u32 type = ByteGet32(at + 4 + 8 * k);
    const u32 index = ByteGet32(at + 8 + 8 * k);
    switch (type) {
      case VIS_SUBMODEL:
      case VIS_SUBMODEL_TOO:
        SetSubmodelEnabled(inst, index, on);
        break;
      case VIS_LIGHT:
        if (index < inst->lights.size()) {
          if (on)
            GrLightEnable(inst->lights[index]);
          else
            GrLightDisable(inst->lights[index]);
        }
        break;
      case VIS_CLOUD:
        if (index < inst->cloudEnabled.size())
          inst->cloudEnabled[index] = on;
        break;
      case VIS_ACTION_POINT:
        if (index < inst->actionPoints.size())
          inst->actionPoints[index].visible = on;
        break;
      case VIS_CLOTH:
        if (index < inst->cloths.size())
          SetSubmodelEnabled(inst, g.geosets.Count() + u32(inst->clouds.size()) + index, on);
        break;
      default:  // the parse refuses other types
        break;
    }
  }
}

}  // namespace

void ModelResolveTracks(ModelInstance* inst) {
  ModelGeometryRecord* rec = inst->geom;
  if (rec->tracksResolved)
    return;
  rec->tracksResolved = true;
  const MdlGeometry& g = rec->data;
  const MdlSkeleton& k = inst->skel->data;
  const u32 mtlCount = g.layeredMtlCount + g.binaryMtlCount;
  rec->mtlColorTracks.assign(mtlCount, 0);
  rec->mtlFlags2.assign(mtlCount, 0);
  u32 stage = 0;
  for (u32 m = 0; m < g.layeredMtlCount; ++m) {
    const u8* r = g.layeredMtls + 8 * m;
    u32 word0 = 0, word1 = 0;
    MdlConvertMaterialFlags(r[0], &word0, &word1);
    for (u32 s = 0; s < r[7]; ++s, ++stage)
      if (MdlConvertStageFlags(ByteGet16(g.stageFlags + 2 * stage)) & STAGE_COLOR_ARGS)
        word1 |= MDL_MTL2_COLOR_ANIMATED;
    rec->mtlFlags2[m] = word1;
    rec->mtlColorTracks[m] = FindTrack(k.colorTracks, ByteGet32(r + 2));
  }
  for (u32 m = 0; m < g.binaryMtlCount; ++m) {
    const u8* r = g.binaryMtls + 9 * m;
    u32 word0 = 0, word1 = 0;
    MdlConvertMaterialFlags(r[0], &word0, &word1);
    rec->mtlFlags2[g.layeredMtlCount + m] = word1;
    rec->mtlColorTracks[g.layeredMtlCount + m] = FindTrack(k.colorTracks, ByteGet32(r + 2));
  }
  rec->constantTracks.assign(g.binaryConstCount, 0);
  rec->constantKeys.assign(g.binaryConstCount, 0);
  const char* name = reinterpret_cast<const char*>(g.binaryConstNames);
  for (u32 c = 0; c < g.binaryConstCount; ++c) {
    const u32 flags = ByteGet32(g.binaryConstFlags + 4 * c);
    rec->constantTracks[c] = FindTrack(ConstantTable(k, flags), ByteGet32(g.binaryConstHashes + 4 * c));
    rec->constantKeys[c] = GrMaterialConstRegister1(name);  // the parse found every name's end
    name += std::strlen(name) + 1;
  }
  // Texture transforms: the skeleton's animations first, then the reserved
  // identity (geometry flag 0x4) and projection (0x8) transforms.
  const u32 animCount = k.texAnims.Count();
  const u32 identity = animCount;
  const u32 projection = animCount + ((g.geometryFlags & MDL_GEOMETRY_FLAG_RESERVE_IDENTITY) ? 1 : 0);
  rec->stageTexTransforms.assign(g.layeredStageCount, 0);
  for (u32 s = 0; s < g.layeredStageCount; ++s) {
    const u32 hash = ByteGet32(g.stageTexAnims + 4 * s);
    const u32 a = FindTexAnim(k, hash);
    if (s8(g.stageSources[s]) >= 0) {
      rec->stageTexTransforms[s] = a == NO_TEX_ANIM ? 0 : a;
      continue;
    }
    // A projected stage: with its transform flag it projects through the
    // animation it names, which is marked for the centre-and-flip step;
    // otherwise it takes the transform after the animations. A name the
    // skeleton lacks marks nothing (the skeleton is shared by every user of
    // the file) and leaves the stage on transform 0.
    if (MdlConvertStageFlags(ByteGet16(g.stageFlags + 2 * s)) & GR_TEXFLAG_TRANSFORM) {
      if (a != NO_TEX_ANIM) {
        inst->skel->data.texAnims[a].flags |= MDL_TEXANIM_PROJECTED;
        rec->stageTexTransforms[s] = a;
      } else {
        LogTransformFault(inst, "projects through a texture animation the skeleton lacks");
      }
    } else {
      if (hash)
        LogTransformFault(inst, "projects a stage that names a texture animation");
      rec->stageTexTransforms[s] = projection;
    }
  }
  // Binary texture references: the animation a hash names, else a reserved
  // transform (the projection with flag bit 0, the identity without).
  rec->binaryRefTransforms.assign(g.binaryRefCount, 0);
  for (u32 r = 0; r < g.binaryRefCount; ++r) {
    const u32 hash = ByteGet32(g.binaryRefHashes + 4 * r);
    const bool projected = ByteGet32(g.binaryRefHashes - 4ull * g.binaryRefCount + 4 * r) & 1;
    if (hash) {
      const u32 a = FindTexAnim(k, hash);
      rec->binaryRefTransforms[r] = a == NO_TEX_ANIM ? 0 : a;
    } else if (projected) {
      if (!(g.geometryFlags & MDL_GEOMETRY_FLAG_RESERVE_PROJECTION))
        LogTransformFault(inst, "projects a binary texture without a reserved projection");
      rec->binaryRefTransforms[r] = projection;
    } else {
      if (!(g.geometryFlags & MDL_GEOMETRY_FLAG_RESERVE_IDENTITY))
        LogTransformFault(inst, "names a reserved identity transform it does not reserve");
      rec->binaryRefTransforms[r] = identity;
    }
  }
}

void ModelSetReservedTransforms(ModelInstance* inst) {
  const u32 geometryFlags = inst->geom->data.geometryFlags;
  u32 n = inst->skel->data.texAnims.Count();
  if (geometryFlags & MDL_GEOMETRY_FLAG_RESERVE_IDENTITY) {
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    GrModelSetTextureTransform(inst->grModel, n++);
  }
  if (geometryFlags & MDL_GEOMETRY_FLAG_RESERVE_PROJECTION) {
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, {0.5f, 0.5f, 0});
    GrTransformScale(GR_TRANSFORM_TEXTURE, {0.5f, -0.5f, 1});
    GrModelSetTextureTransform(inst->grModel, n);
  }
}

bool ModelMaterialColorRamp(const ModelInstance* inst, u32 material, std::vector<float>* times,
                            std::vector<u32>* colours) {
  const ModelGeometryRecord& rec = *inst->geom;
  const u32 number = material < rec.mtlColorTracks.size() ? rec.mtlColorTracks[material] : 0;
  // The numbers were resolved against the skeleton of the geometry's first
  // instance; another skeleton may hold fewer tracks.
  if (!number || number > inst->skel->data.colorTracks.Count())
    return false;
  const MdlTrack& t = inst->skel->data.colorTracks[number - 1];
  if (!t.keyCount)
    return false;
  times->resize(t.keyCount);
  colours->resize(t.keyCount);
  for (u32 k = 0; k < t.keyCount; ++k) {
    (*times)[k] = float(s32(ByteGet32(t.times + 4 * k))) * 0.00001f;
    (*colours)[k] = ByteGet32(t.times + 4ull * t.keyCount + 4 * k);
  }
  return true;
}

s32 ModelTrackTime(const MdlTrack& track, bool followsSequence, s32 sequenceTime) {
  if (followsSequence)
    return sequenceTime;
  const s32 first = s32(ByteGet32(track.times));
  const s32 last = s32(ByteGet32(track.times + 4ull * (track.keyCount - 1)));
  const s64 length = s64(last) - first;
  if (length <= 0)
    return 0;
  const s64 t = s64(ModelTimeNow()) % length;
  return s32(t < 0 ? t + length : t);
}

void AnimColorAt(const MdlTrack& track, s32 time, float x, u8 out[4]) {
  u32 lo;
  const float f = AnimKeyFraction(track.times, track.keyCount, time, &lo);
  const u8* a = track.times + 4ull * track.keyCount + 4ull * lo;
  const u8* b = a + 4;
  for (u32 c = 0; c < 3; ++c) out[c] = u8(s32(f * float(s32(b[c]) - a[c]) + float(a[c])));
  out[3] = u8(s32(x * (f * float(s32(b[3]) - a[3]) + float(a[3]))));
}

void ModelColorTrackAt(const MdlSkeleton& skel, u32 number, bool followsSequence,
                       s32 sequenceTime, float x, u8 out[4]) {
  if (number && number <= skel.colorTracks.Count() && skel.colorTracks[number - 1].keyCount) {
    const MdlTrack& track = skel.colorTracks[number - 1];
    AnimColorAt(track, ModelTrackTime(track, followsSequence, sequenceTime), x, out);
    return;
  }
  out[0] = out[1] = out[2] = 255;
  out[3] = u8(s32(x * 255));
}

void ModelAnimateColors(ModelInstance* inst) {
  if (!(inst->flags & (MDLI_MATERIALS_DIRTY | MDLI_COLOR_TRACKS)) || !inst->geom->tracksResolved)
    return;
  const float x = inst->appliedOpacity * (1.0f / 255);
  const u8 tint[4] = {u8(s32(inst->tint[2] * 255)), u8(s32(inst->tint[1] * 255)),
                      u8(s32(inst->tint[0] * 255)), inst->appliedOpacity};
  const bool pending = inst->flags & MDLI_MATERIALS_DIRTY;
  inst->flags &= ~MDLI_MATERIALS_DIRTY;
  if (inst->flags & MDLI_PARTIAL_KEEPS_SET0)
    return;
  const MdlSkeleton& k = SequenceSkeleton(inst);
  const MdlGeometry& g = inst->geom->data;
  const ModelGeometryRecord& rec = *inst->geom;
  const u32 geosets = g.geosets.Count();
  const u32 clouds = geosets + u32(inst->clouds.size());
  const u32 cloths = clouds + u32(inst->cloths.size());
  const u32 lightnings = cloths + u32(inst->lightnings.size());
  for (u32 i = 0; i < lightnings && i < inst->componentMaterials.size(); ++i) {
    const u32 m = inst->componentMaterials[i];
    const u32 flags2 = rec.mtlFlags2[m];
    u32 track = rec.mtlColorTracks[m];
    const bool cloudLike = (i >= geosets && i < clouds) || i >= cloths;
    if (cloudLike ? (flags2 & MDL_MTL2_COLOR_ANIMATED)
                  : (m < g.layeredMtlCount && g.layeredMtls[8 * m + 6] != 0))
      track = 0;
    u8 colour[4];
    if (track)
      ModelColorTrackAt(k, track, flags2 & MDL_MTL2_SEQUENCE_TIME, inst->current.time, x, colour);
    else if (pending)
      std::memcpy(colour, tint, 4);
    else
      continue;
    u32 packed;
    std::memcpy(&packed, colour, 4);
    GrModelSetSubmodelColor(inst->grModel, i, &packed);
  }
}

void ModelAnimateConstants(ModelInstance* inst) {
  if (!(inst->flags & MDLI_CONSTANT_TRACKS) || !inst->geom->tracksResolved)
    return;
  const MdlGeometry& g = inst->geom->data;
  if (!g.binaryConstCount)
    return;
  // The set drawn: the partial-opacity set while the model is see-through.
  // Each material's parameter range in it names the animated constants it
  // takes: a binary material's own, or those its override entry names.
  const bool set1 = !(inst->flags & MDLI_PARTIAL_KEEPS_SET0) && inst->appliedOpacity < 255;
  const ModelMaterialSet* set = inst->sharedSets[set1 ? 1 : 0];
  if (!set)
    return;
  static std::vector<std::array<float, 4>> s_values;  // frame thread only
  s_values.resize(g.binaryConstCount);
  for (u32 c = 0; c < g.binaryConstCount; ++c) ConstantValue(inst, c, s_values[c].data());
  for (u32 i = 0; i < inst->componentMaterials.size(); ++i) {
    const u32 m = inst->componentMaterials[i];
    if (m >= set->paramEnd.size())
      continue;
    for (u32 p = set->paramBegin[m]; p < set->paramEnd[m]; ++p) {
      const u32 c = set->params[p];
      if (c < g.binaryConstCount)
        GrModelSetSubmodelConstant(inst->grModel, i, inst->geom->constantKeys[c],
                                   s_values[c].data());
    }
  }
}

void ModelAnimateTextures(ModelInstance* inst, float w) {
  const MdlSkeleton& k = inst->skel->data;
  for (u32 i = 0; i < k.texAnims.Count(); ++i) {
    const MdlTexAnim& a = k.texAnims[i];
    const u32 translations = ByteGet16(a.keys), scales = ByteGet16(a.keys + 2);
    const u8* translationTrack = a.keys + 4;
    const u8* scaleTrack = translationTrack + 16ull * translations;
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    s32 t = inst->current.time;
    const s32 t2 = inst->blending.time;
    bool blended = false;
    if (a.flags & MDL_TEXANIM_GLOBAL_CLOCK) {
      s32 length = 0;
      if (translations)
        length = s32(ByteGet32(translationTrack + 4ull * (translations - 1)));
      if (scales) {
        const s32 last = s32(ByteGet32(scaleTrack + 4ull * (scales - 1)));
        length = last > length ? last : length;
      }
      t = length > 0 ? ((ModelTimeNow() % length) + length) % length : 0;
    } else {
      blended = s32(w) != 0;
    }
    // A track at t, or blended with t2 while a blend has its full weight.
    auto at = [&](const u8* track, u32 keys) {
      Coord3f p, q;
      AnimVectorAt(track, keys, t, &p);
      if (!blended)
        return p;
      AnimVectorAt(track, keys, t2, &q);
      return Coord3f{(1 - w) * p.x + w * q.x, (1 - w) * p.y + w * q.y, (1 - w) * p.z + w * q.z};
    };
    Coord3f move = a.offset;
    if (translations) {
      const Coord3f p = at(translationTrack, translations);
      move = {move.x + p.x, move.y + p.y, move.z + p.z};
    }
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, move);
    if (scales)
      GrTransformScale(GR_TRANSFORM_TEXTURE, at(scaleTrack, scales));
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, {-0.5f, -0.5f, 0});
    if (a.flags & MDL_TEXANIM_PROJECTED) {
      GrTransformTranslate(GR_TRANSFORM_TEXTURE, {0.5f, 0.5f, 0});
      GrTransformScale(GR_TRANSFORM_TEXTURE, {0.5f, -0.5f, 1});
    }
    GrModelSetTextureTransform(inst->grModel, i);
  }
}

void ModelAnimateVisibility(ModelInstance* inst) {
  const MdlSkeleton& k = SequenceSkeleton(inst);
  const s32 time = inst->current.time;
  const u32 count = k.visTracks.Count();
  if (count > 32 && inst->visibilityMaskHigh.size() < (count - 1) / 32)
    inst->visibilityMaskHigh.resize((count - 1) / 32, 0xFFFFFFFF);  // new tracks start shown
  for (u32 i = 0; i < count; ++i) {
    const MdlVisTrack& v = k.visTracks[i];
    u32& word = i < 32 ? inst->visibilityMask : inst->visibilityMaskHigh[(i - 32) / 32];
    const u32 b = 1u << (i & 31);
    const bool shown = (inst->visibilityMask & (1u << (v.bit & 31))) && v.keyCount &&
                       (AnimKeyIndex(v.times, v.keyCount, time) % 2) != v.state;
    if (shown && !(word & b)) {
      word |= b;
      SwitchObjects(inst, i, true);
    } else if (!shown && (word & b)) {
      word &= ~b;
      SwitchObjects(inst, i, false);
    }
  }
}
