// Shared by the party windows' tests: the character and party clients
// inside the real network client against the scripted game server, parties
// built by the server's rows, and windows made under a recording parent.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/controls/ctlframelist.h"
#include "engine/frame/framepriv.h"
#include "game/mission/missionint.h"
#include "game/party/cli/partycli.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/gmctltest_util.h"
#include "game/ui/game/party/ptroster.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/partymsg.h"

namespace pttest {

using namespace gmctltest;

constexpr u32 OWN = 7;
constexpr u32 LOCAL_PLAYER = 1;

// The party client beside the character and item clients, the game view's
// context, and the player entered with an inventory as LOCAL_PLAYER; the
// frames in m_made are destroyed at the end.
class PtClientTest : public GmCtlTest {
 protected:
  void InitializeModules() override {
    GmCtlTest::InitializeModules();
    PartyCliInitialize();
  }
  void ShutdownModules() override {
    PartyCliReset();
    GmCtlTest::ShutdownModules();
  }
  void SetUp() override {
    GmCtlTest::SetUp();
    if (HasFatalFailure())
      return;
    GmContextCreate();
    EnterWithInventory();
    IMissionGetState()->player = LOCAL_PLAYER;
  }
  void TearDown() override {
    for (u32 f : m_made)
      if (FrameIsValid(f))
        FrameDestroy(f);
    IMissionGetState()->player = 0;
    GmCtlTest::TearDown();
    GmContextDestroy();
  }

  std::vector<u32> m_made;
};

// The same in an outpost, with no notice yet.
class PtPartyTest : public PtClientTest {
 protected:
  void SetUp() override {
    PtClientTest::SetUp();
    if (HasFatalFailure())
      return;
    IMissionGetState()->mapKind = MISSION_MAP_OUTPOST;
    Notices().clear();
  }
  // A party built by the server's rows: its players.
  void BuildParty(u32 party, std::vector<u32> players) {
    ASSERT_EQ(Send(GameMsgWord{PARTYMSG_BUILD_BEGIN, party}), 1);
    for (u32 p : players)
      ASSERT_EQ(Send(GameMsgThreeWords{PARTYMSG_PLAYER_ADD, party, p, 1}), 1);
    ASSERT_EQ(Send(GameMsgWord{PARTYMSG_BUILD_END, party}), 1);
  }
  void OwnParty(std::vector<u32> players) {
    BuildParty(OWN, players);
    ASSERT_EQ(Send(GameMsgTwoWords{PARTYMSG_OWN_PARTY, OWN, 1}), 1);
  }
  void Hero(u32 owner, u32 agent) {
    ASSERT_EQ(Send(PartyMsgHero{PARTYMSG_HERO_ADD, OWN, owner, agent, agent, 0}), 1);
  }
  void HeroLeaves(u32 agent) {
    ASSERT_EQ(Send(GameMsgThreeWords{PARTYMSG_HERO_REMOVE, OWN, LOCAL_PLAYER, agent}), 1);
  }
  void Henchman(u32 agent) {
    PartyMsgHenchman m{};
    m.id = PARTYMSG_HENCHMAN_ADD;
    m.party = OWN;
    m.agent = agent;
    ASSERT_EQ(Send(m), 1);
  }
  // The character client learns that `agent` is the local player's pet.
  void PlayersPet(u32 agent) {
    CharMsgPet pet{};
    pet.id = CHARMSG_PET;
    pet.agent = agent;
    pet.owner = PLAYER;
    pet.mode = 1;
    ASSERT_EQ(Send(pet), 1);
  }
  u32 Make(u32 styles = 0, FrameProc proc = &PtRosterProc, void* createParam = nullptr) {
    const u32 parent =
        FrameCreate(0, 0, 30 + u32(m_made.size()), &RecordingParentProc, nullptr, nullptr);
    const u32 party = 0;
    const u32 f = FrameCreate(parent, styles, 1, proc,
                              createParam ? createParam : const_cast<u32*>(&party), nullptr);
    const float pos[2] = {0, 0}, size[2] = {300, 400};
    FrameSetRect(f, pos, size);
    FrameLayoutPass();
    m_made.push_back(parent);
    return f;
  }
  static u32 Item(u32 roster, u32 list, u32 code) {
    u32 frame = 0;
    FrameSendMessage(FrameGetChild(roster, list), CTL_FRAMELIST_MSG_ITEM_FRAME, FrameMsgValue(code),
                     &frame);
    return frame;
  }
  // Codes of a list's items in order.
  static std::vector<u32> Codes(u32 roster, u32 list) {
    std::vector<u32> out;
    const u32 l = FrameGetChild(roster, list);
    for (u32 c = FrameGetRelative(l, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(l, FRAME_RELATION_NEXT_SIBLING, c))
      out.push_back(FrameGetChildId(c));
    return out;
  }
  static PtRosterSelection Selection(u32 roster) {
    PtRosterSelection s{};
    FrameSendMessage(roster, PT_ROSTER_MSG_GET_SELECTION, nullptr, &s);
    return s;
  }
  static u32 HeroSlot(u32 player, u32 agent) {
    u32 slot = 99;
    const u32 hero = FrameGetChild(player, agent + PT_PLAYER_HERO_CHILD_BASE);
    if (!hero)
      return 99;
    FrameSendMessage(hero, PT_HERO_MSG_GET_SLOT, nullptr, &slot);
    return slot;
  }
};

}  // namespace pttest
