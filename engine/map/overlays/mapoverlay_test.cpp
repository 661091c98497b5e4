// Map overlays on the default map (flat ground at z = -100): shapes and
// their texture scales, the layer parameters and their invariant, the main
// pass's rebuilds, hiding and alpha, the pulses, and overlays whose map
// went first.
#include "engine/map/overlays/mapoverlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/gr/grmodel.h"
#include "engine/gr/grsolid.h"
#include "engine/map/mapint.h"
#include "tools/testing/qvtest.h"

namespace {

class MapOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MapCreate(u"(null)", 0, nullptr, 0));
    const u32 white = 0xFFFFFFFF;
    texture = GrTextureCreateColor(&white);
    // The first frame builds the terrain's chunks around the camera.
    Frame({100, -900, -1500});
  }
  void TearDown() override {
    for (HMapOverlay h : overlays)
      HandleClose(h);
    HandleCloseSafe(texture);
    if (MapIsCreated())
      MapDestroy();
  }
  HMapOverlay Round(float radius, u32 layers = 1, const u32* flags = nullptr) {
    const HHandle textures[2] = {texture, texture};
    HMapOverlay h = MapOverlayCreateRadius(radius, layers, textures, flags);
    overlays.push_back(h);
    return h;
  }
  MapOverlayState State(HMapOverlay h) {
    MapOverlayState s{};
    EXPECT_TRUE(MapOverlayGetState(h, &s));
    return s;
  }
  void Frame(const Coord3f& eye) {
    Coord3f dir;
    MapUpdate(0.1f, eye, {100, 100, -100}, {0, 0, -1}, &dir);
  }
  // The main pass's models.
  std::vector<HHandle> Render(float dt = 0.1f) {
    TArray<HHandle> models;
    MapRender(dt, &models, nullptr, nullptr, nullptr);
    return std::vector<HHandle>(models.Ptr(), models.Ptr() + models.Count());
  }
  static bool Has(const std::vector<HHandle>& models, HHandle model) {
    return model && std::find(models.begin(), models.end(), model) != models.end();
  }
  static u32 SubmodelAlpha(HHandle model) {
    u32 count = 0;
    return IGrModelGetSubmodels(IGrModelFromHandle(model), &count)[0].color >> 24;
  }
  void Place(HMapOverlay h, float x, float y, u32 plane = 0) {
    const float orientation[2] = {0.0f, 1.0f};
    MapOverlaySetPlacement(h, {x, y, plane, 0}, orientation);
  }

  HHandle texture = nullptr;
  std::vector<HMapOverlay> overlays;
};

TEST_F(MapOverlayTest, ShapesAreWidenedAndGiveTheirTextureScales) {
  struct Case {
    const char* what;
    bool round;
    MapOverlayRect rect;
    float radius;
    float want[4];
    float wantRadius;
    float scale[2];
  };
  const Case cases[] = {
      {"a thin rectangle is widened to one unit", false, {0, 0, 0.25f, 3}, 0, {0, 0, 1, 3},
       0.5f * std::sqrt(10.0f), {1.0f, -1.0f / 3.0f}},
      {"a rectangle keeps its corners", false, {-10, -20, 30, 20}, 0, {-10, -20, 30, 20},
       0.5f * std::sqrt(3200.0f), {1.0f / 40.0f, -1.0f / 40.0f}},
      {"a tiny round overlay gets radius 1", true, {}, 0.2f, {-1, -1, 1, 1}, 1.0f, {0.5f, 0.5f}},
      {"a round overlay", true, {}, 50.0f, {-50, -50, 50, 50}, 50.0f, {0.01f, 0.01f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HHandle textures[1] = {texture};
    HMapOverlay h = c.round ? MapOverlayCreateRadius(c.radius, 1, textures, nullptr)
                            : MapOverlayCreate(c.rect, 1, textures, nullptr);
    overlays.push_back(h);
    const MapOverlayState s = State(h);
    for (u32 i = 0; i < 4; ++i)
      EXPECT_FLOAT_EQ(s.rect[i], c.want[i]) << i;
    EXPECT_FLOAT_EQ(s.radius, c.wantRadius);
    EXPECT_FLOAT_EQ(s.textureScale[0], c.scale[0]);
    EXPECT_FLOAT_EQ(s.textureScale[1], c.scale[1]);
    EXPECT_EQ(s.flags, c.round ? MAP_OVERLAY_ROUND : 0u) << "not dirty before it is placed";
    EXPECT_EQ(s.colour, 0xFFFFFFFFu);
    EXPECT_EQ(s.scaleFactor, 1.0f);
  }
  // Changing the shape changes the kind and marks the overlay dirty.
  HMapOverlay h = Round(5.0f);
  MapOverlaySetRect(h, {0, 0, 10, 20});
  EXPECT_EQ(State(h).flags, MAP_OVERLAY_DIRTY);
  MapOverlaySetRadius(h, 4.0f);
  EXPECT_EQ(State(h).flags, MAP_OVERLAY_ROUND | MAP_OVERLAY_DIRTY);
  EXPECT_FLOAT_EQ(State(h).textureScale[0], 0.125f);
  MapOverlaySetScale(h, 0.5f);
  EXPECT_EQ(State(h).scaleFactor, 2.0f);
  EXPECT_ASSERT(MapOverlaySetScale(h, 2.0f), "scale <= 1.0f");
  EXPECT_EQ(State(h).scaleFactor, 2.0f) << "a scale above 1 changes nothing";
}

TEST_F(MapOverlayTest, LayerParametersKeepTheirInvariant) {
  const u32 alpha[2] = {MAP_OVERLAY_LAYER_PULSE_ALPHA, MAP_OVERLAY_LAYER_PULSE_ALPHA};
  const u32 scale[2] = {MAP_OVERLAY_LAYER_PULSE_SCALE, 0};
  struct Case {
    const char* what;
    const u32* flags;
    std::vector<MapOverlayParamRecord> records;
    bool valid;
  };
  const Case cases[] = {
      {"both alpha pulses changed alike", alpha, {{0, 0, 1.0f}, {1, 0, 1.0f}}, true},
      {"two alpha pulses with different phases", alpha, {{1, MAP_OVERLAY_ALPHA_PHASE, 0.3f}},
       false},
      {"an alpha depth of 0", alpha, {{0, 0, 0.0f}, {1, 0, 0.0f}}, false},
      {"a negative alpha frequency", alpha, {{0, 2, -1.0f}, {1, 2, -1.0f}}, false},
      {"a scale depth above 1", scale, {{0, MAP_OVERLAY_SCALE_DEPTH, 1.5f}}, false},
      {"a negative scale frequency on a layer without the pulse", scale,
       {{1, MAP_OVERLAY_SCALE_FREQUENCY, -2.0f}}, true},
      {"the rotation speed is free", scale, {{0, MAP_OVERLAY_ROTATION_SPEED, -9.0f}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HMapOverlay h = Round(10.0f, 2, c.flags);
    const u32 n = u32(c.records.size());
    if (c.valid)
      MapOverlaySetParam(h, n, c.records.data());
    else
      EXPECT_ASSERT(MapOverlaySetParam(h, n, c.records.data()), "validated");
  }
  HMapOverlay h = Round(10.0f, 1);
  const MapOverlayParamRecord badLayer{1, 0, 0.5f}, badParam{0, MAP_OVERLAY_PARAMS, 0.5f};
  EXPECT_ASSERT(MapOverlaySetParam(h, 1, &badLayer), "ptr->layerIndex < m_layerArray.Count()");
  EXPECT_ASSERT(MapOverlaySetParam(h, 1, &badParam), "ptr->param < MAP_OVERLAY_PARAMS");
  EXPECT_ASSERT(MapOverlaySetLayerTexture(h, 1, texture), "layerIndex < m_layerArray.Count()");
  EXPECT_ASSERT(EXPECT_EQ(MapOverlayGetLayerTexture(h, 3), nullptr), "index < m_count");
  HHandle copy = MapOverlayGetLayerTexture(h, 0);
  EXPECT_NE(copy, nullptr);
  HandleCloseSafe(copy);
}

TEST_F(MapOverlayTest, TheMainPassBuildsDirtyOverlaysAndDrawsTheShownOnes) {
  HMapOverlay h = Round(200.0f);
  Place(h, 100, 100);
  std::vector<HHandle> models = Render();
  const HHandle model = State(h).model;
  ASSERT_NE(model, nullptr) << "ground under the placement";
  EXPECT_TRUE(Has(models, model));
  EXPECT_EQ(State(h).flags & MAP_OVERLAY_DIRTY, 0u);
  EXPECT_GT(MapOverlayGetClock(MapGetContext()->overlays), 0.0);

  Place(h, 100, 100);
  Render();
  EXPECT_EQ(State(h).model, model) << "the same placement: nothing rebuilt";
  Place(h, 400, 100);
  Render();
  EXPECT_NE(State(h).model, nullptr);

  struct Case {
    const char* what;
    void (*change)(HMapOverlay);
    bool drawn;
  };
  const Case cases[] = {
      {"hidden", [](HMapOverlay o) { MapOverlayDestroy(o); }, false},
      {"shown again", [](HMapOverlay o) { MapOverlayUndestroy(o); }, true},
      {"alpha 0", [](HMapOverlay o) { MapOverlaySetAlpha(o, 0); }, false},
      {"alpha back", [](HMapOverlay o) { MapOverlaySetColor(o, 0x80FF0000); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change(h);
    EXPECT_EQ(Has(Render(), State(h).model), c.drawn);
  }
  EXPECT_EQ(State(h).colour, 0x80FF0000u);
  u32 count = 0;
  EXPECT_EQ(IGrModelGetSubmodels(IGrModelFromHandle(State(h).model), &count)[0].color,
            0x80FF0000u)
      << "the colour reaches the model";

  // A prop plane without a drawable prop gives no geometry.
  HMapOverlay onProp = Round(50.0f);
  Place(onProp, 100, 100, 3);
  Render();
  EXPECT_EQ(State(onProp).model, nullptr);
}

TEST_F(MapOverlayTest, AlphaPulsesBetweenTheirDepthAndTheFullColour) {
  struct Case {
    float depth;
    u32 low, high;  // alpha range over a pulse of an overlay of alpha 200
  };
  const Case cases[] = {{1.0f, 0, 200}, {0.5f, 100, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    const u32 flags = MAP_OVERLAY_LAYER_PULSE_ALPHA;
    HMapOverlay h = Round(100.0f, 1, &flags);
    const MapOverlayParamRecord depth{0, MAP_OVERLAY_ALPHA_DEPTH, c.depth};
    const MapOverlayParamRecord frequency{0, MAP_OVERLAY_ALPHA_FREQUENCY, 1.0f};
    MapOverlaySetParam(h, 1, &depth);
    MapOverlaySetParam(h, 1, &frequency);
    MapOverlaySetAlpha(h, 200);
    Place(h, 100, 100);
    u32 low = 255, high = 0;
    for (u32 step = 0; step < 20; ++step) {
      Render(0.05f);  // a pulse a second: 20 steps cover one
      const u32 a = SubmodelAlpha(State(h).model);
      low = std::min(low, a);
      high = std::max(high, a);
    }
    EXPECT_NEAR(low, c.low, 2u);
    EXPECT_NEAR(high, c.high, 2u);
    MapOverlayDestroy(h);
  }
}

TEST_F(MapOverlayTest, OverlaysOutliveTheirMapUntilTheLastHandleCloses) {
  HMapOverlay h = Round(100.0f);
  Place(h, 100, 100);
  Render();
  ASSERT_NE(State(h).model, nullptr);
  MapDestroy();
  // Still a valid handle: off the map, without device objects.
  EXPECT_EQ(State(h).model, nullptr);
  MapOverlaySetColor(h, 0xFF00FF00);
  Place(h, 0, 0);
  HandleClose(h);
  overlays.clear();
  // A new map starts with an empty list and a zero clock.
  ASSERT_TRUE(MapCreate(u"(null)", 0, nullptr, 0));
  Frame({100, 100, 100});
  Render();
  EXPECT_EQ(MapOverlayGetClock(MapGetContext()->overlays), 0.0);
}

}  // namespace
