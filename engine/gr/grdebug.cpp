#include "engine/gr/grdebug.h"

#include <cstring>

#include "base/os/errdump/ederror.h"
#include "engine/gr/grddi.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/img/imgdxt.h"
#include "engine/gr/img/imgmem.h"

namespace {

constexpr u32 PERF_DISPLAY_QUEUE = 1;
constexpr u32 LAYER_MODULATE_DIFFUSE = 34;
constexpr u32 LAYER_SECOND = 0x400000;
constexpr u32 MATERIAL_SORTED_TRIANGLES = 0xE0000;
constexpr u32 SHADER_TRANSLUCENT = 0x4000000;

// The layers of one debug material.
struct DebugLayers {
  u32 count;
  u32 colors[2];
  u32 ops[2];
  u32 flags[2];
};

// A 4 x 4 DXT1 texture of one colour, with one reference.
CIGrTexture* SolidTexture(u32 color) {
  u8** bits = ImgMemAlloc(GR_FORMAT_DXT1, {4, 4}, 1, nullptr);
  u32 block[2];
  ImgDxtColorBlock(block, color, false);
  std::memcpy(bits[0], block, sizeof(block));
  return IGrTextureCreate(bits, GR_FORMAT_DXT1, {4, 4}, 1, GR_TEXTURE_TRANSFER_OWNERSHIP);
}

// Adds the entry of one material variant; materialFlags picks it.
void AddEntry(CGrDebug* debug, const DebugLayers& layers, u32 materialFlags) {
  CIGrTexture* textures[2] = {};
  for (u32 i = 0; i < layers.count; ++i)
    textures[i] = SolidTexture(layers.colors[i]);
  const s32 arrays[2] = {-1, -1};
  CGrMaterial* material = IGrMaterialCreate(layers.count, textures, layers.ops, layers.flags,
                                            arrays, nullptr, materialFlags, GR_SORT_DEFAULT);
  for (u32 i = 0; i < layers.count; ++i)
    IGrTextureRelease(textures[i]);
  ASSERT(material);
  CGrDebug::Entry entry = {material, 0, 0, 0, 0};
  if (material) {
    GrMaterialRenderInfo info = IGrMaterialGetRenderInfo(material);
    entry = {material, info.collageId, info.shaderId, info.shaderFlags, info.materialFlags};
  }
  debug->m_entries.push_back(entry);
}

// One-sided (entry 2i) and two-sided (2i + 1) variants.
void AddPair(CGrDebug* debug, const DebugLayers& layers) {
  AddEntry(debug, layers, GR_DEBUG_MATERIAL_FLAGS);
  AddEntry(debug, layers, GR_DEBUG_MATERIAL_FLAGS | GR_MATERIAL_DISABLE_CULLING);
}

CGrDebug* BuildObject(u32 mode) {
  auto* debug = new CGrDebug;
  switch (mode) {
    case 2:
      debug->m_clearOverride = 1;
      AddPair(debug, {1, {0x202020, 0}, {3, 0}, {0, 0}});
      break;
    case 3:
      debug->m_clearOverride = 1;
      AddPair(debug, {2, {0x202020, 0x202020}, {3, 3}, {0, LAYER_SECOND}});
      break;
    case 4:
      AddPair(debug, {2, {0xE0E0FF, 0x303040}, {0, 0}, {LAYER_MODULATE_DIFFUSE, LAYER_SECOND}});
      break;
    case 5: {
      const u32 colors[6] = {0xE0E0E0, 0x00A0FF, 0xFF0000, 0xFF0000, 0xE000E0, 0xE000E0};
      for (u32 i = 0; i < 6; ++i) {
        u32 flags = GR_DEBUG_MATERIAL_FLAGS | ((i & 1) ? GR_MATERIAL_DISABLE_CULLING : 0);
        AddEntry(debug, {1, {colors[i], 0}, {0, 0}, {LAYER_MODULATE_DIFFUSE, 0}}, flags);
      }
      break;
    }
    default:
      delete debug;
      return nullptr;
  }
  return debug;
}

}  // namespace

CGrDebug::~CGrDebug() {
  for (Entry& entry : m_entries) {
    ASSERTMSG(entry.material, "m_material");
    if (entry.material)
      IGrMaterialRelease(entry.material);
  }
}

CGrDebug* GrDebugCreate(u32 mode) {
  ASSERTMSG(mode < GR_DEBUGS, "debugMode < GR_DEBUGS");
  CGrDebug* debug = BuildObject(mode);
  s32 deviceId = IGrDeviceGetDefaultId();
  if (deviceId >= 0) {
    auto* cmd = static_cast<DdiCmdPerfDisplay*>(
        IGrDeviceAllocCommand(u32(deviceId), PERF_DISPLAY_QUEUE, sizeof(DdiCmdPerfDisplay)));
    cmd->hdr.type = DDI_CMD_PERF_DISPLAY;
    cmd->on = mode == 1 ? 1 : 0;
  }
  if (debug)
    debug->m_refCount.fetch_add(1);
  return debug;
}

void IGrDebugRelease(CGrDebug* debug) {
  if (debug && debug->m_refCount.fetch_sub(1) == 1)
    delete debug;
}

void GrDebugClearOverride(const CGrDebug* debug, u32* flags, u32* color) {
  if (!debug->m_clearOverride)
    return;
  *flags |= 1;
  *color = GR_DEBUG_CLEAR_COLOR;
}

void GrDebugSubstitute(const CGrDebug* debug, u32* shaderId, u32* shaderFlags, u32* collageId,
                       u32* materialFlags) {
  u32 index = (*materialFlags & GR_MATERIAL_DISABLE_CULLING) ? 1 : 0;
  if (debug->m_entries.size() == 6) {
    if (*materialFlags & MATERIAL_SORTED_TRIANGLES)
      index += 4;
    else if (*shaderFlags & SHADER_TRANSLUCENT)
      index += 2;
  }
  const CGrDebug::Entry& entry = debug->m_entries[index];
  ASSERTMSG(entry.material, "m_material");
  *shaderId = entry.shaderId;
  *shaderFlags = entry.shaderFlags;
  *collageId = entry.collageId;
  *materialFlags = entry.materialFlags;
}
