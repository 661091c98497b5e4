// Agent sounds: impact choice and the crowd layer, footsteps, surfaces,
// model keys, whooshes and cues, on real models and the sound system.
#include "game/agentview/avsound.h"

#include <map>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/path.h"
#include "base/rtl/time.h"
#include "engine/model/mdltest_fixture.h"
#include "engine/sound/sndmain.h"
#include "game/agentview/av.h"
#include "game/agentview/avtrigger.h"
#include "tools/testing/qvlog.h"
#include "tools/testing/qvtest.h"

namespace {

struct Played {
  std::u16string name;
  u32 flags;
  Coord3f point;
  float scale;
  std::map<u32, s32> params;
  bool detached = false;
  bool closed = false;
};

std::vector<Played> s_played;
s32 s_quality = 4;

HSound RecPlay(const char16_t* name, u32 flags, const SndVec3& p, float scale) {
  s_played.push_back({name, flags, {p.x, p.y, p.z}, scale});
  return reinterpret_cast<HSound>(uintptr_t(s_played.size()));
}
Played& Of(HSound sound) { return s_played.at(reinterpret_cast<uintptr_t>(sound) - 1); }

const AvSoundPlayer RECORDER = {
    &RecPlay,
    [](HSound s, u32 key, s32 value) { Of(s).params[key] = value; },
    [](HSound s) { Of(s).detached = true; },
    [](HSound s) { Of(s).closed = true; },
    [] { return s_quality; },
};

std::u16string Id(u32 fileId) {
  char16_t name[FILE_ID_MAX_PATH] = {};
  FileIdToName(fileId, name);
  return name;
}

class AgentSoundTest : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    s_played.clear();
    s_quality = 4;
    RandomSeed(7, 11);
    IAvTriggerReset();
    AvSoundSetPlayer(&RECORDER);
    AvSoundInit();
  }
  void TearDown() override {
    AvSoundShutdown();
    AvSoundSetPlayer(nullptr);
    IAvTriggerShutdown();
    ModelFixture::TearDown();
  }
  // A model whose dependent files are given as {key, file names}.
  HModel WithSounds(const std::vector<std::pair<u32, std::vector<std::u16string>>>& keyed) {
    MdlGeometryOut g = MdlTestGeometry({MdlTestTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})});
    MdlSkeletonOut s = MdlTestSkeleton();
    std::vector<std::u16string> paths;
    for (const auto& [key, files] : keyed)
      for (const std::u16string& f : files) {
        s.dependencies.push_back({u32(paths.size()), 0, key});
        paths.push_back(f);
      }
    const std::u16string name = u"/m/snd" + std::u16string(1, char16_t(u'a' + m_made++)) + u".mdl";
    return Create(Put(name, MdlTestFile(g, s, {MdlStringTableChunk(MDL_CHUNK_SOUND_PATHS, paths)})));
  }
  // Impacts one by one at the given clock times (seconds from now).
  u32 CrowdsAfter(u32 material, const std::vector<double>& steps) {
    u32 crowds = 0;
    for (double step : steps) {
      IAvTriggerAdvance(step);
      s_played.clear();
      AvSoundPlayImpact(nullptr, material, 1, {0, 0, 0}, 1, false, false, false);
      const u32 crowd = AvSoundCrowdFile(material);
      for (const Played& p : s_played)
        crowds += crowd && p.name == Id(crowd);
    }
    return crowds;
  }
  u32 m_made = 0;
};

TEST_F(AgentSoundTest, ImpactFileByMaterialAndBit) {
  struct Case {
    u32 material, bits, file;
  } cases[] = {
      {1, 1, 79815}, {1, 512, 79839}, {2, 2, 111855}, {4, 16, 175272},
      {6, 256, 205723}, {7, 1, 80405}, {3, 32, 111856},
  };
  for (const Case& c : cases) {
    s_played.clear();
    AvSoundPlayImpact(nullptr, c.material, c.bits, {1, 2, 3}, 0.5f, false, false, false);
    ASSERT_EQ(s_played.size(), 1u) << c.material << "/" << c.bits;
    EXPECT_EQ(s_played[0].name, Id(c.file)) << c.material << "/" << c.bits;
    EXPECT_EQ(s_played[0].flags, 0x1u);
    EXPECT_EQ(s_played[0].scale, 0.5f);
    EXPECT_TRUE(s_played[0].detached && s_played[0].closed);
    EXPECT_TRUE(s_played[0].params.empty());
  }
  s_played.clear();
  AvSoundPlayImpact(nullptr, 8, 1, {0, 0, 0}, 1, false, false, true);
  EXPECT_TRUE(s_played.empty()) << "a material past the table plays nothing";
  AvSoundPlayImpact(nullptr, 2, 4, {0, 0, 0}, 1, true, true, true);
  ASSERT_EQ(s_played.size(), 1u);
  EXPECT_EQ(s_played[0].flags, 0x2001u);
  EXPECT_EQ(s_played[0].params, (std::map<u32, s32>{{AV_SOUND_PARAM_IMPACT_A, 1},
                                                     {AV_SOUND_PARAM_IMPACT_B, 1}}));
}

TEST_F(AgentSoundTest, SeveralHitBitsChooseOneEvenly) {
  std::map<std::u16string, u32> seen;
  for (int i = 0; i < 600; ++i) {
    s_played.clear();
    AvSoundPlayImpact(nullptr, 1, 0x28, {0, 0, 0}, 1, false, false, false);
    for (const Played& p : s_played)
      ++seen[p.name];  // material 1 has no crowd sound
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NEAR(seen[Id(79828)], 300, 60) << "bit 8";
  EXPECT_NEAR(seen[Id(89729)], 300, 60) << "bit 32";
  QvLogCapture log;
  s_played.clear();
  AvSoundPlayImpact(nullptr, 1, 0, {0, 0, 0}, 1, false, false, false);
  EXPECT_TRUE(s_played.empty());
  EXPECT_EQ(log.Take(), std::vector<std::string>{"Impact sound without a hit kind (material 1)"});
}

TEST_F(AgentSoundTest, ModelImpactKeysInOrderThenMaterialThree) {
  // Bit 4 (position 2): keys 0x3002959E, then 0x314AC299, then the common key.
  struct Case {
    const char* what;
    std::vector<std::pair<u32, std::vector<std::u16string>>> sounds;
    std::u16string expected;
  } cases[] = {
      {"first key", {{0x3002959E, {u"first.wav"}}, {0x314AC299, {u"second.wav"}}}, u"first.wav"},
      {"second key", {{0x314AC299, {u"second.wav"}}, {0x371374D6, {u"common.wav"}}}, u"second.wav"},
      {"common key", {{0x371374D6, {u"common.wav"}}}, u"common.wav"},
      {"none: material 3", {{0x1234, {u"other.wav"}}}, Id(78981)},
  };
  for (const Case& c : cases) {
    HModel model = WithSounds(c.sounds);
    s_played.clear();
    AvSoundPlayImpact(model, 0, 4, {0, 0, 0}, 1, false, false, false);
    ASSERT_EQ(s_played.size(), 1u) << c.what;
    EXPECT_EQ(s_played[0].name, c.expected) << c.what;
  }
  s_played.clear();
  AvSoundPlayImpact(nullptr, 0, 1, {0, 0, 0}, 1, false, false, false);
  ASSERT_EQ(s_played.size(), 1u);
  EXPECT_EQ(s_played[0].name, Id(78959)) << "no model: material 3 too";
}

TEST_F(AgentSoundTest, CrowdLayerAfterSixteenImpactsAndResetAfterTwelveQuietSeconds) {
  // Sixteen impacts within 6 s: the fifteen first never start the crowd.
  std::vector<double> steps(15, 0.35);
  EXPECT_EQ(CrowdsAfter(2, steps), 0u);
  EXPECT_EQ(AvSoundGetImpactWindow().total, 15u);
  // From the sixteenth on, about one call in six plays it.
  const u32 crowds = CrowdsAfter(2, std::vector<double>(600, 0.0));
  EXPECT_NEAR(crowds, 100, 35);
  // Materials without a crowd sound never play one.
  EXPECT_EQ(CrowdsAfter(1, std::vector<double>(60, 0.0)), 0u);
  // Twelve quiet seconds: counted from 0 again.
  CrowdsAfter(2, {12.0});
  EXPECT_EQ(AvSoundGetImpactWindow().total, 1u);
}

TEST_F(AgentSoundTest, ImpactWindowSlidesByWholeBuckets) {
  struct Step {
    double after;
    u32 total;
  } steps[] = {
      {0.0, 1}, {1.0, 2}, {1.0, 3}, {2.0, 4},  // t = 4.0: bucket 2 of 0..3
      {2.0, 3},   // t = 6.0, bucket 4: one slide drops bucket 0 (two impacts)
      {3.0, 2},   // t = 9.0: two more slides drop the impacts of t = 2 and 4
      {11.9, 1},  // 17.9 s past the bucket start: everything is reset
  };
  for (const Step& s : steps) {
    CrowdsAfter(3, {s.after});
    EXPECT_EQ(AvSoundGetImpactWindow().total, s.total) << "at +" << s.after;
  }
}

TEST_F(AgentSoundTest, FootstepLayersByQualityKindAndBodyFlags) {
  struct Case {
    s32 quality;
    bool loud;
    u32 kind, body, file;  // 0: nothing
  } cases[] = {
      {0, true, 1, 0x20, 0},       {1, false, 1, 0x20, 0},      {1, true, 1, 0x20, 230128},
      {2, false, 0, 0x20, 230139}, {4, false, 1, 0x2, 230029},  {4, false, 1, 0x200, 230095},
      {4, false, 0, 0x40, 230073}, {4, false, 0, 0x22, 230139}, {4, false, 1, 0x1, 0},
      {4, false, 2, 0x20, 0},
  };
  for (const Case& c : cases) {
    s_quality = c.quality;
    s_played.clear();
    AvSoundPlayFootstepLayer(c.kind, c.body, {0, 0, 0}, c.loud);
    if (!c.file) {
      EXPECT_TRUE(s_played.empty()) << c.quality << " " << c.kind << " " << c.body;
      continue;
    }
    ASSERT_EQ(s_played.size(), 1u) << c.quality << " " << c.kind << " " << c.body;
    EXPECT_EQ(s_played[0].name, Id(c.file));
    EXPECT_EQ(s_played[0].flags, c.loud ? 0x2041u : 0x41u);
  }
}

TEST_F(AgentSoundTest, SurfaceSoundsFromTheModel) {
  const u32 key = AvSoundSurfaceKey(1, 0, 3);  // step 0 counts as 2
  EXPECT_EQ(key, AvSoundSurfaceKey(1, 2, 3));
  EXPECT_EQ(AvSoundSurfaceKey(0, 1, 1), 0x5F700000u) << "the first entry";
  EXPECT_EQ(AvSoundSurfaceKey(1, 10, 12), 0x5F700000u + 239) << "the last entry";
  EXPECT_EQ(AvSoundSurfaceKey(0, 11, 12), 0u) << "past the table";
  HModel model = WithSounds({{key, {u"grass1.wav", u"grass2.wav"}}});
  std::map<std::u16string, u32> seen;
  for (int i = 0; i < 100; ++i) {
    s_played.clear();
    AvSoundPlaySurface(model, 1, 0, 3, {0, 0, 0}, false);
    ASSERT_EQ(s_played.size(), 1u);
    ++seen[s_played[0].name];
  }
  EXPECT_EQ(seen.size(), 2u) << "several files: a random one";
  s_played.clear();
  AvSoundPlaySurface(model, 0, 0, 3, {0, 0, 0}, true);
  AvSoundPlaySurface(model, 0, 11, 12, {0, 0, 0}, true);
  EXPECT_TRUE(s_played.empty()) << "no file for the key, and outside the table";
  AvSoundPlaySurface(model, 0, 1, 0, {0, 0, 0}, true);
  EXPECT_TRUE(s_played.empty()) << "surface 0: off the terrain";
}

TEST_F(AgentSoundTest, ModelKeySoundReturnsThePlayingSound) {
  HModel model = WithSounds({{0x9D240AA8, {u"swing.wav"}}});
  EXPECT_EQ(AvSoundPlayModelKey(nullptr, 2, {0, 0, 0}, false), nullptr);
  EXPECT_EQ(AvSoundPlayModelKey(model, 0, {0, 0, 0}, false), nullptr);
  HSound sound = AvSoundPlayModelKey(model, 2, {4, 5, 6}, true);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(Of(sound).name, u"swing.wav");
  EXPECT_EQ(Of(sound).flags, 0x2001u);
  EXPECT_FALSE(Of(sound).closed) << "the caller owns it";
}

TEST_F(AgentSoundTest, WhooshAndCueParameters) {
  struct Case {
    float delay;
    s32 ms;
  } cases[] = {{1.0f, 780}, {0.3f, 100}, {0.0f, 100}};
  for (const Case& c : cases) {
    s_played.clear();
    AvSoundPlayWhoosh(c.delay, {0, 0, 0}, {100, 200, -10}, false);
    ASSERT_EQ(s_played.size(), 1u);
    EXPECT_EQ(s_played[0].name, Id(AV_SOUND_WHOOSH_FILE));
    EXPECT_FLOAT_EQ(s_played[0].point.x, 90);
    EXPECT_FLOAT_EQ(s_played[0].point.y, 180);
    EXPECT_FLOAT_EQ(s_played[0].point.z, -9);
    EXPECT_EQ(s_played[0].flags, 0x1u);
    EXPECT_NEAR(s_played[0].params[AV_SOUND_PARAM_WHOOSH_DELAY], c.ms, 1) << c.delay;
    EXPECT_TRUE(s_played[0].detached && s_played[0].closed);
  }
  s_played.clear();
  AvSoundPlayCue(5, 0x140, 9, {0, 0, 0}, true);
  ASSERT_EQ(s_played.size(), 1u);
  EXPECT_EQ(s_played[0].name, Id(AV_SOUND_CUE_FILE));
  EXPECT_EQ(s_played[0].flags, 0x2001u);
  EXPECT_EQ(s_played[0].params, (std::map<u32, s32>{{AV_SOUND_PARAM_CUE_A, 5},
                                                     {AV_SOUND_PARAM_CUE_C, 9},
                                                     {AV_SOUND_PARAM_CUE_BIT, 8}}));
}

TEST_F(AgentSoundTest, EffectsAndItemMaterials) {
  AvSoundPlayEffect(0, {0, 0, 0}, false);
  EXPECT_TRUE(s_played.empty()) << "the one effect has no sound";
  QvLogCapture log;
  AvSoundPlayEffect(1, {0, 0, 0}, false);
  EXPECT_TRUE(s_played.empty());
  EXPECT_EQ(log.Take(), std::vector<std::string>{"Unknown sound effect 1"});
  const std::pair<u32, u32> materials[] = {{3, 9},   {4, 12}, {5, 13}, {6, 8},  {7, 10},
                                           {13, 10}, {8, 14}, {11, 11}, {0, 3}, {99, 3}};
  for (auto [type, material] : materials)
    EXPECT_EQ(AvSoundMaterialOfItemType(type), material) << type;
}

TEST_F(AgentSoundTest, PickModelFileLeavesTheScratchListEmpty) {
  HModel model = WithSounds({{0x77, {u"a.wav", u"b.wav", u"c.wav"}}});
  std::u16string file;
  EXPECT_TRUE(AvSoundPickModelFile(model, 0x77, &file));
  EXPECT_FALSE(file.empty());
  EXPECT_FALSE(AvSoundPickModelFile(model, 0x78, &file));
  EXPECT_TRUE(file.empty());
  EXPECT_FALSE(AvSoundPickModelFile(nullptr, 0x77, &file));
  EXPECT_TRUE(AvSoundPickModelFile(model, 0x77, &file)) << "the list was emptied";
}

// Through the sound system itself (the mute device, no sound files): every
// kind of sound asks the sound system for the files the recorder hears, the
// handles of handleless sounds are let go at once, and the one handle given
// to the caller is live until it is closed.
TEST_F(AgentSoundTest, ThroughTheSoundSystem) {
  HModel model = WithSounds({{0x9D240AA8, {u"swing.wav"}}});
  HSound kept = nullptr;
  auto playAll = [&] {
    RandomSeed(7, 11);
    IAvTriggerReset();
    AvSoundPlayImpact(model, 0, 3, {0, 0, 0}, 1, true, true, true);
    AvSoundPlayImpact(nullptr, 2, 4, {0, 0, 0}, 1, true, true, true);
    AvSoundPlayWhoosh(0.5f, {0, 0, 0}, {10, 0, 0}, false);
    AvSoundPlayCue(1, 2, 3, {0, 0, 0}, false);
    AvSoundPlayFootstepLayer(1, 0x20, {0, 0, 0}, true);
    kept = AvSoundPlayModelKey(model, 2, {0, 0, 0}, false);
  };
  playAll();
  std::vector<std::string> heard;
  for (const Played& p : s_played) {
    CFileRefName ref;  // how the sound system names a file in its log
    FileRefName(&ref, p.name.c_str());
    const std::u16string name = ref.Get();
    heard.push_back("Sound '" + std::string(name.begin(), name.end()) + "' not found");
  }
  ASSERT_GE(heard.size(), 5u);

  AvSoundSetPlayer(nullptr);
  SndSetDeviceType(SND_DEVICE_MUTE);
  SndInitialize(1);
  const u32 handles = HandleGetAllocCount();
  QvLogCapture log;
  playAll();
  EXPECT_EQ(log.Take(), heard);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(HandleGetAllocCount(), handles + 1) << "only the caller's handle is left";
  HandleClose(kept);
  EXPECT_EQ(HandleGetAllocCount(), handles);
  SndShutdown();
  SndSetDeviceType(SND_DEVICE_AUTO);
}

}  // namespace
