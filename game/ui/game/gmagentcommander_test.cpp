// The agent commander over the real character client inside the network
// client: what its buttons send to the scripted game server, when the
// target button is enabled and what it shows, the query and the messages
// it announces.
#include "game/ui/game/gmagentcommander.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/frame/framepriv.h"
#include "game/mission/missionint.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/gmagentdoll.h"
#include "game/ui/game/gmctltest_util.h"
#include "net/gamemsg/charmsg.h"

namespace gmagentcommander_test {

using namespace gmctltest;

TEST(GmAgentCommanderImage, TargetButtonImages) {
  struct Case {
    bool enabled, bundle, locked;
    u32 image;
  } cases[] = {{false, true, true, 2}, {true, true, true, 3}, {true, false, true, 1}, {true, false, false, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(GmAgentCommanderTargetImage(c.enabled, c.bundle, c.locked), c.image)
        << c.enabled << c.bundle << c.locked;
}

std::vector<u32>& Announced() {
  static std::vector<u32> s;
  return s;
}
u32 Listener(const FrameMsgHeader* hdr, void* msg, void* param) {
  if ((hdr->msgId == UI_MSG_HERO_COMMANDER_OPENED || hdr->msgId == UI_MSG_HERO_COMMANDER_CLOSED) && msg) {
    Announced().push_back(hdr->msgId == UI_MSG_HERO_COMMANDER_OPENED ? 1 : 0);
    Announced().push_back(*static_cast<const u32*>(msg));
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class GmAgentCommanderTest : public GmCtlTest {
 protected:
  void SetUp() override {
    GmCtlTest::SetUp();
    if (HasFatalFailure())
      return;
    GmContextCreate();
    EnterWithInventory();
    HeroJoins(0);
    IMissionGetState()->mapKind = 1;
    Announced().clear();
    const u32 listener = FrameCreate(0, 0, 2, &Listener, nullptr, nullptr);
    FrameRegisterMessage(listener, UI_MSG_HERO_COMMANDER_OPENED);
    FrameRegisterMessage(listener, UI_MSG_HERO_COMMANDER_CLOSED);
  }
  void TearDown() override {
    IMissionGetState()->mapKind = MISSION_MAPS;
    GmCtlTest::TearDown();
    GmContextDestroy();
  }
  u32 Make() {
    const u32 f = FrameCreate(0, 0x20, 60, &GmAgentCommanderProc, nullptr, nullptr);
    const float pos[2] = {100, 300}, size[2] = {320, 90};
    FrameSetRect(f, pos, size);
    FrameSendMessage(f, AGENT_COMMANDER_MSG_SET_AGENT, FrameMsgValue(HERO), nullptr);
    FrameLayoutPass();
    return f;
  }
  static void Press(u32 frame) {
    FrameMouseMsg m{0, 0, 5, 5, 1, 1, 0};
    IFrame::Send(IFrame::FromId(frame), FRAME_MSG_MOUSE_DOWN, &m, nullptr);
  }
  static u32 Open(u32 agent) {
    GmCommanderQuery q{agent, 0};
    FrameBroadcastMessage(UI_MSG_HERO_COMMANDER_QUERY, &q, nullptr);
    return q.open;
  }
};

TEST_F(GmAgentCommanderTest, ModeButtonsSetTheHerosBehaviour) {
  const u32 window = Make();
  EXPECT_EQ(Announced(), (std::vector<u32>{1, HERO}));
  for (u32 mode : {2u, 0u, 0u}) {
    Press(FrameGetChild(window, AGENT_COMMANDER_CHILD_MODE_FIRST + mode));
    EXPECT_EQ(SentWords(), (std::vector<std::vector<u32>>{{CHARMSG_SEND_PET_MODE, HERO, mode}}))
        << "mode " << mode << ", the current one sent again";
  }
  // The doll shows the hero; an agent that is no hero sends nothing.
  u32 shown = 0;
  FrameSendMessage(FrameGetChild(window, AGENT_COMMANDER_CHILD_DOLL), AGENT_DOLL_MSG_GET_AGENT, nullptr, &shown);
  EXPECT_EQ(shown, HERO);
  FrameSendMessage(window, AGENT_COMMANDER_MSG_SET_AGENT, FrameMsgValue(STRANGER), nullptr);
  Press(FrameGetChild(window, AGENT_COMMANDER_CHILD_MODE_FIRST));
  EXPECT_TRUE(SentWords().empty());
}

TEST_F(GmAgentCommanderTest, TheTargetButtonLocksAndReleases) {
  // In an outpost the button is disabled (image 2) and says so.
  IMissionGetState()->mapKind = 0;
  const u32 window = Make();
  const u32 target = FrameGetChild(window, AGENT_COMMANDER_CHILD_TARGET);
  EXPECT_FALSE(FrameIsEnabled(target));
  EXPECT_EQ(GmAgentCommanderTargetTextId(HERO), AGENT_COMMANDER_TEXT_NOT_GAME_MAP);
  // On a game map without a selection: the text of no target, still
  // disabled.
  IMissionGetState()->mapKind = 1;
  FrameSendMessage(window, AGENT_COMMANDER_MSG_SET_AGENT, FrameMsgValue(STRANGER), nullptr);
  FrameSendMessage(window, AGENT_COMMANDER_MSG_SET_AGENT, FrameMsgValue(HERO), nullptr);
  EXPECT_EQ(GmAgentCommanderTargetTextId(HERO), AGENT_COMMANDER_TEXT_NO_TARGET);
  EXPECT_FALSE(FrameIsEnabled(target));
  // A locked target (the server's hero row) enables it; a press releases.
  CharMsgHeroActive locked{};
  locked.id = CHARMSG_HERO_ACTIVE;
  locked.hero = 1;
  locked.agent = HERO;
  locked.inventory = HERO;
  locked.target = STRANGER;
  ASSERT_EQ(Send(locked), 1);
  EXPECT_TRUE(FrameIsEnabled(target));
  EXPECT_EQ(GmAgentCommanderTargetTextId(HERO), AGENT_COMMANDER_TEXT_LOCKED);
  SentWords();
  Press(target);
  EXPECT_EQ(SentWords(), (std::vector<std::vector<u32>>{{CHARMSG_SEND_HERO_TARGET, HERO, 0}}));
}

TEST_F(GmAgentCommanderTest, QueriesAndClosing) {
  EXPECT_EQ(Open(HERO), 0u) << "no commander open";
  const u32 window = Make();
  EXPECT_EQ(Open(HERO), 1u);
  EXPECT_EQ(Open(STRANGER), 0u);
  Announced().clear();
  FrameClose(window);
  EXPECT_EQ(Announced(), (std::vector<u32>{0, HERO}));
  EXPECT_EQ(Open(HERO), 0u);
}

}  // namespace gmagentcommander_test
