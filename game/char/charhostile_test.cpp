// Hostile input: runs of random received rows through the client's
// dispatch (the path the fuzz target takes), with character agents made
// and the clock moving between them. Nothing asserts; the state stays
// inside its bounds.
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
    const u32 id = CHARMSG_PLAYER + random() % (CHARMSG_BITS - CHARMSG_PLAYER + 1);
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
}

}  // namespace
