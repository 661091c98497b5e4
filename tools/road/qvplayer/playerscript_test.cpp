// The headless player's script: actions read, faults named by line.
#include <gtest/gtest.h>

#include "game/uimsg/uimsg.h"
#include "tools/road/qvplayer/playerscript.h"

namespace {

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
  };
  for (const Case& c : cases) {
    std::vector<PlayerStep> steps;
    std::string error;
    EXPECT_FALSE(PlayerScriptParse(c.text, "s.txt", &steps, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
