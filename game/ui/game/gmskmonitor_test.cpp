// The party skill monitor and the skill warm-up over the frame system, the
// real agent view's selection and the real character client: which uses
// show, on which agent monitor, when they fade and go, and what the outside
// values that make no sense do.
#include "game/ui/game/gmskmonitor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/event/event.h"
#include "engine/frame/framecontent.h"
#include "game/agentview/avchartest_util.h"
#include "game/agentview/avselect.h"
#include "game/ui/game/context/gmmodulectx.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/gamemsg.h"
#include "tools/testing/qvlog.h"

namespace gmskmonitor_test {

constexpr u32 OWN = 1;
constexpr u32 MEMBER = 2;

// The whole activation message as the agent view sends it: the monitor
// reads its first three words, the fight recorder all four.
struct Started {
  u32 agent, skill;
  float seconds;
  float animation = 0;
};
struct Skill {
  u32 agent, skill;
};

class GmSkMonitorTest : public CharFight::CharFightTest {
 protected:
  void SetUp() override {
    CharFightTest::SetUp();
    Start({});
    Create(OWN, 1);
    Create(MEMBER, 2);
    GameMsgWord controlled{CHARMSG_CONTROLLED, OWN};
    ICharMsgDispatch(&controlled, nullptr);
  }
  void TearDown() override {
    if (frame)
      FrameDestroy(frame);
    CharFightTest::TearDown();
  }
  u32 Make(FrameProc proc, u32 id) {
    frame = FrameCreate(0, 0, id, proc, nullptr, nullptr);
    const float pos[2] = {100, 100}, size[2] = {200, 40};
    FrameSetRect(frame, pos, size);
    FrameLayoutPass();
    return frame;
  }
  static void Activate(u32 agent, u32 skill, float seconds) {
    Started m{agent, skill, seconds};
    FrameBroadcastMessage(SKMON_MSG_ACTIVATION_STARTED, &m, nullptr);
    FrameLayoutPass();
  }
  static void Send(u32 msgId, u32 agent, u32 skill) {
    Skill m{agent, skill};
    FrameBroadcastMessage(msgId, &m, nullptr);
    FrameLayoutPass();
  }
  // Timers and fades run for `seconds`, 0.05 s apart.
  static void Run(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += 0.05f) {
      FrameRunTimers(0.05f);
      FrameContentTick(0.05f);
    }
    FrameLayoutPass();
  }
  u32 Agent(u32 agent) const { return FrameGetChild(frame, SKMON_CHILD_MONITOR_FIRST + agent); }
  u32 frame = 0;
};

TEST_F(GmSkMonitorTest, TheWarmUpShowsTheOwnActivationsOfAtLeastOneAndAHalfSeconds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    u32 agent;
    float seconds;
    bool shows;
  } cases[] = {
      {"1.4 s is too short", OWN, 1.4f, false},
      {"1.5 s shows", OWN, 1.5f, true},
      {"a long one shows", OWN, 3.0f, true},
      {"another agent's", MEMBER, 3.0f, false},
      {"no agent", 0, 3.0f, false},
      {"NaN from outside", OWN, nan, false},
      {"negative from outside", OWN, -2.0f, false},
      {"infinite from outside", OWN, inf, false},
  };
  for (const Case& c : cases) {
    Make(&GmSkWarmupProc, 104);
    Activate(c.agent, 7, c.seconds);
    const u32 bar = FrameGetChild(frame, 0x1000001);
    EXPECT_EQ(bar != 0, c.shows) << c.what;
    if (bar) {
      u32 skill = 0;
      FrameSendMessage(bar, 73, nullptr, &skill);
      EXPECT_EQ(skill, 7u) << c.what;
      Run(1.0f);
      EXPECT_FLOAT_EQ(FrameGetOpacity(bar), 1.0f) << c.what << ": faded in";
    }
    FrameDestroy(frame);
    frame = 0;
  }
}

TEST_F(GmSkMonitorTest, TheWarmUpBarFadesOnCompletionInOneSecondAndOnInterruptionInTwo) {
  struct Case {
    u32 msgId;
    float gone;
  } cases[] = {{SKMON_MSG_ACTIVATION_COMPLETED, 1.0f}, {SKMON_MSG_ACTIVATION_INTERRUPTED, 2.0f}};
  for (const Case& c : cases) {
    Make(&GmSkWarmupProc, 104);
    Activate(OWN, 7, 2.0f);
    Run(1.0f);
    Send(c.msgId, MEMBER, 7);
    ASSERT_NE(FrameGetChild(frame, 0x1000001), 0u) << "another agent's end is not ours";
    Send(c.msgId, OWN, 7);
    Run(c.gone - 0.2f);
    EXPECT_NE(FrameGetChild(frame, 0x1000001), 0u) << c.msgId;
    Run(0.4f);
    EXPECT_EQ(FrameGetChild(frame, 0x1000001), 0u) << c.msgId;
    Activate(OWN, 8, 2.0f);
    EXPECT_NE(FrameGetChild(frame, 0x1000003), 0u) << "the next bar takes the id after the end";
    FrameDestroy(frame);
    frame = 0;
  }
}

TEST_F(GmSkMonitorTest, ThePartyMembersUseShowsOnceSelectedAndAgesOut) {
  Make(&GmSkMonitorProc, 102);
  Send(SKMON_MSG_SKILL_USED, MEMBER, 9);
  const u32 member = Agent(MEMBER);
  ASSERT_NE(member, 0u);
  Run(0.2f);
  EXPECT_FLOAT_EQ(FrameGetOpacity(member), 0.0f) << "collected invisibly";
  const u32 icon = FrameGetChild(member, SKMON_CHILD_FAST_FIRST);
  ASSERT_NE(icon, 0u);
  AvSelectSetManual(MEMBER);
  Run(0.2f);
  EXPECT_FLOAT_EQ(FrameGetOpacity(member), 1.0f) << "shown once selected";
  EXPECT_FLOAT_EQ(FrameGetOpacity(icon), 1.0f);
  Run(4.5f);
  EXPECT_NE(FrameGetChild(member, SKMON_CHILD_FAST_FIRST), 0u) << "an instant use shows 5 s";
  Run(1.5f);
  EXPECT_EQ(FrameGetChild(member, SKMON_CHILD_FAST_FIRST), 0u) << "then fades out in 1 s";

  Send(SKMON_MSG_SKILL_USED, OWN, 9);
  ASSERT_NE(Agent(OWN), 0u);
  EXPECT_FLOAT_EQ(FrameGetOpacity(Agent(OWN)), 0.0f) << "not the selected agent";
  AvSelectSetManual(OWN);
  Run(0.2f);
  EXPECT_FLOAT_EQ(FrameGetOpacity(Agent(OWN)), 1.0f);
  EXPECT_FLOAT_EQ(FrameGetOpacity(member), 0.0f) << "the old selection faded";
}

TEST_F(GmSkMonitorTest, ActivationsUseTheirOwnChildrenAndACompletionMarksTheNewer) {
  Make(&GmSkMonitorProc, 102);
  AvSelectSetManual(MEMBER);
  Activate(MEMBER, 3, 2.0f);
  Activate(MEMBER, 4, 1.0f);
  const u32 member = Agent(MEMBER);
  ASSERT_NE(member, 0u);
  const u32 first = FrameGetChild(member, SKMON_CHILD_WARMUP_FIRST);
  const u32 second = FrameGetChild(member, SKMON_CHILD_WARMUP_FIRST + 1);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  Send(SKMON_MSG_ACTIVATION_COMPLETED, MEMBER, 4);
  Activate(MEMBER, 5, 1.0f);
  EXPECT_NE(FrameGetChild(member, SKMON_CHILD_WARMUP_FIRST + 2), 0u)
      << "the completion advanced past the newer one";
  Run(5.9f);
  EXPECT_NE(FrameGetChild(member, SKMON_CHILD_WARMUP_FIRST + 1), 0u) << "1 s + 5 s shown";
  Run(1.2f);
  EXPECT_EQ(FrameGetChild(member, SKMON_CHILD_WARMUP_FIRST + 1), 0u) << "then a 1 s fade";
  EXPECT_NE(FrameGetChild(member, SKMON_CHILD_WARMUP_FIRST), 0u) << "2 s + 5 s not yet";
  Run(1.0f);
  EXPECT_EQ(FrameGetChild(member, SKMON_CHILD_WARMUP_FIRST), 0u);

  FrameBroadcastMessage(SKMON_MSG_AGENT_VIEW_DESTROYED, nullptr,
                        reinterpret_cast<void*>(unsigned_ptr(MEMBER)));
  EXPECT_EQ(Agent(MEMBER), 0u) << "the agent's monitor goes with its view";
}

TEST_F(GmSkMonitorTest, ValuesFromOutsideThatMakeNoSenseAreIgnored) {
  Make(&GmSkMonitorProc, 102);
  AvSelectSetManual(MEMBER);
  Send(SKMON_MSG_SKILL_USED, SKMON_AGENT_LIMIT, 9);
  Send(SKMON_MSG_SKILL_USED, 0xFFFFFFFF, 9);
  EXPECT_EQ(GmSkMonitorGetAgentFrame(frame, SKMON_AGENT_LIMIT), 0u);
  EXPECT_EQ(GmSkMonitorGetAgentFrame(frame, 0), 0u);
  Send(SKMON_MSG_SKILL_USED, MEMBER, 0);
  ASSERT_NE(Agent(MEMBER), 0u);
  EXPECT_EQ(FrameGetChild(Agent(MEMBER), SKMON_CHILD_FAST_FIRST), 0u) << "skill 0 is no skill";
  Send(SKMON_MSG_SKILL_USED, MEMBER, 0xFFFFFFF);
  EXPECT_NE(FrameGetChild(Agent(MEMBER), SKMON_CHILD_FAST_FIRST), 0u)
      << "a skill past the table shows empty";
  Activate(MEMBER, 3, std::numeric_limits<float>::quiet_NaN());
  EXPECT_NE(FrameGetChild(Agent(MEMBER), SKMON_CHILD_WARMUP_FIRST), 0u)
      << "no time counts as an instant use";
  Run(6.5f);
  EXPECT_EQ(FrameGetChild(Agent(MEMBER), SKMON_CHILD_WARMUP_FIRST), 0u);
  Send(SKMON_MSG_ACTIVATION_COMPLETED, MEMBER, 3);  // nothing left to complete
  FrameBroadcastMessage(SKMON_MSG_AGENT_VIEW_DESTROYED, nullptr,
                        reinterpret_cast<void*>(unsigned_ptr(0xFFFFFFFF)));
}

TEST_F(GmSkMonitorTest, AClickWithTheCallKeyHeldCallsTheSkillToTheParty) {
  // An OS key bound to the call action, held or not.
  constexpr u32 CALL_OS_KEY = 20;
  u32 table[117];
  FrameGetKeyRemap(117, table);
  table[CALL_OS_KEY] = SKMON_KEY_CALL;
  FrameSetKeyRemap(117, table);
  Make(&GmSkMonitorProc, 102);
  AvSelectSetManual(MEMBER);
  Send(SKMON_MSG_SKILL_USED, MEMBER, 9);
  const u32 icon = FrameGetChild(Agent(MEMBER), SKMON_CHILD_FAST_FIRST);
  ASSERT_NE(icon, 0u);
  struct Case {
    const char* what;
    bool callKey;
    u32 notify;
    unsigned_ptr param;
    bool calls;
  } cases[] = {
      {"a click with the call key", true, 7, 0, true},
      {"a click alone", false, 7, 0, false},
      {"another notification", true, 6, 0, false},
      {"a notification with a record", true, 7, 1, false},
  };
  for (const Case& c : cases) {
    const u32 down[3] = {CALL_OS_KEY, 0, 0};
    EventTrackInput(c.callKey ? EVENT_KEY_DOWN : EVENT_KEY_UP, down);
    QvLogCapture log;
    FrameNotify(icon, c.notify, 0, c.param);
    bool called = false;
    for (const std::string& line : log.Take())
      called = called || line.find("Character message 34 not sent") != std::string::npos;
    EXPECT_EQ(called, c.calls) << c.what;
  }
  const u32 up[3] = {CALL_OS_KEY, 0, 0};
  EventTrackInput(EVENT_KEY_UP, up);
}

// Every skill the current target uses, starts, completes or breaks off goes
// to the help guide's skills seen; another agent's skills do not.
TEST_F(GmSkMonitorTest, TheTargetsSkillsAreNotedAmongTheSkillsSeen) {
  HelpGuideCreate();
  Make(&GmSkMonitorProc, 102);
  AvSelectSetManual(MEMBER);
  ASSERT_EQ(AvSelectGetTarget(), MEMBER);
  struct Case {
    const char* what;
    u32 msgId, agent, skill;
    std::vector<u32> seen;
  } cases[] = {
      {"the target's use", SKMON_MSG_SKILL_USED, MEMBER, 9, {9}},
      {"another agent's use", SKMON_MSG_SKILL_USED, OWN, 5, {9}},
      {"the target's activation", SKMON_MSG_ACTIVATION_STARTED, MEMBER, 3, {3, 9}},
      {"another agent's activation", SKMON_MSG_ACTIVATION_STARTED, OWN, 6, {3, 9}},
      {"the target's use again", SKMON_MSG_SKILL_USED, MEMBER, 9, {9, 3}},
      {"the completion", SKMON_MSG_ACTIVATION_COMPLETED, MEMBER, 3, {3, 9}},
      {"an interruption", SKMON_MSG_ACTIVATION_INTERRUPTED, MEMBER, 4, {4, 3, 9}},
      {"skill 0 is no skill", SKMON_MSG_SKILL_USED, MEMBER, 0, {4, 3, 9}},
  };
  for (const Case& c : cases) {
    if (c.msgId == SKMON_MSG_ACTIVATION_STARTED)
      Activate(c.agent, c.skill, 2.0f);
    else
      Send(c.msgId, c.agent, c.skill);
    EXPECT_EQ(HelpGuideGetRecentSkills(), c.seen) << c.what;
  }
  HelpGuideDestroy();
}

}  // namespace gmskmonitor_test
