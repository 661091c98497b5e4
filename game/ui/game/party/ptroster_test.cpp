// The party roster over the real party client inside the network client:
// parties built by the server's rows, heroes joining and leaving a
// player's entry, the invitation selection, and rows that do not fit.
#include "game/ui/game/party/ptroster.h"

#include "game/ui/game/party/ptbuttons.h"

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/frame/framecontent.h"
#include "game/ui/game/gmagentcommander.h"
#include "game/ui/game/gmagentstatus.h"
#include "game/ui/game/gmheroslots.h"
#include "game/ui/game/gmpetcommander.h"
#include "game/ui/game/gmviewkey.h"
#include "engine/text/text.h"
#include "game/ui/controls/uictldropmenu.h"
#include "game/ui/game/party/pttest_util.h"

namespace ptroster_test {

using namespace pttest;

using PtRosterTest = PtPartyTest;

TEST_F(PtRosterTest, ListsThePartysPlayersHeroesAndHenchmen) {
  OwnParty({LOCAL_PLAYER, 2});
  Hero(LOCAL_PLAYER, 40);
  Henchman(50);
  const u32 roster = Make();
  EXPECT_EQ(Codes(roster, PT_ROSTER_LIST_PLAYERS), (std::vector<u32>{LOCAL_PLAYER, 2}));
  EXPECT_EQ(Codes(roster, PT_ROSTER_LIST_HENCHMEN), (std::vector<u32>{50}));
  const u32 player = Item(roster, PT_ROSTER_LIST_PLAYERS, LOCAL_PLAYER);
  EXPECT_EQ(HeroSlot(player, 40), 0u);
  EXPECT_NE(FrameGetChild(FrameGetChild(player, 40 + PT_PLAYER_HERO_CHILD_BASE),
                          PT_HERO_CHILD_COMMANDER),
            0u)
      << "the local player's hero has a commander button";
  // Members arriving later join their lists.
  Henchman(51);
  ASSERT_EQ(Send(GameMsgThreeWords{PARTYMSG_PLAYER_ADD, OWN, 3, 1}), 1);
  EXPECT_EQ(Codes(roster, PT_ROSTER_LIST_HENCHMEN), (std::vector<u32>{50, 51}));
  EXPECT_EQ(Codes(roster, PT_ROSTER_LIST_PLAYERS), (std::vector<u32>{LOCAL_PLAYER, 2, 3}));
  ASSERT_EQ(Send(GameMsgWord{PARTYMSG_HENCHMEN_CLEAR, OWN}), 1);
  EXPECT_TRUE(Codes(roster, PT_ROSTER_LIST_HENCHMEN).empty());
}

// Every player's plate names its player, present or not; the party's
// rows mark a player present (461) or absent (462) later. Before this the
// plate of a player whose presence bit was clear named no one, and on a
// game map the own player's entry was blank.
TEST_F(PtRosterTest, PlayersAreNamedPresentOrNotAndFollowTheirPresence) {
  for (u32 player : {LOCAL_PLAYER, 2u}) {
    CharMsgPlayer p{};
    p.id = CHARMSG_PLAYER;
    p.player = player;
    p.agent = 60 + player;
    ASSERT_EQ(Send(p), 1);
  }
  ASSERT_EQ(Send(GameMsgWord{PARTYMSG_BUILD_BEGIN, OWN}), 1);
  ASSERT_EQ(Send(GameMsgThreeWords{PARTYMSG_PLAYER_ADD, OWN, LOCAL_PLAYER, 1}), 1);
  ASSERT_EQ(Send(GameMsgThreeWords{PARTYMSG_PLAYER_ADD, OWN, 2, 0}), 1);
  ASSERT_EQ(Send(GameMsgWord{PARTYMSG_BUILD_END, OWN}), 1);
  ASSERT_EQ(Send(GameMsgTwoWords{PARTYMSG_OWN_PARTY, OWN, 1}), 1);
  IMissionGetState()->mapKind = MISSION_MAP_GAME;
  const u32 roster = Make();
  auto plate = [&](u32 player) {
    return FrameGetChild(Item(roster, PT_ROSTER_LIST_PLAYERS, player), PT_ENTRY_CHILD_PLATE);
  };
  auto agent = [&](u32 player) {
    u32 a = 0;
    FrameSendMessage(plate(player), AGENT_STATUS_MSG_GET_AGENT, nullptr, &a);
    return a;
  };
  auto absent = [&](u32 player) {
    u32 flags = 0;
    FrameSendMessage(plate(player), AGENT_STATUS_MSG_GET_FLAGS, nullptr, &flags);
    return (flags & AGENT_STATUS_FLAG_ABSENT) != 0;
  };
  EXPECT_EQ(agent(LOCAL_PLAYER), 60 + LOCAL_PLAYER) << "the own player, present";
  EXPECT_FALSE(absent(LOCAL_PLAYER));
  EXPECT_EQ(agent(2), 62u) << "named though absent";
  EXPECT_TRUE(absent(2));
  ASSERT_EQ(Send(GameMsgTwoWords{PARTYMSG_PLAYER_FLAG1_SET, OWN, 2}), 1);
  EXPECT_FALSE(absent(2));
  ASSERT_EQ(Send(GameMsgTwoWords{PARTYMSG_PLAYER_FLAG1_CLEAR, OWN, 2}), 1);
  EXPECT_TRUE(absent(2));
  EXPECT_EQ(agent(2), 62u);
  EXPECT_FALSE(absent(LOCAL_PLAYER)) << "another player's row";
}

// A hero's name greys while the hero has no view, but only on a game map:
// in an outpost heroes have none.
TEST_F(PtRosterTest, AHerosNameFollowsItsViewOnlyOnAGameMap) {
  OwnParty({LOCAL_PLAYER});
  Hero(LOCAL_PLAYER, 40);
  Henchman(50);
  struct Case {
    const char* what;
    u32 mapKind;
    bool heroTracks;
  };
  const Case cases[] = {
      {"outpost", MISSION_MAP_OUTPOST, false},
      {"game map", MISSION_MAP_GAME, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IMissionGetState()->mapKind = c.mapKind;
    const u32 roster = Make();
    const u32 hero = FrameGetChild(Item(roster, PT_ROSTER_LIST_PLAYERS, LOCAL_PLAYER),
                                   40 + PT_PLAYER_HERO_CHILD_BASE);
    EXPECT_EQ(FrameTestStyles(FrameGetChild(hero, PT_ENTRY_CHILD_PLATE),
                              AGENT_STATUS_STYLE_TRACK_VIEW) != 0,
              c.heroTracks);
    const u32 henchman = Item(roster, PT_ROSTER_LIST_HENCHMEN, 50);
    EXPECT_NE(FrameTestStyles(FrameGetChild(henchman, PT_ENTRY_CHILD_PLATE),
                              AGENT_STATUS_STYLE_TRACK_VIEW),
              0u)
        << "a henchman's always follows its view";
  }
  IMissionGetState()->mapKind = MISSION_MAP_OUTPOST;
}

TEST_F(PtRosterTest, RemovingAMiddleHeroMovesTheLaterOnesUp) {
  OwnParty({LOCAL_PLAYER});
  Hero(LOCAL_PLAYER, 40);
  Hero(LOCAL_PLAYER, 41);
  Hero(LOCAL_PLAYER, 42);
  const u32 roster = Make();
  const u32 player = Item(roster, PT_ROSTER_LIST_PLAYERS, LOCAL_PLAYER);
  EXPECT_EQ(HeroSlot(player, 42), 2u);
  HeroLeaves(41);
  EXPECT_EQ(FrameGetChild(player, 41 + PT_PLAYER_HERO_CHILD_BASE), 0u);
  EXPECT_EQ(HeroSlot(player, 40), 0u);
  EXPECT_EQ(HeroSlot(player, 42), 1u) << "the third hero's commander button is relabelled";
  // The freed slot is taken by the next hero.
  Hero(LOCAL_PLAYER, 43);
  EXPECT_EQ(HeroSlot(player, 43), 2u);
}

TEST_F(PtRosterTest, RemovingTheSelectedInvitationSelectsItsNeighbour) {
  OwnParty({LOCAL_PLAYER});
  for (u32 party : {8u, 9u, 10u}) {
    BuildParty(party, {20 + party});
    ASSERT_EQ(Send(GameMsgWord{PARTYMSG_INVITE_IN_ADD, party}), 1);
  }
  const u32 roster = Make(PT_ROSTER_STYLE_INCOMING_INVITES_ONLY);
  EXPECT_EQ(Codes(roster, PT_ROSTER_LIST_INVITES_IN), (std::vector<u32>{8, 9, 10}));
  EXPECT_EQ(FrameGetChild(roster, PT_ROSTER_LIST_PLAYERS), 0u) << "only the invitations";
  EXPECT_EQ(Selection(roster).key, 8u) << "the first invitation starts selected";

  // The selected first invitation is withdrawn: the next one is selected.
  ASSERT_EQ(Send(GameMsgWord{PARTYMSG_INVITE_IN_REMOVE, 8}), 1);
  EXPECT_EQ(Selection(roster).flag, 1u);
  EXPECT_EQ(Selection(roster).key, 9u);
  // The selected last one is declined: the previous one is selected.
  const PtRosterSelection last{PT_MEMBER_INVITE_IN, 1, 10};
  FrameNotify(Item(roster, PT_ROSTER_LIST_INVITES_IN, 10), PT_ENTRY_NOTIFY_SELECT, 1,
              reinterpret_cast<unsigned_ptr>(&last));
  EXPECT_EQ(Selection(roster).key, 10u);
  ASSERT_EQ(Send(GameMsgWord{PARTYMSG_INVITE_IN_REMOVE_2, 10}), 1);
  EXPECT_EQ(Selection(roster).flag, 1u);
  EXPECT_EQ(Selection(roster).key, 9u);
  // The last one gone: nothing is selected.
  ASSERT_EQ(Send(GameMsgWord{PARTYMSG_INVITE_IN_REMOVE, 9}), 1);
  EXPECT_EQ(Selection(roster).flag, 0u);
  EXPECT_TRUE(Codes(roster, PT_ROSTER_LIST_INVITES_IN).empty());
}

TEST_F(PtRosterTest, APartyEntryOfOnePlayerShowsNoCount) {
  OwnParty({LOCAL_PLAYER});
  BuildParty(8, {30});
  BuildParty(9, {31, 32});
  ASSERT_EQ(Send(GameMsgWord{PARTYMSG_INVITE_OUT_ADD, 8}), 1);
  ASSERT_EQ(Send(GameMsgWord{PARTYMSG_INVITE_OUT_ADD, 9}), 1);
  const u32 roster = Make();
  const u32 single = Item(roster, PT_ROSTER_LIST_INVITES_OUT, 8);
  const u32 pair = Item(roster, PT_ROSTER_LIST_INVITES_OUT, 9);
  ASSERT_NE(single, 0u);
  ASSERT_NE(pair, 0u);
  EXPECT_FALSE(FrameIsShown(FrameGetChild(single, PT_PARTY_ENTRY_CHILD_COUNT)));
  EXPECT_FALSE(FrameHasTooltip(single)) << "no member list for one player";
  EXPECT_TRUE(FrameIsShown(FrameGetChild(pair, PT_PARTY_ENTRY_CHILD_COUNT)));
  EXPECT_TRUE(FrameHasTooltip(pair));
  // The list names every member once, a line break between two.
  auto lineBreaks = [](const std::u16string& coded) {
    const std::u16string br = TextEncode(2);
    size_t n = 0;
    for (size_t at = coded.find(br); at != std::u16string::npos; at = coded.find(br, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(lineBreaks(PtPartyMemberList(9)), 1u);
  EXPECT_EQ(lineBreaks(PtPartyMemberList(8)), 0u);
  // One of the pair leaves: the count and the list go.
  ASSERT_EQ(Send(GameMsgTwoWords{PARTYMSG_PLAYER_REMOVE, 9, 32}), 1);
  EXPECT_FALSE(FrameIsShown(FrameGetChild(pair, PT_PARTY_ENTRY_CHILD_COUNT)));
  EXPECT_FALSE(FrameHasTooltip(pair));
}

std::vector<UiMsgGameSelect>& PlayerSelections() {
  static std::vector<UiMsgGameSelect> s_heard;
  return s_heard;
}
u32 SelectListenerProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_GAME_SELECT_PLAYER && msg) {
    PlayerSelections().push_back(*static_cast<const UiMsgGameSelect*>(msg));
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// Pressing an invited party's entry selects its first player in the world
// (a double press interacting with it), then the entry in the roster; other
// buttons do nothing.
TEST_F(PtRosterTest, PressingAPartyEntrySelectsItsFirstPlayerAndTheEntry) {
  OwnParty({LOCAL_PLAYER});
  BuildParty(9, {31, 32});
  ASSERT_EQ(Send(GameMsgWord{PARTYMSG_INVITE_OUT_ADD, 9}), 1);
  const u32 roster = Make();
  const u32 entry = Item(roster, PT_ROSTER_LIST_INVITES_OUT, 9);
  ASSERT_NE(entry, 0u);
  const u32 listener = FrameCreate(0, 0, 92, &SelectListenerProc, nullptr, nullptr);
  m_made.push_back(listener);
  FrameRegisterMessage(listener, UI_MSG_GAME_SELECT_PLAYER);
  struct Case {
    const char* what;
    u32 button, doubleClick;
    std::vector<std::pair<u32, u32>> selected;  // {flags, player}
    u32 rosterFlag;
  };
  const Case cases[] = {
      {"a secondary press", 1, 0, {}, 0},
      {"a press", 0, 0, {{6, 31}}, 1},
      {"a double press", 0, 1, {{3, 31}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerSelections().clear();
    const PtRosterSelection none{PT_MEMBER_INVITE_OUT, 0, 9};
    FrameNotify(entry, PT_ENTRY_NOTIFY_SELECT, 0, reinterpret_cast<unsigned_ptr>(&none));
    FrameMouseMsg press{};
    press.button = c.button;
    press.doubleClick = c.doubleClick;
    press.over = 1;
    IFrame::Send(IFrame::FromId(entry), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
    std::vector<std::pair<u32, u32>> selected;
    for (const UiMsgGameSelect& m : PlayerSelections())
      selected.push_back({m.selectFlags, m.agentId});
    EXPECT_EQ(selected, c.selected);
    EXPECT_EQ(Selection(roster).flag, c.rosterFlag);
    if (c.rosterFlag) {
      EXPECT_EQ(Selection(roster).type, PT_MEMBER_INVITE_OUT);
      EXPECT_EQ(Selection(roster).key, 9u);
    }
  }
}

// The team name line over a roster: a roster of style 0x4000 (an observed
// party's column) shows it faint.
TEST_F(PtRosterTest, TheTeamNameIsFaintInRostersThatAskForIt) {
  OwnParty({LOCAL_PLAYER});
  struct Case {
    const char* what;
    u32 styles;
    float opacity;
  };
  const Case cases[] = {
      {"plain", PT_ROSTER_STYLE_TEAM_NAME, 1.0f},
      {"faint", PT_ROSTER_STYLE_TEAM_NAME | PT_ROSTER_STYLE_FAINT_TEAM_NAME, 0.7f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const u32 name = FrameGetChild(Make(c.styles), PT_ROSTER_CHILD_TEAM_NAME);
    ASSERT_NE(name, 0u);
    EXPECT_FLOAT_EQ(FrameGetOpacity(name), c.opacity);
  }
}

TEST_F(PtRosterTest, RowsThatDoNotFitAreIgnored) {
  OwnParty({LOCAL_PLAYER});
  for (u32 agent = 40; agent < 40 + PT_PLAYER_HEROES; ++agent)
    Hero(LOCAL_PLAYER, agent);
  Henchman(50);
  const u32 roster = Make();
  const u32 player = Item(roster, PT_ROSTER_LIST_PLAYERS, LOCAL_PLAYER);
  // An eighth hero of one player finds no slot.
  Hero(LOCAL_PLAYER, 60);
  EXPECT_EQ(FrameGetChild(player, 60 + PT_PLAYER_HERO_CHILD_BASE), 0u);
  // A hero agent id that makes no key.
  Hero(LOCAL_PLAYER, 0xFFFF);
  EXPECT_EQ(HeroSlot(player, 46), 6u);
  // Removals of members nobody listed, and messages of other parties.
  const UiMsgPartyRecord other{8, nullptr};
  FrameSendMessage(roster, UI_MSG_PARTY_PLAYER_ADD, const_cast<UiMsgPartyRecord*>(&other), nullptr);
  const u32 unlisted[2] = {0, 77};
  FrameSendMessage(roster, UI_MSG_PARTY_HENCHMAN_REMOVE, const_cast<u32*>(unlisted), nullptr);
  FrameSendMessage(roster, UI_MSG_PARTY_PLAYER_REMOVE, const_cast<u32*>(unlisted), nullptr);
  const u32 heroGone[4] = {0, 88, LOCAL_PLAYER, 0};
  FrameSendMessage(player, UI_MSG_PARTY_HERO_REMOVE, const_cast<u32*>(heroGone), nullptr);
  // A henchman listed twice.
  PartyHenchman twice{};
  twice.agentId = 50;
  const UiMsgPartyRecord dup{0, &twice};
  FrameSendMessage(roster, UI_MSG_PARTY_HENCHMAN_ADD, const_cast<UiMsgPartyRecord*>(&dup), nullptr);
  EXPECT_EQ(Codes(roster, PT_ROSTER_LIST_HENCHMEN), (std::vector<u32>{50}));
  EXPECT_EQ(Codes(roster, PT_ROSTER_LIST_PLAYERS), (std::vector<u32>{LOCAL_PLAYER}));
}

TEST_F(PtRosterTest, SelectionFollowsClicksAndReachesTheParent) {
  OwnParty({LOCAL_PLAYER, 2});
  Hero(LOCAL_PLAYER, 40);
  const u32 roster = Make();
  const u32 player = Item(roster, PT_ROSTER_LIST_PLAYERS, 2);
  FrameNotify(FrameGetChild(player, PT_ENTRY_CHILD_PLATE), 6, 1, 0);
  EXPECT_EQ(Selection(roster).type, PT_MEMBER_PLAYER);
  EXPECT_EQ(Selection(roster).key, 2u);
  const u32 hero = FrameGetChild(Item(roster, PT_ROSTER_LIST_PLAYERS, LOCAL_PLAYER),
                                 40 + PT_PLAYER_HERO_CHILD_BASE);
  FrameNotify(FrameGetChild(hero, PT_ENTRY_CHILD_PLATE), 6, 1, 0);
  EXPECT_EQ(Selection(roster).type, PT_MEMBER_HERO);
  EXPECT_EQ(Selection(roster).key, (LOCAL_PLAYER << 16) | 40u);
  bool told = false;
  for (const Notice& n : Notices())
    told |= n.id == PT_ROSTER_NOTIFY_SELECTION;
  EXPECT_TRUE(told);
  // The selected hero leaves: the selection is cleared.
  HeroLeaves(40);
  EXPECT_EQ(Selection(roster).flag, 0u);
}

TEST_F(PtRosterTest, MinionsSitUnderTheirHeadersAndAPetRecognisedLaterMoves) {
  HeroJoins(0);
  OwnParty({LOCAL_PLAYER});
  const u32 roster = Make();
  EXPECT_FALSE(FrameIsShown(FrameGetChild(roster, PT_ROSTER_HEADER_MINIONS)))
      << "no minions, no header";
  EXPECT_FALSE(FrameIsShown(FrameGetChild(roster, PT_ROSTER_HEADER_PETS)));
  PartyCliAddMinion(OWN, 60);
  EXPECT_EQ(Codes(roster, PT_ROSTER_LIST_MINIONS), (std::vector<u32>{60}));
  EXPECT_TRUE(FrameIsShown(FrameGetChild(roster, PT_ROSTER_HEADER_MINIONS)));
  // The character client learns that agent 60 is the player's pet.
  ASSERT_NO_FATAL_FAILURE(PlayersPet(60));
  EXPECT_TRUE(Codes(roster, PT_ROSTER_LIST_MINIONS).empty());
  EXPECT_EQ(Codes(roster, PT_ROSTER_LIST_PETS), (std::vector<u32>{60}));
  EXPECT_FALSE(FrameIsShown(FrameGetChild(roster, PT_ROSTER_HEADER_MINIONS)));
  EXPECT_TRUE(FrameIsShown(FrameGetChild(roster, PT_ROSTER_HEADER_PETS)));
  const u32 entry = Item(roster, PT_ROSTER_LIST_PETS, 60);
  EXPECT_TRUE(FrameIsShown(FrameGetChild(entry, PT_TEAM_AGENT_CHILD_COMMANDER)));
  u32 number = 0;
  FrameSendMessage(entry, PT_HERO_MSG_GET_SLOT, nullptr, &number);
  EXPECT_EQ(number, 2u) << "one active hero, then the first pet";
  PartyCliRemoveMinion(OWN, 60);
  EXPECT_TRUE(Codes(roster, PT_ROSTER_LIST_PETS).empty());
  EXPECT_FALSE(FrameIsShown(FrameGetChild(roster, PT_ROSTER_HEADER_PETS)));
}

// The commanders' side of the commander buttons: which commanders are open
// (the answer to the queries) and what the buttons asked the game view.
struct CommanderDesk {
  std::vector<u32> openAgents;
  std::vector<std::pair<u32, u32>> asked;  // {message, value}
};
CommanderDesk& Desk() {
  static CommanderDesk s_desk;
  return s_desk;
}
u32 CommanderDeskProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  auto isOpen = [](u32 agent) {
    for (u32 a : Desk().openAgents)
      if (a == agent)
        return true;
    return false;
  };
  switch (hdr->msgId) {
    case UI_MSG_HERO_COMMANDER_QUERY:
      if (auto* q = static_cast<GmCommanderQuery*>(msg); q && isOpen(q->agent))
        q->open = 1;
      return 0;
    case UI_MSG_PET_COMMANDER_QUERY:
      if (param && isOpen(u32(reinterpret_cast<unsigned_ptr>(msg))))
        *static_cast<u32*>(param) = 1;
      return 0;
    case UI_MSG_HERO_COMMANDER_OPEN:
    case UI_MSG_HERO_COMMANDER_CLOSE:
    case UI_MSG_PET_COMMANDER_OPEN:
    case UI_MSG_PET_COMMANDER_CLOSE:
      Desk().asked.push_back({hdr->msgId, u32(reinterpret_cast<unsigned_ptr>(msg))});
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// A hero's and a pet's commander buttons open and close their commanders
// and show whether one is open, from the start and as commanders come and
// go.
TEST_F(PtRosterTest, CommanderButtonsOpenTheirCommandersAndShowWhetherOneIsOpen) {
  Desk() = {};
  const u32 desk = FrameCreate(0, 0, 91, &CommanderDeskProc, nullptr, nullptr);
  m_made.push_back(desk);
  for (u32 id :
       {UI_MSG_HERO_COMMANDER_QUERY, UI_MSG_PET_COMMANDER_QUERY, UI_MSG_HERO_COMMANDER_OPEN,
        UI_MSG_HERO_COMMANDER_CLOSE, UI_MSG_PET_COMMANDER_OPEN, UI_MSG_PET_COMMANDER_CLOSE})
    FrameRegisterMessage(desk, id);
  HeroJoins(0);
  OwnParty({LOCAL_PLAYER});
  // Two heroes (hero ids 12 and 13); the second one's commander is open.
  ASSERT_EQ(Send(PartyMsgHero{PARTYMSG_HERO_ADD, OWN, LOCAL_PLAYER, 40, 12, 0}), 1);
  ASSERT_EQ(Send(PartyMsgHero{PARTYMSG_HERO_ADD, OWN, LOCAL_PLAYER, 41, 13, 0}), 1);
  Desk().openAgents = {41};
  const u32 roster = Make();
  const u32 player = Item(roster, PT_ROSTER_LIST_PLAYERS, LOCAL_PLAYER);
  auto heroButton = [&](u32 agent) {
    return FrameGetChild(FrameGetChild(player, agent + PT_PLAYER_HERO_CHILD_BASE),
                         PT_HERO_CHILD_COMMANDER);
  };
  // The player's pet (agent 60) under the pets.
  PartyCliAddMinion(OWN, 60);
  ASSERT_NO_FATAL_FAILURE(PlayersPet(60));
  const u32 petEntry = Item(roster, PT_ROSTER_LIST_PETS, 60);
  const u32 petButton = FrameGetChild(petEntry, PT_TEAM_AGENT_CHILD_COMMANDER);
  auto checked = [](u32 button) {
    u32 c = 0;
    FrameSendMessage(button, CTLBTN_MSG_GET_CHECKED, nullptr, &c);
    return c;
  };
  EXPECT_EQ(checked(heroButton(40)), 0u);
  EXPECT_EQ(checked(heroButton(41)), 1u) << "its commander was open already";
  EXPECT_EQ(checked(petButton), 0u);

  // Pressing a button asks for the commander (a hero by its hero id, a pet
  // by its agent); pressing it again closes it.
  struct Case {
    const char* what;
    u32 button;
    std::pair<u32, u32> asked;
  };
  const Case cases[] = {
      {"open the first hero's", heroButton(40), {UI_MSG_HERO_COMMANDER_OPEN, 12}},
      {"close the second hero's", heroButton(41), {UI_MSG_HERO_COMMANDER_CLOSE, 13}},
      {"open the pet's", petButton, {UI_MSG_PET_COMMANDER_OPEN, 60}},
      {"close the pet's", petButton, {UI_MSG_PET_COMMANDER_CLOSE, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Desk().asked.clear();
    FrameSendMessage(c.button, CTLBTN_MSG_CLICK, nullptr, nullptr);
    EXPECT_EQ(Desk().asked, (std::vector<std::pair<u32, u32>>{c.asked}));
  }

  // The buttons follow the commanders' own announcements.
  struct Told {
    const char* what;
    u32 msg, agent, button, checked;
  };
  const Told told[] = {
      {"the first hero's closes", UI_MSG_HERO_COMMANDER_CLOSED, 40, heroButton(40), 0},
      {"the second hero's opens", UI_MSG_HERO_COMMANDER_OPENED, 41, heroButton(41), 1},
      {"another agent's opens", UI_MSG_HERO_COMMANDER_OPENED, 77, heroButton(40), 0},
      {"the pet's opens", UI_MSG_PET_COMMANDER_OPENED, 60, petButton, 1},
      {"the pet's closes", UI_MSG_PET_COMMANDER_CLOSED, 60, petButton, 0},
  };
  for (const Told& t : told) {
    SCOPED_TRACE(t.what);
    u32 agent = t.agent;
    FrameBroadcastMessage(t.msg, &agent, nullptr);
    EXPECT_EQ(checked(t.button), t.checked);
  }
  // The pet's commander titles itself with the entry's number.
  GmPetCommanderIndex index{60, 0};
  FrameBroadcastMessage(UI_MSG_PET_COMMANDER_INDEX, &index, nullptr);
  EXPECT_EQ(index.number, 2u) << "one active hero, then the first pet";
}

// The own player's entry in an outpost carries the ready menu: its two
// items, and a choice that asks the party client only for a change.
TEST_F(PtRosterTest, TheOwnPlayersReadyMenuAsksOnlyForAChange) {
  OwnParty({LOCAL_PLAYER, 2});
  const u32 roster = Make();
  const u32 own = Item(roster, PT_ROSTER_LIST_PLAYERS, LOCAL_PLAYER);
  const u32 menu = FrameGetChild(own, PT_PLAYER_CHILD_READY);
  ASSERT_NE(menu, 0u);
  EXPECT_EQ(FrameGetChild(Item(roster, PT_ROSTER_LIST_PLAYERS, 2), PT_PLAYER_CHILD_READY), 0u)
      << "another player's entry has none";
  auto readyRows = [&] {
    std::vector<std::vector<u32>> rows;
    for (const std::vector<u32>& w : SentWords())
      if (!w.empty() && w[0] == PARTYMSG_SEND_READY)
        rows.push_back(w);
    return rows;
  };
  struct Case {
    const char* what;
    u32 readyBefore;
    u32 choice;
    std::vector<std::vector<u32>> sent;
  } cases[] = {
      {"ready chosen", 0, PT_READY_ITEM_READY, {{PARTYMSG_SEND_READY, 1}}},
      {"ready again", 1, PT_READY_ITEM_READY, {}},
      {"not ready chosen", 1, PT_READY_ITEM_NOT_READY, {{PARTYMSG_SEND_READY, 0}}},
      {"not ready again", 0, PT_READY_ITEM_NOT_READY, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Send(GameMsgThreeWords{PARTYMSG_PLAYER_READY, OWN, LOCAL_PLAYER, c.readyBefore}), 1);
    readyRows();
    FrameNotify(menu, UI_DROP_MENU_NOTIFY_CHOSEN, c.choice, 0);
    EXPECT_EQ(readyRows(), c.sent);
  }
  // Pressing its button opens it with the two items.
  FrameNotify(FrameGetChild(menu, UI_DROP_MENU_CHILD_BUTTON), 7, 0, 0);
  const u32 list = FrameGetChild(menu, UI_DROP_MENU_CHILD_LIST);
  ASSERT_NE(list, 0u);
  u32 items = 0;
  for (u32 c = FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0); c;
       c = FrameGetRelative(list, FRAME_RELATION_NEXT_SIBLING, c))
    ++items;
  EXPECT_EQ(items, 2u);
  FrameDestroy(list);
  // On a game map the entry has no ready menu.
  IMissionGetState()->mapKind = MISSION_MAP_GAME;
  const u32 game = Make();
  EXPECT_EQ(FrameGetChild(Item(game, PT_ROSTER_LIST_PLAYERS, LOCAL_PLAYER), PT_PLAYER_CHILD_READY),
            0u);
  IMissionGetState()->mapKind = MISSION_MAP_OUTPOST;
}

// The own entry's add-hero list: the heroes not in the party by
// profession, the unflagged ones by name before the flagged ones; choosing
// one asks the character client to add it, and the list goes back to its
// first item.
TEST_F(PtRosterTest, TheAddHeroListOrdersThePoolAndAddsTheChosenHero) {
  struct Pool {
    u32 hero, agent, primary, flags;
    const char16_t* name;
  } pool[] = {
      {3, 0, 2, 0, u"Zed"}, {1, 0, 1, 0, u""},  {2, 0, 2, 0, u"Ann"},
      {4, 0, 2, 1, u"Bob"}, {5, 45, 1, 0, u""}, {6, 0, 11, 0, u"Out of range"},
  };
  for (const Pool& p : pool) {
    CharMsgHeroData m{};
    m.id = CHARMSG_HERO_DATA;
    m.hero = p.hero;
    m.agent = p.agent;
    m.level = 5;
    m.primary = p.primary;
    m.flags = p.flags;
    std::u16string(p.name).copy(m.name, CHARMSG_NAME_CHARS - 1);
    ASSERT_EQ(Send(m), 1);
  }
  EXPECT_EQ(PtHeroAddOrder(), (std::vector<u32>{1, 2, 3, 4}))
      << "in the party (5) and without a listed profession (6): left out";
  OwnParty({LOCAL_PLAYER, 2});
  CharCliMapLoaded(CHAR_MAP_OUTPOST);
  const u32 roster = Make();
  const u32 add = FrameGetChild(Item(roster, PT_ROSTER_LIST_PLAYERS, LOCAL_PLAYER),
                                PT_PLAYER_CHILD_HERO_ADD);
  ASSERT_NE(add, 0u);
  EXPECT_EQ(FrameGetChild(Item(roster, PT_ROSTER_LIST_PLAYERS, 2), PT_PLAYER_CHILD_HERO_ADD), 0u);
  const u32 list = FrameGetChild(add, PT_HERO_ADD_CHILD_LIST);
  u32 count = 0;
  FrameSendMessage(list, CTL_DROPLIST_MSG_GET_COUNT, &count, nullptr);
  EXPECT_EQ(count, 5u) << "the first item and four heroes";
  SentWords();
  struct Case {
    const char* what;
    u32 index;
    std::vector<std::vector<u32>> sent;
  } cases[] = {
      {"the first item adds nobody", 0, {}},
      {"the second hero of the list", 2, {{CHARMSG_SEND_HERO_ADD, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameNotify(list, CTL_DROPLIST_NOTIFY_SELECTION, c.index, 0);
    std::vector<std::vector<u32>> sent;
    for (const std::vector<u32>& w : SentWords())
      if (!w.empty() && w[0] == CHARMSG_SEND_HERO_ADD)
        sent.push_back(w);
    EXPECT_EQ(sent, c.sent);
    u32 selected = 99;
    FrameSendMessage(list, CTL_DROPLIST_MSG_GET_SELECTION, &selected, nullptr);
    EXPECT_EQ(selected, 0u);
  }
  // A busy party hides it until the party is free again.
  ASSERT_EQ(Send(GameMsgEmpty{PARTYMSG_LOCK}), 1);
  EXPECT_FALSE(FrameIsShown(add));
  ASSERT_EQ(Send(GameMsgEmpty{PARTYMSG_UNLOCK}), 1);
  EXPECT_TRUE(FrameIsShown(add));
}

}  // namespace ptroster_test
