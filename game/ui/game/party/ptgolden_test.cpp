// Golden pictures of the party windows over the content's words, art and
// forms on the headless software device (testdata/, QV_GPU_WRITE_GOLDEN=1
// rewrites them), the party client's state made as its rows would leave
// it: the formation panel of an outpost with two players, a hero, a
// henchman and an incoming invitation; the party window on a game map;
// party search with two categories;
// the battle guide with a battle chosen.
#include <cstring>
#include <memory>

#include "base/rtl/propctx.h"
#include "game/const/consttest_util.h"
#include "game/mission/missionint.h"
#include "game/party/cli/partycli.h"
#include "game/party/cli/partyint.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/controls/uictlskin.h"
#include "base/os/exe/time.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/observe/obgame.h"
#include "game/ui/game/party/ptbattle.h"
#include "game/ui/game/party/ptframe.h"
#include "game/ui/game/party/ptsearch.h"
#include "game/ui/uigolden_util.h"

namespace ptgolden {

// 41 a battle outpost (type 4), 42 an outpost of parties of four.
const char* const kMissions =
    "row\ttype\tflags\twarningSize\tpartySize\tplayerLimit\n"
    "41\t4\t0\t0\t4\t4\n"
    "42\t0\t0\t0\t4\t4\n";
constexpr u32 OWN = 7, INVITER = 8, LOCAL = 1;

class PtGoldenTest : public uigolden::UiGoldenTest {
 protected:
  void SetUp() override {
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    // The search window reads flag preferences: a store of defaults, made
    // outside the fixture's context.
    PropContext* context = PropContextGet();
    PropContextSet(nullptr);
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    PropContextSet(context);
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
    uigolden::UiGoldenTest::TearDown();
    GmContextDestroy();
    ConstTablesReset();
    IPref::ResetForTests();
    ParamReset();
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
  PartyRec* own = Party(OWN);
  own->players = {{LOCAL, 0, 1}, {2, 0, 1}};
  own->heroes = {{40, LOCAL, 3, {}, 0}};
  PartyHenchman h{};
  h.agentId = 50;
  own->henchmen = {h};
  IPartyState()->own = own;
  const u32 window = Window(&PtFrameProc, u"Party", 240, 200);
  ASSERT_NE(window, 0u);
  Settle();
  ExpectFrame(window, "party_game_map");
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
  const u32 window = Window(&PtSearchProc, u"PartySearch", 640, 400);
  ASSERT_NE(window, 0u);
  Settle();
  ExpectFrame(window, "party_search");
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
  const u32 window = Window(&PtBattleGuideProc, u"PartyBattle", 360, 320);
  ASSERT_NE(window, 0u);
  Settle();
  ExpectFrame(window, "battle_guide");
}

TEST_F(PtGoldenTest, TheObserveSelectionWithThreeMatches) {
  if (IsSkipped())
    return;
  MissionState* m = IMissionGetState();
  const std::u16string names[3][2] = {
      {u"Ada Vale", u"Bram"}, {u"Wren Hale", u""}, {u"Grim", u"Odo"}};
  const u32 types[3][2] = {{1, 0}, {9, 0}, {0, 0}};
  m->observe.assign(3, MissionObserveEntry());
  for (u32 i = 0; i < 3; ++i) {
    MissionObserveEntry& e = m->observe[i];
    e.game.key = 10 + i;
    e.game.mission = 1;
    e.game.type = types[i][0];
    e.game.round = types[i][1];
    e.game.teamKind = names[i][1].empty() ? 1 : 2;
    // Names as the mission client keeps them: coded, the words literal.
    for (u32 t = 0; t < 2; ++t)
      e.names[t] = names[i][t].empty()
                       ? std::u16string()
                       : std::u16string(TextEncodeParams(8, TEXT_PARAM_STR1, names[i][t].c_str()));
    e.game.team[0].name = e.names[0].c_str();
    e.game.team[1].name = e.names[1].c_str();
  }
  // The table is fresh: the window shows it without asking.
  m->observeAsked = true;
  m->observeAskedAt = ExeTimeGetMs();
  const u32 window = Window(&ObGameSelectProc, u"ObserveSelect", 360, 440);
  ASSERT_NE(window, 0u);
  FrameSetTitle(window, TextEncode(827));
  Settle();
  ExpectFrame(window, "observe_select");
  m->observe.clear();
  m->observeAsked = false;
}

}  // namespace ptgolden
