// The water surface: the Water chunk through the pipeline, the technique
// chosen on both device tiers, reflection target dims, waves, colours and
// constants, the layer animation, and the generated geometry and textures.
#include "engine/map/water/mapwater.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/map/mapint.h"
#include "engine/map/maptest_util.h"
#include "tools/mapwrite/waterwrite.h"

namespace mapwater_test {

namespace {

using namespace MapTest;

constexpr u32 FILE_ID = 0x10;
constexpr u32 CAPS_FULL = MAP_WATER_CAP_LAYERS | MAP_WATER_CAP_PROGRAMS_A |
                          MAP_WATER_CAP_PROGRAMS_B | MAP_WATER_CAP_SHADERS;
constexpr u32 MB = 1u << 20;

std::vector<std::u16string> NoiseNames(u32 count) {
  std::vector<std::u16string> names;
  for (u32 i = 0; i < count; ++i)
    names.push_back(u"water/noise" + std::u16string(1, char16_t(u'a' + i % 26)) + u".tex");
  return names;
}

std::u16string NameList(const std::vector<std::u16string>& names) {
  std::u16string list;
  for (const auto& n : names)
    list += n + u'\0';
  return list + u'\0';
}

// Parameters asking for `technique`, both colours opaque-ish and visible.
MapWaterParams Asking(u32 technique) {
  MapWaterParams p{};
  p.height = 10.0f;
  p.size = MAP_WATER_SIZE;
  p.noiseScale = 1.0f;
  p.perturbScale = technique >= 2 ? 1.0f : 0.0f;
  p.fresnel = technique >= 3 ? 0.5f : 0.0f;
  p.specular = technique >= 4 ? 2.0f : 0.0f;
  p.specularSize = 1.0f;
  p.patternSpeed = 1.0f;
  p.perturbSpeed = 1.0f;
  p.dirX = 1.0f;
  const u8 absorption[4] = {10, 20, 30, 100}, pattern[4] = {40, 50, 60, 200};
  std::copy(absorption, absorption + 4, p.absorption);
  std::copy(pattern, pattern + 4, p.pattern);
  return p;
}

MapWaterDevice Device(u32 caps, u32 videoMemory = 128 * MB, u32 w = 1280, u32 h = 1024) {
  MapWaterDevice d;
  d.caps = caps;
  d.videoMemory = videoMemory;
  d.screenWidth = w;
  d.screenHeight = h;
  return d;
}

const float VIEW[3] = {0, 0, 0};
const float LIGHT[3] = {0, 0.7071f, 0.7071f};
const u8 SUN[3] = {255, 128, 0};

bool Update(MapWater* water, const MapWaterParams& p, const MapWaterDevice& d, float dt = 0.1f) {
  return MapWaterUpdateOn(water, dt, VIEW, LIGHT, SUN, p, d);
}

TEST(MapWaterChunk, ReflectionQualityAndNoiseNames) {
  struct Case {
    const char* what;
    MapBytes data;
    u32 names;  // noise names in the Dependencies list
    bool loads;
    u32 quality;
  };
  const Case cases[] = {
      {"empty data is the high quality", {}, 32, true, 1},
      {"4 bytes keep the low quality", {1, 0, 0, 0}, 0, true, 0},
      {"any non-zero byte is high", MapWriteWater(7), 0, true, 1},
      {"zero is low", MapWriteWater(0), 32, true, 0},
      {"another version stays low", {2, 0, 0, 0, 1}, 0, true, 0},
      {"31 noise names are refused", MapWriteWater(1), 31, false, 0},
      {"33 noise names are refused", MapWriteWater(1), 33, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string list = NameList(NoiseNames(c.names));
    MapWater* water = MapWaterCreate(u32(c.data.size()), c.data.empty() ? nullptr : c.data.data(),
                                     c.names ? list.c_str() : nullptr);
    ASSERT_EQ(water != nullptr, c.loads);
    if (!water)
      continue;
    EXPECT_EQ(water->reflectQuality, c.quality);
    EXPECT_EQ(water->noiseNames.Count(), c.names ? u32(list.size() - 1) : 0u);
    EXPECT_EQ(water->technique, MAP_WATER_TECHNIQUE_NONE);
    MapWaterDestroy(water);
  }
  // An empty name in the middle ends the list early: refused as well.
  std::vector<std::u16string> names = NoiseNames(32);
  names[5].clear();
  const std::u16string gap = NameList(names);
  EXPECT_EQ(MapWaterCreate(0, nullptr, gap.c_str()), nullptr);
}

TEST(MapWaterChunk, ThroughThePipeline) {
  SmallMap m;
  m.water = MapWriteWater(1);
  m.waterNames = NoiseNames(32);
  MapContext* map = LoadThroughPipeline(m, FILE_ID);
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map->water, nullptr);
  EXPECT_EQ(map->water->reflectQuality, 1u);
  EXPECT_EQ(map->water->noiseNames.Count(), u32(NameList(m.waterNames).size() - 1));
  MapDataDestroy(map);

  // Without the chunk: the default water.
  map = LoadImage(BloatImage(StrippedImage(SmallMap{}, FILE_ID), FILE_ID), FILE_ID);
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map->water, nullptr);
  EXPECT_EQ(map->water->reflectQuality, 0u);
  EXPECT_EQ(map->water->noiseNames.Count(), 0u);
  EXPECT_EQ(map->water->radius, MAP_WATER_DEFAULT_RADIUS);
  MapDataDestroy(map);

  // A damaged name list refuses the map with the chunk's log line.
  m.waterNames = NoiseNames(3);
  LoadThroughPipeline(m, FILE_ID, "Map '0x000010' corrupt chunk 'Water Bloated Data'");
}

struct Validator {
  u32 failing = 0;  // bit t: technique t's material does not validate
  u32 calls[MAP_WATER_TECHNIQUES] = {};
  static bool Validate(u32 t, void* context) {
    Validator* v = static_cast<Validator*>(context);
    ++v->calls[t];
    return !(v->failing & (1u << t));
  }
};

TEST(MapWaterTechnique, ChosenFromAskAndDeviceTier) {
  struct Case {
    const char* what;
    u32 caps;
    u32 wanted;
    u32 failing;
    u32 technique;
  };
  const Case cases[] = {
      {"no layers: pattern only, asked 1", 0, 1, 0, 0},
      {"no layers: pattern only, asked 2", MAP_WATER_CAP_PROGRAMS_A | MAP_WATER_CAP_PROGRAMS_B, 2,
       0, 0},
      {"no layers: pattern only, asked 4", CAPS_FULL & ~MAP_WATER_CAP_LAYERS, 4, 0, 0},
      {"full device, asked 1", CAPS_FULL, 1, 0, 1},
      {"full device, asked 2", CAPS_FULL, 2, 0, 2},
      {"full device, asked 3", CAPS_FULL, 3, 0, 3},
      {"full device, asked 4", CAPS_FULL, 4, 0, 4},
      {"no second program bit: at most 2", CAPS_FULL & ~MAP_WATER_CAP_PROGRAMS_B, 4, 0, 2},
      {"no first program bit: at most 2", CAPS_FULL & ~MAP_WATER_CAP_PROGRAMS_A, 3, 0, 2},
      {"4 does not validate", CAPS_FULL, 4, 1u << 4, 3},
      {"nothing validates", CAPS_FULL, 4, 0x1e, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapWater* water = MapWaterCreateDefault();
    Validator v{c.failing};
    MapWaterDevice d = Device(c.caps);
    d.validate = Validator::Validate;
    d.context = &v;
    const MapWaterParams p = Asking(c.wanted);
    EXPECT_EQ(MapWaterWantedTechnique(p), c.wanted);
    Update(water, p, d);
    EXPECT_EQ(water->technique, c.technique);
    // Later frames keep the choice and never try a failed material again.
    const std::vector<u32> before(v.calls, v.calls + MAP_WATER_TECHNIQUES);
    Update(water, p, d);
    Update(water, p, d);
    EXPECT_EQ(water->technique, c.technique);
    EXPECT_EQ(std::vector<u32>(v.calls, v.calls + MAP_WATER_TECHNIQUES), before);
    for (u32 t = 1; t < MAP_WATER_TECHNIQUES; ++t)
      if (c.failing & (1u << t)) {
        EXPECT_LE(v.calls[t], 1u) << t;
      }
    MapWaterDestroy(water);
  }
}

TEST(MapWaterTechnique, RebuildRequests) {
  MapWater* water = MapWaterCreateDefault();
  Validator v;
  MapWaterDevice d = Device(CAPS_FULL);
  d.validate = Validator::Validate;
  d.context = &v;
  Update(water, Asking(2), d);
  EXPECT_EQ(water->technique, 2u);
  // A supported wanted technique that is not current rebuilds at once.
  Update(water, Asking(4), d);
  EXPECT_EQ(water->technique, 4u);
  // Name changes send it back to none; the next update chooses again.
  MapWaterSetPatternFile(water, u"water/pattern.tex");
  EXPECT_EQ(water->technique, MAP_WATER_TECHNIQUE_NONE);
  EXPECT_EQ(std::u16string(water->patternName.Ptr()), u"water/pattern.tex");
  Update(water, Asking(4), d);
  EXPECT_EQ(water->technique, 4u);
  MapWaterSetPerturbationFile(water, nullptr);
  EXPECT_EQ(water->technique, MAP_WATER_TECHNIQUE_NONE);
  EXPECT_EQ(std::u16string(water->perturbationName.Ptr()), u"");
  Update(water, Asking(4), d);
  // An unchanged quality keeps everything; a changed one rebuilds.
  MapWaterSetReflectQuality(water, water->reflectQuality);
  EXPECT_EQ(water->technique, 4u);
  MapWaterSetReflectQuality(water, 1);
  EXPECT_EQ(water->technique, MAP_WATER_TECHNIQUE_NONE);
  // A new size rebuilds and is the radius in use.
  MapWaterParams p = Asking(4);
  Update(water, p, d);
  p.size = 1000.0f;
  const u32 calls = v.calls[4];
  Update(water, p, d);
  EXPECT_EQ(water->radius, 1000.0f);
  EXPECT_EQ(v.calls[4], calls + 1) << "rebuilt";
  MapWaterDestroy(water);
}

TEST(MapWaterReflection, TargetDims) {
  struct Case {
    const char* what;
    u32 quality, videoMemory, w, h;
    u32 width, height, qualityAfter;
  };
  const Case cases[] = {
      {"1280 x 1024 high", 1, 128 * MB, 1280, 1024, 1024, 512, 1},
      {"1280 x 1024 low", 0, 128 * MB, 1280, 1024, 512, 256, 0},
      {"high drops to low under 64 MB", 1, 63 * MB, 1280, 1024, 512, 256, 0},
      {"exactly 64 MB keeps high", 1, 64 * MB, 1280, 1024, 1024, 512, 1},
      {"narrower than tall: square", 1, 128 * MB, 768, 1024, 512, 512, 1},
      {"very wide: width at most 8 heights", 1, 128 * MB, 4096, 40, 256, 32, 1},
      {"a screen under 2 pixels: none", 1, 128 * MB, 1, 1024, 0, 0, 1},
      {"2 x 2 low", 0, 128 * MB, 2, 2, 1, 1, 0},
      {"no video memory reported: low", 1, 0, 1024, 768, 512, 256, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    u32 quality = c.quality, width = 99, height = 99;
    MapWaterReflectionDims(&quality, Device(CAPS_FULL, c.videoMemory, c.w, c.h), &width, &height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(quality, c.qualityAfter);
  }
  // Through the update: the stored quality drops, and technique 0 keeps no target.
  MapWater* water = MapWaterCreate(0, nullptr, nullptr);
  Update(water, Asking(1), Device(CAPS_FULL, 32 * MB));
  EXPECT_EQ(water->reflectQuality, 0u);
  EXPECT_EQ(water->reflectionWidth, 512u);
  MapWaterDestroy(water);
  water = MapWaterCreate(0, nullptr, nullptr);
  Update(water, Asking(4), Device(0));
  EXPECT_EQ(water->technique, 0u);
  EXPECT_EQ(water->reflectionWidth, 0u);
  MapWaterDestroy(water);
}

TEST(MapWaterUpdate, ReflectionNeededAndVisibility) {
  struct Case {
    const char* what;
    u32 caps;
    u8 absorptionAlpha, patternAlpha;
    bool needed, visible;
  };
  const Case cases[] = {
      {"reflecting technique", CAPS_FULL, 100, 200, true, true},
      {"absorption alpha 0", CAPS_FULL, 0, 200, false, true},
      {"pattern alpha 255", CAPS_FULL, 100, 255, false, true},
      {"both alphas 0: not drawn", CAPS_FULL, 0, 0, false, false},
      {"technique 0 never reflects", 0, 100, 200, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapWaterResetAnimation();
    MapWater* water = MapWaterCreateDefault();
    MapWaterParams p = Asking(2);
    p.absorption[3] = c.absorptionAlpha;
    p.pattern[3] = c.patternAlpha;
    EXPECT_EQ(Update(water, p, Device(c.caps)), c.needed);
    EXPECT_EQ(water->reflectionNeeded, c.needed);
    EXPECT_EQ(water->visible, c.visible);
    const MapWaterAnimation& a = MapWaterGetAnimation();
    EXPECT_EQ(a.patternScroll[0] != 0.0f, c.visible) << "nothing animates when not drawn";
    MapWaterDestroy(water);
  }
}

TEST(MapWaterUpdate, WavesMoveTheLevelAroundMinusHeight) {
  MapWaterResetAnimation();
  MapWater* water = MapWaterCreateDefault();
  MapWaterParams p = Asking(1);
  p.height = 50.0f;
  p.waveAmplitude = 0.0f;
  Update(water, p, Device(0), 1.0f);
  EXPECT_EQ(MapWaterGetLevel(water), -50.0f);
  // Three waves of weights 0.75, 0.5, 0.25 swing at most 3 amplitudes.
  p.waveAmplitude = 2.0f;
  float low = 1e9f, high = -1e9f;
  for (u32 frame = 0; frame < 2000; ++frame) {
    Update(water, p, Device(0), 0.05f);
    low = std::min(low, MapWaterGetLevel(water));
    high = std::max(high, MapWaterGetLevel(water));
    for (float phase : MapWaterGetAnimation().phase)
      ASSERT_LT(phase, 6.2832f) << "phases wrap at a full turn";
  }
  EXPECT_GE(low, -50.0f - 6.0f);
  EXPECT_LE(high, -50.0f + 6.0f);
  EXPECT_GT(high - low, 6.0f) << "the waves do move the level";
  MapWaterDestroy(water);
}

TEST(MapWaterUpdate, ColourAndConstantsClampTheAbsorptionAlpha) {
  struct Case {
    u32 technique;
    u8 alpha;
    u8 stored;
  };
  const Case cases[] = {{2, 0, 1}, {2, 255, 254}, {2, 77, 77}, {4, 0, 1}, {4, 255, 254}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "technique " << c.technique << " alpha " << int(c.alpha));
    MapWater* water = MapWaterCreateDefault();
    MapWaterParams p = Asking(c.technique);
    p.absorption[3] = c.alpha;
    p.pattern[3] = 100;  // keeps it visible whatever the absorption
    Update(water, p, Device(CAPS_FULL));
    ASSERT_EQ(water->technique, c.technique);
    if (c.technique == 2) {
      const u8 want[4] = {10, 20, 30, c.stored};
      EXPECT_EQ(std::vector<u8>(water->colour, water->colour + 4), std::vector<u8>(want, want + 4));
    } else {
      EXPECT_FLOAT_EQ(water->constAbsorption[3], c.stored / 255.0f);
      EXPECT_FLOAT_EQ(water->constAbsorption[0], 30 / 255.0f) << "red comes from byte 2";
      EXPECT_FLOAT_EQ(water->constPattern[0], 60 / 255.0f);
      EXPECT_FLOAT_EQ(water->constPattern[3], 100 / 255.0f);
      EXPECT_FLOAT_EQ(water->constFresnel[2], 0.5f);
      EXPECT_FLOAT_EQ(water->constSpecular[0], 2.0f * 0 / 255.0f) << "sun red is byte 2";
      EXPECT_FLOAT_EQ(water->constSpecular[2], 2.0f * 255 / 255.0f);
      EXPECT_FLOAT_EQ(water->constSpecular[3], 1.0f);
    }
    MapWaterDestroy(water);
  }
}

TEST(MapWaterUpdate, NoiseLayersCycleInThreeUnits) {
  MapWaterResetAnimation();
  MapWater* water = MapWaterCreateDefault();
  MapWaterParams p = Asking(1);
  Update(water, p, Device(CAPS_FULL), 0.0f);
  ASSERT_EQ(water->technique, 1u);
  Update(water, p, Device(CAPS_FULL), 3.0f / 32.0f * 5.5f);
  EXPECT_EQ(water->layer, 5u);
  Update(water, p, Device(CAPS_FULL), 3.0f);
  EXPECT_EQ(water->layer, 5u) << "a full cycle comes back to the same layer";
  Update(water, p, Device(CAPS_FULL), 3.0f / 32.0f * 27.0f);
  EXPECT_EQ(water->layer, 0u) << "layer 32 wraps to 0";
  p.noiseScale = 0.0f;
  Update(water, p, Device(CAPS_FULL), 3.0f / 32.0f * 4.0f);
  EXPECT_EQ(water->layer, 0u) << "no layer animation without a noise scale";
  MapWaterDestroy(water);
}

TEST(MapWaterGeometry, DiscCoversTheRadius) {
  const float r = 1000.0f;
  std::vector<float> positions(MAP_WATER_VERTICES * 3);
  std::vector<u16> triangles(MAP_WATER_TRIANGLES * 3);
  MapWaterDisc(r, reinterpret_cast<float(*)[3]>(positions.data()),
               reinterpret_cast<u16(*)[3]>(triangles.data()));
  auto at = [&](u32 i) { return &positions[i * 3]; };
  // Outer ring at the radius; vertex 23 of a ring repeats vertex 0's direction.
  const u32 outer = 1 + 15 * MAP_WATER_RING_VERTICES;
  EXPECT_NEAR(std::hypot(at(outer)[0], at(outer)[1]), r, 1e-3);
  EXPECT_NEAR(at(outer + 23)[0], at(outer)[0], 1e-2);
  EXPECT_NEAR(at(outer + 23)[1], at(outer)[1], 1e-2);
  EXPECT_NEAR(std::hypot(at(1 + 7 * 24)[0], at(1 + 7 * 24)[1]), r * (7.0f / 15) * (7.0f / 15),
              1e-2);
  // Every triangle is in range, all face one way, and they tile the 23-gon.
  double area = 0.0;
  int sign = 0;
  for (u32 t = 0; t < MAP_WATER_TRIANGLES; ++t) {
    const u16* tri = &triangles[t * 3];
    for (u32 k = 0; k < 3; ++k)
      ASSERT_LT(tri[k], MAP_WATER_VERTICES);
    const float* a = at(tri[0]);
    const float* b = at(tri[1]);
    const float* c = at(tri[2]);
    const double cross = double(b[0] - a[0]) * (c[1] - a[1]) - double(b[1] - a[1]) * (c[0] - a[0]);
    if (std::fabs(cross) < 1e-3)
      continue;  // the innermost ring has radius 0
    const int s = cross > 0 ? 1 : -1;
    if (!sign)
      sign = s;
    EXPECT_EQ(s, sign) << "triangle " << t;
    area += std::fabs(cross) / 2;
  }
  const double polygon = 0.5 * 23 * r * r * std::sin(2 * M_PI / 23);
  EXPECT_NEAR(area, polygon, polygon * 1e-4);
}

TEST(MapWaterTextures, GeneratedTexels) {
  // Fresnel falls from 255 at the left towards 255 / 2^8 at a full width.
  EXPECT_EQ(MapWaterFresnelTexel(0, 256), 255);
  EXPECT_EQ(MapWaterFresnelTexel(128, 256), 9);
  EXPECT_EQ(MapWaterFresnelTexel(255, 256), 1);
  EXPECT_EQ(MapWaterFresnelTexel(0, 1), 255);
  // The highlight is full at the centre, gone at the corner.
  EXPECT_EQ(MapWaterSpecularTexel(128, 128, 256, 256), 255);
  EXPECT_EQ(MapWaterSpecularTexel(0, 0, 256, 256), 0);
  EXPECT_LT(MapWaterSpecularTexel(160, 128, 256, 256), 255);
  // At the centre all four waves add up in du; amplitude scales them.
  s8 du = 0, dv = 0;
  MapWaterPerturbationTexel(128, 128, 256, 256, 1.0f, &du, &dv);
  EXPECT_EQ(du, 112);
  EXPECT_EQ(dv, 0);
  MapWaterPerturbationTexel(128, 128, 256, 256, 0.75f, &du, &dv);
  EXPECT_EQ(du, 84);
  for (u32 y = 0; y < 256; y += 5)
    for (u32 x = 0; x < 256; x += 3) {
      MapWaterPerturbationTexel(x, y, 256, 256, 1.0f, &du, &dv);
      ASSERT_LE(std::abs(du), 112);
      ASSERT_LE(std::abs(dv), 112);
    }
}

}  // namespace

}  // namespace mapwater_test
