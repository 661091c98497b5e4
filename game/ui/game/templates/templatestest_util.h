// Test support of the template windows: the character, item and mission
// clients inside the real network client against the scripted game server
// (gmctltest::GmCtlTest), a small skill, profession and PvP table, and a
// template store in a folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "game/account/cli/acctstoreint.h"
#include "game/const/consttest_util.h"
#include "game/const/conststartup.h"
#include "game/mission/missionint.h"
#include "game/ui/game/gmctltest_util.h"
#include "game/ui/game/templates/templates.h"
#include "net/gamemsg/charmsg.h"

namespace templatestest {

using namespace gmctltest;
namespace fs = std::filesystem;

// Player skills 411 and 3068 of profession 1 (attribute 1), 500 a variant stored
// as 501, 502 of profession 2 (attribute 5), 503 of profession 5.
constexpr char SKILLS_TSV[] =
    "row\tid\tprofession\tattribute\tflags\tsubstitute\tplayerSkill\n"
    "411\t411\t1\t1\t0\t3433\t1\n"
    "3068\t3068\t1\t1\t0\t3433\t1\n"
    "500\t500\t1\t1\t0x400000\t501\t1\n"
    "501\t501\t1\t1\t0\t500\t1\n"
    "502\t502\t2\t5\t0\t3433\t1\n"
    "503\t503\t5\t20\t0\t3433\t1\n";
// PvP items: 5 armour of profession 1, 6 of profession 2, 7 of none (11),
// 339 of profession 1. Unlocks: 7 of profession 2, 8 of none.
constexpr char PVP_ITEMS_TSV[] =
    "row\tenabled\titemType\tprofession\tfile\n"
    "5\t1\t4\t1\t1\n"
    "6\t1\t4\t2\t1\n"
    "7\t1\t4\t11\t1\n"
    "339\t1\t4\t1\t1\n";
constexpr char PVP_UNLOCKS_TSV[] =
    "row\titemType\tprofession\n"
    "7\t4\t2\n"
    "8\t4\t11\n";
// Mission 3 an outpost, 4 a PvP map (type 4), 5 an explorable area.
constexpr char MISSIONS_TSV[] =
    "row\tchapter\ttype\tflags\n"
    "3\t1\t0\t0\n"
    "4\t1\t4\t0\n"
    "5\t1\t0\t0\n";

class TemplatesTest : public GmCtlTest {
 protected:
  void SetUp() override {
    GmCtlTest::SetUp();
    if (HasFatalFailure())
      return;
    ConstTablesReset();
    ConstTestLoad("skill", SKILLS_TSV);
    ConstTestLoad("pvpitem", PVP_ITEMS_TSV);
    ConstTestLoad("pvpunlock", PVP_UNLOCKS_TSV);
    ConstTestLoad("mission", MISSIONS_TSV);
    ConstSkillBuildTables();
    EnterWithInventory();
    CharCliMapLoaded(CHAR_MAP_OUTPOST);
    Professions(PLAYER, 1, 2, 0x6);
    SkillBar(PLAYER, {});
    InMap(3, MISSION_MAP_OUTPOST);
    m_root = fs::temp_directory_path() / ("qv_tmpl_" + std::to_string(::getpid()));
    fs::remove_all(m_root);
    fs::create_directories(m_root);
    IAccountTemplateSetUserFolder(m_root.u16string().c_str());
  }
  void TearDown() override {
    for (u32 type = 0; type < ACCOUNT_TEMPLATE_TYPES; ++type)
      AccountCliTemplateUnloadType(type);
    IAccountTemplateSetUserFolder(nullptr);
    fs::remove_all(m_root);
    IMissionGetState()->mission = MISSION_NONE;
    IMissionGetState()->mapKind = MISSION_MAPS;
    IMissionGetState()->playerFlags = 0;
    ConstTablesReset();
    GmCtlTest::TearDown();
  }
  static void InMap(u32 mission, u32 mapKind) {
    IMissionGetState()->mission = mission;
    IMissionGetState()->mapKind = mapKind;
  }
  void Professions(u32 agent, u32 primary, u32 secondary, u32 bits) {
    ASSERT_EQ(Send(CharMsgProfessions{CHARMSG_PROFESSIONS, agent, primary, secondary, bits}), 1);
  }
  void PvpCharacter() { AddPlayer(1, PLAYER, u"Ayla Storm", CHAR_PLAYER_FLAG_PVP); }
  void Attributes(u32 agent, std::vector<std::pair<u32, u32>> points) {
    CharMsgAttributes m{};
    m.id = CHARMSG_ATTRIBUTES;
    m.agent = agent;
    m.count = u32(points.size());
    for (size_t i = 0; i < points.size(); ++i)
      m.item[i] = {points[i].first, points[i].second, points[i].second, 0, 1};
    ASSERT_EQ(Send(m), 1);
  }
  void SkillBar(u32 agent, std::vector<u32> skills) {
    CharMsgSkillbar m{};
    m.id = CHARMSG_SKILLBAR;
    m.agent = agent;
    m.count = 8;
    for (size_t i = 0; i < skills.size() && i < 8; ++i)
      m.key[i] = {skills[i], 0};
    ASSERT_EQ(Send(m), 1);
  }
  void PutFile(const fs::path& rel, const std::string& text) {
    const fs::path file = m_root / rel;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  // The ids of what reached the server since the last look.
  std::vector<u32> SentIdsOnly() {
    std::vector<u32> ids;
    for (const auto& words : SentWords())
      ids.push_back(words.empty() ? 0 : words[0]);
    return ids;
  }
  // The n-th attribute of a profession.
  static u32 AttribOf(u32 profession, u32 n = 0) {
    u32 count = 0;
    const ConstAttribRow* const* rows = ConstAttribGetForProfession(profession, &count);
    EXPECT_GT(count, n);
    return n < count ? rows[n]->attribute : 0;
  }
  static AccountTemplateDataSkill Skill(u32 primary, u32 secondary = 0) {
    AccountTemplateDataSkill s{};
    s.profPrimary = primary;
    s.profSecondary = secondary;
    return s;
  }
  fs::path m_root;
};

}  // namespace templatestest
