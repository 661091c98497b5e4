// Writer of terrain tile texture files: a plain 256 x 256 DXT3 tile in the
// image library's tile format, as a tile texture arrives before the client
// converts it (the converted form is TrnTileConvert's).
#pragma once

#include "tools/mapwrite/mapwrite.h"

// Quadrant q (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right) is
// filled with colours[q] (RGB565); its alpha draws the transition shape the
// terrain expects of it: quadrant 0 its bottom half, 1 its top-right
// quarter, 2 its left half, 3 its bottom-right quarter (alpha 15 inside, 0
// outside). `levels` levels are written (1 to 9).
MapBytes MapWriteTileTexture(const u16 colours[4], u32 levels = 9);
// Whether texel (x, y) of a side x side quadrant q lies inside the
// quadrant's transition shape (the opaque part of its alpha).
bool MapWriteTileShapeHas(u32 quadrant, u32 x, u32 y, u32 side);
