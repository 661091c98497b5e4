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
//   leave                    leave the map; the run ends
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
};

struct PlayerStep {
  u32 kind = PLAYER_STEP_WAIT;
  u32 value = 0;  // the UI message id, the ms to sleep, the mission
  u32 ms = 0;     // a wait's limit
  u32 line = 0;
};

// The name the player prints for a UI message id, null for one it does not
// know.
const char* PlayerUiName(u32 id);
// Every UI message id the player listens to.
std::vector<u32> PlayerUiIds();

// Reads a script; false with "name:line: what" on the first bad line.
bool PlayerScriptParse(const std::string& text, const std::string& name,
                       std::vector<PlayerStep>* steps, std::string* error);
