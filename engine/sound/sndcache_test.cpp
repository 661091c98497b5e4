// The sound cache and the categories.

#include "engine/sound/sndcache.h"

#include "base/rtl/bytes.h"
#include "engine/sound/sndinternal.h"
#include "engine/sound/sndsound.h"
#include "engine/sound/sound_testutil.h"

namespace {

TEST(SndCategory, IdsAndTheirCollisions) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"jam", "kam", true},          // j and k share a value
      {"quiet", "vuiet", true},      // q and v
      {"xylo", "zylo", true},        // x and z
      {"Ambient", "mbient", true},   // an upper-case letter adds nothing
      {"ambient", "mbient", false},
      {"abc", "abd", false},
      {"wind", "wind", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SndCategoryIdOf(c.a) == SndCategoryIdOf(c.b), c.same) << c.a << " " << c.b;
  EXPECT_EQ(SndCategoryIdOf(""), 0x30000000u);
  EXPECT_EQ(SndCategoryIdOf("b"), 0x30000001u);
  EXPECT_EQ(SndCategoryIdOf("ab"), 0x30000000u + 0 + 23 * 1);
}

class SndCacheTest : public SoundTest {
 protected:
  void LoadCategories(const char* text) {
    std::vector<u8> bytes(text, text + std::strlen(text));
    AddFile(u"/snd/cats.ini", bytes);
    SndLoadCategoryFile(u"/snd/cats.ini");
  }
};

TEST_F(SndCacheTest, LimitFollowsHeadroomWithHysteresis) {
  Start(SND_DEVICE_MUTE);
  LoadCategories("[steps]\nMinSounds=4\nMaxSounds=8\n");
  SndCategory* c = SndCategoryGet(SndCategoryIdOf("steps"));
  ASSERT_EQ(c->currentMax, 8);
  struct Case {
    float headroom;
    s32 expect;
  } cases[] = {{0.5f, 6}, {0.6f, 6}, {0.74f, 6}, {0.76f, 6}, {0.9f, 8}, {0.4f, 6},
               {0.25f, 6}, {0.0f, 4}, {0.3f, 4}, {0.6f, 6}};
  for (const Case& k : cases) {
    SndSetHeadroomForTest(k.headroom);
    SndCategoryUpdate(c);
    EXPECT_EQ(c->currentMax, k.expect) << "headroom " << k.headroom;
  }
}

TEST_F(SndCacheTest, SoloMutesTheOthersAndLongNamesAreRefused) {
  Start(SND_DEVICE_MUTE);
  LoadCategories(
      "[alone]\nSolo=1\nMaxSounds=5\nMinSounds=5\n[other]\nMaxSounds=5\nMinSounds=5\n"
      "[toolongname]\nMaxSounds=3\n[muted]\nMute=1\n");
  SndCategoryUpdateAll();
  EXPECT_EQ(SndCategoryGet(SndCategoryIdOf("alone"))->currentMax, 5);
  EXPECT_EQ(SndCategoryGet(SndCategoryIdOf("other"))->currentMax, 0);
  EXPECT_EQ(SndCategoryGet(SndCategoryIdOf("muted"))->currentMax, 0);
  EXPECT_TRUE(Contains(Log(), u"Category name 'toolongname' is longer than seven characters"));
}

TEST_F(SndCacheTest, MissingCategoryFileGivesDefaults) {
  Start(SND_DEVICE_MUTE);
  SndLoadCategoryFile(u"/snd/none.ini");
  EXPECT_TRUE(Contains(Log(), u"Sound: Failed to load category init file /snd/none.ini"));
  SndCategory* c = SndCategoryGet(0x12345);
  EXPECT_EQ(c->id, SND_CATEGORY_DEFAULT);
  EXPECT_EQ(c->minSounds, 4);
  EXPECT_EQ(c->currentMax, 8);
  EXPECT_EQ(c->maxSounds, 12);
}

TEST_F(SndCacheTest, OneEntryPerNameAndFlagClass) {
  AddFile(u"/snd/blip.mp3", SoundFixture("blip_m44.mp3"));
  Start(SND_DEVICE_MUTE);
  HSound a = SndPlay(u"/snd/blip.mp3", SND_TYPE_EFFECT);
  HSound b = SndPlay(u"/SND/BLIP.mp3", SND_TYPE_EFFECT);  // while the first loads
  EXPECT_EQ(SndCacheEntryCount(), 1u);
  HSound c = SndPlay3d(u"/snd/blip.mp3", SND_TYPE_EFFECT, {0, 10, 0}, 1.0f);
  EXPECT_EQ(SndCacheEntryCount(), 2u) << "2-D and 3-D are separate entries";
  Run(100);
  EXPECT_EQ(SndMuteSoundCount(), 2u) << "one prototype per entry; mute duplicates share it";
  EXPECT_TRUE(SndIsPlaying(a));
  EXPECT_TRUE(SndIsPlaying(b));
  for (HSound h : {a, b, c})
    HandleClose(h);
}

TEST_F(SndCacheTest, MissingFileIsLoggedAndItsSoundsDropped) {
  Start(SND_DEVICE_MUTE);
  HSound h = SndPlay(u"/snd/missing.mp3", SND_TYPE_EFFECT);
  Run(20);
  EXPECT_FALSE(SndIsPlaying(h));
  EXPECT_TRUE(Contains(Log(), u"Sound '/snd/missing.mp3' not found"));
  HandleClose(h);
  char16_t id[3];
  FileIdToName(0x1234, id);
  HSound byId = SndPlay(id, SND_TYPE_EFFECT);
  EXPECT_TRUE(Contains(Log(), u"Sound '0x001234' not found"));
  HandleClose(byId);
}

TEST_F(SndCacheTest, TrimForgetsOnlyEntriesWithoutSounds) {
  AddFile(u"/snd/a.mp3", SoundFixture("blip_m44.mp3"));
  AddFile(u"/snd/b.mp3", SoundFixture("blip_m44.mp3"));
  Start(SND_DEVICE_MUTE);
  HSound a = SndPlay(u"/snd/a.mp3", SND_TYPE_EFFECT | SND_FLAG_LOOPING);
  HSound b = SndPlay(u"/snd/b.mp3", SND_TYPE_EFFECT | SND_FLAG_LOOPING);
  Run(100);
  ASSERT_TRUE(SndIsPlaying(a));
  ASSERT_TRUE(SndIsPlaying(b));
  // A sound larger than the budget is never decoded; a smaller budget
  // afterwards leaves the cache over it.
  SndSetCacheBudgetBytes(1);
  Run(10);
  EXPECT_EQ(SndCacheEntryCount(), 2u) << "over budget, but every entry has a sound";
  HandleClose(a);
  Run(10);
  EXPECT_EQ(SndCacheEntryCount(), 1u);
  HandleClose(b);
  Run(10);
  EXPECT_EQ(SndCacheEntryCount(), 0u);
  EXPECT_EQ(SndCacheBytes(), 0u);
}

TEST_F(SndCacheTest, QuietTypeIsNotDecoded) {
  AddFile(u"/snd/a.mp3", SoundFixture("blip_m44.mp3"));
  Start(SND_DEVICE_MUTE);
  SndSetTypeVolume(SND_TYPE_EFFECT, 0.005f);
  HSound h = SndPlay(u"/snd/a.mp3", SND_TYPE_EFFECT);
  Run(50);
  EXPECT_FALSE(SndIsPlaying(h));
  HandleClose(h);
  HSound dialog = SndPlay(u"/snd/a.mp3", SND_TYPE_DIALOG);
  Run(50);
  EXPECT_TRUE(SndIsPlaying(dialog)) << "dialog is always decoded";
  HandleClose(dialog);
}

// Sound files that would take more memory than the cache allows, or give
// nothing: each is refused with a log line naming it, plays nothing and is
// charged nothing; a sound within the budget is charged its PCM. The long
// sound is above the stream threshold, but its trims make a looping or
// timed play decode it whole.
TEST_F(SndCacheTest, SoundsPastTheBudgetAreRefused) {
  auto withTrims = [](std::vector<u8> data, u32 lead, u32 trail) {
    std::vector<u8> out(11 + data.size());
    out[0] = 'A';
    out[1] = 'M';
    out[2] = 'P';
    BytePut32(&out[3], lead);
    BytePut32(&out[7], trail);
    std::copy(data.begin(), data.end(), out.begin() + 11);
    return out;
  };
  const std::vector<u8> tone = SoundFixture("tone1k_m44.mp3");  // 1 s, mono
  std::vector<u8> long16;  // 16 s: about 1.4 MB of PCM
  for (int i = 0; i < 16; ++i)
    long16.insert(long16.end(), tone.begin(), tone.end());
  const std::vector<u8> longTrimmed = withTrims(long16, 1105, 100);
  ASSERT_GT(longTrimmed.size(), SND_STREAM_THRESHOLD);
  const std::vector<u8> blip = SoundFixture("blip_m44.mp3");
  struct Case {
    const char16_t* name;
    const std::vector<u8> data;
    u32 flags;
    u32 budget;
    bool plays;
    bool refused;  // logged as past the budget
  };
  const Case cases[] = {
      {u"/snd/long_loop.mp3", longTrimmed, SND_FLAG_LOOPING, 1u << 20, false, true},
      {u"/snd/long_timed.mp3", longTrimmed, SND_FLAG_TIMED, 1u << 20, false, true},
      {u"/snd/short.mp3", blip, 0, 1000, false, true},
      {u"/snd/long_fits.mp3", longTrimmed, SND_FLAG_LOOPING, 4u << 20, true, false},
      {u"/snd/trims_past_end.mp3", withTrims(blip, 0xFFFFFFF0u, 0), 0, 1u << 20, false, false},
  };
  for (const Case& c : cases)
    AddFile(c.name, c.data);
  Start(SND_DEVICE_MUTE);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    SndSetCacheBudgetBytes(c.budget);
    Log();
    HSound h = SndPlay(c.name, SND_TYPE_EFFECT | c.flags);
    Run(3000);  // the whole decode takes well under a second
    EXPECT_EQ(SndIsPlaying(h), c.plays);
    const std::u16string log = Log();
    EXPECT_EQ(Contains(log, u"Sound '" + std::u16string(c.name) +
                                u"' decodes to more than the cache budget"),
              c.refused)
        << std::string(log.begin(), log.end());
    if (c.plays) {
      EXPECT_GT(SndCacheBytes(), 1u << 20) << "charged its PCM";
      EXPECT_LE(SndCacheBytes(), c.budget);
    } else {
      EXPECT_EQ(SndCacheBytes(), 0u);
    }
    HandleClose(h);
    SndSetCacheBudgetBytes(0);
    Run(20);  // forgets the entry
    EXPECT_EQ(SndCacheEntryCount(), 0u);
  }
}

}  // namespace
