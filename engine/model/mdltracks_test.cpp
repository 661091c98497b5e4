// Track animations, animated effects and sequence events through model
// instances: colour, visibility and texture tracks, lights on bones and
// their animation, the clouds' batched step, sound and spawn events, and
// the file data they read refused with its load line when damaged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/propctx.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grlightning.h"
#include "engine/gr/grmatconst.h"
#include "engine/gr/grmodeldata.h"
#include "engine/gr/grtest_util.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlcache.h"
#include "engine/model/mdleffects.h"
#include "engine/model/mdlevents.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdlseq.h"
#include "engine/model/mdltest_util.h"
#include "engine/model/mdltracks.h"
#include "engine/model/mdlview.h"
#include "tools/model/mdlwrite.h"

namespace mdltracks_test {

namespace {

constexpr u32 COLOR_HASH = 0xC0105;
constexpr u32 TEX_HASH = 0x7E4;
constexpr u32 KEY_HAND = 0x1234;
constexpr u32 MTL_FOLLOWS_SEQUENCE = 0x10;  // file material flag: colour on the sequence time

MdlGeometryOut Geometry() {
  MdlGeometryOut g;
  g.layered.resize(1);
  g.layered[0].stages.resize(1);
  g.geosets.push_back(MdlTestTriangle());
  return g;
}

// One bone carrying `points` key points (keys KEY_HAND, KEY_HAND + 1, ...)
// and one looping sequence 0..1 s.
MdlSkeletonOut Skeleton(u32 points = 0) {
  MdlSkeletonOut k;
  k.extents = {{0, 36, 72, 0}};
  k.bones.assign(1, MdlBoneOut{});
  k.bones[0].flags = points << MDL_BONE_ACTIONPOINT_SHIFT;
  k.keyPointCount = points;
  for (u32 p = 0; p < points; ++p) k.keyPointKeys.push_back(KEY_HAND + p);
  MdlSequenceOut seq;
  seq.id = 1;
  seq.end = 100000;
  k.sequences = {seq};
  return k;
}

MdlSkeletonOut::Track ColorTrack(u32 hash, std::vector<s32> times, std::vector<u32> colours) {
  MdlSkeletonOut::Track t;
  t.hash = hash;
  t.times = std::move(times);
  for (u32 c : colours)
    for (u32 b = 0; b < 4; ++b) t.values.push_back(u8(c >> (8 * b)));
  return t;
}

std::vector<u8> File(const MdlGeometryOut& g, const MdlSkeletonOut& k,
                     std::vector<std::u16string> sounds = {},
                     std::vector<std::u16string> spawns = {}) {
  return MdlWriteContainer(2, {{MDL_CHUNK_GEOMETRY, MdlWriteGeometry(g)},
                               {MDL_CHUNK_SKELETON, MdlWriteSkeleton(k)},
                               MdlStringTableChunk(MDL_CHUNK_TEXTURE_PATHS, {u"skin.blp"}),
                               MdlStringTableChunk(MDL_CHUNK_SOUND_PATHS, sounds),
                               MdlStringTableChunk(MDL_CHUNK_SPAWN_NAMES, spawns)});
}

// Moves the global model time (shared by the tests of this program) on to
// the given point of a one-second cycle.
void AdvanceToPhase(s32 phase) {
  const s32 d = ((phase - ModelGetTime() % 100000) % 100000 + 100000) % 100000;
  if (d)
    ModelUpdateAll(float(d) / 100000.0f + 0.000002f);
  ASSERT_EQ(ModelGetTime() % 100000, phase);
}

class ModelTrackTest : public GrArchiveTest {
 protected:
  void SetUp() override {
    GrArchiveTest::SetUp();
    context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(context);
    for (u32 slot = 0; slot < GR_TRANSFORMS; ++slot) GrTransformLoadIdentity(slot);
    ModelSetView(0, -100, 0, 0, 1, 0);
  }
  void TearDown() override {
    for (HModel m : models) HandleClose(m);
    ModelDestroyAll();
    PropContextSet(nullptr);
    PropContextDestroy(context);
    GrArchiveTest::TearDown();
  }
  HModel Create(const std::u16string& path, const std::vector<u8>& bytes, u32 flags = 0) {
    io.m_disk[path] = bytes;
    HModel m = ModelCreateEx(path.c_str(), {0, 0, 0}, flags, nullptr);
    models.push_back(m);
    return m;
  }
  // Renders the model at the sequence time given (from the start).
  void RenderAt(HModel m, s32 time, u32 renderFlags = 0) {
    ModelInstance* inst = ModelFromHandle(m);
    inst->current.time = time;
    inst->flags |= MDLI_DIRTY;
    ModelRenderList list;
    ModelRender(m, 0, &list, renderFlags);
  }
  GrSubmodel* Submodel(HModel m, u32 index) {
    u32 count = 0;
    GrSubmodel* s = IGrModelGetSubmodels(IGrModelFromHandle(ModelGetGrModel(m)), &count);
    EXPECT_LT(index, count);
    return s + index;
  }

  std::vector<HModel> models;
  PropContext* context = nullptr;
  MdlLogCapture log;
};

// ---- Damaged track data ----------------------------------------------------

// One light with one animation, returned for the case to damage.
MdlGeometryOut::LightAnim* OneLightAnim(MdlGeometryOut* g) {
  g->lightCount = 1;
  g->lightAnims.resize(1);
  return &g->lightAnims[0];
}

// Data the animation would assert on fails the load with its code.
TEST_F(ModelTrackTest, DamagedTrackDataFailsTheLoad) {
  struct Case {
    const char* what;
    void (*damage)(MdlGeometryOut*, MdlSkeletonOut*);
    u32 code;
  };
  const Case cases[] = {
      {"visibility track of one key", [](MdlGeometryOut*, MdlSkeletonOut* k) { k->visTracks = {{5}}; },
       MDL_PARSE_VIS_TRACKS},
      {"visibility keys out of order",
       [](MdlGeometryOut*, MdlSkeletonOut* k) { k->visTracks = {{0, 500, 500}}; }, MDL_PARSE_VIS_TRACKS},
      {"colour track of one key",
       [](MdlGeometryOut*, MdlSkeletonOut* k) { k->colorTracks = {ColorTrack(1, {0}, {0})}; },
       MDL_PARSE_COLOR_TRACKS},
      {"light animation of light 0",
       [](MdlGeometryOut* g, MdlSkeletonOut*) { OneLightAnim(g)->lightId = 0; }, MDL_PARSE_LIGHTS},
      {"light animation past the lights",
       [](MdlGeometryOut* g, MdlSkeletonOut*) { OneLightAnim(g)->lightId = 2; }, MDL_PARSE_LIGHTS},
      {"light intensity keys out of order",
       [](MdlGeometryOut* g, MdlSkeletonOut*) { OneLightAnim(g)->intensity = {{0.5f, 1}, {0.25f, 2}}; },
       MDL_PARSE_LIGHTS},
      {"light colour of one key",
       [](MdlGeometryOut* g, MdlSkeletonOut*) { OneLightAnim(g)->colors = {{0, {1, 2, 3}}}; },
       MDL_PARSE_LIGHTS},
      {"light time beyond the clock",
       [](MdlGeometryOut* g, MdlSkeletonOut*) { OneLightAnim(g)->farKeys = {{0, 1}, {1e9f, 2}}; },
       MDL_PARSE_LIGHTS},
      {"deformer naming bone 0",
       [](MdlGeometryOut*, MdlSkeletonOut* k) { k->deformers = {{1, 0, {0}}}; }, MDL_PARSE_DEFORMERS},
      {"deformer naming a bone past the skeleton",
       [](MdlGeometryOut*, MdlSkeletonOut* k) { k->deformers = {{1, 0, {2}}}; }, MDL_PARSE_DEFORMERS},
      {"visibility object of an unknown type",
       [](MdlGeometryOut* g, MdlSkeletonOut*) { g->visGroups = {{6, 0}}; }, MDL_PARSE_VIS_GROUPS},
  };
  for (const Case& c : cases) {
    MdlGeometryOut g = Geometry();
    MdlSkeletonOut k = Skeleton();
    c.damage(&g, &k);
    const std::vector<u8> file = File(g, k);
    MdlGeometry geom;
    MdlSkeleton skel;
    log.Take();
    EXPECT_FALSE(MdlParseFile(u"/game/bad.mdl", file.data(), u32(file.size()), &geom, &skel))
        << c.what;
    EXPECT_TRUE(MdlHasLine(log.Take(), "Model: load failed on '/game/bad.mdl' (" +
                                           std::to_string(c.code) + ")"))
        << c.what;
  }
}

// ---- Colour tracks ---------------------------------------------------------

TEST_F(ModelTrackTest, ColourTracksColourSubmodelsWithTheirTimeRule) {
  struct Case {
    const char* what;
    u8 materialFlags;
    bool hasTrack;
    u8 opacity;
    s32 sequenceTime;
    s32 globalPhase;  // global model time within its second
    u32 colour;
  };
  // Keys: 0 -> (B 0, G 0, R 0, A 255), 1 s -> (B 200, G 100, R 50, A 255).
  const Case cases[] = {
      {"sequence time, half way", MTL_FOLLOWS_SEQUENCE, true, 255, 50000, 0, 0xFF193264},
      {"opacity 128 scales the alpha", MTL_FOLLOWS_SEQUENCE, true, 128, 50000, 0, 0x80193264},
      {"at the first key", MTL_FOLLOWS_SEQUENCE, true, 255, 0, 0, 0xFF000000},
      {"global clock, a quarter", 0, true, 255, 90000, 25000, 0xFF0C1932},
      {"no tracks: white, opacity alpha", MTL_FOLLOWS_SEQUENCE, false, 128, 50000, 0, 0x80FFFFFF},
  };
  for (const Case& c : cases) {
    MdlGeometryOut g = Geometry();
    g.layered[0].colorHash = COLOR_HASH;
    g.layered[0].flags = c.materialFlags;
    MdlSkeletonOut k = Skeleton();
    k.colorTracks = {ColorTrack(c.hasTrack ? COLOR_HASH : COLOR_HASH + 1, {0, 100000},
                                {0xFF000000, 0xFF3264C8})};
    if (!c.hasTrack)
      k.colorTracks.clear();
    HModel m = Create(u"/game/colour.mdl", File(g, k));
    ModelInstance* inst = ModelFromHandle(m);
    AdvanceToPhase(c.globalPhase);
    ModelSetOpacity(m, c.opacity);
    if (!c.hasTrack) {
      // Without tracks only a pending refresh colours: white with the alpha.
      u8 out[4];
      ModelColorTrackAt(inst->skel->data, 1, true, 0, c.opacity / 255.0f, out);
      u32 packed;
      std::memcpy(&packed, out, 4);
      EXPECT_EQ(packed, c.colour) << c.what;
    } else {
      RenderAt(m, c.sequenceTime);
      EXPECT_EQ(Submodel(m, 0)->color, c.colour) << c.what;
    }
    HandleClose(m);
    models.clear();
    ModelDestroyAll();
  }
}

// A refresh without tracks gives every submodel the tint bytes once.
TEST_F(ModelTrackTest, APendingRefreshWithoutTracksSetsTheTint) {
  HModel m = Create(u"/game/tint.mdl", File(Geometry(), Skeleton()));
  ModelInstance* inst = ModelFromHandle(m);
  inst->tint[0] = 1.0f, inst->tint[1] = 0.5f, inst->tint[2] = 0.25f;
  ModelSetOpacity(m, 200);
  RenderAt(m, 0);
  // Fading in from the first render: the alpha is the applied opacity.
  EXPECT_EQ(Submodel(m, 0)->color & 0xFFFFFF, 0xFF7F3Fu);
  EXPECT_EQ(Submodel(m, 0)->color >> 24, inst->appliedOpacity);
  EXPECT_EQ(inst->flags & MDLI_MATERIALS_DIRTY, 0u);
}

// ---- Visibility tracks -----------------------------------------------------

TEST_F(ModelTrackTest, VisibilityTracksSwitchTheirObjectsOnChanges) {
  MdlGeometryOut g = Geometry();
  g.lightCount = 1;
  // List 0: the geoset, the light and action point 0.
  g.visGroups = {{0, 0, 1, 0, 3, 0}};
  MdlSkeletonOut k = Skeleton(1);
  k.visTracks = {{0, 50000, 100000}};
  k.visTrackBits = {{31, 1}};  // controlled by bit 31, which no track clears; state 1
  HModel m = Create(u"/game/vis.mdl", File(g, k));
  ModelInstance* inst = ModelFromHandle(m);
  struct Step {
    s32 time;
    bool shown;
  };
  // Key index 0 (even) differs from state 1: shown; index 1: hidden; the
  // last key (index 2) shows again.
  for (const Step& s : {Step{20000, true}, Step{60000, false}, Step{99999, false},
                        Step{20000, true}}) {
    RenderAt(m, s.time);
    EXPECT_EQ(Submodel(m, 0)->enabled != 0, s.shown) << s.time;
    EXPECT_EQ(inst->actionPoints[0].visible, s.shown) << s.time;
    EXPECT_EQ(IGrLightFromHandle(inst->lights[0])->m_enabled != 0, s.shown) << s.time;
    // Still placed while hidden.
    EXPECT_NE(inst->actionPoints[0].position.x, std::numeric_limits<float>::infinity());
  }
  // Switched only on changes: an object turned on by other code stays on
  // while its track stays hidden.
  RenderAt(m, 60000);
  GrModelSetSubmodelEnabled(ModelGetGrModel(m), 0, 1);
  RenderAt(m, 70000);
  EXPECT_NE(Submodel(m, 0)->enabled, 0u);
}

TEST_F(ModelTrackTest, TracksPastThirtyTwoSwitchOnBitsOfTheirOwn) {
  // 34 tracks: tracks 1 and 33 switch geosets 0 and 1 and change together;
  // the others are always shown and switch nothing. All are controlled by
  // track 31, which stays shown.
  MdlGeometryOut g = Geometry();
  g.geosets.push_back(MdlTestTriangle());
  g.visGroups.assign(34, {});
  g.visGroups[1] = {0, 0};
  g.visGroups[33] = {0, 1};
  MdlSkeletonOut k = Skeleton();
  k.visTracks.assign(34, {0, 200000});
  k.visTrackBits.assign(34, {31, 1});
  for (u32 t : {1u, 33u}) {
    k.visTracks[t] = {0, 50000, 100000};
    k.visTrackBits[t] = {31, 0};  // hidden on even key indices
  }
  HModel m = Create(u"/game/many_vis.mdl", File(g, k));
  struct Step {
    s32 time;
    bool shown;
  };
  for (const Step& s : {Step{20000, false}, Step{20000, false}, Step{60000, true},
                        Step{60000, true}, Step{20000, false}}) {
    RenderAt(m, s.time);
    EXPECT_EQ(Submodel(m, 0)->enabled != 0, s.shown) << "track 1 at " << s.time;
    EXPECT_EQ(Submodel(m, 1)->enabled != 0, s.shown) << "track 33 at " << s.time;
  }
}

// ---- Texture transform animations -------------------------------------------

TEST_F(ModelTrackTest, TextureAnimationsSetTheModelsTextureTransforms) {
  struct Case {
    const char* what;
    u32 flags;
    s32 sequenceTime;
    s32 globalPhase;
    float x;  // the transform's x translation
  };
  const Case cases[] = {
      {"sequence time", 0, 25000, 0, 0.25f - 0.5f},
      {"global clock repeats every second", MDL_TEXANIM_GLOBAL_CLOCK, 0, 75000, 0.75f - 0.5f},
  };
  for (const Case& c : cases) {
    MdlGeometryOut g = Geometry();
    g.layered[0].stages[0].texTransformHash = TEX_HASH;
    MdlSkeletonOut k = Skeleton();
    MdlSkeletonOut::TexAnim a;
    a.hash = TEX_HASH;
    a.flags = c.flags;
    a.translations = {{0, {0, 0, 0}}, {100000, {1, 0, 0}}};
    k.texAnims = {a};
    HModel m = Create(u"/game/tex.mdl", File(g, k));
    AdvanceToPhase(c.globalPhase);
    RenderAt(m, c.sequenceTime);
    const CGrModel* gm = IGrModelFromHandle(ModelGetGrModel(m));
    ASSERT_GE(gm->m_textureTransforms.size(), 1u) << c.what;
    EXPECT_NEAR(gm->m_textureTransforms[0].m03, c.x, 1e-5) << c.what;
    EXPECT_NEAR(gm->m_textureTransforms[0].m13, -0.5f, 1e-5) << c.what;
    HandleClose(m);
    models.clear();
    ModelDestroyAll();
  }
}

// ---- Animated constants ----------------------------------------------------

MdlSkeletonOut::Track FloatTrack(u32 hash, std::vector<s32> times, std::vector<float> values) {
  MdlSkeletonOut::Track t;
  t.hash = hash;
  t.times = std::move(times);
  t.values.resize(4 * values.size());
  std::memcpy(t.values.data(), values.data(), t.values.size());
  return t;
}

TEST_F(ModelTrackTest, BinaryMaterialConstantsFollowTheirTracks) {
  MdlGeometryOut g = Geometry();
  g.geosets[0].material = 1;  // the binary material
  MdlBinaryMtlOut b;
  b.constants = {{0x3, 0x51, "cScalar"}, {0x1, 0x52, "cVector"}, {0x5, 0x53, "cColour"},
                 {0x7, 0x54, "cByte"},   {0x3, 0x99, "cNone"}};
  g.binary = {b};
  MdlSkeletonOut k = Skeleton();
  k.scalarTracks = {FloatTrack(0x51, {0, 100000}, {0, 1})};
  k.vectorTracks = {FloatTrack(0x52, {0, 100000}, {0, 0, 0, 0, 1, 2, 3, 4})};
  k.colorTracks = {ColorTrack(0x53, {0, 100000}, {0, 0xFF3264C8})};
  MdlSkeletonOut::Track bytes;
  bytes.hash = 0x54;
  bytes.times = {0, 100000};
  bytes.values = {0, 255};
  k.byteTracks = {bytes};
  HModel m = Create(u"/game/consts.mdl",
                    MdlWriteContainer(2, {{MDL_CHUNK_GEOMETRY, MdlWriteGeometry(g)},
                                          {MDL_CHUNK_SKELETON, MdlWriteSkeleton(k)},
                                          MdlStringTableChunk(MDL_CHUNK_TEXTURE_PATHS, {u"skin.blp"}),
                                          MdlStringTableChunk(MDL_CHUNK_BINARY_PATHS, {u"glow.amat"})}));
  ASSERT_TRUE(ModelIsReady(m));
  RenderAt(m, 50000);
  const GrSubmodel* sub = Submodel(m, 0);
  auto value = [&](const char* name) {
    const u32 key = GrMaterialConstRegister1(name);
    for (u32 i = 0; i < sub->constantCount; ++i)
      if (sub->constants[i].key == key)
        return std::vector<float>(sub->constants[i].value, sub->constants[i].value + 4);
    return std::vector<float>{};
  };
  struct Case {
    const char* name;
    std::vector<float> value;
  };
  const Case cases[] = {
      {"cScalar", {0.5f, 0.5f, 0.5f, 0.5f}},
      {"cVector", {0.5f, 1, 1.5f, 2}},
      // Red, green, blue from the colour's channels 2, 1, 0.
      {"cColour", {25 / 255.0f, 50 / 255.0f, 100 / 255.0f, 127 / 255.0f}},
      {"cByte", {127 / 255.0f, 127 / 255.0f, 127 / 255.0f, 127 / 255.0f}},
      {"cNone", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const std::vector<float> v = value(c.name);
    ASSERT_EQ(v.size(), 4u) << c.name;
    for (u32 i = 0; i < 4; ++i) EXPECT_NEAR(v[i], c.value[i], 1e-6) << c.name << " " << i;
  }
}

// ---- Deformers ------------------------------------------------------------

TEST_F(ModelTrackTest, DeformersBlendTheirBonesOverThePose) {
  MdlSkeletonOut k = Skeleton();
  k.bones[0].positions = {{0, {0, 0, 0}}, {100000, {10, 0, 0}}};
  MdlSequenceOut part = k.sequences[0];
  k.sequences[0].end = 50000;  // the main pose: x 2 at 20000, away from the loop seam
  part.id = 2, part.start = 50000;  // the deformer: x 5 at its start
  MdlSequenceOut twice = part;
  twice.id = 3;
  k.sequences.push_back(part);
  k.sequences.push_back(twice);
  k.deformers = {{2, 0, {1}}, {3, 0, {1, 1}}};
  HModel m = Create(u"/game/deform.mdl", File(Geometry(), k));
  ModelInstance* inst = ModelFromHandle(m);
  auto x = [&] {
    RenderAt(m, 20000);
    return IGrModelGetWorldTransform(IGrModelFromHandle(ModelGetGrModel(m)), 0)->m03;
  };
  struct Case {
    const char* what;
    u32 id;
    float weight;
    float x;
  };
  const Case cases[] = {
      {"half way to the deformer's pose", 2, 0.5f, 3.5f},
      {"weights above 1 are clamped", 2, 7.0f, 5.0f},
      {"two entries on one bone apply the translation twice", 3, 0.5f, 7.0f},
  };
  for (const Case& c : cases) {
    ModelPlayDeformers(m, c.id, c.weight, 0);
    EXPECT_NEAR(x(), c.x, 1e-5) << c.what;
    ModelStopSequence(m, c.id);
    EXPECT_TRUE(inst->deformers.empty()) << c.what;
    EXPECT_NEAR(x(), 2, 1e-5) << c.what;
  }
  // A position moves the deformer's clock within its sequence.
  ModelPlayDeformers(m, 2, 1.0f, 0);
  ModelSetDeformerPosition(m, 2, 0.5f);
  EXPECT_NEAR(x(), 7.5f, 1e-4);
  // A speed scales the deformer's clock against model time, fractions of a
  // unit carried over; a new play runs at the normal speed again.
  struct Speed {
    const char* what;
    float speed;
    s32 steps[3];
    s32 time;
  };
  const Speed speeds[] = {
      {"half speed", 0.5f, {20000, 0, 0}, 60000},
      {"a third, carried over", 1.0f / 3, {10000, 10000, 10000}, 60000},
      {"a negative speed holds", -2.0f, {20000, 0, 0}, 50000},
      {"a speed that is not a number holds", std::nanf(""), {20000, 0, 0}, 50000},
  };
  for (const Speed& c : speeds) {
    EXPECT_TRUE(ModelPlayDeformers(m, 2, 1.0f, 0)) << c.what;
    ModelSetSequenceSpeed(m, 2, c.speed);
    for (s32 dt : c.steps) ModelAnimAdvance(inst, dt);
    ASSERT_FALSE(inst->deformers.empty()) << c.what;
    EXPECT_NEAR(inst->deformers[0].slot.time, c.time, 1) << c.what;
  }
  ModelPlayDeformers(m, 2, 1.0f, 0);
  ModelAnimAdvance(inst, 20000);
  EXPECT_EQ(inst->deformers[0].slot.time, 70000);
  ModelStopSequence(m, 2);
  // Played once, the entry ends when its clock stops at the end.
  ModelPlayDeformers(m, 2, 1.0f, SEQ_PLAY_ONCE);
  ModelSetDeformerPosition(m, 2, 1.0f);
  x();
  EXPECT_TRUE(inst->deformers.empty());
  // The first sequence has no deformer record.
  log.Take();
  EXPECT_FALSE(ModelPlayDeformers(m, 1, 1.0f, 0));
  EXPECT_TRUE(MdlHasLine(log.Take(), "has no deformers for sequence 0x1:0"));
  EXPECT_FALSE(ModelPlayDeformers(m, 9, 1.0f, 0));
  EXPECT_TRUE(MdlHasLine(log.Take(), "has no deformers for sequence 0x9"));
}

// ---- Lights and clouds -----------------------------------------------------

TEST_F(ModelTrackTest, LightsFollowTheirBoneAndTheirAnimation) {
  MdlGeometryOut g = Geometry();
  g.lightCount = 2;
  MdlGeometryOut::LightAnim a;
  a.lightId = 2;
  a.colors = {{0, {0, 0, 0}}, {1, {200, 100, 50}}};
  a.intensity = {{0, 1}, {1, 1}};
  a.farKeys = {{0, 100}, {1, 300}};
  g.lightAnims = {a};
  MdlSkeletonOut k = Skeleton();
  k.bones[0].flags |= MDL_BONE_LIGHT;
  k.bones[0].positions = {{0, {0, 0, 0}}, {100000, {10, 0, 0}}};
  std::vector<u8> file = File(g, k);
  HModel m = Create(u"/game/light.mdl", file);
  ModelInstance* inst = ModelFromHandle(m);
  ModelSetTranslation(m, {0, 0, 5});
  RenderAt(m, 50000);
  // Light 0 rides the bone (omni: its position goes through the bone).
  const CGrLight* onBone = IGrLightFromHandle(inst->lights[0]);
  EXPECT_NEAR(onBone->m_vector.x, 5, 1e-4);
  EXPECT_NEAR(onBone->m_vector.z, 5, 1e-4);
  // Light 1 is animated half way: far 200, colour (100, 50, 25).
  const CGrLight* animated = IGrLightFromHandle(inst->lights[1]);
  EXPECT_FLOAT_EQ(animated->m_farDist, 200);
  EXPECT_NEAR(animated->m_color[0] / animated->m_color[1], 2.0f, 1e-4);
}

TEST_F(ModelTrackTest, CloudsStepOncePerFiveHundredUnits) {
  HModel m = Create(u"/game/plain.mdl", File(Geometry(), Skeleton()));
  ModelInstance* inst = ModelFromHandle(m);
  // Three frames of 200 units: the first two put the step off (busy), the
  // third gives it all 600.
  EXPECT_TRUE(ModelAnimateClouds(inst, 200));
  EXPECT_TRUE(ModelAnimateClouds(inst, 200));
  EXPECT_EQ(inst->cloudTime, 400);
  EXPECT_FALSE(ModelAnimateClouds(inst, 200)) << "no clouds hold particles";
  EXPECT_EQ(inst->cloudTime, 0);
  EXPECT_EQ(ModelStopEmission(m, false), 0.0f);
}

TEST_F(ModelTrackTest, LightningBoltsLeaveHiddenActionPointsOut) {
  MdlGeometryOut g = Geometry();
  MdlGeometryOut::Lightning l;
  l.bolts.resize(2);
  l.bolts[0].point = 0, l.bolts[0].period = 0.01f;
  l.bolts[1].point = 1, l.bolts[1].period = 0.01f;
  l.simpleBolts.resize(1);
  l.simpleBolts[0].point = 2;
  g.lightnings = {l};
  g.visGroups = {{3, 1}};  // list 0 holds action point 1
  MdlSkeletonOut k = Skeleton(3);
  k.visTracks = {{0, 200000}};
  k.visTrackBits = {{31, 0}};  // key index 0 equals the state: hidden
  HModel m = Create(u"/game/bolt.mdl", File(g, k));
  ModelInstance* inst = ModelFromHandle(m);
  ASSERT_EQ(inst->lightnings.size(), 1u);
  ModelRenderList list;
  ModelRender(m, 0.05f, &list, 0);
  EXPECT_FALSE(inst->actionPoints[1].visible);
  const HHandle lightning = inst->lightnings[0];
  ASSERT_GT(GrLightningGetBoltCount(lightning), 0u);
  for (u32 b = 0; b < GrLightningGetBoltCount(lightning); ++b)
    EXPECT_EQ(GrLightningGetBolt(lightning, b).source, 0u) << "bolt " << b;

  // More targets than a graphics lightning holds: refused, and the model
  // still builds and renders without the world-space transform it would use.
  g.lightnings[0].simpleBolts.resize(GR_LIGHTNING_MAX_TARGETS + 1);
  log.Take();
  HModel many = Create(u"/game/many.mdl", File(g, k));
  EXPECT_TRUE(ModelFromHandle(many)->lightnings.empty());
  EXPECT_TRUE(MdlHasLine(log.Take(), "Model: lightning 0 of '/game/many.mdl' refused"));
  RenderAt(many, 1000);
}

// ---- Sound events ------------------------------------------------------------

struct PlayedSound {
  std::u16string name;
  u32 flags;
  SndVec3 at;
  float scale;
};
std::vector<PlayedSound> g_played;
std::vector<std::pair<u32, s32>> g_params;
bool g_soundsLive = true;
struct FakeSound : CRefObject {};
HHandle Play(const char16_t* name, u32 flags, const SndVec3& at, float scale) {
  g_played.push_back({name, flags, at, scale});
  return HandleCreate(new FakeSound, "test sound", HandleKey("tsnd"));
}
bool SetPosition(HHandle, const SndVec3&) { return g_soundsLive; }
void SetParam(HHandle, u32 key, s32 value) { g_params.push_back({key, value}); }
const ModelSoundCalls RECORDER = {Play, SetPosition, SetParam};

class ModelEventTest : public ModelTrackTest {
 protected:
  void SetUp() override {
    ModelTrackTest::SetUp();
    old = ModelSetSoundCalls(&RECORDER);
    g_played.clear();
    g_params.clear();
    g_soundsLive = true;
  }
  void TearDown() override {
    ModelSetSoundCalls(old);
    ModelTrackTest::TearDown();
  }
  static MdlSkeletonOut::SoundEvent Sound(u32 sequence, s32 time, u32 path, s16 x = 0) {
    MdlSkeletonOut::SoundEvent e;
    e.sequence = sequence;
    e.time = time;
    e.path = path;
    e.offset[0] = x;
    return e;
  }
  const ModelSoundCalls* old = nullptr;
};

TEST_F(ModelEventTest, SoundEventsFireOverTheClocksIntervals) {
  MdlSkeletonOut k = Skeleton();
  k.sequences[0].start = 1000;
  k.sequences[0].end = 2000;
  k.sequences[0].loopOffset = 400;
  // Relative times: 0 (the start), 950 twice, 1000 (the end, never), 500,
  // one naming a path the table lacks.
  k.soundEvents = {Sound(0, 0, 0), Sound(0, 500, 1, 7), Sound(0, 500, 0), Sound(0, 900, 9),
                   Sound(0, 950, 1), Sound(0, 1000, 0)};
  HModel m = Create(u"/game/snd/loud.mdl", File(Geometry(), k, {u"step.wav", u"/abs/ring.wav"}));
  ModelInstance* inst = ModelFromHandle(m);
  ModelSetTranslation(m, {100, 0, 0});
  struct Case {
    const char* what;
    s32 time, dt;
    std::vector<std::u16string> names;
  };
  const Case cases[] = {
      {"the start fires on leaving it", 1000, 100, {u"/game/snd/step.wav"}},
      {"two at one time, in table order", 1400, 200, {u"/abs/ring.wav", u"/game/snd/step.wav"}},
      {"the wrap: to the end, then from the loop start",
       1900,
       300,
       {u"/abs/ring.wav", u"/abs/ring.wav", u"/game/snd/step.wav"}},
  };
  for (const Case& c : cases) {
    g_played.clear();
    ModelSeqSlot slot{0, c.time, inst->current.seq};
    log.Take();
    ModelSeqAdvance(inst, &slot, c.dt);
    std::vector<std::u16string> names;
    for (const PlayedSound& p : g_played) names.push_back(p.name);
    EXPECT_EQ(names, c.names) << c.what;
  }
  // The event at 900 names sound 9: logged, nothing started.
  g_played.clear();
  ModelSeqSlot slot{0, 1850, inst->current.seq};
  ModelSeqAdvance(inst, &slot, 100);
  EXPECT_TRUE(MdlHasLine(log.Take(), "names sound 9 its name table lacks"));
  EXPECT_TRUE(g_played.empty());

  // Placed through the model's position; flags of a moving effect sound.
  g_played.clear();
  slot = {0, 1400, inst->current.seq};
  ModelSeqAdvance(inst, &slot, 200);
  ASSERT_EQ(g_played.size(), 2u);
  EXPECT_EQ(g_played[0].flags, MODEL_SOUND_FLAGS);
  EXPECT_FLOAT_EQ(g_played[0].at.x, 107);
  EXPECT_NE(inst->flags & MDLI_SOUNDS, 0u);
}

TEST_F(ModelEventTest, SoundEventsOutOfTimeOrderEachFireOnce) {
  MdlSkeletonOut k = Skeleton();
  k.sequences[0].end = 1000;
  // A file whose events are not sorted by time: the later one comes first.
  k.soundEvents = {Sound(0, 600, 0), Sound(0, 100, 1)};
  HModel m = Create(u"/game/snd/late.mdl", File(Geometry(), k, {u"late.wav", u"early.wav"}));
  ModelInstance* inst = ModelFromHandle(m);
  struct Case {
    s32 from, to;
    std::vector<std::u16string> names;
  };
  const Case cases[] = {
      {0, 200, {u"/game/snd/early.wav"}},
      {500, 700, {u"/game/snd/late.wav"}},
      {0, 1000, {u"/game/snd/late.wav", u"/game/snd/early.wav"}},
      {200, 500, {}},
  };
  for (const Case& c : cases) {
    g_played.clear();
    ModelFireSoundEvents(inst, inst->current.seq, c.from, c.to);
    std::vector<std::u16string> names;
    for (const PlayedSound& p : g_played) names.push_back(p.name);
    EXPECT_EQ(names, c.names) << "[" << c.from << ", " << c.to << ")";
  }
}

TEST_F(ModelEventTest, SoundFlagsAndSilence) {
  MdlSkeletonOut k = Skeleton();
  k.soundEvents = {Sound(0, 100, 0)};
  struct Case {
    u32 instanceFlags;
    size_t played;
    u32 flags;
  };
  for (const Case& c : {Case{0, 1, MODEL_SOUND_FLAGS},
                        Case{MDLI_PRIORITY_SOUNDS, 1, MODEL_SOUND_FLAGS_PRIORITY},
                        Case{MODEL_CREATE_NO_SOUNDS, 0, 0}}) {
    HModel m = Create(u"/game/s.mdl", File(Geometry(), k, {u"a.wav"}), c.instanceFlags);
    g_played.clear();
    ModelInstance* inst = ModelFromHandle(m);
    ModelFireSoundEvents(inst, inst->current.seq, 0, 200);
    ASSERT_EQ(g_played.size(), c.played);
    if (c.played) {
      EXPECT_EQ(g_played[0].flags, c.flags);
    }
  }
}

TEST_F(ModelEventTest, SoundsFollowTheModelAndKeyedParametersReachThem) {
  MdlSkeletonOut k = Skeleton();
  k.soundEvents = {Sound(0, 100, 0), Sound(1, 0, 0)};  // the second: an ambient sound
  HModel m = Create(u"/game/s.mdl", File(Geometry(), k, {u"a.wav"}));
  ModelInstance* inst = ModelFromHandle(m);
  ASSERT_EQ(inst->modelSounds.size(), 1u) << "the ambient sound starts at build";
  EXPECT_EQ(g_played[0].flags, MODEL_AMBIENT_SOUND_FLAGS);
  ModelSetSoundParam(m, 7, 3);
  ModelSetSoundParam(m, 7, 3);  // the same value again sends nothing
  ModelSetSoundParam(m, 2, 1);
  EXPECT_EQ(g_params, (std::vector<std::pair<u32, s32>>{{7, 3}, {2, 1}}));
  // Sounds started later get every parameter in key order.
  g_params.clear();
  ModelFireSoundEvents(inst, inst->current.seq, 0, 200);
  EXPECT_EQ(g_params, (std::vector<std::pair<u32, s32>>{{2, 1}, {7, 3}}));
  // While live they stay; once they stop, the next frame drops them.
  RenderAt(m, 0);
  EXPECT_EQ(inst->eventSounds.size() + inst->modelSounds.size(), 2u);
  g_soundsLive = false;
  RenderAt(m, 0);
  EXPECT_TRUE(inst->eventSounds.empty());
  EXPECT_TRUE(inst->modelSounds.empty());
  EXPECT_EQ(inst->flags & MDLI_SOUNDS, 0u);
}

// ---- Spawn events ------------------------------------------------------------

TEST_F(ModelEventTest, SpawnEventsLinkOneShotEffectsAtTheirActionPoint) {
  MdlSkeletonOut fx = Skeleton();
  fx.kind = KEY_HAND;
  fx.sequences[0].end = 30000;
  io.m_disk[u"/game/fx/spark.mdl"] = File(Geometry(), fx);
  MdlSkeletonOut k = Skeleton(1);
  k.spawns = {{1000, 0, 0}, {2000, 0, 5}, {3000, 1, 0}};  // a missing name, a kind not spawned
  HModel m = Create(u"/game/fx/caster.mdl", File(Geometry(), k, {}, {u"spark.mdl"}));
  ModelInstance* inst = ModelFromHandle(m);
  log.Take();
  ModelFireSpawnEvents(inst, inst->current.seq, 0, 5000);
  EXPECT_EQ(ModelGetLinkedCount(m), 1u);
  EXPECT_TRUE(MdlHasLine(log.Take(), "names spawn 5 its name table lacks"));
  ASSERT_EQ(inst->actionPoints[0].children.size(), 1u);
  EXPECT_NE(inst->actionPoints[0].children[0]->flags & MDLI_ONE_SHOT, 0u);
  // The effect plays once and leaves when done.
  for (int frame = 0; frame < 5 && ModelGetLinkedCount(m); ++frame) {
    ModelRenderList list;
    ModelRender(m, 0.2f, &list, 0);
  }
  EXPECT_EQ(ModelGetLinkedCount(m), 0u);
}

TEST_F(ModelEventTest, APermanentSpawnOfItselfStopsAFewLevelsDeep) {
  MdlSkeletonOut k = Skeleton(1);
  k.kind = KEY_HAND;
  k.spawns = {{MODEL_SPAWN_AT_BUILD, 0, 0}};
  io.m_disk[u"/game/loop.mdl"] = File(Geometry(), k, {}, {u"loop.mdl"});
  HModel m = Create(u"/game/loop.mdl", io.m_disk[u"/game/loop.mdl"]);
  EXPECT_TRUE(MdlHasLine(log.Take(), "spawns models 4 levels deep"));
  u32 depth = 0;
  for (ModelInstance* inst = ModelFromHandle(m); !inst->actionPoints[0].children.empty();
       inst = inst->actionPoints[0].children[0])
    ++depth;
  EXPECT_EQ(depth, MODEL_MAX_BUILD_SPAWN_DEPTH);
  EXPECT_EQ(ModelFromHandle(m)->actionPoints[0].children[0]->flags & MDLI_ONE_SHOT, 0u)
      << "a permanent spawn is kept";
}

}  // namespace

}  // namespace mdltracks_test
