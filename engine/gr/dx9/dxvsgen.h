// The vertex-shader generator: vs_1_1 token streams written from a key,
// without a shader compiler.
//
// A key word gives the lighting (directional and point light counts, one or
// two colour outputs, wrapped or eye-scaled lighting, halved output) and
// the fog (distance fog, with height haze, or none); the vertex-format code
// gives the inputs (position, one-bone skinning index, normal, tangent
// frame, colour, texture sets); the texGen list gives one texture-coordinate
// output per stage. Built-in constants take registers in the order the
// steps first need them and are reported in the constant map as
// (id, first register | count << 16); literal values are pooled, packed
// four to a register after the built-ins and defined with def. The bone
// palette starts at c53 and is read with a0.x relative addressing.
#pragma once

#include <vector>

#include "base/rtl/types.h"

// Bits of the key word.
constexpr u32 DX_VSKEY_DIR_LIGHTS = 0x7;
constexpr u32 DX_VSKEY_POINT_LIGHTS_SHIFT = 3;
constexpr u32 DX_VSKEY_HAZE_SHIFT = 6;
constexpr u32 DX_VSKEY_DIFFUSE = 0x100;
constexpr u32 DX_VSKEY_DUAL = 0x200;
constexpr u32 DX_VSKEY_EYE_SCALE = 0x400;
constexpr u32 DX_VSKEY_WRAP = 0x800;
constexpr u32 DX_VSKEY_HALVE = 0x1000;

// Bits of a texGen entry.
constexpr u32 DX_TEXGEN_NONE = 0xFFFFFFFF;  // stage without texture
constexpr u32 DX_TEXGEN_INDEX_MASK = 0xF;
constexpr u32 DX_TEXGEN_SPACE_SHIFT = 4;
constexpr u32 DX_TEXGEN_OUT4 = 0x100;
constexpr u32 DX_TEXGEN_OUT3 = 0x200;
constexpr u32 DX_TEXGEN_SPHERE = 0x400;
constexpr u32 DX_TEXGEN_REFLECT = 0x2000;
constexpr u32 DX_TEXGEN_TRANSFORM2 = 0x8000;
constexpr u32 DX_TEXGEN_TRANSFORM3 = 0x10000;
constexpr u32 DX_TEXGEN_TO_COLOR = 0x20000;
constexpr u32 DX_TEXGEN_SWIZZLE_WYZX = 0x40000;
constexpr u32 DX_TEXGEN_PROJECTED_DEPTH = 13;

// Built-in vertex-shader constants by id (54 names; 54 means none).
constexpr u32 DX_CONST_PROJECTION = 0;
constexpr u32 DX_CONST_VIEW = 1;
constexpr u32 DX_CONST_VIEW_PROJ = 2;
constexpr u32 DX_CONST_WORLD = 3;
constexpr u32 DX_CONST_WORLD_VIEW = 4;
constexpr u32 DX_CONST_WORLD_VIEW_PROJ = 5;
constexpr u32 DX_CONST_LIGHT_AMBIENT = 6;
constexpr u32 DX_CONST_LIGHT_DIR_DIFFUSE0 = 7;
constexpr u32 DX_CONST_LIGHT_DIR_DIR0 = 15;
constexpr u32 DX_CONST_LIGHT_PT_DIFFUSE0 = 23;
constexpr u32 DX_CONST_LIGHT_PT_POS0 = 31;
constexpr u32 DX_CONST_TEX_TRANS0 = 39;
constexpr u32 DX_CONST_CAMERA_POSITION = 47;
constexpr u32 DX_CONST_HAZE_HEIGHT = 51;
constexpr u32 DX_CONST_HAZE_PARAMS = 52;
constexpr u32 DX_CONST_BONES = 53;
constexpr u32 DX_CONST_BUILTINS = 54;
// First register of the bone palette; built-ins stay below it.
constexpr u32 DX_SHADER_MAX_VS_CONST = 53;

// The id of a built-in constant's name; DX_CONST_BUILTINS when the name is
// not one (or does not begin with "gr").
u32 IDxShaderFindBuiltinConst(const char* name);
const char* IDxShaderBuiltinConstName(u32 id);

// Writes a complete vs_1_1 shader into `tokens` and its constant map into
// `constantMap` (pairs). `texGen` holds `texGenCount` entries. Both are left
// empty when the key needs more constant registers than a shader has (the
// device refuses the empty shader, and the cache simplifies the key).
void IDxShaderGenerate(std::vector<u32>* tokens, std::vector<u32>* constantMap, u32 keyFlags,
                       u32 vertexFormat, u32 texGenCount, const u32* texGen, u32 boneCapacity);
