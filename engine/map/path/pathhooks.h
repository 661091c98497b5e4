// The chunk hooks of the Path chunk (the path map) and the PathEngine chunk
// (the navigation mesh), referenced by the pipeline's chunk table.
#pragma once

#include "engine/map/mapint.h"

void MapPathCreateHook(float width, float height, u32 type, u32 stage, MsProgress* progress,
                       MapContext* map);
void MapPathDestroyHook(u32 stage, MapContext* map);
bool MapPathLoadHook(u32 stage, const char16_t* fileName, u32 type, unsigned_ptr loadParam,
                     u32 bytes, const u8* data, const char16_t* names, MsProgress* progress,
                     MapContext* map);
bool MapPathBloatHook(u32 target, u32 type, u32 bytes, const u8* data, const char16_t* names,
                      MapBloatState* state, MsProgress* progress, TArray<u8>* out);
// What the path bloat reads from the objects of the map being bloated.
struct PathBloatInput;
void MapPathGatherInput(const MapBloatState& state, PathBloatInput* input);

void MapNavMeshCreateHook(float width, float height, u32 type, u32 stage, MsProgress* progress,
                          MapContext* map);
void MapNavMeshDestroyHook(u32 stage, MapContext* map);
bool MapNavMeshLoadHook(u32 stage, const char16_t* fileName, u32 type, unsigned_ptr loadParam,
                        u32 bytes, const u8* data, const char16_t* names, MsProgress* progress,
                        MapContext* map);
