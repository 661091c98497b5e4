#include "engine/map/services/mschunk.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/map/services/msprogress.h"
#include "tools/testing/qvtest.h"

namespace {

struct ReadCase {
  const char* what;
  u32 stage;
  std::vector<u8> data;
  u32 tag;
  bool result;
  size_t cursorAfter;
  u32 size;  // outside Stripped
};

TEST(MapSubChunk, ReadChecksTagAndSizeAgainstTheEnd) {
  const ReadCase cases[] = {
      {"stripped end mark", MAP_STAGE_STRIP, {255}, 255, true, 1, 0},
      {"stripped empty chunk", MAP_STAGE_STRIP, {}, 0, false, 0, 0},
      {"stripped other tag moves on", MAP_STAGE_STRIP, {3}, 2, false, 1, 0},
      {"bloated fits", MAP_STAGE_BLOAT, {1, 2, 0, 0, 0, 9, 9}, 1, true, 5, 2},
      {"bloated fits exactly to the end", MAP_STAGE_BLOAT, {1, 0, 0, 0, 0}, 1, true, 5, 0},
      {"bloated size past the end", MAP_STAGE_BLOAT, {1, 3, 0, 0, 0, 9, 9}, 1, false, 5, 3},
      {"bloated huge size", MAP_STAGE_BLOAT, {1, 0xFF, 0xFF, 0xFF, 0xFF}, 1, false, 5, 0xFFFFFFFF},
      {"bloated short header stays", MAP_STAGE_BLOAT, {1, 0, 0, 0}, 1, false, 0, 0},
      {"raw wrong tag moves past header", MAP_STAGE_RAW, {4, 0, 0, 0, 0}, 1, false, 5, 0},
  };
  for (const ReadCase& c : cases) {
    const u8* cursor = c.data.data();
    const u8* end = c.data.data() + c.data.size();
    u32 size = 0;
    const bool sized = c.stage != MAP_STAGE_STRIP;
    EXPECT_EQ(MsChunkRead(c.stage, &cursor, end, c.tag, sized ? &size : nullptr), c.result)
        << c.what;
    EXPECT_EQ(size_t(cursor - c.data.data()), c.cursorAfter) << c.what;
    if (sized && c.cursorAfter && c.data[0] == c.tag) {
      EXPECT_EQ(size, c.size) << c.what;
    }
  }
}

TEST(MapSubChunk, ReadNextReportsTagAndSizeEvenWhenDataRunPastTheEnd) {
  const std::vector<u8> data = {7, 10, 0, 0, 0, 1};
  const u8* cursor = data.data();
  u32 tag = 0;
  u32 size = 0;
  EXPECT_FALSE(MsChunkReadNext(MAP_STAGE_BLOAT, &cursor, data.data() + data.size(), &tag, &size));
  EXPECT_EQ(tag, 7u);
  EXPECT_EQ(size, 10u);

  const std::vector<u8> skip = {1, 1, 0, 0, 0, 42, 2, 5, 0, 0, 0};
  cursor = skip.data();
  const u8* end = skip.data() + skip.size();
  EXPECT_TRUE(MsChunkSkip(MAP_STAGE_BLOAT, &cursor, end));
  EXPECT_EQ(cursor, skip.data() + 6);
  EXPECT_FALSE(MsChunkSkip(MAP_STAGE_BLOAT, &cursor, end)) << "announces 5 bytes, none follow";
  EXPECT_LE(cursor, end);
}

TEST(MapSubChunk, WriteAndFinish) {
  TArray<u8> out;
  u32 pos = 0;
  MsChunkWrite(MAP_STAGE_BLOAT, 2, 0, &pos, &out);
  EXPECT_EQ(pos, 1u);
  MsChunkFinish(MAP_STAGE_BLOAT, pos, &out);
  EXPECT_EQ(std::vector<u8>(out.Ptr(), out.Term()), (std::vector<u8>{2, 0, 0, 0, 0}));
  MsChunkWrite(MAP_STAGE_RAW, 3, 0, &pos, &out);
  EXPECT_EQ(pos, 6u);
  MsPut8(&out, 1);
  MsPut16(&out, 2);
  MsChunkFinish(MAP_STAGE_RAW, pos, &out);
  MsChunkWrite(MAP_STAGE_STRIP, 255, 0, nullptr, &out);
  EXPECT_EQ(std::vector<u8>(out.Ptr(), out.Term()),
            (std::vector<u8>{2, 0, 0, 0, 0, 3, 3, 0, 0, 0, 1, 2, 0, 255}));

  EXPECT_ASSERT(MsChunkWrite(MAP_STAGE_BLOAT, 256, 0, nullptr, &out), "tag < 256");
  EXPECT_ASSERT(MsChunkFinish(MAP_STAGE_STRIP, 0, &out), "stage != MAP_STAGE_STRIP");
  const u8* cursor = out.Ptr();
  u32 size = 0;
  EXPECT_ASSERT(MsChunkRead(MAP_STAGE_STRIP, &cursor, out.Term(), 2, &size), "bytes == NULL");
}

TEST(MapSubChunk, CursorTakeNeverPassesTheEnd) {
  const u8 data[4] = {1, 2, 3, 4};
  const u8* cursor = data;
  EXPECT_EQ(MsCursorTake(&cursor, data + 4, 3), data);
  EXPECT_EQ(MsCursorTake(&cursor, data + 4, 2), nullptr);
  EXPECT_EQ(cursor, data + 3);
  EXPECT_EQ(MsCursorTake(&cursor, data + 4, size_t(1) << 40), nullptr);
  u32 word = 7;
  EXPECT_FALSE(MsCursorGet32(&cursor, data + 4, &word));
  EXPECT_EQ(word, 7u);
}

std::vector<float> s_reports;
void Record(unsigned_ptr user, float fraction) {
  EXPECT_EQ(user, 77u);
  s_reports.push_back(fraction);
}

TEST(MapProgress, SiblingTasksReportTheirEnds) {
  s_reports.clear();
  MsProgress progress(&Record, 77);
  for (int i = 0; i < 4; ++i) {
    progress.PushTask(0.25f);
    progress.PopTask();
  }
  EXPECT_EQ(s_reports, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
}

TEST(MapProgress, NestedTasksAndFractions) {
  s_reports.clear();
  MsProgress progress(&Record, 77);
  progress.PushTask(0.5f);
  progress.PopTask();
  progress.PushTask(0.5f);
  progress.SetFraction(0.0f);  // the pushed task's start
  progress.PushTask(0.5f);     // half of (0.5, 1.0)
  progress.SetFraction(0.5f);
  progress.PopTask();
  progress.PopTask();
  EXPECT_EQ(s_reports, (std::vector<float>{0.5f, 0.5f, 0.625f, 0.75f, 1.0f}));
  EXPECT_ASSERT(progress.PopTask(), "m_tasks.Count() > 1");
  EXPECT_ASSERT(progress.PushTask(1.5f), "cost <= 1.0f");
}

}  // namespace
