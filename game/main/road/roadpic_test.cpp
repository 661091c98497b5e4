#include "game/main/road/roadpic.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "engine/event/event.h"
#include "engine/event/eventrec.h"

namespace roadpic_test {

// A recording made of records: id, then the bytes (a variable record gets
// its count).
struct Recording {
  std::vector<u8> bytes;
  Recording() {
    bytes.resize(EVENT_FILE_HEADER_BYTES);
    EventWriteFileHeader(bytes.data());
  }
  Recording& Add(u32 id, std::vector<u8> data) {
    bytes.push_back(u8(id));
    if (EventRecordSize(id) == EVENT_SIZE_VARIABLE) {
      bytes.push_back(u8(data.size()));
      bytes.push_back(u8(data.size() >> 8));
    }
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
  }
  Recording& Render() { return Add(EVENT_RENDER, {1, 0, 0, 0}); }
  Recording& Key(u32 id, u32 key) {
    std::vector<u8> data(12, 0);
    std::memcpy(data.data(), &key, 4);
    return Add(id, data);
  }
};

TEST(RoadPic, MarksCountTheRendersBeforeEachMarkKeyDown) {
  Recording r;
  r.Render().Key(EVENT_KEY_DOWN, ROAD_PIC_MARK_KEY).Key(EVENT_KEY_UP, ROAD_PIC_MARK_KEY);
  r.Render().Render().Add(EVENT_POST, {1, 2, 3}).Key(EVENT_KEY_DOWN, 87);
  r.Render().Key(EVENT_KEY_DOWN, ROAD_PIC_MARK_KEY).Render();
  std::vector<u32> marks;
  std::string error;
  ASSERT_TRUE(RoadPicMarksOf(r.bytes, &marks, &error)) << error;
  EXPECT_EQ(marks, (std::vector<u32>{1, 4}));
}

TEST(RoadPic, RecordingsThatDoNotReadAreRefused) {
  struct Case {
    const char* name;
    std::vector<u8> bytes;
    const char* error;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, "not a recording"});
  Recording other;
  const u32 build = EVENT_BUILD_ID + 1;
  std::memcpy(other.bytes.data() + 4, &build, 4);
  cases.push_back({"another build", other.bytes, "a recording of build"});
  Recording cut;
  cut.Render();
  cut.bytes.pop_back();
  cases.push_back({"cut short", cut.bytes, "cut short"});
  Recording unknown;
  unknown.bytes.push_back(EVENT_IDS);
  cases.push_back({"unknown id", unknown.bytes, "record 42"});
  Recording count;
  count.bytes.push_back(EVENT_POST);
  count.bytes.push_back(9);
  cases.push_back({"a count cut short", count.bytes, "cut short"});
  for (const Case& c : cases) {
    std::vector<u32> marks;
    std::string error;
    EXPECT_FALSE(RoadPicMarksOf(c.bytes, &marks, &error)) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
}

// A bitmap of `w` x `h` pixels of `bits` bits, bottom row first unless
// `topDown`.
std::string WriteBmp(const std::string& name, u32 w, u32 h, u32 bits, bool topDown,
                     const std::vector<u32>& pixels) {
  const u32 stride = (w * (bits / 8) + 3) & ~3u;
  std::vector<u8> f(54 + stride * h, 0);
  f[0] = 'B';
  f[1] = 'M';
  const u32 offset = 54, header = 40;
  const s32 height = topDown ? -s32(h) : s32(h);
  std::memcpy(&f[10], &offset, 4);
  std::memcpy(&f[14], &header, 4);
  std::memcpy(&f[18], &w, 4);
  std::memcpy(&f[22], &height, 4);
  f[26] = 1;
  f[28] = u8(bits);
  for (u32 y = 0; y < h; ++y) {
    u8* row = &f[54 + stride * (topDown ? y : h - 1 - y)];
    for (u32 x = 0; x < w; ++x) {
      const u32 p = pixels[y * w + x];
      u8* out = row + x * (bits / 8);
      out[0] = u8(p);
      out[1] = u8(p >> 8);
      out[2] = u8(p >> 16);
    }
  }
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), f.size());
  return path;
}

TEST(RoadPic, BitmapsReadTopRowFirstEitherWayRound) {
  const std::vector<u32> want = {0xFF102030, 0xFF405060, 0xFF708090,
                                 0xFFA0B0C0, 0xFFD0E0F0, 0xFF010203};
  for (u32 bits : {24u, 32u}) {
    for (bool topDown : {false, true}) {
      const std::string path = WriteBmp("roadpic.bmp", 3, 2, bits, topDown, want);
      u32 w = 0, h = 0;
      std::vector<u32> got;
      ASSERT_TRUE(RoadPicReadBmp(path, &w, &h, &got)) << bits << " " << topDown;
      EXPECT_EQ(w, 3u);
      EXPECT_EQ(h, 2u);
      EXPECT_EQ(got, want) << bits << " " << topDown;
    }
  }
  // A file cut short or of another kind does not read.
  const std::string path = WriteBmp("roadpic-cut.bmp", 3, 2, 24, false, want);
  std::vector<u8> bytes(40, 'B');
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 40);
  u32 w = 0, h = 0;
  std::vector<u32> got;
  EXPECT_FALSE(RoadPicReadBmp(path, &w, &h, &got));
  EXPECT_FALSE(RoadPicReadBmp(::testing::TempDir() + "no-such.bmp", &w, &h, &got));
}

TEST(RoadPic, HalvingTakesTheMeanOfFourAndTheFramePathItsNumber) {
  const std::vector<u32> pixels = {0xFF000000, 0xFF040404, 0xFFFF0000, 0xFFFF0000,
                                   0xFF080808, 0xFF0C0C0C, 0xFFFF0000, 0xFFFF0000};
  std::vector<u32> half;
  RoadPicHalve(pixels, 4, 2, &half);
  EXPECT_EQ(half, (std::vector<u32>{0xFF060606, 0xFFFF0000}));
  EXPECT_EQ(RoadPicFramePath("Capture", 12), "Capture/00000012.bmp");
}

}  // namespace roadpic_test
