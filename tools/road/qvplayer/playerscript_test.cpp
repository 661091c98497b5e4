// The headless player's script: actions read, faults named by line.
#include <gtest/gtest.h>

#include "game/uimsg/uimsg.h"
#include "tools/road/qvplayer/playerscript.h"

namespace {

// Reads a script of one line, which must give exactly one step.
void ParseOne(const char* text, PlayerStep* step) {
  std::vector<PlayerStep> steps;
  std::string error;
  ASSERT_TRUE(PlayerScriptParse(text, "s.txt", &steps, &error)) << text << error;
  ASSERT_EQ(steps.size(), 1u) << text;
  *step = steps[0];
}

TEST(PlayerScript, ActionsAreRead) {
  std::vector<PlayerStep> steps;
  std::string error;
  ASSERT_TRUE(PlayerScriptParse("# enter the valley\n"
                                "wait PLAYER_AGENT_SET\n"
                                "travel 1\n"
                                "wait CINEMATIC 5000\n"
                                "skip\n"
                                "wait 0x10000079\n"
                                "\n"
                                "sleep 250\n"
                                "leave\n",
                                "s.txt", &steps, &error))
      << error;
  ASSERT_EQ(steps.size(), 7u);
  EXPECT_EQ(steps[0].kind, u32(PLAYER_STEP_WAIT));
  EXPECT_EQ(steps[0].value, UI_MSG_PLAYER_AGENT_SET);
  EXPECT_EQ(steps[0].ms, 10000u);
  EXPECT_EQ(steps[0].line, 2u);
  EXPECT_EQ(steps[1].kind, u32(PLAYER_STEP_TRAVEL));
  EXPECT_EQ(steps[1].value, 1u);
  EXPECT_EQ(steps[2].ms, 5000u);
  EXPECT_EQ(steps[3].kind, u32(PLAYER_STEP_SKIP));
  EXPECT_EQ(steps[4].value, UI_MSG_CINE_ENDED);
  EXPECT_EQ(steps[5].kind, u32(PLAYER_STEP_SLEEP));
  EXPECT_EQ(steps[5].value, 250u);
  EXPECT_EQ(steps[6].kind, u32(PLAYER_STEP_LEAVE));
  EXPECT_EQ(steps[6].line, 9u);
  EXPECT_STREQ(PlayerUiName(UI_MSG_CINE_ENDED), "CINE_ENDED");
  EXPECT_EQ(PlayerUiName(0x12345), nullptr);
}

TEST(PlayerScript, GameActionsAndTargetsAreRead) {
  struct Case {
    const char* text;
    u32 kind, value, ms, target;
    float x, y;
    const char* name;
  };
  const Case cases[] = {
      {"walk 7000 5600.5\n", PLAYER_STEP_WALK, 0, 30000, PLAYER_TARGET_NONE, 7000, 5600.5f, ""},
      {"walk -20 8 500\n", PLAYER_STEP_WALK, 0, 500, PLAYER_TARGET_NONE, -20, 8, ""},
      {"use 0 hostile\n", PLAYER_STEP_USE, 0, 0, PLAYER_TARGET_HOSTILE, 0, 0, ""},
      {"use 7 Old Warden\n", PLAYER_STEP_USE, 7, 0, PLAYER_TARGET_NAME, 0, 0, "Old Warden"},
      {"talk npc\n", PLAYER_STEP_TALK, 0, 0, PLAYER_TARGET_NPC, 0, 0, ""},
      {"talk hostile npc\n", PLAYER_STEP_TALK, 0, 0, PLAYER_TARGET_NAME, 0, 0, "hostile npc"},
      {"choose 2\n", PLAYER_STEP_CHOOSE, 2, 0, PLAYER_TARGET_NONE, 0, 0, ""},
      {"open gadget\n", PLAYER_STEP_OPEN, 0, 10000, PLAYER_TARGET_GADGET, 0, 0, ""},
      {"open gadget 2500\n", PLAYER_STEP_OPEN, 0, 2500, PLAYER_TARGET_GADGET, 0, 0, ""},
      {"open North Gate\n", PLAYER_STEP_OPEN, 0, 10000, PLAYER_TARGET_NAME, 0, 0, "North Gate"},
      // A lone number is the gadget's name, not a limit.
      {"open 12\n", PLAYER_STEP_OPEN, 0, 10000, PLAYER_TARGET_NAME, 0, 0, "12"},
  };
  for (const Case& c : cases) {
    PlayerStep s;
    ASSERT_NO_FATAL_FAILURE(ParseOne(c.text, &s));
    EXPECT_EQ(s.kind, c.kind) << c.text;
    EXPECT_EQ(s.value, c.value) << c.text;
    EXPECT_EQ(s.ms, c.ms) << c.text;
    EXPECT_EQ(s.target, c.target) << c.text;
    EXPECT_EQ(s.x, c.x) << c.text;
    EXPECT_EQ(s.y, c.y) << c.text;
    EXPECT_EQ(s.name, c.name) << c.text;
  }
}

// The social actions (playersocial.h): their numbers, target or text.
TEST(PlayerScript, SocialActionsAreRead) {
  struct Case {
    const char* text;
    std::vector<u32> words;
    u32 target;
    const char* name;
  };
  const Case cases[] = {
      {"move 6 1 0\n", {6, 1, 0}, PLAYER_TARGET_NONE, ""},
      {"unequip 1\n", {1}, PLAYER_TARGET_NONE, ""},
      {"invite Wren\n", {}, PLAYER_TARGET_NAME, "Wren"},
      {"offer-item 7 1\n", {7, 1}, PLAYER_TARGET_NONE, ""},
      {"announce Meet at the gate\n", {}, PLAYER_TARGET_NONE, "Meet at the gate"},
      {"accept\n", {}, PLAYER_TARGET_NONE, ""},
      {"reopen\n", {}, PLAYER_TARGET_NONE, ""},
      {"whisper Ada Friend, Meet me at the gate\n", {}, PLAYER_TARGET_NONE,
       "Ada Friend, Meet me at the gate"},
      {"items\n", {}, PLAYER_TARGET_NONE, ""},
      {"dump\n", {}, PLAYER_TARGET_NONE, ""},
      {"join\n", {}, PLAYER_TARGET_NONE, ""},
      {"ready 1\n", {1}, PLAYER_TARGET_NONE, ""},
      {"advertise 1 Need a healer\n", {1}, PLAYER_TARGET_NONE, "Need a healer"},
      {"take\n", {}, PLAYER_TARGET_NONE, ""},
      {"draw 5\n", {5}, PLAYER_TARGET_NONE, ""},
  };
  u32 previous = ~0u;
  for (const Case& c : cases) {
    PlayerStep s;
    ASSERT_NO_FATAL_FAILURE(ParseOne(c.text, &s));
    EXPECT_EQ(s.kind, u32(PLAYER_STEP_SOCIAL)) << c.text;
    EXPECT_NE(s.value, previous) << c.text << ": each action its own";
    previous = s.value;
    EXPECT_EQ(s.words, c.words) << c.text;
    EXPECT_EQ(s.target, c.target) << c.text;
    EXPECT_EQ(s.name, c.name) << c.text;
  }
  // The social UI messages are waited for by name as well.
  std::vector<PlayerStep> steps;
  std::string error;
  ASSERT_TRUE(PlayerScriptParse("wait TRADE_CLOSED\n", "s.txt", &steps, &error)) << error;
  EXPECT_EQ(steps[0].value, UI_MSG_TRADE_CLOSED);
}

// The steps that wait on other agents: a fight until the target's death, a
// sighting (at a point) and a departure; the quest log.
TEST(PlayerScript, FightsSightingsAndDeparturesAreRead) {
  struct Case {
    const char* text;
    u32 kind, value, ms, target;
    const char* name;
    bool untilDead, at;
    float x, y;
  };
  const Case cases[] = {
      {"use 0 Prowler until dead\n", PLAYER_STEP_USE, 0, 30000, PLAYER_TARGET_NAME, "Prowler",
       true, false, 0, 0},
      {"use 1 hostile until dead 9000\n", PLAYER_STEP_USE, 1, 9000, PLAYER_TARGET_HOSTILE, "",
       true, false, 0, 0},
      // "until" names the target when nothing comes before it.
      {"use 2 until dead\n", PLAYER_STEP_USE, 2, 0, PLAYER_TARGET_NAME, "until dead", false,
       false, 0, 0},
      {"see Road Runner\n", PLAYER_STEP_SEE, 0, 10000, PLAYER_TARGET_NAME, "Road Runner", false,
       false, 0, 0},
      {"see Road Runner 20000\n", PLAYER_STEP_SEE, 0, 20000, PLAYER_TARGET_NAME, "Road Runner",
       false, false, 0, 0},
      {"see Road Runner at 6800 5700.5\n", PLAYER_STEP_SEE, 0, 10000, PLAYER_TARGET_NAME,
       "Road Runner", false, true, 6800, 5700.5f},
      {"see Road Runner at 6800 -5 20000\n", PLAYER_STEP_SEE, 0, 20000, PLAYER_TARGET_NAME,
       "Road Runner", false, true, 6800, -5},
      {"see npc at 1 2\n", PLAYER_STEP_SEE, 0, 10000, PLAYER_TARGET_NPC, "", false, true, 1, 2},
      {"gone Road Walker 60000\n", PLAYER_STEP_GONE, 0, 60000, PLAYER_TARGET_NAME, "Road Walker",
       false, false, 0, 0},
      {"gone 12\n", PLAYER_STEP_GONE, 0, 10000, PLAYER_TARGET_NAME, "12", false, false, 0, 0},
      {"quests\n", PLAYER_STEP_QUESTS, 0, 0, PLAYER_TARGET_NONE, "", false, false, 0, 0},
  };
  for (const Case& c : cases) {
    PlayerStep s;
    ASSERT_NO_FATAL_FAILURE(ParseOne(c.text, &s));
    EXPECT_EQ(s.kind, c.kind) << c.text;
    EXPECT_EQ(s.value, c.value) << c.text;
    EXPECT_EQ(s.ms, c.ms) << c.text;
    EXPECT_EQ(s.target, c.target) << c.text;
    EXPECT_EQ(s.name, c.name) << c.text;
    EXPECT_EQ(s.untilDead, c.untilDead) << c.text;
    EXPECT_EQ(s.at, c.at) << c.text;
    EXPECT_EQ(s.x, c.x) << c.text;
    EXPECT_EQ(s.y, c.y) << c.text;
  }
}

TEST(PlayerScript, FaultsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"wait\n", "s.txt:1: expected 'wait <UI message> [ms]'"},
      {"wait NO_SUCH_MESSAGE\n", "s.txt:1: unknown UI message 'NO_SUCH_MESSAGE'"},
      {"skip\nwait CINE_ENDED soon\n", "s.txt:2: a wait's limit is a number of ms"},
      {"sleep -5\n", "s.txt:1: expected 'sleep <number>'"},
      {"leave now\n", "s.txt:1: 'leave' takes nothing"},
      {"dance\n", "s.txt:1: unknown action 'dance'"},
      {"walk 10\n", "s.txt:1: expected 'walk <x> <y> [ms]'"},
      {"walk 10 nan\n", "s.txt:1: expected 'walk <x> <y> [ms]'"},
      {"walk 10 20 soon\n", "s.txt:1: a walk's limit is a number of ms"},
      {"use 8 hostile\n", "s.txt:1: expected 'use <hot key 0..7> <target> [until dead [ms]]'"},
      {"use 1\n", "s.txt:1: expected 'use <hot key 0..7> <target> [until dead [ms]]'"},
      {"use 1 hostile until\n",
       "s.txt:1: expected 'use <hot key 0..7> <target> [until dead [ms]]'"},
      {"use 1 hostile until alive\n",
       "s.txt:1: expected 'use <hot key 0..7> <target> [until dead [ms]]'"},
      {"use 1 hostile until dead soon\n",
       "s.txt:1: expected 'use <hot key 0..7> <target> [until dead [ms]]'"},
      {"use 1 hostile until dead 5 6\n",
       "s.txt:1: expected 'use <hot key 0..7> <target> [until dead [ms]]'"},
      {"see\n", "s.txt:1: expected 'see <target> [at <x> <y>] [ms]'"},
      {"see Bob at x 2\n", "s.txt:1: expected 'see <target> [at <x> <y>] [ms]'"},
      {"see Bob at 1 2 soon\n", "s.txt:1: expected 'see <target> [at <x> <y>] [ms]'"},
      {"gone\n", "s.txt:1: expected 'gone <target> [ms]'"},
      {"quests all\n", "s.txt:1: 'quests' takes nothing"},
      {"talk\n", "s.txt:1: expected 'talk <target>'"},
      {"choose accept\n", "s.txt:1: expected 'choose <number>'"},
      {"open\n", "s.txt:1: expected 'open <target> [ms]'"},
      {"move 6 1\n", "s.txt:1: 'move' takes 3 number(s)"},
      {"move 6 1 0 2\n", "s.txt:1: 'move' takes 3 number(s)"},
      {"offer-gold lots\n", "s.txt:1: 'offer-gold' takes numbers, not 'lots'"},
      {"invite\n", "s.txt:1: 'invite' takes 0 number(s) and a target or a text"},
      {"whisper Wren\n", "s.txt:1: 'whisper' takes a name, a comma and a text"},
      // A said text is one coded word (a larger id lost its bits before).
      {"say 0\n", "s.txt:1: 'say' takes a text id from 1 to 32511"},
      {"say 32512\n", "s.txt:1: 'say' takes a text id from 1 to 32511"},
      {"items all\n", "s.txt:1: 'items' takes 0 number(s)"},
      {"accept now\n", "s.txt:1: 'accept' takes 0 number(s)"},
      {"draw\n", "s.txt:1: 'draw' takes 1 number(s)"},
  };
  for (const Case& c : cases) {
    std::vector<PlayerStep> steps;
    std::string error;
    EXPECT_FALSE(PlayerScriptParse(c.text, "s.txt", &steps, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
