// Material recipes: one material's layers turned into a graphics material.
//
// A layer list is parallel arrays (texture, operation, stage flags,
// coordinate source, transform index) in the graphics core's values. The
// recipes choose between shader materials made from the embedded material
// data (shaders/), a program material (the glow program), explicit passes
// of texture stages and plain fixed-function layers, from the richest form
// the device can take to the simplest: capability bit 0x8000 (pixel
// programs) and 0x200 (the program form) of the device's capability word,
// read at each call, and the shader quality (0 or 1). Every multi-pass or
// single-pass material is validated on the device; one the device cannot
// draw is closed and the next recipe is tried, and each chain ends in a
// recipe that always gives a material. Recipes return an owned handle, or
// null for "none".
#pragma once

#include "engine/gr/grmaterial.h"

constexpr u32 MDL_MAX_LAYERS = 16;

// Device capability bits the recipes read.
constexpr u32 MDL_CAPS_PIXEL_PROGRAMS = 0x8000;
constexpr u32 MDL_CAPS_PROGRAM_FORM = 0x200;

struct ModelLayers {
  u32 count = 0;
  HGrTexture texture[MDL_MAX_LAYERS] = {};
  u32 op[MDL_MAX_LAYERS] = {};
  u32 flags[MDL_MAX_LAYERS] = {};
  s32 source[MDL_MAX_LAYERS] = {};
  s32 transform[MDL_MAX_LAYERS] = {};

  // Appends a layer; false (nothing added) when all are used.
  bool Add(HGrTexture t, u32 o, u32 f, s32 s, s32 x);
};

// The effect record a layered build passes on: its flags (bit 0 gives the
// second and third layers of the multi-pass recipe their own state).
struct ModelEffectRecord {
  u32 flags = 0;
};

// Plain layers; at shader quality 1 a stage with flags 0x20 and 0x02 has
// 0x02 replaced by 0x04 and the material gets flag 0x2000.
HGrMaterial ModelMtlFixed(const ModelLayers& l, u32 flags, u32 sort);
// A shader material (embedded data or the glow program), or passes.
HGrMaterial ModelMtlShader(const ModelLayers& l, u32 flags, u32 sort,
                           const ModelEffectRecord* record, bool extra);
// Explicit passes (layer 0's texture is not used), validated.
HGrMaterial ModelMtlPasses(const ModelLayers& l, u32 flags, u32 sort,
                           const ModelEffectRecord* record, bool extra);
// Layers all of operation 3 drawn as operation 4, blended.
HGrMaterial ModelMtlTranslucentSimple(const ModelLayers& l, u32 flags, u32 sort);
// One blended pass of up to four stages, validated.
HGrMaterial ModelMtlTranslucentStages(const ModelLayers& l, u32 flags, u32 sort);

// The chains of the set keys. `pixelShaderId` is the file material's; the
// fallback builds the material with key 0 (`plain`). A pixel shader id
// other than 0, 1 or 2 is logged and drawn as 0.
using ModelPlainBuild = HGrMaterial (*)(void* context);
HGrMaterial ModelMtlTranslucent(const ModelLayers& l, u32 pixelShaderId, u32 flags, u32 sort,
                                ModelPlainBuild plain, void* context);
// Key 2: the layers plus the clear layer; `white` and `clear` are the
// shared textures; flags are the set flags.
HGrMaterial ModelMtlExtraLayer(const ModelLayers& l, u32 pixelShaderId, u32 setFlags, u32 sort,
                               HGrTexture white, HGrTexture clear);
// Key -1: the layers (mip-coloured textures) with stage flag 0x10000.
HGrMaterial ModelMtlMipView(const ModelLayers& l, u32 flags, u32 sort);

// The device's capability word (0 without a device).
u32 ModelRecipeCaps();
// The glow program, created on first use; closed by ModelRecipesShutdown.
HGrMaterialProgram ModelGlowProgram();
void ModelRecipesShutdown();
