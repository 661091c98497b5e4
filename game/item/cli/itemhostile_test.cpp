// Hostile input: runs of random received rows through the client's
// dispatch (the path the fuzz target takes), with small ids so the bag and
// item paths meet, and the clock moving between them. Nothing asserts;
// the state stays inside its bounds and its links agree.
#include <random>

#include "game/item/cli/itemtest_util.h"
#include "tools/testing/qvtest.h"

namespace {

using namespace ItemTest;

TEST_F(ItemClientTest, RandomRowsNeitherAssertNorBreakLinks) {
  std::mt19937 random(4711);
  for (u32 round = 0; round < 30000; ++round) {
    const u32 id = ITEMMSG_ASSIGN + random() % (ITEMMSG_364 - ITEMMSG_ASSIGN + 1);
    const u32 bytes = RecvRowBytes(id);
    if (bytes < 4)
      continue;
    std::vector<u8> msg(bytes);
    for (size_t i = 0; i < msg.size(); i += 4) {
      // Mostly small words so ids, slots and bag ids meet; now and then
      // anything at all.
      const u32 w = random() % 8 == 0 ? u32(random()) : u32(random() % 6);
      std::memcpy(msg.data() + i, &w, std::min<size_t>(4, msg.size() - i));
    }
    std::memcpy(msg.data(), &id, 4);
    ASSERT_EQ(IItemMsgDispatch(msg.data(), nullptr), 1);
    AgentUpdate(random() % 50);
    if (round % 256 == 0)
      TextFreeScratchBuffers();
  }
  const ItemState* s = IItemState();
  EXPECT_LE(s->items.size(), size_t(ITEM_ID_LIMIT));
  EXPECT_LE(s->pending.size(), size_t(ITEM_TRADER_ENTRIES_MAX));
  // Every item in a bag is where the bag says.
  for (const auto& item : s->items) {
    if (!item || !item->parentBag)
      continue;
    ASSERT_LT(item->slot, item->parentBag->slots.size());
    EXPECT_EQ(item->parentBag->slots[item->slot], item.get());
  }
  for (const auto& bag : s->bags) {
    if (!bag)
      continue;
    u32 count = 0;
    for (const ItemRec* item : bag->slots)
      if (item) {
        ++count;
        EXPECT_EQ(IItemFind(item->itemId), item);
      }
    EXPECT_EQ(count, bag->itemCount);
  }
}

// Every row at exactly its own size, in a buffer of that size: the handlers
// read three words for any short row and must read nothing past the message.
TEST_F(ItemClientTest, EveryRowAtItsOwnSize) {
  const GameMsgRows rows = ItemMsgRows();
  for (u32 i = 0; i < rows.recvCount; ++i) {
    std::vector<u8> msg(rows.recv[i].bytes, 0);
    std::memcpy(msg.data(), &rows.recv[i].id, 4);
    EXPECT_EQ(IItemMsgDispatch(msg.data(), nullptr), 1) << rows.recv[i].id;
  }
}

}  // namespace
