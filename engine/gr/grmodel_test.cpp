#include "engine/gr/grmodel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/gr/grgeom.h"
#include "engine/gr/grmodeldata.h"
#include "engine/gr/grtest_util.h"
#include "engine/gr/grtrans.h"
#include "tools/testing/qvtest.h"

namespace {

constexpr u32 END = GR_COMBINE_END;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

struct GroupedVertex {
  float x, y, z;
  u32 group;
};

// A device, a camera at the origin looking along +z (far plane 100), and
// the handles a test makes, closed at its end.
class GrModelTest : public GrDeviceTest {
 protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    for (u32 slot = 0; slot < GR_TRANSFORMS; ++slot) GrTransformLoadIdentity(slot);
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-50, -50, 50, 50}, 100);
  }
  void TearDown() override {
    IGrModelReleaseQueue(deviceId);
    for (auto it = handles.rbegin(); it != handles.rend(); ++it) HandleClose(*it);
    for (u32 slot = 0; slot < GR_TRANSFORMS; ++slot) GrTransformLoadIdentity(slot);
    GrDeviceTest::TearDown();
  }
  HHandle Keep(HHandle handle) {
    EXPECT_NE(handle, nullptr);
    handles.push_back(handle);
    return handle;
  }
  // One layer over a 4 x 4 texture; op 0 is opaque, op 7 translucent.
  HGrMaterial Material(u32 op = GR_TEXOP_LOAD, u32 sortOrder = 0) {
    HGrTexture texture = Keep(GrTextureCreateBlank(GR_FORMAT_DXT1, {4, 4}, 0, 0));
    return Keep(GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0, sortOrder));
  }
  // A triangle across the z = depth plane around (x, y), facing the origin.
  HGrGeoset Triangle(float x, float y, float depth) {
    float v[] = {x + 1, y - 1, depth, x - 1, y - 1, depth, x, y + 1, depth};
    u16 i[] = {0, 1, 2};
    return Keep(GrGeosetCreate(3, GR_FVF_POSITION, v, 3, i, 0));
  }
  // One triangle per group, each group placed by the listed world indices.
  HGrGeoset Groups(const std::vector<std::vector<u32>>& groups) {
    std::vector<GroupedVertex> v;
    std::vector<u16> i;
    std::vector<u32> counts, indices;
    for (u32 g = 0; g < groups.size(); ++g) {
      for (float dx : {1.0f, -1.0f, 0.0f}) {
        i.push_back(u16(v.size()));
        v.push_back({dx, dx == 0 ? 1.0f : -1.0f, 20, g});
      }
      counts.push_back(u32(groups[g].size()));
      indices.insert(indices.end(), groups[g].begin(), groups[g].end());
    }
    return Keep(GrGeosetCreateGroups(u32(v.size()), GR_FVF_POSITION | GR_FVF_GROUP, v.data(),
                                     u32(i.size()), i.data(), u32(groups.size()), counts.data(),
                                     u32(indices.size()), indices.data(), 0));
  }
  HGrModel Model(const std::vector<HHandle>& geometry, HGrMaterial material,
                 const u32* enabled = nullptr, const u32* colour = nullptr) {
    std::vector<HGrMaterial> materials(geometry.size(), material);
    return Keep(GrModelCreate(u32(geometry.size()), geometry.data(), materials.data(), enabled,
                              colour));
  }
  // Bins the models as the renderer does; answers the sort-group lists.
  std::vector<std::vector<GrSubmodel*>> Bin(const std::vector<HGrModel>& models, u32 flags = 0,
                                            u32 layerMask = 0xFFFFFFFF) {
    std::vector<std::vector<GrSubmodel*>> lists(GR_SORTS);
    for (HGrModel m : models) {
      IGrModelQueue(deviceId, IGrModelFromHandle(m), triangles, layerMask, flags, lists.data());
    }
    return lists;
  }
  void SetWorld(HGrModel model, u32 index, const Coord3f& translation) {
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, translation);
    GrModelSetWorldTransform(model, index);
  }
  static CGrModel* M(HGrModel model) { return IGrModelFromHandle(model); }

  std::vector<HHandle> handles;
  float triangles[GR_MODEL_LAYERS] = {};
};

TEST_F(GrModelTest, CreationFillsTheDrawItem) {
  HGrMaterial material = Material();
  HGrGeoset geoset = Triangle(0, 0, 20);
  HGrDynaset dynaset = Keep(GrDynasetCreate(GR_FVF_POSITION, 0));
  HGrModel model = Model({geoset, dynaset}, material);
  CGrModel* m = M(model);
  const GrMaterialRenderInfo info = IGrMaterialGetRenderInfo(IGrMaterialFromHandle(material));
  ASSERT_EQ(m->m_submodel.size(), 2u);
  for (u32 i = 0; i < 2; ++i) {
    const GrSubmodel& s = m->m_submodel[i];
    EXPECT_EQ(s.modelId, m->m_id);
    EXPECT_EQ(s.index, i);
    EXPECT_EQ(s.enabled, 1u) << "no enabled array: enabled";
    EXPECT_EQ(s.color, 0xFFFFFFFFu) << "no colour array: white";
    EXPECT_EQ(s.snapshotId, DDI_INVALID_ID);
    EXPECT_EQ(s.sortOrder, info.sortOrder);
    EXPECT_EQ(s.shaderId, info.shaderId);
    EXPECT_EQ(s.collageId, info.collageId);
    EXPECT_EQ(s.constantGrowth, GR_MODEL_CONSTANT_GROWTH);
  }
  // A geoset goes to the drawing and picking slots, dynamic geometry to its own.
  const GrSubmodel& g = m->m_submodel[0];
  EXPECT_EQ(g.geometryId, DDI_INVALID_ID);
  EXPECT_EQ(g.geosetId, IGrGeosetGetObject(IGrGeosetFromHandle(geoset))->m_id);
  EXPECT_EQ(g.geoset, g.pickGeoset);
  const GrSubmodel& d = m->m_submodel[1];
  EXPECT_EQ(d.geometryId, IGrDynasetGetGeometry(dynaset)->m_id);
  EXPECT_EQ(d.geosetId, DDI_INVALID_ID);
  EXPECT_EQ(d.geoset, nullptr);
  EXPECT_EQ(IGrModelGetSubmodelGeometry(m, 1), IGrDynasetGetGeometry(dynaset));

  const u32 enabled[] = {0};
  const u32 colour[] = {0x80112233};
  CGrModel* given = M(Model({geoset}, material, enabled, colour));
  EXPECT_EQ(given->m_submodel[0].enabled, 0u);
  EXPECT_EQ(given->m_submodel[0].color, 0x80112233u);

  // The model keeps its geometry alive after the caller's handle goes.
  HGrGeoset lone = GrGeosetCreate(3, GR_FVF_POSITION, std::vector<float>(9).data(), 0, nullptr, 0);
  CGrModel* holder = M(Model({lone}, material));
  HandleClose(lone);
  EXPECT_EQ(IGrGeosetGetVertexCount(holder->m_submodel[0].geoset), 3u);

  const HHandle none[] = {nullptr};
  EXPECT_ASSERT(GrModelCreate(1, none, &material, nullptr, nullptr), "result");
}

TEST_F(GrModelTest, ColourEnabledTagAndLayerSetters) {
  HGrModel model = Model({Triangle(0, 0, 20), Triangle(5, 0, 20)}, Material());
  CGrModel* m = M(model);
  const u32 red = 0xFFFF0000, blue = 0x400000FF;
  GrModelSetColor(model, &red);
  GrModelSetSubmodelColor(model, 1, &blue);
  EXPECT_EQ(m->m_submodel[0].color, red);
  EXPECT_EQ(m->m_submodel[1].color, blue);
  GrModelSetAlpha(model, 0x7F);
  EXPECT_EQ(m->m_submodel[0].color, 0x7FFF0000u) << "only the top byte changes";
  EXPECT_EQ(m->m_submodel[1].color, 0x7F0000FFu);
  GrModelSetEnabled(model, 0);
  GrModelSetSubmodelEnabled(model, 1, 1);
  EXPECT_EQ(m->m_submodel[0].enabled, 0u);
  EXPECT_EQ(m->m_submodel[1].enabled, 1u);
  GrModelSetTag(model, 0x54455354);
  GrModelSetLayer(model, 31);
  EXPECT_EQ(IGrModelGetTag(m), 0x54455354u);
  EXPECT_EQ(IGrModelGetLayer(m), 31u);
  EXPECT_ASSERT(GrModelSetSubmodelColor(model, 2, &red), "index < m_submodel.Count()");
  EXPECT_ASSERT(GrModelSetSubmodelEnabled(model, 2, 1), "index < m_submodel.Count()");
}

TEST_F(GrModelTest, ConstantsStaySortedAndAreReplacedInPlace) {
  HGrModel model = Model({Triangle(0, 0, 20)}, Material());
  const GrSubmodel& s = M(model)->m_submodel[0];
  const float a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8}, c[4] = {9, 9, 9, 9};
  GrModelSetSubmodelConstant(model, 0, 7, a);
  GrModelSetSubmodelConstant(model, 0, 3, b);
  ASSERT_EQ(s.constantCount, 2u);
  EXPECT_EQ(s.constants[0].key, 3u);
  EXPECT_EQ(s.constants[1].key, 7u);
  GrModelSetSubmodelConstant(model, 0, 7, c);
  ASSERT_EQ(s.constantCount, 2u) << "same key: replaced, not added";
  EXPECT_EQ(s.constants[1].value[0], 9.0f);
  EXPECT_EQ(s.constants[0].value[0], 5.0f);
  // Past one growth step, still in key order and every value kept.
  for (u32 key = 40; key > 20; --key) {
    const float v[4] = {float(key), 0, 0, 0};
    GrModelSetSubmodelConstant(model, 0, key, v);
  }
  ASSERT_EQ(s.constantCount, 22u);
  EXPECT_EQ(s.constantCapacity, 2 * GR_MODEL_CONSTANT_GROWTH);
  for (u32 i = 1; i < s.constantCount; ++i) EXPECT_LT(s.constants[i - 1].key, s.constants[i].key);
  for (u32 i = 2; i < s.constantCount; ++i) EXPECT_EQ(s.constants[i].value[0], float(s.constants[i].key));
}

// Every bad transform of the process is counted here, so the log limit can
// be seen: only this test sets bad world transforms.
TEST_F(GrModelTest, BadWorldTransformsBecomeTheIdentityAndAreLoggedEightTimes) {
  HGrModel model = Model({Triangle(0, 0, 20)}, Material());
  GrModelSetTag(model, 0xAB);
  struct Case {
    const char* name;
    GrMatrix m;
    bool bad;
  };
  const Case cases[] = {
      {"translation 2e6", {1, 0, 0, 2e6f, 0, 1, 0, 0, 0, 0, 1, 0, 0}, true},
      {"translation -1e6", {1, 0, 0, 0, 0, 1, 0, -1e6f, 0, 0, 1, 0, 0}, true},
      {"row element 1e20", {1e20f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, GR_MATRIX_SCALE}, true},
      {"not a number", {NaN, 0, 0, NaN, 0, 1, 0, 0, 0, 0, 1, 0, 0}, false},
      {"translation 999999", {1, 0, 0, 999999, 0, 1, 0, 0, 0, 0, 1, 0, 0}, false},
  };
  GrMatrix identity;
  GrMatrixIdentity(&identity);
  u32 badSoFar = 0;
  for (const Case& c : cases) {
    LogCapture log;
    GrTransformLoadMatrix(GR_TRANSFORM_WORLD, c.m);
    GrModelSetWorldTransform(model, 0);
    const GrMatrix* stored = IGrModelGetWorldTransform(M(model), 0);
    const GrMatrix& expect = c.bad ? identity : c.m;
    EXPECT_EQ(0, std::memcmp(&stored->m00, &expect.m00, sizeof(float) * 12)) << c.name;
    std::vector<std::string> lines = log.Lines();
    if (c.bad) {
      ++badSoFar;
      ASSERT_EQ(lines.size(), 4u) << c.name;
      EXPECT_NE(lines[0].find("Bad transform (index 0) set on model 0xab."), std::string::npos)
          << lines[0];
    } else {
      EXPECT_TRUE(lines.empty()) << c.name;
    }
  }
  for (u32 n = badSoFar + 1; n <= 9; ++n) {
    LogCapture log;
    GrTransformLoadMatrix(GR_TRANSFORM_WORLD, cases[0].m);
    GrModelSetWorldTransform(model, 0);
    EXPECT_EQ(log.Lines().size(), n <= 8 ? 4u : 0u) << "bad transform " << n;
  }
  EXPECT_ASSERT(GrModelSetWorldTransform(model, 1), "index < m_worldToCombined.Count()");
}

TEST_F(GrModelTest, BinningCullsSortsAndCounts) {
  HGrMaterial opaque = Material(GR_TEXOP_LOAD, 2);
  HGrMaterial last = Material(7, GR_SORT_LAST);
  HGrModel near = Model({Triangle(0, 0, 20), Triangle(0, 0, 20)}, opaque);
  HGrModel far = Model({Triangle(0, 0, 80)}, opaque);
  HGrModel behind = Model({Triangle(0, 0, -30)}, opaque);
  HGrModel overlay = Model({Triangle(0, 0, 30)}, last);
  GrModelSetSubmodelEnabled(near, 1, 0);
  GrModelSetLayer(far, 3);
  const HGrModel all[] = {near, far, behind, overlay};
  GrModelSetTransforms(4, all);
  const u32 snapshotId = IGrTransformGetId(IGrTransformGetCurrent());

  auto lists = Bin({near, far, behind, overlay});
  ASSERT_EQ(lists[2].size(), 2u) << "the enabled submodel of near, and far";
  EXPECT_TRUE(lists[GR_SORT_LAST].empty()) << "the last group needs its flag";
  const GrSubmodel* a = lists[2][0];
  const GrSubmodel* b = lists[2][1];
  EXPECT_EQ(a, &M(near)->m_submodel[0]);
  EXPECT_EQ(b, &M(far)->m_submodel[0]);
  EXPECT_LT(a->depth, b->depth);
  EXPECT_GT(a->depth, 0.0f);
  EXPECT_EQ(a->snapshotId, snapshotId);
  EXPECT_EQ(triangles[0], 1.0f);
  EXPECT_EQ(triangles[3], 1.0f);
  for (HGrModel m : all) EXPECT_EQ(M(m)->m_renderRefCount, 1u) << "every model is queued";

  // While queued, the snapshot and the materials may not change.
  EXPECT_ASSERT(GrModelSetTransform(near), "m_renderRefCount == 0");
  EXPECT_ASSERT(GrModelSetMaterial(near, opaque), "m_renderRefCount == 0");
  IGrModelReleaseQueue(deviceId);
  for (HGrModel m : all) EXPECT_EQ(M(m)->m_renderRefCount, 0u);

  // Only the last group with its flag; a layer outside the mask is queued
  // but not binned.
  lists = Bin({near, overlay}, GR_MODEL_QUEUE_LAST_GROUP);
  ASSERT_EQ(lists[GR_SORT_LAST].size(), 1u);
  EXPECT_TRUE(lists[2].empty());
  lists = Bin({far}, 0, ~(1u << 3));
  EXPECT_TRUE(lists[2].empty());
  EXPECT_EQ(M(far)->m_renderRefCount, 1u);

  // The device's flush ends the holds.
  GrDeviceFlush(device);
  EXPECT_EQ(M(far)->m_renderRefCount, 0u);
  EXPECT_EQ(M(overlay)->m_renderRefCount, 0u);
}

TEST_F(GrModelTest, DepthOfABoundAroundTheEyeIsZero) {
  // A triangle spanning the eye: its sphere reaches behind the near plane.
  float v[] = {-30, -30, 1, 30, -30, 1, 0, 30, 1};
  u16 i[] = {0, 1, 2};
  HGrModel model = Model({Keep(GrGeosetCreate(3, GR_FVF_POSITION, v, 3, i, 0))}, Material());
  GrModelSetTransform(model);
  auto lists = Bin({model});
  ASSERT_EQ(lists[2].size(), 1u);
  EXPECT_EQ(lists[2][0]->depth, 0.0f);
}

TEST_F(GrModelTest, PickingSkipsDisabledAndOptionallyTranslucentSubmodels) {
  HGrMaterial opaque = Material(GR_TEXOP_LOAD);
  HGrMaterial glass = Material(7);
  ASSERT_TRUE(IGrMaterialGetRenderInfo(IGrMaterialFromHandle(glass)).shaderFlags &
              GR_SHADER_TRANSLUCENT);
  const HHandle geometry[] = {Triangle(0, 0, 20), Triangle(0, 0, 10)};
  const HGrMaterial materials[] = {opaque, glass};
  HGrModel model = Keep(GrModelCreate(2, geometry, materials, nullptr, nullptr));
  SetWorld(model, 0, {0, 0, 0});
  struct Case {
    const char* name;
    u32 flags;
    u32 disabled;  // submodel index + 1, 0 for none
    float coneSlope;
    bool hit;
    float nearest;
  };
  const Case cases[] = {
      {"the nearer translucent piece", 0, 0, 0, true, 10},
      {"translucent ignored", GR_MODEL_PICK_OPAQUE, 0, 0, true, 20},
      {"translucent disabled", 0, 2, 0, true, 20},
      {"both disabled", 0, 3, 0, false, 1000},
      {"cone", 0, 0, 0.1f, true, 10},
  };
  for (const Case& c : cases) {
    GrModelSetEnabled(model, 1);
    if (c.disabled & 1) GrModelSetSubmodelEnabled(model, 0, 0);
    if (c.disabled & 2) GrModelSetSubmodelEnabled(model, 1, 0);
    float nearest = 1000;
    EXPECT_EQ(GrModelIntersectRay(model, {0, 0, 0}, {0, 0, 1}, c.coneSlope, &nearest, c.flags),
              c.hit)
        << c.name;
    EXPECT_NEAR(nearest, c.nearest, 0.01f) << c.name;
  }
  // A moved model is picked where it now is; a ray that misses it leaves the distance.
  GrModelSetEnabled(model, 1);
  SetWorld(model, 0, {100, 0, 0});
  float nearest = 1000;
  EXPECT_FALSE(GrModelIntersectRay(model, {0, 0, 0}, {0, 0, 1}, 0, &nearest, 0));
  EXPECT_TRUE(GrModelIntersectRay(model, {100, 0, 0}, {0, 0, 1}, 0, &nearest, 0));
  EXPECT_NEAR(nearest, 10, 0.01f);

  LogCapture log;
  EXPECT_ASSERT(GrModelIntersectRay(model, {0, 0, 0}, {0, 0, 2}, 0, &nearest, 0),
                "Invalid unit vector");
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"(0, 0, 2) magnitude 2"});
}

TEST_F(GrModelTest, DuplicateSharesGeometryAndCopiesState) {
  HGrModel model = Model({Triangle(0, 0, 20)}, Material());
  GrModelSetTag(model, 7);
  GrModelSetLayer(model, 2);
  GrModelSetTransform(model);
  SetWorld(model, 0, {1, 2, 3});
  const float v[4] = {1, 1, 1, 1};
  GrModelSetSubmodelConstant(model, 0, 5, v);
  HGrModel copy = Keep(GrModelDuplicate(model));
  CGrModel* c = M(copy);
  CGrModel* m = M(model);
  EXPECT_NE(c->m_id, m->m_id);
  EXPECT_EQ(c->m_submodel[0].modelId, c->m_id);
  EXPECT_EQ(c->m_tag, 0u);
  EXPECT_EQ(c->m_layer, 0u);
  EXPECT_EQ(c->m_frustum, m->m_frustum);
  EXPECT_EQ(c->m_submodel[0].geoset, m->m_submodel[0].geoset);
  EXPECT_EQ(IGrModelGetWorldTransform(c, 0)->m23, 3.0f);
  ASSERT_NE(c->m_submodel[0].constants, m->m_submodel[0].constants) << "a deep copy";
  const float w[4] = {2, 2, 2, 2};
  GrModelSetSubmodelConstant(model, 0, 5, w);
  EXPECT_EQ(c->m_submodel[0].constants[0].value[0], 1.0f);
  // The copy outlives the original.
  HandleClose(model);
  handles.erase(std::find(handles.begin(), handles.end(), model));
  EXPECT_EQ(IGrGeosetGetVertexCount(c->m_submodel[0].geoset), 3u);
}

// The slot layout and instruction list for the arrangements of groups that
// matter.
TEST_F(GrModelTest, CombinerLaysOutSlotsAndInstructions) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::vector<u32>>> submodels;  // groups of world indices
    std::vector<u32> worldToCombined;
    std::vector<u32> instructions;
  };
  const Case cases[] = {
      {"one group, world 0", {{{0}}}, {0}, {END, END, END, END}},
      {"two groups on world 0", {{{0}}, {{0}}}, {1}, {END, END, END, 0, 1, END}},
      {"a group of worlds 1 and 2", {{{1, 2}}}, {2, 0, 1}, {END, END, 0, 0, 1, END, END}},
      {"four, three and one",
       {{{0, 1, 2, 3}, {1, 2, 3}, {3}}},
       {0, 1, 3, 2},
       {0, 0, 1, 3, 2, END, 1, 1, 3, 2, END, END, END}},
  };
  for (const Case& c : cases) {
    std::vector<HHandle> geometry;
    for (const auto& groups : c.submodels) geometry.push_back(Groups(groups));
    CGrModel* m = M(Model(geometry, Material()));
    EXPECT_EQ(m->m_combiner.m_worldToCombined, c.worldToCombined) << c.name;
    EXPECT_EQ(m->m_combiner.m_instructions, c.instructions) << c.name;
  }
}

TEST_F(GrModelTest, CombinedTransformsAverageTheirWorldsAndMoveTheBounds) {
  HGrModel model = Model({Groups({{0}, {1, 2}})}, Material());
  SetWorld(model, 0, {0, 0, 5});
  SetWorld(model, 1, {2, 0, 0});
  SetWorld(model, 2, {4, 0, 0});
  u32 count;
  const GrMatrix* t;
  IGrModelGetSubmodelTransforms(M(model), 0, &count, &t);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(t[0].m23, 5.0f);
  EXPECT_EQ(t[1].m03, 3.0f) << "the average of worlds 1 and 2";
  // The world transform sharing the group's slot now reads the average;
  // an unused world index still has a slot of its own.
  HGrModel spare = Model({Groups({{2}})}, Material());
  SetWorld(spare, 0, {7, 0, 0});
  SetWorld(spare, 1, {8, 0, 0});
  IGrModelGetSubmodelTransforms(M(spare), 0, &count, &t);
  EXPECT_EQ(t[0].m03, 0.0f);
  EXPECT_EQ(IGrModelGetWorldTransform(M(spare), 1)->m03, 8.0f);

  // Bounds: one plain-translated group keeps its box; several take spheres.
  HGrModel single = Model({Triangle(0, 0, 20)}, Material());
  SetWorld(single, 0, {10, 0, 0});
  u32 sphereCount;
  const GrSphere* spheres;
  IGrModelGetTransformedSpheres(M(single), &sphereCount, &spheres);
  ASSERT_EQ(sphereCount, 1u);
  EXPECT_NEAR(spheres[0].x, 10, 1e-4f);
  const GrBound& bound = M(single)->m_submodel[0].bound;
  EXPECT_NEAR(bound.centre.x, 10, 1e-4f);
  EXPECT_NEAR(bound.m_boxExtent.x, 1, 1e-4f);
  const GrBound& two = M(model)->m_submodel[0].bound;
  EXPECT_NEAR(two.centre.z, 20 + 2.5f, 0.1f) << "between the groups at z 25 and 20";

  // A scaled transform scales the sphere.
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrTransformScaleUniform(GR_TRANSFORM_WORLD, 2);
  GrModelSetWorldTransform(single, 0);
  IGrModelGetTransformedSpheres(M(single), &sphereCount, &spheres);
  EXPECT_NEAR(spheres[0].z, 40, 0.01f);
  GrMatrix* loaded = IGrModelGetWorldTransform(M(single), 0);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrModelLoadTransform(single, 0);
  EXPECT_EQ(GrTransformGetTop(GR_TRANSFORM_WORLD)->m00, loaded->m00);
}

TEST_F(GrModelTest, ABadInstructionIsLoggedAndTheCombinerRebuilt) {
  HGrModel model = Model({Groups({{0}, {0}})}, Material());
  CGrModel* m = M(model);
  SetWorld(model, 0, {1, 0, 0});
  const std::vector<u32> good = m->m_combiner.m_instructions;
  m->m_combiner.m_instructions[4] = 99;  // the copy entry's source
  LogCapture log;
  u32 count;
  const GrMatrix* t;
  IGrModelGetSubmodelTransforms(m, 0, &count, &t);
  EXPECT_EQ(log.Lines(),
            (std::vector<std::string>{
                "GrCombiner: Invalid combine instruction at 3 of 6 for model 0x0",
                "GrCombiner: All instructions: ffffffff ffffffff ffffffff 00000000 00000063 "
                "ffffffff "}));
  EXPECT_EQ(m->m_combiner.m_instructions, good) << "rebuilt";
  EXPECT_EQ(IGrModelGetWorldTransform(m, 0)->m03, 0.0f) << "world transforms read zero again";
  SetWorld(model, 0, {1, 0, 0});
  IGrModelGetSubmodelTransforms(m, 0, &count, &t);
  EXPECT_EQ(t[0].m03, 1.0f);
}

TEST_F(GrModelTest, GeometryChangesKeepWorldTransformsAndReleaseTheModelOnDevices) {
  HGrModel model = Model({Triangle(0, 0, 20), Triangle(0, 0, 30)}, Material());
  SetWorld(model, 0, {0, 4, 0});
  const u32 id = M(model)->m_id;
  recorder.callbacks.idMarkCreated(deviceId, DDI_ID_MODEL, id);
  HGrGeoset grouped = Groups({{0}, {1}});
  GrModelSetSubmodelGeoset(model, 1, grouped);
  EXPECT_EQ(IGrModelGetWorldTransform(M(model), 0)->m13, 4.0f);
  EXPECT_EQ(M(model)->m_combiner.m_worldToCombined.size(), 2u);
  EXPECT_EQ(M(model)->m_submodel[1].geosetId,
            IGrGeosetGetObject(IGrGeosetFromHandle(grouped))->m_id);
  recorder.callbacks.idMarkCreated(deviceId, DDI_ID_MODEL, id);
  const HHandle both[] = {Triangle(1, 1, 20), Triangle(2, 2, 20)};
  GrModelSetGeosets(model, 2, both);
  EXPECT_EQ(IGrModelGetWorldTransform(M(model), 0)->m13, 4.0f);
  recorder.callbacks.idMarkCreated(deviceId, DDI_ID_MODEL, id);
  GrModelSetSubmodelMaterial(model, 0, Material(7));
  GrDeviceFlush(device);
  u32 releases = 0;
  for (const GrRecordedCommand* r : recorder.OfType(DDI_CMD_RELEASE_ID)) {
    const auto& cmd = r->As<DdiCmdReleaseId>();
    releases += cmd.idType == DDI_ID_MODEL && cmd.id == id;
  }
  EXPECT_EQ(releases, 3u);
  EXPECT_ASSERT(GrModelSetGeosets(model, 3, both), "count <= m_submodel.Count()");
}

TEST_F(GrModelTest, BackEndCallbacksReadTagAndTransforms) {
  const DdiCallbacks& cb = recorder.callbacks;
  ASSERT_TRUE(recorder.haveCallbacks);
  HGrModel model = Model({Groups({{0}, {1}})}, Material());
  const u32 id = M(model)->m_id;
  GrModelSetTag(model, 0x1234);
  EXPECT_EQ(cb.modelGetTag(id), 0x1234u);
  SetWorld(model, 0, {1, 2, 3});
  SetWorld(model, 1, {4, 5, 6});

  const GrMatrix* t;
  cb.modelGetSubmodelTransforms(id, 0, &t);
  EXPECT_EQ(t[1].m03, 4.0f);
  u32 count;
  const float* f;
  cb.modelGetSubmodelMatrices4x4(id, 0, &count, &f);
  ASSERT_EQ(count, 2u);
  float expect[16];
  GrMatrixTo4x4(t[1], expect);
  EXPECT_EQ(0, std::memcmp(f + 16, expect, sizeof(expect)));
  DdiModelGetSubmodelMatrices3x4(id, 0, &count, &f);
  EXPECT_EQ(f[12 + 3], 4.0f);
  EXPECT_EQ(f[12 + 7], 5.0f);

  // Local vectors: v . (p, 1) is the projected w of the placed point.
  GrModelSetTransform(model);
  const u32 snapshotId = IGrTransformGetId(M(model)->m_frustum);
  cb.modelGetLocalVectors(snapshotId, id, 0, &f);
  const float* v1 = f + 4;
  const Coord3f p = {1, 1, 10};
  const float w = v1[0] * p.x + v1[1] * p.y + v1[2] * p.z + v1[3];
  EXPECT_NEAR(w, (10 + 6) / 100.0f, 1e-5f) << "W = z / far";

  // Index callbacks: the low byte names the entry; -1 leaves it alone.
  GrTransformLoadIdentity(GR_TRANSFORM_PERTURB);
  GrTransformScale(GR_TRANSFORM_PERTURB, {2, 3, 1});
  GrModelSetPerturbTransform(model, 2);
  GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
  GrTransformTranslate(GR_TRANSFORM_TEXTURE, {0.25f, 0.5f, 0});
  GrModelSetTextureTransform(model, 1);
  const u32 perturb[] = {0x00000102, 0xFFFFFFFF};
  cb.modelGetTransformsByIndex(id, 2, perturb, &f);
  EXPECT_EQ(std::vector<float>(f, f + 4), (std::vector<float>{2, 0, 0, 3}));
  const u32 texture[] = {1, 1};
  const u32 flags3d[] = {0, 1};
  cb.modelGetTextureTransformsByIndex(id, 2, texture, flags3d, &f);
  EXPECT_EQ(std::vector<float>(f, f + 16),
            (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0.25f, 0.5f, 1, 0, 0, 0, 0, 1}));
  GrMatrixTo4x4(*GrTransformGetTop(GR_TRANSFORM_TEXTURE), expect);
  EXPECT_EQ(0, std::memcmp(f + 16, expect, sizeof(expect)));
  const u32 outOfRange[] = {3};
  EXPECT_ASSERT(cb.modelGetTransformsByIndex(id, 1, outOfRange, &f), "index < transformCount");
}

TEST_F(GrModelTest, CylinderAroundModelsAndCacheHolds) {
  HGrModel a = Model({Triangle(3, 0, 20)}, Material());
  HGrModel b = Model({Triangle(0, 0, 30)}, Material());
  SetWorld(a, 0, {0, 0, 0});
  SetWorld(b, 0, {0, 0, 0});
  const HGrModel both[] = {a, b};
  const float centre[2] = {0, 0};
  float radius, z[2];
  GrBoundModelsCylinder(2, both, centre, &radius, z);
  const GrSphere& s = M(a)->m_combiner.m_combinedTransformedBound[0];
  EXPECT_NEAR(radius, std::sqrt(s.x * s.x + s.y * s.y) + s.r, 0.05f) << "fast square root";
  EXPECT_NEAR(z[0], 20 - s.r, 1e-4f);
  EXPECT_NEAR(z[1], 30 + s.r, 1e-4f);
  GrBoundModelsCylinder(0, both, centre, &radius, z);
  EXPECT_EQ(radius, 0.0f);
  EXPECT_TRUE(std::isinf(z[0]) && z[0] > 0);

  GrModelCacheAdd(2, both);
  GrModelCacheAdd(1, both);
  EXPECT_EQ(GrModelCacheRelease(1, both), 1u);
  EXPECT_EQ(GrModelCacheRelease(2, both), 0u);
  EXPECT_ASSERT(GrModelCacheRelease(1, &b), "m_cachedCount");
}

// Two pieces of one textured triangle each, at x = 10 and x = 20.
TEST_F(GrModelTest, CombinedModelBakesPiecesWithTheirTextureModes) {
  struct TexVertex {
    float x, y, z, u, v;
  };
  TexVertex v[] = {{1, -1, 0, 0.25f, 0.5f}, {-1, -1, 0, 0, 0}, {0, 1, 0, 1, 1}};
  u16 i[] = {0, 1, 2};
  const GR_FVF textured = GR_FVF_POSITION | GR_FVF_TEXCOORDS(1);
  const HGrGeoset pieces[] = {Keep(GrGeosetCreate(3, textured, v, 3, i, 0)),
                              Keep(GrGeosetCreate(3, textured, v, 3, i, 0))};
  const float x[2][4] = {{1, 0, 0, 10}, {1, 0, 0, 20}};
  const float y[2][4] = {{0, 1, 0, 5}, {0, 1, 0, 6}};
  const float z[2][4] = {{0, 0, 1, 30}, {0, 0, 1, 30}};
  const float tx[2][3] = {{1, 0, 0.5f}, {1, 0, 0}};
  const float ty[2][3] = {{0, 1, 0}, {0, 1, 0}};
  HGrMaterial material = Material();
  ASSERT_EQ(IGrMaterialGetTexArrayRange(IGrMaterialFromHandle(material)), 1u);
  HGrModel model = Keep(GrModelCreateEx(2, pieces, material, x, y, z, tx, ty, 0x120));
  const GrSubmodel& s = M(model)->m_submodel[0];
  ASSERT_EQ(M(model)->m_submodel.size(), 1u);
  EXPECT_EQ(s.geometryId, DDI_INVALID_ID);
  EXPECT_EQ(s.geoset, s.pickGeoset);
  EXPECT_EQ(s.color, 0xFFFFFFFFu);

  u32 count, fvf;
  const void* data;
  DdiBufferGetVertices(s.geosetId, &count, &data, &fvf);
  ASSERT_EQ(count, 6u);
  EXPECT_EQ(fvf, GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORDS(3));
  struct Merged {
    float x, y, z, nx, ny, nz, uv[3][2];
  };
  const auto* out = static_cast<const Merged*>(data);
  struct Expect {
    u32 vertex;
    float x, y, z, u0, v0;
    float world[2];  // set 2
  };
  const Expect cases[] = {
      {0, 11, 4, 30, 0.75f, 0.5f, {10, 5}},  // set 0 through the piece's texture matrix
      {2, 10, 6, 30, 1.5f, 1, {10, 5}},
      {3, 21, 5, 30, 0.25f, 0.5f, {20, 6}},
      {5, 20, 7, 30, 1, 1, {20, 6}},
  };
  for (const Expect& e : cases) {
    const Merged& m = out[e.vertex];
    EXPECT_EQ(m.x, e.x) << e.vertex;
    EXPECT_EQ(m.y, e.y) << e.vertex;
    EXPECT_EQ(m.z, e.z) << e.vertex;
    EXPECT_FLOAT_EQ(m.uv[0][0], e.u0) << e.vertex;
    EXPECT_FLOAT_EQ(m.uv[0][1], e.v0) << e.vertex;
    EXPECT_EQ(m.uv[1][0], 0.0f) << "set 1 is zero where the pieces lack it";
    EXPECT_EQ(m.uv[1][1], 0.0f);
    EXPECT_EQ(m.uv[2][0], e.world[0]) << "set 2 holds the piece's world x, y";
    EXPECT_EQ(m.uv[2][1], e.world[1]);
  }
  u32 indexCount, inUse;
  const u16* indices;
  DdiBufferGetIndices(s.geosetId, &indexCount, &indices, &inUse);
  EXPECT_EQ(std::vector<u16>(indices, indices + indexCount), (std::vector<u16>{0, 1, 2, 3, 4, 5}));

  const HGrGeoset grouped[] = {Groups({{0}, {1}})};
  EXPECT_ASSERT(GrModelCreateEx(1, grouped, material, x, y, z, tx, ty, 0),
                "IGrGeosetGetGroupCount(**geosetCurr) <= 1");
  EXPECT_ASSERT(GrModelCreateEx(1, pieces, material, x, y, z, nullptr, ty, 0),
                "xTextureTransform");
}

// A stand-in light module: zones are counted references.
struct FakeZone {
  int refs = 1;
  int copies = 0;
};
FakeZone* Z(CGrLightZone* zone) { return reinterpret_cast<FakeZone*>(zone); }
CGrLightZone* AsZone(FakeZone* zone) { return reinterpret_cast<CGrLightZone*>(zone); }
FakeZone s_current;
const GrLightZoneHooks kFakeZones = {
    [](HGrLightZone h) { return AsZone(reinterpret_cast<FakeZone*>(h)); },
    [] { return AsZone(&s_current); },
    [](CGrLightZone* z) { ++Z(z)->refs; },
    [](CGrLightZone* z) { --Z(z)->refs; },
    [](CGrLightZone* z) {
      ++Z(z)->copies;
      return z;
    },
};

TEST_F(GrModelTest, LightZonesAreHeldThroughTheLightModule) {
  const GrLightZoneHooks* previous = IGrModelSetLightZoneHooks(&kFakeZones);
  FakeZone zone;
  s_current = FakeZone{};
  {
    HGrModel model = Model({Triangle(0, 0, 20)}, Material());
    GrModelSetLightZone(1, &model, reinterpret_cast<HGrLightZone>(&zone));
    EXPECT_EQ(zone.refs, 2);
    GrModelSetDefaultLightZone(1, &model);
    EXPECT_EQ(zone.refs, 1);
    EXPECT_EQ(s_current.refs, 2);
    M(model)->m_secondLightZone = AsZone(&zone);
    ++zone.refs;
    HGrModel copy = Keep(GrModelDuplicate(model));
    EXPECT_EQ(s_current.refs, 3) << "the zone is shared";
    EXPECT_EQ(zone.copies, 1) << "the second zone is copied";
    ++zone.refs;  // the copy's reference
    GrModelSetTransform(model);
    auto lists = Bin({model});
    ASSERT_EQ(lists[2].size(), 1u);
    EXPECT_EQ(lists[2][0]->lightZone, AsZone(&s_current));
    EXPECT_EQ(lists[2][0]->secondLightZone, AsZone(&zone));
    EXPECT_ASSERT(GrModelSetLightZone(1, &model, nullptr), "m_renderRefCount == 0");
    IGrModelReleaseQueue(deviceId);
    GrModelSetLightZone(1, &copy, nullptr);
    EXPECT_EQ(s_current.refs, 2);
  }
  for (auto it = handles.rbegin(); it != handles.rend(); ++it) HandleClose(*it);
  handles.clear();
  EXPECT_EQ(s_current.refs, 1);
  EXPECT_EQ(zone.refs, 1);
  IGrModelSetLightZoneHooks(previous);
}

}  // namespace
