// Hostile input: runs of random party rows through the dispatch (the path
// the fuzz target takes) with small ids so parties, players and entries
// meet. Nothing asserts; the lists keep their bounds.
#include <random>

#include "base/rtl/propctx.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "game/party/cli/partyint.h"
#include "net/gamemsg/partymsg.h"
#include "tools/testing/qvtest.h"

namespace {

TEST(PartyHostile, RandomRowsNeitherAssertNorGrowWithoutBound) {
  PropContext* context = PropContextCreate(PROP_FLAG_INTERACTIVE);
  PropContextSet(context);
  FrameInitialize(640, 480);
  PartyCliReset();
  const GameMsgRows rows = PartyMsgRows();
  std::mt19937 random(99);
  for (u32 round = 0; round < 30000; ++round) {
    const GameMsgDesc& row = rows.recv[random() % rows.recvCount];
    std::vector<u8> msg(row.bytes);
    for (size_t i = 0; i < msg.size(); i += 4) {
      const u32 w = random() % 8 == 0 ? u32(random()) : u32(random() % 5);
      std::memcpy(msg.data() + i, &w, std::min<size_t>(4, msg.size() - i));
    }
    std::memcpy(msg.data(), &row.id, 4);
    ASSERT_EQ(IPartyMsgDispatch(msg.data(), nullptr), 1);
    if (round % 256 == 0)
      TextFreeScratchBuffers();
  }
  const PartyState* s = IPartyState();
  EXPECT_LE(s->battle.size(), size_t(PARTY_BATTLE_SLOTS));
  EXPECT_LE(s->table.size(), size_t(PARTY_ID_LIMIT));
  for (const auto& party : s->table) {
    if (!party)
      continue;
    EXPECT_LE(party->players.size(), size_t(PARTY_MEMBERS_MAX));
    EXPECT_LE(party->henchmen.size(), size_t(PARTY_MEMBERS_MAX));
    EXPECT_LE(party->heroes.size(), size_t(PARTY_MEMBERS_MAX));
  }
  PartyCliReset();
  FrameShutdown();
  PropContextSet(nullptr);
  PropContextDestroy(context);
}

// Every row at exactly its own size, in a buffer of that size: the handlers
// read three words for any short row and must read nothing past the message.
TEST(PartyHostile, EveryRowAtItsOwnSize) {
  PropContext* context = PropContextCreate(PROP_FLAG_INTERACTIVE);
  PropContextSet(context);
  FrameInitialize(640, 480);
  PartyCliReset();
  const GameMsgRows rows = PartyMsgRows();
  for (u32 i = 0; i < rows.recvCount; ++i) {
    std::vector<u8> msg(rows.recv[i].bytes, 0);
    std::memcpy(msg.data(), &rows.recv[i].id, 4);
    EXPECT_EQ(IPartyMsgDispatch(msg.data(), nullptr), 1) << rows.recv[i].id;
  }
  PartyCliReset();
  FrameShutdown();
  PropContextSet(nullptr);
  PropContextDestroy(context);
}

}  // namespace
