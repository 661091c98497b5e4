// Cube textures: six square faces (+X, -X, +Y, -Y, +Z, -Z) with a common
// mip chain, for environment and reflection lighting. They share the 2-D
// textures' wrapper, handle access key and DDI id type; the back end reads
// their faces through callback slot 33. Cube textures cannot be modified.
// Files are DDS cube maps, cached and loaded in the background like 2-D
// texture files (own cache, pending list and 64 KiB budget per frame).
#pragma once

#include "engine/gr/grtexture.h"

// faces: a six-face block of the image library holding `levels` levels.
HGrTexture GrTextureCubeCreate(u8*** faces, GrPixelFormat format, const Coord2u& dims,
                               u32 levels, u32 flags);
HGrTexture GrTextureCubeCreateFromFile(const char16_t* fileName, u32 flags);
// Once per frame from GrDeviceEndFrame: advances pending cube files.
void IGrTextureCubePumpFrame();
// Back-end callback, slot 33: converts one level of one face.
void DdiTextureCubeBlt(u32 textureId, u32 face, void* dest, u32 destFormat, u32 destPitch,
                       u32 level);
