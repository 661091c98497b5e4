#include "platform/gpu/gpu_calls.h"

#include <cstring>

namespace {

const char* const kNames[GPU_CALL_COUNT] = {
    "CreateDevice",
    "Reset",
    "TestCooperativeLevel",
    "Present",
    "BeginScene",
    "EndScene",
    "Clear",
    "CreateVertexBuffer",
    "CreateIndexBuffer",
    "VertexBuffer::Lock",
    "IndexBuffer::Lock",
    "CreateTexture",
    "CreateCubeTexture",
    "Texture::LockRect",
    "UpdateTexture",
    "CreateRenderTarget",
    "CreateDepthStencilSurface",
    "CreateOffscreenPlainSurface",
    "Surface::LockRect",
    "StretchRect",
    "GetRenderTargetData",
    "GetBackBuffer",
    "SetRenderTarget",
    "SetDepthStencilSurface",
    "SetViewport",
    "SetRenderState",
    "SetSamplerState",
    "SetTextureStageState",
    "SetTexture",
    "SetStreamSource",
    "SetIndices",
    "SetFVF",
    "CreateVertexDeclaration",
    "SetVertexDeclaration",
    "CreateVertexShader",
    "CreatePixelShader",
    "SetVertexShader",
    "SetPixelShader",
    "SetVertexShaderConstantF",
    "SetPixelShaderConstantF",
    "DrawPrimitive",
    "DrawIndexedPrimitive",
    "DrawPrimitiveUP",
    "SetGammaRamp",
    "GetDisplayMode",
    "GetAdapterDisplayMode",
};

}  // namespace

const char* GpuCallName(GpuCall call) {
  return call < GPU_CALL_COUNT ? kNames[call] : "?";
}

GpuCall GpuCallFromName(const char* name) {
  for (std::uint32_t i = 0; i < GPU_CALL_COUNT; ++i) {
    if (name && std::strcmp(kNames[i], name) == 0)
      return GpuCall(i);
  }
  return GPU_CALL_COUNT;
}

GpuResult CGpuCallLog::Enter(GpuCall call, std::uint32_t key) {
  ++m_counts[call];
  for (auto it = m_script.begin(); it != m_script.end(); ++it) {
    if (it->call != call || (key & it->keyMask) != it->keyValue || key < it->keyAtLeast)
      continue;
    if (it->skip) {
      --it->skip;
      return GPU_OK;
    }
    const GpuResult result = it->result;
    if (it->times == 1) {
      m_script.erase(it);
    } else if (it->times > 1) {
      --it->times;
    }
    ++m_fired;
    return result;
  }
  return GPU_OK;
}

void CGpuCallLog::ResetCounts() {
  std::memset(m_counts, 0, sizeof(m_counts));
}
