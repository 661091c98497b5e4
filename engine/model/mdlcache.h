// The model file cache: a model file name becomes two shared records, the
// geometry (chunk 4000) and the skeleton (chunk 4001), kept while instances
// use them and for a grace second after. Names are disk paths or archive
// file-id names; two names differing only in letter case share a record.
//
// A record is created empty and cached at its first request, before
// anything is read; a file that cannot be opened or parsed leaves it empty
// (logged once) and later requests get the same empty record without a new
// attempt, until it is purged. Instances count themselves on a record with
// ModelFileAcquire/ModelFileRelease; a record whose count drops to 0 waits
// in a first-in, first-out unused list and is destroyed by the first purge
// at least 1000 ms later, or at once when the last live instance goes
// (unless ModelKeepUnusedBuilds is on). Frame thread only.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "engine/gr/grtexture.h"
#include "base/rtl/types.h"
#include "engine/gr/grgeoset.h"
#include "engine/model/mdlload.h"

constexpr u32 MODEL_RECORD_SKELETON = 0;
constexpr u32 MODEL_RECORD_GEOMETRY = 1;
constexpr u32 MODEL_UNUSED_GRACE_MS = 1000;

struct ModelFileRecord {
  virtual ~ModelFileRecord() = default;
  u32 kind = 0;
  std::u16string name;
  u32 instances = 0;
  bool unused = false;
  u32 stamp = 0;  // TimeGetMs when it became unused
  std::list<ModelFileRecord*>::iterator unusedPos;
  // A private record belongs to one instance and is not cached: it is
  // deleted with its last instance count. A private skeleton names the
  // file's cached record it copies (and holds one count on it).
  bool isPrivate = false;
  ModelFileRecord* parent = nullptr;
};

struct ModelGeometryRecord : ModelFileRecord {
  ModelGeometryRecord() { MdlGeometryClear(&data); }
  ~ModelGeometryRecord() override;
  MdlGeometry data;
  // Built once for all instances: three detail levels per geoset (level 2
  // and 3 may be duplicates of the level before).
  bool geosetsBuilt = false;
  std::vector<HGrGeoset> geosetLevels[3];
  // The collision layers as position-only geosets, made at the first query.
  bool collisionBuilt = false;
  std::vector<HGrGeoset> collisionGeosets;
  // Textures, loaded on demand by the first instance that needs them: one
  // per texture path, and the default and paired texture of each blit slot.
  std::vector<HGrTexture> baseTexs;
  HGrTexture defaultBlits[6] = {};
  HGrTexture pairedBlits[6] = {};
  std::vector<HGrTexture> mipViewTexs;  // the mip-level view's reloads
  // The material sets built for this geometry (mdlmaterials.cpp).
  std::vector<struct ModelMaterialSet*> materialSets;
  // Resolved once against the skeleton by the first build (mdltracks.cpp):
  // per material its 1-based colour track (0 none) and second flags word,
  // per layered stage and per binary texture reference its texture
  // transform index.
  bool tracksResolved = false;
  std::vector<u32> mtlColorTracks, mtlFlags2, stageTexTransforms, binaryRefTransforms;
  // Per animated binary constant: its 1-based track in the table its flags
  // choose, and its constant id for the graphics model.
  std::vector<u32> constantTracks, constantKeys;
  // Components the instance build makes: geosets, clouds, cloths,
  // lightnings, streaks.
  u32 ComponentCount() const;
};

struct ModelSkeletonRecord : ModelFileRecord {
  ModelSkeletonRecord() { MdlSkeletonClear(&data); }
  ~ModelSkeletonRecord() override;
  MdlSkeleton data;
  // The skeleton records of the merged animation files (chunk 4008), each
  // acquired: a sequence of sub-skeleton index k takes its bones and tracks
  // from lineage[k - 1]. Every one has sequences and this skeleton's bone
  // count, and every sequence's index names one of them (checked at load).
  std::vector<ModelSkeletonRecord*> lineage;
  bool IsValid() const { return data.sequences.Count() != 0; }
  // The skeleton a sequence of this record takes its bones from (its own
  // when a copy of the record holds no lineage, or when the lineage record
  // no longer has its bone count).
  const MdlSkeleton& SequenceSkeleton(const MdlSequence* seq) const {
    if (!seq || !seq->subSkeleton || seq->subSkeleton > lineage.size())
      return data;
    const MdlSkeleton& l = lineage[seq->subSkeleton - 1u]->data;
    return l.bones.Count() == data.bones.Count() ? l : data;
  }
};

// Fills the requested records (either may be null) from the cache or by
// loading; *file (optional) gets the open main container, else it is closed.
void ModelFileLoad(const char16_t* name, ModelGeometryRecord** geom, ModelSkeletonRecord** skel,
                   HFile* file = nullptr);
// The collision container of a model: stream 11 of an archive file (bloated
// from its stream 0 first when missing), or a disk file. Null, after "Model:
// collision data for model file '<name>' could not be opened (<error>)",
// when there is none. Read it with MdlParseCollisionInfo / -Planes.
HFile ModelLoadCollision(const char16_t* name, u32* error);
bool ModelFileIsCached(u32 kind, const char16_t* name);
void ModelFileAcquire(ModelFileRecord* record);
// Drops one instance count; at 0 the record is destroyed at once
// (destroyNow) or joins the unused list; a private record is deleted and
// drops its count on its parent.
void ModelFileRelease(ModelFileRecord* record, bool destroyNow);
// Destroys the unused records whose grace time has passed (all of them
// with `all`).
void ModelPurgeUnused(bool all = false);
// Shutdown: destroys every record no instance uses, including those that
// were loaded but never used.
void ModelFileDestroyIdle();
void ModelKeepUnusedBuilds(bool keep);
bool ModelKeepsUnusedBuilds();
u32 ModelUnusedCount();
u32 ModelCachedCount();

// Live instances: the last one going purges every unused record unless
// unused builds are kept.
void ModelCountInstance(bool created);
u32 ModelLiveInstances();
// Instances made since the start (a count that only grows).
u32 ModelCreatedInstances();
