#include "engine/event/eventqueue.h"

#include <vector>

#include "tools/testing/qvtest.h"

namespace {

std::vector<u32> ReadAll(CEventQueue* queue) {
  std::vector<u32> ids;
  queue->Attach();
  u32 id, bytes;
  bool source;
  const u8* record;
  while (queue->Read(&id, &bytes, &source, &record))
    ids.push_back(id);
  queue->Detach();
  return ids;
}

TEST(EventQueue, QuitClosesTheQueueForEveryLaterAppend) {
  CEventQueue queue;
  u32 word = 1;
  EXPECT_TRUE(queue.Append(25, 4, &word));
  EXPECT_TRUE(queue.Append(6, 0, nullptr));
  EXPECT_TRUE(queue.IsClosed());
  EXPECT_FALSE(queue.Append(25, 4, &word));
  EXPECT_FALSE(queue.Append(6, 0, nullptr));
  EXPECT_EQ(ReadAll(&queue), (std::vector<u32>{25, 6}));
}

TEST(EventQueue, BlockSizes) {
  struct Case {
    u32 bytes;
    u32 blockSize;
  };
  const Case cases[] = {{4, 8192}, {8188, 8192}, {8189, 9216}, {9000, 9216}, {20000, 20480}};
  for (const Case& c : cases) {
    CEventQueue queue;
    std::vector<u8> data(c.bytes, 0xAB);
    ASSERT_TRUE(queue.Append(35, c.bytes, data.data()));
    EXPECT_EQ(queue.LastBlockSize(), c.blockSize) << c.bytes;
  }
}

TEST(EventQueue, RecordsKeepOrderAcrossBlocksAndCarryTheirSourceFlag) {
  CEventQueue queue;
  std::vector<u8> big(5000, 1);
  for (u32 i = 0; i < 10; ++i)
    ASSERT_TRUE(queue.Append(8 + i, static_cast<u32>(big.size()), big.data()));
  queue.SetMarkSource(false);
  ASSERT_TRUE(queue.Append(30, 0, nullptr));
  ASSERT_TRUE(queue.Append(31, 0, nullptr, 0, nullptr, EventSource::Set));
  queue.Attach();
  u32 id, bytes;
  bool source;
  const u8* record;
  for (u32 i = 0; i < 10; ++i) {
    ASSERT_TRUE(queue.Read(&id, &bytes, &source, &record));
    EXPECT_EQ(id, 8 + i);
    EXPECT_EQ(bytes, 5000u);
    EXPECT_TRUE(source);
    EXPECT_EQ(record[4999], 1);
  }
  ASSERT_TRUE(queue.Read(&id, &bytes, &source, &record));
  EXPECT_EQ(id, 30u);
  EXPECT_FALSE(source);
  ASSERT_TRUE(queue.Read(&id, &bytes, &source, &record));
  EXPECT_TRUE(source);
  EXPECT_FALSE(queue.Read(&id, &bytes, &source, &record));
  queue.Detach();
  EXPECT_TRUE(queue.IsEmpty());
}

TEST(EventQueue, PushedBackRecordsComeBeforeRecordsAppendedDuringThePass) {
  CEventQueue queue;
  queue.Append(1, 0, nullptr);
  queue.Append(2, 0, nullptr);
  queue.Append(3, 0, nullptr);
  queue.Attach();
  u32 id, bytes;
  bool source;
  const u8* record;
  ASSERT_TRUE(queue.Read(&id, &bytes, &source, &record));
  ASSERT_TRUE(queue.Read(&id, &bytes, &source, &record));
  EXPECT_EQ(id, 2u);
  queue.PushBack();
  queue.Append(4, 0, nullptr);  // appended while the reader holds the blocks
  queue.Detach();
  EXPECT_EQ(ReadAll(&queue), (std::vector<u32>{2, 3, 4}));
}

TEST(EventQueue, AppendChecksItsArguments) {
  CEventQueue queue;
  EXPECT_ASSERT(queue.Append(1, 4, nullptr), "!bytes || data");
  u32 word = 0;
  EXPECT_ASSERT(queue.Append(1, 4, &word, 4, nullptr), "!bytes2 || data2");
  EXPECT_ASSERT(queue.Append(0x8000, 0, nullptr), "hdr.id < SOURCE_FLAG");
}

TEST(EventQueue, RecordsTooLargeForTheCountAreRefused) {
  CEventQueue queue;
  std::vector<u8> data(0x10000);
  EXPECT_FALSE(queue.Append(35, static_cast<u32>(data.size()), data.data()));
  EXPECT_TRUE(queue.IsEmpty());
}

}  // namespace
