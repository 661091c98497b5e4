#include "engine/model/mdltex.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/os/ospath.h"
#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtexcube.h"
#include "engine/gr/grtexture.h"
#include "engine/model/mdlconvert.h"
#include "engine/model/mdlmaterials.h"

namespace {

char16_t s_artRoot[MODEL_MAX_PATH];

bool CopyName(char16_t* out, const char16_t* name) {
  if (StrLen(name) >= MODEL_MAX_PATH) {
    out[0] = 0;
    return false;
  }
  StrCopy(out, name, MODEL_MAX_PATH);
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
  // The environment holds UTF-8 text: a folder named outside ASCII keeps its name.
  StrFromUtf8(s_artRoot, env, MODEL_MAX_PATH);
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
  // A blit stage left without its texture (instance flag 1 with no
  // default loaded) has no base texture either: drawn as missing.
  return baseTexs[index] ? baseTexs[index] : missing;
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

bool ModelMipColourBlocks(u8* const* bits, GrPixelFormat format, const Coord2u& dims, u32* levels) {
  u32 blockBytes, colourAt;
  if (format == GR_FORMAT_DXT1) {
    blockBytes = 8;
    colourAt = 0;
  } else if (format == GR_FORMAT_DXT3 || format == GR_FORMAT_DXT5) {
    blockBytes = 16;
    colourAt = 8;
  } else {
    return false;
  }
  // End points per level: 1 red, 2 green, 3 and on blue.
  static const u16 kEnds[3][2] = {{0xF800, 0xF000}, {0x07E0, 0x07D0}, {0x001F, 0x001E}};
  u32 level = 1;
  for (;; ++level) {
    const u32 w = dims.x >> level, h = dims.y >> level;
    if (!w || !h)
      break;
    const u16* ends = kEnds[std::min<u32>(level, 3) - 1];
    const u32 blocks = ((w + 3) / 4) * ((h + 3) / 4);
    for (u32 b = 0; b < blocks; ++b) {
      u8* block = bits[level] + u64(b) * blockBytes + colourAt;
      const bool keepOrder = format == GR_FORMAT_DXT1 && ByteGet16(block) <= ByteGet16(block + 2);
      BytePut16(block, keepOrder ? ends[1] : ends[0]);
      BytePut16(block + 2, keepOrder ? ends[0] : ends[1]);
    }
  }
  *levels = level;
  return true;
}

HGrTexture ModelLoadMipViewTexture(const char16_t* modelFile, const char16_t* name,
                                   HGrTexture white) {
  char16_t path[MODEL_MAX_PATH];
  u8** bits = nullptr;
  GrPixelFormat format;
  Coord2u dims;
  u32 provided = 0;
  if (!ModelResolveName(modelFile, name, path) ||
      !GrImageReadFile(path, &bits, nullptr, &format, &dims, &provided)) {
    LogPrintf(2, u"MdlTex: can't load texture '%s'", name);
    return HandleDuplicate(white);
  }
  HGrTexture texture = nullptr;
  u32 levels = 0;
  if ((dims.x & (dims.x - 1)) || (dims.y & (dims.y - 1))) {
    LogPrintf(2, u"MdlTex: Invalid texture dimensions for '%s'", name);
  } else if (ModelMipColourBlocks(bits, format, dims, &levels)) {
    texture = GrTextureCreate(bits, format, dims, levels, 1);
  }
  GrImageFree(bits);
  return texture ? texture : HandleDuplicate(white);
}
