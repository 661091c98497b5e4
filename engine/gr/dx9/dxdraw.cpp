#include "engine/gr/dx9/dxdraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/gr/dx9/dxbuffer.h"
#include "engine/gr/dx9/dxdecl.h"
#include "engine/gr/dx9/dxdevice.h"
#include "engine/gr/dx9/dxexec.h"
#include "engine/gr/dx9/dxframe.h"
#include "engine/gr/dx9/dxmatrix.h"
#include "engine/gr/dx9/dxshader.h"
#include "engine/gr/dx9/dxstate.h"
#include "engine/gr/dx9/dxtexture.h"
#include "engine/gr/dx9/dxvsgen.h"
#include "engine/gr/grid.h"
#include "engine/gr/grperf.h"
#include "platform/gpu/gpu_device.h"
#include "platform/sys/clock.h"

struct DxDrawState {
  float camera[4] = {0, 0, 0, 1};
  u32 colorWrite = DX_NODEF;
  u32 textureFactor = DX_NODEF;
  u32 depthBias = 0;
  u32 depthFunc = GPU_CMP_LESSEQUAL;
  u32 depthWrite = 1;
  u32 depthTest = 1;
  u32 snapshotId = DDI_INVALID_ID;
  const DdiCmdDraw* item = nullptr;
  const DdiCmdDrawShader* shader = nullptr;
  const DdiCmdDrawMaterial* material = nullptr;
  u32 texturePass = DX_NODEF;
  u32 pass = 0;
  u32 dirCount = 0;
  u32 pointCount = 0;
  s32 dirSlots[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  s32 pointSlots[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  float ambient[4] = {};
  // The device starts with fog off and multisampling on.
  u32 fogWord = 0x100;
  u32 registerMap[DX_CONST_BUILTINS] = {};
  float view[16] = {};
  float projection[16] = {};
  float viewProjection[16] = {};
};

namespace {

constexpr u32 kSkipFog = 0x100;
constexpr u32 kNoMultisample = 0x200;
constexpr u64 kTimeWrap = 288000000000ull;  // 8 hours in 100 ns units

// One draw of a batch.
struct DrawRecord {
  const DdiCmdDraw* item;
  const DdiCmdDrawMaterial* material;
  const DdiCmdDrawShader* shader;
  DxPrepared prepared;
  s32 next;
};

// Four chains per run, keyed by vertex format.
struct Chain {
  u32 key;
  s32 head, tail;
};

std::vector<DrawRecord> s_records;  // reused by every batch: render thread only

DxDrawState& State(DxDeviceContext* context) {
  if (!context->drawState)
    context->drawState = new DxDrawState;
  return *context->drawState;
}

void SetState(DxDeviceContext* context, u32* cached, u32 state, u32 value) {
  if (*cached == value)
    return;
  *cached = value;
  context->device->SetRenderState(state, value);
}

bool Mapped(const DxDrawState& s, u32 id) {
  return s.registerMap[id] != DX_NODEF;
}

void Upload(DxDeviceContext* context, const DxDrawState& s, u32 id, const float* values) {
  if (Mapped(s, id))
    IDxSetVertexConstants(context, s.registerMap[id], values);
}

void UploadMatrix(DxDeviceContext* context, const DxDrawState& s, u32 id, const float* m) {
  if (!Mapped(s, id))
    return;
  float t[16];
  std::memcpy(t, m, sizeof(t));
  IDxMatrixTranspose4x4(t);
  // Registers hold rows of the transpose; the shader may use fewer than 4.
  const u32 word = s.registerMap[id];
  IDxSetVertexConstants(context, (word & 0xFFFF) | std::min(word >> 16, 4u) << 16, t);
}

// Links the non-empty chains in order; `tail` is the last record so far.
void LinkChains(Chain* chains, s32* start, s32* tail) {
  for (u32 c = 0; c < 4; ++c) {
    if (chains[c].head < 0)
      continue;
    if (*tail < 0)
      *start = chains[c].head;
    else
      s_records[*tail].next = chains[c].head;
    *tail = chains[c].tail;
    chains[c] = {0, -1, -1};
  }
}

s32 ParseBatch(DxDeviceContext* context, const DdiCmdDrawBatch& batch) {
  s_records.clear();
  Chain chains[4];
  for (Chain& c : chains)
    c = {0, -1, -1};
  s32 start = -1, tail = -1;
  u32 run = DX_NODEF;
  const DdiCmdDrawMaterial* material = nullptr;
  const DdiCmdDrawShader* shader = nullptr;
  const u8* at = reinterpret_cast<const u8*>(&batch) + sizeof(DdiCmdDrawBatch);
  const u8* end = reinterpret_cast<const u8*>(&batch) + batch.batchBytes;
  while (at + sizeof(DdiCommand) <= end) {
    const auto* record = reinterpret_cast<const DdiCommand*>(at);
    if (record->size < sizeof(DdiCommand) || record->size > u32(end - at)) {
      ASSERTMSG(false, "curr != term");
      break;
    }
    at += record->size;
    switch (record->type) {
      case DDI_CMD_DRAW_SHADER:
        shader = reinterpret_cast<const DdiCmdDrawShader*>(record);
        continue;
      case DDI_CMD_DRAW_MATERIAL:
        material = reinterpret_cast<const DdiCmdDrawMaterial*>(record);
        continue;
      case DDI_CMD_DRAW_GEOMETRY:
      case DDI_CMD_DRAW_BUFFER:
        break;
      default:
        ASSERTMSG(false, "No valid case for switch variable 'curr->type'");
        continue;
    }
    const auto* item = reinterpret_cast<const DdiCmdDraw*>(record);
    if (!shader || !material) {
      ASSERTMSG(false, "a draw before its material and shader");
      continue;
    }
    if (item->run != run) {
      LinkChains(chains, &start, &tail);
      run = item->run;
    }
    DrawRecord r = {item, material, shader, {}, -1};
    if (record->type == DDI_CMD_DRAW_GEOMETRY)
      IDxBufferPrepareGeometry(context, *item, &r.prepared);
    else
      IDxBufferPrepareGeoset(context, *item, shader->shaderFlags, &r.prepared);
    const s32 index = s32(s_records.size());
    s_records.push_back(r);
    u32 c = 0;
    while (c < 3 && chains[c].head >= 0 && chains[c].key != r.prepared.format)
      ++c;
    if (chains[c].head < 0) {
      chains[c] = {r.prepared.format, index, index};
    } else {
      s_records[chains[c].tail].next = index;
      chains[c].tail = index;
      chains[c].key = r.prepared.format;
    }
  }
  LinkChains(chains, &start, &tail);
  return start;
}

void BindTextures(DxDeviceContext* context, const DrawRecord& r, const DxPassSetup& setup) {
  u32 count = 0;
  const u32* ids = nullptr;
  IDxCallbacksChecked().materialGetData(r.material->collageId, &count, &ids);
  u32 textures[DX_MAX_SAMPLERS];
  const u32 samplers = std::min(setup.samplerCount, DX_MAX_SAMPLERS);
  for (u32 s = 0; s < samplers; ++s) {
    const s32 layer = setup.samplerLayers[s];
    // The layer comes from the material file: one past the collage's
    // textures leaves the sampler empty.
    if (layer >= 0 && u32(layer) >= count)
      LogPrintfOnceAnsi(2, __FILE__, __LINE__,
                        "Material names texture %d of a collage of %u; drawn without it.", layer,
                        count);
    textures[s] = layer >= 0 && u32(layer) < count ? ids[layer] : DDI_INVALID_ID;
  }
  IDxTextureBind(context, samplers, textures, r.material->nearestDepth);
}

void SelectLights(DxDeviceContext* context, DxDrawState& s, const DrawRecord& r) {
  s.dirCount = s.pointCount = 0;
  std::fill(std::begin(s.ambient), std::end(s.ambient), 0.0f);
  if (!(r.shader->shaderFlags & 0x80000) || (r.prepared.format & GPU_FVF_DIFFUSE))
    return;
  for (u32 bit = 32; bit-- > 0;) {
    if (!(r.item->lights & (1u << bit)))
      continue;
    const DxLightSlot& light = context->lights[bit];
    if (light.type == 1) {
      if (s.pointCount < 8)
        s.pointSlots[s.pointCount++] = s32(bit);
    } else if (light.type == 0) {
      if (s.dirCount < 8 && !(r.item->materialFlags & 0x1000))
        s.dirSlots[s.dirCount++] = s32(bit);
    } else {
      ASSERTMSG(false, "(light.type == GR_LIGHT_DIRECTIONAL) || (light.type == GR_LIGHT_OMNI)");
      continue;
    }
    for (u32 i = 0; i < 3; ++i)
      s.ambient[i] += light.ambient[i];
  }
}

void UploadLights(DxDeviceContext* context, const DxDrawState& s) {
  for (u32 i = 0; i < s.dirCount; ++i) {
    const DxLightSlot& light = context->lights[s.dirSlots[i]];
    const float dir[4] = {light.vector[0], light.vector[1], light.vector[2], 0};
    const float color[4] = {light.color[0], light.color[1], light.color[2], 0};
    Upload(context, s, DX_CONST_LIGHT_DIR_DIR0 + i, dir);
    Upload(context, s, DX_CONST_LIGHT_DIR_DIFFUSE0 + i, color);
  }
  for (u32 j = 0; j < s.pointCount; ++j) {
    const DxLightSlot& light = context->lights[s.pointSlots[j]];
    const float pos[4] = {light.vector[0], light.vector[1], light.vector[2], light.rangeScale};
    const float color[4] = {light.color[0], light.color[1], light.color[2], light.range};
    Upload(context, s, DX_CONST_LIGHT_PT_POS0 + j, pos);
    Upload(context, s, DX_CONST_LIGHT_PT_DIFFUSE0 + j, color);
  }
  Upload(context, s, DX_CONST_LIGHT_AMBIENT, s.ambient);
  if (!s.dirCount) {
    const float zero[4] = {};
    Upload(context, s, DX_CONST_LIGHT_DIR_DIR0, zero);
    Upload(context, s, DX_CONST_LIGHT_DIR_DIFFUSE0, zero);
  }
}

void SetDepthStates(DxDeviceContext* context, DxDrawState& s, const DrawRecord& r, u32 passFlags) {
  const u32 shaderFlags = r.shader->shaderFlags;
  const u32 materialFlags = r.item->materialFlags;
  const bool noDepth = context->depthDisabled;
  u32 func;
  if (noDepth)
    func = GPU_CMP_ALWAYS;
  else if (materialFlags & 0x4)
    func = GPU_CMP_EQUAL;
  else if (s.pass == 0 || (passFlags & DX_PASS_DEPTH_LESSEQUAL) || (materialFlags & 0x40))
    func = GPU_CMP_LESSEQUAL;
  else
    func = GPU_CMP_EQUAL;
  SetState(context, &s.depthFunc, GPU_RS_ZFUNC, func);
  const bool noWrite =
      noDepth || (shaderFlags & 0x3800000) ||
      ((shaderFlags & 0x4000000) && (!(shaderFlags & 0x400000) || (materialFlags & 0xE0000))) ||
      (shaderFlags & 0x100) || (passFlags & DX_PASS_NO_DEPTH_WRITES);
  SetState(context, &s.depthWrite, GPU_RS_ZWRITEENABLE, noWrite ? 0 : 1);
  const bool noTest = (shaderFlags & 0x80) || (passFlags & DX_PASS_NO_DEPTH_TEST);
  SetState(context, &s.depthTest, GPU_RS_ZENABLE, noTest ? 0 : 1);
  float bias = 0.0f;
  if (s.pass > 0 && (shaderFlags & 0x40000000))
    bias = float(s.pass) / -65535.0f;
  u32 biasBits;
  std::memcpy(&biasBits, &bias, 4);
  SetState(context, &s.depthBias, GPU_RS_DEPTHBIAS, biasBits);
}

void SetTransforms(DxDeviceContext* context, DxDrawState& s, const DrawRecord& r) {
  const DdiCallbacks& callbacks = IDxCallbacksChecked();
  if (r.item->snapshotId != s.snapshotId) {
    s.snapshotId = r.item->snapshotId;
    Coord3f eye = {};
    callbacks.transformGetMatrix(s.snapshotId, s.view, s.projection, &eye);
    s.camera[0] = eye.x;
    s.camera[1] = eye.y;
    s.camera[2] = eye.z;
    s.camera[3] = 1.0f;
    const u32 planes = u32(context->clipPlanes.size() / 4);
    if (planes && (context->adapter.compatFlags & COMPAT_NO_CLIP_PLANES)) {
      // One user plane becomes the projection's near plane.
      ASSERTMSG(planes == 1, "context->clipPlanes == 1");
      IDxMatrixObliqueNearPlane(s.view, s.projection, context->clipPlanes.data());
    }
    IDxMatrixMultiply4x4(s.viewProjection, s.view, s.projection);
    if (planes && !(context->adapter.compatFlags & COMPAT_NO_CLIP_PLANES) &&
        context->frustumId != s.snapshotId) {
      float inverse[16];
      IDxMatrixInvert4x4(inverse, s.viewProjection);
      IDxMatrixTranspose4x4(inverse);
      IDxDeviceSetClipTransform(context, inverse, s.snapshotId);
    }
  }
  // Every draw: the shader bound for this record may place these matrices
  // in registers the last one used for others (a rigid shader keeps its
  // world-view-projection where a skinned one reads the view-projection).
  // The constant cache drops what the registers already hold.
  UploadMatrix(context, s, DX_CONST_VIEW, s.view);
  UploadMatrix(context, s, DX_CONST_PROJECTION, s.projection);
  UploadMatrix(context, s, DX_CONST_VIEW_PROJ, s.viewProjection);
  float world[16];
  IDxMatrixIdentity4x4(world);
  if (!r.prepared.placed && callbacks.modelGetSubmodelMatrices4x4 &&
      r.item->modelId != DDI_INVALID_ID) {
    u32 count = 0;
    const float* matrices = nullptr;
    callbacks.modelGetSubmodelMatrices4x4(r.item->modelId, r.item->submodel, &count, &matrices);
    ASSERTMSG(count && matrices, "groupCount");
    if (count && matrices) {
      std::memcpy(world, matrices, sizeof(world));
      if (Mapped(s, DX_CONST_BONES)) {
        const u32 word = s.registerMap[DX_CONST_BONES];
        const u32 bones = std::min(count, (word >> 16) / 3);
        std::vector<float> palette(bones * 12);
        for (u32 b = 0; b < bones; ++b) {
          float t[16];
          std::memcpy(t, matrices + 16 * b, sizeof(t));
          IDxMatrixTranspose4x4(t);
          std::memcpy(&palette[12 * b], t, 12 * sizeof(float));
        }
        if (bones)
          IDxSetVertexConstants(context, (word & 0xFFFF) | (bones * 3) << 16, palette.data());
      }
    }
  }
  Upload(context, s, DX_CONST_CAMERA_POSITION, s.camera);
  UploadMatrix(context, s, DX_CONST_WORLD, world);
  if (Mapped(s, DX_CONST_WORLD_VIEW)) {
    float m[16];
    IDxMatrixMultiply4x4(m, world, s.view);
    UploadMatrix(context, s, DX_CONST_WORLD_VIEW, m);
  }
  if (Mapped(s, DX_CONST_WORLD_VIEW_PROJ)) {
    float m[16];
    IDxMatrixMultiply4x4(m, world, s.viewProjection);
    UploadMatrix(context, s, DX_CONST_WORLD_VIEW_PROJ, m);
  }
}

const float* FindConstant(const DdiCmdDraw& item, u32 id) {
  const auto* entries = static_cast<const u8*>(item.constants);
  u32 lo = 0, hi = entries ? item.constantCount : 0;
  while (lo < hi) {
    const u32 mid = (lo + hi) / 2;
    u32 key;
    std::memcpy(&key, entries + mid * 20, 4);
    if (key == id)
      return reinterpret_cast<const float*>(entries + mid * 20 + 4);
    if (key < id)
      lo = mid + 1;
    else
      hi = mid;
  }
  return nullptr;
}

// The model's perturbation matrices go into the bump-mapping stages: those
// whose texture transform entry carries 0x100 (the entry's low byte names the
// model's transform).
void SetBumpMatrices(DxDeviceContext* context, const DrawRecord& r, const DxPassSetup& setup) {
  if (!setup.texTransforms)
    return;
  const u32 count = std::min(setup.stageCount, DX_SHADER_MAX_STAGES);
  u32 indices[DX_SHADER_MAX_STAGES];
  bool any = false;
  for (u32 i = 0; i < count; ++i) {
    const bool bump = setup.texTransforms[i] != -1 && (u32(setup.texTransforms[i]) & 0x100);
    indices[i] = bump ? u32(setup.texTransforms[i]) : 0xFFFFFFFFu;
    any |= bump;
  }
  if (!any)
    return;
  const float* matrices = nullptr;
  IDxCallbacksChecked().modelGetTransformsByIndex(r.item->modelId, count, indices, &matrices);
  if (!matrices)
    return;
  constexpr u32 kBumpStates[4] = {GPU_TSS_BUMPENVMAT00, GPU_TSS_BUMPENVMAT01,
                                  GPU_TSS_BUMPENVMAT10, GPU_TSS_BUMPENVMAT11};
  for (u32 i = 0; i < count; ++i) {
    if (indices[i] == 0xFFFFFFFFu)
      continue;
    const float* m = matrices + 4 * i;
    u32 word;
    std::memcpy(&word, m, 4);
    ASSERTMSG(word != 0xFFFFFFFFu, "perturbation matrix set");
    for (u32 k = 0; k < 4; ++k) {
      ASSERTMSG(std::fabs(m[k]) <= 1.0f, "fabs(perturbation entry) <= 1");
      std::memcpy(&word, m + k, 4);
      IDxShaderSetStageState(context, i, kBumpStates[k], word);
    }
  }
}

void SetPixelConstants(DxDeviceContext* context, const DxDrawState& s, const DrawRecord& r,
                       const DxPassSetup& setup) {
  static const float kZero[4] = {};
  u32 globalCount = 0;
  const float* globals = nullptr;
  IDxCallbacksChecked().deviceGetShaderConstants(context->deviceId, &globalCount, &globals);
  for (u32 i = 0; i < setup.pixelConstantCount; ++i) {
    const u32 id = setup.pixelConstants[2 * i];
    const u32 reg = setup.pixelConstants[2 * i + 1] & 0xFFFF;
    const float* value = kZero;
    float color[4];
    switch (id) {
      case DX_CONST_LIGHT_AMBIENT:
        value = s.ambient;
        break;
      case DX_CONST_LIGHT_DIR_DIFFUSE0:
        if (s.dirCount && !(r.item->materialFlags & 0x1000))
          value = context->lights[s.dirSlots[0]].color;
        break;
      case DX_CONST_LIGHT_DIR_DIR0:
        if (s.dirCount)
          value = context->lights[s.dirSlots[0]].vector;
        break;
      case 48: {
        const u32 c = r.item->color;
        const float bytes[4] = {float((c >> 16) & 0xFF), float((c >> 8) & 0xFF), float(c & 0xFF),
                                float(c >> 24)};
        IDxVec4Scale(color, bytes, 1.0f / 255.0f);
        value = color;
        break;
      }
      case 50:
        value = context->fogColor;
        break;
      default:
        if (id >= DX_CONST_BUILTINS) {
          const u32 n = id - DX_CONST_BUILTINS;
          if (const float* own = FindConstant(*r.item, n))
            value = own;
          else if (globals && n < globalCount)
            value = globals + 4 * n;
        }
    }
    float v[4];
    std::memcpy(v, value, sizeof(v));
    if (id == DX_CONST_LIGHT_DIR_DIFFUSE0 || id == DX_CONST_LIGHT_DIR_DIR0)
      v[3] = 0;
    IDxSetPixelConstant(context, reg, v);
  }
}

u32 DrawOne(DxDeviceContext* context, DxDrawState& s, const DrawRecord& r,
            const DxPassSetup& setup) {
  const u32 shaderFlags = r.shader->shaderFlags;
  SelectLights(context, s, r);
  if (!IDxShaderBindVertexShader(context, r.shader->shaderId, r.item->materialFlags, s.pass,
                                 r.prepared.format, s.dirCount, s.pointCount, r.item->constants,
                                 r.item->constantCount, s.registerMap))
    return 0;
  UploadLights(context, s);
  const u32 writes = (setup.passFlags & DX_PASS_NO_COLOR_WRITES)     ? 0
                     : (setup.passFlags & DX_PASS_ALPHA_WRITES_ONLY) ? 8
                                                                     : 15;
  SetState(context, &s.colorWrite, GPU_RS_COLORWRITEENABLE, writes);
  if (shaderFlags & 0x40000) {
    // A brightness-normalised layer blends towards a black factor. Nothing
    // known since the last reset means the device's own (white) factor,
    // which would wash the layer out: it is set then too.
    SetState(context, &s.textureFactor, GPU_RS_TEXTUREFACTOR, 0);
  } else if (shaderFlags & 0x20000) {
    SetState(context, &s.textureFactor, GPU_RS_TEXTUREFACTOR, r.item->color);
  }
  if (Mapped(s, 48)) {
    const u32 c = r.item->color;
    const float bytes[4] = {float((c >> 16) & 0xFF), float((c >> 8) & 0xFF), float(c & 0xFF),
                            float(c >> 24)};
    float color[4];
    IDxVec4Scale(color, bytes, 1.0f / 255.0f);
    Upload(context, s, 48, color);
  }
  const u32 fogWord = r.item->materialFlags | (context->fogEnabled ? 0 : kSkipFog);
  if (fogWord != s.fogWord) {
    const u32 changed = fogWord ^ s.fogWord;
    if (changed & kSkipFog)
      context->device->SetRenderState(GPU_RS_FOGENABLE, (fogWord & kSkipFog) ? 0 : 1);
    if ((changed & kNoMultisample) && context->multiSampleType != GPU_MULTISAMPLE_NONE)
      context->device->SetRenderState(GPU_RS_MULTISAMPLEANTIALIAS,
                                      (fogWord & kNoMultisample) ? 0 : 1);
    s.fogWord = fogWord;
  }
  SetDepthStates(context, s, r, setup.passFlags);
  Upload(context, s, 50, context->fogColor);
  Upload(context, s, DX_CONST_HAZE_HEIGHT, context->hazeConstants);
  Upload(context, s, DX_CONST_HAZE_PARAMS, context->fogConstants);
  SetTransforms(context, s, r);
  if (setup.pixelConstantCount)
    SetPixelConstants(context, s, r, setup);
  if (Mapped(s, 49)) {
    const u64 frequency = SysPerfFrequency();
    const u64 counter = SysPerfCounter();
    const u64 now = frequency ? counter / frequency * 10000000ull +
                                    counter % frequency * 10000000ull / frequency
                              : 0;
    const float t = float(now % kTimeWrap) / 10000000.0f;
    const float time[4] = {t, t, t, t};
    Upload(context, s, 49, time);
  }
  if ((setup.passFlags & DX_PASS_TEXTURE_TRANSFORMS) &&
      IDxCallbacksChecked().modelGetTextureTransformsByIndex && r.item->modelId != DDI_INVALID_ID) {
    const u32 count = std::min(setup.stageCount, 7u);
    u32 flags3d[7] = {};
    for (u32 i = 0; i < count; ++i)
      flags3d[i] = setup.texTransforms[i] != -1 && (u32(setup.texTransforms[i]) & 0x100);
    u32 transforms[7];
    // A stage without a transform asks for none (not index 0xFF).
    for (u32 i = 0; i < count; ++i)
      transforms[i] = setup.texTransforms[i] == -1 ? DDI_INVALID_ID
                                                   : u32(setup.texTransforms[i]) & ~0x100u;
    const float* matrices = nullptr;
    IDxCallbacksChecked().modelGetTextureTransformsByIndex(r.item->modelId, count, transforms,
                                                           flags3d, &matrices);
    for (u32 i = 0; matrices && i < count; ++i)
      if (setup.texTransforms[i] != -1)
        UploadMatrix(context, s, DX_CONST_TEX_TRANS0 + i, matrices + 16 * i);
  }
  if ((setup.passFlags & DX_PASS_BUMP_MATRIX) && IDxCallbacksChecked().modelGetTransformsByIndex &&
      r.item->modelId != DDI_INVALID_ID)
    SetBumpMatrices(context, r, setup);
  IDxBufferSetStream(context, r.prepared.vertices);
  u32 first = 0, count = 0;
  IDxBufferGetRange(r.prepared.vertices, &first, &count);
  GpuResult result;
  if (r.prepared.indices) {
    IDxBufferSetIndices(context, r.prepared.indices);
    u32 firstIndex = 0, indexCount = 0;
    IDxBufferGetRange(r.prepared.indices, &firstIndex, &indexCount);
    result = context->device->DrawIndexedPrimitive(
        GPU_PT_TRIANGLELIST, s32(first), 0, r.prepared.vertexCount, firstIndex, indexCount / 3);
  } else {
    result = context->device->DrawPrimitive(GPU_PT_TRIANGLELIST, first, count / 3);
  }
  if (result == GPU_ERR_DRIVERINTERNALERROR)
    context->needsReset = true;
  return 1;
}

}  // namespace

void IDxDrawResetState(DxDeviceContext* context) {
  State(context) = DxDrawState();
  context->lastAmbient = 0;
}

void IDxDrawForgetVertexFormat(DxDeviceContext* context) {
  if (context->stateCache)
    context->stateCache->vertexFormat = DX_NODEF;
}

void IDxDrawClearState(DxDeviceContext* context) {
  DxDrawState& s = State(context);
  s.item = nullptr;
  s.shader = nullptr;
  s.material = nullptr;
  s.texturePass = DX_NODEF;
  IDxDrawForgetVertexFormat(context);
  IDxBufferForgetBindings(context);
  if (context->stateCache)
    context->stateCache->vertexShader = nullptr;
}

void IDxDrawDestroy(DxDeviceContext* context) {
  delete context->drawState;
  context->drawState = nullptr;
}

u32 IDxDrawBatch(DxDeviceContext* context, const DdiCmdDrawBatch& batch) {
  ASSERTMSG(context->device, "context->device");
  if (!context->device)
    return DDI_RESULT_BAD_ARGUMENT;
  const u32 opened = IDxDeviceBeginScene(context);
  if (opened != DDI_RESULT_OK)
    return opened;
  if (context->devLost)
    return DDI_RESULT_DEVICE_LOST_SKIPPED;
  if (batch.ambient != context->lastAmbient) {
    context->device->SetRenderState(GPU_RS_AMBIENT, batch.ambient);
    context->lastAmbient = batch.ambient;
  }
  s32 at = ParseBatch(context, batch);
  if (at < 0)
    return DDI_RESULT_OK;
  if (context->needsReset)
    return DDI_RESULT_DEVICE_LOST;
  DxDrawState& s = State(context);
  context->drawInBatch = true;
  u32 draws = 0, materials = 0, passes = 0;
  bool last = true, valid = false, newPass = false;
  s32 first = -1;
  s.shader = nullptr;
  s.pass = 0;
  DxPassSetup setup;
  while (!context->devLost && !context->needsReset) {
    if (at < 0 || s_records[at].shader != s.shader) {
      if (!last && first >= 0) {
        at = first;
        ++s.pass;
      } else if (at < 0) {
        break;
      } else {
        s.shader = s_records[at].shader;
        s.pass = 0;
        first = at;
      }
      newPass = true;
      valid = IDxShaderBeginPass(context, s.shader->shaderId, s.pass, &setup, &last);
      if (!valid)
        last = true;
    }
    const DrawRecord& r = s_records[at];
    at = r.next;
    if (!valid || !r.prepared.vertices || !r.prepared.vertices->owner)
      continue;
    if (newPass || r.material != s.material || s.texturePass != s.pass) {
      BindTextures(context, r, setup);
      s.material = r.material;
      s.texturePass = s.pass;
      ++passes;
      if (s.pass == 0)
        ++materials;
      newPass = false;
    }
    s.item = r.item;
    draws += DrawOne(context, s, r, setup);
  }
  context->device->SetStreamSource(0, nullptr, 0, 0);
  context->device->SetIndices(nullptr);
  context->drawInBatch = false;
  IDxTextureUnbindAll(context);
  DxStateCache& cache = IDxShaderCache(context);
  context->device->SetPixelShader(nullptr);
  context->device->SetVertexShader(nullptr);
  cache.pixelShader = nullptr;
  cache.vertexShader = nullptr;
  IDxBufferForgetBindings(context);
  s.shader = nullptr;
  s.material = nullptr;
  s.item = nullptr;
  s.texturePass = DX_NODEF;
  const DdiCallbacks& callbacks = IDxCallbacksChecked();
  if (callbacks.perfCounterAdd) {
    callbacks.perfCounterAdd(GR_COUNTER_DRAW_CALLS, draws);
    callbacks.perfCounterAdd(GR_COUNTER_MATERIALS, materials);
    callbacks.perfCounterAdd(GR_COUNTER_MATERIAL_PASSES, passes);
  }
  return context->needsReset ? DDI_RESULT_DEVICE_LOST : DDI_RESULT_OK;
}
