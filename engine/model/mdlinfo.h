// What an instance tells about its file: key points and their names, the
// bounding sphere, the file's name, flags and dependent files, its blit
// textures; and the render group and debug switch. Frame thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/model/mdlapi.h"

// The key of the key point that marks the bounding sphere's centre.
constexpr u32 MODEL_KEY_BOUNDING_CENTRE = 0x64B0B3FA;

// Appends, for a valid model, one entry per key point with the key: where
// the last pose put its action point, or the instance's position and
// forward vector before the first pose. directions may be null.
void ModelGetKeyPoints(HModel model, u32 key, std::vector<Coord3f>* positions,
                       std::vector<Coord3f>* directions);
// Appends the key of every key point.
void ModelEnumKeyNames(HModel model, std::vector<u32>* keys);
// Only index 2 is answered, from the one key point MODEL_KEY_BOUNDING_CENTRE
// (none or several: false) and the first value of extent 2.
bool ModelGetBoundingSphere(HModel model, u32 index, Coord3f* centre, float* radius);
// The skeleton file's name, cut to fit `size` characters with its
// terminator.
void ModelGetFileName(HModel model, char16_t* buffer, u32 size);
u32 ModelGetGeometryClassFlags(HModel model);
// Appends the file named by each dependency record with the key; a record
// naming a path the file lacks is skipped.
void ModelGetDependentFiles(HModel model, u32 key, std::vector<std::u16string>* files);
// Duplicated handles (null where there is none) of the instance's blit
// texture and the geometry's default texture of the slot (< 6).
void ModelGetTexture(HModel model, u32 blitId, HGrTexture* instanceTexture, HGrTexture* fileTexture);
// Copies the geometry's default texture of the slot (< 6) over the
// instance's blit texture, at 0, 0, when the instance has one and the file a
// default; a texture that cannot take the copy (a cube, or one not open to
// modification) is left alone with a log line.
void ModelResetTexture(HModel model, u32 blitId);
// The graphics layer of the model and of its effect model.
void ModelSetRenderGroup(HModel model, u32 group);
void ModelToggleDebug();
bool ModelGetDebug();
