// GLSL for the OpenGL back end, generated from what a draw's states ask
// for: the key below holds every state that changes the code (the texture
// stages' operations and arguments, which stages sample and how, specular,
// fog, alpha test, flat shading, pre-transformed input). Values that change
// without changing the code (the texture factor, fog colour, alpha
// reference, bump matrices, depth bias) are uniforms.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gpu/gpu_shader.h"
#include "platform/gpu/gpu_types.h"

enum GpuGlTextureKind : std::uint8_t {
  GPU_GL_TEX_NONE,  // the stage reads opaque white
  GPU_GL_TEX_2D,
  GPU_GL_TEX_CUBE,
};

struct GpuGlStageKey {
  std::uint8_t colorOp, colorArg1, colorArg2;
  std::uint8_t alphaOp, alphaArg1, alphaArg2;
  std::uint8_t sample;     // the stage reads its texture
  std::uint8_t texture;    // GpuGlTextureKind
  std::uint8_t projected;  // coordinates divided by their fourth component
  std::uint8_t set;        // coordinate set
};

// Compared and hashed as bytes: always zero it before filling it in.
struct GpuGlProgramKey {
  GpuGlStageKey stages[GPU_STAGES];
  std::uint8_t stageCount;
  std::uint8_t pretransformed;
  std::uint8_t flat;
  std::uint8_t specularAdd;
  std::uint8_t fog;
  std::uint8_t alphaTest;
  std::uint8_t alphaFunc;
  std::uint8_t depthBias;    // the fragment writes its depth with the bias added
  std::uint8_t programSets;  // coordinate sets a pixel program reads (instead of the stages')
};

// Attribute locations of the vertex shader (GpuTransformedVertex fields).
constexpr int GPU_GL_ATTR_POSITION = 0;
constexpr int GPU_GL_ATTR_DIFFUSE = 1;
constexpr int GPU_GL_ATTR_SPECULAR = 2;
constexpr int GPU_GL_ATTR_FOG = 3;
constexpr int GPU_GL_ATTR_TEX0 = 4;  // 4 .. 11

// Whether the fragment code reads the specular colour (added, or named by a stage).
bool GpuGlKeyUsesSpecular(const GpuGlProgramKey& key);
// The coordinate sets the stages (or the pixel program) read, one bit per set.
std::uint32_t GpuGlKeyCoordSets(const GpuGlProgramKey& key);

// The alpha test's condition on `a` (the 8-bit alpha) and `uAlphaRef`.
const char* GpuGlAlphaCompareText(std::uint32_t func);

std::string GpuGlVertexSource(const GpuGlProgramKey& key);
std::string GpuGlFragmentSource(const GpuGlProgramKey& key);
