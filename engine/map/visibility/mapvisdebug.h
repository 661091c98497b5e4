// The visibility debug display, shown while the map preference
// MAP_PREF_VIS_DEBUG is 1. MapVisDebugRender (once a frame, after the
// visibility update) paints a 256 x 256 RGB 565 picture of the window's
// first 256 x 256 cells: each cell the colour of its terrain tile, or water
// blue below the water line, darkened through a shade table where level 0
// and again where level 4 of the view family hide it. It also lays a box
// from each cell's raised top to its bottom over the 32 x 32 cells around
// the camera cell: green where the view rays reached the cell, red where
// they did not, blue for the camera's own cell. With a graphics device the
// picture goes onto a texture sheet shown by a quad in the screen's top-left
// corner, and the boxes into two dynamic vertex sets (seen, hidden) drawn as
// wireframe triangles by one model. The collect functions append those
// models while they exist; MapVisDebugRelease (when the map goes) closes
// them. Like the bitmaps, the state is process-wide, on the map's thread.
#pragma once

#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"

namespace ITerrain {
class CTerrain;
}

constexpr u32 DEBUG_CX = 256;
constexpr u32 DEBUG_CY = 256;
constexpr u16 VIS_DEBUG_FILL = 0x5555;   // pixels of no terrain vertex
constexpr u16 VIS_DEBUG_WATER = 0x3391;  // ground at or below the water line
// Box colours (alpha, red, green, blue).
constexpr u32 VIS_DEBUG_SEEN = 0xFF00FF00;
constexpr u32 VIS_DEBUG_HIDDEN = 0xFFFF0000;
constexpr u32 VIS_DEBUG_CAMERA = 0xFF0000FF;
// Half the side of the square of boxes around the camera cell, in cells.
constexpr u32 VIS_DEBUG_BOX_REACH = 16;

// A 565 colour darkened toward grey: red (g + 4r + 2b) / 16, green
// 2(g + r + b) / 8, blue (g + 2r + 4b) / 16 of its fields r, g, b.
u16 MapVisDebugShade(u16 rgb565);

// One box in world units; min.z is the cell's raised top, max.z its bottom.
struct MapVisDebugBox {
  Coord3f min;
  Coord3f max;
  u32 colour;
};

// Builds the picture and the boxes from the last visibility update and the
// terrain (null reads as flat ground at z = 0 of tile 0), then fills the
// device objects when a graphics device exists.
void MapVisDebugRender(const ITerrain::CTerrain* terrain);
// The last picture, DEBUG_CX x DEBUG_CY pixels row by row (empty before the
// first render and after the release).
const std::vector<u16>& MapVisDebugGetImage();
const std::vector<MapVisDebugBox>& MapVisDebugGetBoxes();
// Append the box model and the screen quad (borrowed handles) when made.
void MapVisDebugCollectLineModel(TArray<HHandle>* models);
void MapVisDebugCollectModels(TArray<HHandle>* models);
// Closes the device objects and forgets the picture and the boxes.
void MapVisDebugRelease();
