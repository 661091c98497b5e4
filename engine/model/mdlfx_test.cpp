// The effects of a model instance: a file's lights, clouds and streaks
// become graphics-core objects and components, in component order, and
// records the graphics core refuses are logged and left out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "engine/gr/grcloud.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grlightning.h"
#include "engine/gr/grmodeldata.h"
#include "engine/gr/grstreak.h"
#include "engine/gr/grtest_util.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlcache.h"
#include "engine/model/mdlcloth.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdltest_util.h"
#include "tools/model/mdlwrite.h"

namespace {

// Writes words and floats into a record.
class Record {
 public:
  explicit Record(u8* at) : m_at(at) {}
  Record& U32(u32 word, u32 value) {
    std::memcpy(m_at + 4 * word, &value, 4);
    return *this;
  }
  Record& F32(u32 word, std::initializer_list<float> values) {
    for (float v : values) {
      std::memcpy(m_at + 4 * word++, &v, 4);
    }
    return *this;
  }

 private:
  u8* m_at;
};

// What a test varies in a cloth record.
struct ClothOptions {
  u32 colliderType = 2;
  u32 colliderTransform = 0;
  std::vector<u32> groupTransformCounts = {1};
  std::vector<u32> transformIds = {0};
};

// A 2 x 2 grid of unit squares hanging from its locked first row, with a
// collider, as the bloat step writes it.
std::vector<u8> BloatedCloth(const ClothOptions& options) {
  MdlStrippedClothOut c;
  c.texSets = 1;
  c.lockCount = 3;
  const float weight = 1.0f;
  std::memcpy(&c.carried32, &weight, 4);
  c.carried8 = 4;  // rigidness
  for (u32 y = 0; y <= 2; ++y)
    for (u32 x = 0; x <= 2; ++x)
      c.vertices.insert(c.vertices.end(), {float(x), float(y), 0, float(x) / 2, float(y) / 2});
  for (u16 y = 0; y < 2; ++y) {
    for (u16 x = 0; x < 2; ++x) {
      const u16 k = u16(3 * y + x);
      c.indices.insert(c.indices.end(), {k, u16(k + 1), u16(k + 3), u16(k + 3), u16(k + 1),
                                         u16(k + 4)});
    }
  }
  c.groupTransformCounts = options.groupTransformCounts;
  c.transformIds = options.transformIds;
  c.groupWords = {0, 0, 0};
  const float radius = 0.5f;
  u32 radiusBits;
  std::memcpy(&radiusBits, &radius, 4);
  c.colliders.push_back({options.colliderTransform, options.colliderType, 0, 0, 0, 0, 0,
                         0x3F800000, radiusBits});
  MdlBytes section = MdlWriteStrippedClothSection({c});
  std::vector<u8> out;
  EXPECT_TRUE(IMdlDecompCloth(section.data.data(), section.data.data() + section.Size(), &out));
  return out;
}

// The layout the combine rewrites spans a decoded record exactly (level 1,
// transitions and all) and finds its collider.
TEST(ModelClothLayout, SpansADecodedRecordExactly) {
  for (u32 type : {0u, 1u}) {
    const std::vector<u8> cloth = BloatedCloth({.colliderType = type});
    MdlClothLayout l;
    ASSERT_TRUE(MdlClothRecordLayout(cloth.data(), cloth.size(), &l)) << type;
    EXPECT_EQ(l.bytes, cloth.size()) << type;
    EXPECT_EQ(l.colliderCount, 1u);
    EXPECT_EQ(ByteGet32(cloth.data() + l.colliders + 4), type);
    EXPECT_FALSE(MdlClothRecordLayout(cloth.data(), cloth.size() - 1, &l)) << type;
  }
}

struct EffectsFileOptions {
  bool scaleHash = false;
  ClothOptions cloth;
  u32 cloudTransform = 0xFFFFFFFF;
  u32 cloudFrames = 0;  // a flip-book of 4 x 4 cells when not 0
  float streakPeriod = 0.1f;
  u32 lightningSegments = 0;  // a lightning of one bolt when not 0
  u32 emitterTransform = 0;
  u32 bones = 1;
};

// One geoset, one light, one cloud (one emitter, one obstacle), one cloth
// and one streak of two emitters, and optionally a lightning; the writer
// leaves the effect records zero, the test fills them in place and splices
// the cloth section in.
std::vector<u8> EffectsFile(const EffectsFileOptions& options) {
  const bool scaleHash = options.scaleHash;
  MdlGeometryOut g;
  g.layered.resize(1);
  g.layered[0].stages.resize(1);
  g.geosets.push_back(MdlTestTriangle());
  if (options.lightningSegments) {
    MdlGeometryOut::Lightning l;
    l.segments = options.lightningSegments;
    l.bolts.resize(1);
    l.simpleBolts.resize(1);
    g.lightnings = {l};
  }
  g.lightCount = 1;
  g.streakCount = 1;
  g.streakEmitterCount = 2;
  g.cloudCount = g.cloudEmitterCount = g.cloudObstacleCount = 1;
  MdlBytes written = MdlWriteGeometry(g);
  std::vector<u8>& chunk = written.data;
  // Lights follow the 84-byte header; clouds end the chunk, streaks come
  // just before them.
  u8* light = chunk.data() + 84;
  light[0] = 0;  // omni
  light[1] = 10, light[2] = 20, light[3] = 30;
  Record(light).F32(1, {2, 5, 50});
  const size_t cloudBytes = 88 + 80 + 24;
  u8* cloud = chunk.data() + chunk.size() - cloudBytes;
  Record(cloud)
      .U32(1, options.cloudTransform)
      .U32(3, scaleHash ? 0x5CA1E : 0)
      .F32(4, {1.5f})
      .F32(6, {0.5f, 0, 0, -10, 0, 0, 0, 1, 2})
      .U32(20, 1)
      .U32(21, 1);
  if (options.cloudFrames)
    Record(cloud).U32(15, 4).U32(16, 4).U32(18, options.cloudFrames).F32(19, {10});
  Record(cloud + 88).U32(0, options.emitterTransform).U32(5, 3).F32(6, {0.1f, 0, 1, 0, 0, 5, 0, 0, 0, 0, 0, 0, 1, 1});
  u8* obstacle = cloud + 88 + 80;
  Record(obstacle).F32(0, {0, 0, 1, 0, 0.5f}).U32(5, 7);
  u8* streak = cloud - 16 - 2 * 84;
  Record(streak).U32(2, 0);
  Record(streak + 16).U32(0, 0xF).U32(1, 0).F32(17, {1, options.streakPeriod, 1});
  Record(streak + 16 + 84).U32(1, 5).F32(17, {1, 0.1f, 1});  // names a streak the file has not
  // The cloth section follows the materials (one layered material of one
  // stage: 8 + 9 bytes after the header and the light).
  const std::vector<u8> cloth = BloatedCloth(options.cloth);
  std::vector<u8> section(8);
  const u32 head[2] = {u32(cloth.size()), 1};
  std::memcpy(section.data(), head, 8);
  section.insert(section.end(), cloth.begin(), cloth.end());
  chunk.insert(chunk.begin() + 84 + 28 + 8 + 9, section.begin(), section.end());
  chunk[8] |= 0x20;
  MdlSkeletonOut k;
  k.extents = {{0, 36, 72, 0}};
  k.bones.assign(options.bones, MdlBoneOut{});
  k.stackDepth = options.bones;
  MdlSequenceOut seq;
  seq.id = 1;
  seq.end = 1000;
  k.sequences = {seq};
  return MdlWriteContainer(2, {{MDL_CHUNK_GEOMETRY, written},
                               {MDL_CHUNK_SKELETON, MdlWriteSkeleton(k)},
                               MdlStringTableChunk(MDL_CHUNK_TEXTURE_PATHS, {u"skin.blp"})});
}

class ModelEffectsTest : public GrArchiveTest {
 protected:
  void SetUp() override {
    GrArchiveTest::SetUp();
    context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(context);
  }
  void TearDown() override {
    if (model) HandleClose(model);
    ModelDestroyAll();
    PropContextSet(nullptr);
    PropContextDestroy(context);
    GrArchiveTest::TearDown();
  }
  ModelInstance* Load(const EffectsFileOptions& options) {
    io.m_disk[u"/game/fx.mdl"] = EffectsFile(options);
    model = ModelCreateEx(u"/game/fx.mdl", {0, 0, 0}, 0, nullptr);
    EXPECT_NE(model, nullptr);
    return ModelFromHandle(model);
  }

  HModel model = nullptr;
  PropContext* context = nullptr;
  MdlLogCapture log;
};

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines) {
    if (l.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST_F(ModelEffectsTest, EffectsBecomeComponentsInOrder) {
  ModelInstance* inst = Load({});
  ASSERT_EQ(inst->clouds.size(), 1u);
  ASSERT_EQ(inst->cloths.size(), 1u);
  ASSERT_EQ(inst->streaks.size(), 1u);
  ASSERT_EQ(inst->lights.size(), 1u);
  // Geoset, cloud, cloth, streak.
  u32 count = 0;
  GrSubmodel* sub = IGrModelGetSubmodels(IGrModelFromHandle(inst->grModel), &count);
  ASSERT_EQ(count, 4u);
  EXPECT_EQ(inst->componentMaterials, (std::vector<u32>{0, 0, 0, 0}));
  EXPECT_EQ(sub[1].geometry, IGrCloudGetGeometry(inst->clouds[0]));
  EXPECT_EQ(sub[3].geometry, IGrStreakGetGeometry(inst->streaks[0]));
  // The cloud is in world space: placed by the identity after the
  // geometry's one transform.
  const GrMatrix* world = IGrModelGetWorldTransform(IGrModelFromHandle(inst->grModel), 1);
  EXPECT_EQ(world->m00, 1.0f);
  EXPECT_EQ(world->m11, 1.0f);
  EXPECT_EQ(world->m22, 1.0f);

  // The light: an omni light with the record's colour, intensity and range.
  const CGrLight* light = IGrLightFromHandle(inst->lights[0]);
  EXPECT_TRUE(light->IsOmni());
  EXPECT_FLOAT_EQ(light->GetFarDist(), 50);

  // The cloud: particle size 1.5 and no scale ramp; its emitter (file kind
  // 3, a ball) emits every 0.1 s: at 0, 0.1, 0.2 and 0.3 s.
  const HGrCloud cloud = inst->clouds[0];
  EXPECT_FLOAT_EQ(GrCloudGetTables(cloud).size, 1.5f);
  EXPECT_EQ(GrCloudGetTables(cloud).scaleCount, 0u);
  const u32 enabled = 1;
  GrCloudUpdate(cloud, 0.35f, nullptr, 1, &enabled);
  EXPECT_EQ(GrCloudGetParticleCount(cloud), 4u);

  // The streak: its one valid emitter; the other is refused with its line.
  EXPECT_GT(GrStreakGetEmitterInfo(inst->streaks[0], 0).capacity, 0u);
  const std::vector<std::string> lines = log.Take();
  EXPECT_TRUE(Contains(lines, "Model: streak emitter 1 of '/game/fx.mdl' refused"));
  EXPECT_FALSE(Contains(lines, "missing cloud scale anim")) << "scale hash 0";
}

// The fade-out time of a model is the longest lifetime of its lightnings
// (the writer's lightning lives 1 second); without one it is 0, and other
// animation values are 0.
TEST_F(ModelEffectsTest, FadeOutTimeIsTheLongestLightningLifetime) {
  Load({});
  EXPECT_EQ(ModelGetAnimValue(model, MODEL_ANIM_VALUE_FADE_OUT), 0.0f);
  HandleClose(model);
  Load({.lightningSegments = 2});
  EXPECT_EQ(ModelGetAnimValue(model, MODEL_ANIM_VALUE_FADE_OUT), 1.0f);
  EXPECT_EQ(ModelGetAnimValue(model, 0), 0.0f);
  EXPECT_EQ(ModelGetAnimValue(model, 2), 0.0f);
}

// A transform number past any a model file may name places the cloud in
// world space instead of sizing the model's transforms by it.
TEST_F(ModelEffectsTest, ACloudTransformPastTheLimitStaysInWorldSpace) {
  ModelInstance* inst = Load({.cloudTransform = 0xFFFFFFF0});
  ASSERT_EQ(inst->clouds.size(), 1u);
  EXPECT_EQ(inst->worldCount, 1u);
}

TEST_F(ModelEffectsTest, AMissingScaleTrackIsLogged) {
  EffectsFileOptions options;
  options.scaleHash = true;
  ModelInstance* inst = Load(options);
  ASSERT_EQ(inst->clouds.size(), 1u);
  EXPECT_TRUE(Contains(log.Take(), "/game/fx.mdl: missing cloud scale anim"));
  EXPECT_EQ(GrCloudGetTables(inst->clouds[0]).scaleCount, 0u);
}

// Cloth records are outside data: one the graphics core would assert on
// is refused with its line, and the rest of the model still builds.
// Effect records are outside data: one the graphics core would assert on,
// size its tables by or overflow 16-bit indices with is refused with a line
// naming the file, and the rest of the model still builds.
TEST_F(ModelEffectsTest, HostileEffectRecordsAreRefused) {
  struct Case {
    const char* name;
    EffectsFileOptions options;
    const char* line;
  };
  const Case cases[] = {
      {"a cloth collider of an unknown type",
       {.cloth = {.colliderType = 7}},
       "Model: cloth 0 of '/game/fx.mdl' refused"},
      {"a cloth collider past the model's transforms (the geoset's and the world slot)",
       {.cloth = {.colliderTransform = 2}},
       "Model: cloth 0 of '/game/fx.mdl' refused"},
      {"a cloth collider on the largest transform number",
       {.cloth = {.colliderTransform = 0xFFFFFFFF}},
       "Model: cloth 0 of '/game/fx.mdl' refused"},
      {"a cloth group transform that would size the tables at 16 GB",
       {.cloth = {.transformIds = {0x0FFFFFFF}}},
       "Model: cloth 0 of '/game/fx.mdl' refused"},
      {"a cloth group transform whose count wraps to 0",
       {.cloth = {.transformIds = {0xFFFFFFFF}}},
       "Model: cloth 0 of '/game/fx.mdl' refused"},
      {"a cloth group of five transforms",
       {.cloth = {.groupTransformCounts = {5}, .transformIds = {0, 0, 0, 0, 0}}},
       "Model: cloth 0 of '/game/fx.mdl' refused"},
      {"a cloth group of no transforms",
       {.cloth = {.groupTransformCounts = {0, 1}, .transformIds = {0}}},
       "Model: cloth 0 of '/game/fx.mdl' refused"},
      {"a cloud flip-book of 2^32 - 1 frames",
       {.cloudFrames = 0xFFFFFFFF},
       "Model: cloud 0 of '/game/fx.mdl' refused: 4294967295 flip-book frames, at most 4096"},
      {"a cloud flip-book just past the limit",
       {.cloudFrames = GR_CLOUD_MAX_FRAMES + 1},
       "Model: cloud 0 of '/game/fx.mdl' refused: 4097 flip-book frames, at most 4096"},
      {"a lightning of 2^32 - 1 segments",
       {.lightningSegments = 0xFFFFFFFF},
       "Model: lightning 0 of '/game/fx.mdl' refused: 4294967295 segments, at most 256"},
      {"a lightning just past the segment limit",
       {.lightningSegments = GR_LIGHTNING_MAX_SEGMENTS + 1},
       "Model: lightning 0 of '/game/fx.mdl' refused: 257 segments, at most 256"},
      {"a streak emitter whose trail needs more than 16-bit indices reach",
       {.streakPeriod = 1.0f / 40000},
       "Model: streak emitter 0 of '/game/fx.mdl' refused"},
      {"a cloud emitter naming a transform no component holds, posed by three bones",
       {.cloudTransform = 0, .emitterTransform = 5, .bones = 3},
       "Model: streak emitter 1 of '/game/fx.mdl' refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (model) HandleClose(model);
    ModelDestroyAll();
    log.Take();
    ModelInstance* inst = Load(c.options);
    ASSERT_NE(inst, nullptr);
    const std::vector<std::string> lines = log.Take();
    EXPECT_TRUE(Contains(lines, c.line));
    // Only the refused record is missing: geoset, cloud, cloth and streak
    // otherwise, and a lightning when the file has one.
    const bool cloth = std::string(c.line).find("cloth") == std::string::npos;
    const bool cloud = std::string(c.line).find("cloud") == std::string::npos;
    EXPECT_EQ(inst->cloths.size(), cloth ? 1u : 0u);
    EXPECT_EQ(inst->clouds.size(), cloud ? 1u : 0u);
    EXPECT_TRUE(inst->lightnings.empty());
    u32 count = 0;
    IGrModelGetSubmodels(IGrModelFromHandle(inst->grModel), &count);
    EXPECT_EQ(count, 2u + cloth + cloud);
    // A frame of the animation pass steps what was made.
    ModelRenderList list;
    ModelRender(model, 0.5f, &list, 0);
  }
}

// What stays inside the limits is made.
TEST_F(ModelEffectsTest, EffectsAtTheLimitsAreMade) {
  ModelInstance* inst = Load({.cloudFrames = GR_CLOUD_MAX_FRAMES,
                              .streakPeriod = 1.0f / 30000,
                              .lightningSegments = GR_LIGHTNING_MAX_SEGMENTS});
  EXPECT_EQ(inst->clouds.size(), 1u);
  EXPECT_EQ(inst->cloths.size(), 1u);
  EXPECT_EQ(inst->lightnings.size(), 1u);
  EXPECT_GT(GrStreakGetEmitterInfo(inst->streaks[0], 0).capacity, 30000u);
}

}  // namespace
