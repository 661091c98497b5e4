// Solid-colour textures and materials: a 4 x 4 texture of three levels, all
// reading one DXT block of the colour, and a one-layer material showing it.
// Used for interface panels, debug drawing and placeholders. A colour is
// given by pointer to its four bytes in memory order blue, green, red,
// alpha; the alpha byte picks the encoding: 0 is the fully transparent DXT1
// block, 255 an opaque DXT1 block, anything else a DXT5 block of constant
// alpha.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"

HGrTexture GrTextureCreateColor(const u32* colour);
HGrTexture GrTextureCreateColorEx(const u32* colour, u32 textureFlags);
// Six faces sharing the one level table.
HGrTexture GrTextureCubeCreateColor(const u32* colour, u32 textureFlags);
// Texture op GR_TEXOP_LOAD for an opaque colour, 7 otherwise; sort order 0.
HGrMaterial GrMaterialCreateColor(const u32* colour);
HGrMaterial GrMaterialCreateColorEx(const u32* colour, u32 materialFlags, u32 textureFlags);
