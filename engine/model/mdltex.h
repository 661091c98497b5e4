// Model textures: which texture each material stage draws with, loading a
// geometry's textures on demand, the instances' blit textures, and the art
// root under which effect tables name their files.
//
// A stage (or a binary material's texture reference) names a base texture
// of its geometry by a slot byte (low 7 bits the index into the geometry's
// texture paths, bit 7 a cube texture) and an addressing byte (low 5 bits a
// blit slot, 0..5, or none; bit 0x20 a paired texture named right after).
// A blit slot takes the instance's own texture when it has one. Geometry
// textures load once and live with the geometry record; instances hold
// aliases of the geometry's default blit textures, so that one instance's
// blit texture can be changed without touching the others. Name resolution
// never trusts the file: a slot beyond the path list draws with the missing
// texture, a name that does not fit 260 characters loads nothing.
#pragma once

#include "engine/gr/img/imgfmt.h"
#include "engine/model/mdlcache.h"
#include "engine/model/mdlinst.h"

constexpr u32 MODEL_MAX_PATH = 260;
constexpr u32 MODEL_BLIT_NONE = 6;

// The art root: the environment variable "ArtRoot", or "C:\art\".
const char16_t* ModelArtRoot();
void ModelArtRootRefresh();

// The name a model file's texture or material file goes by: as given for
// archive models; otherwise relative names are joined to the model file's
// folder, normalised and lower-cased. False when the result does not fit.
bool ModelResolveName(const char16_t* modelFile, const char16_t* name, char16_t* out);
HGrTexture ModelLoadTexture(const char16_t* modelFile, const char16_t* name, bool cube, u32 flags);

// The texture of one stage: the missing texture for a slot beyond the base
// textures, the instance's blit texture when the addressing names one it
// has, else the base texture (loaded).
HGrTexture ModelTextureChoose(u32 slot, u32 addressing, const HGrTexture* baseTexs, u32 baseCount,
                              const HGrTexture* blits, HGrTexture missing);

// Loads what the geometry's stages need and fills the instance's empty
// blit slots with aliases of the geometry's default blit textures.
void ModelResolveTextures(ModelGeometryRecord* geom, bool instFlag80, HGrTexture* blits,
                          u32 instFlags);

// A 4 x 4 white block-compressed texture of three levels.
HGrTexture ModelCreateSolidTexture(u32 flags);

// Stage addressing of a layered stage / binary texture reference.
u32 ModelStageAddressing(const MdlGeometry& g, u32 stage);
u32 ModelBinaryTexAddressing(const MdlGeometry& g, u32 ref);

// The mip-level view: levels 1, 2 and 3 on of a block-compressed image get
// red, green and blue end points (pixel indices kept). True when the format
// is one of the three block formats it knows.
bool ModelMipColourBlocks(u8* const* bits, GrPixelFormat format, const Coord2u& dims, u32* levels);
// The texture reloaded with mip-coloured levels; a duplicate of `white`
// when it cannot be read, has sides that are not powers of two (both
// logged) or is not block-compressed.
HGrTexture ModelLoadMipViewTexture(const char16_t* modelFile, const char16_t* name,
                                   HGrTexture white);
