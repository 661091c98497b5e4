#include "engine/model/mdlload.h"

#include <cmath>
#include <cstring>

#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/services/riff.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlconvert.h"
#include "engine/model/mdlcursor.h"
#include "engine/model/mdlfvf.h"

namespace {

using CReader = CMdlCursor;


// A key track: n times (strictly increasing, no single key) and n values.
bool TakeTrack(CReader* r, u32 n, u32 valueBytes, const u8** track) {
  if (!r->Take(u64(n) * (4 + valueBytes), track))
    return false;
  if (n == 1)
    return false;
  for (u32 k = 1; k < n; ++k)
    if (static_cast<s32>(ByteGet32(*track + 4 * k)) <= static_cast<s32>(ByteGet32(*track + 4 * k - 4)))
      return false;
  return true;
}

// ---- Geometry -------------------------------------------------------------

// One light animation track: n f32 key times in seconds, turned into model
// time units (truncated), and n values; the times must increase and a track
// has no key or at least two.
bool TakeLightTrack(CReader* r, u32 n, u32 valueBytes, u32* keyCount, std::vector<u8>* out) {
  const u8 *times, *values;
  if (n == 1 || !r->Take(4ull * n, &times) || !r->Take(u64(n) * valueBytes, &values))
    return false;
  *keyCount = n;
  out->resize(u64(n) * (4 + valueBytes));
  s32 last = 0;
  for (u32 k = 0; k < n; ++k) {
    const double t = double(ByteGetFloat(times + 4 * k)) * 100000.0;
    if (!(t > -2147483648.0 && t < 2147483647.0))
      return false;
    const s32 units = s32(t);
    if (k && units <= last)
      return false;
    last = units;
    BytePut32(out->data() + 4 * k, u32(units));
  }
  if (n)
    std::memcpy(out->data() + 4ull * n, values, u64(n) * valueBytes);
  return true;
}

// A light animation: its 24-byte head {light id, not read, colour,
// intensity, near and far key counts}, then the colour keys (f32 times,
// 3-byte colours) and the three f32 tracks. The light id names one of the
// geometry's lights.
bool ParseLightAnim(CReader* r, u32 lightCount, MdlLightAnim* anim) {
  const u8* a;
  if (!r->Take(24, &a))
    return false;
  anim->lightId = ByteGet32(a);
  if (!anim->lightId || anim->lightId > lightCount)
    return false;
  if (!TakeLightTrack(r, ByteGet32(a + 8), 3, &anim->keyCount[0], &anim->tracks[0]))
    return false;
  for (u32 t = 1; t < 4; ++t)
    if (!TakeLightTrack(r, ByteGet32(a + 8 + 4 * t), 4, &anim->keyCount[t], &anim->tracks[t]))
      return false;
  return true;
}

u32 ParseLayeredMaterials(CReader* r, u32 count, u32 stageCount, bool texTypes,
                          MdlGeometry* geom) {
  const u8* mtls;
  if (count == 255 || stageCount > 127 || !r->Take(u64(count) * 8, &mtls))
    return MDL_PARSE_MATERIALS;
  u32 sum = 0;
  for (u32 i = 0; i < count; ++i) {
    const u8* m = mtls + 8 * i;
    if (m[6] == 8 || m[7] >= MDL_MAX_MTL_STAGES)  // pixel shader id 8 is reserved
      return MDL_PARSE_MATERIALS;
    sum += m[7];
  }
  if (sum != stageCount)
    return MDL_PARSE_MATERIALS;
  const u8 *flags, *sources, *anims, *blends, *paths, *types = nullptr;
  if (!r->Take(2ull * stageCount, &flags) || !r->Take(stageCount, &sources) ||
      !r->Take(4ull * stageCount, &anims) || !r->Take(stageCount, &blends) ||
      !r->Take(stageCount, &paths) || (texTypes && !r->Take(stageCount, &types)))
    return MDL_PARSE_MATERIALS;
  geom->layeredMtls = mtls;
  geom->stageFlags = flags;
  geom->stageSources = sources;
  geom->stageTexAnims = anims;
  geom->stageBlends = blends;
  geom->stagePaths = paths;
  geom->stageTypes = types;
  for (u32 i = 0; i < stageCount; ++i)
    if (static_cast<s8>(sources[i]) < -3)
      return MDL_PARSE_MATERIALS;
  return MDL_PARSE_OK;
}

u32 ParseBinaryMaterials(CReader* r, const u8* header, bool texTypes, MdlGeometry* geom) {
  u32 count = header[25];
  u32 constCount = ByteGet16(header + 26);
  u32 texCount = header[29];
  u32 refCount = ByteGet16(header + 30);
  const u8* mtls;
  if (!r->Take(u64(count) * 9, &mtls))
    return MDL_PARSE_MATERIALS;
  u32 texSum = 0, constSum = 0;
  for (u32 i = 0; i < count; ++i) {
    texSum += mtls[9 * i + 7];
    constSum += mtls[9 * i + 8];
  }
  if (texSum != texCount || constSum != constCount)
    return MDL_PARSE_MATERIALS;
  const u8 *paths, *types = nullptr, *refs, *consts;
  if (!r->Take(2ull * texCount) || !r->Take(texCount, &paths) ||
      (texTypes && !r->Take(texCount, &types)) || !r->Take(8ull * constCount, &consts))
    return MDL_PARSE_MATERIALS;
  geom->binaryConstCount = constCount;
  geom->binaryConstFlags = consts;
  geom->binaryConstHashes = consts + 4ull * constCount;
  geom->binaryConstNames = *r->Position();
  for (u32 i = 0; i < constCount; ++i)
    if (!r->Str8())
      return MDL_PARSE_MATERIALS;
  if (!r->Take(8ull * refCount, &refs))
    return MDL_PARSE_MATERIALS;
  geom->binaryMtls = mtls;
  geom->binaryTexCount = texCount;
  geom->binaryTexPaths = paths;
  geom->binaryTexTypes = types;
  geom->binaryRefCount = refCount;
  geom->binaryRefHashes = refs + 4ull * refCount;
  return MDL_PARSE_OK;
}

// Vertices have positions; every vertex lies in one of the geoset's groups;
// each group names at least one matrix and together they name no more than
// the matrix list holds, each index within MDL_MAX_MATRIX_INDEX.
bool GeosetGroupsValid(const MdlGeosetHdr& g) {
  if (!(g.grFvf & GR_FVF_POSITION))
    return false;
  if (g.grFvf & GR_FVF_GROUP) {
    const u32 groupOffset = GrFvfGetVertexSize(GR_FVF_POSITION);
    for (u32 v = 0; v < g.vertexCount; ++v)
      if (ByteGet32(g.vertices + u64(v) * g.stride + groupOffset) >= g.groupCount)
        return false;
  } else if (g.groupCount > 1) {
    return false;
  }
  u64 named = 0;
  for (u32 i = 0; i < g.groupCount; ++i) {
    const u32 n = ByteGet32(g.groupMatrixCounts + 4 * i);
    if (!n)
      return false;
    named += n;
  }
  if (named > g.matrixCount)
    return false;
  for (u32 i = 0; i < g.matrixCount; ++i)
    if (ByteGet32(g.matrixIndices + 4 * i) > MDL_MAX_MATRIX_INDEX)
      return false;
  return true;
}

u32 ParseGeosets(CReader* r, u32 count, MdlGeometry* geom) {
  if (count > MDL_MAX_GEOSETS)
    return MDL_PARSE_GEOSETS;
  geom->geosets.SetCount(count);
  for (u32 i = 0; i < count; ++i) {
    const u8* h;
    if (!r->Take(36, &h))
      return MDL_PARSE_GEOSETS;
    MdlGeosetHdr& g = geom->geosets[i];
    g.materialIndex = ByteGet16(h);
    g.flags = ByteGet16(h + 2);
    for (u32 l = 0; l < 3; ++l)
      g.indexCount[l] = ByteGet32(h + 4 + 4 * l);
    g.vertexCount = ByteGet32(h + 16);
    g.modelFvf = ByteGet32(h + 20);
    g.groupCount = ByteGet32(h + 24);
    g.matrixCount = ByteGet32(h + 28);
    g.seamCount = ByteGet32(h + 32);
    g.grFvf = MdlFvfToGrFvf(g.modelFvf);
    g.stride = GrFvfGetVertexSize(g.grFvf);
    if (!g.indexCount[0] || !g.vertexCount || !g.groupCount || !g.matrixCount || !g.stride)
      return MDL_PARSE_GEOSETS;
    // Texture sets run from set 0 without gaps: the graphics core sizes a
    // vertex by its highest set, the stride above by the sets present.
    const u32 sets = (g.grFvf & GR_FVF_TEXCOORDS(8)) >> 8;
    if (sets & (sets + 1))
      return MDL_PARSE_GEOSETS;
    for (u32 l = 0; l < 3; ++l) {
      if (l > 0 && g.indexCount[l] == g.indexCount[l - 1]) {
        g.indices[l] = g.indices[l - 1];
        continue;
      }
      if (!r->Take(2ull * g.indexCount[l], &g.indices[l]))
        return MDL_PARSE_GEOSETS;
    }
    if (!r->Take(u64(g.vertexCount) * g.stride, &g.vertices) ||
        !r->Take(4ull * g.groupCount, &g.groupMatrixCounts) ||
        !r->Take(4ull * g.matrixCount, &g.matrixIndices) || !r->Take(12ull * g.seamCount, &g.seams))
      return MDL_PARSE_GEOSETS;
    // Triangle lists name vertices of this geoset only.
    for (u32 l = 0; l < 3; ++l)
      for (u32 k = 0; k < g.indexCount[l]; ++k)
        if (ByteGet16(g.indices[l] + 2 * k) >= g.vertexCount)
          return MDL_PARSE_GEOSETS;
    if (!GeosetGroupsValid(g))
      return MDL_PARSE_GEOSETS;
  }
  return MDL_PARSE_OK;
}

u32 ParseGeometrySections(CReader* r, const u8* h, MdlGeometry* geom) {
  const u32 sectionFlags = ByteGet32(h + 8);
  const bool texTypes = ByteGet32(h + 32) != 0;
  if (ByteGet32(h + 32) > 7)
    return MDL_PARSE_HEADER;

  // 1, 2: lights and light animations.
  if (!r->Take(28ull * geom->lightCount, &geom->lights))
    return MDL_PARSE_LIGHTS;
  if (!geom->lightCount)
    geom->lights = nullptr;
  geom->lightAnims.resize(geom->lightAnimCount);
  for (u32 i = 0; i < geom->lightAnimCount; ++i)
    if (!ParseLightAnim(r, geom->lightCount, &geom->lightAnims[i]))
      return MDL_PARSE_LIGHTS;
  // 3, 4: materials.
  geom->texTypes = texTypes;
  if (geom->layeredMtlCount) {
    if (u32 code = ParseLayeredMaterials(r, geom->layeredMtlCount, geom->layeredStageCount,
                                         texTypes, geom))
      return code;
  } else if (geom->layeredStageCount) {
    return MDL_PARSE_MATERIALS;
  }
  if (geom->binaryMtlCount)
    if (u32 code = ParseBinaryMaterials(r, h, texTypes, geom))
      return code;
  // 5: cloth.
  if (sectionFlags & 0x20) {
    const u8* c;
    if (!r->Take(8, &c) || !ByteGet32(c + 4) || !r->Take(ByteGet32(c), &geom->cloths))
      return MDL_PARSE_CLOTH;
    geom->clothCount = ByteGet32(c + 4);
    geom->clothBytes = ByteGet32(c);
  }
  // 6: lightning.
  if ((sectionFlags & 0x80) && geom->lightningCount) {
    const u8* records;
    if (!r->Take(48ull * geom->lightningCount, &records))
      return MDL_PARSE_LIGHTNING;
    geom->lightnings = records;
    u64 bolts = 0, simple = 0;
    for (u32 i = 0; i < geom->lightningCount; ++i) {
      bolts += ByteGet32(records + 48 * i + 40);
      simple += ByteGet32(records + 48 * i + 44);
    }
    if (!bolts || !simple || !r->Take(24 * bolts) || !r->Take(16 * simple))
      return MDL_PARSE_LIGHTNING;
  }
  // 7, 8: geosets and collision layers.
  if (u32 code = ParseGeosets(r, ByteGet32(h + 68), geom))
    return code;
  for (u32 i = 0; i < geom->collisionCount; ++i) {
    u32 indexCount, vertexCount;
    const u8* layer = nullptr;
    if (!r->U32(&indexCount) || !r->U32(&vertexCount) || !indexCount || !vertexCount ||
        !r->Take(2ull * indexCount + 12ull * vertexCount, &layer))
      return MDL_PARSE_GEOSETS;
    // Whole triangles of vertices the layer holds.
    if (indexCount % 3)
      return MDL_PARSE_GEOSETS;
    for (u32 k = 0; k < indexCount; ++k)
      if (ByteGet16(layer + 2 * k) >= vertexCount)
        return MDL_PARSE_GEOSETS;
    if (!i)
      geom->collisionLayers = layer - 8;
  }
  // The layers the bloat keeps after the collision layers (a lead word, then
  // the collision layer shape) are not used here, only stepped over.
  for (u32 i = 0, n = ByteGet16(h + 78); i < n; ++i) {
    u32 lead, indexCount, vertexCount;
    if (!r->U32(&lead) || !r->U32(&indexCount) || !r->U32(&vertexCount) || !indexCount ||
        !vertexCount || !r->Take(2ull * indexCount + 12ull * vertexCount))
      return MDL_PARSE_GEOSETS;
  }
  // 9: streaks.
  if (geom->streakCount &&
      (!geom->streakEmitterCount ||
       !r->Take(16ull * geom->streakCount + 84ull * geom->streakEmitterCount, &geom->streaks)))
    return MDL_PARSE_STREAKS;
  // 10: visibility groups.
  if (geom->visGroupCount)
    geom->visGroups = *r->Position();
  for (u32 i = 0; i < geom->visGroupCount; ++i) {
    u32 n;
    const u8* entries;
    if (!r->U32(&n) || !r->Take(8ull * n, &entries))
      return MDL_PARSE_VIS_GROUPS;
    // Object types 0..5: submodel, light, cloud, action point, cloth, submodel.
    for (u32 k = 0; k < n; ++k)
      if (ByteGet32(entries + 8 * k) > 5)
        return MDL_PARSE_VIS_GROUPS;
  }
  // 11: clouds, exactly the stated size.
  u32 cloudBytes = ByteGet32(h + 52);
  if (cloudBytes || geom->cloudCount) {
    u64 expected = 88ull * geom->cloudCount + 80ull * geom->emitterCount +
                   24ull * geom->obstacleCount;
    if (expected != cloudBytes || !r->Take(cloudBytes, &geom->clouds))
      return MDL_PARSE_CLOUDS;
  }
  return r->Left() ? MDL_PARSE_TRAILING : MDL_PARSE_OK;
}

// ---- Skeleton -------------------------------------------------------------

u32 ParseBones(CReader* r, u32 count, MdlSkeleton* skel) {
  const u8* heads;
  if (!count || !r->Take(16ull * count, &heads))
    return MDL_PARSE_BONES;
  skel->bones.SetCount(count);
  for (u32 i = 0; i < count; ++i) {
    MdlBone& b = skel->bones[i];
    const u8* h = heads + 16 * i;
    b.pivot = {ByteGetFloat(h), ByteGetFloat(h + 4), ByteGetFloat(h + 8)};
    b.flags = ByteGet32(h + 12);
    const u8* counts;
    if (!r->Take(6, &counts))
      return MDL_PARSE_BONES;
    b.keys = counts;
    const u8* track;
    if (!TakeTrack(r, ByteGet16(counts), 12, &track) ||
        !TakeTrack(r, ByteGet16(counts + 2), 16, &track) ||
        !TakeTrack(r, ByteGet16(counts + 4), 12, &track))
      return MDL_PARSE_BONES;
  }
  return MDL_PARSE_OK;
}

// Posing walks the world transform stack: each bone climbs the levels its
// flags name after opening one of its own, and the stack depth after the
// last bone is climbed at the end. A skeleton that climbs levels it never
// opened, keeps more open than the stack holds, or states a depth after its
// last bone other than the levels its bones leave open (every pose would
// leave the stack deeper or shallower than it found it) cannot be posed.
bool BoneLevelsFit(const MdlSkeleton& skel, u32 depthAfterLast) {
  u32 open = 0;
  for (u32 i = 0; i < skel.bones.Count(); ++i) {
    if (++open >= GR_TRANSFORM_PUSH_COUNT)
      return false;
    const u32 climb = skel.bones[i].flags & MDL_BONE_POPCOUNT_MASK;
    if (climb > open)
      return false;
    open -= climb;
  }
  return depthAfterLast == open;
}

// Tracks of one kind: an 8-byte head {hash, key count}, times and values.
bool TakeTracks(CReader* r, u32 count, u32 valueBytes, TArray<MdlTrack>* out = nullptr) {
  if (out)
    out->SetCount(count);
  for (u32 i = 0; i < count; ++i) {
    const u8* head;
    const u8* track;
    if (!r->Take(8, &head) || !TakeTrack(r, ByteGet32(head + 4), valueBytes, &track))
      return false;
    if (out)
      (*out)[i] = {ByteGet32(head), ByteGet32(head + 4), track};
  }
  return true;
}

void ReadExtents(const u8* records, u32 count, MdlSkeleton* skel) {
  u32 next = 0;
  for (u32 slot = 0; slot < 3; ++slot) {
    const u8* use = nullptr;
    if (next < count && ByteGet32(records + 16 * next) == slot)
      use = records + 16 * next++;
    else if (count)
      use = records;
    for (u32 k = 0; k < 3; ++k)
      skel->extents[slot][k] = use ? ByteGetFloat(use + 4 + 4 * k) : (k == 0 ? 36.0f : k == 1 ? 72.0f : 0.0f);
  }
}

u32 ParseSkeletonSections(CReader* r, const u8* h, MdlSkeleton* skel) {
  const u32 extentCount = ByteGet32(h + 20);
  const u32 sequenceCount = ByteGet32(h + 24);
  const u32 boneCount = ByteGet32(h + 44);
  const u32 visTrackCount = ByteGet32(h + 56);
  const u32 eventCount = ByteGet16(h + 60);
  const u32 spawnCount = ByteGet16(h + 62);
  const u32 soundCount = ByteGet32(h + 64);
  const u32 dependencyCount = ByteGet32(h + 68);
  const u32 texAnimCount = ByteGet32(h + 72);
  const u32 colorTrackCount = ByteGet16(h + 80);
  const u32 deformerCount = ByteGet16(h + 82);

  const u8* extents;
  if (!r->Take(16ull * extentCount, &extents))
    return MDL_PARSE_EXTENTS;
  ReadExtents(extents, extentCount, skel);
  if (!r->Take(24ull * skel->keyPointCount, &skel->keyPoints))
    return MDL_PARSE_KEY_POINTS;
  if (u32 code = ParseBones(r, boneCount, skel))
    return code;
  if (!BoneLevelsFit(*skel, h[48]))
    return MDL_PARSE_BONES;
  // Each track takes at least its 12-byte head: a count the bytes cannot
  // hold is refused before it sizes the table.
  if (visTrackCount > r->Left() / 12)
    return MDL_PARSE_VIS_TRACKS;
  skel->visTracks.SetCount(visTrackCount);
  for (u32 i = 0; i < visTrackCount; ++i) {
    const u8* head;
    const u8* times;
    if (!r->Take(12, &head) || !TakeTrack(r, ByteGet32(head + 4), 0, &times))
      return MDL_PARSE_VIS_TRACKS;
    skel->visTracks[i] = {ByteGet32(head), ByteGet32(head + 4), ByteGet32(head + 8), times};
  }
  // Sequence events: the times, then one code byte each.
  const u8* events;
  if (!r->Take(5ull * eventCount, &events))
    return MDL_PARSE_SEQ_EVENTS;
  skel->sequenceEvents.resize(eventCount);
  for (u32 i = 0; i < eventCount; ++i)
    skel->sequenceEvents[i] = {events[4 * eventCount + i],
                               float(s32(ByteGet32(events + 4 * i))) * 0.00001f};
  const u8* seqs;
  if (!sequenceCount || !r->Take(23ull * sequenceCount, &seqs))
    return MDL_PARSE_SEQUENCES;
  skel->sequences.SetCount(sequenceCount);
  for (u32 i = 0; i < sequenceCount; ++i) {
    const u8* s = seqs + 23 * i;
    MdlSequence& q = skel->sequences[i];
    q.subSkeleton = s[0];
    q.id = ByteGet32(s + 1);
    q.start = static_cast<s32>(ByteGet32(s + 5));
    q.end = static_cast<s32>(ByteGet32(s + 9));
    q.firstEvent = s[13];
    q.endEvent = s[14];
    q.loopOffset = static_cast<s32>(ByteGet32(s + 15));
    q.value = ByteGetFloat(s + 19);
    // Event ranges name events of this skeleton only.
    if (q.firstEvent > q.endEvent || q.endEvent > eventCount)
      return MDL_PARSE_SEQUENCES;
  }
  skel->deformers.SetCount(deformerCount);
  for (u32 i = 0; i < deformerCount; ++i) {
    const u8* head;
    const u8* bones;
    if (!r->Take(16, &head) || !r->Take(4ull * ByteGet32(head + 12), &bones))
      return MDL_PARSE_DEFORMERS;
    skel->deformers[i] = {ByteGet32(head + 4), ByteGet32(head + 8), ByteGet32(head + 12), bones};
    // Bone numbers are 1-based and name bones of this skeleton.
    for (u32 b = 0; b < skel->deformers[i].boneCount; ++b)
      if (ByteGet32(bones + 4 * b) - 1 >= boneCount)
        return MDL_PARSE_DEFORMERS;
  }
  if (!r->Take(4ull * soundCount, &skel->soundSequences) ||
      !r->Take(u64(MDL_SOUND_EVENT_BYTES) * soundCount, &skel->soundEvents) ||
      !r->Take(12ull * dependencyCount, &skel->dependencies))
    return MDL_PARSE_SOUNDS;
  skel->soundEventCount = soundCount;
  skel->dependencyCount = dependencyCount;
  if (texAnimCount) {
    const u8* heads;
    if (!r->Take(20ull * texAnimCount, &heads))
      return MDL_PARSE_TEX_ANIMS;
    skel->texAnims.SetCount(texAnimCount);
    for (u32 i = 0; i < texAnimCount; ++i) {
      const u8* counts;
      const u8* track;
      if (!r->Take(4, &counts) || !TakeTrack(r, ByteGet16(counts), 12, &track) ||
          !TakeTrack(r, ByteGet16(counts + 2), 12, &track))
        return MDL_PARSE_TEX_ANIMS;
      const u8* h = heads + 20 * i;
      skel->texAnims[i] = {{ByteGetFloat(h), ByteGetFloat(h + 4), ByteGetFloat(h + 8)}, ByteGet32(h + 12),
                           ByteGet32(h + 16), counts};
    }
  }
  if (!TakeTracks(r, colorTrackCount, 4, &skel->colorTracks))
    return MDL_PARSE_COLOR_TRACKS;
  skel->scaleTracks = *r->Position();
  skel->scaleTrackCount = h[84];
  if (!TakeTracks(r, h[84], 4))
    return MDL_PARSE_SCALE_TRACKS;
  if (!TakeTracks(r, h[85], 4, &skel->scalarTracks))
    return MDL_PARSE_SCALAR_TRACKS;
  if (!TakeTracks(r, h[86], 1, &skel->byteTracks))
    return MDL_PARSE_BYTE_TRACKS;
  if (!TakeTracks(r, h[87], 16, &skel->vectorTracks))
    return MDL_PARSE_VECTOR_TRACKS;
  if (!r->Take(4ull * spawnCount, &skel->spawnTimes) ||
      !r->Take(8ull * spawnCount, &skel->spawnRecords))
    return MDL_PARSE_SPAWNS;
  skel->spawnCount = spawnCount;
  return MDL_PARSE_OK;
}

// A string table chunk of the container; a missing chunk is an empty table.
bool ReadTable(HRiff riff, u32 id, MdlStringTable* out) {
  u32 bytes = 0;
  const u8* chunk = static_cast<const u8*>(RiffLockChunk(riff, id, &bytes));
  if (!chunk) {
    out->clear();
    return true;
  }
  const bool ok = MdlParseStringTable(chunk, bytes, out);
  RiffUnlockChunk(riff, id);
  return ok;
}

void LogLoadFailed(const char16_t* name, u32 code) {
  CFileRefName ref;
  FileRefName(&ref, name);
  LogPrintf(2, u"Model: load failed on '%s' (%u)", ref.Get(), code);
}

}  // namespace

void MdlGeometryClear(MdlGeometry* geom) {
  geom->data.SetCount(0);
  geom->texturePaths.clear();
  geom->binaryPaths.clear();
  geom->geosets.SetCount(0);
  geom->geometryFlags = geom->modelSignature = geom->visSignature = geom->classFlags = 0;
  geom->lightCount = geom->lightAnimCount = geom->layeredMtlCount = geom->layeredStageCount = 0;
  geom->binaryMtlCount = geom->clothCount = geom->lightningCount = geom->streakCount = 0;
  geom->streakEmitterCount = geom->visGroupCount = geom->cloudCount = geom->emitterCount = 0;
  geom->obstacleCount = geom->collisionCount = 0;
  geom->collisionLayers = nullptr;
  geom->lights = geom->lightnings = geom->streaks = geom->clouds = geom->cloths = nullptr;
  geom->lightAnims.clear();
  geom->clothBytes = 0;
  geom->texTypes = false;
  geom->visGroups = nullptr;
  geom->layeredMtls = geom->stageFlags = geom->stageSources = geom->stageTexAnims = nullptr;
  geom->stageBlends = geom->stagePaths = geom->stageTypes = nullptr;
  geom->binaryMtls = geom->binaryTexPaths = geom->binaryTexTypes = geom->binaryRefHashes = nullptr;
  geom->binaryTexCount = geom->binaryRefCount = geom->binaryConstCount = 0;
  geom->binaryConstFlags = geom->binaryConstHashes = geom->binaryConstNames = nullptr;
}

void MdlSkeletonClear(MdlSkeleton* skel) {
  skel->data.SetCount(0);
  skel->soundPaths.clear();
  skel->lineageNames.clear();
  skel->spawnNames.clear();
  skel->bones.SetCount(0);
  skel->sequences.SetCount(0);
  skel->skeletonFlags = skel->modelSignature = skel->visSignature = skel->classFlags = 0;
  skel->kind = 0;
  skel->scale = 0;
  skel->fadeDistance = 0;
  skel->finalPopCount = skel->keyPointCount = skel->sequenceEventCount = 0;
  skel->sequenceEvents.clear();
  skel->keyPoints = nullptr;
  skel->scaleTracks = nullptr;
  skel->scaleTrackCount = 0;
  skel->visTracks.SetCount(0);
  skel->deformers.SetCount(0);
  skel->texAnims.SetCount(0);
  skel->colorTracks.SetCount(0);
  skel->scalarTracks.SetCount(0);
  skel->byteTracks.SetCount(0);
  skel->vectorTracks.SetCount(0);
  skel->soundEventCount = skel->spawnCount = skel->dependencyCount = 0;
  skel->soundSequences = skel->soundEvents = skel->spawnTimes = skel->spawnRecords = nullptr;
  skel->dependencies = nullptr;
  for (auto& slot : skel->extents) {
    slot[0] = 36;
    slot[1] = 72;
    slot[2] = 0;
  }
}

u32 MdlParseGeometry(const u8* chunk, u32 bytes, MdlGeometry* geom) {
  MdlGeometryClear(geom);
  if (!chunk || bytes < 4 || ByteGet32(chunk) != MDL_FILE_VERSION)
    return MDL_PARSE_VERSION;
  if (bytes < MDL_GEOMETRY_HEADER_BYTES)
    return MDL_PARSE_HEADER;
  geom->data.SetCount(0);
  geom->data.AppendRun(chunk, bytes);
  const u8* h = geom->data.Ptr();
  geom->modelSignature = ByteGet32(h + 12);
  geom->visSignature = ByteGet32(h + 16);
  geom->classFlags = ByteGet32(h + 36);
  geom->layeredMtlCount = h[24];
  geom->binaryMtlCount = h[25];
  geom->layeredStageCount = h[28];
  geom->lightCount = h[48];
  geom->streakCount = h[49];
  geom->streakEmitterCount = h[50];
  geom->cloudCount = ByteGet32(h + 56);
  geom->emitterCount = ByteGet32(h + 60);
  geom->obstacleCount = ByteGet32(h + 64);
  geom->visGroupCount = ByteGet32(h + 72);
  geom->collisionCount = ByteGet16(h + 76);
  geom->lightAnimCount = ByteGet16(h + 80);
  geom->lightningCount = ByteGet16(h + 82);
  if (geom->classFlags & 0x1000)
    geom->geometryFlags |= 0x20;
  if (geom->classFlags & 0x8000)
    geom->geometryFlags |= 0x4;
  if (geom->classFlags & 0x10000)
    geom->geometryFlags |= 0x8;
  CReader r(h + MDL_GEOMETRY_HEADER_BYTES, h + bytes);
  u32 code = ParseGeometrySections(&r, h, geom);
  if (code)
    MdlGeometryClear(geom);
  return code;
}

u32 MdlParseSkeleton(const u8* chunk, u32 bytes, MdlSkeleton* skel) {
  MdlSkeletonClear(skel);
  if (!chunk || bytes < 4 || ByteGet32(chunk) != MDL_FILE_VERSION)
    return MDL_PARSE_VERSION;
  if (bytes < MDL_SKELETON_HEADER_BYTES)
    return MDL_PARSE_HEADER;
  skel->data.AppendRun(chunk, bytes);
  const u8* h = skel->data.Ptr();
  const u32 headerFlags = ByteGet32(h + 8);
  if (headerFlags & 0x1)
    skel->skeletonFlags |= MDL_SKELETON_FLAG_COMPOSITED;
  if (headerFlags & 0x6)
    skel->skeletonFlags |= MDL_SKELETON_FLAG_IMPOSTOR;
  skel->modelSignature = ByteGet32(h + 12);
  skel->visSignature = ByteGet32(h + 16);
  skel->classFlags = ByteGet32(h + 28);
  skel->fadeDistance = ByteGetFloat(h + 32);
  skel->kind = ByteGet32(h + 36);
  skel->scale = ByteGetFloat(h + 40);
  skel->finalPopCount = static_cast<u8>(h[48]);
  skel->keyPointCount = ByteGet32(h + 52);
  skel->sequenceEventCount = ByteGet16(h + 60);
  CReader r(h + MDL_SKELETON_HEADER_BYTES, h + bytes);
  u32 code = ParseSkeletonSections(&r, h, skel);
  if (code) {
    MdlSkeletonClear(skel);
    return code;
  }
  // Default fade distance from the model's size.
  if (skel->fadeDistance <= 0) {
    float size = skel->extents[0][1] > 2 * skel->extents[0][0] ? skel->extents[0][1]
                                                                : 2 * skel->extents[0][0];
    float fade = size * 5.2083335f / 0.767327f;
    skel->fadeDistance = fade < 3000 ? 3000 : fade > 16000 ? 16000 : fade;
  }
  bool still = skel->sequences.Count() == 1 && ByteGet32(h + 56) == 0 &&
               skel->bones.Count() == 1 && !ByteGet16(skel->bones[0].keys) &&
               !ByteGet16(skel->bones[0].keys + 2) && !ByteGet16(skel->bones[0].keys + 4) &&
               static_cast<s8>(h[48]) >= 0 && ByteGet16(h + 80) == 0 && ByteGet32(h + 72) == 0;
  if (!still)
    skel->skeletonFlags |= MDL_SKELETON_FLAG_ANIMATED;
  return MDL_PARSE_OK;
}

bool MdlParseStringTable(const u8* chunk, u32 bytes, MdlStringTable* out) {
  out->clear();
  CReader r(chunk, chunk + bytes);
  u32 count;
  if (!chunk || !r.U32(&count) || count > r.Left() / 2)
    return false;
  out->reserve(count);
  for (u32 i = 0; i < count; ++i) {
    std::u16string s;
    const u8* c;
    for (;;) {
      if (!r.Take(2, &c)) {
        out->clear();
        return false;
      }
      if (!ByteGet16(c))
        break;
      s.push_back(char16_t(ByteGet16(c)));
    }
    out->push_back(std::move(s));
  }
  return true;
}

namespace {

// Every stage names a texture path the table holds, unless its flags say
// it draws without a texture; every binary material names a file.
bool MaterialPathsValid(const MdlGeometry& g) {
  for (u32 i = 0; i < g.layeredStageCount; ++i)
    if ((g.stagePaths[i] & 0x7F) >= g.texturePaths.size() &&
        !(MdlConvertStageFlags(ByteGet16(g.stageFlags + 2 * i)) & 0x200000))
      return false;
  for (u32 i = 0; i < g.binaryMtlCount; ++i)
    if (g.binaryMtls[9 * i + 1] >= g.binaryPaths.size())
      return false;
  return true;
}

}  // namespace

bool MdlParseFile(const char16_t* name, const u8* image, u32 bytes, MdlGeometry* geom,
                  MdlSkeleton* skel, u32* skeletonCode) {
  if (skeletonCode)
    *skeletonCode = MDL_PARSE_OK;
  u32 type = RiffGetType(bytes, image);
  if (type != 2 && type != 5) {
    CFileRefName ref;
    FileRefName(&ref, name);
    LogPrintf(2, u"Model: invalid model file '%s'", ref.Get());
    if (geom)
      MdlGeometryClear(geom);
    if (skel)
      MdlSkeletonClear(skel);
    return false;
  }
  HRiff riff = RiffOpen(RIFF_OPEN_NO_COPY, bytes, image);
  if (!riff)
    return false;
  bool ok = true;
  if (skel) {
    MdlStringTable sounds, lineage, spawns;
    ReadTable(riff, 4006, &sounds);
    ReadTable(riff, 4008, &lineage);
    ReadTable(riff, 4014, &spawns);
    u32 chunkBytes = 0;
    const u8* chunk = static_cast<const u8*>(RiffLockChunk(riff, 4001, &chunkBytes));
    if (chunk) {
      if (u32 code = MdlParseSkeleton(chunk, chunkBytes, skel)) {
        LogLoadFailed(name, code);
        if (skeletonCode)
          *skeletonCode = code;
        ok = false;
      }
      RiffUnlockChunk(riff, 4001);
    } else {
      MdlSkeletonClear(skel);
    }
    skel->soundPaths = std::move(sounds);
    skel->lineageNames = std::move(lineage);
    skel->spawnNames = std::move(spawns);
  }
  if (geom) {
    u32 chunkBytes = 0;
    const u8* chunk = static_cast<const u8*>(RiffLockChunk(riff, 4000, &chunkBytes));
    u32 code = MdlParseGeometry(chunk, chunkBytes, geom);
    if (chunk)
      RiffUnlockChunk(riff, 4000);
    if (!code &&
        (!ReadTable(riff, 4005, &geom->texturePaths) ||
         !ReadTable(riff, 4013, &geom->binaryPaths) || !MaterialPathsValid(*geom))) {
      MdlGeometryClear(geom);
      code = MDL_PARSE_MATERIALS;
    }
    if (code) {
      LogLoadFailed(name, code);
      ok = false;
    } else {
      if (!ExtractArchiveFileId(name))
        geom->geometryFlags |= MDL_GEOMETRY_FLAG_DISK_PATH;
    }
  }
  // Small or flat models are not drawn as impostors.
  if (geom && skel && (skel->skeletonFlags & MDL_SKELETON_FLAG_IMPOSTOR) &&
      geom->geosets.Count()) {
    u32 components = geom->streakCount + geom->lightningCount + geom->clothCount +
                     geom->cloudCount + geom->geosets.Count();
    u64 leastIndices = 0;
    for (u32 i = 0; i < geom->geosets.Count(); ++i)
      leastIndices += geom->geosets[i].indexCount[2];
    bool small = leastIndices < 300 && components <= 1;
    if (std::fabs(skel->extents[0][1] - skel->extents[0][2]) < 2.0f || small)
      skel->skeletonFlags &= ~MDL_SKELETON_FLAG_IMPOSTOR;
  }
  HandleClose(riff);
  return ok;
}

namespace {

// Opens a collision container image; null after logging when it is not one.
HRiff OpenCollision(const char16_t* name, const u8* image, u32 bytes) {
  if (image && RiffGetType(bytes, image) == 2)
    if (HRiff riff = RiffOpen(RIFF_OPEN_NO_COPY, bytes, image))
      return riff;
  CFileRefName ref;
  FileRefName(&ref, name);
  LogPrintf(2, u"Model: invalid collision file '%s'", ref.Get());
  return nullptr;
}

// A chunk {u32 version, u32 n, n x 16 bytes}; as many records as fit.
void Read16ByteRecords(HRiff riff, u32 id, std::vector<std::array<u8, 16>>* out) {
  out->clear();
  u32 bytes = 0;
  const u8* chunk = static_cast<const u8*>(RiffLockChunk(riff, id, &bytes));
  if (!chunk)
    return;
  CReader r(chunk, chunk + bytes);
  u32 version, n;
  const u8* record;
  if (r.U32(&version) && r.U32(&n))
    for (u32 i = 0; i < n && r.Take(16, &record); ++i) {
      out->emplace_back();
      std::memcpy(out->back().data(), record, 16);
    }
  RiffUnlockChunk(riff, id);
}

}  // namespace

bool MdlParseCollisionInfo(const char16_t* name, const u8* image, u32 bytes,
                           MdlCollisionInfo* out) {
  *out = MdlCollisionInfo();
  HRiff riff = OpenCollision(name, image, bytes);
  if (!riff)
    return false;
  u32 chunkBytes = 0;
  if (const u8* flags = static_cast<const u8*>(RiffLockChunk(riff, 4012, &chunkBytes))) {
    if (chunkBytes >= 12) {
      out->geometryClassFlags = ByteGet32(flags + 4);
      out->skeletonClassFlags = ByteGet32(flags + 8);
    }
    RiffUnlockChunk(riff, 4012);
  }
  Read16ByteRecords(riff, 4004, &out->records);
  Read16ByteRecords(riff, 4007, &out->cylinders);
  HandleClose(riff);
  return true;
}

bool MdlParseCollisionPlanes(const char16_t* name, const u8* image, u32 bytes,
                             MdlCollisionPlanes* out) {
  *out = MdlCollisionPlanes();
  HRiff riff = OpenCollision(name, image, bytes);
  if (!riff)
    return false;
  bool ok = true;
  u32 chunkBytes = 0;
  if (const u8* chunk = static_cast<const u8*>(RiffLockChunk(riff, 4011, &chunkBytes))) {
    static const u32 kKinds[] = {12, 13, 14, 4, 8};
    CReader r(chunk, chunk + chunkBytes);
    u32 version, n, kind, m;
    const u8* planes;
    if (r.U32(&version) && r.U32(&n))
      for (u32 i = 0; i < n && r.U32(&kind) && r.U32(&m) && r.Take(16ull * m, &planes); ++i) {
        if (kind > 4) {
          LogLoadFailed(name, MDL_PARSE_PLANE_KIND);
          ok = false;
          break;
        }
        out->flags.push_back(kKinds[kind]);
        out->planeCounts.push_back(m);
        for (u32 k = 0; k < m; ++k) {
          std::array<float, 4> plane;
          std::memcpy(plane.data(), planes + 16ull * k, 16);
          out->planes.push_back(plane);
        }
      }
    RiffUnlockChunk(riff, 4011);
  }
  HandleClose(riff);
  return ok;
}
