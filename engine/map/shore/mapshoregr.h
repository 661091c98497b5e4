// Inside the shore module: the strips of a cell as graphics models. Models
// are made whenever the graphics core may make objects (the interactive
// thread); materials are validated with the device when there is one.
#pragma once

#include "engine/map/shore/mapshore.h"

// Makes model A (every strip of the cell with its material) and model B (a
// duplicate sharing its submodels).
void MapShoreGrBuildCell(MapShore* shore, ShoreCell* cell);
void MapShoreGrReleaseCell(ShoreCell* cell);
// This frame's look of the cell: world transform and, per strip, the
// texture transform and colour of each copy.
void MapShoreGrAnimateCell(const MapShore* shore, const ShoreCell& cell);
