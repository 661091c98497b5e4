// Impostors on the recording back end: picture sizes, shared target sets,
// the octant of a view, the cross-fade and the device without render
// targets.
#include "engine/model/mdlimpostor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "engine/gr/grtest_util.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlcache.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdlseq.h"
#include "engine/model/mdltest_fixture.h"
#include "engine/model/mdlview.h"
#include "tools/model/mdlwrite.h"

namespace {

// One triangle; an impostor-enabled skeleton with the given extent.
std::vector<u8> File(float radius, float b, float c, float fade = 1000) {
  MdlGeometryOut g;
  g.layered.resize(1);
  g.layered[0].stages.resize(1);
  MdlGeosetOut s;
  s.fvf = 0x3;  // position and group index
  for (float dx : {1.0f, -1.0f, 0.0f}) {
    const float v[3] = {dx, dx == 0 ? 1.0f : -1.0f, 20};
    const u8* p = reinterpret_cast<const u8*>(v);
    s.vertices.insert(s.vertices.end(), p, p + 12);
    const u8 group[4] = {0, 0, 0, 0};
    s.vertices.insert(s.vertices.end(), group, group + 4);
    s.indices[0].push_back(u16(s.vertexCount++));
  }
  s.groupMatrixCounts.push_back(1);
  s.matrixIndices.push_back(0);
  // Two components: a single small one is never drawn as an impostor.
  g.geosets.push_back(s);
  g.geosets.push_back(s);
  MdlSkeletonOut k;
  k.flags = 0x2;  // impostor allowed
  k.fadeDistance = fade;
  k.extents = {{0, radius, b, c}};
  k.bones.resize(1);
  k.stackDepth = 1;
  MdlSequenceOut q;
  q.id = 0x8985FC36;
  q.start = 0;
  q.end = 100000;
  k.sequences.push_back(q);
  return MdlWriteContainer(2, {{MDL_CHUNK_GEOMETRY, MdlWriteGeometry(g)},
                               {MDL_CHUNK_SKELETON, MdlWriteSkeleton(k)},
                               MdlStringTableChunk(MDL_CHUNK_TEXTURE_PATHS, {u"skin.blp"})});
}

class ImpostorTest : public ModelFixture {
 protected:
  void TearDown() override {
    for (auto it = models.rbegin(); it != models.rend(); ++it) HandleClose(*it);
    models.clear();
    ModelImpostorsRelease();
    ModelFixture::TearDown();
  }
  void RenderTargets(bool on) {
    GrDeviceSetMode(device, GR_MODE_WINDOWED);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_CAPS,
                          on ? GR_CAPS_RENDER_TARGETS : 0);
  }
  HModel Create(const std::u16string& name, const Coord3f& at = {0, 0, 0}) {
    return Keep(ModelCreateEx(name.c_str(), at, 0, nullptr));
  }
  u32 Imp(HModel m) { return ModelFromHandle(m)->impostor; }
};

TEST(ImpostorOctant, DirectionsMapToTheNearestView) {
  struct Case {
    float x, y;
    u32 octant;
  } cases[] = {{1, 2, 2},  {-1, 2, 1},  {1, -2, 5}, {-1, -2, 6}, {2, 1, 3},
               {-2, 1, 0}, {2, -1, 4},  {-2, -1, 7}, {0, 0, 5}};
  for (const Case& c : cases) EXPECT_EQ(ModelImpostorOctant(c.x, c.y), c.octant) << c.x << "," << c.y;
}

TEST_F(ImpostorTest, PictureSizesFollowTheExtent) {
  RenderTargets(true);
  ModelImpostorsCreate();
  ASSERT_TRUE(ModelImpostorsAreCreated());
  struct Case {
    float radius, height;
    Coord2u size;
  } cases[] = {{40, 100, {64, 64}}, {100, 40, {64, 32}}, {20, 95, {32, 64}}, {45, 90, {32, 32}}};
  u32 n = 0;
  for (const Case& c : cases) {
    const std::u16string name = u"/m/size" + std::u16string(1, char16_t(u'a' + n++)) + u".mdl";
    HModel m = Create(Put(name, File(c.radius, 0, c.height)));
    ASSERT_TRUE(ModelIsReady(m));
    ASSERT_NE(Imp(m), 0u);
    bool decided = false;
    // Far off along +x: the view is assigned a rectangle and rendered.
    EXPECT_TRUE(ModelImpostorPrepare(Imp(m), {-5000, 0, 0}, 1e6f, 100, 0, &decided));
    EXPECT_TRUE(decided);
    const u32 set = ModelImpostorGetTargetSet(Imp(m));
    const u32 k = ModelImpostorOctant(1, 0);
    const Coord2u size = ModelImpostorTargetSize(set, k);
    EXPECT_EQ(size.x, c.size.x) << c.radius << " x " << c.height;
    EXPECT_EQ(size.y, c.size.y) << c.radius << " x " << c.height;
    EXPECT_TRUE(ModelImpostorTargetHasPicture(set, k));
    EXPECT_NE(ModelImpostorGetModel(Imp(m)), nullptr);
  }
  EXPECT_EQ(ModelImpostorAssignedTargets(), 4u);
}

TEST_F(ImpostorTest, IdenticalInstancesShareOneTargetSetUntilTheLastGoes) {
  RenderTargets(true);
  ModelImpostorsCreate();
  const std::u16string name = Put(u"/m/crowd.mdl", File(40, 0, 100));
  std::vector<HModel> crowd;
  for (u32 i = 0; i < 20; ++i)
    crowd.push_back(ModelCreateEx(name.c_str(), {float(i) * 10, 0, 0}, 0, nullptr));
  const u32 set = ModelImpostorGetTargetSet(ModelFromHandle(crowd[0])->impostor);
  for (HModel m : crowd) EXPECT_EQ(ModelImpostorGetTargetSet(ModelFromHandle(m)->impostor), set);
  EXPECT_EQ(ModelImpostorTargetSetUsers(set), 20u);
  bool decided = false;
  for (HModel m : crowd)
    EXPECT_TRUE(ModelImpostorPrepare(ModelFromHandle(m)->impostor, {-5000, 0, 0}, 1e6f, 100, 0, &decided));
  EXPECT_EQ(ModelImpostorAssignedTargets(), 1u) << "one picture for the whole crowd";
  for (u32 i = 0; i < 19; ++i) HandleClose(crowd[i]);
  EXPECT_EQ(ModelImpostorTargetSetUsers(set), 1u);
  EXPECT_EQ(ModelImpostorAssignedTargets(), 1u);
  HandleClose(crowd[19]);
  EXPECT_EQ(ModelImpostorAssignedTargets(), 0u);
}

TEST_F(ImpostorTest, TurningIntoAnotherOctantMovesToAnotherSet) {
  RenderTargets(true);
  ModelImpostorsCreate();
  const std::u16string name = Put(u"/m/turn.mdl", File(40, 0, 100));
  HModel a = Create(name), b = Create(name);
  const u32 set = ModelImpostorGetTargetSet(Imp(a));
  ModelSetPosition(a, {5, 0, 0}, {0.1f, 1, 0}, {0, 0, -1});  // same octant
  EXPECT_EQ(ModelImpostorGetTargetSet(Imp(a)), set);
  ModelSetPosition(a, {5, 0, 0}, {1, 0, 0}, {0, 0, -1});
  EXPECT_NE(ModelImpostorGetTargetSet(Imp(a)), set);
  EXPECT_EQ(ModelImpostorTargetSetUsers(set), 1u);
  EXPECT_EQ(ModelImpostorGetTargetSet(Imp(b)), set);
}

TEST_F(ImpostorTest, CrossFadeOverOneAndAHalfSeconds) {
  RenderTargets(true);
  ModelImpostorsCreate();
  HModel m = Create(Put(u"/m/fade.mdl", File(40, 0, 100)));
  const u32 id = Imp(m);
  EXPECT_EQ(ModelImpostorGetFade(id), -1);
  bool decided = false;
  const float d2 = 1e6f;
  // First seen inside the distance: the model alone, no fade.
  EXPECT_TRUE(ModelImpostorPrepare(id, {-10, 0, 0}, d2, 1000, 0, &decided));
  EXPECT_EQ(ModelImpostorGetFade(id), 0);
  u8 modelAlpha = 0;
  EXPECT_FALSE(ModelImpostorSplitAlpha(id, 200, &modelAlpha));
  EXPECT_EQ(modelAlpha, 200);
  // Beyond it: the fade grows with model time and both are drawn.
  struct Step {
    s32 time;
    s32 fade;
    u8 modelAlpha;
    bool complete;
  } steps[] = {{76000, 75000, 100, false}, {151000, 150000, 0, true}, {200000, 150000, 0, true}};
  for (const Step& s : steps) {
    EXPECT_TRUE(ModelImpostorPrepare(id, {-5000, 0, 0}, d2, s.time, 0, &decided));
    EXPECT_EQ(ModelImpostorGetFade(id), s.fade) << s.time;
    EXPECT_EQ(ModelImpostorSplitAlpha(id, 200, &modelAlpha), s.complete);
    EXPECT_EQ(modelAlpha, s.modelAlpha) << s.time;
  }
  // Frozen: nothing moves; no cross-fade: never the impostor inside.
  EXPECT_TRUE(ModelImpostorPrepare(id, {-10, 0, 0}, d2, 300000, IMPOSTOR_RENDER_FROZEN, &decided));
  EXPECT_EQ(ModelImpostorGetFade(id), 150000);
  EXPECT_FALSE(ModelImpostorPrepare(id, {-10, 0, 0}, d2, 300000, IMPOSTOR_RENDER_NO_CROSSFADE,
                                    &decided));
  // A second instance first seen far away starts as an impostor.
  HModel far = Create(u"/m/fade.mdl");
  EXPECT_TRUE(ModelImpostorPrepare(Imp(far), {-5000, 0, 0}, d2, 1000, 0, &decided));
  EXPECT_EQ(ModelImpostorGetFade(Imp(far)), 150000);
}

TEST_F(ImpostorTest, WithoutRenderTargetsEveryInstanceIsDrawnInFull) {
  RenderTargets(false);
  ModelImpostorsCreate();
  EXPECT_FALSE(ModelImpostorsAreCreated());
  HModel m = Create(Put(u"/m/plain.mdl", File(40, 0, 100)));
  ASSERT_NE(Imp(m), 0u);
  EXPECT_NE(ModelImpostorGetModel(Imp(m)), nullptr) << "the quad is made with a white material";
  bool decided = false;
  EXPECT_FALSE(ModelImpostorPrepare(Imp(m), {-5000, 0, 0}, 1e6f, 100, 0, &decided));
  EXPECT_TRUE(decided);
  EXPECT_EQ(ModelImpostorAssignedTargets(), 0u);
}

TEST_F(ImpostorTest, ReleaseAndCreateBringPicturesBack) {
  RenderTargets(true);
  ModelImpostorsCreate();
  HModel m = Create(Put(u"/m/again.mdl", File(40, 0, 100)));
  bool decided = false;
  EXPECT_TRUE(ModelImpostorPrepare(Imp(m), {-5000, 0, 0}, 1e6f, 100, 0, &decided));
  ModelImpostorsRelease();
  EXPECT_EQ(ModelImpostorGetModel(Imp(m)), nullptr);
  EXPECT_EQ(ModelImpostorAssignedTargets(), 0u);
  ModelImpostorsCreate();
  EXPECT_TRUE(ModelImpostorPrepare(Imp(m), {-5000, 0, 0}, 1e6f, 200, 0, &decided));
  EXPECT_NE(ModelImpostorGetModel(Imp(m)), nullptr);
  EXPECT_TRUE(ModelImpostorTargetHasPicture(ModelImpostorGetTargetSet(Imp(m)), ModelImpostorOctant(1, 0)));
}

// A direction from the camera to the instance for each view.
constexpr float VIEW_DIRS[8][2] = {{-2, 1}, {-1, 2}, {1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}};

TEST_F(ImpostorTest, FullSheetsWaitForThePassWhichFreesViewsUnusedLastFrame) {
  RenderTargets(true);
  ModelImpostorsCreate();
  // 4 files x 8 facings x 8 views = 256 pictures of 64 x 64; 14 sheets hold 224.
  struct Placed {
    HModel model;
    Coord3f at;
  };
  std::vector<Placed> crowd;
  for (u32 f = 0; f < 4; ++f) {
    const std::u16string name =
        Put(u"/m/full" + std::u16string(1, char16_t(u'a' + f)) + u".mdl", File(40, 0, 100));
    for (u32 o = 0; o < 8; ++o) {
      const Coord3f at{float(f) * 100, float(o) * 100, 0};
      HModel m = Create(name, at);
      const float len = std::sqrt(VIEW_DIRS[o][0] * VIEW_DIRS[o][0] + VIEW_DIRS[o][1] * VIEW_DIRS[o][1]);
      ModelSetPosition(m, at, {VIEW_DIRS[o][0] / len, VIEW_DIRS[o][1] / len, 0}, {0, 0, -1});
      crowd.push_back({m, at});
    }
  }
  auto prepare = [&](const Placed& p, u32 k, s32 time) {
    const Coord3f camera{p.at.x - VIEW_DIRS[k][0] * 5000, p.at.y - VIEW_DIRS[k][1] * 5000, 0};
    bool decided = false;
    return ModelImpostorPrepare(Imp(p.model), camera, 1e6f, time, 0, &decided);
  };
  // The first round runs on from the model clock: the last pass of earlier
  // work in this process lies before it. The second starts 0.6 s before
  // the clock wraps, with a pass just made there: the next pass still comes
  // once the interval has passed on the far side of the wrap.
  const s32 fromClock = ModelTimeNow() + 100000;
  const s32 beforeWrap = std::numeric_limits<s32>::max() - 60000;
  for (const s32 t0 : {fromClock, beforeWrap}) {
    SCOPED_TRACE(t0);
    if (t0 == beforeWrap) {
      ModelImpostorsRelease();
      ModelImpostorsCreate();
      ModelImpostorsUpdate(t0);
    }
    u32 shown = 0;
    for (const Placed& p : crowd)
      for (u32 k = 0; k < 8; ++k) shown += prepare(p, k, t0);
    EXPECT_EQ(shown, 224u);
    EXPECT_EQ(ModelImpostorAssignedTargets(), 224u);
    const Placed& last = crowd.back();
    const s32 later = ModelTimeAdd(t0, 100000);
    EXPECT_FALSE(prepare(last, 7, later)) << "no room until the next pass";
    ModelImpostorsUpdate(later);
    EXPECT_LT(ModelImpostorAssignedTargets(), 224u) << "views unused in the last frame let go";
    EXPECT_TRUE(prepare(last, 7, ModelTimeAdd(later, 1)));
    EXPECT_TRUE(ModelImpostorTargetHasPicture(ModelImpostorGetTargetSet(Imp(last.model)), 7));
  }
}


// ---- The distance fade of ModelRender ---------------------------------------

struct Drawn {
  bool quad, model;
  u8 applied;
};

Drawn Render(HModel m, u32 flags = 0) {
  ModelRenderList list;
  ModelRender(m, 0, &list, flags);
  const ModelInstance* inst = ModelFromHandle(m);
  auto has = [&](HGrModel g) { return g && std::find(list.begin(), list.end(), g) != list.end(); };
  const HGrModel quad = inst->impostor ? ModelImpostorGetModel(inst->impostor) : nullptr;
  return {has(quad), has(inst->grModel), inst->appliedOpacity};
}

TEST_F(ImpostorTest, RenderSwapsModelAndImpostorWithDistance) {
  RenderTargets(true);
  ModelImpostorsCreate();
  HModel m = Create(Put(u"/m/walk.mdl", File(40, 0, 100)));  // fades at 1000
  ASSERT_TRUE(ModelFromHandle(m)->flags & MDLI_FADES);
  // One instance seen from a camera walking away and back; each step
  // first lets model time pass.
  struct Step {
    float eyeX, seconds;
    u32 flags;
    Drawn drawn;
  } steps[] = {
      {-10, 0, 0, {false, true, 255}},                           // near: the model
      {-5000, 0.75f, 0, {true, true, 127}},                      // half way: both, split alpha
      {-5000, 0.75f, 0, {true, false, 127}},                     // faded: the quad alone
      {-5000, 0, MODEL_RENDER_KEEP_OPACITY, {true, false, 127}},  // the quad, opacity untouched
      {-10, 0.75f, 0, {true, true, 127}},                        // back half way
      {-10, 0.75f, 0, {false, true, 255}},                       // near again: full opacity
      {-10, 0, MODEL_RENDER_KEEP_OPACITY, {false, true, 255}},
  };
  u32 n = 0;
  for (const Step& s : steps) {
    ModelUpdateAll(s.seconds);
    ModelSetView(s.eyeX, 0, 0, 1, 0, 0);
    const Drawn d = Render(m, s.flags);
    EXPECT_EQ(d.quad, s.drawn.quad) << "step " << n;
    EXPECT_EQ(d.model, s.drawn.model) << "step " << n;
    EXPECT_EQ(d.applied, s.drawn.applied) << "step " << n;
    ++n;
  }
  // Fading stopped in the middle of a cross-fade: the model gets its full
  // opacity back.
  ModelUpdateAll(0.75f);
  ModelSetView(-5000, 0, 0, 1, 0, 0);
  EXPECT_EQ(Render(m).applied, 127);
  ModelSetFadeDistance(m, std::numeric_limits<float>::infinity());
  const Drawn d = Render(m);
  EXPECT_FALSE(d.quad);
  EXPECT_TRUE(d.model);
  EXPECT_EQ(d.applied, 255);
}

TEST_F(ImpostorTest, ModelsWithoutAnActiveImpostorAreDrawnInFullAtAnyDistance) {
  const std::u16string name = Put(u"/m/full.mdl", File(40, 0, 100));
  struct Case {
    const char* what;
    bool targets;
    u32 createFlags;
    bool alwaysAnimate;
  } cases[] = {
      {"device without render targets", false, 0, false},
      {"created without fading", true, MODEL_CREATE_NO_FADE, false},
      {"always-animate switch on", true, 0, true},
  };
  for (const Case& c : cases) {
    RenderTargets(c.targets);
    ModelImpostorsCreate();
    ModelSetAlwaysAnimate(c.alwaysAnimate);
    HModel m = ModelCreateEx(name.c_str(), {0, 0, 0}, c.createFlags, nullptr);
    models.push_back(m);
    ModelSetOpacity(m, 200);
    ModelSetView(-5000, 0, 0, 1, 0, 0);
    const Drawn d = Render(m);
    EXPECT_FALSE(d.quad) << c.what;
    EXPECT_TRUE(d.model) << c.what;
    EXPECT_EQ(d.applied, 200) << c.what;
    if (c.alwaysAnimate)
      ModelSetAlwaysAnimate(false);
    ModelImpostorsRelease();
  }
}

TEST_F(ImpostorTest, FadeDistanceFollowsTheCallerAndTheFile) {
  HModel m = Create(Put(u"/m/dist.mdl", File(40, 0, 100, 300)));
  ModelInstance* inst = ModelFromHandle(m);
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float distance;
    float stored;
    bool fades;
  } cases[] = {{500, 250000, true}, {0, 90000, true}, {-20, -400, true}, {inf, inf, false},
               {100, 10000, true}};
  for (const Case& c : cases) {
    ModelSetFadeDistance(m, c.distance);
    EXPECT_EQ(inst->fadeDistanceSq, c.stored) << c.distance;
    EXPECT_EQ(bool(inst->flags & MDLI_FADES), c.fades) << c.distance;
  }
  // Without an impostor the distance is kept but nothing fades.
  HModel still = ModelCreateEx(u"/m/dist.mdl", {0, 0, 0}, MODEL_CREATE_NO_FADE, nullptr);
  models.push_back(still);
  ModelSetFadeDistance(still, 500);
  EXPECT_EQ(ModelFromHandle(still)->fadeDistanceSq, 250000);
  EXPECT_FALSE(ModelFromHandle(still)->flags & MDLI_FADES);
}

}  // namespace
