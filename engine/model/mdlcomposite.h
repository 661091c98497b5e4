// Composite models: one skeleton dressed in several geometry files made for
// it (a character's body, armour and hair). ModelCreateFromSkeleton makes
// an instance on a private copy of the file's skeleton and an empty
// geometry (it draws the placeholder until it is dressed);
// ModelSetGeometry combines the named geometry files into the instance's
// own geometry (mdlcombine.h) and rebuilds it, keeping what is linked to
// its key points and its deformers. The private records belong to the
// instance and go with it; the skeleton file's cached record is held while
// they live. A composite gets no impostor (its pictures would show the
// skeleton file alone). Frame thread only.
#pragma once

#include "engine/model/mdlapi.h"

// skeletonFile must be given; textures as for ModelCreateEx.
HModel ModelCreateFromSkeleton(const char16_t* skeletonFile, const Coord3f& position, u32 flags,
                               const HGrTexture* textures);
// results (null, or count words) gets per file its geometry class flags,
// or 0 when it was left out. Refused with a log line for an instance whose
// skeleton is valid but not made for combining.
void ModelSetGeometry(HModel model, u32 count, const char16_t* const* fileNames, u32* results);
// The same for archive files, by file id.
void ModelSetGeometryById(HModel model, u32 count, const u32* fileIds, u32* results);
