// Ghosts: free-standing effect models in the world that are not agents
// (spell effects, splashes, beams, the move-target cursor, ground flags).
// A ghost plays one sequence of its model, may follow an agent, face one or
// stretch between two, and ends never or at a time, fading out first when
// its model takes time to die out. Records are recycled; a destroyed ghost
// waits for the next collection before its record is reused. Frame thread
// only.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"
#include "engine/model/mdlapi.h"

constexpr u32 GHOST_FLAG_CENTER_ON_BODY = 0x1;
constexpr u32 GHOST_FLAG_CREATE_UNLOADED = 0x2;
constexpr u32 GHOST_FLAG_MODEL_MODE = 0x4;
constexpr u32 GHOST_FLAG_WATER_EFFECT = 0x8;
constexpr u32 GHOST_FLAG_FADING = 0x10;
constexpr u32 GHOST_FLAG_BEAM = 0x20;
constexpr u32 GHOST_FLAG_DIRTY = 0x40;
constexpr u32 GHOST_FLAG_FOLLOW_AGENT = 0x80;
constexpr u32 GHOST_FLAG_FACE_AGENT = 0x100;

constexpr u32 TRIGGER_TYPE_GHOST_DESTROY_FINAL = 11;
constexpr u32 TRIGGER_TYPE_GHOST_DESTROY_START = 12;
constexpr u32 TRIGGER_TYPE_SEQUENCE_CHANGE = 17;

struct Ghost;
using GhostEndProc = void (*)(Ghost* ghost);

Ghost* GhostCreateFromFile(const char16_t* fileName, u32 sequence, float life, const Coord3f& point,
                           u32 flags);
Ghost* GhostCreateFromModel(HModel model, u32 sequence, float life, const Coord3f& point, u32 flags);
Ghost* GhostCreateOnAgent(HModel model, u32 sequence, float life, u32 agent, u32 flags);

void GhostFollowAgent(Ghost* ghost, u32 agent);
void GhostSetBeamTarget(Ghost* ghost, u32 agent);
void GhostFaceAgent(Ghost* ghost, u32 agent);
void GhostSetFacing(Ghost* ghost, const float direction[2]);
void GhostSetScale(Ghost* ghost, float scale);
// Recolours the model's texture 0 with the team colour's adjustment.
void GhostSetTeamColor(Ghost* ghost, u32 teamColour);
void GhostSetEndCallback(Ghost* ghost, GhostEndProc callback);
void GhostPlay(Ghost* ghost, u32 animation);
void GhostEnd(Ghost* ghost, float seconds);
Ghost* GhostFindByAgent(u32 agent);
void GhostDestroy(Ghost* ghost);
// Draws every active ghost; true when it added entries.
bool GhostCollect(float seconds, TArray<HHandle>* drawList);
void GhostShutdown();

// For tests: the ghost's state and the module's lists.
u32 GhostGetFlags(const Ghost* ghost);
Coord3f GhostGetPosition(const Ghost* ghost);
HModel GhostGetModel(const Ghost* ghost);
u32 GhostActiveCount();
u32 GhostDestroyedCount();
u32 GhostFreeCount();
