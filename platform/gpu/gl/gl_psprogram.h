// Pixel programs as GLSL: a validated ps_1_1 .. ps_1_4 or ps_2_0 program
// (GpuPsValidate) written out as an OpenGL 3.3 fragment shader computing
// what the device's interpreter computes (GpuPsRun) and what the software
// rasteriser does around it: colour inputs read saturated, constants as
// GpuPsPrepareConstants gives them (ps_1_x clamps them to -1..1 and its
// arithmetic results to -8..8), source modifiers, shifts, saturation,
// co-issued pairs that read before they write, the texture instructions of
// every version (texbem, texm3x*, texreg2*, texdp3*, texdepth, projection
// and bias), texkill; then the output clamped to 0..1, fog, the alpha test
// and the depth (the program's, or the interpolated one) plus the bias.
//
// The shader reads what the rasteriser's generated vertex shader writes
// (vDiffuse, vSpecular, vFog, vTexN for the sets the program reads, flat
// when the key says so) and these uniforms: uPsConst[32] (the prepared
// constants), uPsBump[8] (BUMPENVMAT00, 01, 10, 11 per stage), uPsLum[8]
// (BUMPENVLSCALE, BUMPENVLOFFSET per stage), uFogColor, uAlphaRef and
// uDepthBias, and sampler N from uTexN. Reads whose coordinates the program
// computed use the most detailed level the sampler allows, as in the
// interpreter; the others take their level from the coordinates'
// differences over neighbouring pixels.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gpu/gl/gl_program.h"
#include "platform/gpu/gpu_ps.h"

// What a draw adds to a program's code. Compared and hashed as bytes:
// always zero it before filling it in.
struct GpuGlPsKey {
  std::uint8_t samplerKind[GPU_PS_SAMPLERS];  // GpuGlTextureKind; none reads opaque white
  std::uint8_t projectedMask;                 // stages whose ps_1_1..1_3 `tex` divides by q
};

// Samplers the translation binds: the GPU device's texture units.
constexpr std::uint32_t GPU_GL_PS_SAMPLERS = GPU_STAGES;

// Why `program` cannot be translated (null when it can).
const char* GpuGlPsRefusal(const GpuPsProgram& program);

// The fragment shader of `program` under `ps`; `key` gives the states
// around it (flat shading, fog, alpha test and function, depth bias; its
// stages are not read).
std::string GpuGlPsFragmentSource(const GpuPsProgram& program, const GpuGlPsKey& ps,
                                  const GpuGlProgramKey& key);
