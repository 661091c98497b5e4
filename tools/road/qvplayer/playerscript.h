// The headless player's script: one action a line, run in order once the
// player's character is on a map. '#' lines and blank lines are skipped.
//
//   wait <UI message> [ms]   until the game layer has raised the message
//                            since the last wait was met (its name as the
//                            player prints it, or its id in hex); the step
//                            fails after ms (default 10000)
//   sleep <ms>               let the game run
//   skip                     ask to skip the running cut-scene
//   travel <mission>         ask for a mission's map (game type 1)
//   walk <x> <y> [ms]        walk the character to the point; the step ends
//                            when it stands within PLAYER_WALK_NEAR units of
//                            it and fails after ms (default 30000)
//   use <hot key> <target> [until dead [ms]]
//                            use the skill on the hot key (0..7) on an agent;
//                            with "until dead", again each time the key is
//                            ready, until the server reports the target dead
//                            (the step fails after ms, default 30000)
//   talk <target>            talk to an NPC
//   choose <value>           choose the button of that value in the dialogue
//                            shown last (an NPC's or a gadget's)
//   open <target> [ms]       open a gadget (a chest or a door); the step ends
//                            when its state changes and fails after ms
//                            (default 10000)
//   see <target> [at <x> <y>] [ms]
//                            until an agent fits the target (and, with a
//                            point, stands within PLAYER_SEE_NEAR units of
//                            it); fails after ms (default 10000)
//   gone <target> [ms]       until no agent fits the target; fails after ms
//                            (default 10000)
//   quests                   print the quest log, one line a quest
//   leave                    leave the map; the run ends
//   move, unequip, invite, offer-gold, offer-item, accept, reopen, announce,
//   say                      the social actions (playersocial.h)
//
// A target is the nearest agent of a class (`hostile`, `npc` or `gadget`)
// or the nearest agent of a name (the rest of the line): the name the
// client's text engine gives the agent's coded name (players', NPCs' and
// gadgets' alike), compared as plain text.
//
// A walk also ends when the map changes under it (a portal's travel).
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"

enum EPlayerStep : u32 {
  PLAYER_STEP_WAIT,
  PLAYER_STEP_SLEEP,
  PLAYER_STEP_SKIP,
  PLAYER_STEP_TRAVEL,
  PLAYER_STEP_LEAVE,
  PLAYER_STEP_WALK,
  PLAYER_STEP_USE,
  PLAYER_STEP_TALK,
  PLAYER_STEP_CHOOSE,
  PLAYER_STEP_OPEN,
  PLAYER_STEP_SOCIAL,  // playersocial.h: `value` names the action
  PLAYER_STEP_SEE,
  PLAYER_STEP_GONE,
  PLAYER_STEP_QUESTS,
};

// How a step names its target.
enum EPlayerTarget : u32 {
  PLAYER_TARGET_NONE,
  PLAYER_TARGET_HOSTILE,  // the nearest character of enemy allegiance
  PLAYER_TARGET_NPC,      // the nearest character of NPC allegiance
  PLAYER_TARGET_GADGET,   // the nearest gadget
  PLAYER_TARGET_NAME,     // an agent of that name
};

constexpr float PLAYER_WALK_NEAR = 16.0f;
constexpr float PLAYER_SEE_NEAR = 1.0f;

struct PlayerStep {
  u32 kind = PLAYER_STEP_WAIT;
  u32 value = 0;  // the UI message id, the ms to sleep, the mission, the
                  // hot key, the button's value
  u32 ms = 0;     // the limit of a wait, a walk, an opening, a sighting or
                  // a fight
  u32 line = 0;
  float x = 0, y = 0;  // where a walk goes, where a sighting looks
  bool at = false;     // a sighting with a point
  bool untilDead = false;  // a use repeated until the target dies
  u32 target = PLAYER_TARGET_NONE;
  std::string name;  // PLAYER_TARGET_NAME; a social action's text
  std::vector<u32> words;  // a social action's numbers
};

// The name the player prints for a UI message id, null for one it does not
// know.
const char* PlayerUiName(u32 id);
// Every UI message id the player listens to.
std::vector<u32> PlayerUiIds();

// Reads a script; false with "name:line: what" on the first bad line.
bool PlayerScriptParse(const std::string& text, const std::string& name,
                       std::vector<PlayerStep>* steps, std::string* error);
