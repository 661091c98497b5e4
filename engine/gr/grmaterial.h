// Materials: how the submodels of a model are drawn. A material is made of a
// texture collage (DDI id type 0: its textures in layer order) and a shader
// (DDI id type 7: texture stages per pass and the shader flags), plus the
// caller's material flags and a sort group. Game code holds HGrMaterial
// handles (access key 'grmt'); the back end sees only the collage and the
// shader, by id, through callback slots 0, 23, 26 and 29.
//
// Every record is interned: asking twice for the same thing gives the same
// record with one more reference, so equal materials share one collage, one
// shader and one set of back-end ids. The intern tables hold no references;
// a record leaves its table when its last reference goes.
//
// Kinds: fixed-function layers (GrMaterialCreate), explicit passes of
// texture stages (GrMaterialCreatePasses), passes of pixel and vertex
// programs (GrMaterialCreateProgram, programs in grmatprog.h) and material
// files (binary kind, grmatfile.cpp), completed from the file's chunks when
// first drawn.
//
// One thread creates materials (the interactive one); the callbacks run
// inside the device flush on the same thread.
#pragma once

#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grmatprog.h"
#include "engine/gr/grstage.h"
#include "engine/gr/grtexture.h"

using HGrMaterial = HHandle;

constexpr u32 GR_MATERIAL_ACCESS_KEY = HandleKey("grmt");

constexpr u32 GR_SORTS = 17;
constexpr u32 GR_SORT_DEFAULT = 0;

// Material flags the core interprets (the others travel to the renderer).
constexpr u32 GR_MATERIAL_WAIT_READY = 0x2;
constexpr u32 GR_MATERIAL_DISABLE_CULLING = 0x80;
constexpr u32 GR_MATERIAL_STENCIL_INCREMENT = 0x100000;
constexpr u32 GR_MATERIAL_STENCIL_DECREMENT = 0x200000;
constexpr u32 GR_MATERIAL_STENCIL_LESS = 0x400000;
constexpr u32 GR_MATERIAL_SORT_TRIANGLES = 0xE0000;  // kept only with ordered translucency
// Flags a material file's material may not carry.
constexpr u32 GR_MATERIAL_BINARY_INVALID_FLAGS = 0x718418;

// Shader flags (a word of every shader, handed with every pass).
constexpr u32 GR_SHADER_CULL_CCW = 0x4;
constexpr u32 GR_SHADER_CULL_CW = 0x8;
constexpr u32 GR_SHADER_NO_CULL = 0x10;
constexpr u32 GR_SHADER_SORT_FIRST = 0x2000;
constexpr u32 GR_SHADER_BUMP_ENV = 0x4000;
constexpr u32 GR_SHADER_CONSTANT_ARG = 0x20000;
constexpr u32 GR_SHADER_DXTL = 0x40000;
constexpr u32 GR_SHADER_DIFFUSE_ARG = 0x80000;
constexpr u32 GR_SHADER_GENERATED_COORDS = 0x100000;
constexpr u32 GR_SHADER_TANGENT_FRAME = 0x200000;
constexpr u32 GR_SHADER_ORDERED = 0x400000;
constexpr u32 GR_SHADER_TRANSLUCENT = 0x4000000;
constexpr u32 GR_SHADER_OVERLAY = 0x8000000;
constexpr u32 GR_SHADER_PROGRAM = 0x10000000;
constexpr u32 GR_SHADER_VERTEX_SHADER = 0x20000000;
constexpr u32 GR_SHADER_DEPTH_BIAS = 0x40000000;
// The caller-chosen bits that take part in a shader's identity.
constexpr u32 GR_SHADER_CALLER_MASK = 0x3381B9FE;

class CGrMaterial;

// Fixed-function layers; layer 0 is the base. texFlags, texArray and
// texTransform may be null (zeros). Layers below the topmost load layer are
// dropped. 0 when a required argument is missing.
HGrMaterial GrMaterialCreate(u32 layerCount, const HGrTexture* texture, const u32* texOp,
                             const u32* texFlags, const s32* texArray, const s32* texTransform,
                             u32 flags, u32 sortOrder);
// Explicit passes: the stage arrays hold the stages of pass 0, then pass 1...
HGrMaterial GrMaterialCreatePasses(u32 passCount, const u32* bufferOp, const u32* stageCount,
                                   u32 stageTotalCount, const u32* argFlags,
                                   const HGrTexture* texture, const u32* texColorOp,
                                   const u32* texAlphaOp, const u32* texFlags,
                                   const s32* texArray, const s32* texTransform, u32 flags,
                                   u32 sortOrder);
// Passes of programs: pass p runs pixelProgram[p] (and vertexProgram[p] when
// that array and entry are given) over the next textureCount[p] textures,
// and blends into the frame with frameBlend[p]. Material flag 0x800000
// marks a program that reads the constant colour, 0x1000000 one that is
// lit. 0 when a required argument is missing.
HGrMaterial GrMaterialCreateProgram(u32 passCount, const HGrMaterialProgram* pixelProgram,
                                    const HGrMaterialProgram* vertexProgram,
                                    const u32* textureCount, const HGrTexture* texture,
                                    const u32* texFlags, const s32* texArray,
                                    const s32* texTransform, const u32* frameBlend, u32 flags,
                                    u32 sortOrder);
// Material files (grmatfile.cpp): the handle comes at once, the file loads
// in the background and the material is completed when first drawn.
HGrMaterial GrMaterialCreateFromFile(const char16_t* fileName, u32 textureCount,
                                     const HGrTexture* texture, u32 texTransformCount,
                                     const u32* texTransform, u32 flags);
HGrMaterial GrMaterialCreateFromData(u32 bytes, const void* data, u32 textureCount,
                                     const HGrTexture* texture, u32 texTransformCount,
                                     const u32* texTransform, u32 flags);
bool GrMaterialIsReady(HGrMaterial material);

// Engine-internal.
CGrMaterial* IGrMaterialFromHandle(HGrMaterial material);
// Like GrMaterialCreate on texture objects, without layer trimming or a
// handle; the material comes with one reference for the caller.
CGrMaterial* IGrMaterialCreate(u32 layerCount, CIGrTexture* const* texture, const u32* texOp,
                               const u32* texFlags, const s32* texArray, const s32* texTransform,
                               u32 flags, u32 sortOrder);
void IGrMaterialAddRef(CGrMaterial* material);
void IGrMaterialRelease(CGrMaterial* material);
struct GrMaterialRenderInfo {
  u32 shaderId;
  u32 shaderFlags;
  u32 collageId;
  u32 materialFlags;
  u32 sortOrder;
};
GrMaterialRenderInfo IGrMaterialGetRenderInfo(CGrMaterial* material);
u32 IGrMaterialGetTexArrayRange(CGrMaterial* material);
u32 IGrMaterialGetTexTransformRange(CGrMaterial* material);
bool IGrMaterialIsReady(CGrMaterial* material);
bool IGrMaterialIsValid(CGrMaterial* material);
// Marks the collage's textures that the detail level needs for preloading.
void IGrMaterialMarkTextures(CGrMaterial* material, u32 deviceId, u32 detailLevel, float depth);
// Completes a material-file material (once).
void IGrMaterialResolve(CGrMaterial* material);
// Once per frame from GrDeviceEndFrame: advances pending material files.
void IGrMaterialFilesPoll();

// Back-end callbacks (slots 0, 23, 26, 29).
bool DdiMaterialGetData(u32 collageId, u32* count, const u32** ids);
bool DdiShaderGetStage(u32 shaderId, u32 pass, u32* capacity, GrStageDef* stages,
                       u32* shaderFlags, bool* lastPass);
const void* DdiShaderGetBinary(u32 shaderId, u32 tag, u32* shaderFlags,
                               u32* textureTransformCount, const u32** textureTransforms);
bool DdiShaderIsBinary(u32 shaderId);
