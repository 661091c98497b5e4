// Model vertex formats. Geoset heads of model files describe their vertices
// with model format bits; the graphics core works with GR_FVF words. This
// file translates between the two, derives the format and stride of a geoset
// being expanded, interleaves separately decoded attribute streams into one
// vertex buffer, and compares the texture coordinates of two vertices within
// 1/256.
//
// Model format bits: 0x1 position, 0x2 group index, 0x4 normal, 0x8 passed
// to GR_FVF_DIFFUSE, 0x10 << k texture set k (k < 8), 0x1000 tangent,
// 0x2000 bitangent. Strides too small for a component and group runs past
// the vertex count are caller defects and assert.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/grfvf.h"

constexpr u32 MDL_FVF_POSITION = 0x1;
constexpr u32 MDL_FVF_GROUP = 0x2;
constexpr u32 MDL_FVF_NORMAL = 0x4;
constexpr u32 MDL_FVF_DIFFUSE = 0x8;
constexpr u32 MDL_FVF_TEXCOORD0 = 0x10;
constexpr u32 MDL_FVF_TANGENT = 0x1000;
constexpr u32 MDL_FVF_BITANGENT = 0x2000;

GR_FVF MdlFvfToGrFvf(u32 modelBits);
void MdlFvfFromParts(bool hasNormals, bool hasTangents, bool hasBitangents, bool forceGroup,
                     u32 texSetCount, u32 groupCount, u32* modelBits, u32* stride);
// Streams the format does not carry are not read and may be null. texCoords
// holds one stream per set; groupVertexCounts the vertices of each group as
// consecutive runs from vertex 0 on.
void MdlFvfInterleave(void* dest, GR_FVF fvf, u32 stride, u32 vertexCount, const float* positions,
                      const float* normals, const float* tangents, const float* bitangents,
                      const float* const* texCoords, u32 groupCount,
                      const u32* groupVertexCounts);
// Everything from the first texture set to the end of the vertex counts as
// texture coordinates.
bool MdlFvfTexCoordsEqual(GR_FVF fvf, u32 stride, const void* vertexA, const void* vertexB);
