#include "game/agentview/avcharpresent.h"

#include <cmath>
#include <string>

#include "engine/text/text.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avchar.h"
#include "game/agentview/avcharviewtest_util.h"
#include "game/agentview/avcharequip.h"
#include "game/agentview/avfootprint.h"
#include "game/agentview/avgadget.h"
#include "game/agentview/avmusic.h"
#include "game/agentview/avtest_util.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/item/cli/itemint.h"
#include "game/mission/missionint.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/itemmsg.h"
#include "tools/testing/qvtest.h"

int ICharMsgDispatch(const void* msg, void* param);

namespace avcharpresent_test {

using namespace IAgentView;
using namespace AvTest;

namespace {

// ---- name colours ----

TEST(CharPresentRules, NameColours) {
  u32 team2 = 0, team2Dark = 0;
  ConstColorGetTeamColor(&team2, 2);
  ConstColorGetTeamColorDark(&team2Dark, 2);
  const u32 team2Dim = (team2 & 0xFF000000u) | (((team2 >> 16) & 0xFF) * 3 / 4) << 16 |
                       (((team2 >> 8) & 0xFF) * 3 / 4) << 8 | ((team2 & 0xFF) * 3 / 4);
  struct Case {
    const char* what;
    CharColourFacts facts;
    bool dark;
    u32 colour;
  };
  // dead, allegiance, player, controlled, map kind, team colours, team, teams, rank
  const Case cases[] = {
      {"hostile monster", {false, 3, false, false, 1, false, 0, 0, 0}, false, 0xFFFF0000},
      {"dead hostile", {true, 3, false, false, 1, false, 0, 0, 0}, false, 0xFFA0A0A0},
      {"second friendly kind", {false, 6, false, false, 1, false, 0, 0, 0}, false, 0xFFA0FF00},
      {"friend", {false, 1, false, false, 1, false, 0, 0, 0}, false, 0xFF00FF00},
      {"monster in an outpost", {false, 3, false, false, 0, false, 0, 0, 0}, false, 0xFFFF0000},
      {"own player in an outpost", {false, 1, true, true, 0, false, 0, 0, 0}, false, 0xFF40FF40},
      {"hostile player in an outpost", {false, 3, true, false, 0, false, 0, 0, 1}, false,
       0xFF9BBEFF},
      {"ranked player in an outpost", {false, 1, true, false, 0, false, 0, 0, 2}, false,
       0xFF6060FF},
      {"player on a game map", {false, 3, true, false, 1, false, 2, 2, 0}, false, 0xFFFF0000},
      {"team colour", {false, 3, false, false, 1, true, 2, 2, 0}, false, team2},
      {"dark team colour", {false, 3, true, false, 1, true, 2, 2, 0}, true, team2Dark},
      {"dead team member dimmed", {true, 3, false, false, 1, true, 2, 2, 0}, false, team2Dim},
      {"teamless hostile among teams", {false, 3, false, false, 1, true, 0, 2, 0}, false,
       0xFFA0A0A0},
      {"teamless hostile, one team", {false, 3, false, false, 1, true, 0, 1, 0}, false,
       0xFFFF0000},
      {"team colours off the game map", {false, 3, false, false, 2, true, 2, 2, 0}, false,
       0xFFFF0000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CharNameColour(c.facts, c.dark), c.colour) << c.what;
}

// ---- selection filter ----

TEST(CharPresentRules, SelectionFilter) {
  struct Case {
    const char* what;
    CharFilterFacts facts;
    u32 filter;
    bool pass;
    float penalty;
  };
  // class flags, player, marker, kind, allegiance, dead, status, local
  const CharFilterFacts hostile{0, false, false, 219, 3, false, 0, false};
  const CharFilterFacts dead{0x8, false, false, 219, 3, true, 0, false};
  // The kind's bits (219 = 0xDB) are the allegiance bits 0x1, 0x2, 0x8,
  // 0x10, 0x40 and 0x80; these filters share bit 0x1 with it.
  const Case cases[] = {
      {"hostile with its bit", hostile, 0x1 | 0x8, true, 0},
      {"hostile without 0x8", hostile, 0x1, false, 0},
      {"another kind", hostile, 0x400 | 0x20000000, false, 0},
      {"never selectable", {0x10000, true, false, 219, 3, false, 0, false}, 0xFFFFFFFF, false, 0},
      {"players outright", {0, true, false, 219, 9, false, 0, false}, 0x100, true, 0},
      {"henchmen outright", {0x10, false, false, 219, 9, false, 0, false}, 0x20, true, 0},
      {"markers outright", {0, false, true, 219, 9, false, 0, false}, 0x4, true, 0},
      {"unknown allegiance", {0, false, false, 219, 9, false, 0, false}, 0xFFFF, false, 0},
      {"allegiance 1 needs 0x1", {0, false, false, 219, 1, false, 0, false}, 0x1, true, 0},
      {"allegiance 1 without 0x1", {0, false, false, 219, 1, false, 0, false}, 0x8, false, 0},
      {"allegiance 2 needs 0x2", {0, false, false, 219, 2, false, 0, false}, 0x2, true, 0},
      {"allegiance 2 without 0x2", {0, false, false, 219, 2, false, 0, false}, 0x1, false, 0},
      {"allegiance 4", {0, false, false, 219, 4, false, 0, false}, 0x1 | 0x10, true, 0},
      {"allegiance 5 without 0x40", {0, false, false, 219, 5, false, 0, false}, 0x1, false, 0},
      {"allegiance 5", {0, false, false, 219, 5, false, 0, false}, 0x1 | 0x40, true, 0},
      {"allegiance 6 with a penalty", {0, false, false, 219, 6, false, 0, false},
       0x1 | 0x80 | 0x8000000, true, 1.0f},
      {"living hostile excluded", hostile, 0x1 | 0x8 | 0x100000, false, 0},
      {"living hostile, other exclusion", hostile, 0x1 | 0x8 | 0x200000, true, 0},
      {"dead not selectable", {0, false, false, 219, 3, true, 0, false}, 0x1 | 0x8, false, 0},
      {"dead selectable", dead, 0x1 | 0x8, true, 0},
      {"dead hostile excluded", dead, 0x1 | 0x8 | 0x2000, false, 0},
      {"dead with status 0x4", {0x8, false, false, 219, 3, true, 0x4, false},
       0x1 | 0x8 | 0x20000, false, 0},
      {"dead with a penalty", dead, 0x1 | 0x8 | 0x4000000, true, 1.0f},
      {"own view excluded", {0, true, false, 219, 1, false, 0, true}, 0x100 | 0x2000000, false, 0},
  };
  for (const Case& c : cases) {
    float penalty = -1;
    EXPECT_EQ(CharPassesFilter(c.facts, c.filter, &penalty), c.pass) << c.what;
    EXPECT_EQ(penalty, c.penalty) << c.what;
  }
}

// ---- health bar ----

TEST(CharPresentRules, WhenTheHealthBarIsDrawn) {
  struct Case {
    const char* what;
    CharBarFacts facts;
    bool drawn;
  };
  // controlled, dead, map kind, distance, highlighted, fraction, active
  const Case cases[] = {
      {"full health monster", {false, false, 1, 500, false, 1.0f, true}, false},
      {"full health, hovered", {false, false, 1, 500, true, 1.0f, true}, true},
      {"half health", {false, false, 1, 500, false, 0.5f, true}, true},
      {"half health at 100", {false, false, 1, 100, false, 0.5f, true}, true},
      {"half health at 3000", {false, false, 1, 3000, false, 0.5f, true}, true},
      {"half health too near", {false, false, 1, 99, false, 0.5f, true}, false},
      {"half health too far", {false, false, 1, 3001, false, 0.5f, true}, false},
      {"controlled", {true, false, 1, 500, true, 0.5f, true}, false},
      {"dead", {false, true, 1, 500, true, 0.0f, true}, false},
      {"outpost", {false, false, 0, 500, true, 0.5f, true}, false},
      {"inactive view", {false, false, 1, 500, true, 0.5f, false}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CharHealthBarDrawn(c.facts), c.drawn) << c.what;
}

TEST(CharPresentRules, BarQuads) {
  struct Case {
    float fraction;
    float cap;  // the cap width in bar fractions
  };
  for (const Case& c : {Case{1.0f, 1 / 63.0f}, Case{0.5f, 1 / 63.0f}, Case{1 / 31.5f, 1 / 63.0f},
                        Case{0.02f, 0.01f}, Case{0.0f, 0.0f}, Case{-1.0f, 0.0f}, Case{2.0f, 1 / 63.0f}}) {
    BarVertex v[16];
    CharBarQuads(c.fraction, 0, v);
    const float f = std::fmin(std::fmax(c.fraction, 0.0f), 1.0f);
    auto x = [](float t) { return -13.5f + 27.0f * t; };
    auto u = [](float t) { return (2.0f + 252.0f * t) / 256.0f; };
    EXPECT_NEAR(v[0].x, x(0), 1e-4) << c.fraction;
    EXPECT_NEAR(v[1].x, x(c.cap), 1e-4) << c.fraction;
    EXPECT_NEAR(v[5].x, x(f - c.cap), 1e-4) << c.fraction;
    EXPECT_NEAR(v[9].x, x(f), 1e-4) << c.fraction;
    EXPECT_NEAR(v[12].x, x(f), 1e-4) << c.fraction;
    EXPECT_NEAR(v[13].x, x(1), 1e-4) << c.fraction;
    EXPECT_NEAR(v[13].u, u(1), 1e-6) << c.fraction;
    EXPECT_NEAR(v[9].u, u(f), 1e-6) << c.fraction;
    // Row 2 for the caps and the fill, row 3 for the empty part: 28 texels
    // from 2 texels into the 32-texel band.
    EXPECT_FLOAT_EQ(v[0].v, 66 / 128.0f);
    EXPECT_FLOAT_EQ(v[3].v, 94 / 128.0f);
    EXPECT_FLOAT_EQ(v[12].v, 98 / 128.0f);
    EXPECT_FLOAT_EQ(v[0].y, -1.5f);
    EXPECT_FLOAT_EQ(v[2].y, 1.5f);
  }
  BarVertex lit[16];
  CharBarQuads(0.5f, 1, lit);
  EXPECT_FLOAT_EQ(lit[0].v2, 34 / 128.0f) << "the highlight row";
}

TEST(CharPresentRules, PointerPhaseWrapsAtTwoPi) {
  IAvCharResetPointerPhase();
  AvCharAdvancePointerPhase(0.5f);
  EXPECT_FLOAT_EQ(AvCharGetPointerPhase(), 4.0f);
  AvCharAdvancePointerPhase(0.5f);
  EXPECT_NEAR(AvCharGetPointerPhase(), 8.0f - 6.2831853f, 1e-5);
  IAvCharResetPointerPhase();
}

TEST(CharPresentRules, DamageTypesSoundAsTheirMaterials) {
  struct Case {
    u32 damageType, material;
  };
  for (const Case& c : {Case{3, 9}, Case{5, 13}, Case{7, 10}, Case{13, 10}, Case{0, 3}, Case{99, 3}})
    EXPECT_EQ(IAvDamageSoundMaterial(c.damageType), c.material) << c.damageType;
  // A bow of damage type 5 sounds as material 13.
  EXPECT_EQ(CharWeaponKinds(22, ITEM_TYPE_NONE, 0, IAvDamageSoundMaterial(5)).soundKind, 13u);
}

// ---- character views ----

using CharPresentTest = CharViewFixture;

TEST_F(CharPresentTest, HostileNamesAreRedAndDeadOnesGreyWithTheDeadText) {
  Define(MONSTER, 0, 5);
  CCharData* view = Create(5, MONSTER, 3);
  ASSERT_NE(view, nullptr);
  const std::u16string plain = CharCliAgentGetName(5) ? CharCliAgentGetName(5) : u"";
  EXPECT_EQ(std::u16string(view->GetName()), plain);
  EXPECT_EQ(view->GetNameColour(false), CHAR_COLOUR_HOSTILE);
  SelectStyle style{};
  view->GetSelectStyle(1, &style);
  EXPECT_EQ(style.colour, 0xC0FF0000u) << "the target ring: alpha 192";
  EXPECT_EQ(style.ringKind, 1u);
  view->GetSelectStyle(0, &style);
  EXPECT_EQ(style.colour, 0x60FF0000u) << "the hover ring: alpha 96";
  Nameplate plate{}, hover{};
  view->GetNameplate(&plate, &hover);
  EXPECT_EQ(plate.colour, CHAR_COLOUR_HOSTILE);
  EXPECT_EQ(plate.nearColour, 0xC0FF0000u);
  EXPECT_EQ(hover.name, nullptr) << "a monster has no title";

  view->m_viewFlags |= CHAR_VIEW_DEAD;
  const std::u16string dead = TextEncodeParams(TEXT_CHAR_NAME_DEAD, 7u, plain.c_str());
  EXPECT_EQ(std::u16string(view->GetName()), dead);
  EXPECT_EQ(view->GetNameColour(false), CHAR_COLOUR_DEAD);
  // A dead player keeps the plain name.
  CCharData* player = Create(6, MONSTER, 1, 77);
  ASSERT_NE(player, nullptr);
  player->m_viewFlags |= CHAR_VIEW_DEAD;
  const char16_t* name = CharCliAgentGetName(6);
  EXPECT_EQ(std::u16string(player->GetName()), std::u16string(name ? name : u""));
}

// A character's name is coded text as the server gives it. The dead form
// and the owner line of a dropped item handed it to the encoder as a
// literal: a name with a literal segment stopped the client on the
// encoder's check, and a bare string id showed as one odd character. Both
// nest the name as coded text, word for word.
TEST_F(CharPresentTest, ServerGivenNamesNestAsCodedTextInTheDeadFormAndTheItemOwnerLine) {
  constexpr u32 TEXT_ITEM_OWNER = 2502;
  constexpr u32 ITEM = 40, ITEM_AGENT = 41;
  Define(MONSTER, 0, 5);
  CCharData* view = Create(5, MONSTER, 3);
  ASSERT_NE(view, nullptr);
  view->m_viewFlags |= CHAR_VIEW_DEAD;
  bool existed = false;
  IItemApplyGeneral(ITEMMSG_GENERAL, ITEM, 0x4321, 2, 0, 0, 0, 0, 0, 0, &existed);
  IItemApplyDetails(ITEMMSG_DETAILS, IItemFind(ITEM), 0, 1, u"Gem", 3, 0, nullptr);
  AgentTest::Add(ITEM_AGENT, AGENT_KIND_ITEM, ITEM, {0, 0, 0});
  AvItemCreate(ITEM_AGENT, ITEM);
  AvItemSetOwner(ITEM_AGENT, 5);
  CItemData* item = AvItemFindView(ITEM_AGENT);
  ASSERT_NE(item, nullptr);
  struct Case {
    const char* what;
    std::u16string name;
  };
  const Case cases[] = {
      {"a name with a literal segment", TextEncodeParams(2700, 7u, u"Koss Ildar")},
      {"a bare string id", TextEncode(5123)},
  };
  for (const Case& c : cases) {
    CharMsgAgentName m{};
    m.id = CHARMSG_AGENT_NAME;
    m.agent = 5;
    std::copy(c.name.begin(), c.name.end(), m.name);
    ASSERT_EQ(ICharMsgDispatch(&m, nullptr), 1) << c.what;
    // The name's words without its end, as a parameter of kind 10, closing
    // the text.
    std::u16string nested{char16_t(WORD_VALUE_BASE + TEXT_PARAM_CODED1)};
    nested += c.name + char16_t(TERM_INTERMEDIATE);
    EXPECT_EQ(std::u16string(view->GetName()),
              char16_t(WORD_VALUE_BASE + TEXT_CHAR_NAME_DEAD) + nested)
        << c.what;
    Nameplate plate{}, hover{};
    item->GetNameplate(&plate, &hover);
    ASSERT_NE(hover.name, nullptr) << c.what;
    const std::u16string line = hover.name;
    const std::u16string owner = char16_t(WORD_VALUE_BASE + TEXT_ITEM_OWNER) + nested;
    ASSERT_GE(line.size(), owner.size()) << c.what;
    EXPECT_EQ(line.substr(line.size() - owner.size()), owner) << c.what;
  }
}

// A hostile that changes sides keeps its red name until the change is
// shown, then takes the colour of its new side, on the plate as well.
TEST_F(CharPresentTest, TheNameColourFollowsAnAllegianceChange) {
  Define(MONSTER, 0, 5);
  CCharData* view = Create(5, MONSTER, 3);
  ASSERT_NE(view, nullptr);
  struct Case {
    u32 allegiance;
    u32 colour;
  };
  for (const Case& c : {Case{1, CHAR_COLOUR_FRIEND}, Case{6, CHAR_COLOUR_ALLY},
                        Case{3, CHAR_COLOUR_HOSTILE}}) {
    const u32 before = view->GetNameColour(false);
    AvCharQueueEffect8(5, c.allegiance);
    EXPECT_EQ(view->GetNameColour(false), before) << "queued, not shown yet";
    AvUpdate(0.01f);
    EXPECT_EQ(AvCharGetAllegiance(5), c.allegiance);
    EXPECT_EQ(view->GetNameColour(false), c.colour) << c.allegiance;
    Nameplate plate{}, hover{};
    view->GetNameplate(&plate, &hover);
    EXPECT_EQ(plate.colour, c.colour) << c.allegiance;
  }
}

TEST_F(CharPresentTest, TheRayHitsTheBodyAboveTheFeetOrTheLyingBody) {
  Define(MONSTER, 0, 5);
  CCharData* view = Create(5, MONSTER, 3);
  ASSERT_NE(view, nullptr);
  view->m_extents[1][0] = 20;   // radius
  view->m_extents[1][1] = 100;  // height
  view->m_position = {0, 0, 0};
  struct Case {
    float z;  // a horizontal ray at this height (up is -z)
    bool alive, dead;
  };
  for (const Case& c : {Case{-50, true, false}, Case{-10, false, true}, Case{-85, false, false},
                        Case{-19, false, true}, Case{-21, true, false}}) {
    for (bool isDead : {false, true}) {
      if (isDead)
        view->m_viewFlags |= CHAR_VIEW_DEAD;
      else
        view->m_viewFlags &= ~CHAR_VIEW_DEAD;
      float distance = 1e9f;
      EXPECT_EQ(view->IntersectRay({-500, 0, c.z}, {1, 0, 0}, &distance), isDead ? c.dead : c.alive)
          << c.z << (isDead ? " dead" : " alive");
    }
  }
  view->m_detailLevel = 0;
  float distance = 1e9f;
  EXPECT_FALSE(view->IntersectRay({-500, 0, -50}, {1, 0, 0}, &distance)) << "hidden by distance";
}

TEST_F(CharPresentTest, TheFilterAndTheMusicReadTheView) {
  Define(MONSTER, 0x8, 20);
  CCharData* view = Create(5, MONSTER, 3);
  ASSERT_NE(view, nullptr);
  float penalty = -1;
  EXPECT_TRUE(view->TestFilter(0x1 | 0x8, &penalty));
  EXPECT_EQ(penalty, 0.0f);
  view->m_viewFlags |= CHAR_VIEW_DEAD;
  EXPECT_TRUE(view->TestFilter(0x1 | 0x8 | 0x4000000, &penalty)) << "class flag 0x8";
  EXPECT_EQ(penalty, 1.0f);
  // The battle music weighs the shown level and the view flags.
  u32 level = 0, flags = 0;
  view->m_viewFlags |= CHAR_VIEW_GLOW;
  IAvCharMusicFacts(view, &level, &flags);
  EXPECT_EQ(level, 20u);
  EXPECT_EQ(flags & AV_MUSIC_VIEW_BOSS, AV_MUSIC_VIEW_BOSS);
}

// The battle music weighs the character views themselves: three hostiles
// of level 20 against one level-20 player.
TEST_F(CharPresentTest, ThreeHostilesAgainstOnePlayerOfTheirLevel) {
  Define(MONSTER, 0, 20);
  ASSERT_NE(Create(1, MONSTER, 1, 42), nullptr);
  ASSERT_NE(AvCharFindView(1)->m_viewFlags & CHAR_VIEW_PARTY, 0u);
  AvSetCamera({0, 0, 0}, {1, 0, 0});
  AvMusicSetMapKind(1);
  struct Case {
    float distance;
    float intensity;
  };
  for (const Case& c : {Case{1000, 3.0f}, Case{1500, 0.9f}}) {
    for (u32 agent = 2; agent <= 4; ++agent) {
      if (!AvCharFindView(agent)) {
        ASSERT_NE(Create(agent, MONSTER, 3), nullptr);
      }
      Place(agent, c.distance, 0);
    }
    // The views follow their agents in the first half second; the weighing
    // runs once a second.
    AvUpdate(0.5f);
    AvUpdate(0.5f);
    AvMusicState state{};
    AvMusicGetState(&state);
    EXPECT_FLOAT_EQ(state.intensity, c.intensity) << c.distance;
  }
}

// The views start on the map the mission client has entered, whatever the
// character client last heard (here no map at all): the battle music weighs
// only on a game map.
TEST_F(CharPresentTest, TheMusicTakesTheMapKindOfTheMapContext) {
  ASSERT_EQ(CharCliGetMapKind(), CHAR_MAP_NONE) << "the character client has heard of no map";
  for (u32 kind : {AV_MAP_OUTPOST, AV_MAP_GAME}) {
    AvShutdown();
    IMissionGetState()->mapKind = kind;
    AvInit();
    AvMusicState state{};
    AvMusicGetState(&state);
    EXPECT_EQ(AvMapGetKind(), kind);
    EXPECT_EQ(state.mapKind, kind);
  }
  IMissionGetState()->mapKind = MISSION_MAPS;
}

TEST_F(CharPresentTest, AHostileAtFullHealthShowsItsBarOnlyWhenHighlighted) {
  Define(MONSTER, 0, 5);
  CCharData* view = Create(5, MONSTER, 3);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->m_bar.bar, nullptr);
  // Without a map the map kind is "none": not an outpost.
  TArray<HHandle> list;
  auto barDrawn = [&] {
    list.Clear();
    view->CollectDraw(false, 0.01f, &list);
    for (HHandle h : list)
      if (h == view->m_bar.bar)
        return true;
    return false;
  };
  AvSetCamera({0, 0, -500}, {0, 0, 0});
  EXPECT_FALSE(barDrawn());
  view->SetHovered(true);
  EXPECT_TRUE(barDrawn());
  EXPECT_EQ(view->m_bar.highlight, 1u) << "rebuilt highlighted";
  view->SetHovered(false);
  view->m_dataVisible.stats[AV_CHAR_STAT_HEALTH].value = 0.5f;
  EXPECT_TRUE(barDrawn());
  AvSetCamera({0, 0, -3500}, {0, 0, 0});
  EXPECT_FALSE(barDrawn()) << "beyond 3000 units";
}

}  // namespace

}  // namespace avcharpresent_test
