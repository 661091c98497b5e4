// The pet commander over the real character client inside the network
// client: what its buttons send to the scripted game server, how it keeps
// the lock and the mode the server reports, the query and the pet leaving.
#include "game/ui/game/gmpetcommander.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/frame/framepriv.h"
#include "game/mission/missionint.h"
#include "game/ui/game/gmctltest_util.h"
#include "net/gamemsg/charmsg.h"

namespace gmpetcommander_test {

using namespace gmctltest;

constexpr u32 PET = 50;

class GmPetCommanderTest : public GmCtlTest {
 protected:
  void SetUp() override {
    GmCtlTest::SetUp();
    if (HasFatalFailure())
      return;
    EnterWithInventory();
    Pet(1, 0);
    SentWords();
  }
  void Pet(u32 mode, u32 target, u32 owner = PLAYER) {
    CharMsgPet m{};
    m.id = CHARMSG_PET;
    m.agent = PET;
    m.owner = owner;
    m.mode = mode;
    m.target = target;
    ASSERT_EQ(Send(m), 1);
  }
  u32 Make() {
    const u32 f = FrameCreate(0, 0x20, 61, &GmPetCommanderProc, reinterpret_cast<void*>(unsigned_ptr(PET)),
                              nullptr);
    const float pos[2] = {100, 300}, size[2] = {200, 60};
    FrameSetRect(f, pos, size);
    FrameLayoutPass();
    return f;
  }
  static void Press(u32 window, u32 mode) {
    FrameMouseMsg m{0, 0, 5, 5, 1, 1, 0};
    IFrame::Send(IFrame::FromId(FrameGetChild(window, PET_COMMANDER_CHILD_MODE_FIRST + mode)),
                 FRAME_MSG_MOUSE_DOWN, &m, nullptr);
  }
  static u32 Open(u32 pet) {
    u32 open = 0;
    FrameBroadcastMessage(UI_MSG_PET_COMMANDER_QUERY, FrameMsgValue(pet), &open);
    return open;
  }
  static u32 Locked(u32 window) {
    return FrameNotify(FrameGetChild(window, PET_COMMANDER_CHILD_MODE_FIRST), PET_COMMANDER_NOTIFY_LOCKED, 0, 0);
  }
  static u32 ShownMode(u32 window) {
    return FrameNotify(FrameGetChild(window, PET_COMMANDER_CHILD_MODE_FIRST), PET_COMMANDER_NOTIFY_MODE, 1, 0);
  }
};

TEST_F(GmPetCommanderTest, ModesTheLockAndItsRelease) {
  EXPECT_EQ(Open(PET), 0u) << "no commander yet";
  const u32 window = Make();
  EXPECT_EQ(Open(PET), 1u);
  u32 shown = 0;
  FrameSendMessage(window, PET_COMMANDER_MSG_GET_PET, &shown, nullptr);
  EXPECT_EQ(shown, PET);
  EXPECT_EQ(ShownMode(window), 1u) << "the pet's mode from its record";
  Press(window, 2);
  EXPECT_EQ(SentWords(), (std::vector<std::vector<u32>>{{CHARMSG_SEND_HERO_TARGET, PET, 0},
                                                        {CHARMSG_SEND_PET_MODE, PET, 2}}));
  // The server locks the pet on a target: the attack button shows pressed
  // and a reported mode does not replace the stored one.
  Pet(1, STRANGER);
  EXPECT_EQ(Locked(window), STRANGER);
  EXPECT_EQ(ShownMode(window), 0u) << "a locked target reads as the attack mode";
  Pet(2, STRANGER);
  FrameNotify(FrameGetChild(window, PET_COMMANDER_CHILD_MODE_FIRST), PET_COMMANDER_NOTIFY_LOCK, 0, 0);
  EXPECT_EQ(ShownMode(window), 1u) << "the mode stored before the lock";
  FrameNotify(FrameGetChild(window, PET_COMMANDER_CHILD_MODE_FIRST), PET_COMMANDER_NOTIFY_LOCK, STRANGER, 0);
  // The attack button with no target releases the lock and reverts the pet
  // to its stored mode.
  SentWords();
  Press(window, 0);
  EXPECT_EQ(SentWords(), (std::vector<std::vector<u32>>{{CHARMSG_SEND_HERO_TARGET, PET, 0},
                                                        {CHARMSG_SEND_PET_MODE, PET, 1}}));
  EXPECT_EQ(Locked(window), 0u);
}

TEST_F(GmPetCommanderTest, TheCommanderClosesWhenThePetGoes) {
  const u32 window = Make();
  ASSERT_TRUE(FrameIsValid(window));
  Pet(0, 0, 0);  // the pet leaves
  EXPECT_FALSE(FrameIsValid(window));
  EXPECT_EQ(Open(PET), 0u);
}

}  // namespace gmpetcommander_test
