// Streaks and projectiles on real models over the recording back end:
// refusals, the segment rate and fade, recycling, the arc over a terrain
// profile, placement along the flight, the end of a flight and its sound.
#include "game/agentview/avstreak.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/map/map.h"
#include "engine/model/mdlanim.h"
#include "engine/model/mdlinfo.h"
#include "engine/model/mdlseq.h"
#include "engine/model/mdltest_fixture.h"
#include "game/agentview/avseq.h"
#include "game/agentview/avsound.h"
#include "game/const/consttest_util.h"
#include "tools/testing/qvlog.h"
#include "tools/testing/qvtest.h"

namespace avstreak_test {

namespace {

std::vector<std::u16string> s_sounds;

const AvSoundPlayer RECORDER = {
    [](const char16_t* name, u32, const SndVec3&, float) -> HSound {
      s_sounds.push_back(name);
      return nullptr;
    },
    [](HSound, u32, s32) {}, [](HSound) {}, [](HSound) {}, [] { return 4; },
};

// Streak classes: 1 has 10 segments fading in 0.5 s at alpha 200; 2 has 10
// fading in 0.1 s; 3 is a textured class.
const char* const VISUAL =
    "row\tstreakSegments\tstreakFade\tstreakTexture\tstreakRed\tstreakGreen\tstreakBlue\t"
    "streakAlpha\n"
    "1\t10\t0.5\t0\t0\t0\t0\t200\n"
    "2\t10\t0.1\t0\t0\t0\t0\t200\n";

class StreakTest : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    ASSERT_TRUE(MapCreate(u"(null)", 0, nullptr, 0));  // flat ground
    ConstTablesReset();
    ConstTestLoad("visual", VISUAL);
    s_sounds.clear();
    AvSoundSetPlayer(&RECORDER);
    AvSoundInit();
  }
  void TearDown() override {
    for (HHandle h : handles)
      HandleClose(h);
    IAvProjectileShutdown();
    IAvStreakShutdown();
    AvKeyPointsFree();
    AvSoundShutdown();
    AvSoundSetPlayer(nullptr);
    ConstTablesReset();
    MapDestroy();
    ModelFixture::TearDown();
  }
  // A small arrow along +x with `points` streak key points on two bones 10
  // units apart (once posed), and an impact sound when asked.
  std::u16string Arrow(u32 points = 2, bool sound = false) {
    MdlGeometryOut g = MdlTestGeometry({MdlTestTriangles({{0, -2, 0}, {8, 0, 0}, {0, 2, 0}})});
    MdlSkeletonOut s = MdlTestSkeleton();
    s.sequences[0].id = AV_PROJECTILE_SEQUENCE;
    s.bones.resize(3);
    // Bone 2 hangs under bone 1: its points sit at z -5 and +5.
    s.bones[1].positions = {{0, {0, 0, -5}}, {100000, {0, 0, -5}}};
    s.bones[2].positions = {{0, {0, 0, 10}}, {100000, {0, 0, 10}}};
    s.stackDepth = 3;
    s.keyPointCount = points;
    s.keyPointKeys.assign(points, AV_STREAK_KEY);
    for (u32 i = 0; i < points; ++i) {
      s.keyPointBones.push_back({i + 1, 0});
      s.bones[i + 1].flags = 1u << MDL_BONE_ACTIONPOINT_SHIFT;
    }
    std::vector<MdlChunk> more;
    if (sound) {
      s.dependencies = {{0, 0, 0x300F0AA8}};
      more.push_back(MdlStringTableChunk(MDL_CHUNK_SOUND_PATHS, {u"thud.wav"}));
    }
    const std::u16string name =
        u"/m/arrow" + std::u16string(1, char16_t(u'a' + made++)) + u".mdl";
    return Put(name, MdlTestFile(g, s, more));
  }
  HStreak Streak(u32 cls, HModel model, float duration) {
    HStreak h = AvStreakCreate(cls, model, duration, 0);
    if (h)
      handles.push_back(h);
    return h;
  }
  AvStreakInfo Info(HStreak h) {
    AvStreakInfo info{};
    EXPECT_TRUE(AvStreakGetInfo(h, &info));
    return info;
  }
  std::vector<HHandle> handles;
  u32 made = 0;
};

TEST_F(StreakTest, RefusedStreaks) {
  HModel two = Create(Arrow(2));
  HModel one = Create(Arrow(1));
  struct Case {
    const char* what;
    HModel model;
    float duration;
  } cases[] = {
      {"no model", nullptr, 0.5f},
      {"no duration", two, 0.0f},
      {"negative duration", two, -1.0f},
      {"one streak point", one, 0.5f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AvStreakCreate(1, c.model, c.duration, 0), nullptr) << c.what;
  EXPECT_EQ(AvStreakCount(), 0u);
  QvLogCapture log;
  EXPECT_EQ(AvStreakCreate(1, two, 60.0f, 0), nullptr);
  EXPECT_EQ(AvStreakCreate(STREAK_CLASSES, two, 1.0f, 0), nullptr);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"Streak of 60 seconds refused",
                                                  "Unknown streak class 12"}));
  EXPECT_EQ(AvStreakCount(), 0u);
  EXPECT_EQ(AvStreakCreate(1, two, 0.5f, AV_STREAK_NO_HANDLE), nullptr) << "no handle asked";
  EXPECT_EQ(AvStreakCount(), 1u) << "but the streak lives in the list";
}

TEST_F(StreakTest, TenSegmentsOverHalfASecondComeAtTwentyPerSecond) {
  HModel model = Create(Arrow());
  HStreak h = Streak(1, model, 0.5f);
  ASSERT_NE(h, nullptr);
  EXPECT_FLOAT_EQ(Info(h).createRate, 20.0f);
  EXPECT_FLOAT_EQ(Info(h).fadeRate, 400.0f);
  TArray<HHandle> list;
  struct Step {
    float after;
    u32 created;
  } steps[] = {{0.05f, 1}, {0.1f, 3}, {0.1f, 5}, {0.2f, 9}, {0.05f, 10}, {0.1f, 10}};
  for (const Step& s : steps) {
    list.Clear();
    EXPECT_TRUE(IAvStreakUpdateAll(s.after, &list));
    EXPECT_EQ(Info(h).created, s.created) << "at age " << Info(h).age;
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list[0], Info(h).model);
  }
  EXPECT_EQ(Info(h).slots, 10u) << "never more segments than the class allows";
}

TEST_F(StreakTest, SegmentsJoinAndFadeThenTheStreakEnds) {
  HModel model = Create(Arrow());
  ModelPlayAnimation(model, AV_PROJECTILE_SEQUENCE, 6);
  ModelRenderList drawn;
  ModelRender(model, 0, &drawn, 0);  // posed: the key points sit on their bones
  HStreak h = Streak(1, model, 0.5f);
  ASSERT_NE(h, nullptr);
  IAvStreakUpdateAll(0.1f, nullptr);  // two segments
  const std::vector<AvStreakVertex>& v = *AvStreakGetVertices(h);
  ASSERT_EQ(v.size(), 12u);
  for (u32 seg = 0; seg < 2; ++seg) {
    const AvStreakVertex* s = &v[seg * 6];
    EXPECT_FLOAT_EQ(s[1].u, 0.1f * float(seg)) << "older edge";
    EXPECT_FLOAT_EQ(s[2].u, 0.1f * float(seg + 1)) << "newer edge";
    EXPECT_EQ(s[1].v, 1.0f) << "first streak point";
    EXPECT_EQ(s[0].v, 0.0f) << "second streak point";
    EXPECT_EQ(s[3].colour, s[0].colour);
    EXPECT_EQ(s[4].colour, s[2].colour);
    EXPECT_EQ(s[2].colour >> 24, 200u) << "fresh segments carry the class alpha";
  }
  // The second segment's older edge repeats the first one's newer edge.
  EXPECT_EQ(v[6 + 1].position.z, v[2].position.z);
  EXPECT_EQ(v[6 + 0].position.z, v[5].position.z);
  EXPECT_NE(v[2].position.z, v[5].position.z) << "two distinct streak points";

  IAvStreakUpdateAll(0.1f, nullptr);  // fades by 40, adds two
  EXPECT_EQ(v[2].colour >> 24, 160u);
  EXPECT_EQ(v[0].colour >> 24, 160u);
  // Until every segment has faded out: 10 made over 0.5 s, 0.5 s of fade.
  u32 frames = 0;
  while (AvStreakCount() && frames < 100) {
    IAvStreakUpdateAll(0.05f, nullptr);
    ++frames;
  }
  EXPECT_EQ(AvStreakCount(), 0u) << "done: unlinked and released by the list";
  EXPECT_NEAR(frames, 14, 2);
  EXPECT_EQ(Info(h).liveSegments, 0u) << "the handle keeps the object";
}

TEST_F(StreakTest, FadedSegmentsAreReusedInPlace) {
  HModel model = Create(Arrow());
  HStreak h = Streak(2, model, 1.0f);  // one a frame, each gone by the next
  ASSERT_NE(h, nullptr);
  for (int i = 0; i < 10; ++i)
    IAvStreakUpdateAll(0.1f, nullptr);
  EXPECT_EQ(Info(h).created, 10u);
  EXPECT_EQ(Info(h).slots, 1u) << "the vertex set grows only without a free slot";
  IAvStreakUpdateAll(0.1f, nullptr);
  EXPECT_EQ(AvStreakCount(), 0u) << "nothing left to show or make: done";
}

TEST_F(StreakTest, FlatFlightArcAndLevelPlacement) {
  const std::u16string arrow = Arrow();
  AvProjectile* p = AvProjectileCreate(arrow.c_str(), {0, 0, 0}, {100, 0, 0}, 1.0f, 0);
  ASSERT_NE(p, nullptr);
  AvProjectileInfo info{};
  ASSERT_TRUE(AvProjectileGetInfo(p, &info));
  EXPECT_FLOAT_EQ(info.arc.w, 100);
  EXPECT_FLOAT_EQ(info.arc.a, 720);
  EXPECT_FLOAT_EQ(info.arc.vz, -720);
  EXPECT_FLOAT_EQ(info.vx, 100);
  EXPECT_NEAR(info.vy, 0, 1e-3);
  Coord3f at, forward, up;
  AvProjectilePlacement(p, 0.5f, &at, &forward, &up);
  EXPECT_NEAR(at.x, 50, 1e-3);
  EXPECT_NEAR(at.z, -180, 1e-3) << "it rises";
  AvProjectilePlacement(p, 1.0f, &at, &forward, &up);
  EXPECT_NEAR(at.z, 0, 1e-3) << "and lands at the end";

  // Level at the top of the arc, whatever the heading.
  const float headings[][2] = {{0, 100}, {-100, 0}, {70.710678f, 70.710678f}, {0, -100}};
  for (const auto& h : headings) {
    AvProjectile* q = AvProjectileCreate(arrow.c_str(), {0, 0, 0}, {h[0], h[1], 0}, 1.0f, 0);
    ASSERT_NE(q, nullptr);
    AvProjectilePlacement(q, 0.5f, &at, &forward, &up);
    EXPECT_NEAR(forward.x, h[0] / 100, 1e-4) << h[0] << "," << h[1];
    EXPECT_NEAR(forward.y, h[1] / 100, 1e-4) << h[0] << "," << h[1];
    EXPECT_NEAR(forward.z, 0, 1e-4);
    EXPECT_NEAR(up.x, 0, 1e-4);
    EXPECT_NEAR(up.y, 0, 1e-4);
    EXPECT_NEAR(up.z, -1, 1e-4);
  }
  AvProjectile* back =
      AvProjectileCreate(arrow.c_str(), {0, 0, 0}, {100, 0, 0}, 1.0f, AV_PROJECTILE_BACKWARDS);
  AvProjectilePlacement(back, 0.5f, &at, &forward, &up);
  EXPECT_NEAR(forward.x, -1, 1e-4) << "faces backwards";
}

TEST_F(StreakTest, RefusedProjectiles) {
  const std::u16string arrow = Arrow();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::u16string file;
    Coord3f start, end;
    float time;
  } cases[] = {
      {"10 units", arrow, {0, 0, 0}, {10, 0, 0}, 1},
      {"6000 units", arrow, {0, 0, 0}, {6000, 0, 0}, 1},
      {"same point", arrow, {5, 5, 0}, {5, 5, -50}, 1},
      {"no flight time", arrow, {0, 0, 0}, {100, 0, 0}, 0},
      {"infinite start", arrow, {inf, 0, 0}, {100, 0, 0}, 1},
      {"infinite end", arrow, {0, 0, 0}, {inf, 0, 0}, 1},
      {"vz past 5000", arrow, {0, 0, 0}, {100, 0, -6000}, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AvProjectileCreate(c.file.c_str(), c.start, c.end, c.time, 0), nullptr) << c.what;
  EXPECT_EQ(AvProjectileCount(), 0u);
  EXPECT_NE(AvProjectileCreate(arrow.c_str(), {0, 0, 0}, {12.5f, 0, 0}, 1, 0), nullptr);
  EXPECT_NE(AvProjectileCreate(arrow.c_str(), {0, 0, 0}, {4999, 0, 0}, 1, 0), nullptr);
}

TEST_F(StreakTest, ArcOverTerrainProfiles) {
  struct Case {
    const char* what;
    std::vector<Coord3f> profile;  // x distance, y height
    float endHeight, time;
    bool ok;
    float a, vz;
  } cases[] = {
      {"flat", {{0, 0, 0}, {50, 0, 0}, {100, 0, 0}}, 0, 1, true, 720, -720},
      // Flat arc at s 50: -180, above a hill top of -300: lifted to touch it.
      {"hill", {{0, 0, 0}, {50, -300, 0}, {100, 0, 0}}, 0, 1, true, 1200, -1200},
      {"low hill", {{0, 0, 0}, {50, -100, 0}, {100, 0, 0}}, 0, 1, true, 720, -720},
      // Would need a of 16000: 7200, cutting through the hill.
      {"steep hill", {{0, 0, 0}, {50, -1000, 0}, {100, 0, 0}}, 0, 0.5f, true, 7200, -3600},
      {"short flights ignore hills", {{0, 0, 0}, {50, -300, 0}, {100, 0, 0}}, 0, 0.25f, true, 720, -180},
      {"end above the ground", {{0, 0, 0}, {100, 0, 0}}, -100, 1, true, 720, -820},
      {"end below the ground keeps the ground", {{0, 0, 0}, {100, -50, 0}}, 100, 1, true, 720, -770},
      {"no horizontal distance", {{0, 0, 0}}, 0, 1, false, 0, 0},
      {"no profile", {}, 0, 1, false, 0, 0},
      {"vz past 5000", {{0, 0, 0}, {100, 0, 0}}, -6000, 1, false, 0, 0},
  };
  for (Case& c : cases) {
    AvArc arc{};
    std::vector<Coord3f> profile = c.profile;
    EXPECT_EQ(AvProjectileSolveArc(&profile, c.endHeight, c.time, &arc), c.ok) << c.what;
    if (!c.ok)
      continue;
    EXPECT_NEAR(arc.a, c.a, 1e-2) << c.what;
    EXPECT_NEAR(arc.vz, c.vz, 1e-2) << c.what;
  }
}

TEST_F(StreakTest, FlightEndsWithItsImpactSoundOnlyWhenOnTime) {
  const std::u16string arrow = Arrow(2, true);
  AvProjectile* p = AvProjectileCreate(arrow.c_str(), {0, 0, 0}, {100, 0, 0}, 1.0f, 0);
  ASSERT_NE(p, nullptr);
  TArray<HHandle> list;
  IAvProjectileUpdateAll(0.5f, &list);
  EXPECT_EQ(list.Count(), 1u) << "drawn while in flight";
  list.Clear();
  IAvProjectileUpdateAll(0.5f, &list);
  EXPECT_EQ(AvProjectileCount(), 1u) << "at exactly its flight time it is still flying";
  IAvProjectileUpdateAll(0.9f, &list);
  EXPECT_EQ(AvProjectileCount(), 0u);
  EXPECT_EQ(s_sounds, std::vector<std::u16string>{u"thud.wav"});

  // A frame long after the end: no sound, just gone. The record is reused.
  AvProjectile* late = AvProjectileCreate(arrow.c_str(), {0, 0, 0}, {100, 0, 0}, 1.0f, 0);
  EXPECT_EQ(late, p) << "records are recycled";
  s_sounds.clear();
  IAvProjectileUpdateAll(2.5f, nullptr);
  EXPECT_EQ(AvProjectileCount(), 0u);
  EXPECT_TRUE(s_sounds.empty());
}

TEST_F(StreakTest, ProjectileStreakStartsOnTheFirstFrame) {
  const std::u16string arrow = Arrow();
  AvProjectile* p = AvProjectileCreate(arrow.c_str(), {0, 0, 0}, {300, 0, 0}, 1.0f, 0);
  ASSERT_NE(p, nullptr);
  AvProjectileSetStreak(p, STREAK_CLASSES);  // logged, ignored
  AvProjectileInfo info{};
  AvProjectileGetInfo(p, &info);
  EXPECT_EQ(info.streakClass, 0u);
  AvProjectileSetStreak(p, 1);
  IAvProjectileUpdateAll(0.2f, nullptr);
  EXPECT_EQ(AvStreakCount(), 1u);
  IAvProjectileUpdateAll(0.2f, nullptr);
  EXPECT_EQ(AvStreakCount(), 1u) << "only on the first frame";
  TArray<HHandle> list;
  EXPECT_TRUE(IAvStreakUpdateAll(0.1f, &list));
  // The streak follows the arrow: its points lie on the flight.
  IAvProjectileUpdateAll(0.7f, nullptr);
  EXPECT_EQ(AvProjectileCount(), 0u);
  u32 frames = 0;
  while (AvStreakCount() && frames < 100) {
    IAvStreakUpdateAll(0.05f, nullptr);
    ++frames;
  }
  EXPECT_EQ(AvStreakCount(), 0u) << "the streak ends after its model is gone";
}

}  // namespace

}  // namespace avstreak_test
