// The reference scene built straight on a device of its own: the vertex
// and index buffers, the texture with its chain, the generated lit shader
// and its constants, and one frame of five indexed draws. Shared by the
// benchmarks that draw the scene on the device (bench/gpu, bench/dx9).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/gpu/reference_scene.h"
#include "platform/gpu/gpu_device.h"
#include "platform/gpu/gpu_ps_test_util.h"
#include "platform/gpu/gpu_raster.h"
#include "platform/gpu/gpu_test_util.h"

struct DeviceScene {
  CGpuCaptureTarget capture{kWidth, kHeight};
  CGpuFactory* factory = nullptr;
  CGpuDevice* device = nullptr;
  CGpuVertexShader* shader = nullptr;
  CGpuPixelShader* pixelShader = nullptr;
  CGpuTexture* texture = nullptr;
  CGpuVertexBuffer* vb[kLayers] = {};
  CGpuIndexBuffer* ib = nullptr;
  std::uint32_t vertexCount = 0, triangleCount = 0;
  std::uint32_t mipFilter = GPU_TEXF_POINT;

  // `config` picks the device (null: the software device).
  bool Build(std::uint32_t threads, const GpuFactoryConfig* config = nullptr) {
    factory = GpuFactoryCreate(config);
    GpuPresentParams p = gputest::WindowedParams();
    p.backBufferWidth = kWidth;
    p.backBufferHeight = kHeight;
    p.target = &capture;
    if (factory->CreateDevice(0, GPU_DEVTYPE_HAL, &capture, GPU_CREATE_HARDWARE_VERTEXPROCESSING,
                              &p, &device) != GPU_OK)
      return false;
    // `threads` in all, the caller's included, for the pixels and the
    // vertices alike (0: the device's defaults, every core).
    device->SetRasterThreads(threads);
    if (threads)
      device->SetVertexThreads(threads - 1);
    const auto tokens = gputest::GeneratedLitShader();
    if (device->CreateVertexShader(tokens.data(), tokens.size(), &shader) != GPU_OK)
      return false;
    if (device->CreateTexture(kTextureSide, kTextureSide, 0, 0, GPU_FMT_A8R8G8B8, GPU_POOL_MANAGED,
                              &texture) != GPU_OK)
      return false;
    for (std::uint32_t l = 0; l < texture->GetLevelCount(); ++l) {
      GpuImage& image = texture->Level(0, l);
      for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
          const std::uint32_t c = SceneTexel(x, y, l);
          std::memcpy(image.Row(y) + x * 4, &c, 4);
        }
    }
    for (int layer = 0; layer < kLayers; ++layer) {
      const std::vector<MeshVertex> v = SceneLayer(layer);
      vertexCount = std::uint32_t(v.size());
      if (device->CreateVertexBuffer(std::uint32_t(v.size() * sizeof(MeshVertex)),
                                     GPU_USAGE_WRITEONLY, 0, GPU_POOL_MANAGED,
                                     &vb[layer]) != GPU_OK)
        return false;
      void* data = nullptr;
      vb[layer]->Lock(0, 0, &data, 0);
      std::memcpy(data, v.data(), v.size() * sizeof(MeshVertex));
      vb[layer]->Unlock();
    }
    const std::vector<std::uint16_t> indices = SceneIndices();
    triangleCount = std::uint32_t(indices.size() / 3);
    if (device->CreateIndexBuffer(std::uint32_t(indices.size() * 2), GPU_USAGE_WRITEONLY,
                                  GPU_FMT_INDEX16, GPU_POOL_MANAGED, &ib) != GPU_OK)
      return false;
    void* data = nullptr;
    ib->Lock(0, 0, &data, 0);
    std::memcpy(data, indices.data(), indices.size() * 2);
    ib->Unlock();

    float constants[14][4];
    std::memcpy(constants, gputest::kGeneratedLitConstants, sizeof(constants));
    // x and y doubled without offset, so that the layers fill the screen's width.
    const float xRow[4] = {2, 0, 0, 0};
    const float depthRow[4] = {0, 0, 0.5f, -0.75f};
    std::memcpy(constants[0], xRow, sizeof(xRow));
    std::memcpy(constants[2], depthRow, sizeof(depthRow));
    device->SetVertexShaderConstantF(0, &constants[0][0], 14);
    device->SetFVF(GPU_FVF_XYZ | GPU_FVF_NORMAL | (1 << 8));
    device->SetVertexShader(shader);
    device->SetIndices(ib);
    device->SetTexture(0, texture);
    device->SetSamplerState(0, GPU_SAMP_MAGFILTER, GPU_TEXF_LINEAR);
    device->SetSamplerState(0, GPU_SAMP_MINFILTER, GPU_TEXF_LINEAR);
    device->SetRenderState(GPU_RS_ZENABLE, 1);
    device->SetRenderState(GPU_RS_FOGENABLE, 1);
    device->SetRenderState(GPU_RS_FOGCOLOR, 0xFF406080u);
    device->SetRenderState(GPU_RS_CULLMODE, GPU_CULL_NONE);
    return true;
  }

  // Draws the pixels through a ps_2_0 program from now on.
  bool UsePixelShader() {
    namespace ps = pstest;
    const std::uint32_t V = ps::V20;
    const float luminance[4] = {0.3f, 0.59f, 0.11f, 0};
    const float quarter[4] = {0.25f, 0.25f, 0.25f, 0};
    const auto tokens = gputest::Join(
        {{V},
         ps::Dcl(ps::TEX, 0x80000000u, 0x3),
         ps::Dcl(ps::INPUT),
         ps::Dcl2D(0),
         ps::Def(V, 0, luminance),
         ps::Def(V, 1, quarter),
         {ps::Op(V, GPU_PSOP_TEX, 3), ps::Dst(ps::TEMP),          ps::Src(ps::TEX),
          ps::Src(ps::SAMPLER),       ps::Op(V, GPU_PSOP_MUL, 3), ps::Dst(ps::TEMP),
          ps::Src(ps::TEMP),          ps::Src(ps::INPUT),         ps::Op(V, GPU_PSOP_DP3, 3),
          ps::Dst(ps::TEMP | 1),      ps::Src(ps::TEMP),          ps::Src(ps::CONST),
          ps::Op(V, GPU_PSOP_LRP, 4), ps::Dst(ps::TEMP, 0x7),     ps::Src(ps::CONST | 1),
          ps::Src(ps::TEMP | 1),      ps::Src(ps::TEMP),          ps::Op(V, GPU_PSOP_MOV, 2),
          ps::Dst(ps::COLOROUT),      ps::Src(ps::TEMP),          ps::END}});
    if (device->CreatePixelShader(tokens.data(), tokens.size(), &pixelShader) != GPU_OK)
      return false;
    return device->SetPixelShader(pixelShader) == GPU_OK;
  }

  bool Frame() {
    device->SetSamplerState(0, GPU_SAMP_MIPFILTER, mipFilter);
    device->Clear(0, nullptr, GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF102030u, 1.0f, 0);
    device->BeginScene();
    for (int layer = 0; layer < kLayers; ++layer) {
      device->SetStreamSource(0, vb[layer], 0, sizeof(MeshVertex));
      if (device->DrawIndexedPrimitive(GPU_PT_TRIANGLELIST, 0, 0, vertexCount, 0, triangleCount) !=
          GPU_OK)
        return false;
    }
    device->EndScene();
    return device->Present() == GPU_OK;
  }

  ~DeviceScene() {
    if (device) {
      device->SetStreamSource(0, nullptr, 0, 0);
      device->SetIndices(nullptr);
      device->SetTexture(0, nullptr);
      device->SetVertexShader(nullptr);
      device->SetPixelShader(nullptr);
    }
    if (pixelShader)
      pixelShader->Release();
    for (CGpuVertexBuffer* b : vb)
      if (b)
        b->Release();
    if (ib)
      ib->Release();
    if (texture)
      texture->Release();
    if (shader)
      shader->Release();
    if (device)
      device->Release();
    if (factory)
      factory->Release();
  }
};
