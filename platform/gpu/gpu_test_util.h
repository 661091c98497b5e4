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

// Damages one to three tokens of a stream: each flips one bit or becomes a
// whole new token. `next` returns the next random number.
template <class Next>
void DamageTokens(std::vector<std::uint32_t>* tokens, Next& next) {
  const int damage = 1 + int(next() % 3);
  for (int d = 0; d < damage; ++d) {
    const std::size_t at = next() % tokens->size();
    if (next() & 1)
      (*tokens)[at] ^= 1u << (next() % 32);
    else
      (*tokens)[at] = next();
  }
}

// A lit, textured, fogged shader as the back end's generator writes it for
// key 0x101 and format 0x112, with its literal pool in c14.
inline std::vector<std::uint32_t> GeneratedLitShader() {
  return Join({
      {0xFFFE0101},
      Def(14, 0.0f, 1.0f, 0.0f, 0.0f),
      Dcl(0, 0, 0),
      Dcl(3, 0, 2),
      Dcl(5, 0, 7),
      {0x00000014, 0xC00F0000, 0x90E40000, 0xA0E40000},  // m4x4 oPos, v0, c0
      {0x01, Dst(TEMP | 0), Src(CONST | 4)},
      {0x17, Dst(TEMP | 1, 0x7), Src(INPUT | 2), Src(CONST | 5)},
      {0x08, Dst(TEMP | 1, 0x8), Src(TEMP | 1), Src(TEMP | 1)},
      {0x07, Dst(TEMP | 1, 0x8), Src(TEMP | 1, W)},
      {0x05, Dst(TEMP | 1, 0x7), Src(TEMP | 1), Src(TEMP | 1, W)},
      {0x00000008, 0x80010002, 0x80E40001, 0xA1E40008},  // dp3 r2.x, r1, -c8
      {0x0B, Dst(TEMP | 2, 0x1), Src(TEMP | 2, X), Src(CONST | 14, X)},
      {0x04, Dst(TEMP | 0), Src(TEMP | 2, X), Src(CONST | 9), Src(TEMP | 0)},
      {0x01, Dst(ATTROUT | 0, 0x7), Src(TEMP | 0)},
      {0x01, Dst(ATTROUT | 0, 0x8), Src(CONST | 14, Y)},
      {0x01, Dst(TEXOUT | 0, 0x3), Src(INPUT | 7)},
      {0x09, Dst(TEMP | 0, 0x4), Src(INPUT | 0), Src(CONST | 13)},
      {0x04, Dst(RASTOUT | 1), Src(TEMP | 0, Z, true), Src(CONST | 10, Z), Src(CONST | 10, W)},
      {0x0000FFFF},
  });
}

// A skinned, lit shader of the kind the back end generates: one bone per
// vertex (the blend index's .z times 768, floored) from the palette at
// c53, one directional light (c8 direction, c9 colour) with ambient (c4),
// the view-projection in c0..c3, one texture coordinate set, fog from the
// view depth (c13 row, c10 scale).
inline std::vector<std::uint32_t> SkinnedLitShader() {
  return Join({
      {0xFFFE0101},
      Def(20, 768.0f, 1.0f, 0.0f, 0.0f),
      Dcl(0, 0, 0),
      Dcl(2, 0, 1),
      Dcl(3, 0, 2),
      Dcl(5, 0, 7),
      {0x05, Dst(TEMP | 0, 0x1), Src(INPUT | 1, Z), Src(CONST | 20, X)},  // bone index x 768
      {0x01, 0xB0010000, Src(TEMP | 0, X)},                               // a0.x = floor
      {0x15, Dst(TEMP | 1, 0x7), Src(INPUT | 0), Src(CONST | 53) | GPU_VSPARAM_RELATIVE},
      {0x01, Dst(TEMP | 1, 0x8), Src(CONST | 20, Y)},
      {0x14, Dst(RASTOUT | 0), Src(TEMP | 1), Src(CONST | 0)},  // view-projection
      {0x01, Dst(TEMP | 2), Src(CONST | 4)},                    // ambient
      {0x17, Dst(TEMP | 3, 0x7), Src(INPUT | 2), Src(CONST | 53) | GPU_VSPARAM_RELATIVE},
      {0x08, Dst(TEMP | 3, 0x8), Src(TEMP | 3), Src(TEMP | 3)},
      {0x07, Dst(TEMP | 3, 0x8), Src(TEMP | 3, W)},
      {0x05, Dst(TEMP | 3, 0x7), Src(TEMP | 3), Src(TEMP | 3, W)},
      {0x08, Dst(TEMP | 4, 0x1), Src(TEMP | 3), Src(CONST | 8, XYZW, true)},
      {0x0B, Dst(TEMP | 4, 0x1), Src(TEMP | 4, X), Src(CONST | 20, Z)},
      {0x04, Dst(TEMP | 2), Src(TEMP | 4, X), Src(CONST | 9), Src(TEMP | 2)},
      {0x01, Dst(ATTROUT | 0, 0x7), Src(TEMP | 2)},
      {0x01, Dst(ATTROUT | 0, 0x8), Src(CONST | 20, Y)},
      {0x01, Dst(TEXOUT | 0, 0x3), Src(INPUT | 7)},
      {0x09, Dst(TEMP | 0, 0x4), Src(TEMP | 1), Src(CONST | 13)},  // view depth
      {0x04, Dst(RASTOUT | 1), Src(TEMP | 0, Z, true), Src(CONST | 10, Z), Src(CONST | 10, W)},
      {0xFFFF},
  });
}

// Constants for GeneratedLitShader, in the registers its constant map names.
inline constexpr float kGeneratedLitConstants[15][4] = {
    {2, 0, 0, 1},
    {0, 2, 0, 0},
    {0, 0, 0.5f, 0},
    {0, 0, 1, 0},                 // world-view-projection
    {0.25f, 0.125f, 0.0625f, 1},  // ambient
    {0, 1, 0, 0},
    {1, 0, 0, 0},
    {0, 0, 1, 0},                // world (rows)
    {0, 0, 1, 0},                // light 0 direction
    {0.5f, 0.25f, 0.75f, 0.5f},  // light 0 colour
    {0, 16, 0.0625f, 1},         // fog near, far, scale
    {1, 0, 0, 0},
    {0, 1, 0, 0},
    {0, 0, 1, 1},  // world-view (rows)
    {9, 9, 9, 9},  // overwritten by def
};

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
// `tier` is the adapter's capability tier (the factory's default is 2).
struct DeviceFixture {
  explicit DeviceFixture(std::uint32_t tier = 2) {
    GpuFactoryConfig config;
    config.adapters[0].tier = tier;
    factory = GpuFactoryCreate(&config);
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
