// The headless player: the network client with the game layer and no
// interface. It logs in, creates its character on the creation map (game
// type 11) unless the account has it, or plays one the account has, enters the map the character
// starts on, runs its script there and prints every UI message the game
// layer raises and every agent view it is asked for, one line each, on the
// given stream. Everything runs on the thread that calls PlayerRun, in one
// event context of its own.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/road/qvplayer/playerscript.h"

struct PlayerOptions {
  std::u16string email;
  std::u16string password;  // wiped by PlayerRun
  std::u16string character;
  bool create = false;  // unless the account has the character
  std::vector<PlayerStep> script;
  u32 timeLimitMs = 30000;
};

// 0 when the script ran to its end; 1 on a refusal (log-in, creation, a
// lost connection) or a step whose target no agent fits, 2 when a wait, a
// walk, an opening or the time limit ran out.
int PlayerRun(PlayerOptions* options, std::FILE* out);
