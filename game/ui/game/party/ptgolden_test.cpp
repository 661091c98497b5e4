// Golden pictures of the party windows over the content's words, art and
// forms on the headless software device (testdata/, QV_GPU_WRITE_GOLDEN=1
// rewrites them), the party client's state made as its rows would leave
// it: the formation panel of an outpost with two players, a hero, a
// henchman and an incoming invitation; the party window on a game map,
// tinted in its team's colour;
// party search with two categories, a party line's card and its heroes
// page;
// the battle guide with a battle chosen; the observe selection with its
// card; the observer's party window with its team switch.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/rtl/bitvector.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlpage.h"
#include "engine/event/event.h"
#include "engine/frame/framepriv.h"
#include "game/char/charint.h"
#include "game/const/const.h"
#include "game/const/consttest_util.h"
#include "game/mission/missionint.h"
#include "game/party/cli/partycli.h"
#include "game/party/cli/partyint.h"
#include "game/ui/controls/uictlskin.h"
#include "base/os/exe/time.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/gmgoldentest_util.h"
#include "game/ui/game/observe/obgame.h"
#include "game/ui/game/party/ptbattle.h"
#include "game/ui/game/party/ptframe.h"
#include "game/ui/game/party/ptsearch.h"
#include "tools/content/contentsrc.h"

namespace ptgolden {

// 41 a battle outpost (type 4), 42 an outpost of parties of four, 1 the
// valley's game map (a series' early stage, with its picture).
const char* const kMissions =
    "row\ttype\tflags\twarningSize\tpartySize\tplayerLimit\tseriesStage\tloadingFile\tname\n"
    "1\t2\t0\t0\t4\t4\t2\t164485\t2401\n"
    "41\t4\t0\t0\t4\t4\t0\t0\t2400\n"
    "42\t0\t0\t0\t4\t4\t0\t0\t2400\n";
constexpr u32 OWN = 7, INVITER = 8, LOCAL = 1;

class PtGoldenTest : public gmgoldentest::GmGoldenTest {
 protected:
  void SetUp() override {
    GmGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    // The search window reads flag preferences.
    StartPrefsOutside();
    ConstTestLoad("mission", kMissions);
    GmContextCreate();
    MissionState* m = IMissionGetState();
    m->mission = 42;
    m->mapKind = MISSION_MAP_OUTPOST;
    m->player = LOCAL;
    m->district = 1;
    m->districtLanguage = 0;
    PartyState* s = IPartyState();
    s->flags |= 0x80;  // the leader
  }
  void TearDown() override {
    PartyState* s = IPartyState();
    s->own = nullptr;
    s->incoming.clear();
    s->table.clear();
    s->search.clear();
    s->battle.clear();
    s->searchOwn = 0;
    s->flags = 0;
    MissionState* m = IMissionGetState();
    m->mission = MISSION_NONE;
    m->player = 0;
    GmGoldenTest::TearDown();
    GmContextDestroy();
    ConstTablesReset();
    StopPrefs();
  }
  PartyRec* Party(u32 id) {
    PartyState* s = IPartyState();
    if (s->table.size() <= id)
      s->table.resize(id + 1);
    s->table[id] = std::make_unique<PartyRec>();
    s->table[id]->partyId = id;
    return s->table[id].get();
  }
  static void Advert(u32 id, u32 type, u32 size, const std::u16string& leader,
                     const std::u16string& text) {
    auto e = std::make_unique<PartySearchEntry>();
    e->index = id;
    e->a = 1;
    e->c = size;
    e->e = type;
    text.copy(e->text1, 31);
    leader.copy(e->text2, 19);
    e->j = id;
    PartyState* s = IPartyState();
    if (s->search.size() <= id)
      s->search.resize(id + 1);
    s->search[id] = std::move(e);
  }
  static void Battle(u32 index, u32 type) {
    auto e = std::make_unique<PartyBattleEntry>();
    e->index = index;
    e->type = type;
    std::u16string(u"Wardens").copy(e->name, 31);
    PartyState* s = IPartyState();
    if (s->battle.size() <= index)
      s->battle.resize(index + 1);
    s->battle[index] = std::move(e);
  }
  u32 Window(FrameProc proc, const char16_t* name, float w, float h) {
    const u32 window = FrameCreate(root, 0x20, 95, proc, nullptr, name);
    if (!window)
      return 0;
    FrameAddClass(window, &UiCtlDlgProc, 0x59);
    Place(window, 40, 40, w, h);
    return window;
  }
};

TEST_F(PtGoldenTest, TheFormationPanelWithAnIncomingInvitation) {
  if (IsSkipped())
    return;
  PartyRec* own = Party(OWN);
  own->players = {{LOCAL, 0, 1}, {2, 0, 1}};
  own->heroes = {{40, LOCAL, 3, {}, 0}};
  PartyHenchman h{};
  h.agentId = 50;
  own->henchmen = {h};
  IPartyState()->own = own;
  PartyRec* inviter = Party(INVITER);
  inviter->players = {{30, 0, 1}, {31, 0, 1}};
  inviter->list = PARTY_LIST_IN;
  IPartyState()->incoming = {inviter};
  const u32 window = Window(&PtFrameProc, u"Party", 260, 520);
  ASSERT_NE(window, 0u);
  Settle();
  ExpectFrame(window, "party_formation");
}

TEST_F(PtGoldenTest, ThePartyWindowOnAGameMap) {
  if (IsSkipped())
    return;
  IMissionGetState()->mapKind = MISSION_MAP_GAME;
  // The character client's players and characters, named as their rows
  // leave them: the own character, the other player, the hero and the
  // henchman.
  CharState* c = ICharGetState();
  const struct {
    u32 player, agent;
    const char16_t* name;
  } named[] = {{LOCAL, 60, u"Hale Marsh"}, {2, 61, u"Ada Vale"}, {0, 40, u"Koss"}, {0, 50, u"Dunham"}};
  for (const auto& n : named) {
    const std::u16string coded = TextEncodeParams(8, TEXT_PARAM_STR1, n.name);
    if (n.player) {
      CharPlayer& p = c->players[n.player];
      p.agent = n.agent;
      p.name = n.name;
      p.codedName = coded;
    }
    CharCharacter& ch = c->characters[n.agent];
    ch.player = n.player;
    ch.name = coded;
    ch.hasName = true;
  }
  PartyRec* own = Party(OWN);
  own->players = {{LOCAL, 0, 1}, {2, 0, 1}};
  own->heroes = {{40, LOCAL, 3, {}, 0}};
  PartyHenchman h{};
  h.agentId = 50;
  own->henchmen = {h};
  IPartyState()->own = own;
  // The party is a team of the map's: the window takes its colour.
  ConstTestLoad("teamcolor", uigolden::ReadContent("const/teamcolor.tsv"));
  MissionTeam team;
  team.record.token = 1;
  team.record.party = OWN;
  team.record.value = 1;
  IMissionGetState()->teams.push_back(team);
  EXPECT_NE(PtFrameTeamColour(OWN), 0u);
  // Made as the game view makes it: the window adds its dialog class.
  const u32 window = FrameCreate(root, 0x20, 89, &PtFrameProc, nullptr, u"Party");
  ASSERT_NE(window, 0u);
  Place(window, 40, 40, 240, 200);
  Settle();
  ExpectFrame(window, "party_game_map");
  IMissionGetState()->teams.clear();
  c->players.clear();
  c->characters.clear();
}

TEST_F(PtGoldenTest, TheObserversPartyWindowWithItsTeams) {
  if (IsSkipped())
    return;
  ConstTestLoad("teamcolor", uigolden::ReadContent("const/teamcolor.tsv"));
  MissionState* m = IMissionGetState();
  m->mapKind = MISSION_MAP_GAME;
  m->playerFlags = 1u << 4;  // observing
  // Two teams of the watched match, red and blue, each a party of two.
  CharState* c = ICharGetState();
  const u32 parties[2] = {21, 22};
  const char16_t* names[2][2] = {{u"Ada Vale", u"Bram"}, {u"Grim", u"Odo"}};
  for (u32 t = 0; t < 2; ++t) {
    MissionTeam team;
    team.record.token = t + 1;
    team.record.party = parties[t];
    team.record.value = t == 0 ? 2 : 1;
    m->teams.push_back(team);
    PartyRec* party = Party(parties[t]);
    for (u32 i = 0; i < 2; ++i) {
      const u32 player = 30 + 2 * t + i, agent = 70 + 2 * t + i;
      party->players.push_back({player, 0, 1});
      CharPlayer& p = c->players[player];
      p.agent = agent;
      p.name = names[t][i];
      p.codedName = TextEncodeParams(8, TEXT_PARAM_STR1, names[t][i]);
      CharCharacter& ch = c->characters[agent];
      ch.player = player;
      ch.name = p.codedName;
      ch.hasName = true;
    }
  }
  const u32 window = FrameCreate(root, 0x20, 89, &PtFrameProc, nullptr, u"Party");
  ASSERT_NE(window, 0u);
  Place(window, 40, 40, 240, 160);
  Settle();
  ExpectFrame(window, "party_observer");
  m->teams.clear();
  m->playerFlags = 0;
  c->players.clear();
  c->characters.clear();
}

TEST_F(PtGoldenTest, PartySearchWithTwoCategories) {
  if (IsSkipped())
    return;
  PartyRec* own = Party(OWN);
  own->players = {{LOCAL, 0, 1}};
  IPartyState()->own = own;
  Advert(3, 1, 2, u"Ada Vale", u"Hunting the prowler");
  Advert(4, 1, 1, u"Bram", u"");
  Advert(5, 2, 3, u"Wren Hale", u"The north gate");
  // Requests waiting: Bram's party asked to join, the own party asked to
  // join Wren's; each line shows its icon.
  BitVectorSet(&IPartyState()->searchIn, 4);
  BitVectorSet(&IPartyState()->searchOut, 5);
  const u32 window = Window(&PtSearchProc, u"PartySearch", 640, 400);
  ASSERT_NE(window, 0u);
  Settle();
  ExpectFrame(window, "party_search");
}

// The card of a searched party, shown as the pointer rests on its line's
// texts: who asked whom, then the size with a second size, the district
// and the words; no wider than 400 inside its box, each line under the
// last, a line's gap after the request.
TEST_F(PtGoldenTest, APartySearchLinesCard) {
  if (IsSkipped())
    return;
  PartyRec* own = Party(OWN);
  own->players = {{LOCAL, 0, 1}};
  IPartyState()->own = own;
  Advert(3, 1, 2, u"Ada Vale", u"Hunting the prowler at dusk");
  PartySearchEntry* ada = IPartyState()->search[3].get();
  ada->d = 1;
  ada->i = 20;
  BitVectorSet(&IPartyState()->searchIn, 3);
  // On the right of the screen: the card hangs to the left of the line.
  const u32 window = Window(&PtSearchProc, u"PartySearch", 400, 300);
  ASSERT_NE(window, 0u);
  float screen[2];
  FrameGetScreenDims(screen);
  Place(window, screen[0] - 400 - 2 * uigolden::MARGIN, 40, 400, 300);
  Settle();
  u32 page = 0;
  FrameSendMessage(FrameGetChild(window, PT_SEARCH_CHILD_PAGES), CTL_PAGE_MSG_GET_PAGE,
                   FrameMsgValue(PT_SEARCH_LIST_PARTIES), &page);
  const u32 line = CtlFrameListGetItemFrameId(
      FrameGetChild(FrameGetChild(page, PT_SEARCH_PARTIES_CHILD_CATEGORY + 1),
                    PT_SEARCH_CATEGORY_CHILD_LIST),
      3);
  ASSERT_NE(line, 0u);
  // The texts of the line leave the pointer to it.
  for (u32 child : {PT_SEARCH_PARTY_CHILD_DISTRICT, PT_SEARCH_PARTY_CHILD_LEADER}) {
    float text[4];
    FrameGetRect(text, FrameGetChild(line, child));
    PointAt(text);
    EXPECT_EQ(FrameGetActiveTooltipOwner(), line) << "the pointer on text " << child;
  }
  const u32 card = ShowTooltip(line);
  ASSERT_NE(card, 0u);
  float box[4], client[4];
  FrameGetRect(box, card);
  FrameGetClientRect(client, card);
  EXPECT_LE(client[2] - client[0], 400);
  float above = client[3];
  for (u32 child = PT_SEARCH_PARTY_CHILD_LEADER; child <= PT_SEARCH_PARTY_CHILD_DESCRIPTION;
       ++child) {
    SCOPED_TRACE(child);
    const u32 text = FrameGetChild(card, child);
    ASSERT_TRUE(FrameIsShown(text));
    float r[4];
    FrameGetRect(r, text);
    EXPECT_GT(r[3], r[1]) << "it has room";
    EXPECT_LE(r[3], above - (child == PT_SEARCH_PARTY_CHILD_SIZE ? FrameGetLineHeight(card) : 0))
        << "under the line above";
    EXPECT_GE(r[0], client[0]);
    EXPECT_LE(r[2], client[2]);
    above = r[1];
  }
  EXPECT_GE(above + 0.01f, client[1]) << "the card holds its lines";
  ExpectFrame(card, "party_search_card");
  FrameSetActiveTooltipFrame(0);
}

TEST_F(PtGoldenTest, PartySearchsHeroesPage) {
  if (IsSkipped())
    return;
  PartyRec* own = Party(OWN);
  own->players = {{LOCAL, 0, 1}};
  IPartyState()->own = own;
  // Three heroes of the pool, the second in the party (named by their own
  // words, as their rows leave them).
  CharState* c = ICharGetState();
  const struct {
    u32 hero, agent, primary;
    const char16_t* name;
  } pool[] = {{1, 0, 2, u"Koss"}, {2, 45, 1, u"Mira"}, {3, 0, 2, u"Tahl"}};
  for (const auto& h : pool) {
    CharHeroData d{};
    d.hero = h.hero;
    d.agent = h.agent;
    d.level = 10;
    d.primary = h.primary;
    std::u16string(h.name).copy(d.name, CHAR_NAME_CHARS - 1);
    c->heroes.data.push_back(d);
    if (h.agent) {
      CharActiveHero a{};
      a.hero = h.hero;
      a.agent = h.agent;
      c->heroes.active.push_back(a);
    }
  }
  GmContextGet()->partySearchTab = 1;
  const u32 window = Window(&PtSearchProc, u"PartySearch", 640, 300);
  ASSERT_NE(window, 0u);
  // The second hero chosen.
  u32 page = 0;
  FrameSendMessage(FrameGetChild(window, PT_SEARCH_CHILD_PAGES), CTL_PAGE_MSG_GET_PAGE,
                   FrameMsgValue(PT_SEARCH_LIST_HEROES), &page);
  FrameNotify(CtlFrameListGetItemFrameId(FrameGetChild(page, PT_SEARCH_MEMBERS_CHILD_LIST), 2), 7,
              2, 0);
  Settle();
  ExpectFrame(window, "party_search_heroes");
  c->heroes.data.clear();
  c->heroes.active.clear();
}

TEST_F(PtGoldenTest, TheBattleGuideWithABattleChosen) {
  if (IsSkipped())
    return;
  IMissionGetState()->mission = 41;
  PartyRec* own = Party(OWN);
  own->players = {{LOCAL, 0, 1}};
  IPartyState()->own = own;
  Battle(1, 0);
  Battle(2, 3);
  Battle(3, 5);
  GmContextGet()->battleType = 3;
  const u32 window = Window(&PtBattleGuideProc, u"PartyBattle", 360, 380);
  ASSERT_NE(window, 0u);
  Settle();
  ExpectFrame(window, "battle_guide");
}

TEST_F(PtGoldenTest, TheObserveSelectionWithItsCard) {
  if (IsSkipped())
    return;
  // The content's tables of the composite blits, team colours and guild
  // art, and the guild table's textures, as the program loads them.
  for (const char* table : {"composite", "teamcolor", "guild"}) {
    ConstTestLoad(table, uigolden::ReadContent(std::string("const/") + table + ".tsv"));
    ASSERT_FALSE(HasFatalFailure()) << table;
  }
  const u32 textures[] = {12289, 12290, 12291, 12292, 12293, 12294, 12295, 12296, 12297, 12303};
  for (const ContentLine& line : ContentSplitLines(uigolden::ReadContent("content.txt"))) {
    if (line.words.size() < 3 || line.words[0] != "texture")
      continue;
    const u32 id = u32(std::stoul(line.words[1]));
    if (std::find(std::begin(textures), std::end(textures), id) == std::end(textures))
      continue;
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(ContentBuildTexture(uigolden::ReadContent(line.words[2]), line.words[2], &bytes,
                                    &error))
        << error;
    content.Store(id, bytes);
  }
  MissionState* m = IMissionGetState();
  // A tournament's fifth round between two teams of their colours (the
  // first with its tabard) is chosen first; a guild match; a match of one
  // known team.
  const std::u16string names[3][2] = {
      {u"Ada Vale", u"Bram"}, {u"Wren Hale", u""}, {u"Grim", u"Odo"}};
  const u32 kinds[3][3] = {{0, 5, 12}, {9, 0, 40}, {1, 0, 7}};
  m->observe.assign(3, MissionObserveEntry());
  for (u32 i = 0; i < 3; ++i) {
    MissionObserveEntry& e = m->observe[i];
    e.game.key = 10 + i;
    e.game.mission = 1;
    e.game.type = kinds[i][0];
    e.game.round = kinds[i][1];
    e.game.minutes = kinds[i][2];
    e.game.teamKind = names[i][1].empty() ? 1 : 2;
    e.game.team[0].colour = 2;
    e.game.team[1].colour = 1;
    // Names as the mission client keeps them: coded, the words literal.
    for (u32 t = 0; t < 2; ++t)
      e.names[t] = names[i][t].empty()
                       ? std::u16string()
                       : std::u16string(TextEncodeParams(8, TEXT_PARAM_STR1, names[i][t].c_str()));
    e.game.team[0].name = e.names[0].c_str();
    e.game.team[1].name = e.names[1].c_str();
  }
  // The first team's guild tabard: the first pattern with an emblem.
  m->observe[0].game.team[0].hasTabard = 1;
  const u32 tabard[7] = {ConstColorGuildPack({3, 9}), ConstColorGuildPack({1, 12}),
                         ConstColorGuildPack({5, 6}), 0, 0, 3, 5};
  std::memcpy(m->observe[0].game.team[0].tabard, tabard, sizeof(tabard));
  // The table is fresh: the window shows it without asking.
  m->observeAsked = true;
  m->observeAskedAt = ExeTimeGetMs();
  const u32 window = Window(&ObGameSelectProc, u"ObserveSelect", 360, 460);
  ASSERT_NE(window, 0u);
  FrameSetTitle(window, TextEncode(827));
  Settle();
  ExpectFrame(window, "observe_select");
  m->observe.clear();
  m->observeAsked = false;
}

}  // namespace ptgolden
