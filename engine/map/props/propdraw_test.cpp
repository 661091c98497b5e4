// Prop drawing through the model system: what the two passes draw, props
// past the draw distance, the animation rates, and the occlusion fade over
// time and against where the camera looks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/gr/grmodel.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexmod.h"
#include "engine/gr/grtexture.h"
#include "engine/map/map.h"
#include "engine/map/maptest_util.h"
#include "engine/map/props/props.h"
#include "engine/map/visibility/mapvis.h"
#include "engine/model/mdleffectmodel.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdltest_draw.h"
#include "engine/model/mdltest_fixture.h"
#include "engine/model/mdlview.h"
#include "tools/mapwrite/propwrite.h"
#include "tools/testing/qvtest.h"

namespace propdraw_test {

namespace {

using namespace MapTest;

const char16_t* const WALL = u"/game/wall.mdl";
const float RECT[4] = {-12288.0f, -12288.0f, 12288.0f, 12288.0f};
const PropVec3 FORWARD{0, 1, 0}, UP{0, 0, -1};

// A wall 200 wide and 200 high across the model's y = 0 (up is -z), facing
// south towards the test camera, with radius 100 and top height 200.
std::vector<u8> WallFile(u32 classFlags = 0) {
  MdlGeosetOut s;
  s.fvf = 0x3;  // position and group index
  const float corners[4][3] = {{-100, 0, 0}, {100, 0, 0}, {100, 0, -200}, {-100, 0, -200}};
  for (const auto& c : corners) {
    const u8* p = reinterpret_cast<const u8*>(c);
    s.vertices.insert(s.vertices.end(), p, p + 12);
    s.vertices.insert(s.vertices.end(), {0, 0, 0, 0});
    ++s.vertexCount;
  }
  s.indices[0] = {0, 2, 1, 0, 3, 2};
  s.groupMatrixCounts = {1};
  s.matrixIndices = {0};
  return MdlTestMeshFile(s, {100, 200, 0}, classFlags);
}

class PropDrawTest : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    ModelSetView(0, -1000, -100, 0, 1, 0);
    io.m_disk[WALL] = WallFile();
    MapVisSetAllVisible();
    props = PropCreate(RECT);
  }
  void TearDown() override {
    PropDestroy(props);
    ModelFixture::TearDown();
  }
  IProps::Prop* Add(const PropVec3& at, u32 flags = 0) {
    return PropAdd(props, WALL, at, FORWARD, UP, 1.0f, 0.0f, flags);
  }
  // One frame: the lists for the camera, then the main pass.
  void Frame(const PropVec3& eye, const PropVec3& target, float dt, float drawDistance = 20000) {
    PropUpdate(props, eye, target, drawDistance);
    models.SetCount(0);
    PropRender(props, false, dt, ++tick, &models, nullptr);
  }

  Props* props = nullptr;
  TArray<HHandle> models{16};
  u32 tick = 0;
};

std::vector<HHandle> ToVector(const TArray<HHandle>& a) {
  return std::vector<HHandle>(a.begin(), a.end());
}

TEST_F(PropDrawTest, BothPassesDrawTwoPropsAndKeepTheirRanges) {
  IProps::Prop* plain = Add({1000, 1000, 0});
  IProps::Prop* shiny = Add({3000, 1000, 0}, PROP_FLAG_REFLECTION);
  PropUpdate(props, {2000, -5000, -100}, {2000, 0, -100}, 20000);
  ASSERT_EQ(props->mainList.Count(), 2u);
  EXPECT_EQ(PropGetName(props, plain->index), nullptr) << "no name before the first draw";
  TArray<HHandle> extra(4);
  EXPECT_EQ(PropRenderMain(props, 0.1f, 1, &models, &extra), 2u);
  ASSERT_NE(plain->model, nullptr);
  ASSERT_NE(shiny->model, nullptr);
  ASSERT_NE(PropGetName(props, plain->index), nullptr);
  EXPECT_EQ(std::u16string(PropGetName(props, plain->index)), plain->modelData->name);
  EXPECT_ASSERT(PropGetName(props, 2), "propIndex < props->propArray.Count()");
  EXPECT_TRUE(ModelIsReady(plain->model)) << "the real model, not its placeholder";
  // Every prop's graphics models, in list order, as ranges of the pass.
  EXPECT_EQ(ToVector(models), props->grModels);
  u32 next = 0;
  for (const IProps::Prop* prop : props->mainList) {
    EXPECT_EQ(prop->grIndex, next);
    EXPECT_GE(prop->grCount, 1u);
    EXPECT_EQ(prop->renderStamp, props->frameCounter);
    EXPECT_EQ(prop->lastTick, 1u);
    next += prop->grCount;
    for (u32 i = 0; i < prop->grCount; ++i)
      EXPECT_EQ(IGrModelGetLayer(IGrModelFromHandle(props->grModels[prop->grIndex + i])), 3u)
          << "props draw in render group 3";
  }
  // Only the prop that shows the reflection joins the second list.
  EXPECT_EQ(ToVector(extra), std::vector<HHandle>(props->grModels.begin() + shiny->grIndex,
                                                  props->grModels.begin() + shiny->grIndex +
                                                      shiny->grCount));
  // The shared model data hold the model's extents once a model exists.
  EXPECT_EQ(plain->modelData, shiny->modelData);
  EXPECT_EQ(plain->modelData->radius, 100.0f);
  EXPECT_EQ(plain->modelData->topHeight, 200.0f);
  EXPECT_TRUE(plain->modelData->flags & PROP_MODEL_EXTENTS_READ);

  // The reflection pass draws the same models into its own list.
  TArray<HHandle> reflected(4);
  PropRender(props, true, 0.1f, 1, &reflected, nullptr);
  EXPECT_EQ(reflected.Count(), models.Count());
}

TEST_F(PropDrawTest, PropsPastTheDrawDistanceAreNeitherCreatedNorDrawn) {
  // From a camera at x = -11000: props 500, 11000 and 23000 away, the last
  // past the props' own visibility distance of 21504.
  IProps::Prop* placed[3] = {Add({-10500, 0, 0}), Add({0, 0, 0}), Add({12000, 0, 0})};
  struct Case {
    float drawDistance;
    bool drawn[3];
  } cases[] = {
      {3000, {true, false, false}},
      {15000, {true, true, false}},
      {40000, {true, true, false}},
  };
  for (const Case& c : cases) {
    Frame({-11000, 0, -100}, {-11000, 500, -100}, 0.1f, c.drawDistance);
    for (u32 i = 0; i < 3; ++i) {
      const bool drawn = placed[i]->renderStamp == props->frameCounter;
      EXPECT_EQ(drawn, c.drawn[i]) << c.drawDistance << " prop " << i;
    }
  }
  EXPECT_EQ(placed[2]->model, nullptr) << "a prop never drawn has no model";
}

// The model's sequence time, in model units.
s32 SequenceTime(const IProps::Prop* prop) {
  return ModelFromHandle(prop->model)->current.time;
}

TEST_F(PropDrawTest, SuccessivePropsTakeSuccessiveRatesAndAnimateOncePerTick) {
  // Three props drawn always, far from the camera, so the main list holds
  // them in order (and each only once).
  IProps::Prop* placed[3] = {Add({10000, 10000, 0}, PROP_FLAG_ALWAYS),
                             Add({10500, 10000, 0}, PROP_FLAG_ALWAYS),
                             Add({11000, 10000, 0}, PROP_FLAG_ALWAYS)};
  const PropVec3 eye{-11000, -11000, -100}, target{-11000, -10000, -100};
  Frame(eye, target, 0.0f);  // creates the models
  for (u32 startTick : {5u, 6u, 13u}) {
    s32 before[3];
    for (u32 i = 0; i < 3; ++i) before[i] = SequenceTime(placed[i]);
    tick = startTick - 1;
    Frame(eye, target, 1.0f);
    for (u32 i = 0; i < 3; ++i) {
      const float factor = PROP_RATE_FACTORS[(startTick + i) % PROP_RATE_COUNT];
      EXPECT_EQ(SequenceTime(placed[i]) - before[i], s32(factor * float(MODEL_UNITS_PER_SECOND)))
          << "tick " << startTick << " prop " << i;
    }
    // The reflection pass of the same frame does not animate them again.
    for (u32 i = 0; i < 3; ++i) before[i] = SequenceTime(placed[i]);
    TArray<HHandle> reflected(4);
    PropRender(props, true, 1.0f, tick, &reflected, nullptr);
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(SequenceTime(placed[i]), before[i]);
  }
}

// The camera 1000 south of a wall at the origin, looking north through it,
// or east past it.
const PropVec3 EYE{0, -1000, -100};
const PropVec3 THROUGH{0, 1000, -100};
const PropVec3 PAST{2000, -1000, -100};

struct FadeStep {
  bool occluded;
  u32 frames;
  float dt;
};
struct FadeCase {
  const char* what;
  std::vector<FadeStep> steps;
  float opacity, hold;
  u8 modelOpacity;
};

TEST_F(PropDrawTest, OcclusionFadeFollowsItsHoldAndRates) {
  const FadeCase cases[] = {
      {"an occlusion shorter than the hold only delays",
       {{true, 4, 0.25f}, {false, 1, 0.25f}}, 1.0f, 1.5f, 255},
      {"long occlusion rests at a fifth", {{true, 12, 0.25f}}, 0.2f, 0.0f, 51},
      {"clear again: the hold climbs to 0.5 before the opacity moves",
       {{true, 12, 0.25f}, {false, 2, 0.25f}}, 0.2f, 0.5f, 51},
      {"then it rises at 4 a second",
       {{true, 12, 0.25f}, {false, 8, 0.0625f}, {false, 1, 0.0625f}}, 0.45f, 0.5f, 115},
      {"and re-arms the hold when back at full",
       {{true, 12, 0.25f}, {false, 2, 0.25f}, {false, 1, 0.25f}}, 1.0f, 1.5f, 255},
      {"halfway down", {{true, 6, 0.25f}, {true, 1, 0.125f}}, 0.75f, 0.0f, 191},
  };
  for (const FadeCase& c : cases) {
    IProps::Prop* wall = Add({0, 0, 0}, PROP_FLAG_ALWAYS);
    for (const FadeStep& step : c.steps)
      for (u32 f = 0; f < step.frames; ++f) Frame(EYE, step.occluded ? THROUGH : PAST, step.dt);
    EXPECT_FLOAT_EQ(wall->opacity, c.opacity) << c.what;
    EXPECT_FLOAT_EQ(wall->opacityHold, c.hold) << c.what;
    EXPECT_EQ(ModelGetOpacity(wall->model), c.modelOpacity) << c.what;
    PropDestroy(props);
    props = PropCreate(RECT);
  }
}

TEST_F(PropDrawTest, OnlyTallPropsInTheWayOfTheLookFade) {
  // After 3 s looking at `target`: whether the wall (of the given top
  // height) has faded.
  struct Case {
    const char* what;
    PropVec3 target;
    float topHeight;
    u32 modelFlags;
    bool faded;
  } cases[] = {
      {"the wall between eye and target", THROUGH, 200.0f, 0, true},
      {"the look ends before the wall", {0, -50, -100}, 200.0f, 0, false},
      {"the look's ground line misses the wall's circle", {300, 1000, -100}, 200.0f, 0, false},
      {"the look turned away", PAST, 200.0f, 0, false},
      {"exactly 36 high", THROUGH, 36.0f, 0, false},
      {"36.5 high", THROUGH, 36.5f, 0, true},
      {"a model exempt from fading", THROUGH, 200.0f, PROP_MODEL_NO_OCCLUSION_FADE, false},
  };
  for (const Case& c : cases) {
    IProps::Prop* wall = Add({0, 0, 0}, PROP_FLAG_ALWAYS);
    // The model data as the model would give them.
    wall->modelData->radius = 100.0f;
    wall->modelData->topHeight = c.topHeight;
    wall->modelData->flags = PROP_MODEL_EXTENTS_READ | c.modelFlags;
    for (u32 f = 0; f < 12; ++f) Frame(EYE, c.target, 0.25f);
    EXPECT_EQ(wall->opacity < 1.0f, c.faded) << c.what;
    PropDestroy(props);
    props = PropCreate(RECT);
  }
}

TEST_F(PropDrawTest, TheModelFileFlagExemptsAPropFromOcclusionFading) {
  // The wall's file with the given class flags, looked through for 3 s.
  struct Case {
    const char* what;
    u32 classFlags;
    bool exempt;
  } cases[] = {
      {"no file flags", 0, false},
      {"flag 0x40", 0x40, true},
      {"other flags only", 0x1000 | 0x80 | 0x10, false},
      {"flag 0x40 among others", 0x1000 | 0x40, true},
  };
  for (const Case& c : cases) {
    // A file of its own per case, so no cached file record carries over.
    const std::u16string name =
        u"/game/wall" + std::u16string(1, char16_t(u'a' + (&c - cases))) + u".mdl";
    io.m_disk[name] = WallFile(c.classFlags);
    IProps::Prop* wall =
        PropAdd(props, name.c_str(), {0, 0, 0}, FORWARD, UP, 1.0f, 0.0f, PROP_FLAG_ALWAYS);
    for (u32 f = 0; f < 12; ++f) Frame(EYE, THROUGH, 0.25f);
    ASSERT_TRUE(ModelIsReady(wall->model)) << c.what;
    EXPECT_TRUE(wall->modelData->flags & PROP_MODEL_EXTENTS_READ) << c.what;
    EXPECT_EQ((wall->modelData->flags & PROP_MODEL_NO_OCCLUSION_FADE) != 0, c.exempt) << c.what;
    EXPECT_EQ(wall->opacity < 1.0f, !c.exempt) << c.what;
    PropDestroy(props);
    props = PropCreate(RECT);
  }
}

TEST_F(PropDrawTest, DisplayModesShowTheEffectModelOfEachProp) {
  // Props with no flags, without outline, and see-through; the effect model
  // kind each shows in modes 0 to 6, and in mode 0 again after the cycle.
  IProps::Prop* placed[3] = {Add({0, 0, 0}, PROP_FLAG_ALWAYS),
                             Add({300, 0, 0}, PROP_FLAG_ALWAYS | PROP_FLAG_NO_OUTLINE),
                             Add({-300, 0, 0}, PROP_FLAG_ALWAYS | PROP_FLAG_SEE_THROUGH)};
  Frame(EYE, PAST, 0.1f);
  for (const IProps::Prop* prop : placed) {
    ASSERT_NE(prop->model, nullptr);
    EXPECT_EQ(ModelGetEffectModelKind(prop->model), 0u) << "a new model in mode 6";
  }
  const u32 kinds[][3] = {{2, 0, 2}, {1, 1, 0}, {3, 0, 0}, {9, 9, 9},
                          {10, 10, 10}, {0, 0, 0}, {0, 0, 0}, {2, 0, 2}};
  for (u32 step = 0; step < 8; ++step) {
    PropCycleVisMode(props);
    for (u32 i = 0; i < 3; ++i)
      EXPECT_EQ(ModelGetEffectModelKind(placed[i]->model), kinds[step][i])
          << "mode " << props->visMode << ", prop " << i;
  }
  // A model created while a mode is on shows it at once.
  IProps::Prop* late = Add({0, 300, 0}, PROP_FLAG_ALWAYS);
  Frame(EYE, PAST, 0.1f);
  ASSERT_NE(late->model, nullptr);
  EXPECT_EQ(ModelGetEffectModelKind(late->model), 2u);
}

TEST_F(PropDrawTest, SuspendedUpdatesLetFadedPropsRecover) {
  IProps::Prop* wall = Add({0, 0, 0}, PROP_FLAG_ALWAYS);
  for (u32 f = 0; f < 12; ++f) Frame(EYE, THROUGH, 0.25f);
  ASSERT_FLOAT_EQ(wall->opacity, 0.2f);
  PropSetUpdatesEnabled(props, false);
  for (u32 f = 0; f < 3; ++f) Frame(EYE, THROUGH, 0.25f);
  EXPECT_FLOAT_EQ(wall->opacity, 1.0f);
  EXPECT_EQ(ModelGetOpacity(wall->model), 255);
}

TEST_F(PropDrawTest, AnEyeOnItsTargetIsLoggedOnceAndFadesNothing) {
  IProps::Prop* wall = Add({0, 0, 0}, PROP_FLAG_ALWAYS);
  CLogCapture log;
  const auto propLines = [&log] {
    std::vector<std::string> lines;
    for (const std::string& line : log.Take())
      if (line.rfind("Props:", 0) == 0)
        lines.push_back(line);
    return lines;
  };
  for (u32 f = 0; f < 3; ++f) Frame({5, 6, -7}, {5, 6, -7}, 0.25f);
  EXPECT_EQ(propLines(), std::vector<std::string>{"Props: uVec=(0,0,0) pos=(5,6,-7) dist=0"});
  EXPECT_EQ(wall->opacity, 1.0f);
  // Once the camera has looked somewhere, an eye on its target keeps that
  // look: nothing more is logged.
  Frame(EYE, THROUGH, 0.25f);
  for (u32 f = 0; f < 12; ++f) Frame(THROUGH, THROUGH, 0.25f);
  EXPECT_EQ(propLines(), std::vector<std::string>{});
}

TEST_F(PropDrawTest, AnAlwaysPropListedTwiceIsDrawnOnce) {
  IProps::Prop* wall = Add({0, 0, 0}, PROP_FLAG_ALWAYS);
  Frame(EYE, THROUGH, 0.25f);  // its model puts it into the partition too
  PropUpdate(props, EYE, THROUGH, 20000);
  ASSERT_EQ(props->mainList.Count(), 2u);
  ASSERT_EQ(props->reflectionList.Count(), 2u);
  models.SetCount(0);
  EXPECT_EQ(PropRenderMain(props, 0.25f, 2, &models, nullptr), 1u);
  EXPECT_EQ(models.Count(), wall->grCount);
  EXPECT_FLOAT_EQ(wall->opacityHold, 1.0f) << "faded once: 1.5 - 2 x 0.25";
  TArray<HHandle> reflected(4);
  PropRender(props, true, 0.25f, 2, &reflected, nullptr);
  EXPECT_EQ(reflected.Count(), wall->grCount);
}

}  // namespace

namespace {

constexpr u32 MAP_FILE_ID = 0x10;

TEST_F(PropDrawTest, AMapWithTwoPropsDrawsThemFirstInBothPasses) {
  MapWritePropsStrippedValues stripped;
  MapWritePropStripped a, b;
  a.flags = PROP_FLAG_NO_OUTLINE;
  b.x = 2000.0f;
  b.flags = PROP_FLAG_NO_OUTLINE | PROP_FLAG_REFLECTION;
  stripped.props = {a, b};
  CMapFileWriter w;
  CopyChunks(StrippedImage(SmallMap(), MAP_FILE_ID), &w);
  w.AddChunk(MAP_CHUNKID_PROPS, MAP_STAGE_STRIP, MapWritePropsStripped(stripped));
  w.AddDependencies(MAP_CHUNKID_PROPS, MAP_STAGE_STRIP, {WALL});
  const MapBytes bloated = BloatImage(w.Image(), MAP_FILE_ID);
  ASSERT_FALSE(bloated.empty());
  MapContext* map = LoadImage(bloated, MAP_FILE_ID);
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(PropGetCount(map->props), 2u);
  PropContextSetSlot(PROP_SLOT_MAP, map);

  Coord3f dir;
  MapUpdate(0.1f, {1000, -2500, -300}, {1000, 0, -100}, {0, 0, -1}, &dir);
  MapRenderReflection(0.1f, 0, nullptr);
  TArray<HHandle> drawn(16), extra(4);
  bool clear = false;
  u32 clearColor = 0;
  MapRender(0.1f, &drawn, &extra, &clear, &clearColor);
  const IProps::Prop* first = map->props->propArray[0];
  const IProps::Prop* second = map->props->propArray[1];
  ASSERT_NE(first->model, nullptr);
  ASSERT_NE(second->model, nullptr);
  // The props come first, each prop's graphics models together.
  const std::vector<HHandle>& grModels = map->props->grModels;
  ASSERT_EQ(grModels.size(), size_t(first->grCount + second->grCount));
  ASSERT_GE(drawn.Count(), grModels.size());
  EXPECT_EQ(std::vector<HHandle>(drawn.begin(), drawn.begin() + grModels.size()), grModels);
  EXPECT_EQ(extra.Count(), second->grCount) << "only the prop showing the reflection";
  // One tick for both passes of the frame.
  EXPECT_EQ(first->lastTick, map->frameCounter);
  MapDestroy();
}

}  // namespace

namespace {

// What the texture callbacks received, in order.
struct CallbackCall {
  int function;
  CIGrTexture* texture;  // handles differ, the texture is the same
  u32 userValue;
  bool blit2;
  bool operator==(const CallbackCall&) const = default;
};
std::vector<CallbackCall> s_calls;
void FirstCallback(HGrTexture texture, u32 userValue, bool blit2) {
  s_calls.push_back({1, IGrTextureFromHandle(texture), userValue, blit2});
}
void SecondCallback(HGrTexture texture, u32 userValue, bool blit2) {
  s_calls.push_back({2, IGrTextureFromHandle(texture), userValue, blit2});
}

TEST_F(PropDrawTest, TheCallbackEditsBlitTexture2Or1AndKeepsItsFirstFunction) {
  const u32 white = 0xFFFFFFFF;
  HGrTexture one = GrTextureCreateColor(&white);
  HGrTexture two = GrTextureCreateColor(&white);
  struct Case {
    bool hasOne, hasTwo;
    HGrTexture expected;  // null: the callback is not run
  } cases[] = {{true, true, two}, {true, false, one}, {false, true, two}, {false, false, nullptr}};
  for (const Case& c : cases) {
    IProps::Prop* prop = Add({0, 0, 0}, PROP_FLAG_ALWAYS);
    Frame(EYE, PAST, 0.1f);
    ASSERT_NE(prop->model, nullptr);
    if (c.hasOne) ModelSetTexture(prop->model, 1, one);
    if (c.hasTwo) ModelSetTexture(prop->model, 2, two);
    s_calls.clear();
    PropSetTextureCallback(props, prop->index, 7, FirstCallback);
    std::vector<CallbackCall> expected;
    if (c.expected)
      expected.push_back({1, IGrTextureFromHandle(c.expected), 7, c.expected == two});
    EXPECT_EQ(s_calls, expected) << c.hasOne << c.hasTwo;
  }
  HandleClose(one);
  HandleClose(two);

  // A prop without a model keeps the callback for its creation; a known
  // user value keeps its first function; user value 0 clears it.
  IProps::Prop* late = Add({0, 300, 0}, PROP_FLAG_ALWAYS);
  s_calls.clear();
  PropSetTextureCallback(props, late->index, 7, SecondCallback);
  PropSetTextureCallback(props, late->index, 9, SecondCallback);
  EXPECT_TRUE(s_calls.empty());
  EXPECT_EQ(props->callbacks.size(), 3u) << "the zero entry, 7 and 9";
  PropSetTextureCallback(props, late->index, 7, SecondCallback);
  EXPECT_EQ(props->callbacks[late->callbackIndex].function, &FirstCallback);
  PropSetTextureCallback(props, late->index, 0, SecondCallback);
  EXPECT_EQ(late->callbackIndex, 0u);
  EXPECT_EQ(props->callbacks.size(), 3u);
}

TEST_F(PropDrawTest, AColourAppliesOncePerChangeAndWaitsForTheModel) {
  const float red[5] = {0.25f, 1, 0, 1, 1};
  const float blue[5] = {0.5f, 1, 0, 1, 1};
  IProps::Prop* prop = Add({0, 0, 0}, PROP_FLAG_ALWAYS);
  IProps::Prop* other = Add({0, 300, 0}, PROP_FLAG_ALWAYS);
  PropSetColor(props, prop->index, red);
  PropSetColor(props, other->index, red);
  EXPECT_EQ(prop->colorIndex, other->colorIndex) << "equal values share one entry";
  EXPECT_EQ(props->colors.size(), 2u);
  Frame(EYE, PAST, 0.1f);
  ASSERT_NE(prop->model, nullptr);

  const u32 grey = 0xFF202020;
  HGrTexture texture = GrTextureCreateColorEx(&grey, GR_TEXTURE_ENABLE_MODIFICATION);
  ModelSetTexture(prop->model, 1, texture);
  struct Step {
    const float* colour;
    u32 modifications;  // colour adjustments counted by the texture
  } steps[] = {{red, 0}, {blue, 1}, {blue, 0}, {red, 1}};
  for (const Step& s : steps) {
    IGrTextureResetModCount();
    PropSetColor(props, prop->index, s.colour);
    EXPECT_EQ(IGrTextureGetModCount(), s.modifications) << s.colour[0];
  }
  EXPECT_EQ(props->colors.size(), 3u);
  HandleClose(texture);
}

}  // namespace

}  // namespace propdraw_test
