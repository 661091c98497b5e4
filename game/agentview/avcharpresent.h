// How a character view presents itself beyond its animations: its name and
// name colour, the selection ring style and filter test, the overhead
// health bar with the bobbing pointer arrow, the one-shot effect models
// (pending ghosts) that actions and effects play on it, and its voice with
// the lip-sync sequence. The rules are functions of their inputs so they
// can be checked alone; the character view (avchar.h) feeds them. Frame
// thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"

namespace IAgentView {

class CAgentData;
class CCharData;

// Map kinds of the map context.
constexpr u32 AV_MAP_OUTPOST = 0;
constexpr u32 AV_MAP_GAME = 1;

// Team colours are on when the mission flags have this bit.
constexpr u32 AV_MISSION_FLAG_TEAM_COLOURS = 0x40000;

// Text ids of the names.
constexpr u32 TEXT_CHAR_NAME_GUILD = 2067;
constexpr u32 TEXT_CHAR_NAME_OWN_GUILD = 2068;
constexpr u32 TEXT_CHAR_NAME_ALLIANCE = 32577;
constexpr u32 TEXT_CHAR_NAME_DEAD = 2027;

constexpr u32 CHAR_COLOUR_DEAD = 0xFFA0A0A0;
constexpr u32 CHAR_COLOUR_HOSTILE = 0xFFFF0000;
constexpr u32 CHAR_COLOUR_ALLY = 0xFFA0FF00;
constexpr u32 CHAR_COLOUR_FRIEND = 0xFF00FF00;
constexpr u32 CHAR_COLOUR_OWN = 0xFF40FF40;
constexpr u32 CHAR_COLOUR_PLAYER = 0xFF9BBEFF;
constexpr u32 CHAR_COLOUR_PLAYER_RANKED = 0xFF6060FF;

// Class record flags the presentation reads.
constexpr u32 CHAR_CLASS_FLAG_SELECTABLE_DEAD = 0x8;
constexpr u32 CHAR_CLASS_FLAG_UNSELECTABLE = 0x10000;

// The bar and the pointer.
constexpr float CHAR_BAR_HALF_WIDTH = 13.5f;
constexpr float CHAR_BAR_HALF_HEIGHT = 1.5f;
constexpr float CHAR_BAR_LIFT = 16.0f;
constexpr float CHAR_BAR_HIGHLIGHT_SCALE = 2.25f;
constexpr float CHAR_POINTER_LIFT = 29.0f;
constexpr float CHAR_POINTER_BOB = 2.5f;
constexpr float CHAR_POINTER_SCALE = 1.5f;
constexpr float CHAR_BAR_NEAR = 100.0f;
constexpr float CHAR_BAR_FAR = 3000.0f;
// Beyond the far shadow distance the view closes its shadow first.
constexpr float SHADOW_DISTANCE_MAX = 2500.0f;

// Sequences and sounds.
constexpr u32 CHAR_LIP_SYNC_SEQUENCE = 0x339EC012;
constexpr u32 CHAR_WATER_MOVE_SEQUENCE = 0x58EF8DB8;
constexpr u32 CHAR_WATER_STAND_SEQUENCE = 0xC45A93E0;
constexpr u32 CHAR_VOICE_FLAG_LIP_SYNC = 0x10000;
constexpr u32 CHAR_VOICE_FLAG_DROPPED = 0x40;
constexpr u32 CHAR_VOICE_FLAG_PLAYER = 0x2000;

// Pending ghosts: creation kinds and ghost flags.
constexpr u32 PENDING_KIND_LINK_BODY = 0x1;
constexpr u32 PENDING_KIND_SCALE_RADIUS = 0x2;
constexpr u32 PENDING_KIND_ON_AGENT = 0x4;
constexpr u32 PENDING_KIND_AT_POINT = 0x8;
constexpr u32 PENDING_FLAG_LOCAL = 0x4;
constexpr u32 PENDING_FLAG_ATTACH = 0x8;

// ---- rules ----

struct CharColourFacts {
  bool dead;
  u32 allegiance;
  bool player;
  bool controlled;
  u32 mapKind;
  bool teamColours;
  u32 teamIndex;
  u32 teamCount;  // the mission's teams
  u32 rank;       // the player record's rank value
};
u32 CharNameColour(const CharColourFacts& f, bool dark);

struct CharFilterFacts {
  u32 classFlags;
  bool player;
  bool markerShown;
  u32 kind;
  u32 allegiance;
  bool dead;
  u32 status;
  bool local;  // the local player's own view
};
bool CharPassesFilter(const CharFilterFacts& f, u32 filter, float* penalty);

struct CharBarFacts {
  bool controlled;
  bool dead;
  u32 mapKind;
  float distance;
  bool highlighted;  // hovered, targeted or marked
  float fraction;
  bool active;
};
bool CharHealthBarDrawn(const CharBarFacts& f);

// One vertex of the bar: position and texture coordinates on both layers.
struct BarVertex {
  float x, y, z;
  float u, v;
  float u2, v2;
};
// The four quads of the bar for a fraction (clamped 0..1) and a highlight.
void CharBarQuads(float fraction, u32 highlight, BarVertex out[16]);

// ---- module state ----

// The pointer arrow's bob phase, radians.
void AvCharAdvancePointerPhase(float seconds);
float AvCharGetPointerPhase();
void IAvCharResetPointerPhase();

// What the battle music reads of a character view: its shown level and its
// view flags.
void IAvCharMusicFacts(CAgentData* view, u32* level, u32* viewFlags);

// ---- pending ghosts ----

struct PendingGhost;
PendingGhost* PendingGhostCreate(CCharData* view, const char16_t* fileName, u32 sequence,
                                 float scale, u32 kind);
// The handlers fill these before starting.
void PendingGhostSetTarget(PendingGhost* ghost, u32 agent);
void PendingGhostSetPoint(PendingGhost* ghost, const Coord3f& point);
void PendingGhostSetFlags(PendingGhost* ghost, u32 ghostFlags, u32 modelFlags);
void PendingGhostSetParam(PendingGhost* ghost, u32 param);
// How long the ghost lives: 0 (the default) its sequence's length.
void PendingGhostSetLife(PendingGhost* ghost, float seconds);
// Creates the ghost now, or makes it wait for its file; the record is the
// module's afterwards.
void StartPendingGhost(PendingGhost* ghost);
// Once a frame: the waiting ghosts whose files are loaded are created.
void AvCharPollPendingGhosts();
// Frees the waiting ghosts of a view or aimed at its agent.
void IAvCharDropPendingGhosts(const CCharData* view);
u32 AvCharPendingGhostCount();
void IAvCharPendingGhostsShutdown();

}  // namespace IAgentView
