// The map's ambient sound: the chunk reader, the two channels' mixing, fades
// and limits, and the chunk through the map pipeline.
#include "engine/map/sound/mapsound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/map/maptest_util.h"
#include "tools/mapwrite/soundwrite.h"
#include "tools/testing/qvtest.h"

namespace mapsound_test {

namespace {

using namespace MapTest;

constexpr u32 FILE_ID = 0x10;

// Records what the mixers ask of the sound system. Handles are numbers;
// names listed in `failing` do not start.
struct Recorder {
  struct Playing {
    std::u16string name;
    u32 flags;
    float volume = -1.0f;
  };
  std::map<uintptr_t, Playing> playing;               // by handle
  std::vector<std::pair<std::u16string, u32>> stops;  // name, fade
  std::vector<std::u16string> failing;
  uintptr_t next = 1;
  u32 closes = 0;

  // The volume of the sound playing under this name, or -1.
  float Volume(const std::u16string& name) const {
    for (const auto& [h, p] : playing)
      if (p.name == name)
        return p.volume;
    return -1.0f;
  }
  u32 Flags(const std::u16string& name) const {
    for (const auto& [h, p] : playing)
      if (p.name == name)
        return p.flags;
    return ~0u;
  }
};
Recorder* s_rec = nullptr;

const MapSoundPlayer RECORDER = {
    [](const char16_t* name, u32 flags) -> HHandle {
      for (const std::u16string& f : s_rec->failing)
        if (f == name)
          return nullptr;
      const uintptr_t h = s_rec->next++;
      s_rec->playing[h] = {name, flags};
      return reinterpret_cast<HHandle>(h);
    },
    [](HHandle sound, float volume) {
      ASSERT_GE(volume, 0.0f);
      ASSERT_LE(volume, 1.0f);
      s_rec->playing.at(reinterpret_cast<uintptr_t>(sound)).volume = volume;
    },
    [](HHandle sound, u32 fadeMs) {
      auto it = s_rec->playing.find(reinterpret_cast<uintptr_t>(sound));
      ASSERT_NE(it, s_rec->playing.end());
      s_rec->stops.push_back({it->second.name, fadeMs});
      s_rec->playing.erase(it);
    },
    [](HHandle) { ++s_rec->closes; },
};

class MapSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_rec = &rec;
    MapSoundSetPlayer(&RECORDER);
  }
  void TearDown() override {
    MapSoundDestroy(sound);
    MapSoundSetPlayer(nullptr);
    s_rec = nullptr;
  }
  // Names 0.. of the chunk's list, NUL-separated and ended by an empty one.
  static std::u16string NameList(const std::vector<std::u16string>& names) {
    std::u16string list;
    for (const std::u16string& n : names)
      list += n + u'\0';
    return list + u'\0';
  }
  MapSound* Import(const MapWriteSoundValues& v, const std::vector<std::u16string>& names) {
    const MapBytes bytes = MapWriteSound(v);
    const std::u16string list = NameList(names);
    return MapSoundImport(u32(bytes.size()), bytes.data(), list.c_str());
  }
  void Load(const MapWriteSoundValues& v) {
    sound = Import(v, NAMES);
    ASSERT_NE(sound, nullptr);
  }
  void At(float x, float y) {
    const float listener[3] = {x, y, -500.0f};
    MapSoundUpdate(sound, listener);
  }

  const std::vector<std::u16string> NAMES = {u"amb/a0", u"amb/b0",   u"amb/a1",  u"amb/b1",
                                             u"amb/a2", u"amb/defA", u"amb/defB"};
  Recorder rec;
  MapSound* sound = nullptr;
};

// A source of sound A (index a) and B (index b) at (x, 0).
MapWriteSoundSource Source(u16 a, u16 b, float x, u32 inner, u32 middle, u32 outer) {
  return {a, b, x, 0.0f, inner, outer, middle};
}

TEST_F(MapSoundTest, ImportKeepsSaneSourcesAndInternsTheirNames) {
  MapWriteSoundValues v;
  v.defaultA = 5, v.defaultB = MAP_SOUND_NO_NAME;
  v.sources = {Source(0, 1, 100, 10, 20, 30),
               Source(2, 3, 0, 0, 20, 30),       // inner radius 0: dropped
               Source(2, 3, 0, 10, 40, 30),      // middle beyond outer: dropped
               Source(2, 3, 0, 10, 5, 30),       // middle inside inner: dropped
               Source(2, 3, std::numeric_limits<float>::quiet_NaN(), 10, 20, 30),  // dropped
               Source(2, 3, std::numeric_limits<float>::infinity(), 10, 20, 30),   // dropped
               Source(4, 0xFFFF, -5, 7, 7, 7)};  // all radii equal: kept
  Load(v);
  ASSERT_EQ(sound->sources.size(), 2u);
  const MapSoundSource& s = sound->sources[0];
  EXPECT_EQ(std::u16string(s.soundA), u"amb/a0");
  EXPECT_EQ(std::u16string(s.soundB), u"amb/b0");
  EXPECT_EQ(s.x, 100.0f);
  EXPECT_EQ(s.innerSq, 100.0f);
  EXPECT_EQ(s.middleSq, 400.0f);
  EXPECT_EQ(s.outerSq, 900.0f);
  EXPECT_EQ(sound->sources[1].soundB, nullptr);
  EXPECT_EQ(std::u16string(sound->defaults.soundA), u"amb/defA");
  EXPECT_EQ(sound->defaults.soundB, nullptr);
  // Names are shared case-insensitively and counted per holder.
  EXPECT_EQ(MapSoundNameRefCount(u"AMB/A0"), 1u);
  MapSound* second = Import(v, NAMES);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->sources[0].soundA, sound->sources[0].soundA);
  EXPECT_EQ(MapSoundNameRefCount(u"amb/a0"), 2u);
  MapSoundDestroy(second);
  MapSoundDestroy(sound);
  sound = nullptr;
  EXPECT_EQ(MapSoundNameRefCount(u"amb/a0"), 0u);
  EXPECT_EQ(MapSoundNameRefCount(u"amb/defA"), 0u);
  EXPECT_ASSERT(MapSoundNameRelease(u"never/interned"), "obj");
}

TEST_F(MapSoundTest, DamagedChunksAreRefused) {
  MapWriteSoundValues good;
  good.defaultA = 5, good.defaultB = 6;
  good.sources = {Source(0, 1, 0, 10, 20, 30), Source(2, 3, 5, 10, 20, 30)};
  const MapBytes bytes = MapWriteSound(good);
  const std::u16string list = NameList(NAMES);
  struct Case {
    const char* what;
    MapBytes data;
  };
  std::vector<Case> cases;
  auto with = [&](auto change) {
    MapWriteSoundValues v = good;
    change(&v);
    return MapWriteSound(v);
  };
  cases.push_back({"wrong magic", with([](MapWriteSoundValues* v) { v->magic = 0x6D736E65; })});
  cases.push_back({"version 1", with([](MapWriteSoundValues* v) { v->version = 1; })});
  cases.push_back(
      {"default name past the list", with([](MapWriteSoundValues* v) { v->defaultB = 7; })});
  cases.push_back({"source name past the list",
                   with([](MapWriteSoundValues* v) { v->sources[1].soundA = 9; })});
  for (size_t cut :
       {size_t(0), size_t(4), size_t(8), size_t(10), size_t(14), size_t(20), bytes.size() - 1}) {
    cases.push_back({"cut short", MapBytes(bytes.begin(), bytes.begin() + long(cut))});
  }
  MapBytes badTag = bytes;
  badTag[8] = 1;  // the defaults' tag
  cases.push_back({"missing tag 0", badTag});
  MapBytes badEnd(bytes.begin(), bytes.end() - 1);
  badEnd.push_back(254);
  cases.push_back({"missing end tag", badEnd});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MapSoundImport(u32(c.data.size()), c.data.data(), list.c_str()), nullptr);
  }
  EXPECT_EQ(MapSoundImport(0, nullptr, list.c_str()), nullptr);
  // Nothing of the refused chunks stays interned.
  EXPECT_EQ(MapSoundNameRefCount(u"amb/defA"), 0u);
  EXPECT_EQ(MapSoundNameRefCount(u"amb/a0"), 0u);
  // The good one reads, also with no name list when it names nothing.
  MapSound* ok = MapSoundImport(u32(bytes.size()), bytes.data(), list.c_str());
  EXPECT_NE(ok, nullptr);
  MapSoundDestroy(ok);
  const MapBytes nameless = MapWriteSound(MapWriteSoundValues{});
  ok = MapSoundImport(u32(nameless.size()), nameless.data(), nullptr);
  EXPECT_NE(ok, nullptr);
  MapSoundDestroy(ok);
}

TEST_F(MapSoundTest, WithoutSourcesBothDefaultsPlayFully) {
  MapWriteSoundValues v;
  v.defaultA = 5, v.defaultB = 6;
  Load(v);
  At(0, 0);
  EXPECT_FLOAT_EQ(rec.Volume(u"amb/defA"), 1.0f);
  EXPECT_FLOAT_EQ(rec.Volume(u"amb/defB"), 1.0f);
  EXPECT_EQ(rec.Flags(u"amb/defA"), MAP_SOUND_FLAGS_A);
  EXPECT_EQ(rec.Flags(u"amb/defB"), MAP_SOUND_FLAGS_B);
}

TEST_F(MapSoundTest, ChannelASumsTheSourcesInReach) {
  struct Case {
    const char* what;
    float x;  // listener on the x axis
    std::vector<std::pair<std::u16string, float>> expected;
  };
  // Sources at 0, 1000, 2000 with radii 100 / - / 1100: the falloff between
  // 100 and 1100 is linear in the squared distance.
  const float in2 = 100.0f * 100.0f, out2 = 1100.0f * 1100.0f;
  auto at = [&](float d) { return (out2 - d * d) / (out2 - in2); };
  const Case cases[] = {
      {"inside one inner radius, the next in reach: normalised",
       0.0f,
       {{u"amb/a0", 1.0f / (1.0f + at(1000))}, {u"amb/a1", at(1000) / (1.0f + at(1000))}}},
      {"exactly on the inner radius", -100.0f, {{u"amb/a0", 1.0f}}},
      {"exactly on the outer radius: volume 0", -1100.0f, {{u"amb/a0", 0.0f}, {u"amb/defA", 1.0f}}},
      {"one source at 0.3: the default tops it up",
       -std::sqrt(out2 - 0.3f * (out2 - in2)),
       {{u"amb/a0", 0.3f}, {u"amb/defA", 0.7f}}},
  };
  MapWriteSoundValues v;
  v.defaultA = 5;
  v.sources = {Source(0, 0xFFFF, 0, 100, 100, 1100), Source(2, 0xFFFF, 1000, 100, 100, 1100),
               Source(4, 0xFFFF, 2000, 100, 100, 1100)};
  Load(v);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    At(c.x, 0);
    float total = 0.0f;
    for (const auto& [name, volume] : c.expected) {
      EXPECT_NEAR(rec.Volume(name), volume, 1e-4f) << std::string(name.begin(), name.end());
      total += volume;
    }
    EXPECT_LE(total, 1.0001f);
  }
}

TEST_F(MapSoundTest, OverlappingSourcesAreNormalised) {
  // Three sources heard at 0.8, 0.7 and 0.5 (sum 2): no default, each halved.
  const float in2 = 10.0f * 10.0f, out2 = 1010.0f * 1010.0f;
  auto distanceFor = [&](float v) { return std::sqrt(out2 - v * (out2 - in2)); };
  MapWriteSoundValues v;
  v.defaultA = 5;
  v.sources = {Source(0, 0xFFFF, distanceFor(0.8f), 10, 10, 1010),
               {2, 0xFFFF, 0.0f, distanceFor(0.7f), 10, 1010, 10},
               Source(4, 0xFFFF, -distanceFor(0.5f), 10, 10, 1010)};
  Load(v);
  At(0, 0);
  EXPECT_NEAR(rec.Volume(u"amb/a0"), 0.4f, 1e-4f);
  EXPECT_NEAR(rec.Volume(u"amb/a1"), 0.35f, 1e-4f);
  EXPECT_NEAR(rec.Volume(u"amb/a2"), 0.25f, 1e-4f);
  EXPECT_EQ(rec.Volume(u"amb/defA"), -1.0f);
}

TEST_F(MapSoundTest, ChannelBPlaysTheNearestZoneSound) {
  MapWriteSoundValues v;
  v.defaultB = 6;
  // Source 0: inner 100, middle 500, outer 1000 at x = 0.
  v.sources = {Source(0xFFFF, 1, 0, 100, 500, 1000)};
  Load(v);
  struct Case {
    const char* what;
    float x;
    float own, defaultB;  // -1: not playing
  };
  const float m2 = 500.0f * 500.0f, o2 = 1000.0f * 1000.0f, i2 = 100.0f * 100.0f;
  const Case cases[] = {
      {"inside the inner radius", 50, 1.0f, -1.0f},
      {"between inner and middle", 300, (m2 - 300 * 300) / (m2 - i2), -1.0f},
      {"at the middle radius", 500, 0.0f, -1.0f},
      {"between middle and outer: only the default", 750, -1.0f, (750 * 750 - m2) / (o2 - m2)},
      {"outside: the default fully", 2000, -1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    At(c.x, 0);
    EXPECT_NEAR(rec.Volume(u"amb/b0"), c.own, 1e-4f);
    EXPECT_NEAR(rec.Volume(u"amb/defB"), c.defaultB, 1e-4f);
  }
}

TEST_F(MapSoundTest, OnEqualZoneAndDistanceTheLaterSourceWins) {
  MapWriteSoundValues v;
  v.sources = {Source(0xFFFF, 1, -100, 500, 600, 700), Source(0xFFFF, 3, 100, 500, 600, 700)};
  Load(v);
  At(0, 0);
  EXPECT_EQ(rec.Volume(u"amb/b0"), -1.0f);
  EXPECT_FLOAT_EQ(rec.Volume(u"amb/b1"), 1.0f);
  // A lower zone beats a nearer distance within a higher one.
  At(-150, 0);
  EXPECT_FLOAT_EQ(rec.Volume(u"amb/b0"), 1.0f);
}

TEST_F(MapSoundTest, LeavingAndDisablingStopWithTheirFades) {
  MapWriteSoundValues v;
  v.defaultB = 6;
  v.sources = {Source(0, 0xFFFF, 0, 100, 100, 1000)};
  Load(v);
  At(0, 0);
  EXPECT_FLOAT_EQ(rec.Volume(u"amb/a0"), 1.0f);
  At(5000, 0);  // out of reach: not refreshed, dropped with a long fade
  EXPECT_EQ(rec.Volume(u"amb/a0"), -1.0f);
  ASSERT_EQ(rec.stops.size(), 1u);
  EXPECT_EQ(rec.stops[0], (std::pair<std::u16string, u32>{u"amb/a0", MAP_SOUND_DROP_FADE_MS}));

  At(0, 0);
  rec.stops.clear();
  MapSoundSetEnabled(sound, false, true);  // suspended: channel B fades out
  EXPECT_EQ(
      rec.stops,
      (std::vector<std::pair<std::u16string, u32>>{{u"amb/defB", MAP_SOUND_DISABLE_FADE_MS}}));
  At(0, 0);
  EXPECT_EQ(rec.Volume(u"amb/defB"), -1.0f) << "a disabled channel plays nothing";
  EXPECT_FLOAT_EQ(rec.Volume(u"amb/a0"), 1.0f);
  MapSoundSetEnabled(sound, true, true);
  At(0, 0);
  EXPECT_FLOAT_EQ(rec.Volume(u"amb/defB"), 1.0f) << "restarted on the next update";
  const u32 closesBefore = rec.closes;
  MapSoundDestroy(sound);
  sound = nullptr;
  EXPECT_EQ(rec.closes, closesBefore + 2) << "both playing handles closed";
}

TEST_F(MapSoundTest, FailedSoundsAreNotRetriedButCount) {
  rec.failing = {u"amb/a0"};
  MapWriteSoundValues v;
  v.sources = {Source(0, 0xFFFF, 0, 100, 100, 1000), Source(2, 0xFFFF, 0, 100, 100, 1000)};
  Load(v);
  At(0, 0);
  At(0, 0);
  EXPECT_EQ(rec.next, 2u) << "one start only: the failed one is not tried again";
  EXPECT_FLOAT_EQ(rec.Volume(u"amb/a1"), 0.5f) << "the failed sound still takes its share";
  ASSERT_EQ(sound->mixerA.entries.size(), 2u);
}

TEST_F(MapSoundTest, AtMostFourSoundsPerChannel) {
  MapWriteSoundValues v;
  for (u16 i = 0; i < 6; ++i)
    v.sources.push_back(Source(u16(i % 5), 0xFFFF, float(i), 100, 100, 1000));
  Load(v);
  At(0, 0);
  EXPECT_EQ(sound->mixerA.entries.size(), MAP_SOUND_MAX_PLAYING);
  EXPECT_LE(rec.playing.size(), MAP_SOUND_MAX_PLAYING);
  // A source with all radii equal plays fully on its edge, never NaN.
  MapWriteSoundValues equal;
  equal.sources = {Source(0, 1, 0, 50, 50, 50)};
  MapSoundDestroy(sound);
  rec.playing.clear();
  Load(equal);
  At(50, 0);
  EXPECT_FLOAT_EQ(rec.Volume(u"amb/a0"), 1.0f);
  EXPECT_FLOAT_EQ(rec.Volume(u"amb/b0"), 1.0f);
}

TEST_F(MapSoundTest, ThroughTheMapPipeline) {
  SmallMap m;
  m.sound = MapWriteSoundValues{};
  m.sound->defaultA = 0;
  m.sound->sources = {Source(1, 0xFFFF, 10, 100, 200, 300)};
  m.soundNames = {u"amb/wind", u"amb/brook"};
  const MapBytes stripped = StrippedImage(m, FILE_ID);
  bool ok = false;
  const MapBytes bloated = BloatImage(stripped, FILE_ID, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(BloatImage(stripped, FILE_ID), bloated) << "two bloats are identical";
  const std::vector<u32> ids = ChunkIds(bloated);
  EXPECT_NE(std::find(ids.begin(), ids.end(),
                      MapChunkId(MAP_CHUNKID_SOUND, MAP_CHUNK_TYPE_DATA, MAP_STAGE_BLOAT)),
            ids.end());
  CLogCapture log;
  MapContext* map = LoadImage(bloated, FILE_ID);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(log.Take(), std::vector<std::string>{});
  ASSERT_NE(map->sound, nullptr);
  ASSERT_EQ(map->sound->sources.size(), 1u);
  EXPECT_EQ(std::u16string(map->sound->sources[0].soundA), u"amb/brook");
  EXPECT_EQ(std::u16string(map->sound->defaults.soundA), u"amb/wind");
  MapDataDestroy(map);

  // Without a Sound chunk the map gets an empty object.
  m.sound.reset();
  map = LoadImage(BloatImage(StrippedImage(m, FILE_ID), FILE_ID), FILE_ID);
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map->sound, nullptr);
  EXPECT_TRUE(map->sound->sources.empty());
  MapDataDestroy(map);

  // A damaged chunk fails the load with the pipeline's line.
  m.sound = MapWriteSoundValues{};
  m.sound->version = 1;
  map = LoadImage(BloatImage(StrippedImage(m, FILE_ID), FILE_ID), FILE_ID);
  EXPECT_EQ(map, nullptr);
  EXPECT_EQ(log.Take(),
            std::vector<std::string>{"Map '0x000010' corrupt chunk 'Sound Bloated Data'"});
}

}  // namespace

}  // namespace mapsound_test
