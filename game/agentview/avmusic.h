// Battle music state: decides when the game's music switches into and out
// of battle music, from the levels of nearby hostile characters weighed
// against the party's own, the party's combat stance (the manager's alert
// count) and the time since the last combat event. It tells the sound
// system's music selection through keyed values and the two music mood
// values. While the mood is 1 or 3 it also keeps a short memory (12 s) of
// notable character animations near the camera in seven categories. Started
// by AvInit, advanced by AvUpdate, stopped by AvShutdown; frame thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"

namespace IAgentView {
class CAgentData;
}

constexpr u32 AV_MUSIC_KEY_BOSS = 0xCCBDD8BD;
constexpr u32 AV_MUSIC_KEY_STRONG = 0x44F40CE5;
constexpr u32 AV_MUSIC_KEY_BATTLE = 0x8F249BB0;
constexpr u32 AV_MUSIC_KEY_HOOK = 0x4F262824;
constexpr u32 AV_MUSIC_FILTER_PARTY = 0x1F981;
constexpr u32 AV_MUSIC_FILTER_HOSTILE = 0x1F808;
constexpr u32 AV_MUSIC_VIEW_PARTY = 0x20000;  // character view flags
constexpr u32 AV_MUSIC_VIEW_BOSS = 0x800;
constexpr u32 AV_MUSIC_CATEGORIES = 7;
constexpr u32 AV_MUSIC_NODES = 28;
constexpr u32 AV_MUSIC_PAIRS = 23;

void AvMusicInit();
void AvMusicShutdown();
void AvMusicUpdate(float seconds);
void AvMusicResetBattleTimer();
void AvMusicNoteAnimation(u32 agent, const Coord3f& point, u32 sequenceKey);
void AvMusicForgetAgent(u32 agent);
void AvMusicPlay(u32 id);

// What the music reads of a character view: its level and its view flags
// word (party 0x20000, boss glow 0x800). The character view installs its
// reader; without one the level comes from the agent's character data and
// the flags are 0.
using AvMusicFactsProc = void (*)(IAgentView::CAgentData* view, u32* level, u32* viewFlags);
void AvMusicSetFactsProc(AvMusicFactsProc proc);

// The category of a sequence key, or -1.
s32 AvMusicCategoryOf(u32 sequenceKey);

// For tests and the debugging display.
struct AvMusicState {
  float accumulator;
  float intensity;
  bool battle;
  bool boss;
  float battleTimer;
  double eventClock;
  u32 mapKind;
  u32 counts[AV_MUSIC_CATEGORIES];
};
void AvMusicGetState(AvMusicState* out);
// The agents remembered in a category, oldest first.
u32 AvMusicCategoryAgents(u32 category, u32* agents, u32 capacity);
// Sets the map kind noted at start-up (the map context notes it at AvInit).
void AvMusicSetMapKind(u32 mapKind);
