// The skill texts decoded with a small set of words, the category table,
// quarters, and, over the real character and mission clients, attribute
// levels, availability on a map and hot-key use.
#include "game/ui/game/gmskhelpers.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/text/strfile.h"
#include "engine/text/text.h"
#include "engine/text/text_testutil.h"
#include "game/char/chartest_util.h"
#include "game/const/consttest_util.h"
#include "game/mission/missiontest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/game/controls/gmctlsklisttest_util.h"
#include "net/gamemsg/agentmsg.h"
#include "net/gamemsg/charmsg.h"

namespace gmskhelpers_test {

// The preference store from its defaults, as the client starts it.
void StartPrefs() {
  IPref::ResetForTests();
  ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
  PrefInitialize();
}
void StopPrefs() {
  IPref::ResetForTests();
  ParamReset();
}

constexpr u32 STRINGS_PER_FILE = 1024;
constexpr u32 STRING_FILES = 96;

// Words for the texts the descriptions are made of.
constexpr const char* WORDS =
    "1 =\n"
    "3 = (unknown)\n"
    "4 = %num1%\n"
    "8 = %str1%\n"
    "859 = %num1%..%num2%\n"
    "876 = %str1%. %str2% [%str3%]\n"
    "877 = %str1% [%str2%]\n"
    "878 = %str1%\n"
    "97702 = Title: %str1%\n"
    "948 = Spell\n"
    "949 = Elite Spell\n"
    "64890 = Half Range Spell\n"
    "71977 = Elite Half Range Spell\n"
    "64891 = Touch Spell\n"
    "3517 = Fire Magic\n"
    "3761 = Sunspear\n"
    "5001 = Deals %str1% damage for %str2% seconds.\n"
    "5002 = Hits for %str1%, lasts %str2%.\n";

// The text engine with WORDS in English, one thread context per test.
class SkillTextTest : public TextTest::CTextTest {
 protected:
  void SetUp() override {
    StartPrefs();
    CTextTest::SetUp();
    m_context->notInteractive = 0;
    TextSetDownloadFunc(nullptr, STRINGS_PER_FILE);
    TextStrFileStrings strings;
    std::string error;
    ASSERT_TRUE(TextStrFileParseSource(WORDS, &strings, &error)) << error;
    for (u32 slot = 0; slot < STRING_FILES; ++slot) {
      m_files[slot] = u"/str/en/" + std::u16string(1, char16_t(u'A' + slot / 26)) +
                      std::u16string(1, char16_t(u'a' + slot % 26));
      m_filePtrs[slot] = m_files[slot].c_str();
      m_io.m_disk[m_files[slot]] =
          TextStrFileBuild(strings, slot * STRINGS_PER_FILE, STRINGS_PER_FILE);
    }
    TextSetLanguageFiles(0, STRING_FILES, m_filePtrs);
    TextSetLanguage(0);
    ConstTablesReset();
    // Skill 5: type 4 (a spell), fire magic (attribute 17 names text 3517),
    // half range; damage scales, the duration does not. Skill 6: a titled
    // elite spell. Skill 7: of type 17 (no category line) and no attribute.
    ConstTestLoad("skill",
                  "row\tid\ttype\tflags\tattribute\ttitle\tvalueA0\tvalueA15\tvalueB0\tvalueB15"
                  "\tconcise\tdescription\n"
                  "5\t5\t4\t0x8\t17\t48\t10\t30\t5\t5\t5002\t5001\n"
                  "6\t6\t4\t0xC\t51\t1\t0\t15\t3\t3\t5002\t5001\n"
                  "7\t7\t17\t0\t51\t48\t1\t1\t2\t2\t5002\t5001\n");
    ConstTestLoad("title", "row\tid\tname\ttiers\n1\t1\t3761\t1;100;0;0\n");
  }
  void TearDown() override {
    ConstTablesReset();
    CTextTest::TearDown();
    StopPrefs();
  }
  // The text decoded once every string file it names has been read.
  std::u16string Show(const std::u16string& coded) {
    const size_t before = m_results.results.size();
    TextDecode(coded.c_str(), TextTest::Collect, 7);
    for (u32 round = 0; round < 16 && m_results.results.size() == before; ++round)
      Settle();
    EXPECT_EQ(m_results.results.size(), before + 1);
    return m_results.results.size() > before ? m_results.results.back().second : u"<none>";
  }

  std::u16string m_files[STRING_FILES];
  const char16_t* m_filePtrs[STRING_FILES] = {};
};

TEST_F(SkillTextTest, ValueRangesAreGreenOnlyWhenTheyScale) {
  struct Case {
    u32 low, high;
    s32 value0, value15;
    std::u16string shown;
  } cases[] = {
      {0, 12, 10, 30, u"<c=#8fff8f>10..26</c>"},
      {0, 15, 10, 30, u"<c=#8fff8f>10..30</c>"},
      {7, 7, 10, 30, u"<c=#8fff8f>19</c>"},  // one level: one number, still green
      {0, 12, 5, 5, u"5"},
      {0, 12, 30, 10, u"<c=#8fff8f>30..14</c>"},  // falling with the attribute
  };
  for (const Case& c : cases)
    EXPECT_EQ(Show(GmSkFormatValueRange(c.low, c.high, c.value0, c.value15)), c.shown)
        << c.low << ".." << c.high << " of " << c.value0 << ", " << c.value15;
}

TEST_F(SkillTextTest, DescriptionsInBothFormsWithCategoryAndAttribute) {
  struct Case {
    u32 skill, low, high, concise, preference;
    std::u16string shown;
  } cases[] = {
      {5, 0, 12, 0, 0, u"Spell. Deals <c=#8fff8f>10..26</c> damage for 5 seconds. [Fire Magic]"},
      // The category's half-range variant follows the preference, not the
      // form asked for.
      {5, 0, 12, 1, 0, u"Spell. Hits for <c=#8fff8f>10..26</c>, lasts 5. [Fire Magic]"},
      {5, 0, 12, 0, 1,
       u"Half Range Spell. Deals <c=#8fff8f>10..26</c> damage for 5 seconds. [Fire Magic]"},
      {6, 15, 15, 0, 1, u"Elite Half Range Spell. Deals <c=#8fff8f>15</c> damage for 3 seconds. "
                        u"[Title: Sunspear]"},
      {7, 0, 12, 1, 1, u"Hits for 1, lasts 2. []"},
  };
  for (const Case& c : cases) {
    IPref::SetFlag(GM_PREF_SKILL_CONCISE, c.preference, false);
    EXPECT_EQ(Show(GmSkillDescriptionText(c.skill, c.low, c.high, c.concise)), c.shown)
        << "skill " << c.skill << " concise " << c.concise << " preference " << c.preference;
  }
}

TEST_F(SkillTextTest, DescriptionForTheWholeRangeOrOneLevelFollowsThePreference) {
  IPref::SetFlag(GM_PREF_SKILL_CONCISE, 1, false);
  EXPECT_EQ(Show(GmSkGetDescriptionText(5)),
            u"Half Range Spell. Hits for <c=#8fff8f>10..26</c>, lasts 5. [Fire Magic]");
  // A titled skill's range reaches level 15.
  EXPECT_EQ(Show(GmSkGetDescriptionText(6)),
            u"Elite Half Range Spell. Hits for <c=#8fff8f>0..15</c>, lasts 3. [Title: Sunspear]");
  IPref::SetFlag(GM_PREF_SKILL_CONCISE, 0, false);
  EXPECT_EQ(Show(GmSkGetDescriptionTextFor(5, 3)),
            u"Spell. Deals <c=#8fff8f>14</c> damage for 5 seconds. [Fire Magic]");
  // The plain category leaves out elite and range whatever the preference.
  IPref::SetFlag(GM_PREF_SKILL_CONCISE, 1, false);
  EXPECT_EQ(Show(GmSkGetCategoryText(6)), u"Spell");
  EXPECT_EQ(Show(GmSkGetAttributeText(5)), u"Fire Magic");
  EXPECT_EQ(Show(GmSkGetAttributeText(6)), u"");
}

TEST_F(SkillTextTest, SkillsPastTheTableShowNothing) {
  EXPECT_EQ(Show(GmSkillDescriptionText(SKILLS, 0, 12, 0)), u"");
  EXPECT_EQ(GmSkGetCategoryTextId(SKILLS + 7, 0), GM_SK_TEXT_EMPTY);
  EXPECT_TRUE(Logged("past the skill table"));
}

TEST_F(SkillTextTest, QuartersAfterTheWholePart) {
  struct Case {
    float value;
    std::u16string shown;
  } cases[] = {
      {0.0f, u""},          {0.1f, u"\u00BC"},    {1.5f, u"1\u00BD"},
      {2.75f, u"2\u00BE"},  {3.0f, u"3"},         {0.9f, u"1"},
      {0.3f, u"\u00BC"},    {1.125f, u"1\u00BC"},  {2.625f, u"2\u00BE"},  // halves up
      {-2.0f, u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Show(GmSkFormatFraction(c.value)), c.shown) << c.value;
}

// The category texts by type, variant flags and attack kind.
TEST_F(SkillTextTest, CategoryTextIds) {
  struct Case {
    u32 type, flags, want;
  } types[] = {
      {1, GM_SKILLFLAG_ELITE, 34036},  // no elite variant
      {3, 0, 956},
      {3, GM_SKILLFLAG_ELITE, 957},
      {4, 0, 948},
      {4, GM_SKILLFLAG_HALF_RANGE, 64890},
      {4, GM_SKILLFLAG_HALF_RANGE | GM_SKILLFLAG_ELITE, 71977},
      {4, GM_SKILLFLAG_TOUCH | GM_SKILLFLAG_HALF_RANGE, 64891},  // touch first
      {4, GM_SKILLFLAG_TOUCH | GM_SKILLFLAG_ELITE, 64889},
      {5, GM_SKILLFLAG_HALF_RANGE, 64887},
      {6, 0, 950},
      {6, GM_SKILLFLAG_TYPE6_VARIANT, 92313},
      {6, GM_SKILLFLAG_TYPE6_VARIANT | GM_SKILLFLAG_ELITE, 92312},
      {7, GM_SKILLFLAG_HALF_RANGE, 82819},
      {8, GM_SKILLFLAG_HALF_RANGE, 940},  // no range variant: the plain text
      {10, GM_SKILLFLAG_TOUCH, 64895},
      {26, GM_SKILLFLAG_ELITE, 39729},
      {29, 0, 51773},
      {30, 0, GM_SK_TEXT_UNKNOWN},
      {14, 0, GM_SK_TEXT_UNKNOWN},  // attacks have a table of their own
  };
  for (const Case& c : types)
    EXPECT_EQ(GmSkGetTypeTextId(9, c.type, c.flags), c.want) << c.type << " " << c.flags;
  EXPECT_TRUE(Logged("There is no string to describe skill 9's type."));

  struct Attack {
    u32 compat, combo, flags, want;
  } attacks[] = {
      {1, 0, 0, 913},
      {2, 0, GM_SKILLFLAG_HALF_RANGE, 64883},
      {2, 0, GM_SKILLFLAG_HALF_RANGE | GM_SKILLFLAG_ELITE, 71973},
      {2, 0, GM_SKILLFLAG_TOUCH, 915},
      {64, 0, GM_SKILLFLAG_TOUCH, 71975},
      {64, 0, GM_SKILLFLAG_HALF_RANGE, 36632},
      {255, 0, GM_SKILLFLAG_ELITE, 912},
      {8, 1, 0, 927},
      {8, 3, GM_SKILLFLAG_ELITE, 926},
      {185, 2, 0, 919},
      {8, 0, 0, GM_SK_TEXT_UNKNOWN},
      {1, 1, 0, GM_SK_TEXT_UNKNOWN},
  };
  for (const Attack& a : attacks)
    EXPECT_EQ(GmSkGetAttackTextId(9, a.compat, a.combo, a.flags), a.want)
        << a.compat << " combo " << a.combo;
  EXPECT_TRUE(Logged("attackCompat flags of 0x0008. (skill 9)"));
  EXPECT_TRUE(Logged("provides combo state 1 and has attackCompat flags of 0x0001"));
}

TEST_F(SkillTextTest, CategoryOfAttacksGlobalsAndTypesWithoutALine) {
  ConstTestLoad("skill",
                "row\tid\ttype\tflags\tprofession\ttitle\tweaponRequirements\tcombo\n"
                "1\t1\t14\t0x8\t1\t48\t2\t0\n"
                "2\t2\t22\t0x4\t2\t48\t0\t0\n"
                "3\t3\t22\t0\t5\t40\t0\t0\n"
                "4\t4\t22\t0\t5\t48\t0\t0\n"
                "5\t5\t18\t0x4\t1\t48\t0\t0\n");
  struct Case {
    u32 skill, preference, want;
  } cases[] = {
      {1, 0, 915}, {1, 1, 64883}, {2, 0, 933}, {3, 0, 73526}, {4, 0, GM_SK_TEXT_UNKNOWN},
      {5, 1, GM_SK_TEXT_EMPTY},
  };
  for (const Case& c : cases) {
    IPref::SetFlag(GM_PREF_SKILL_CONCISE, c.preference, false);
    EXPECT_EQ(GmSkGetCategoryTextId(c.skill, 0), c.want) << c.skill;
  }
  EXPECT_TRUE(Logged("global skill that is associated with profession 5 and title 48. (skill 4)"));
}

// ---- over the character and mission clients ----

using namespace MissionTest;

using gmctlsklisttest::AGENT;  // the controlled character
constexpr u32 HERO_AGENT = 13;

class SkillClientTest : public gmctlsklisttest::ControlledClientTest {
 protected:
  void SetUp() override {
    StartPrefs();
    ControlledClientTest::SetUp();
    ConstTablesReset();
    // Skill 1: fire magic (17); 2: no attribute; 3: scaled by title 1; 4:
    // elite; 5 and 6: of the limited kinds; 7: elite of profession 3 with a
    // substitute (skill 8); 9 and 10: a targeted and an untargeted skill.
    ConstTestLoad("skill",
                  "row\tid\tflags\tprofession\tattribute\ttitle\tsubstitute\ttargetType\n"
                  "1\t1\t0\t1\t17\t48\t3433\t0\n"
                  "2\t2\t0\t1\t51\t48\t3433\t0\n"
                  "3\t3\t0\t1\t51\t1\t3433\t0\n"
                  "4\t4\t0x4\t5\t51\t48\t3433\t0\n"
                  "5\t5\t0x80000\t1\t51\t48\t3433\t0\n"
                  "6\t6\t0x2000000\t1\t51\t48\t3433\t0\n"
                  "7\t7\t0x400004\t3\t51\t48\t8\t0\n"
                  "9\t9\t0\t1\t51\t48\t3433\t3\n"
                  "10\t10\t0\t1\t51\t48\t3433\t0\n");
    // Title 1: tiers {unranked 0}, {rank 1 at 300}, {rank 2 at 1000}; title
    // 0's three tiers come first.
    ConstTestLoad("title",
                  "row\tid\tname\ttiers\n"
                  "0\t0\t3760\t1;100;0;0;2;500;0;0;3;2000;0;0\n"
                  "1\t1\t3761\t0;0;0;0;1;300;0;0;2;1000;0;0\n");
    // Missions: 0 an ordinary map; 1 a type-1 map whose word at byte 52 is
    // 20; 2 a type-1 map without; 3 restricting the limited kinds.
    ConstTestLoad("mission",
                  "row\ttype\tflags\tlevelHigh\n"
                  "0\t2\t0\t20\n1\t1\t0\t20\n2\t1\t0\t24\n3\t2\t0x40000\t20\n");
  }
  void TearDown() override {
    ConstTablesReset();
    ControlledClientTest::TearDown();
    StopPrefs();
  }
  void Controlled() { EnterControlled(0); }
  void Title(u32 title, u32 tier, u32 maximum) {
    ASSERT_EQ(Send(CharMsgTitle{CHARMSG_TITLE, title, 0, 0, tier, 0, 0, 0xFFFFFFFF, maximum, 0}),
              1);
  }
};

TEST_F(SkillClientTest, AttributeLevels) {
  Controlled();
  CharMsgAttributes a{};
  a.id = CHARMSG_ATTRIBUTES;
  a.agent = AGENT;
  a.count = 1;
  a.item[0] = {17, 9, 11, 0, 1};
  ASSERT_EQ(Send(a), 1);
  EXPECT_EQ(GmSkGetAttributeLevel(1, AGENT), 11u) << "the effective value";
  EXPECT_EQ(GmSkGetAttributeLevel(2, AGENT), 0u) << "no attribute";
  EXPECT_EQ(GmSkGetAttributeLevel(3, AGENT), 0u) << "a title the character does not hold";
  EXPECT_EQ(GmSkGetAttributeLevel(SKILLS, AGENT), 0u);
}

// The title's rank mapped onto 0..15: ⌊30 × tier value ÷ maximum⌋.
TEST_F(SkillClientTest, TitledSkillLevels) {
  Controlled();
  struct Case {
    u32 tier, maximum, level;
  } cases[] = {
      {4, 1000, 9},   // 30 × 300 ÷ 1000
      {5, 1000, 15},  // 30 × 1000 ÷ 1000 = 30: at most 15
      {5, 3000, 10},
      {3, 1000, 0},   // the unranked tier
      {4, 0, 0},      // no maximum
      {99, 1000, 0},  // a tier past the table
  };
  for (const Case& c : cases) {
    Title(1, c.tier, c.maximum);
    EXPECT_EQ(GmSkGetAttributeLevel(3, AGENT), c.level) << "tier " << c.tier << " of "
                                                         << c.maximum;
  }
  // A hero's titled skill has no title to scale it.
  Title(1, 5, 3000);
  ASSERT_EQ(Send(CharMsgHeroActive{CHARMSG_HERO_ACTIVE, 1, HERO_AGENT, HERO_AGENT, 1, 0,
                                   {0, 0, 0}, 0}),
            1);
  EXPECT_EQ(GmSkGetAttributeLevel(3, HERO_AGENT), 0u);
  EXPECT_EQ(GmSkGetAttributeLevel(3, AGENT), 10u);
}

TEST_F(SkillClientTest, AvailabilityOnTheMap) {
  struct Case {
    u32 mission, skill;
    bool available;
  } cases[] = {
      {0, 0, true},  {0, 4, true},  {1, 4, true},  {2, 4, false}, {2, 1, true},
      {3, 5, false}, {3, 6, false}, {3, 1, true},  {0, 5, true},  {2, SKILLS, false},
  };
  for (const Case& c : cases) {
    Enter(c.mission, 1);
    EXPECT_EQ(GmSkIsSkillAvailable(c.skill), c.available)
        << "skill " << c.skill << " on mission " << c.mission;
  }
}

TEST_F(SkillClientTest, SealedDecksAllowTheirPoolsAndTheSubstitute) {
  // Mission 0 is sealed; deck 1 holds skill 1 and the substitute 8 for
  // profession 1's pool; mission 1 is a draft.
  ConstTestLoad("skillconflict",
                "row\tkind\tduplicates\tlist\n"
                "3434\t0\t0\t1;8\n"
                "3445\t0\t0\t0\n"
                "3446\t0\t0\t1\n");
  Controlled();
  struct Case {
    u32 mission, deck, skill;
    bool available;
  } cases[] = {
      {0, 0, 2, true},   // no sealed deck in use
      {0, 1, 1, true},   // in the pool
      {0, 1, 2, false},  // outside it
      {0, 1, 7, false},  // an elite of another profession
      {1, 1, 2, true},   // a draft mission allows everything
  };
  for (const Case& c : cases) {
    Enter(c.mission, 1);
    IPref::SetValue(34, c.deck, false);
    EXPECT_EQ(GmSkIsSkillAvailable(c.skill), c.available)
        << "skill " << c.skill << " deck " << c.deck << " mission " << c.mission;
  }
}

// Hot keys through the real network client to a scripted game server.
class SkillHotKeyTest : public CharTest::CharClientTest {
 protected:
  void SetUp() override {
    CharClientTest::SetUp();
    ConstTablesReset();
    // Skill 9 takes no target, skill 10 one of type 1 (the character).
    ConstTestLoad("skill", "row\tid\ttargetType\n9\t9\t0\n10\t10\t1\n");
  }
  void TearDown() override {
    ConstTablesReset();
    CharClientTest::TearDown();
  }
  void Bar(u32 agent, std::initializer_list<std::pair<u32, u32>> keys) {
    CharMsgSkillbar bar{};
    bar.id = CHARMSG_SKILLBAR;
    bar.agent = agent;
    bar.count = CHARMSG_SKILLBAR_KEYS;
    for (const auto& [key, skill] : keys)
      bar.key[key].skill = skill;
    ASSERT_EQ(Send(bar), 1);
  }
  // The uses the server received: {hot key, target}.
  std::vector<std::pair<u32, u32>> Uses() {
    std::vector<std::pair<u32, u32>> uses;
    for (const GameSentMsg& m : Sent())
      if (m.id == CHARMSG_SEND_SKILL_USE) {
        const CharMsgSkillUse use = m.As<CharMsgSkillUse>();
        uses.push_back({use.hotKey, use.target});
      }
    return uses;
  }
};

TEST_F(SkillHotKeyTest, HotKeysUseTheirSkillOnTheFittingTarget) {
  EnterAs(AGENT);
  Bar(AGENT, {{2, 9}, {4, 10}});
  Sent();
  EXPECT_FALSE(GmSkUseHotkey(AGENT, 0)) << "an empty hot key";
  EXPECT_TRUE(GmSkUseHotkey(AGENT, 2));
  // Nothing selected: the character itself is the target that fits.
  EXPECT_TRUE(GmSkUseHotkey(AGENT, 4));
  EXPECT_EQ(Uses(), (std::vector<std::pair<u32, u32>>{{2, 0}, {4, AGENT}}));
}

}  // namespace gmskhelpers_test
