// Helpers shared by the device's tests: a tiny token writer and a device
// made on a capture target.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/gpu/gpu_device.h"

namespace gputest {

constexpr std::uint32_t TEMP = 0x00000000, INPUT = 0x10000000, CONST = 0x20000000,
                        ADDR = 0x30000000, RASTOUT = 0x40000000, ATTROUT = 0x50000000,
                        TEXOUT = 0x60000000;
constexpr std::uint32_t X = 0x00, Y = 0x55, Z = 0xAA, W = 0xFF, XYZW = 0xE4;

inline std::uint32_t Dst(std::uint32_t reg, std::uint32_t mask = 0xF) {
  return 0x80000000u | reg | mask << 16;
}
inline std::uint32_t Src(std::uint32_t reg, std::uint32_t swizzle = XYZW, bool negate = false) {
  return 0x80000000u | reg | swizzle << 16 | (negate ? 0x01000000u : 0u);
}
inline std::uint32_t Bits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}
inline std::vector<std::uint32_t> Dcl(std::uint32_t usage, std::uint32_t index, std::uint32_t reg) {
  return {0x1F, 0x80000000u | usage | index << 16, 0x900F0000u | reg};
}
inline std::vector<std::uint32_t> Def(std::uint32_t reg, float x, float y, float z, float w) {
  return {0x51, 0xA00F0000u | reg, Bits(x), Bits(y), Bits(z), Bits(w)};
}

// Joins token groups into one stream.
inline std::vector<std::uint32_t> Join(std::initializer_list<std::vector<std::uint32_t>> parts) {
  std::vector<std::uint32_t> out;
  for (const auto& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Keeps the last batch a draw produced.
class CRecordingRasterizer : public IGpuRasterizer {
 public:
  void DrawBatch(CGpuDevice& device, const GpuPrimitiveBatch& batch) override {
    last = batch;
    vertices.assign(batch.vertices, batch.vertices + batch.vertexCount);
    indices.assign(batch.indices, batch.indices + batch.indexCount);
    ++draws;
  }
  GpuPrimitiveBatch last = {};
  std::vector<GpuTransformedVertex> vertices;
  std::vector<std::uint32_t> indices;
  int draws = 0;
};

inline GpuPresentParams WindowedParams(std::uint32_t depthFormat = GPU_FMT_D24S8) {
  GpuPresentParams p = {};
  p.backBufferWidth = 64;
  p.backBufferHeight = 32;
  p.backBufferFormat = GPU_FMT_X8R8G8B8;
  p.swapEffect = GPU_SWAPEFFECT_DISCARD;
  p.windowed = 1;
  p.enableAutoDepthStencil = 1;
  p.autoDepthStencilFormat = depthFormat;
  return p;
}

// A factory and a windowed 64 x 32 device presenting into a capture target.
struct DeviceFixture {
  DeviceFixture() {
    factory = GpuFactoryCreate();
    GpuPresentParams p = WindowedParams();
    p.target = &capture;
    factory->CreateDevice(0, GPU_DEVTYPE_HAL, &capture, GPU_CREATE_HARDWARE_VERTEXPROCESSING, &p,
                          &device);
    device->SetRasterizer(&raster);
  }
  ~DeviceFixture() {
    if (device)
      device->Release();
    factory->Release();
  }
  CGpuCaptureTarget capture{64, 32};
  CRecordingRasterizer raster;
  CGpuFactory* factory = nullptr;
  CGpuDevice* device = nullptr;
};

}  // namespace gputest
