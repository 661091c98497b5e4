// Hostile input: runs of random received rows through the client's
// dispatch (the path the fuzz target takes), with character agents made
// and the clock moving between them. Nothing asserts; the state stays
// inside its bounds.
#include <cmath>
#include <random>

#include "game/char/charint.h"
#include "game/char/chartest_util.h"
#include "tools/testing/qvtest.h"

namespace {

using namespace CharTest;

u32 RowBytes(u32 id) {
  const GameMsgRows rows = CharMsgRows();
  for (u32 i = 0; i < rows.recvCount; ++i)
    if (rows.recv[i].id == id)
      return rows.recv[i].bytes;
  return 0;
}

TEST_F(CharClientTest, RandomRowsNeitherAssertNorGrowWithoutBound) {
  CharCliMapLoaded(CHAR_MAP_GAME);
  std::mt19937 random(4711);
  for (u32 round = 0; round < 20000; ++round) {
    const GameMsgRows rows = CharMsgRows();
    const u32 id = rows.recv[random() % rows.recvCount].id;
    std::vector<u8> msg(RowBytes(id));
    ASSERT_GE(msg.size(), 4u);
    for (u8& b : msg)
      b = u8(random() % 4 == 0 ? random() : random() % 3);  // small values reach the checks
    std::memcpy(msg.data(), &id, 4);
    ASSERT_EQ(ICharMsgDispatch(msg.data(), nullptr), 1);
    if (id == CHARMSG_CHAR_AGENT && round % 3 == 0) {
      u32 agent;
      std::memcpy(&agent, msg.data() + 4, 4);
      if (agent && agent <= AGENT_ID_MAX) {
        ASSERT_EQ(Send(AgentMsgAdd{AGENT_ADD, agent, AGENT_KIND_CHARACTER, CHAR_CLASS_MONSTER + 1,
                                   {0, 0, 0}, {1, 0}, 0.0f, 0}),
                  1);
      }
    }
    AgentUpdate(random() % 50);
    if (round % 256 == 0)
      TextFreeScratchBuffers();
  }
  const CharState* state = ICharGetState();
  EXPECT_LE(state->players.size(), 0xFFFFu);
  EXPECT_LE(state->characters.size(), size_t(AGENT_ID_MAX));
  for (const auto& [agent, attributes] : state->attributes)
    EXPECT_LE(attributes.rows.size(), size_t(CHAR_ATTRIBUTES));
  EXPECT_LE(state->ownedSkills.size(), size_t(SKILLS));
  EXPECT_LE(state->henchmen.size(), size_t(AGENT_ID_MAX));
  EXPECT_LE(state->charPrefs.size(), size_t(CHAR_PREFS_BYTES));
  // Progress, heroes, quests, dialogues and vendors: the getters walk what
  // arrived, and the state keeps its bounds.
  u32 iterator = 0;
  while (const CharHeroData* data = CharCliHeroEnumData(&iterator))
    EXPECT_EQ(CharCliHeroGetData(data->hero), data);
  iterator = 0;
  while (const CharActiveHero* hero = CharCliHeroEnumActive(&iterator))
    EXPECT_EQ(CharCliHeroFindByAgent(hero->agent), hero);
  iterator = 0;
  CharPetInfo pet{};
  for (u32 agent; (agent = CharCliPetFind(&iterator)) != 0;)
    EXPECT_TRUE(CharCliPetGetInfo(agent, &pet));
  iterator = 0;
  CharQuestText quest{};
  for (u32 q; (q = CharCliChallengeEnum(&iterator)) != CHAR_QUEST_NONE;)
    EXPECT_TRUE(CharCliChallengeGetText(q, &quest) && (!*quest.name || TextValidateCoded(quest.name)));
  u32 index = 0;
  MapMarker marker{};
  while (CharCliMarkerEnum(&index, &marker))
    EXPECT_TRUE(std::isfinite(marker.x) && std::isfinite(marker.y));
  index = 0;
  CharNoticeLine line{};
  while (CharCliEnumNoticeLines(&index, &line))
    EXPECT_TRUE(!*line.text || TextValidateCoded(line.text));
  const CharProgress& progress = state->progress;
  EXPECT_LE(progress.titles.size(), size_t(TITLES));
  EXPECT_EQ(progress.explored.size(), size_t(progress.dims[0] / 32 * progress.dims[1]));
  EXPECT_LE(progress.notices.size(), size_t(CHAR_NOTICE_LINES));
  EXPECT_LE(progress.scores.size(), size_t(CHAR_SCORE_TEAMS));
  for (const CharScoreTeam& team : progress.scores)
    for (const std::vector<u8>& series : team.samples)
      EXPECT_LE(series.size(), size_t(CHAR_SCORE_SAMPLES));
  EXPECT_LE(state->heroes.data.size(), size_t(CHAR_HERO_LAST));
  EXPECT_LE(state->heroes.active.size(), size_t(CHAR_HERO_LAST));
  EXPECT_LE(state->heroes.pets.size(), 64u);
  EXPECT_LE(state->quests.log.size(), size_t(CHAR_QUESTS));
  EXPECT_LE(state->quests.objectives.size(), size_t(CHAR_OBJECTIVES));
  EXPECT_LE(state->vendor.dialog.words.size(), size_t(CHAR_DIALOG_CHARS));
  EXPECT_LE(state->vendor.offers.size(), size_t(CHAR_VENDOR_SERVICES));
}

}  // namespace
