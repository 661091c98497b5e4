// Texture modifications: textures made with GR_TEXTURE_ENABLE_MODIFICATION
// (blank textures always are) can take a rectangle of another texture, have
// their colours adjusted, their largest level dropped, or their format's
// unpack operation applied. Composite character skins, team-coloured icons
// and interface pictures are built this way.
//
// Every operation first gives the texture data of its own (a texture shared
// by several handles is copied) and then runs at once when it can: the
// texture, and a blit's source, is ready with nothing queued, and this
// frame's budget is not used up. Otherwise it becomes a record queued on the
// texture (and on the source), applied in order later: by the per-frame
// pump within the budget, as soon as a texture gets its pixels, or at the
// latest when a device or a caller needs the texture. A record that reads
// another texture waits for that texture's earlier records, so a blit never
// sees a source whose own changes are still pending.
//
// The budget counts units of pixel work per frame: a colour adjustment or an
// unpack is 1, a blended blit 1 (10 from a source wider or higher than 64).
// Unblended blits, copies and level removal are free. With the limit on (the
// default) a frame stops starting queued work at 60 units; the limit is
// tested before each record, so the last one may overshoot it.
//
// Misuse (a texture that is not modifiable, a render target, a cube texture,
// a blit between one texture and itself) is an assertion. Blits that miss
// the destination or name a level the source lacks are logged and leave the
// texture unchanged. One thread, as for all textures.
#pragma once

#include "engine/gr/grtexture.h"
#include "engine/gr/img/imgblt.h"

// Record kinds.
constexpr s32 GR_TEXMOD_ADJUST_COLOR = 1;
constexpr s32 GR_TEXMOD_BLT = 3;
constexpr s32 GR_TEXMOD_COPY = 4;
constexpr s32 GR_TEXMOD_REMOVE_LEVEL = 7;
constexpr s32 GR_TEXMOD_UNPACK = 8;

// Units of pixel work started per frame while the limit is on.
constexpr u32 GR_TEXMOD_FRAME_LIMIT = 60;

// Blits the source rectangle (right and bottom exclusive) of the source's
// level `levelOffset` and the levels below it to destPos of the destination,
// clipped to both textures. bltFlags: GR_BLT_BLEND, GR_BLT_PRESERVE_DEST_ALPHA,
// GR_BLT_PRESERVE_DEST_RGB. A blank destination gets its memory here,
// transparent black where the blit does not reach.
void GrTextureBlt(HGrTexture dest, const Coord2u& destPos, HGrTexture source,
                  const Rect2u& sourceRect, u32 levelOffset, u32 bltFlags);
// The whole source, clipped to the destination.
void GrTextureCopy(HGrTexture dest, const Coord2u& destPos, HGrTexture source, u32 bltFlags);
// Neutral values: brightness 0, contrast 1, hue 0 (radians), saturation 1,
// value 1. Every level changes.
void GrTextureAdjustColor(HGrTexture texture, float brightness, float contrast, float hue,
                          float saturation, float value);
// Drops the largest level unless the texture has one level or a side of the
// format's block size (logged). notify: release the devices' copies.
void GrTextureRemoveLevel(HGrTexture texture, bool notify);
// Applies the format's unpack operation for key 0 or 1 (see imgunpack.h) to
// every level; any non-zero key is 1.
void GrTextureUnpack(HGrTexture texture, u32 key);
// On: at most about GR_TEXMOD_FRAME_LIMIT units per frame; off: no limit.
void GrTextureSetModificationLimit(bool on);

// From GrDeviceEndFrame, before the texture pump: a new frame's budget.
void IGrTextureResetModCount();
// Units counted this frame (for tests).
u32 IGrTextureGetModCount();
// Textures with queued records (for tests).
u32 IGrTextureGetModQueueCount();
