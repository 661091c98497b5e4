// Vertex programs as GLSL: a validated vs_1_1 program (GpuVsValidate)
// written out as an OpenGL 3.3 vertex shader that computes what the
// device's interpreter computes (GpuVsRun), so a draw can transform its
// vertices on the GPU.
//
// The generated shader reads input register vN from attribute location N,
// and the constants from the uniform block `GpuVsConstants`: 257 vec4 (the
// device's constants with the program's def values applied, as
// GpuVsPrepareConstants fills them, the last one zero) followed by the
// number of constant registers in `count.x`. Reads outside the constant
// registers (relative addressing gone astray) read (0, 0, 0, 0), as in the
// interpreter. The outputs start at the interpreter's defaults and are
// written to the vec4 varyings named by GpuGlVsOutputName, in GpuVsOutput
// order. The caller maps them to what its pixel stage reads by defining
// `void GpuVsEmit(vec4 position, vec4 diffuse, vec4 specular, float fog,
// vec4 tex[8])` in a second shader source of the same stage (the
// rasteriser's viewport flip and varyings; GPU_GL_VS_EMIT_PLAIN only
// writes gl_Position).
#pragma once

#include <string>

#include "platform/gpu/gl/gl_program.h"
#include "platform/gpu/gpu_shader.h"

// Size of the constant block, in vec4: the registers, the zero register, the count.
constexpr unsigned GPU_GL_VS_CONST_VEC4S = GPU_VS_MAX_CONSTS + 2;

// The varying an output register is written to ("vsPos", "vsD0", "vsT3", ...).
const char* GpuGlVsOutputName(GpuVsOutput output);

// The shader source of a validated program (without the emit function).
std::string GpuGlVsProgramSource(const GpuVsProgram& program);

// An emit function that hands the position to OpenGL unchanged.
extern const char* const GPU_GL_VS_EMIT_PLAIN;

// The constant block of a draw: `constants` (the device's `count`
// registers) with the program's def values applied, the zero register and
// the count, as GPU_GL_VS_CONST_VEC4S vec4.
void GpuGlVsFillConstants(const GpuVsProgram& program, const float (*constants)[4],
                          std::uint32_t count, float block[GPU_GL_VS_CONST_VEC4S][4]);

// The emit function of a draw through the rasteriser: the position moved
// into OpenGL's clip space and rows (as GpuGlVertexSource moves the
// device's transformed vertices) and the varyings that
// GpuGlFragmentSource(key) reads.
std::string GpuGlVsEmitSource(const GpuGlProgramKey& key);
