// The sound cache and the categories.

#include "engine/sound/sndcache.h"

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
  SndSetCacheBudgetBytes(1);
  HSound a = SndPlay(u"/snd/a.mp3", SND_TYPE_EFFECT | SND_FLAG_LOOPING);
  HSound b = SndPlay(u"/snd/b.mp3", SND_TYPE_EFFECT | SND_FLAG_LOOPING);
  Run(100);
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

}  // namespace
