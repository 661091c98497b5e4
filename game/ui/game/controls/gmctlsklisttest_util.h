// Test support of the skill list and its context (and of the skill helpers
// over the clients): the mission client of MissionTest::MissionClientTest
// with the controlled character as the character client's rows bring it,
// and a log of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "game/char/charint.h"
#include "game/mission/missiontest_util.h"
#include "game/ui/game/controls/gmctllogtest_util.h"
#include "net/gamemsg/agentmsg.h"
#include "net/gamemsg/charmsg.h"

namespace gmctlsklisttest {

constexpr u32 AGENT = 12;
constexpr u32 PLAYER = 9;  // the local player of MissionClientTest::Enter

// The mission client whose controlled character the test brings in.
class ControlledClientTest : public MissionTest::MissionClientTest {
 protected:
  // The game map entered and loaded, with AGENT of PLAYER the controlled
  // character, of level 20 and professions 1 and `secondary` (0: none).
  void EnterControlled(u32 secondary) {
    Enter(0, 1);
    Load();
    CharMsgPlayer p{};
    p.id = CHARMSG_PLAYER;
    p.player = PLAYER;
    p.agent = AGENT;
    p.primary = 1;
    p.secondary = secondary;
    ASSERT_EQ(Send(p), 1);
    CharMsgCharAgent c{};
    c.id = CHARMSG_CHAR_AGENT;
    c.agent = AGENT;
    c.classId = CHAR_CLASS_PLAYER + 9;
    c.player = PLAYER;
    c.primary = 1;
    c.secondary = secondary;
    c.level = 20;
    ASSERT_EQ(Send(c), 1);
    ASSERT_EQ(Send(AgentMsgAdd{AGENT_ADD, AGENT, AGENT_KIND_CHARACTER, CHAR_CLASS_PLAYER + 9,
                               {0, 0, 0}, {1, 0}, 0.0f, 0}),
              1);
    ASSERT_EQ(Send(GameMsgWord{CHARMSG_CONTROLLED, AGENT}), 1);
  }
};

// The same with a log of the test's own.
class SkListClientTest : public ControlledClientTest {
 protected:
  bool Logged(const std::string& part) { return m_log.Logged(part); }

  gmctltest::CTestLog m_log;
};

}  // namespace gmctlsklisttest
