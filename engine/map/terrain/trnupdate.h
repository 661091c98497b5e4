// The terrain's frame: the camera state, the active rectangle of chunks
// around it and the work loop that serves the task queues within a budget.
//
// TrnUpdate moves the camera, creates the chunks that enter the active
// rectangle (queuing their build, predecimate and texture tasks under the
// current generation) and releases those that leave it (cancelling their
// work), then runs task steps until the frame's allowance is spent. Work is
// counted in abstract units, never time: every step has a fixed or
// size-dependent cost and a step that costs more than what is left waits for
// the next frame, at the head of its queue with its phase and cursors. New
// geometry and materials wait in the install list and are switched in
// together when the queues move on to a newer generation, so neighbouring
// chunks change their level of detail in step and never show a crack. The
// queries call RunUntilTriangulated before they read a chunk's triangles.
// Everything runs on the map's thread.
#pragma once

#include "base/rtl/array.h"
#include "engine/map/terrain/terrain.h"

namespace ITerrain {

constexpr u32 MAP_TERRAIN_BUDGETS = 3;
constexpr u32 TRN_VIS_ROWS = 25;  // rows of the level-4 visibility bitmap
constexpr u32 TRN_MAX_RADIUS = 12;

void TrnUpdate(CTerrain* terrainPtr, const float cameraPos[3], const float cameraTarget[3],
               u32 process);
// Appends the model and debug model of every built chunk of the active
// rectangle that the visibility rows allow: row r covers chunk row
// cy - 12 + r around the camera chunk, bit (dx + 12) chunk column cx + dx.
// Null rows show every chunk. A drawn chunk gets its debug model while the
// terrain's debug flag is set and loses it when the flag is cleared.
void TrnRender(CTerrain* terrainPtr, const u32* visRows, TArray<HHandle>* models);
// The debug model of a chunk (trndebug.cpp), in world units: translucent
// green ribbons along its north and west edges, and blue ones along the
// middle row (column) of the chunks in the second or second-to-last row
// (column) of the grid that are not on its border. Null when the graphics
// core makes no model.
HHandle TrnDebugModelCreate(const CTerrain* terrain, const CChunk* chunk);
// Budget 0, 1, 2: work levels 3000, 5000, 5000000 (thousands of units).
void TrnSetWorkLevel(CTerrain* terrainPtr, u32 budget);
void TrnSetVisible(CTerrain* terrainPtr, u32 visible);
// Multiplies the view radius (0 is taken as 1); process-wide.
void TrnSetRadiusFactor(u32 factor);

// Queue rebuild work for a rectangle of chunks. Mode 1: full-detail chunks
// rebuild their mesh; mode 2: chunks are relit.
void InvalidateRect(CTerrain* terrain, TrnRect rect, u32 mode);
void RequeueRect(CTerrain* terrain, TrnRect rect, u32 mode);
// Runs every queued task (level 5000) when any is queued.
void Flush(CTerrain* terrain);
// Runs the work loop until the chunk is triangulated, also while hidden.
void RunUntilTriangulated(CTerrain* terrain, CChunk* chunk, u32 level);
// One work loop at the given level (0: the larger of the base and camera
// levels).
void DoWork(CTerrain* terrain, u32 level);

}  // namespace ITerrain
