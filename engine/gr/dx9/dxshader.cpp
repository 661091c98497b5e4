#include "engine/gr/dx9/dxshader.h"

#include <algorithm>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/gr/dx9/dxdecl.h"
#include "engine/gr/dx9/dxexec.h"
#include "engine/gr/dx9/dxshadercache.h"
#include "engine/gr/dx9/dxstate.h"
#include "engine/gr/dx9/dxvsgen.h"
#include "engine/gr/grid.h"
#include "platform/gpu/gpu_device.h"

namespace {

struct Override {
  u32 id;
  float value[4];
};
static_assert(sizeof(Override) == 20);

const float* FindOverride(const void* overrides, u32 count, u32 id) {
  const auto* entries = static_cast<const u8*>(overrides);
  u32 lo = 0, hi = count;
  while (lo < hi) {
    const u32 mid = (lo + hi) / 2;
    Override entry;
    std::memcpy(&entry, entries + mid * sizeof(Override), sizeof(Override));
    if (entry.id == id)
      return reinterpret_cast<const float*>(entries + mid * sizeof(Override) + 4);
    if (entry.id < id)
      lo = mid + 1;
    else
      hi = mid;
  }
  return nullptr;
}

}  // namespace

CDxShader::CDxShader(DxDeviceContext* context, u32 shaderId)
    : m_context(context), m_shaderId(shaderId) {
  auto& array = context->shaderArray;
  if (array.size() <= shaderId)
    array.resize(shaderId + 1, nullptr);
  array[shaderId] = this;
}

CDxShader::~CDxShader() {
  auto& array = m_context->shaderArray;
  ASSERTMSG(m_shaderId < array.size() && array[m_shaderId] == this,
            "m_context->shaderArray[m_shaderId] == this");
  array[m_shaderId] = nullptr;
}

CDxShader* IDxShaderGet(DxDeviceContext* context, u32 shaderId) {
  auto& array = context->shaderArray;
  if (array.size() <= shaderId)
    array.resize(shaderId + 1, nullptr);
  if (array[shaderId])
    return array[shaderId];
  const DdiCallbacks& callbacks = IDxCallbacksChecked();
  if (callbacks.shaderIsBinary && callbacks.shaderIsBinary(shaderId)) {
    CDxShader* binary = IDxShaderBinaryCreate(context, shaderId);
    if (binary && !binary->GetPassCount()) {
      delete binary;
      ASSERTMSG(!array[shaderId], "!shader");
    }
  }
  if (!array[shaderId])
    IDxShaderStageCreate(context, shaderId);
  ASSERTMSG(array[shaderId], "shader");
  return array[shaderId];
}

bool IDxShaderBeginPass(DxDeviceContext* context, u32 shaderId, u32 pass, DxPassSetup* setup,
                        bool* lastPass) {
  CDxShader* shader = IDxShaderGet(context, shaderId);
  const u32 count = shader->GetPassCount();
  if (!count)
    return false;
  *lastPass = count == pass + 1;
  return shader->BeginPass(pass, setup);
}

namespace {

// Uploads `count` registers from `reg` unless the cache already holds them;
// registers past the cache are always uploaded.
template <class UploadProc>
void UploadCached(float (*cache)[4], u32 cached, u32 reg, u32 count, const float* values,
                  UploadProc upload) {
  if (reg + count > cached) {
    upload(reg, values, count);
    return;
  }
  if (std::memcmp(cache[reg], values, 16 * count) == 0)
    return;
  std::memcpy(cache[reg], values, 16 * count);
  upload(reg, values, count);
}

}  // namespace

void IDxSetVertexConstants(DxDeviceContext* context, u32 registerWord, const float* values) {
  UploadCached(IDxShaderCache(context).vsConstants, DX_SHADER_MAX_VS_CONST, registerWord & 0xFFFF,
               registerWord >> 16, values, [&](u32 r, const float* v, u32 n) {
                 context->device->SetVertexShaderConstantF(r, v, n);
               });
}

void IDxSetVertexConstant(DxDeviceContext* context, u32 reg, const float* value) {
  IDxSetVertexConstants(context, reg | 1u << 16, value);
}

void IDxSetPixelConstant(DxDeviceContext* context, u32 reg, const float* value) {
  UploadCached(
      IDxShaderCache(context).psConstants, DX_SHADER_PS_CONSTS, reg, 1, value,
      [&](u32 r, const float* v, u32 n) { context->device->SetPixelShaderConstantF(r, v, n); });
}

void IDxShaderSetFogColor(DxDeviceContext* context, u32 color) {
  DxStateCache& cache = IDxShaderCache(context);
  if (cache.renderValues[GPU_RS_FOGCOLOR] == color)
    return;
  context->device->SetRenderState(GPU_RS_FOGCOLOR, color);
  cache.renderValues[GPU_RS_FOGCOLOR] = color;
}

bool IDxShaderBindVertexShader(DxDeviceContext* context, u32 shaderId, u32 materialFlags, u32 pass,
                               u32 vertexFormat, u32 dirLights, u32 pointLights,
                               const void* overrides, u32 overrideCount, u32* registerMap) {
  ASSERTMSG(shaderId < context->shaderArray.size(), "shaderId < context->shaderArray.Count()");
  CDxShader* shader = context->shaderArray[shaderId];
  ASSERTMSG(shader, "shader");
  u32 vertexShaderId = DX_SHADER_ID_NONE, keyBits = 0, stageCount = 0;
  const u32* texGen = nullptr;
  shader->GetPassInfo(pass, &vertexShaderId, &keyBits, &stageCount, &texGen);
  if (materialFlags & 0x800)
    keyBits |= 8;
  const u32 haze = (!context->fogEnabled || (materialFlags & 0x100)) ? 2
                   : context->hazeEnabled                            ? 1
                                                                     : 0;
  // The draw takes up to eight lights of a kind; a shader lights up to seven
  // (three bits of its key), and an eighth must not wrap the count to none.
  const u32 key = (((keyBits << 2) | haze) << 6) | (std::min(pointLights, 7u) << 3) |
                  std::min(dirLights, 7u);
  DxStateCache& cache = IDxShaderCache(context);
  const std::vector<u32>* map = nullptr;
  CGpuVertexShader* vertexShader =
      IDxShaderCacheGetVertexShader(context->shaderCache, &map, vertexShaderId, key, vertexFormat,
                                    stageCount, texGen, context->bonePalette);
  if (!vertexShader) {
    // Even the simplest key was refused (a material's own pass may name
    // coordinates the vertex format lacks): the draw is skipped.
    LogPrintfOnceAnsi(2, __FILE__, __LINE__, "No vertex shader for shader %u pass %u; not drawn.",
                      shaderId, pass);
    std::fill(registerMap, registerMap + DX_CONST_BUILTINS, DX_NODEF);
    return false;
  }
  if (vertexShader != cache.vertexShader) {
    context->device->SetVertexShader(vertexShader);
    cache.vertexShader = vertexShader;
  }
  if (vertexFormat != cache.vertexFormat) {
    IDxSetVertexFormat(context, vertexFormat);
    cache.vertexFormat = vertexFormat;
  }
  u32 globalCount = 0;
  const float* globals = nullptr;
  IDxCallbacksChecked().deviceGetShaderConstants(context->deviceId, &globalCount, &globals);
  std::fill(registerMap, registerMap + DX_CONST_BUILTINS, DX_NODEF);
  if (!map)
    return true;
  for (size_t i = 0; i + 1 < map->size(); i += 2) {
    const u32 id = (*map)[i];
    const u32 word = (*map)[i + 1];
    if (id < DX_CONST_BUILTINS) {
      registerMap[id] = word;
      continue;
    }
    const u32 n = id - DX_CONST_BUILTINS;
    const float* value = FindOverride(overrides, overrides ? overrideCount : 0, n);
    if (!value && n < globalCount && globals)
      value = globals + 4 * n;
    if (value)
      IDxSetVertexConstant(context, word & 0xFFFF, value);
  }
  return true;
}

void IDxShaderDestroy(DxDeviceContext* context, u32 shaderId) {
  if (shaderId < context->shaderArray.size() && context->shaderArray[shaderId])
    delete context->shaderArray[shaderId];
  ASSERTMSG(shaderId >= context->shaderArray.size() || !context->shaderArray[shaderId],
            "context->shaderArray[shaderId] == NULL");
}

u32 IDxShaderValidate(DxDeviceContext* context, u32 shaderId) {
  return IDxShaderGet(context, shaderId)->IsValid() ? DDI_RESULT_OK : DDI_RESULT_INVALID_STATE;
}

void IDxShaderDestroyAll(DxDeviceContext* context) {
  for (CDxShader*& shader : context->shaderArray)
    if (shader)
      delete shader;
  context->shaderArray.clear();
  if (context->shaderCache) {
    IDxShaderCacheDestroy(context->shaderCache);
    context->shaderCache = nullptr;
  }
  if (context->stateCache) {
    context->stateCache->vertexShader = nullptr;
    context->stateCache->pixelShader = nullptr;
  }
}
