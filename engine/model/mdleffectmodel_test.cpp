// Effect models: what each kind shows of a small model file.
#include "engine/model/mdleffectmodel.h"

#include <cmath>
#include <cstring>

#include "engine/gr/grbound.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmodel.h"
#include "engine/model/mdlinfo.h"
#include "engine/model/mdltest_fixture.h"

namespace {

u32 Bits(float v) {
  u32 b;
  std::memcpy(&b, &v, 4);
  return b;
}

// A path record: flags, kind and point.
std::array<u32, 4> Path(u8 flags, u8 kind, float x, float y, float z) {
  return {u32(flags) | (u32(kind) << 16), Bits(x), Bits(y), Bits(z)};
}

struct Content {
  std::vector<std::array<u32, 4>> paths;
  std::vector<MdlPlaneRecordOut> planes;
  u32 lights = 0;
  std::vector<MdlCollisionLayerOut> layers;
  std::vector<MdlSkeletonOut::SoundEvent> sounds;
};

// One triangle with normals (0, 0, -1) at z 10; the collision chunks ride
// in the model file itself (a disk model is its own collision file).
std::vector<u8> File(const Content& c) {
  MdlGeometryOut g = MdlTestGeometry({MdlTestTriangles({{0, 0, 10}, {1, 0, 10}, {0, 1, 10}}, true)});
  g.lightCount = c.lights;
  g.collision = c.layers;
  MdlSkeletonOut s = MdlTestSkeleton();
  s.soundEvents = c.sounds;
  std::vector<MdlChunk> more;
  if (!c.paths.empty())
    more.push_back({MDL_CHUNK_COLLISION_RECORDS, MdlWriteCollisionRecords(c.paths)});
  if (!c.planes.empty())
    more.push_back({MDL_CHUNK_COLLISION_PLANES, MdlWriteCollisionPlanes(c.planes)});
  if (!c.sounds.empty())
    more.push_back(MdlStringTableChunk(MDL_CHUNK_SOUND_PATHS, {u"hum.wav"}));
  return MdlTestFile(g, s, more);
}

class EffectModelTest : public ModelFixture {
 protected:
  HModel Make(const Content& c, u32 kind) {
    const std::u16string name = u"/m/fx" + std::u16string(1, char16_t(u'a' + n++)) + u".mdl";
    HModel m = Create(Put(name, File(c)), MODEL_CREATE_NO_SOUNDS);
    EXPECT_TRUE(ModelIsReady(m));
    ModelSetEffectModel(m, kind);
    return m;
  }
  static std::vector<GrSubmodel*> Submodels(HModel m) {
    std::vector<GrSubmodel*> out;
    HGrModel fx = ModelFromHandle(m)->effectModel;
    if (!fx)
      return out;
    u32 count = 0;
    GrSubmodel* sub = IGrModelGetSubmodels(IGrModelFromHandle(fx), &count);
    for (u32 i = 0; i < count; ++i) out.push_back(sub + i);
    return out;
  }
  static GrBound Bound(const GrSubmodel* s) {
    GrBound b{};
    IGrGeosetGetGroupBounds(s->geoset, &b);
    return b;
  }
  u32 n = 0;
};

TEST_F(EffectModelTest, KindsOutsideTheTableLeaveNoEffectModel) {
  HModel m = Make({}, MODEL_EFFECT_MODEL_EXTENT0);
  ASSERT_NE(ModelFromHandle(m)->effectModel, nullptr);
  struct Case {
    u32 kind;
    bool accepted;
  } cases[] = {{0, true}, {11, false}, {200, false}};
  for (const Case& c : cases) {
    ModelSetEffectModel(m, MODEL_EFFECT_MODEL_EXTENT1);
    EXPECT_EQ(ModelSetEffectModel(m, c.kind), c.accepted) << c.kind;
    EXPECT_EQ(ModelFromHandle(m)->effectModel, nullptr) << c.kind;
    EXPECT_EQ(ModelGetEffectModelKind(m), 0u) << c.kind;
  }
}

TEST_F(EffectModelTest, AnEffectModelMadeLaterDrawsInTheInstancesRenderGroup) {
  HModel m = Make({}, MODEL_EFFECT_MODEL_NONE);
  ModelSetRenderGroup(m, 3);
  ModelSetEffectModel(m, MODEL_EFFECT_MODEL_EXTENT0);
  const HGrModel fx = ModelFromHandle(m)->effectModel;
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(IGrModelGetLayer(IGrModelFromHandle(fx)), 3u);
}

TEST_F(EffectModelTest, PathChainsBecomeWallsAndRibbons) {
  // A chain of three points (end mark on the third), one single point, and
  // a chain of kind 1 from two points.
  Content c;
  c.paths = {Path(0, 0, 0, 0, 0),   Path(0, 0, 100, 0, 0), Path(2, 0, 100, 100, 0),
             Path(1, 0, 50, 50, 0), Path(0, 1, 0, 0, 0),   Path(2, 1, 0, 100, 0)};
  struct Case {
    u32 kind;
    std::vector<u32> indexCounts;  // per submodel
  } cases[] = {
      {MODEL_EFFECT_MODEL_WALLS, {12, 6}},         // two walls of kind 0, one of kind 1
      {MODEL_EFFECT_MODEL_PATHS, {12, 6, 6}},      // ribbons, and the single point's square
  };
  for (const Case& k : cases) {
    HModel m = Make(c, k.kind);
    std::vector<u32> counts;
    for (GrSubmodel* s : Submodels(m)) counts.push_back(IGrGeosetGetIndexCount(s->geoset));
    EXPECT_EQ(counts, k.indexCounts) << k.kind;
  }
}

TEST_F(EffectModelTest, BrokenPathChainsAreCutWithALine) {
  Content c;
  c.paths = {Path(0, 0, 0, 0, 0), Path(0, 0, 100, 0, 0)};  // the chain never ends
  log.Take();
  HModel m = Make(c, MODEL_EFFECT_MODEL_WALLS);
  EXPECT_TRUE(MdlHasLine(log.Take(), "broken collision path"));
  const std::vector<GrSubmodel*> subs = Submodels(m);
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(IGrGeosetGetIndexCount(subs[0]->geoset), 6u);
}

TEST_F(EffectModelTest, PlaneGroupsBoundTheirVolumes) {
  // Kind 0 (flags 12): one plane, one large square. Kind 3 (flags 4): a
  // box of half size 10, every plane's square cut to a face.
  Content c;
  c.planes = {{0, {{0, 0, 1, 0}}},
              {3,
               {{1, 0, 0, -10}, {-1, 0, 0, -10}, {0, 1, 0, -10}, {0, -1, 0, -10}, {0, 0, 1, -10},
                {0, 0, -1, -10}}}};
  HModel m = Make(c, MODEL_EFFECT_MODEL_PLANES);
  const std::vector<GrSubmodel*> subs = Submodels(m);
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(IGrGeosetGetIndexCount(subs[0]->geoset), 6u);
  EXPECT_NEAR(Bound(subs[0]).m_boxExtent.x, 100000, 1);
  EXPECT_EQ(subs[0]->color, 0x60CF6060u);
  EXPECT_EQ(IGrGeosetGetIndexCount(subs[1]->geoset), 36u);
  EXPECT_NEAR(Bound(subs[1]).m_boxExtent.x, 10, 1e-3);
  EXPECT_EQ(subs[1]->color, 0x60FFFF00u);
  // Kind 3 shows the collision layers first, then walls and planes.
  c.layers = {{{0, 2, 1}, {0, 0, 0, 1, 0, 0, 0, 1, 0}}};
  EXPECT_EQ(Submodels(Make(c, MODEL_EFFECT_MODEL_COLLISION)).size(), 3u);
}

// The faces of a plane group as its definition gives them: each plane's
// square clipped by every other plane in turn, with no shortcut.
void EveryPlaneInTurn(const std::vector<std::array<float, 4>>& planes,
                      std::vector<Coord3f>* corners, std::vector<u16>* indices) {
  const auto clip = [](const std::vector<Coord3f>& poly, const std::array<float, 4>& p) {
    const Coord3f n{p[0], p[1], p[2]};
    std::vector<float> s(poly.size());
    bool cut = false, below = false;
    for (size_t i = 0; i < poly.size(); ++i) {
      s[i] = GrVecDot(n, poly[i]) + p[3];
      cut = cut || s[i] > 1e-8f;
      below = below || s[i] < -1e-8f;
    }
    if (!cut) return poly;
    std::vector<Coord3f> out;
    if (!below) return out;
    for (size_t i = 0; i < poly.size(); ++i) {
      const size_t j = (i + 1) % poly.size();
      if (s[i] <= 1e-8f) out.push_back(poly[i]);
      if ((s[i] > 1e-8f) != (s[j] > 1e-8f) && std::fabs(s[i] - s[j]) > 0)
        out.push_back(GrVecAdd(poly[i], GrVecScale(GrVecSub(poly[j], poly[i]), s[i] / (s[i] - s[j]))));
    }
    return out;
  };
  const auto unit = [](const Coord3f& v) {
    const float len = std::sqrt(GrVecDot(v, v));
    return len > 0 ? GrVecScale(v, 1 / len) : v;
  };
  for (size_t i = 0; i < planes.size(); ++i) {
    const Coord3f n{planes[i][0], planes[i][1], planes[i][2]};
    const Coord3f r = std::fabs(n.z) > 0.95f ? Coord3f{1, 0, 0} : Coord3f{0, 0, -1};
    const Coord3f t1 = unit(GrVecCross(r, n)), t2 = unit(GrVecCross(n, t1));
    const Coord3f c = GrVecScale(n, -planes[i][3]);
    const Coord3f a = GrVecScale(t1, 100000.0f), b = GrVecScale(t2, 100000.0f);
    std::vector<Coord3f> poly = {GrVecAdd(GrVecAdd(c, a), b), GrVecAdd(GrVecSub(c, a), b),
                                 GrVecSub(GrVecSub(c, a), b), GrVecSub(GrVecAdd(c, a), b)};
    for (size_t j = 0; j < planes.size() && !poly.empty(); ++j)
      if (j != i) poly = clip(poly, planes[j]);
    if (poly.size() < 3) continue;
    const u16 first = u16(corners->size());
    corners->insert(corners->end(), poly.begin(), poly.end());
    for (size_t k = 1; k + 1 < poly.size(); ++k)
      indices->insert(indices->end(), {first, u16(first + k), u16(first + k + 1)});
  }
}

TEST(EffectModelPlanes, ALargeGroupGivesTheFacesOfEveryPlaneInTurn) {
  // Planes tangent to a ball of radius 50 around (5, -3, 40), spread over
  // the sphere, every seventh pushed out so that it touches nothing, every
  // eleventh pushed in so that it cuts a corner off, and one repeated.
  std::vector<std::array<float, 4>> planes;
  const u32 count = 300;
  const Coord3f centre{5, -3, 40};
  for (u32 k = 0; k < count; ++k) {
    const float z = 1 - 2 * (k + 0.5f) / count;
    const float rho = std::sqrt(1 - z * z), phi = 2.39996323f * float(k);
    const Coord3f n{rho * std::cos(phi), rho * std::sin(phi), z};
    const float reach = k % 7 == 0 ? 60.0f : k % 11 == 0 ? 47.0f : 50.0f;
    planes.push_back({n.x, n.y, n.z, -(GrVecDot(n, centre) + reach)});
  }
  planes.push_back(planes[5]);
  std::vector<Coord3f> expectedCorners, corners;
  std::vector<u16> expectedIndices, indices;
  EveryPlaneInTurn(planes, &expectedCorners, &expectedIndices);
  ModelPlaneGroupPolygons(planes.data(), u32(planes.size()), u"/m/ball.mdl", &corners, &indices);
  ASSERT_GT(expectedIndices.size(), 3 * count);
  EXPECT_EQ(indices, expectedIndices);
  ASSERT_EQ(corners.size(), expectedCorners.size());
  for (size_t i = 0; i < corners.size(); ++i) {
    EXPECT_EQ(Bits(corners[i].x), Bits(expectedCorners[i].x)) << i;
    EXPECT_EQ(Bits(corners[i].y), Bits(expectedCorners[i].y)) << i;
    EXPECT_EQ(Bits(corners[i].z), Bits(expectedCorners[i].z)) << i;
  }
}

TEST_F(EffectModelTest, GeosetViewsShowNormalsAndSkinWeights) {
  HModel normals = Make({}, MODEL_EFFECT_MODEL_NORMALS);
  std::vector<GrSubmodel*> subs = Submodels(normals);
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(IGrGeosetGetVertexCount(subs[0]->geoset), 6u) << "two ends per vertex";
  EXPECT_EQ(IGrGeosetGetIndexCount(subs[0]->geoset), 9u);
  const GrBound b = Bound(subs[0]);
  EXPECT_NEAR(b.centre.z, 8, 1e-4) << "from z 10 along the normal (0, 0, -1) by 4";
  EXPECT_TRUE(ModelFromHandle(normals)->state & MDLS_EFFECT_GEOSETS);

  HModel skin = Make({}, MODEL_EFFECT_MODEL_SKIN);
  subs = Submodels(skin);
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(IGrGeosetGetFvf(subs[0]->geoset), GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_DIFFUSE);
  EXPECT_EQ(IGrGeosetGetVertexCount(subs[0]->geoset), 3u);
}

TEST_F(EffectModelTest, MarkersForExtentsLightsAndSounds) {
  MdlSkeletonOut::SoundEvent quiet;
  quiet.sequence = 1;  // past the sequences: an ambient sound
  quiet.distanceScale = 0;
  quiet.offset[0] = 30;
  MdlSkeletonOut::SoundEvent loud = quiet;
  loud.distanceScale = 200;
  struct Case {
    const char* what;
    Content content;
    u32 kind;
    std::vector<float> radii;  // x extent of each submodel
  } cases[] = {
      {"extent 0 ring", {}, MODEL_EFFECT_MODEL_EXTENT0, {36}},
      {"no lights: nothing", {}, MODEL_EFFECT_MODEL_LIGHTS, {}},
      {"a light: the tall marker", {{}, {}, 1}, MODEL_EFFECT_MODEL_LIGHTS, {100}},
      {"no sound events: nothing", {}, MODEL_EFFECT_MODEL_SOUNDS, {}},
      {"sound events: a box and a ring each (1080 when unscaled)",
       {{}, {}, 0, {}, {quiet, loud}},
       MODEL_EFFECT_MODEL_SOUNDS,
       {5, 1080, 5, 200}},
  };
  for (const Case& c : cases) {
    HModel m = Make(c.content, c.kind);
    std::vector<float> radii;
    for (GrSubmodel* s : Submodels(m)) radii.push_back(Bound(s).m_boxExtent.x);
    ASSERT_EQ(radii.size(), c.radii.size()) << c.what;
    for (size_t i = 0; i < radii.size(); ++i) EXPECT_NEAR(radii[i], c.radii[i], 0.5) << c.what;
    if (!radii.empty()) {
      EXPECT_EQ(IGrModelGetTag(IGrModelFromHandle(ModelFromHandle(m)->effectModel)), 0xD0000000u)
          << c.what;
    }
  }
}

}  // namespace
