// What the map asks of model files beyond instances: the class flags word
// of an instance's file, and cluster model info for the model files it
// draws merged
// into cluster models (ground cover). A file qualifies when it holds
// exactly one geoset with one plain material; for each qualifying file the
// query hands back a duplicate of its full-detail geoset, the index of its
// texture among the distinct textures of the call (shared when two files
// name the same texture from the same folder) and its cluster flags. Missing
// and refused files leave holes (no geoset, texture index 0) and are logged;
// the call never fails. The handles returned belong to the caller. Frame
// thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grtexture.h"
#include "engine/model/mdlapi.h"

// Cluster flags.
constexpr u32 MODEL_CLUSTER_FLAG_GEOMETRY_20 = 0x1;  // the geometry flag 0x20
constexpr u32 MODEL_CLUSTER_FLAG_SWAY = 0x2;  // vertex format with the sway inputs (0x100, 0x200)

// Arrays of count entries; callers pass zeroed geosets and flags.
// textures[textureCount .. count - 1] are set to null.
void ModelGetClusterInfo(u32 count, const char16_t* const* fileNames, HGrGeoset* geosets,
                         u32* textureCount, u32* textureIndices, HGrTexture* textures,
                         u32* clusterFlags);
// The map's form of the query: the geosets, texture indices and distinct
// textures, and per model whether it sways in the wind.
void ModelClusterCreate(u32 count, const char16_t* const* fileNames, HGrGeoset* geosets,
                        u32* textureCount, u32* textureIndices, HGrTexture* textures,
                        u32* windFlags);

// The class flags word of the model's geometry file (the props read bit
// 0x40, the surface query bits 0x100, 0x10 and 0x80).
u32 ModelGetFileRecordFlags(HModel model);
