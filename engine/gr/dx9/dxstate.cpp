#include "engine/gr/dx9/dxstate.h"

#include <bit>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/gr/dx9/dxexec.h"
#include "engine/gr/dx9/dxshadercache.h"
#include "platform/gpu/gpu_device.h"

namespace {

struct Default {
  u32 state;
  u32 value;
};

constexpr Default kRenderDefaults[] = {
    {GPU_RS_FILLMODE, 3},    {GPU_RS_ALPHATESTENABLE, 0},  {GPU_RS_SRCBLEND, 2},
    {GPU_RS_DESTBLEND, 1},   {GPU_RS_CULLMODE, 3},         {GPU_RS_ALPHAREF, 0},
    {GPU_RS_ALPHAFUNC, 8},   {GPU_RS_ALPHABLENDENABLE, 0}, {GPU_RS_FOGCOLOR, 0},
    {GPU_RS_STENCILPASS, 1}, {GPU_RS_STENCILFUNC, 8},
};

// States that only material data names, with the device's own initial
// values: a block from data may set them, and the next block that does not
// name them puts them back.
constexpr Default kDataRenderDefaults[] = {
    {GPU_RS_SHADEMODE, 2},
    {GPU_RS_FOGTABLEMODE, 0},
    {GPU_RS_FOGSTART, 0},
    {GPU_RS_FOGEND, 0x3F800000},
    {GPU_RS_FOGDENSITY, 0x3F800000},
    {GPU_RS_STENCILENABLE, 0},
    {GPU_RS_STENCILFAIL, 1},
    {GPU_RS_STENCILZFAIL, 1},
    {GPU_RS_STENCILREF, 0},
    {GPU_RS_STENCILMASK, 0xFFFFFFFF},
    {GPU_RS_STENCILWRITEMASK, 0xFFFFFFFF},
};

constexpr Default kSamplerDefaults[] = {
    {GPU_SAMP_ADDRESSU, 1},      {GPU_SAMP_ADDRESSV, 1},  {GPU_SAMP_MAGFILTER, 1},
    {GPU_SAMP_MINFILTER, 1},     {GPU_SAMP_MIPFILTER, 0}, {GPU_SAMP_MIPMAPLODBIAS, 0},
    {GPU_SAMP_MAXANISOTROPY, 1},
};

constexpr Default kDataSamplerDefaults[] = {
    {GPU_SAMP_ADDRESSW, 1},
    {GPU_SAMP_BORDERCOLOR, 0},
    {GPU_SAMP_MAXMIPLEVEL, 0},
};

template <size_t N>
bool Find(const Default (&table)[N], u32 state, u32* value) {
  for (const Default& d : table)
    if (d.state == state) {
      *value = d.value;
      return true;
    }
  return false;
}

constexpr u32 kTssTexCoordIndex = 11;

DxStateCache& Cache(DxDeviceContext* context) {
  if (!context->stateCache)
    context->stateCache = new DxStateCache;
  return *context->stateCache;
}

u32 Bits(const u32* masks, u32 words) {
  u32 bits = 0;
  for (u32 i = 0; i < words; ++i)
    bits += u32(std::popcount(masks[i]));
  return bits;
}

void Report(GpuResult result) {
  if (s32(result) < 0)
    LogPrintfAnsi(2, "!FAILED(result), result = 0x%x", u32(result));
}

// One block over `words` masks: resets the states the cache holds and the
// block does not name, then sets the named states whose values differ.
template <class SetProc, class DefaultProc>
void ApplyBlock(u32 count, const u32* block, u32 words, u32* cacheMask, u32* cacheValues,
                SetProc set, DefaultProc defaultOf) {
  ASSERT(count >= words);
  ASSERTMSG(count == words + Bits(block, words), "count == 2 + bits");
  for (u32 w = 0; w < words; ++w) {
    u32 stale = cacheMask[w] & ~block[w];
    while (stale) {
      const u32 state = w * 32 + u32(std::countr_zero(stale));
      stale &= stale - 1;
      Report(set(state, defaultOf(state)));
    }
  }
  const u32* value = block + words;
  for (u32 w = 0; w < words; ++w) {
    u32 named = block[w];
    while (named) {
      const u32 state = w * 32 + u32(std::countr_zero(named));
      named &= named - 1;
      const bool cached = cacheMask[w] & (1u << (state % 32));
      if (!cached || cacheValues[state] != *value)
        Report(set(state, *value));
      cacheValues[state] = *value++;
    }
  }
  ASSERTMSG(value == block + count, "state == term");
  for (u32 w = 0; w < words; ++w)
    cacheMask[w] = block[w];
}

}  // namespace

DxStateCache& IDxShaderCache(DxDeviceContext* context) {
  return Cache(context);
}

bool IDxShaderRenderStateResettable(u32 state) {
  u32 value;
  return state < DX_SHADER_RS_COUNT &&
         (Find(kRenderDefaults, state, &value) || Find(kDataRenderDefaults, state, &value));
}

bool IDxShaderSamplerStateResettable(u32 state) {
  u32 value;
  return state < DX_SHADER_SAMPLER_STATE_COUNT &&
         (Find(kSamplerDefaults, state, &value) || Find(kDataSamplerDefaults, state, &value));
}

u32 IDxShaderDefaultRenderState(u32 state) {
  ASSERT(state < DX_SHADER_RS_COUNT);
  u32 value;
  if (Find(kRenderDefaults, state, &value) || Find(kDataRenderDefaults, state, &value))
    return value;
  LogPrintfAnsi(2, "index %u", state);
  ASSERTMSG(false, "value != NODEF");
  return DX_NODEF;
}

u32 IDxShaderDefaultSamplerState(u32 state) {
  ASSERT(state < DX_SHADER_SAMPLER_STATE_COUNT);
  u32 value;
  if (Find(kSamplerDefaults, state, &value) || Find(kDataSamplerDefaults, state, &value))
    return value;
  ASSERTMSG(false, "value != NODEF");
  return DX_NODEF;
}

u32 IDxShaderDefaultStageState(u32 stage, u32 state) {
  ASSERT(state < DX_SHADER_TSS_COUNT);
  switch (state) {
    case GPU_TSS_COLOROP:
      return stage ? 1 : 4;
    case GPU_TSS_COLORARG1:
      return 2;
    case GPU_TSS_COLORARG2:
      return 1;
    case GPU_TSS_ALPHAOP:
      return stage ? 1 : 2;
    case GPU_TSS_ALPHAARG1:
      return 2;
    case GPU_TSS_ALPHAARG2:
      return 1;
    case 7:
    case 8:
    case 9:
    case 10:
      return 0;  // the bump matrix
    case kTssTexCoordIndex:
      return stage;
    case GPU_TSS_TEXTURETRANSFORMFLAGS:
      return 0;
    default:
      ASSERTMSG(false, "value != NODEF");
      return DX_NODEF;
  }
}

void IDxShaderSetStageState(DxDeviceContext* context, u32 stage, u32 state, u32 value) {
  ASSERT(stage < DX_SHADER_MAX_STAGES && state < DX_SHADER_TSS_COUNT);
  DxStateCache& cache = Cache(context);
  const u32 bit = 1u << state;
  u32& mask = cache.stageMask[stage];
  const u32 defaultValue = IDxShaderDefaultStageState(stage, state);
  const u32 current = (mask & bit) ? cache.stageValues[stage][state] : defaultValue;
  if (value == current)
    return;
  Report(context->device->SetTextureStageState(stage, state, value));
  if (value == defaultValue) {
    mask &= ~bit;
  } else {
    mask |= bit;
    cache.stageValues[stage][state] = value;
  }
}

void IDxShaderSetRenderState(DxDeviceContext* context, u32 state, u32 value) {
  DxStateCache& cache = Cache(context);
  const u32 bit = 1u << (state % 32);
  u32& mask = cache.renderMask[state / 32];
  const u32 defaultValue = IDxShaderDefaultRenderState(state);
  const u32 current = (mask & bit) ? cache.renderValues[state] : defaultValue;
  if (value == current)
    return;
  Report(context->device->SetRenderState(state, value));
  if (value == defaultValue) {
    mask &= ~bit;
  } else {
    mask |= bit;
    cache.renderValues[state] = value;
  }
}

void IDxShaderApplyRenderStates(DxDeviceContext* context, u32 count, const u32* block) {
  DxStateCache& cache = Cache(context);
  ApplyBlock(
      count, block, 2, cache.renderMask, cache.renderValues,
      [&](u32 s, u32 v) { return context->device->SetRenderState(s, v); },
      IDxShaderDefaultRenderState);
}

void IDxShaderApplySamplerStates(DxDeviceContext* context, u32 sampler, u32 count,
                                 const u32* block) {
  ASSERT(sampler < DX_SHADER_MAX_STAGES);
  DxStateCache& cache = Cache(context);
  ApplyBlock(
      count, block, 1, &cache.samplerMask[sampler], cache.samplerValues[sampler],
      [&](u32 s, u32 v) { return context->device->SetSamplerState(sampler, s, v); },
      IDxShaderDefaultSamplerState);
}

void IDxShaderApplyStageStates(DxDeviceContext* context, u32 stage, u32 count, const u32* block) {
  ASSERT(stage < DX_SHADER_MAX_STAGES);
  DxStateCache& cache = Cache(context);
  ApplyBlock(
      count, block, 1, &cache.stageMask[stage], cache.stageValues[stage],
      [&](u32 s, u32 v) { return context->device->SetTextureStageState(stage, s, v); },
      [&](u32 s) { return IDxShaderDefaultStageState(stage, s); });
}

void IDxShaderResetStates(DxDeviceContext* context) {
  DxStateCache& cache = Cache(context);
  CGpuDevice* device = context->device;
  cache.renderMask[0] = cache.renderMask[1] = 0;
  for (u32 i = 0; i < DX_SHADER_MAX_STAGES; ++i)
    cache.samplerMask[i] = cache.stageMask[i] = 0;
  if (!context->shaderCache) {
    const DdiCallbacks* callbacks = IDxCallbacks();
    context->shaderCache =
        IDxShaderCacheCreate(device, callbacks ? callbacks->materialConstRegister : nullptr);
  }
  // The reset device has no shaders and no declaration bound.
  cache.pixelShader = nullptr;
  cache.vertexShader = nullptr;
  cache.vertexFormat = DX_NODEF;
  for (u32& value : cache.renderValues)
    value = 0;
  for (const Default& d : kRenderDefaults)
    Report(device->SetRenderState(d.state, d.value));
  for (u32 stage = 0; stage <= DX_SHADER_MAX_STAGES; ++stage) {
    for (const Default& d : kSamplerDefaults)
      Report(device->SetSamplerState(stage, d.state, d.value));
    for (u32 state = 0; state < DX_SHADER_TSS_COUNT; ++state) {
      const bool hasDefault = (state >= 1 && state <= 10) ||
                              state == GPU_TSS_TEXTURETRANSFORMFLAGS ||
                              (state == kTssTexCoordIndex && stage == 0);
      if (hasDefault)
        Report(
            device->SetTextureStageState(stage, state, IDxShaderDefaultStageState(stage, state)));
    }
  }
  device->SetPixelShaderConstantF(0, &cache.psConstants[0][0], DX_SHADER_PS_CONSTS);
  device->SetVertexShaderConstantF(0, &cache.vsConstants[0][0], 53);
}

void IDxShaderSetOverlayStates(DxDeviceContext* context) {
  DxStateCache& cache = Cache(context);
  if (cache.pixelShader) {
    context->device->SetPixelShader(nullptr);
    cache.pixelShader = nullptr;
  }
  static constexpr u32 kRender[] = {0x08180000, 0, 5, 6, 1};
  static constexpr u32 kSampler[] = {0x60, 1, 1};
  static constexpr u32 kStage[] = {0x3E, 4, 2, 0, 4, 2};
  IDxShaderApplyRenderStates(context, 5, kRender);
  IDxShaderApplySamplerStates(context, 0, 3, kSampler);
  IDxShaderApplyStageStates(context, 0, 6, kStage);
}
