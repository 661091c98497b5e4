#include "engine/model/mdlcache.h"

#include "engine/model/mdlmaterials.h"

#include <memory>
#include <unordered_map>

#include "base/os/errdump/ederror.h"
#include "base/os/ospath.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "engine/model/mdlrebloat.h"

namespace {

// Cache key: the kind, then the name with a to z folded to upper case.
std::u16string CacheKey(u32 kind, const char16_t* name) {
  std::u16string key(1, char16_t(u'0' + kind));
  for (const char16_t* c = name; *c; ++c)
    key.push_back(*c >= u'a' && *c <= u'z' ? char16_t(*c - 32) : *c);
  return key;
}

struct CacheState {
  std::unordered_map<std::u16string, std::unique_ptr<ModelFileRecord>> records;
  std::list<ModelFileRecord*> unused;
  bool keepUnused = false;
  u32 liveInstances = 0;
  u32 createdInstances = 0;
};

CacheState& Cache() {
  static CacheState state;
  return state;
}

template <class T>
T* FindOrCreate(u32 kind, const char16_t* name, bool* created) {
  CacheState& c = Cache();
  std::unique_ptr<ModelFileRecord>& slot = c.records[CacheKey(kind, name)];
  if (!slot) {
    auto record = std::make_unique<T>();
    record->kind = kind;
    record->name = name;
    slot = std::move(record);
    *created = true;
  }
  return static_cast<T*>(slot.get());
}

void Destroy(ModelFileRecord* record) {
  Cache().records.erase(CacheKey(record->kind, record->name.c_str()));
}

// The file is shown as its path, or "%#08x" of its archive file id.
void LogOpenFailed(const char16_t* name, u32 error) {
  CFileRefName ref;
  FileRefName(&ref, name);
  LogPrintf(2, u"Model: file '%s' could not be opened (%u)", ref.Get(), error);
}

void LogRebloating(const char16_t* name) {
  CFileRefName ref;
  FileRefName(&ref, name);
  LogPrintf(1, u"Model: rebloating '%s'", ref.Get());
}

// The main container (stream 2 of an archive file, or the disk file).
HFile OpenMain(const char16_t* name, u32* error) {
  const u32 fileId = ExtractArchiveFileId(name);
  if (!fileId)
    return FileOpen(name, FILE_OPEN_READ, error);
  char16_t streamName[FILE_ID_MAX_PATH];
  FileIdStreamToName(fileId, 2, streamName);
  HFile file = FileOpen(streamName, FILE_OPEN_READ, error);
  if (!file && ModelRebloatFile(name, fileId))
    file = FileOpen(streamName, FILE_OPEN_READ, error);
  return file;
}

void ReleaseLineage(ModelSkeletonRecord* skel) {
  for (ModelSkeletonRecord* l : skel->lineage) ModelFileRelease(l, false);
  skel->lineage.clear();
}

// Whether `target` is `from` or is reached from it through lineage links.
bool ReachesThroughLineage(const ModelSkeletonRecord* from, const ModelSkeletonRecord* target) {
  if (from == target)
    return true;
  for (const ModelSkeletonRecord* l : from->lineage)
    if (ReachesThroughLineage(l, target))
      return true;
  return false;
}

// The skeleton records of a freshly parsed skeleton's merged animation
// files, acquired into its lineage. A name that is an absolute path (or
// too long once joined), a file that gives no sequences or another bone
// count, a file already reaching back to this one, or a sequence naming a
// lineage record past the list makes the lineage unusable: "Model: load
// failed on '<name>' (2)", the skeleton is cleared and false returned.
bool LoadLineage(const char16_t* name, ModelSkeletonRecord* skel) {
  MdlSkeleton& k = skel->data;
  char16_t folder[FILE_MAX_PATH] = {};
  if (!ExtractArchiveFileId(name))
    PathGetDirectory(folder, name, FILE_MAX_PATH);
  bool ok = true;
  for (const std::u16string& entry : k.lineageNames) {
    // Archive names as they stand; relative paths joined to the model's folder.
    char16_t path[FILE_MAX_PATH];
    const bool archive = ExtractArchiveFileId(entry.c_str()) != 0;
    ok = archive || PathIsRelative(entry.c_str());
    if (ok && !archive && folder[0]) {
      char16_t joined[FILE_MAX_PATH];
      ok = StrLen(folder) + entry.size() + 2 < FILE_MAX_PATH;
      if (ok)
        PathCombine(joined, folder, entry.c_str(), FILE_MAX_PATH);
      ok = ok && PathFromString(path, joined, FILE_MAX_PATH);
    } else if (ok) {
      ok = entry.size() < FILE_MAX_PATH;
      if (ok)
        StrCopy(path, entry.c_str(), FILE_MAX_PATH);
    }
    if (!ok)
      break;
    ModelSkeletonRecord* record = nullptr;
    ModelFileLoad(path, nullptr, &record);
    ok = record->IsValid() && record->data.bones.Count() == k.bones.Count() &&
         !ReachesThroughLineage(record, skel);
    if (!ok)
      break;
    ModelFileAcquire(record);
    skel->lineage.push_back(record);
  }
  for (u32 i = 0; ok && i < k.sequences.Count(); ++i)
    ok = k.sequences[i].subSkeleton <= skel->lineage.size();
  if (ok)
    return true;
  CFileRefName ref;
  FileRefName(&ref, name);
  LogPrintf(2, u"Model: load failed on '%s' (%u)", ref.Get(), MDL_PARSE_LINEAGE);
  ReleaseLineage(skel);
  MdlSkeletonClear(&skel->data);
  return false;
}

}  // namespace

ModelGeometryRecord::~ModelGeometryRecord() {
  ModelMaterialsGeometryGone(this);
  for (HGrTexture t : baseTexs) HandleCloseSafe(t);
  for (HGrTexture t : mipViewTexs) HandleCloseSafe(t);
  for (u32 b = 0; b < 6; ++b) {
    HandleCloseSafe(defaultBlits[b]);
    HandleCloseSafe(pairedBlits[b]);
  }
  for (std::vector<HGrGeoset>& level : geosetLevels)
    for (HGrGeoset geoset : level) HandleCloseSafe(geoset);
  for (HGrGeoset geoset : collisionGeosets) HandleCloseSafe(geoset);
}

ModelSkeletonRecord::~ModelSkeletonRecord() { ReleaseLineage(this); }

u32 ModelGeometryRecord::ComponentCount() const {
  return data.geosets.Count() + data.cloudCount + data.clothCount + data.lightningCount +
         data.streakCount;
}

void ModelFileLoad(const char16_t* name, ModelGeometryRecord** geom, ModelSkeletonRecord** skel,
                   HFile* file) {
  ASSERT(name);
  if (file)
    *file = nullptr;
  bool geomCreated = false, skelCreated = false;
  if (geom)
    *geom = FindOrCreate<ModelGeometryRecord>(MODEL_RECORD_GEOMETRY, name, &geomCreated);
  if (skel)
    *skel = FindOrCreate<ModelSkeletonRecord>(MODEL_RECORD_SKELETON, name, &skelCreated);
  if (!geomCreated && !skelCreated)
    return;

  u32 error = 0;
  HFile main = OpenMain(name, &error);
  if (!main) {
    LogOpenFailed(name, error);
    return;
  }
  MdlGeometry* g = geomCreated ? &(*geom)->data : nullptr;
  MdlSkeleton* k = skelCreated ? &(*skel)->data : nullptr;
  u32 bytes = 0;
  const u8* image = static_cast<const u8*>(FileLockData(main, &bytes));
  u32 skeletonCode = 0;
  MdlParseFile(name, image, image ? bytes : 0, g, k, &skeletonCode);
  FileUnlockData(main, image);
  // A refused lineage is logged once by LoadLineage and leaves the skeleton
  // cleared: the refusal lies in what the files name, which expanding the
  // model again would not change.
  if (k && !skeletonCode)
    LoadLineage(name, *skel);
  if (skeletonCode) {
    // Stale bloated data: expand the file again and parse its skeleton once more.
    LogRebloating(name);
    const u32 fileId = ExtractArchiveFileId(name);
    if (fileId && ModelRebloatFile(name, fileId)) {
      HandleClose(main);
      main = OpenMain(name, &error);
      if (main) {
        image = static_cast<const u8*>(FileLockData(main, &bytes));
        u32 again = 0;
        MdlParseFile(name, image, image ? bytes : 0, nullptr, k, &again);
        FileUnlockData(main, image);
        if (!again)
          LoadLineage(name, *skel);
      }
    }
  }
  if (file)
    *file = main;
  else
    HandleCloseSafe(main);
}

HFile ModelLoadCollision(const char16_t* name, u32* error) {
  ASSERT(name);
  u32 code = 0;
  HFile file = nullptr;
  const u32 fileId = ExtractArchiveFileId(name);
  if (!fileId) {
    file = FileOpen(name, FILE_OPEN_READ, &code);
  } else {
    char16_t streamName[FILE_ID_MAX_PATH];
    FileIdStreamToName(fileId, 11, streamName);
    if (FileIdExists(nullptr, fileId, 11) || ModelRebloatFile(name, fileId))
      file = FileOpen(streamName, FILE_OPEN_READ, &code);
  }
  if (!file) {
    CFileRefName ref;
    FileRefName(&ref, name);
    LogPrintf(2, u"Model: collision data for model file '%s' could not be opened (%u)", ref.Get(),
              code);
  }
  if (error)
    *error = code;
  return file;
}

bool ModelFileIsCached(u32 kind, const char16_t* name) {
  return Cache().records.count(CacheKey(kind, name)) != 0;
}

void ModelFileAcquire(ModelFileRecord* record) {
  ASSERT(record);
  if (record->unused) {
    Cache().unused.erase(record->unusedPos);
    record->unused = false;
  }
  ++record->instances;
}

void ModelFileRelease(ModelFileRecord* record, bool destroyNow) {
  ASSERT(record && record->instances && !record->unused);
  if (--record->instances)
    return;
  if (record->isPrivate) {
    ModelFileRecord* parent = record->parent;
    delete record;
    if (parent)
      ModelFileRelease(parent, destroyNow);
    return;
  }
  if (destroyNow) {
    Destroy(record);
    return;
  }
  CacheState& c = Cache();
  record->stamp = TimeGetMs() + MODEL_UNUSED_GRACE_MS;
  record->unused = true;
  record->unusedPos = c.unused.insert(c.unused.end(), record);
}

void ModelPurgeUnused(bool all) {
  CacheState& c = Cache();
  const u32 now = TimeGetMs();
  while (!c.unused.empty()) {
    ModelFileRecord* record = c.unused.front();
    // The stamp is compared as a signed difference so the clock may wrap.
    if (!all && s32(now - record->stamp) <= 0)
      break;
    c.unused.pop_front();
    Destroy(record);
  }
}

void ModelFileDestroyIdle() {
  CacheState& c = Cache();
  // A skeleton going releases its lineage, which may then join the unused
  // list: such records wait for the next round's purge.
  for (bool again = true; again;) {
    ModelPurgeUnused(true);
    again = false;
    for (auto it = c.records.begin(); it != c.records.end();) {
      if (it->second->instances || it->second->unused) {
        ++it;
        continue;
      }
      it = c.records.erase(it);
      again = true;
    }
  }
}

void ModelKeepUnusedBuilds(bool keep) { Cache().keepUnused = keep; }
bool ModelKeepsUnusedBuilds() { return Cache().keepUnused; }
u32 ModelUnusedCount() { return u32(Cache().unused.size()); }
u32 ModelCachedCount() { return u32(Cache().records.size()); }

void ModelCountInstance(bool created) {
  CacheState& c = Cache();
  if (created) {
    ++c.liveInstances;
    ++c.createdInstances;
    return;
  }
  ASSERT(c.liveInstances);
  if (--c.liveInstances == 0 && !c.keepUnused)
    ModelPurgeUnused(true);
}

u32 ModelLiveInstances() { return Cache().liveInstances; }
u32 ModelCreatedInstances() { return Cache().createdInstances; }
