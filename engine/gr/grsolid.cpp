#include "engine/gr/grsolid.h"

#include <cstring>

#include "base/os/errdump/ederror.h"
#include "engine/gr/grtexcube.h"
#include "engine/gr/img/imgdxt.h"

namespace {

constexpr u32 LEVELS = 3;  // 4 x 4, 2 x 2 and 1 x 1 are one block each
constexpr Coord2u DIMS = {4, 4};
constexpr u32 TEXOP_BLEND = 7;

// One DXT block of the colour (8 bytes of DXT1, or 16 of DXT5) and its format.
struct ColourBlock {
  u32 words[4];
  GrPixelFormat format;
};

ColourBlock EncodeColour(const u32* colour) {
  u32 argb;
  std::memcpy(&argb, colour, sizeof(argb));  // bytes b, g, r, a
  const u32 alpha = argb >> 24;
  ColourBlock block = {};
  if (alpha == 0) {
    std::memset(block.words, 0xFF, 8);
    block.format = GR_FORMAT_DXT1;
  } else if (alpha == 0xFF) {
    ImgDxtColorBlock(block.words, argb, false);
    block.format = GR_FORMAT_DXT1;
  } else {
    ImgDxtAlphaBlock(block.words, alpha);
    ImgDxtColorBlock(block.words + 2, argb, false);
    block.format = GR_FORMAT_DXT5;
  }
  return block;
}

bool IsOpaque(const u32* colour) {
  u32 argb;
  std::memcpy(&argb, colour, sizeof(argb));
  return (argb >> 24) == 0xFF;
}

}  // namespace

HGrTexture GrTextureCreateColorEx(const u32* colour, u32 textureFlags) {
  ASSERTMSG(colour, "color");
  ColourBlock block = EncodeColour(colour);
  u8* bytes = reinterpret_cast<u8*>(block.words);
  u8* levels[LEVELS] = {bytes, bytes, bytes};
  return GrTextureCreate(levels, block.format, DIMS, LEVELS, textureFlags);
}

HGrTexture GrTextureCreateColor(const u32* colour) {
  return GrTextureCreateColorEx(colour, 0);
}

HGrTexture GrTextureCubeCreateColor(const u32* colour, u32 textureFlags) {
  ASSERTMSG(colour, "color");
  ColourBlock block = EncodeColour(colour);
  u8* bytes = reinterpret_cast<u8*>(block.words);
  u8* levels[LEVELS] = {bytes, bytes, bytes};
  u8** faces[6] = {levels, levels, levels, levels, levels, levels};
  return GrTextureCubeCreate(faces, block.format, DIMS, LEVELS, textureFlags);
}

HGrMaterial GrMaterialCreateColorEx(const u32* colour, u32 materialFlags, u32 textureFlags) {
  HGrTexture texture = GrTextureCreateColorEx(colour, textureFlags);
  const u32 op = IsOpaque(colour) ? GR_TEXOP_LOAD : TEXOP_BLEND;
  HGrMaterial material =
      GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, materialFlags, 0);
  HandleClose(texture);  // the material keeps its own reference
  return material;
}

HGrMaterial GrMaterialCreateColor(const u32* colour) {
  return GrMaterialCreateColorEx(colour, 0, 0);
}
