#include "engine/model/mdltex.h"

#include <cstdlib>
#include <cstring>

#include "base/os/ospath.h"
#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "engine/gr/grtexcube.h"
#include "engine/gr/grtexture.h"
#include "engine/model/mdlconvert.h"
#include "engine/model/mdlmaterials.h"

namespace {

char16_t s_artRoot[MODEL_MAX_PATH];

bool CopyName(char16_t* out, const char16_t* name) {
  u32 n = 0;
  while (name[n]) {
    if (n + 1 >= MODEL_MAX_PATH) {
      out[0] = 0;
      return false;
    }
    out[n] = name[n];
    ++n;
  }
  out[n] = 0;
  return true;
}

// Texture flags of one stage: 0x20 for a material with flag 0x8, 0x40 for a
// flat (not cube) slot, 0x80 with instance flag 0x80.
void ResolveEntry(ModelGeometryRecord* geom, u32 slot, u32 addressing, u32 materialFlagsByte,
                  bool instFlag80, HGrTexture* blits, u32 instFlags) {
  const MdlGeometry& g = geom->data;
  const u32 index = slot & 0x7F;
  const bool cube = (slot & 0x80) != 0;
  if (index >= g.texturePaths.size())
    return;
  const u32 b = addressing & 0x1F;
  const char16_t* file = geom->name.c_str();
  if (b < MODEL_NUM_TEX_BLITIDS) {
    if (blits[b])
      return;
    u32 flags = (materialFlagsByte & 0x8) ? 0x20 : 0;
    if (!cube)
      flags |= 0x40;
    if (instFlag80)
      flags |= 0x80;
    if (!(instFlags & 1)) {
      if (!geom->defaultBlits[b])
        geom->defaultBlits[b] = ModelLoadTexture(file, g.texturePaths[index].c_str(), cube, flags);
      if ((addressing & 0x20) && !geom->pairedBlits[b] && index + 1 < g.texturePaths.size())
        geom->pairedBlits[b] = ModelLoadTexture(file, g.texturePaths[index + 1].c_str(), false, 0);
    }
    if (geom->defaultBlits[b])
      blits[b] = GrTextureCreateAlias(geom->defaultBlits[b]);
    return;
  }
  if (!geom->baseTexs[index])
    geom->baseTexs[index] = ModelLoadTexture(file, g.texturePaths[index].c_str(), cube,
                                             (materialFlagsByte & 0x8) ? 0x20 : 0);
}

}  // namespace

void ModelArtRootRefresh() {
  const char* env = std::getenv("ArtRoot");
  if (!env) {
    CopyName(s_artRoot, u"C:\\art\\");
    return;
  }
  u32 n = 0;
  for (; env[n] && n + 1 < MODEL_MAX_PATH; ++n)
    s_artRoot[n] = char16_t(u8(env[n]));
  s_artRoot[n] = 0;
}

const char16_t* ModelArtRoot() {
  if (!s_artRoot[0])
    ModelArtRootRefresh();
  return s_artRoot;
}

bool ModelResolveName(const char16_t* modelFile, const char16_t* name, char16_t* out) {
  if (ExtractArchiveFileId(modelFile))
    return CopyName(out, name);
  char16_t folder[MODEL_MAX_PATH];
  PathGetDirectory(folder, modelFile, MODEL_MAX_PATH);
  if (!folder[0] || !PathIsRelative(name))
    return CopyName(out, name);
  if (StrLen(folder) + StrLen(name) + 2 > MODEL_MAX_PATH) {
    out[0] = 0;
    return false;
  }
  char16_t joined[MODEL_MAX_PATH];
  PathCombine(joined, folder, name, MODEL_MAX_PATH);
  if (!PathFromString(out, joined, MODEL_MAX_PATH))
    return false;
  StrLower(out, MODEL_MAX_PATH);
  return true;
}

HGrTexture ModelLoadTexture(const char16_t* modelFile, const char16_t* name, bool cube, u32 flags) {
  char16_t path[MODEL_MAX_PATH];
  if (!ModelResolveName(modelFile, name, path))
    return nullptr;
  return cube ? GrTextureCubeCreateFromFile(path, flags) : GrTextureCreateFromFile(path, flags);
}

HGrTexture ModelTextureChoose(u32 slot, u32 addressing, const HGrTexture* baseTexs, u32 baseCount,
                              const HGrTexture* blits, HGrTexture missing) {
  const u32 index = slot & 0x7F;
  if (index >= baseCount)
    return missing;
  const u32 b = addressing & 0x1F;
  if (b < MODEL_NUM_TEX_BLITIDS && blits && blits[b])
    return blits[b];
  ASSERT(baseTexs[index]);
  return baseTexs[index];
}

u32 ModelStageAddressing(const MdlGeometry& g, u32 stage) {
  if (!g.stageTypes)
    return MODEL_BLIT_NONE;
  return MdlConvertTexType(g.stageTypes[stage], g.stagePaths[stage]);
}

u32 ModelBinaryTexAddressing(const MdlGeometry& g, u32 ref) {
  if (!g.binaryTexTypes)
    return MODEL_BLIT_NONE;
  return MdlConvertTexType(g.binaryTexTypes[ref], g.binaryTexPaths[ref]);
}

void ModelResolveTextures(ModelGeometryRecord* geom, bool instFlag80, HGrTexture* blits,
                          u32 instFlags) {
  const MdlGeometry& g = geom->data;
  if (geom->baseTexs.size() != g.texturePaths.size())
    geom->baseTexs.assign(g.texturePaths.size(), nullptr);
  u32 stage = 0;
  for (u32 m = 0; m < g.layeredMtlCount; ++m) {
    const u8* record = g.layeredMtls + 8 * m;
    const u32 count = record[7];
    for (u32 s = 0; s < count; ++s, ++stage)
      ResolveEntry(geom, g.stagePaths[stage], ModelStageAddressing(g, stage), record[0], instFlag80,
                   blits, instFlags);
  }
  for (u32 t = 0; t < g.binaryTexCount; ++t)
    ResolveEntry(geom, g.binaryTexPaths[t], ModelBinaryTexAddressing(g, t), 0, instFlag80, blits,
                 instFlags);
}

HGrTexture ModelCreateSolidTexture(u32 flags) {
  // One 8-byte block: both end points white, every index 2.
  u8 block[8];
  BytePut16(block, 0xFFFF);
  BytePut16(block + 2, 0xFFFF);
  BytePut32(block + 4, 0xAAAAAAAA);
  u8* levels[3] = {block, block, block};
  return GrTextureCreate(levels, GR_FORMAT_DXT1, Coord2u{4, 4}, 3, flags);
}
