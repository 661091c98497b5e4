// Render, sampler and texture-stage states through caches.
//
// Material shaders keep their states as encoded blocks: a mask of the state
// numbers they set (two masks for render states 0..63, one for sampler and
// stage states 0..31) followed by one value per set bit in ascending order.
// Applying a block sets only the states whose value changes and returns the
// states the previous block had changed, and this one does not name, to
// their defaults; so only changes reach the device. The caches are valid
// from the state reset after a device creation or reset until the next one.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/dx9/dxcontext.h"

class CGpuPixelShader;
class CGpuVertexShader;

constexpr u32 DX_SHADER_RS_COUNT = 64;
constexpr u32 DX_SHADER_SAMPLER_STATE_COUNT = 32;
constexpr u32 DX_SHADER_TSS_COUNT = 32;
constexpr u32 DX_SHADER_MAX_STAGES = 7;
constexpr u32 DX_SHADER_PS_CONSTS = 8;
constexpr u32 DX_NODEF = 0xFFFFFFFF;

struct DxStateCache {
  u32 renderMask[2] = {};
  u32 renderValues[DX_SHADER_RS_COUNT] = {};
  u32 samplerMask[DX_SHADER_MAX_STAGES] = {};
  u32 samplerValues[DX_SHADER_MAX_STAGES][DX_SHADER_SAMPLER_STATE_COUNT] = {};
  u32 stageMask[DX_SHADER_MAX_STAGES] = {};
  u32 stageValues[DX_SHADER_MAX_STAGES][DX_SHADER_TSS_COUNT] = {};
  CGpuPixelShader* pixelShader = nullptr;
  CGpuVertexShader* vertexShader = nullptr;
  u32 vertexFormat = DX_NODEF;  // none declared yet
  float vsConstants[53][4] = {};
  float psConstants[DX_SHADER_PS_CONSTS][4] = {};
};

// The context's caches (made on first use).
DxStateCache& IDxShaderCache(DxDeviceContext* context);

u32 IDxShaderDefaultRenderState(u32 state);
// Whether a block from material data may name the state: only states with
// a value to go back to.
bool IDxShaderRenderStateResettable(u32 state);
bool IDxShaderSamplerStateResettable(u32 state);
u32 IDxShaderDefaultSamplerState(u32 state);
u32 IDxShaderDefaultStageState(u32 stage, u32 state);

void IDxShaderSetRenderState(DxDeviceContext* context, u32 state, u32 value);
// One stage state outside a block, through the cache (a later block that
// does not name it puts the default back).
void IDxShaderSetStageState(DxDeviceContext* context, u32 stage, u32 state, u32 value);
void IDxShaderApplyRenderStates(DxDeviceContext* context, u32 count, const u32* block);
void IDxShaderApplySamplerStates(DxDeviceContext* context, u32 sampler, u32 count,
                                 const u32* block);
void IDxShaderApplyStageStates(DxDeviceContext* context, u32 stage, u32 count, const u32* block);
void IDxShaderResetStates(DxDeviceContext* context);
void IDxShaderSetOverlayStates(DxDeviceContext* context);
