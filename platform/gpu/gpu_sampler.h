// Texture sampling for the rasteriser: texel decode of every stored format
// (block-compressed levels, and bilinear ones of the 8- and 16-bit formats,
// are decoded whole to A8R8G8B8 when a draw first samples them after a
// change, and read from that copy), addressing,
// point/bilinear filtering, mip selection and cube faces.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu_resource.h"
#include "platform/gpu/gpu_types.h"

constexpr std::uint32_t GPU_MAX_LEVELS = 16;

// One texel as floats (r, g, b, a). Colour formats read 0..1; V8U8 reads
// its signed (u, v) into r and g with b = a = 1; R32F reads (r, 1, 1, 1).
void GpuTexelFetch(const GpuImage& image, std::uint32_t x, std::uint32_t y, float out[4]);

// A texture with the sampler states it is read with, resolved once per draw.
struct GpuSamplerView {
  const GpuImage* levels[6][GPU_MAX_LEVELS];
  std::uint32_t faces;
  std::uint32_t firstLevel;  // most detailed level sampling may use
  std::uint32_t lastLevel;
  float width0, height0;  // of level 0
  std::uint32_t format;
  std::uint32_t addressU, addressV;
  std::uint32_t magFilter, minFilter, mipFilter;
  float lodBias;
  float border[4];
  bool fastArgb;  // A8R8G8B8 or X8R8G8B8 levels
  // Block-compressed levels, and those of the other formats that are not
  // 32-bit (of a texture that is not drawn into, filtered bilinearly): their
  // texels decoded to A8R8G8B8 (width x height, row after row), or null
  // where a level is decoded per texel. V8U8 levels keep their (u, v) bytes
  // in the low 16 bits instead (`signedUv`), read as GpuTexelFetch reads them.
  const std::uint32_t* decoded[6][GPU_MAX_LEVELS];
  bool signedUv;
  // A 2-D texture whose levels all have decoded copies, filtered bilinearly
  // when magnified and minified: the wide pixel code filters it several
  // lanes at once.
  bool wideDecoded;
};

// Resolves a texture and the states of its sampler (indexed by sampler-state
// number). False when the texture has no levels to sample.
bool GpuSamplerSetup(const CGpuBaseTexture& texture, const std::uint32_t* states,
                     GpuSamplerView* view);

// Samples a 2-D texture at (u, v) with the screen-space derivatives of u and
// v (in texture coordinates) deciding the level.
void GpuSample2D(const GpuSamplerView& view, float u, float v, float dudx, float dvdx, float dudy,
                 float dvdy, float out[4]);

// Samples face `face` (0 for 2-D textures) at (u, v) for the level of detail
// `lambda` (log2 of the texel footprint at level 0, before the bias):
// GpuSample2D once it has the level of detail.
void GpuSampleFace(const GpuSamplerView& view, std::uint32_t face, float u, float v, float lambda,
                   float out[4]);

// Samples a cube texture along the direction (s, t, r), with the direction's
// screen-space derivatives deciding the level.
void GpuSampleCube(const GpuSamplerView& view, const float dir[3], const float ddx[3],
                   const float ddy[3], float out[4]);
