// Character animation sets: for each model file, a shared, reference-
// counted table of the model's sequences grouped by id, with a cache of the
// sequence resolved per (animation, weapon kind); the cache of sets by file
// name with its idle release; and the rules that choose a character's
// animation (standing, moving, idle), the animation-state bits and the
// speed of a sequence started with a wanted duration. The rules are
// functions of their inputs so that the character view calls them with its
// own velocity, facing, status and weapon kind. Frame thread only.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"
#include "engine/model/mdlapi.h"

constexpr u32 CHAR_ANIMATIONS = 63;
constexpr u32 CHAR_ANIMATION_NONE = 63;
constexpr u32 WEAPON_KINDS = 12;
constexpr u32 ANIM_SET_MAX_IDLES = 6;
constexpr u32 ANIM_SET_PURGE_MS = 15000;
constexpr u32 ANIM_SET_IDLE_MS = 60000;
constexpr u16 ANIM_SET_NO_SEQUENCE = 255;

struct CharAnimationRow {
  s32 codeA;
  s32 codeB;
  u32 priority;
  bool exactFirst;
  u32 stateBits;
  bool attack;
  bool keeps20;
  u32 playFlags;
};
const CharAnimationRow& CharAnimGetRow(u32 animation);
char WeaponKindLetter(u32 kind);
const u8* WeaponKindFallbacks(u32 kind);

struct AnimationGroup {
  u32 id;
  u32 first;
  u32 count;
};

struct AnimationSet {
  s32 refCount = 0;
  std::u16string fileName;
  std::vector<AnimationGroup> groups;
  std::vector<u32> idles;
  std::vector<u32> keys;
  std::vector<u16> cache;  // WEAPON_KINDS x CHAR_ANIMATIONS; 0 not resolved, 255 none, else group + 1
  u32 hash = 0;
  bool idle = false;
  u32 releasedMs = 0;
  ~AnimationSet();
};

AnimationSet* AvCharAnimSetGet(HModel model, bool wantIdles);
void AvCharAnimSetRelease(AnimationSet* set);
void AvCharAnimSetReleaseAll();
// Sets in the cache (held by views or idle), for tests.
u32 AvCharAnimSetCount();
// How many sets were built since the process began, for tests.
u32 AvCharAnimSetBuilt();

struct AnimResolution {
  bool found;
  u32 code;
  u32 index;
};
AnimResolution Resolve(AnimationSet* set, u32 weaponKind, u32 animation);
// Skill animation codes: the kind's letter, the next two of its fallback
// row, then 'u'.
AnimResolution ResolveKind(AnimationSet* set, u32 weaponKind, u32 code);
bool HasKey(const AnimationSet* set, u32 key);
u32 RandomIdle(const AnimationSet* set);

// Selection rules.
constexpr u32 CHAR_STATUS_STANCE_P = 0x8;
struct CharMoveInput {
  float vx, vy;   // velocity
  float fx, fy;   // unit facing
  u32 status;
  bool player;
  bool inStance;  // the combat stance
};
u32 ChooseMoveAnimation(const CharMoveInput& in);
// dead, status, stance, class flags; random draws with RandomGet.
u32 ChooseIdleAnimation(bool dead, u32 status, bool inStance, u32 classFlags);
u32 ChooseStandingAnimation(bool dead, const CharMoveInput& in, u32 classFlags);
// The animation state after starting `animation` while `current` runs.
u32 AnimationStateUpdate(u32 state, u32 current, u32 animation);
// The speed for a sequence of `duration` seconds played over `seconds`
// (+infinity: natural); above 50 it logs and plays at 1.
float AnimationSpeed(float duration, float seconds, const char16_t* agentName);
