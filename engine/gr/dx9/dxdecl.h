// Vertex formats and declarations.
//
// The core's GR_FVF words become vertex-format codes: the device's FVF bits
// plus three bits of this back end (tangent, bitangent, packed tangent
// frame) that no FVF can express. Plain codes are set with SetFVF; codes
// with an extended bit need a vertex declaration, built once per code and
// kept in the context's cache until the next reset or destruction.
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "engine/gr/dx9/dxcontext.h"
#include "platform/gpu/gpu_types.h"

class CGpuVertexDeclaration;

constexpr u32 DX_FVF_XYZ = 0x2;
constexpr u32 DX_FVF_XYZB1 = 0x6;
constexpr u32 DX_FVF_POSITION_MASK = 0xE;
constexpr u32 DX_FVF_NORMAL = 0x10;
constexpr u32 DX_FVF_DIFFUSE = 0x40;
// The skinning index is the last beta, read as four bytes; its bit is the
// device's packed-colour flag, so the bytes reach the shader swizzled
// (.z is byte 0) as the generated skinning code expects.
constexpr u32 DX_FVF_LASTBETA_INDEX = 0x8000;
constexpr u32 DX_FVF_TEXCOUNT_SHIFT = 8;
constexpr u32 DX_FVF_TEXCOUNT_MASK = 0xF00;
constexpr u32 DX_FVF_TANGENT = 0x10000;
constexpr u32 DX_FVF_BITANGENT = 0x20000;
constexpr u32 DX_FVF_TANGENT_FRAME = 0x40000;
constexpr u32 DX_FVF_EXTENDED = DX_FVF_TANGENT | DX_FVF_BITANGENT | DX_FVF_TANGENT_FRAME;

u32 IDxFvfFromGr(u32 grFvf);
// The elements of an extended code's declaration, end marker included.
std::vector<GpuVertexElement> IDxDeclarationElements(u32 code);
void IDxSetVertexFormat(DxDeviceContext* context, u32 code);
CGpuVertexDeclaration* IDxBuildVertexDeclaration(DxDeviceContext* context, u32 code);
void IDxReleaseVertexDeclarations(DxDeviceContext* context);
