// Cluster model info: the geoset, texture and flags of each model file of a
// ground-cover cluster list, textures shared between files that name the
// same one from the same folder.
#include "engine/model/mdlcluster.h"

#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/os/ospath.h"
#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "engine/gr/grmaterial.h"
#include "engine/model/mdlcache.h"
#include "engine/model/mdlconvert.h"
#include "engine/model/mdlinst.h"

namespace {

constexpr u32 CLUSTER_GEOMETRY_FLAG = 0x20;
constexpr u32 CLUSTER_SWAY_FVF = 0x100 | 0x200;
constexpr u32 CLUSTER_HEADER_WORD_AT = 32;
constexpr u32 CLUSTER_STAGE_FLAGS_ALLOWED = 0x40000;
constexpr u32 CLUSTER_STAGE_BLEND = 7;
constexpr u32 CLUSTER_MAX_PATH = 260;

struct TextureEntry {
  std::u16string directory;  // the source of the directory
  size_t directoryLength;
  std::u16string name;
};

bool IsSeparator(char16_t c) {
  return c == u'/' || c == u'\\';
}

// Characters before the file-name part of a path.
size_t DirectoryLength(const std::u16string& path) {
  for (size_t i = path.size(); i-- > 0;)
    if (IsSeparator(path[i]))
      return i + 1;
  return 0;
}

bool SameText(const std::u16string& a, const std::u16string& b, size_t length) {
  return a.size() >= length && b.size() >= length &&
         StrCmpI(a.c_str(), b.c_str(), unsigned(length)) == 0;
}

// A line naming the model file (or its archive id).
void LogFileLine(u32 severity, const char16_t* format, const char16_t* name) {
  CFileRefName ref;
  FileRefName(&ref, name);
  LogPrintf(severity, format, ref.Get());
}

// One geoset, one material in all, nothing in the header word the clusters
// cannot draw, and a layered material of a single plain stage.
bool Qualifies(const ModelGeometryRecord& rec, const char16_t* name) {
  const MdlGeometry& g = rec.data;
  if (g.geosets.Count() != 1 || g.layeredMtlCount + g.binaryMtlCount != 1 ||
      g.data.Count() < CLUSTER_HEADER_WORD_AT + 4 ||
      ByteGet32(g.data.Ptr() + CLUSTER_HEADER_WORD_AT) != 0)
    return false;
  if (!g.layeredMtlCount)
    return true;
  u32 word0 = 0, word1 = 0;
  MdlConvertMaterialFlags(g.layeredMtls[0], &word0, &word1);
  if (word0 & ~GR_MATERIAL_DISABLE_CULLING)
    return false;
  if (!g.layeredStageCount ||
      (MdlConvertStageFlags(ByteGet16(g.stageFlags)) & ~CLUSTER_STAGE_FLAGS_ALLOWED) ||
      MdlConvertBlend(g.stageBlends[0]) != CLUSTER_STAGE_BLEND)
    return false;
  if (!(word0 & GR_MATERIAL_DISABLE_CULLING))
    LogFileLine(1, u"ClusterModel '%s' doesn't use GR_MATERIAL_DISABLE_CULLING", name);
  return true;
}

}  // namespace

void ModelGetClusterInfo(u32 count, const char16_t* const* fileNames, HGrGeoset* geosets,
                         u32* textureCount, u32* textureIndices, HGrTexture* textures,
                         u32* clusterFlags) {
  ASSERTMSG(count, "fileNameCount");
  ASSERTMSG(fileNames, "fileNames");
  ASSERTMSG(geosets, "geosets");
  ASSERTMSG(textureCount, "textureCount");
  ASSERTMSG(textureIndices, "textureIndices");
  ASSERTMSG(textures, "textures");
  ASSERTMSG(clusterFlags, "clusterFlags");
  std::vector<ModelGeometryRecord*> records(count, nullptr);
  for (u32 i = 0; i < count; ++i) {
    ModelGeometryRecord* rec = nullptr;
    ModelFileLoad(fileNames[i], &rec, nullptr);
    ModelFileAcquire(rec);
    if (!rec->ComponentCount()) {
      ModelFileRelease(rec, true);
      continue;
    }
    records[i] = rec;
  }
  std::vector<TextureEntry> entries;
  for (u32 i = 0; i < count; ++i) {
    ModelGeometryRecord* rec = records[i];
    textureIndices[i] = 0;
    if (!rec) {
      geosets[i] = nullptr;
      continue;
    }
    if (!Qualifies(*rec, fileNames[i])) {
      LogFileLine(2, u"Model: GetClusterInfo failed on '%s' (undefined)", fileNames[i]);
      continue;
    }
    ModelBuildGeosetLevels(rec);
    geosets[i] = HandleDuplicate(rec->geosetLevels[0][0]);
    const MdlGeometry& g = rec->data;
    const std::u16string texture = g.texturePaths.empty() ? std::u16string() : g.texturePaths[0];
    // An absolute texture path is its own folder; a relative one lives in
    // the model file's folder.
    const bool absolute = !PathIsRelative(texture.c_str());
    const std::u16string source = absolute ? texture : std::u16string(fileNames[i]);
    const size_t directory = DirectoryLength(source);
    size_t found = entries.size();
    for (size_t e = 0; e < entries.size(); ++e) {
      const TextureEntry& entry = entries[e];
      if (entry.name.size() == texture.size() && SameText(entry.name, texture, texture.size()) &&
          entry.directoryLength == directory && SameText(entry.directory, source, directory)) {
        found = e;
        break;
      }
    }
    if (found == entries.size()) {
      entries.push_back({source, directory, texture});
      HGrTexture created = nullptr;
      if (directory) {
        const std::u16string path = absolute ? texture : source.substr(0, directory) + texture;
        if (path.size() < CLUSTER_MAX_PATH)
          created = GrTextureCreateFromFile(path.c_str(), 2);
      } else if (!texture.empty()) {
        created = GrTextureCreateFromFile(texture.c_str(), 2);
      }
      textures[found] = created;
    }
    textureIndices[i] = u32(found);
    clusterFlags[i] = ((g.geometryFlags & CLUSTER_GEOMETRY_FLAG) ? MODEL_CLUSTER_FLAG_GEOMETRY_20 : 0) |
                      ((g.geosets[0].modelFvf & CLUSTER_SWAY_FVF) ? MODEL_CLUSTER_FLAG_SWAY : 0);
  }
  *textureCount = u32(entries.size());
  for (u32 i = u32(entries.size()); i < count; ++i)
    textures[i] = nullptr;
  for (ModelGeometryRecord* rec : records)
    if (rec)
      ModelFileRelease(rec, true);
}

void ModelClusterCreate(u32 count, const char16_t* const* fileNames, HGrGeoset* geosets,
                        u32* textureCount, u32* textureIndices, HGrTexture* textures,
                        u32* windFlags) {
  std::vector<u32> flags(count, 0);
  ModelGetClusterInfo(count, fileNames, geosets, textureCount, textureIndices, textures,
                      flags.data());
  for (u32 i = 0; i < count; ++i)
    windFlags[i] = (flags[i] & MODEL_CLUSTER_FLAG_SWAY) ? 1 : 0;
}

u32 ModelGetFileRecordFlags(HModel model) {
  return ModelFromHandle(model)->geom->data.classFlags;
}
