#include "engine/model/mdlapi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "base/rtl/bytes.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmatconst.h"
#include "engine/gr/grmatdata.h"
#include "engine/gr/grstage.h"
#include "engine/gr/grmodeldata.h"
#include "engine/gr/grtest_util.h"
#include "engine/gr/grtexdata.h"
#include "engine/gr/img/imgfile.h"
#include "engine/gr/img/imgmem.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlcache.h"
#include "engine/model/mdlinfo.h"
#include "engine/model/amet/amet.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdlmaterials.h"
#include "engine/model/mdlpass.h"
#include "engine/model/mdlpreload.h"
#include "engine/model/mdlseq.h"
#include "engine/model/mdltex.h"
#include "engine/model/mdltest_fixture.h"
#include "engine/model/mdltest_util.h"
#include "engine/model/mdlview.h"
#include "tools/model/mdlwrite.h"
#include "tools/testing/qvtest.h"

namespace {

constexpr u32 KEY_HAND = 0x1234;
constexpr u32 KEY_OTHER = 0x5678;

// One triangle per vertex group, group g placed by world transform g.
MdlGeosetOut GroupedGeoset(u32 groups) {
  MdlGeosetOut s;
  s.fvf = 0x3;  // position and group index
  for (u32 g = 0; g < groups; ++g) {
    for (float dx : {1.0f, -1.0f, 0.0f}) {
      const float v[3] = {dx + 3 * float(g), dx == 0 ? 1.0f : -1.0f, 20};
      const u8* p = reinterpret_cast<const u8*>(v);
      s.vertices.insert(s.vertices.end(), p, p + 12);
      const u8 group[4] = {u8(g), 0, 0, 0};
      s.vertices.insert(s.vertices.end(), group, group + 4);
      s.indices[0].push_back(u16(s.vertexCount++));
    }
    s.groupMatrixCounts.push_back(1);
    s.matrixIndices.push_back(g);
  }
  return s;
}

MdlGeometryOut Geometry(u32 groups = 1) {
  MdlGeometryOut g;
  g.layered.resize(1);
  g.layered[0].stages.resize(1);
  g.geosets.push_back(GroupedGeoset(groups));
  return g;
}

MdlBoneOut StillBone() { return MdlBoneOut{}; }

// A skeleton of `bones` still bones (a chain) and the given sequences.
MdlSkeletonOut Skeleton(std::vector<MdlSequenceOut> sequences, u32 bones = 1) {
  MdlSkeletonOut s;
  s.extents = {{0, 36, 72, 0}};
  s.bones.assign(bones, StillBone());
  s.stackDepth = bones;
  s.sequences = std::move(sequences);
  return s;
}

MdlSequenceOut Seq(u32 id, s32 start, s32 end, s32 loopOffset = 0) {
  MdlSequenceOut q;
  q.id = id;
  q.start = start;
  q.end = end;
  q.loopOffset = loopOffset;
  return q;
}

std::vector<u8> File(const MdlGeometryOut& g, const MdlSkeletonOut& s) { return MdlTestFile(g, s); }

class ModelTest : public ModelFixture {
 protected:
  void TearDown() override {
    ModelKeepUnusedBuilds(false);
    ModelClearSequenceFallbacks();
    ModelFixture::TearDown();
  }
  void Close(HModel m) {
    models.erase(std::find(models.begin(), models.end(), m));
    HandleClose(m);
  }
};

GrSubmodel* Submodels(HModel m, u32* count) {
  return IGrModelGetSubmodels(IGrModelFromHandle(ModelGetGrModel(m)), count);
}

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos)
      return true;
  return false;
}

// ---- The file cache ------------------------------------------------------

TEST_F(ModelTest, NamesDifferingInCaseShareOneRecord) {
  Put(u"/game/Tree.mdl", File(Geometry(), Skeleton({Seq(1, 0, 1000)})));
  Put(u"/GAME/tree.MDL", File(Geometry(), Skeleton({Seq(1, 0, 1000)})));
  ModelGeometryRecord *g1, *g2;
  ModelSkeletonRecord *k1, *k2;
  ModelFileLoad(u"/game/Tree.mdl", &g1, &k1);
  ModelFileLoad(u"/GAME/tree.MDL", &g2, &k2);
  EXPECT_EQ(g1, g2);
  EXPECT_EQ(k1, k2);
  EXPECT_EQ(ModelCachedCount(), 2u);
  EXPECT_TRUE(ModelFileIsCached(MODEL_RECORD_GEOMETRY, u"/Game/TREE.mdl"));
  EXPECT_EQ(g1->data.geometryFlags & MDL_GEOMETRY_FLAG_DISK_PATH, MDL_GEOMETRY_FLAG_DISK_PATH);
}

TEST_F(ModelTest, MissingFilesLogOnceAndLeaveEmptyRecords) {
  struct Case {
    const char* what;
    std::u16string name;
    std::vector<std::string> lines;
  };
  char16_t id[FILE_ID_MAX_PATH];
  FileIdToName(0x4321, id);
  const std::vector<Case> cases = {
      {"disk path", u"/game/none.mdl", {"could not be opened"}},
      {"archive id without streams", id, {"cannot rebloat", "could not be opened"}},
  };
  for (const Case& c : cases) {
    log.Take();
    ModelGeometryRecord* g;
    ModelSkeletonRecord* k;
    ModelFileLoad(c.name.c_str(), &g, &k);
    const std::vector<std::string> lines = log.Take();
    for (const std::string& text : c.lines) EXPECT_TRUE(Contains(lines, text)) << c.what << text;
    EXPECT_EQ(g->data.geosets.Count(), 0u) << c.what;
    EXPECT_FALSE(k->IsValid()) << c.what;
    ModelFileLoad(c.name.c_str(), &g, &k);
    EXPECT_TRUE(log.Take().empty()) << c.what << ": the failure is not retried";
    // An instance on it still works and draws the placeholder.
    HModel m = Create(c.name);
    EXPECT_FALSE(ModelIsReady(m)) << c.what;
    EXPECT_NE(ModelGetGrModel(m), nullptr) << c.what;
  }
}

TEST_F(ModelTest, ArchiveModelsLoadFromTheirBloatedStream) {
  HModel m = Create(StoreBloated(0x777, File(Geometry(), Skeleton({Seq(1, 0, 1000)}))));
  EXPECT_TRUE(ModelIsReady(m));
  EXPECT_EQ(IGrModelGetTag(IGrModelFromHandle(ModelGetGrModel(m))), 0xF0000777u);
}

TEST_F(ModelTest, AStaleSkeletonAsksForARebloat) {
  MdlBytes skel = MdlWriteSkeleton(Skeleton({Seq(1, 0, 1000)}));
  skel.data.resize(MDL_SKELETON_HEADER_BYTES - 1);  // code 3
  const std::u16string id = StoreBloated(
      0x778, MdlWriteContainer(2, {{MDL_CHUNK_GEOMETRY, MdlWriteGeometry(Geometry())},
                                   {MDL_CHUNK_SKELETON, skel},
                                   MdlStringTableChunk(MDL_CHUNK_TEXTURE_PATHS, {u"skin.blp"})}));
  log.Take();
  HModel m = Create(id);
  const std::vector<std::string> lines = log.Take();
  EXPECT_TRUE(Contains(lines, "(3)"));
  EXPECT_TRUE(Contains(lines, "Model: rebloating"));
  EXPECT_TRUE(Contains(lines, "cannot rebloat"));
  EXPECT_FALSE(ModelIsReady(m));
}

TEST_F(ModelTest, UnusedRecordsWaitOneSecondUnlessTheLastInstanceGoes) {
  const std::u16string path = Put(u"/game/a.mdl", File(Geometry(), Skeleton({Seq(1, 0, 1000)})));
  // The last instance going purges at once.
  Close(Create(path));
  EXPECT_EQ(ModelCachedCount(), 0u);

  // With unused builds kept, the grace second holds.
  ModelKeepUnusedBuilds(true);
  Close(Create(path));
  EXPECT_EQ(ModelUnusedCount(), 2u);
  TimeAdvance(999);
  ModelPurgeUnused();
  EXPECT_EQ(ModelUnusedCount(), 2u);
  TimeAdvance(2);
  ModelPurgeUnused();
  EXPECT_EQ(ModelUnusedCount(), 0u);
  EXPECT_EQ(ModelCachedCount(), 0u);

  // Acquiring again takes a record out of the unused list.
  Close(Create(path));
  HModel again = Create(path);
  EXPECT_EQ(ModelUnusedCount(), 0u);
  EXPECT_TRUE(ModelIsReady(again));
}

TEST_F(ModelTest, ThePurgeRunsOncePerTenSecondsOfModelTime) {
  const std::u16string path = Put(u"/game/a.mdl", File(Geometry(), Skeleton({Seq(1, 0, 1000)})));
  HModel keep = Create(Put(u"/game/b.mdl", File(Geometry(), Skeleton({Seq(1, 0, 1000)}))));
  Close(Create(path));
  EXPECT_EQ(ModelUnusedCount(), 2u);
  TimeAdvance(5000);
  ModelUpdateAll(9.0f);
  EXPECT_EQ(ModelUnusedCount(), 2u);
  ModelUpdateAll(1.0f);
  EXPECT_EQ(ModelUnusedCount(), 0u);
  EXPECT_TRUE(ModelIsReady(keep));
}

// ---- Preload ---------------------------------------------------------------

TEST_F(ModelTest, PreloadsKeepArchiveModelsReady) {
  const std::vector<u8> bytes = File(Geometry(), Skeleton({Seq(1, 0, 1000)}));
  // A disk path, or a file not bloated yet, needs no waiting and no entry.
  EXPECT_TRUE(ModelPreload(Put(u"/game/a.mdl", bytes).c_str()));
  char16_t unbloated[FILE_ID_MAX_PATH];
  FileIdToName(0x999, unbloated);
  EXPECT_TRUE(ModelPreload(unbloated));
  EXPECT_EQ(ModelPreloadCount(), 0u);

  // Still loading: false, and one entry however often it is asked for.
  const std::u16string first = StoreBloated(0x500, bytes);
  EXPECT_FALSE(ModelPreload(first.c_str()));
  EXPECT_FALSE(ModelPreload(first.c_str()));
  EXPECT_EQ(ModelPreloadCount(), 1u);
  io.RunAll();
  ModelUpdateAll(0.01f);
  EXPECT_TRUE(ModelPreload(first.c_str()));
  EXPECT_TRUE(ModelFileIsCached(MODEL_RECORD_GEOMETRY, first.c_str()));

  // 40 finished entries: one step drops the 8 least recently requested.
  std::vector<std::u16string> names = {first};
  for (u32 i = 1; i < 40; ++i) names.push_back(StoreBloated(0x500 + i, bytes));
  for (const std::u16string& n : names) ModelPreload(n.c_str());
  io.RunAll();
  for (const std::u16string& n : names) ModelPreload(n.c_str());
  EXPECT_EQ(ModelPreloadCount(), 40u);
  ModelPreload(names[0].c_str());  // refreshed: now the newest
  ModelPreloadStep();
  EXPECT_EQ(ModelPreloadCount(), MODEL_PRELOAD_LIMIT);
  // A model of a kept entry is still cached; one of a dropped entry waits
  // in the unused list.
  EXPECT_TRUE(ModelPreload(names[0].c_str()));
  EXPECT_EQ(ModelUnusedCount(), 2 * 8u);
}

// ---- The build -------------------------------------------------------------

TEST_F(ModelTest, FilesWithNothingToDrawBuildThePlaceholderRing) {
  struct Case {
    const char* what;
    MdlGeometryOut geometry;
    MdlSkeletonOut skeleton;
    bool logged;
  };
  MdlGeometryOut badMaterial = Geometry();
  badMaterial.geosets[0].material = 3;
  const std::vector<Case> cases = {
      {"skeleton without sequences", Geometry(), Skeleton({}), true},  // code 8
      {"geometry without components", MdlGeometryOut{}, Skeleton({Seq(1, 0, 1000)}), false},
      {"material index beyond the file's", badMaterial, Skeleton({Seq(1, 0, 1000)}), true},
  };
  u32 n = 0;
  for (const Case& c : cases) {
    log.Take();
    HModel m = Create(Put(u"/game/p" + std::u16string(1, char16_t(u'0' + n++)) + u".mdl",
                          File(c.geometry, c.skeleton)));
    EXPECT_FALSE(ModelIsReady(m)) << c.what;
    EXPECT_EQ(Contains(log.Take(), "Model: load failed on"), c.logged) << c.what;
    u32 count = 0;
    GrSubmodel* sub = Submodels(m, &count);
    ASSERT_EQ(count, 1u) << c.what;
    // The ring: radius 36 around the vertical axis, from z = -72 to 0.
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    ModelRenderList list;
    ModelRender(m, 0, &list, 0);
    ASSERT_EQ(list.size(), 1u) << c.what;
    const GrSphere* spheres = nullptr;
    IGrModelGetTransformedSpheres(IGrModelFromHandle(list[0]), &count, &spheres);
    ASSERT_EQ(count, 1u);
    EXPECT_NEAR(spheres[0].z, -36, 1e-3) << c.what;
    EXPECT_NEAR(spheres[0].r, std::sqrt(36.0f * 36 + 36 * 36), 0.5f) << c.what;
    (void)sub;
  }
}

TEST_F(ModelTest, IdenticalInstancesShareTheirFileAndGeosets) {
  const std::u16string path = Put(u"/game/crowd.mdl", File(Geometry(), Skeleton({Seq(1, 0, 1000)})));
  std::vector<HModel> crowd;
  for (int i = 0; i < 20; ++i) crowd.push_back(Create(path));
  EXPECT_EQ(ModelCachedCount(), 2u);
  EXPECT_EQ(ModelLiveInstances(), 20u);
  u32 count = 0;
  const CGrGeoset* first = Submodels(crowd[0], &count)[0].geoset;
  for (HModel m : crowd) {
    GrSubmodel* sub = Submodels(m, &count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(sub[0].geoset, first);
    if (m != crowd[0]) {
      EXPECT_NE(ModelGetGrModel(m), ModelGetGrModel(crowd[0])) << "each has its own model";
    }
    // Tint 0.4, 0.4, 0.5 and full opacity.
    EXPECT_EQ(sub[0].color, 0xFF66667Fu);
  }
}

TEST_F(ModelTest, ReducedLevelsWithEqualCountsAreDuplicates) {
  MdlGeometryOut g = Geometry(2);
  g.geosets[0].indices[1] = {0, 1, 2};
  g.geosets[0].indices[2] = {0, 1, 2};
  HModel m = Create(Put(u"/game/lod.mdl", File(g, Skeleton({Seq(1, 0, 1000)}, 2))));
  ASSERT_TRUE(ModelIsReady(m));
  ModelInstance* inst = ModelFromHandle(m);
  const auto& levels = inst->geom->geosetLevels;
  const u32 key = HandleKey("grgm");
  EXPECT_NE(HandleGetObject(levels[0][0], key), HandleGetObject(levels[1][0], key));
  EXPECT_EQ(HandleGetObject(levels[1][0], key), HandleGetObject(levels[2][0], key));
  // Far away the least level is chosen.
  ModelSetView(0, -100000, 0, 0, 1, 0);
  ModelRenderList list;
  ModelRender(m, 0, &list, 0);
  EXPECT_EQ(inst->state & MDLS_DETAIL_MASK, 4u);
  ModelSetView(0, -10, 0, 0, 1, 0);
  ModelRender(m, 0, &list, 0);
  EXPECT_EQ(inst->state & MDLS_DETAIL_MASK, 1u);
}

// ---- Links, opacity, placement ----------------------------------------------

MdlSkeletonOut WithKeyPoints(MdlSkeletonOut s, std::vector<u32> keys) {
  s.keyPointCount = u32(keys.size());
  s.keyPointKeys = std::move(keys);
  s.bones[0].flags = s.keyPointCount << MDL_BONE_ACTIONPOINT_SHIFT;
  return s;
}

TEST_F(ModelTest, LinksHangChildrenOnKeyPoints) {
  const std::u16string parentPath = Put(
      u"/game/parent.mdl",
      File(Geometry(), WithKeyPoints(Skeleton({Seq(1, 0, 100000), Seq(2, 0, 50000)}),
                                     {KEY_OTHER, KEY_HAND})));
  const std::u16string childPath =
      Put(u"/game/child.mdl", File(Geometry(), Skeleton({Seq(2, 0, 1000), Seq(5, 0, 1000)})));
  HModel parent = Create(parentPath);
  HModel child = Create(childPath);
  HModel second = Create(parentPath);

  ModelLink(parent, 0x9999, child, 0);  // no such key
  EXPECT_EQ(ModelGetLinkedCount(parent), 0u);
  ModelLink(parent, KEY_HAND, child, 0);
  EXPECT_EQ(ModelGetLinkedCount(parent), 1u);
  log.Take();
  ModelLink(second, KEY_HAND, child, 0);
  EXPECT_TRUE(Contains(log.Take(), "already linked"));
  EXPECT_EQ(ModelGetLinkedCount(second), 0u);

  // Opacity follows at any depth; the same value again does nothing.
  ModelLink(child, KEY_HAND, Create(parentPath), 0);  // no key point on the child: refused quietly
  ModelSetOpacity(parent, 100);
  EXPECT_EQ(ModelGetOpacity(child), 100);
  ModelInstance* c = ModelFromHandle(child);
  c->flags &= ~MDLI_DIRTY;
  ModelSetOpacity(parent, 100);
  EXPECT_EQ(c->flags & MDLI_DIRTY, 0u);

  // The child follows the parent's sequence by id.
  ModelPlayAnimation(parent, 2, 0);
  EXPECT_EQ(c->current.seq->id, 2u);

  // Unlinking a model that is not in the list changes nothing.
  ModelUnlink(parent, KEY_HAND, second);
  EXPECT_EQ(ModelGetLinkedCount(parent), 1u);
  ModelUnlink(parent, KEY_HAND, child);
  EXPECT_EQ(ModelGetLinkedCount(parent), 0u);
  EXPECT_EQ(c->flags & (MDLI_LINKED | MDLI_FOLLOW_SEQUENCES | MDLI_FOLLOW_OPACITY), 0u);
}

TEST_F(ModelTest, AOneShotEffectThatDidNotLoadIsNotLinked) {
  HModel parent = Create(Put(u"/game/parent.mdl",
                             File(Geometry(), WithKeyPoints(Skeleton({Seq(1, 0, 1000)}), {KEY_HAND}))));
  HModel broken = Create(u"/game/missing.mdl");
  log.Take();
  ModelLink(parent, KEY_HAND, broken, MODEL_LINK_ONE_SHOT);
  EXPECT_TRUE(Contains(log.Take(), "invalid model file cannot be linked"));
  EXPECT_EQ(ModelGetLinkedCount(parent), 0u);
}

TEST_F(ModelTest, OneShotChildrenLeaveWhenTheirSequenceEnds) {
  HModel parent = Create(Put(u"/game/parent.mdl",
                             File(Geometry(), WithKeyPoints(Skeleton({Seq(1, 0, 100000)}), {KEY_HAND}))));
  HModel effect = Create(Put(u"/game/fx.mdl", File(Geometry(), Skeleton({Seq(1, 0, 30000)}))));
  ModelLink(parent, KEY_HAND, effect, MODEL_LINK_ONE_SHOT);
  Close(effect);  // the parent holds the last reference
  ModelRenderList list;
  ModelRender(parent, 0.1f, &list, 0);
  EXPECT_EQ(ModelGetLinkedCount(parent), 1u);
  EXPECT_EQ(list.size(), 2u) << "parent and effect";
  ModelRender(parent, 0.25f, &list, 0);  // reaches the end: still posed this frame
  EXPECT_EQ(ModelGetLinkedCount(parent), 1u);
  list.clear();
  ModelRender(parent, 0.1f, &list, 0);
  EXPECT_EQ(ModelGetLinkedCount(parent), 0u);
  EXPECT_EQ(list.size(), 1u);
}

TEST_F(ModelTest, RenderFlagsKeepModelsOutOfTheList) {
  HModel parent = Create(Put(u"/game/parent.mdl",
                             File(Geometry(), WithKeyPoints(Skeleton({Seq(1, 0, 100000)}), {KEY_HAND}))));
  HModel child = Create(Put(u"/game/child.mdl", File(Geometry(), Skeleton({Seq(1, 0, 100000)}))));
  ModelLink(parent, KEY_HAND, child, 0);
  struct Case {
    u32 flags;
    size_t listed;
  };
  for (const Case& c : {Case{0, 2}, Case{MODEL_RENDER_NOT_LISTED, 0}}) {
    ModelRenderList list;
    ModelFromHandle(parent)->flags |= MDLI_DIRTY;
    ModelRender(parent, 0.01f, &list, c.flags);
    EXPECT_EQ(list.size(), c.listed) << c.flags;
    EXPECT_TRUE(ModelIsAnimated(child));
  }
  // Opacity 0 keeps the model itself out.
  ModelSetOpacity(parent, 0);
  ModelRenderList list;
  ModelRender(parent, 0.01f, &list, 0);
  EXPECT_EQ(list.size(), 0u);
}

TEST_F(ModelTest, PlacementBuildsTheWorldTransform) {
  HModel m = Create(Put(u"/game/a.mdl", File(Geometry(), Skeleton({Seq(1, 0, 1000)}))));
  ModelInstance* inst = ModelFromHandle(m);
  struct Case {
    const char* what;
    Coord3f forward, up;
    Coord3f point, expected;
  };
  // Default orientation is the identity; facing +x turns local +y to +x.
  const std::vector<Case> cases = {
      {"default", {0, 1, 0}, {0, 0, -1}, {1, 2, 3}, {11, 22, 33}},
      {"facing -x", {-1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {9, 20, 30}},
  };
  for (const Case& c : cases) {
    ModelSetPosition(m, {10, 20, 30}, c.forward, c.up);
    ModelLoadWorldTransform(inst, false);
    Coord3f p = c.point;
    GrTransformPoints(GR_TRANSFORM_WORLD, false, 1, &p);
    EXPECT_NEAR(p.x, c.expected.x, 1e-5) << c.what;
    EXPECT_NEAR(p.y, c.expected.y, 1e-5) << c.what;
    EXPECT_NEAR(p.z, c.expected.z, 1e-5) << c.what;
  }
  log.Take();
  ModelSetPosition(m, {0, 0, 0}, {0, 2, 0}, {0, 0, -1});
  EXPECT_TRUE(Contains(log.Take(), "ModelSetPosition: Invalid forward"));
  EXPECT_EQ(inst->forward.y, 1.0f);
  ModelSetScale(m, 2);
  ModelSetTranslation(m, {1, 1, 1});
  ModelLoadWorldTransform(inst, false);
  Coord3f p{1, 0, 0};
  GrTransformPoints(GR_TRANSFORM_WORLD, false, 1, &p);
  EXPECT_NEAR(p.x, 3, 1e-5);
}

// ---- The view stack ----------------------------------------------------------

TEST(ModelView, AxesFaceTheCameraAndPushPopRestores) {
  ModelSetView(1, 2, 3, 0, 1, 0);
  const ModelView& v = ModelTopView();
  EXPECT_EQ(v.eye.z, 3.0f);
  // Column 0 = R = (-1, 0, 0), column 1 = B = (0, -1, 0).
  EXPECT_NEAR(v.billboard[0].x, -1, 1e-6);
  EXPECT_NEAR(v.billboard[1].x, 0, 1e-6);
  EXPECT_NEAR(v.billboard[0].y, 0, 1e-6);
  EXPECT_NEAR(v.billboard[1].y, -1, 1e-6);
  EXPECT_NEAR(v.upright[0].x, -1, 1e-6);
  const ModelView before = ModelTopView();
  // Straight down: the eye moves, the axes stay.
  ModelSetView(5, 5, 5, 0, 0, -1);
  EXPECT_EQ(ModelTopView().eye.x, 5.0f);
  EXPECT_EQ(std::memcmp(ModelTopView().billboard, before.billboard, sizeof before.billboard), 0);

  ModelSetView(1, 2, 3, 0, 1, 0);
  const ModelView saved = ModelTopView();
  const u32 depth = ModelViewCount();
  ModelPushView();
  ModelSetView(9, 9, 9, 1, 0, 0);
  ModelPopView();
  EXPECT_EQ(ModelViewCount(), depth);
  EXPECT_EQ(std::memcmp(&ModelTopView(), &saved, sizeof saved), 0);
}

TEST_F(ModelTest, BillboardBonesFaceTheView) {
  MdlSkeletonOut s = Skeleton({Seq(1, 0, 100000)});
  s.bones[0].flags = MDL_BONE_BILLBOARD;
  HModel m = Create(Put(u"/game/bb.mdl", File(Geometry(), s)));
  for (Coord3f dir : {Coord3f{0, 1, 0}, Coord3f{1, 0, 0}}) {
    ModelSetView(0, 0, 0, dir.x, dir.y, dir.z);
    ModelRenderList list;
    ModelFromHandle(m)->flags |= MDLI_DIRTY;
    ModelRender(m, 0.01f, &list, 0);
    const GrMatrix* w = IGrModelGetWorldTransform(IGrModelFromHandle(ModelGetGrModel(m)), 0);
    // The bone's +y axis (column 1) points back at the camera.
    EXPECT_NEAR(w->m01, -dir.x, 1e-5);
    EXPECT_NEAR(w->m11, -dir.y, 1e-5);
  }
}

// ---- Poses through instances ---------------------------------------------

TEST_F(ModelTest, InstancePosesMatchTheBonePose) {
  MdlSkeletonOut s = Skeleton({Seq(1, 0, 100000)}, 3);
  s.bones[0].positions = {{0, {0, 0, 0}}, {100000, {2, 0, 0}}};
  s.bones[0].rotations = {{0, {0, 0, 0, 1}}, {100000, {0, 0, 0.258819f, 0.965926f}}};
  s.bones[1].pivot[2] = -10;
  s.bones[1].rotations = {{0, {0, 0, 0, 1}}, {100000, {0.173648f, 0, 0, 0.984808f}}};
  s.bones[2].pivot[2] = -20;
  s.bones[2].positions = {{0, {0, 0, 0}}, {100000, {0, 0, -1}}};
  s.bones[2].scales = {{0, {1, 1, 1}}, {100000, {2, 1.5f, 1}}};
  HModel m = Create(Put(u"/game/chain.mdl", File(Geometry(3), s)));
  ModelSetTranslation(m, {5, -3, 1});
  ModelRenderList list;
  ModelRender(m, 0.5f, &list, 0);
  ModelInstance* inst = ModelFromHandle(m);
  ASSERT_EQ(inst->current.time, 50000);

  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrTransformTranslate(GR_TRANSFORM_WORLD, {5, -3, 1});
  GrMatrix expected[3];
  const MdlSkeleton& k = inst->skel->data;
  ASSERT_EQ(MdlAnimPoseBones(&k.bones[0], &k.bones[0], 3, 50000, 0, 0, k.finalPopCount, expected),
            3u);
  for (u32 i = 0; i < 3; ++i) {
    const GrMatrix* w = IGrModelGetWorldTransform(IGrModelFromHandle(ModelGetGrModel(m)), i);
    const float* a = &w->m00;
    const float* b = &expected[i].m00;
    for (u32 j = 0; j < 12; ++j) EXPECT_NEAR(a[j], b[j], 1e-5) << "bone " << i << " " << j;
  }
}

// ---- Sequences of merged animation files (the lineage) ---------------------

// A one-bone model whose sequence 2 is borrowed from the lineage's first
// file, and that file: the same bone moving 10 units along x over a second.
std::vector<u8> LineageModel(std::vector<std::u16string> lineage, u8 subSkeleton = 1) {
  MdlSequenceOut borrowed = Seq(2, 0, 100000);
  borrowed.subSkeleton = subSkeleton;
  return MdlWriteContainer(
      2, {{MDL_CHUNK_GEOMETRY, MdlWriteGeometry(Geometry())},
          {MDL_CHUNK_SKELETON, MdlWriteSkeleton(Skeleton({Seq(1, 0, 100000), borrowed}))},
          MdlStringTableChunk(MDL_CHUNK_TEXTURE_PATHS, {u"skin.blp"}),
          MdlStringTableChunk(MDL_CHUNK_LINEAGE, lineage)});
}
std::vector<u8> WalkFile(u32 bones = 1) {
  MdlSkeletonOut s = Skeleton({Seq(2, 0, 100000)}, bones);
  s.bones[0].positions = {{0, {0, 0, 0}}, {100000, {10, 0, 0}}};
  return File(Geometry(), s);
}

TEST_F(ModelTest, ASequenceOfTheLineagePlaysWithItsBones) {
  Put(u"/game/anim/walk.mdl", WalkFile());
  HModel m = Create(Put(u"/game/hero.mdl", LineageModel({u"anim/walk.mdl"})));
  ASSERT_TRUE(ModelIsReady(m));
  struct Case {
    u32 id;
    float x;  // of bone 0 half a second in
  };
  for (const Case& c : {Case{2, 5}, Case{1, 0}}) {
    ModelPlayAnimation(m, c.id, SEQ_PLAY_CUT);
    ModelRenderList list;
    ModelRender(m, 0.5f, &list, 0);
    const GrMatrix* w = IGrModelGetWorldTransform(IGrModelFromHandle(ModelGetGrModel(m)), 0);
    EXPECT_NEAR(w->m03, c.x, 1e-5) << "sequence " << c.id;
  }
}

TEST_F(ModelTest, AnUnusableLineageFailsTheSkeletonLoad) {
  Put(u"/game/anim/walk.mdl", WalkFile());
  Put(u"/game/anim/wide.mdl", WalkFile(2));
  Put(u"/game/anim/still.mdl", File(Geometry(), Skeleton({})));
  struct Case {
    const char* what;
    std::vector<std::u16string> lineage;
    u8 subSkeleton;
  };
  const Case cases[] = {
      {"a file that is missing", {u"anim/gone.mdl"}, 1},
      {"a file without sequences", {u"anim/still.mdl"}, 1},
      {"another bone count", {u"anim/wide.mdl"}, 1},
      {"an absolute path", {u"/game/anim/walk.mdl"}, 1},
      {"a sequence naming a second file", {u"anim/walk.mdl"}, 2},
      {"a sequence naming a lineage the file lacks", {}, 1},
      {"the model itself", {u"hero.mdl"}, 1},
  };
  const auto check = [&](HModel m, const char* what, const std::string& shown) {
    EXPECT_FALSE(ModelIsReady(m)) << what;
    // Refused once: the refusal is not stale data, so the model is not
    // expanded and parsed again.
    const std::vector<std::string> lines = log.Take();
    const std::string line = "Model: load failed on '" + shown + "' (2)";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << what;
    EXPECT_FALSE(Contains(lines, "Model: rebloating '" + shown + "'")) << what;
    Close(m);
    ModelDestroyAll();
  };
  for (const Case& c : cases)
    check(Create(Put(u"/game/hero.mdl", LineageModel(c.lineage, c.subSkeleton))), c.what,
          "/game/hero.mdl");
  log.Take();
  check(Create(StoreBloated(0x779, LineageModel({u"anim/gone.mdl"}))), "an archive model",
        "0x000779");
}

// ---- Sequences -------------------------------------------------------------

struct Interval {
  s32 from, to;
  bool operator==(const Interval&) const = default;
};
std::vector<Interval> g_fired;
void Record(ModelInstance*, const MdlSequence*, s32 from, s32 to) { g_fired.push_back({from, to}); }

TEST_F(ModelTest, TheSequenceClockLoopsHoldsAndFires) {
  const s32 S = 1000;
  HModel m = Create(Put(u"/game/seq.mdl",
                        File(Geometry(), Skeleton({Seq(1, S, S + 1000, 400), Seq(2, S, S + 1000),
                                                   Seq(3, S, S), Seq(4, S, S + 1000, 1000)}))));
  ModelInstance* inst = ModelFromHandle(m);
  const TArray<MdlSequence>& seqs = inst->skel->data.sequences;
  struct Case {
    const char* what;
    u32 seq;
    u32 flags;
    s32 time, dt;
    bool changed;
    s32 after;
    std::vector<Interval> fired;
  };
  const std::vector<Case> cases = {
      {"inside", 0, 0, S + 100, 50, true, S + 150, {{S + 100, S + 150}}},
      {"loop example", 0, 0, S + 900, 300, true, S + 600, {{S + 900, S + 1000}, {S + 400, S + 600}}},
      {"exactly onto the end wraps", 0, 0, S + 900, 100, true, S + 400, {{S + 900, S + 1000}}},
      {"backward wraps from the end", 1, 0, S + 100, -300, true, S + 800, {{S + 100, S + 1000}, {S, S + 800}}},
      {"once holds the end", 1, SEQ_PLAY_ONCE, S + 900, 300, true, S + 1000, {{S + 900, S + 1000}}},
      {"once at the end stays", 1, SEQ_PLAY_ONCE, S + 1000, 300, false, S + 1000, {}},
      {"frozen", 0, SEQ_PLAY_FROZEN, S + 10, 300, true, S + 10, {}},
      {"zero length", 2, 0, S, 300, false, S + 300, {}},
      {"loop of no length holds", 3, 0, S + 900, 300, true, S + 1000, {{S + 900, S + 1000}}},
  };
  ModelSeqEventProc old = ModelSetSeqEventHook(Record);
  for (const Case& c : cases) {
    g_fired.clear();
    ModelSeqSlot slot{c.flags, c.time, &seqs[c.seq]};
    EXPECT_EQ(ModelSeqAdvance(inst, &slot, c.dt), c.changed) << c.what;
    EXPECT_EQ(slot.time, c.after) << c.what;
    EXPECT_EQ(g_fired, c.fired) << c.what;
  }
  ModelSetSeqEventHook(old);
}

TEST_F(ModelTest, SequencesAreFoundByIdWithFallbacks) {
  HModel m = Create(Put(u"/game/ids.mdl",
                        File(Geometry(), Skeleton({Seq(3, 0, 10), Seq(5, 0, 10), Seq(5, 20, 30),
                                                   Seq(9, 0, 10)}))));
  struct Case {
    u32 id, index, count;
  };
  for (const Case& c : {Case{5, 1, 2}, Case{4, 1, 0}, Case{3, 0, 1}, Case{10, 4, 0}}) {
    u32 count = 99;
    EXPECT_EQ(ModelFindSequence(m, c.id, &count), c.index) << c.id;
    EXPECT_EQ(count, c.count) << c.id;
  }
  const ModelSequenceFallback table[] = {{7, 9}, {8, 0xFFFFFFFF}, {6, 7}};
  ModelSetSequenceFallbacks(3, table);
  ModelInstance* inst = ModelFromHandle(m);
  struct Play {
    u32 id, plays;
  };
  // 7 falls back to 9; 8 has no fallback; 6 falls back to 7, which is absent:
  // only one step is taken, so the first record plays.
  for (const Play& p : {Play{5, 5}, Play{7, 9}, Play{8, 3}, Play{6, 3}}) {
    ModelPlayAnimation(m, p.id, SEQ_PLAY_CUT);
    EXPECT_EQ(inst->current.seq->id, p.plays) << p.id;
  }
  std::vector<u32> ids;
  ModelEnumSequences(m, &ids);
  EXPECT_EQ(ids, (std::vector<u32>{3, 5, 5, 9}));
  ModelSequenceInfo info;
  log.Take();
  ModelGetSequenceInfo(m, 7, &info);
  EXPECT_TRUE(Contains(log.Take(), "Attempt to query invalid sequence 7"));
  EXPECT_EQ(info.id, 3u);
}

// Each sequence lists its own run of the skeleton's events, times in
// seconds; an index past the records, a sequence without events and a
// model whose file did not load give none.
TEST_F(ModelTest, SequenceEventsAreListedPerSequence) {
  MdlSkeletonOut k = Skeleton({Seq(1, 0, 300000), Seq(2, 0, 100000), Seq(4, -50000, 50000)});
  k.sequenceEvents = {{150000, 7}, {-1, 0xFF}, {25000, 7}, {0, 3}};
  k.sequences[0].firstEvent = 0, k.sequences[0].endEvent = 2;
  k.sequences[1].firstEvent = k.sequences[1].endEvent = 2;
  k.sequences[2].firstEvent = 2, k.sequences[2].endEvent = 4;
  HModel m = Create(Put(u"/game/events.mdl", File(Geometry(), k)));
  HModel broken = Create(u"/game/missing.mdl");
  struct Case {
    HModel model;
    u32 seqIndex;
    std::vector<std::pair<u32, float>> events;
  };
  const Case cases[] = {
      {m, 0, {{7, 1.5f}, {0xFF, -0.00001f}}},
      {m, 1, {}},
      {m, 2, {{7, 0.25f}, {3, 0.0f}}},
      {m, 3, {}},
      {m, 0xFFFFFFFF, {}},
      {broken, 0, {}},
  };
  for (const Case& c : cases) {
    u32 count = 99;
    const MdlSequenceEvent* events = ModelGetSequenceEvents(c.model, c.seqIndex, &count);
    ASSERT_EQ(count, c.events.size()) << c.seqIndex;
    EXPECT_EQ(events == nullptr, c.events.empty()) << c.seqIndex;
    for (u32 i = 0; i < count; ++i) {
      EXPECT_EQ(events[i].code, c.events[i].first) << c.seqIndex << " event " << i;
      EXPECT_FLOAT_EQ(events[i].time, c.events[i].second) << c.seqIndex << " event " << i;
    }
  }
  EXPECT_ASSERT(ModelGetSequenceEvents(m, 0, nullptr), "count");
}

TEST_F(ModelTest, SwitchingCrossFadesAndOverlaysRamp) {
  HModel m = Create(Put(u"/game/blend.mdl",
                        File(Geometry(), Skeleton({Seq(1, 0, 100000), Seq(2, 0, 100000)}))));
  ModelInstance* inst = ModelFromHandle(m);
  ModelAnimAdvance(inst, 50000);
  // Playing again without keep restarts and fades the old pose out.
  ModelPlaySequence(m, 0, 0);
  EXPECT_EQ(inst->current.time, 0);
  EXPECT_EQ(inst->blending.time, 50000);
  EXPECT_EQ(inst->blend.blendTime, 20000);
  EXPECT_NEAR(ModelAnimAdvance(inst, 5000), 0.75f, 1e-6);
  // A second request while the fade weighs 0.75 keeps fading the older pose.
  ModelPlaySequence(m, 1, 0);
  EXPECT_EQ(inst->blending.seq->id, 1u);
  EXPECT_EQ(inst->blending.time, 55000);
  EXPECT_NEAR(ModelAnimAdvance(inst, 15000), 0.0f, 1e-6);
  EXPECT_EQ(inst->blend.blendTime, 0) << "the fade ended";
  // Keep changes only the flags.
  ModelPlaySequence(m, 1, SEQ_PLAY_KEEP | SEQ_PLAY_ONCE);
  EXPECT_EQ(inst->current.time, 15000);
  EXPECT_EQ(inst->current.flags, SEQ_PLAY_KEEP | SEQ_PLAY_ONCE);

  // An overlay: 1 s with 0.2 s ramps at ratio 0.5; a second one is ignored.
  ModelBlendSequence(m, 0, 0.1f, 1.0f, 0.2f, 0.2f, 0.5f);
  EXPECT_EQ(inst->blending.time, 10000);
  ModelBlendSequence(m, 1, 0, 1.0f, 0, 0, 1.0f);
  EXPECT_EQ(inst->blending.seq->id, 1u);
  struct Step {
    s32 dt;
    float w;
  };
  for (const Step& s : {Step{10000, 0.25f}, Step{40000, 0.5f}, Step{40000, 0.25f},
                        Step{5000, 0.125f}, Step{10000, 0.0f}}) {
    EXPECT_NEAR(ModelAnimAdvance(inst, s.dt), s.w, 1e-6) << inst->blend.elapsed;
  }
  EXPECT_EQ(inst->flags & MDLI_OVERLAY, 0u);
}

TEST_F(ModelTest, WholeLoopsBlendAcrossTheirSeam) {
  HModel m = Create(Put(u"/game/seam.mdl", File(Geometry(), Skeleton({Seq(1, 0, 100000)}))));
  ModelInstance* inst = ModelFromHandle(m);
  struct Step {
    s32 dt;
    float w;
    s32 blendTime;
  };
  // 2000 in: half the way from 0.5; at 50000 nothing; 4000 before the end.
  for (const Step& s : {Step{2000, 0.4f, 100000}, Step{48000, 0.0f, -1}, Step{46000, 0.3f, 0}}) {
    EXPECT_NEAR(ModelAnimAdvance(inst, s.dt), s.w, 1e-6) << inst->current.time;
    if (s.blendTime >= 0) {
      EXPECT_EQ(inst->blending.time, s.blendTime);
    }
  }
}

// ---- Materials, effects and textures --------------------------------------

// `geosets` geosets sharing layered material 0 of the given stages.
MdlGeometryOut MaterialGeometry(u32 geosets, std::vector<MdlStageOut> stages, u8 sort = 0) {
  MdlGeometryOut g;
  g.texTypes = true;
  g.layered.resize(1);
  g.layered[0].sort = sort;
  g.layered[0].stages = std::move(stages);
  for (u32 i = 0; i < geosets; ++i)
    g.geosets.push_back(GroupedGeoset(1));
  return g;
}

std::vector<u8> MaterialFile(const MdlGeometryOut& g, std::vector<std::u16string> paths) {
  return MdlWriteContainer(2, {{MDL_CHUNK_GEOMETRY, MdlWriteGeometry(g)},
                               {MDL_CHUNK_SKELETON, MdlWriteSkeleton(Skeleton({Seq(1, 0, 1000)}))},
                               MdlStringTableChunk(MDL_CHUNK_TEXTURE_PATHS, paths)});
}

MdlStageOut Stage(u8 path, u8 texType = 0, u8 blend = 0) {
  MdlStageOut s;
  s.pathIndex = path;
  s.texType = texType;
  s.blend = blend;
  return s;
}

CGrMaterial* MaterialOf(HModel m, u32 submodel = 0) {
  u32 count = 0;
  return Submodels(m, &count)[submodel].material;
}

// Effect 5: two layers (a colour and a texture); effect 7: twenty layers.
std::vector<u8> EffectTable() {
  MdlAmetTable t;
  t.byId = false;
  t.texturePaths = {u"fx/glow.blp"};
  t.colors = {0xFF00FF00};
  MdlAmetEffect five;
  five.id = 5;
  five.layers = {MdlAmetLayer{0, AMET_TEX_COLOR, 0, 0, 0},
                 MdlAmetLayer{1, AMET_TEX_TEXTURE, 0, 0, 0}};
  MdlAmetEffect many;
  many.id = 7;
  many.layers.assign(20, MdlAmetLayer{});
  t.effects = {five, many};
  return MdlWriteAmet(t);
}

TEST_F(ModelTest, EffectSlotsKeepDescendingIdsAndFormTheKey) {
  const std::u16string name =
      Put(u"/art/m.mdl", MaterialFile(MaterialGeometry(1, {Stage(0)}), {u"a.blp"}));
  struct Case {
    const char* what;
    std::vector<u32> start;
    bool add;
    u32 id;
    u32 key;
  };
  const Case cases[] = {
      {"a second effect goes in front", {5}, true, 9, 0x0509},
      {"an effect already there changes nothing", {9, 5}, true, 9, 0x0509},
      {"all four above the new one: nothing", {40, 30, 20, 10}, true, 5, 0x0A141E28},
      {"the smallest drops out", {40, 30, 20, 10}, true, 25, 0x14191E28},
      {"removing the only effect", {5}, false, 5, 0},
      {"removing one in the middle", {9, 7, 5}, false, 7, 0x0509},
      {"removing one that is not there", {9, 5}, false, 6, 0x0509},
  };
  for (const Case& c : cases) {
    HModel m = Create(name);
    for (u32 id : c.start)
      ModelAddEffect(m, id);
    if (c.add)
      ModelAddEffect(m, c.id);
    else
      ModelRemoveEffect(m, c.id);
    EXPECT_EQ(ModelGetEffectKey(m), c.key) << c.what;
    Close(m);
  }
}

TEST_F(ModelTest, EffectLayersComeFromTheTableOrGiveTheMissingEffectMaterial) {
  // Effect textures are named under the art root.
  setenv("ArtRoot", "/art/", 1);
  Put(u"/art/fx.amet", EffectTable());
  ModelEffectsSetFiles(0, u"/art/fx.amet");
  unsetenv("ArtRoot");
  EXPECT_EQ(std::u16string(ModelArtRoot()), u"/art/");
  EXPECT_TRUE(Contains(log.Take(), "Texture '/art/fx/glow.blp' file not found"));
  const std::u16string plain =
      Put(u"/art/m.mdl", MaterialFile(MaterialGeometry(1, {Stage(0)}), {u"a.blp"}));
  // Sort 9 converts to 11: such materials ignore effect layers.
  const std::u16string sorted =
      Put(u"/art/s.mdl", MaterialFile(MaterialGeometry(1, {Stage(0)}, 9), {u"a.blp"}));
  HModel a = Create(plain);
  HModel b = Create(plain);
  CGrMaterial* base = MaterialOf(a);
  ModelAddEffect(a, 5);
  EXPECT_NE(MaterialOf(a), base) << "effect layers added";
  EXPECT_EQ(MaterialOf(b), base) << "the other instance keeps the plain set";
  ModelAddEffect(b, 5);
  EXPECT_EQ(MaterialOf(b), MaterialOf(a)) << "equal inputs share one set";
  EXPECT_FALSE(Contains(log.Take(), "no effect found"));

  ModelAddEffect(b, 9);  // key 0x0509 is not in the table
  EXPECT_TRUE(Contains(log.Take(), "no effect found for 0x509"));
  ModelRemoveEffect(b, 9);
  ModelRemoveEffect(b, 5);
  EXPECT_EQ(MaterialOf(b), base) << "back to the plain materials";

  HModel s = Create(sorted);
  ModelAddEffect(s, 9);
  EXPECT_FALSE(Contains(log.Take(), "no effect found")) << "sort 11 never looks the key up";

  // Twenty effect layers on a one-stage material: capped at sixteen, no stop.
  HModel c = Create(plain);
  ModelAddEffect(c, 7);
  EXPECT_NE(MaterialOf(c), base);
  EXPECT_FALSE(Contains(log.Take(), "no effect found"));
  ModelEffectsSetFiles(0, nullptr);
}

TEST_F(ModelTest, AnEffectTableThatDoesNotLoadIsLoggedAndLeftEmpty) {
  Put(u"/art/bad.amet", {'n', 'o', 'p', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  ModelEffectsSetFiles(0, u"/art/bad.amet");
  EXPECT_TRUE(Contains(log.Take(), "ModelEffectsInitialize() failed on file '/art/bad.amet'"));
  HModel m = Create(Put(u"/art/m.mdl", MaterialFile(MaterialGeometry(1, {Stage(0)}), {u"a.blp"})));
  ModelAddEffect(m, 5);
  EXPECT_TRUE(Contains(log.Take(), "no effect found for 0x5"));
  ModelEffectsSetFiles(0, nullptr);
}

TEST_F(ModelTest, ComplexityViewColoursGeosetsByComponentCount) {
  struct Case {
    u32 geosets;
    u32 colour;
  };
  for (const Case& c : {Case{1, 0xFFCCFFCC}, Case{5, 0xFF00FF00}, Case{7, 0xFF66FF00},
                        Case{10, 0xFFFFFF00}, Case{12, 0xFFFF9900}}) {
    const std::u16string name =
        Put(u"/art/c" + std::u16string(1, char16_t(u'a' + c.geosets)) + u".mdl",
            MaterialFile(MaterialGeometry(c.geosets, {Stage(0)}), {u"a.blp"}));
    HModel m = Create(name);
    EXPECT_TRUE(ModelSetMaterialState(m, 2));
    u32 count = 0;
    GrSubmodel* sub = Submodels(m, &count);
    ASSERT_EQ(count, c.geosets);
    for (u32 i = 0; i < count; ++i)
      EXPECT_EQ(sub[i].color, c.colour) << c.geosets;
    EXPECT_NE(ModelFromHandle(m)->flags & 0x1000, 0u);
    Close(m);
  }
  HModel m = Create(u"/art/cb.mdl");
  EXPECT_FALSE(ModelSetMaterialState(m, 3));
}

TEST_F(ModelTest, ReleasedSetsAreKeptTenSecondsOfModelTime) {
  ModelKeepUnusedBuilds(true);
  const std::u16string name =
      Put(u"/art/m.mdl", MaterialFile(MaterialGeometry(1, {Stage(0)}), {u"a.blp"}));
  HModel m = Create(name);
  CGrMaterial* first = MaterialOf(m);
  Close(m);
  EXPECT_EQ(ModelMaterialsUnusedCount(), 2u) << "sets 0 and 1";
  ModelUpdateAll(5.0f);
  m = Create(name);
  EXPECT_EQ(MaterialOf(m), first) << "taken back within ten seconds";
  EXPECT_EQ(ModelMaterialsUnusedCount(), 0u);
  Close(m);
  ModelUpdateAll(9.99f);
  EXPECT_EQ(ModelMaterialsUnusedCount(), 2u);
  ModelUpdateAll(0.01f);
  EXPECT_EQ(ModelMaterialsUnusedCount(), 0u) << "destroyed after ten seconds";

  // A shader quality change destroys the unused sets at once.
  Close(Create(name));
  EXPECT_EQ(ModelMaterialsUnusedCount(), 2u);
  ModelSetShaderQuality(0);
  EXPECT_EQ(ModelMaterialsUnusedCount(), 0u);
  ModelSetShaderQuality(1);
}

TEST_F(ModelTest, BlitTexturesGiveInstancesTheirOwnSets) {
  // Stage 0 takes blit slot 2 (texture type 3), stage 1 names path 5, which
  // the file does not hold (drawn with the missing texture).
  MdlGeometryOut g = MaterialGeometry(1, {Stage(0, 3), Stage(1, 0, 8)});
  MdlStageOut beyond = Stage(5, 0, 8);
  beyond.flags = 0x10;  // untextured: allowed to name no path
  g.layered[0].stages.push_back(beyond);
  const std::u16string name = Put(u"/art/Units/M.mdl", MaterialFile(g, {u"Skin.BLP", u"b.blp"}));
  HModel a = Create(name);
  HModel b = Create(name);
  ModelInstance* ia = ModelFromHandle(a);
  ASSERT_TRUE(ia->flags & MDLI_VALID);
  ASSERT_NE(ia->blitTextures[2], nullptr) << "an alias of the geometry's default";
  // Each instance holds an alias of its own, so their sets differ.
  EXPECT_NE(ia->sharedSets[0], ModelFromHandle(b)->sharedSets[0]);
  const u32 red = 0xFFFF0000;
  HGrTexture texture = GrTextureCreateColor(&red);
  CGrMaterial* before = MaterialOf(a);
  ModelSetTexture(a, 2, texture);
  EXPECT_NE(MaterialOf(a), before) << "set 0 rebuilt";
  EXPECT_NE(ia->materialSets[1], std::vector<HGrMaterial>{}) << "set 1 rebuilt";
  EXPECT_EQ(IGrTextureFromHandle(ia->blitTextures[2]), IGrTextureFromHandle(texture));
  ModelSetTexture(a, 2, nullptr);
  ASSERT_NE(ia->blitTextures[2], nullptr) << "the geometry's default again";
  EXPECT_NE(IGrTextureFromHandle(ia->blitTextures[2]), IGrTextureFromHandle(texture));
  HandleClose(texture);
}

// The first texel of a 32-bit texture, without alpha.
u32 FirstTexel(HGrTexture texture) {
  const auto* data = static_cast<CIGrTexture2dData*>(IGrTextureFromHandle(texture)->m_data);
  u32 value = 0;
  std::memcpy(&value, data->m_bits[0], 4);
  return value & 0xFFFFFF;
}

TEST_F(ModelTest, ResettingABlitTextureCopiesTheFileDefaultOverIt) {
  // Stage 0 takes blit slot 2 (texture type 3) from an 8 x 8 grey picture.
  TArray<u8> picture;
  u8** bits = ImgMemAlloc(GR_FORMAT_XRGB_8888, {8, 8}, 1, nullptr);
  std::memset(bits[0], 0x30, ImgCalcFormatLevelSize(GR_FORMAT_XRGB_8888, {8, 8}, 0));
  ASSERT_NE(ImgFileWrite(picture, "skin.bmp", bits, nullptr, GR_FORMAT_XRGB_8888, {8, 8}, 1), 0u);
  GrImageFree(bits);
  Put(u"/art/units/skin.bmp", std::vector<u8>(picture.Ptr(), picture.Ptr() + picture.Count()));
  const std::u16string name =
      Put(u"/art/units/b.mdl", MaterialFile(MaterialGeometry(1, {Stage(0, 3)}), {u"skin.bmp"}));
  const u32 red = 0xFFFF0000;
  struct Case {
    const char* what;
    u32 slot;
    bool modifiable;  // the texture set on the slot
    u32 texel;        // of the instance's texture afterwards; 0: none there
    bool logged;
  };
  const Case cases[] = {
      {"a picture open to modification takes the default", 2, true, 0x303030, false},
      {"a picture closed to modification is left alone", 2, false, 0xFF0000, true},
      {"a slot the file gives no default keeps its texture", 1, true, 0xFF0000, false},
      {"a slot without a texture does nothing", 4, false, 0, false},
  };
  for (const Case& c : cases) {
    HModel m = Create(name);
    if (c.texel) {
      u8** own = ImgMemAlloc(GR_FORMAT_ARGB_8888, {8, 8}, 1, nullptr);
      for (u32 i = 0; i < 64; ++i) std::memcpy(own[0] + 4 * i, &red, 4);
      HGrTexture texture = GrTextureCreate(own, GR_FORMAT_ARGB_8888, {8, 8}, 1,
                                           c.modifiable ? GR_TEXTURE_ENABLE_MODIFICATION : 0);
      GrImageFree(own);
      ModelSetTexture(m, c.slot, texture);
      HandleClose(texture);
    }
    log.Take();
    ModelResetTexture(m, c.slot);
    io.RunAll();
    EndFrames(GR_TEXTURE_RETRY_FRAMES);
    EXPECT_EQ(Contains(log.Take(), "cannot reset blit texture"), c.logged) << c.what;
    HGrTexture own = nullptr;
    ModelGetTexture(m, c.slot, &own, nullptr);
    if (c.texel) {
      ASSERT_NE(own, nullptr) << c.what;
      EXPECT_EQ(FirstTexel(own), c.texel) << c.what;
    } else {
      EXPECT_EQ(own, nullptr) << c.what;
    }
    HandleCloseSafe(own);
    Close(m);
  }
}

TEST(ModelTextures, NamesResolveAgainstTheModelFolder) {
  struct Case {
    const char16_t* model;
    const char16_t* name;
    const char16_t* expected;
  };
  char16_t archive[FILE_ID_MAX_PATH];
  FileIdToName(0x1234, archive);
  const Case cases[] = {
      {u"/art/Units/M.mdl", u"Skin.BLP", u"/art/units/skin.blp"},
      {u"/art/Units/M.mdl", u"../Fx/Glow.blp", u"/art/fx/glow.blp"},
      {u"/art/Units/M.mdl", u"/Abs/Tex.blp", u"/Abs/Tex.blp"},
      {u"M.mdl", u"Skin.BLP", u"Skin.BLP"},
      {archive, u"Units/Skin.BLP", u"Units/Skin.BLP"},
  };
  for (const Case& c : cases) {
    char16_t out[MODEL_MAX_PATH];
    ASSERT_TRUE(ModelResolveName(c.model, c.name, out));
    EXPECT_EQ(std::u16string(out), std::u16string(c.expected));
  }
  std::u16string tooLong(MODEL_MAX_PATH, u'a');
  char16_t out[MODEL_MAX_PATH];
  EXPECT_FALSE(ModelResolveName(u"/art/m.mdl", tooLong.c_str(), out));
}

TEST(ModelTextures, TheArtRootComesFromTheEnvironmentAsUtf8) {
  struct Case {
    const char* env;  // null: the variable is not set
    const char16_t* expected;
  };
  const Case cases[] = {
      {"/art/", u"/art/"},
      {"/home/j\xC3\xB6rn/kunst/", u"/home/j\u00F6rn/kunst/"},
      {"/\xE8\x97\x9D/", u"/\u85DD/"},
      {nullptr, u"C:\\art\\"},
  };
  for (const Case& c : cases) {
    if (c.env)
      setenv("ArtRoot", c.env, 1);
    else
      unsetenv("ArtRoot");
    ModelArtRootRefresh();
    EXPECT_EQ(std::u16string(ModelArtRoot()), std::u16string(c.expected)) << (c.env ? c.env : "unset");
  }
  unsetenv("ArtRoot");
  ModelArtRootRefresh();
}

TEST(ModelTextures, TheChoiceTakesBlitTexturesThenBaseTextures) {
  HGrTexture base[2] = {HGrTexture(0x10), HGrTexture(0x11)};
  HGrTexture blits[MODEL_NUM_TEX_BLITIDS] = {};
  blits[2] = HGrTexture(0x22);
  const HGrTexture missing = HGrTexture(0x99);
  struct Case {
    u32 slot, addressing;
    HGrTexture expected;
  };
  for (const Case& c : {Case{0, 6, base[0]}, Case{1, 6, base[1]}, Case{0x81, 6, base[1]},
                        Case{2, 6, missing}, Case{0x7F, 2, missing}, Case{0, 2, blits[2]},
                        Case{1, 0x22, blits[2]}, Case{0, 3, base[0]}, Case{0, 31, base[0]}})
    EXPECT_EQ(ModelTextureChoose(c.slot, c.addressing, base, 2, blits, missing), c.expected)
        << c.slot << " " << c.addressing;
}

}  // namespace

namespace {

TEST_F(ModelTest, TheTintColoursGeosetsOnlyUnderFlag0x1000) {
  HModel m = Create(Put(u"/art/m.mdl", MaterialFile(MaterialGeometry(2, {Stage(0)}), {u"a.blp"})));
  ModelInstance* inst = ModelFromHandle(m);
  u32 count = 0;
  GrSubmodel* sub = Submodels(m, &count);
  const u32 before = sub[0].color;
  const float tint[4] = {1.0f, 0.5f, 0.25f, 1.0f};
  ModelSetMaterialParam(m, 0, tint);
  EXPECT_EQ(sub[0].color, before) << "without flag 0x1000 only the dirty flag";
  EXPECT_NE(inst->flags & MDLI_MATERIALS_DIRTY, 0u);
  inst->flags |= 0x1000;
  ModelSetMaterialParam(m, 0, tint);
  for (u32 i = 0; i < count; ++i)
    EXPECT_EQ(sub[i].color, 0xFFFF7F3Fu);
  EXPECT_EQ(inst->params[0][1], 0.5f);
}

}  // namespace

namespace {

// The two end points of block 0 of a level.
std::pair<u16, u16> Ends(u8* const* bits, u32 level, u32 colourAt) {
  return {ByteGet16(bits[level] + colourAt), ByteGet16(bits[level] + colourAt + 2)};
}

TEST(ModelTextures, TheMipViewColoursLevelsOneTwoAndThreeOn) {
  struct Case {
    GrPixelFormat format;
    u32 blockBytes, colourAt;
    u16 first, second;  // end points written into every block first
  };
  for (const Case& c : {Case{GR_FORMAT_DXT1, 8, 0, 0x1234, 0x0042},
                        Case{GR_FORMAT_DXT1, 8, 0, 0x0042, 0x1234},
                        Case{GR_FORMAT_DXT5, 16, 8, 0x0042, 0x1234},
                        Case{GR_FORMAT_DXT3, 16, 8, 0x1234, 0x0042}}) {
    const Coord2u dims{256, 256};
    const u32 chain = GrImageCalcLevelCount(dims);
    u8** bits = GrImageAlloc(c.format, dims, chain, nullptr);
    for (u32 l = 0; l < chain; ++l) {
      const u32 side = std::max(1u, 256u >> l);
      const u32 blocks = ((side + 3) / 4) * ((side + 3) / 4);
      for (u32 b = 0; b < blocks; ++b) {
        u8* block = bits[l] + b * c.blockBytes;
        std::memset(block, 0x5A, c.blockBytes);
        BytePut16(block + c.colourAt, c.first);
        BytePut16(block + c.colourAt + 2, c.second);
      }
    }
    u32 levels = 0;
    ASSERT_TRUE(ModelMipColourBlocks(bits, c.format, dims, &levels));
    EXPECT_EQ(levels, 9u);
    const bool kept = c.format == GR_FORMAT_DXT1 && c.first <= c.second;
    EXPECT_EQ(Ends(bits, 0, c.colourAt), std::make_pair(c.first, c.second)) << "level 0 stays";
    const std::pair<u16, u16> red = kept ? std::make_pair(u16(0xF000), u16(0xF800))
                                         : std::make_pair(u16(0xF800), u16(0xF000));
    const std::pair<u16, u16> green = kept ? std::make_pair(u16(0x07D0), u16(0x07E0))
                                           : std::make_pair(u16(0x07E0), u16(0x07D0));
    const std::pair<u16, u16> blue = kept ? std::make_pair(u16(0x001E), u16(0x001F))
                                          : std::make_pair(u16(0x001F), u16(0x001E));
    EXPECT_EQ(Ends(bits, 1, c.colourAt), red);
    EXPECT_EQ(Ends(bits, 2, c.colourAt), green);
    for (u32 l = 3; l < 9; ++l) EXPECT_EQ(Ends(bits, l, c.colourAt), blue) << l;
    // The last block of level 1 too, and the pixel indices stay.
    const u8* last = bits[1] + (32 * 32 - 1) * c.blockBytes;
    EXPECT_EQ(ByteGet16(last + c.colourAt), red.first);
    EXPECT_EQ(last[c.colourAt + 4], 0x5A);
    GrImageFree(bits);
  }
  u8** rgb = GrImageAlloc(GR_FORMAT_ARGB_8888, Coord2u{4, 4}, 1, nullptr);
  u32 levels = 0;
  EXPECT_FALSE(ModelMipColourBlocks(rgb, GR_FORMAT_ARGB_8888, Coord2u{4, 4}, &levels));
  GrImageFree(rgb);
}

TEST_F(ModelTest, TheMipViewFallsBackToWhiteWithItsLogLines) {
  HModel m = Create(Put(u"/art/m.mdl", MaterialFile(MaterialGeometry(1, {Stage(0)}), {u"Gone.blp"})));
  CGrMaterial* normal = MaterialOf(m);
  log.Take();
  EXPECT_TRUE(ModelSetMaterialState(m, 1));
  EXPECT_TRUE(Contains(log.Take(), "MdlTex: can't load texture 'Gone.blp'"));
  EXPECT_NE(MaterialOf(m), normal);
  EXPECT_TRUE(ModelSetMaterialState(m, 0));
  EXPECT_EQ(MaterialOf(m), normal) << "the effect-key set again";
}

}  // namespace

// ---- Material recipes by set key; binary materials ------------------------

namespace {

// Whether a material is drawn from material data or a material file, and
// the state word of its first stage otherwise.
struct MaterialForm {
  bool binary;
  u32 firstState;
  u32 sort;
};
MaterialForm FormOf(CGrMaterial* material) {
  const GrMaterialRenderInfo info = IGrMaterialGetRenderInfo(material);
  MaterialForm form{DdiShaderIsBinary(info.shaderId), 0, info.sortOrder};
  if (!form.binary) {
    u32 capacity[8] = {GR_STAGES_MAX, GR_STAGES_MAX, GR_STAGES_MAX, GR_STAGES_MAX,
                       GR_STAGES_MAX, GR_STAGES_MAX, GR_STAGES_MAX, GR_STAGES_MAX};
    GrStageDef stages[GR_STAGES_MAX];
    u32 shaderFlags = 0;
    bool last = false;
    if (DdiShaderGetStage(info.shaderId, 0, capacity, stages, &shaderFlags, &last))
      form.firstState = stages[0].argFlags;
  }
  return form;
}

TEST_F(ModelTest, EachSetKeyGetsItsRecipe) {
  struct Case {
    const char* what;
    u32 caps;
    u8 pixelShader;
    std::vector<u8> blends;  // content blends: 0 -> 0, 1 -> 3, 7 -> 14
    u8 sort;                 // content sort: 2 -> 2, 8 -> 11
    u32 set;
    bool binary;
    u32 firstState;  // of a stage material
    u32 drawnSort;   // of a stage material
  };
  const Case cases[] = {
      {"pixel programs: the shader material", 0x8000, 1, {0, 7}, 2, 0, true, 0, 0},
      {"without them: one pass of the second layer", 0, 1, {0, 7}, 2, 0, false, 0x603, 2},
      {"partial opacity: the shader material", 0x8000, 2, {0, 7}, 2, 1, true, 0, 0},
      {"partial opacity, no shader: one blended pass", 0, 0, {0, 7}, 2, 1, false, 0x221, 11},
      {"partial opacity of a blended sort", 0, 0, {0, 7}, 8, 1, false, 0x221, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GrDeviceSetMode(device, GR_MODE_WINDOWED);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_CAPS, c.caps);
    std::vector<MdlStageOut> stages;
    for (u8 b : c.blends) stages.push_back(Stage(0, 0, b));
    MdlGeometryOut g = MaterialGeometry(1, stages, c.sort);
    g.layered[0].pixelShader = c.pixelShader;
    HModel m = Create(Put(u"/art/r.mdl", MaterialFile(g, {u"a.blp"})));
    const MaterialForm form =
        FormOf(IGrMaterialFromHandle(ModelFromHandle(m)->materialSets[c.set][0]));
    EXPECT_EQ(form.binary, c.binary);
    if (!c.binary) {
      EXPECT_EQ(form.firstState, c.firstState);
      EXPECT_EQ(form.sort, c.drawnSort);
    }
    Close(m);
    ModelDestroyAll();  // the next case reads its file again
  }
  EXPECT_FALSE(Contains(log.Take(), "could not be made"));
}

// One geoset drawn with binary material 0 ("fx/glow.amat" beside the model)
// of one texture reference and two parameters.
std::vector<u8> BinaryFile(u8 flags = 0) {
  MdlGeometryOut g;
  g.texTypes = true;
  MdlBinaryMtlOut b;
  b.flags = flags;
  b.texPaths = {0};
  b.texTypes = {0};
  b.constants = {{0, 0, "mdlA"}, {0, 0, "mdlB"}};
  g.binary = {b};
  g.geosets.push_back(GroupedGeoset(1));
  return MdlWriteContainer(2, {{MDL_CHUNK_GEOMETRY, MdlWriteGeometry(g)},
                               {MDL_CHUNK_SKELETON, MdlWriteSkeleton(Skeleton({Seq(1, 0, 1000)}))},
                               MdlStringTableChunk(MDL_CHUNK_TEXTURE_PATHS, {u"a.blp"}),
                               MdlStringTableChunk(MDL_CHUNK_BINARY_PATHS, {u"fx/glow.amat"})});
}

u32 Word(float f) {
  u32 w;
  std::memcpy(&w, &f, 4);
  return w;
}

// A path table overriding "units/fx/glow.amat": effect 5 replaces it by
// "fx/bright.amat" with the model's texture, sets the constant
// "mdlGlowColor" and keeps parameter 1; effect 6 has an empty entry;
// effect 7 names a table texture the table lacks; effect 8 projects its
// layers.
MdlAmetTable BinaryEffects() {
  MdlAmetTable t;
  t.byId = false;
  t.texturePaths = {u"fx/glow.blp"};
  t.binaryPaths = {u"units/fx/glow.amat"};
  t.constantNames = {"unused", "mdlGlowColor"};
  t.constantValues = {{0, 0, 0, 0}, {Word(1), Word(0.5f), Word(0.25f), Word(1)}};
  MdlAmetEffect five;
  five.id = 5;
  MdlAmetOverride o;
  o.path = u"fx/bright.amat";
  o.texKinds = {2};
  o.texIndices = {0};
  o.paramNames = {1, 0};
  o.paramKinds = {3, 4};
  o.paramIndices = {1, 1};
  five.overrides = {o};
  MdlAmetEffect six;
  six.id = 6;
  MdlAmetEffect seven;
  seven.id = 7;
  seven.overrides = {o};
  seven.overrides[0].texKinds = {1};
  seven.overrides[0].texIndices = {3};
  MdlAmetEffect eight;
  eight.id = 8;
  eight.flags = 2;
  MdlAmetLayer projected;
  projected.stageFlags = 0x40;  // the layer goes through its texture transform
  eight.layers = {projected};
  eight.overrides = {o};
  t.effects = {five, six, seven, eight};
  return t;
}

TEST_F(ModelTest, BinaryMaterialsTakeTheirEffectOverrides) {
  setenv("ArtRoot", "/art/", 1);
  Put(u"/art/fx.amet", MdlWriteAmet(BinaryEffects()));
  ModelEffectsSetFiles(0, u"/art/fx.amet");
  unsetenv("ArtRoot");
  const std::u16string name = Put(u"/art/units/m.mdl", BinaryFile());
  // Material files that exist are shared by name.
  Put(u"/art/units/fx/glow.amat", {0});
  Put(u"/art/fx/bright.amat", {0});
  HModel m = Create(name);
  ModelInstance* inst = ModelFromHandle(m);
  HGrTexture base = inst->geom->baseTexs.at(0);
  // Key 0: the material file beside the model with the model's texture and
  // the set flags.
  HGrMaterial plain = GrMaterialCreateFromFile(u"/art/units/fx/glow.amat", 1, &base, 0, nullptr, 2);
  EXPECT_EQ(MaterialOf(m), IGrMaterialFromHandle(plain));
  const ModelMaterialSet* set = inst->sharedSets[0];
  EXPECT_EQ(std::vector<u32>(set->params.begin() + set->paramBegin[0],
                             set->params.begin() + set->paramEnd[0]),
            (std::vector<u32>{0, 1}))
      << "without an entry, the material's own parameters";

  ModelAddEffect(m, 5);
  // The replacement file with the model's texture.
  HGrMaterial replaced = GrMaterialCreateFromFile(u"/art/fx/bright.amat", 1, &base, 0, nullptr, 2);
  EXPECT_EQ(MaterialOf(m), IGrMaterialFromHandle(replaced));
  HandleClose(replaced);
  set = inst->sharedSets[0];
  EXPECT_EQ(std::vector<u32>(set->params.begin() + set->paramBegin[0],
                             set->params.begin() + set->paramEnd[0]),
            (std::vector<u32>{1}))
      << "the entry's material parameters";
  u32 count = 0;
  const GrSubmodel& sub = Submodels(m, &count)[0];
  ASSERT_EQ(sub.constantCount, 1u);
  EXPECT_EQ(sub.constants[0].key, GrMaterialConstRegister1("mdlGlowColor"));
  EXPECT_EQ(sub.constants[0].value[1], 0.5f);
  EXPECT_FALSE(Contains(log.Take(), "lacks effect entry"));
  // Animated, the material takes the constants its entry names: parameter 1
  // ("mdlB"), not its own first one.
  ModelRenderList list;
  ModelRender(m, 0, &list, 0);
  const GrSubmodel& animated = Submodels(m, &count)[0];
  std::vector<u32> keys;
  for (u32 i = 0; i < animated.constantCount; ++i) keys.push_back(animated.constants[i].key);
  EXPECT_NE(std::find(keys.begin(), keys.end(), GrMaterialConstRegister1("mdlB")), keys.end());
  EXPECT_EQ(std::find(keys.begin(), keys.end(), GrMaterialConstRegister1("mdlA")), keys.end());

  // A projecting effect on a layered material: its layer reads the texture
  // transform that holds the projection, after a reserved identity.
  struct Projection {
    const char* what;
    u32 classFlags;
    u32 index;
  };
  for (const Projection& p : {Projection{"nothing reserved", 0, 0},
                              Projection{"an identity reserved", 0x8000, 1},
                              Projection{"the projection reserved", 0x10000, 0}}) {
    MdlGeometryOut lg = MaterialGeometry(1, {Stage(0)});
    lg.classFlags = p.classFlags;
    const std::u16string file = u"/art/units/l" + std::u16string(1, char16_t(u'0' + p.index)) +
                                (p.classFlags ? u"r.mdl" : u".mdl");
    HModel layered = Create(Put(file, MaterialFile(lg, {u"a.blp"})));
    ModelAddEffect(layered, 8);
    EXPECT_TRUE(ModelFromHandle(layered)->flags & 0x800) << p.what;
    // The effect layer loads its colour, so it is the top (and only) layer.
    const CGrShader* shader = MaterialOf(layered)->m_shader;
    ASSERT_FALSE(shader->m_texTransform.empty()) << p.what;
    EXPECT_EQ(shader->m_texTransform.back(), s32(p.index)) << p.what;
    const std::vector<GrMatrix>& transforms =
        IGrModelFromHandle(ModelFromHandle(layered)->grModel)->m_textureTransforms;
    ASSERT_GT(transforms.size(), p.index) << p.what;
    EXPECT_EQ(transforms[p.index].m11, -0.5f) << p.what;
    Close(layered);
  }

  // An empty entry, and a key the table lacks, give the missing-effect
  // material with their lines.
  HModel empty = Create(name);
  ModelAddEffect(empty, 6);
  EXPECT_TRUE(Contains(log.Take(),
                       "binary material 'units/fx/glow.amat' lacks effect entry for 0x6"));
  HModel absent = Create(name);
  ModelAddEffect(absent, 9);
  EXPECT_TRUE(Contains(log.Take(), "no effect found for 0x9"));
  EXPECT_EQ(MaterialOf(empty), MaterialOf(absent));
  HModel unheld = Create(name);
  ModelAddEffect(unheld, 7);
  EXPECT_TRUE(Contains(log.Take(),
                       "Amet: override of effect 0x7 names texture 3 of kind 1 it does not hold"));
  EXPECT_EQ(MaterialOf(unheld), MaterialOf(absent));

  // A model outside the art root has no key in a path table.
  HModel outside = Create(Put(u"/elsewhere/m.mdl", BinaryFile()));
  ModelAddEffect(outside, 5);
  EXPECT_TRUE(Contains(log.Take(), "unable to create effect key for model /elsewhere/m.mdl"));
  EXPECT_EQ(MaterialOf(outside), MaterialOf(absent));
  HandleClose(plain);
  ModelEffectsSetFiles(0, nullptr);
}

TEST_F(ModelTest, StagesAndBinaryTexturesTakeTheirTextureTransforms) {
  constexpr u32 H1 = 0x111, H2 = 0x222;
  constexpr u32 RESERVE_BOTH = 0x8000 | 0x10000;  // class flags: identity and projection
  // Geoset 0: a layered material of an animated stage, a projected stage and
  // a projected stage naming an animation; geoset 1: a binary material of
  // three textures referencing H2, the projection and the identity.
  auto file = [&](u32 classFlags) {
    MdlGeometryOut g = MaterialGeometry(2, {Stage(0), Stage(0), Stage(0)});
    g.classFlags = classFlags;
    g.layered[0].stages[0].texTransformHash = H2;
    g.layered[0].stages[1].texCoordSource = -1;
    g.layered[0].stages[2].texCoordSource = -2;
    g.layered[0].stages[2].texTransformHash = H1;
    MdlBinaryMtlOut b;
    b.texPaths = {0, 0, 0};
    b.texTypes = {0, 0, 0};
    g.binary = {b};
    g.binaryRefFlags = {0, 1, 0};
    g.binaryRefHashes = {H2, 0, 0};
    g.geosets[1].material = 1;
    MdlSkeletonOut s = Skeleton({Seq(1, 0, 1000)});
    s.texAnims.resize(2);
    s.texAnims[0].hash = H1;
    s.texAnims[1].hash = H2;
    return MdlWriteContainer(2, {{MDL_CHUNK_GEOMETRY, MdlWriteGeometry(g)},
                                 {MDL_CHUNK_SKELETON, MdlWriteSkeleton(s)},
                                 MdlStringTableChunk(MDL_CHUNK_TEXTURE_PATHS, {u"a.blp"}),
                                 MdlStringTableChunk(MDL_CHUNK_BINARY_PATHS, {u"glow.amat"})});
  };
  struct Case {
    const char* what;
    u32 classFlags;
    std::vector<u32> stages, binary;  // transform indices
    std::vector<const char*> lines;
  };
  const Case cases[] = {
      {"both reserved: the identity is 2, the projection 3", RESERVE_BOTH, {1, 3, 3}, {1, 3, 2},
       {"projects a stage that names a texture animation"}},
      {"none reserved: both fall on 2, logged", 0, {1, 2, 2}, {1, 2, 2},
       {"without a reserved projection", "names a reserved identity transform it does not reserve"}},
  };
  for (const Case& c : cases) {
    Put(u"/art/units/glow.amat", {0});
    HModel m = Create(Put(u"/art/units/t.mdl", file(c.classFlags)));
    const std::vector<std::string> lines = log.Take();
    for (const char* line : c.lines) EXPECT_TRUE(Contains(lines, line)) << c.what << ": " << line;
    ModelInstance* inst = ModelFromHandle(m);
    EXPECT_EQ(inst->geom->stageTexTransforms, c.stages) << c.what;
    EXPECT_EQ(inst->geom->binaryRefTransforms, c.binary) << c.what;
    // The binary material file gets the list with its textures.
    HGrTexture base = inst->geom->baseTexs.at(0);
    const HGrTexture textures[3] = {base, base, base};
    HGrMaterial expected =
        GrMaterialCreateFromFile(u"/art/units/glow.amat", 3, textures, 3, c.binary.data(), 2);
    EXPECT_EQ(MaterialOf(m, 1), IGrMaterialFromHandle(expected)) << c.what;
    HandleClose(expected);
    // The reserved transforms follow the skeleton's two animations.
    const std::vector<GrMatrix>& transforms =
        IGrModelFromHandle(inst->grModel)->m_textureTransforms;
    if (c.classFlags == RESERVE_BOTH) {
      ASSERT_EQ(transforms.size(), 4u);
      EXPECT_EQ(transforms[2].m00, 1.0f);
      EXPECT_EQ(transforms[3].m00, 0.5f);
      EXPECT_EQ(transforms[3].m11, -0.5f);
    }
    Close(m);
    ModelDestroyAll();
  }
}

TEST_F(ModelTest, AProjectedStageMarksOnlyTheAnimationItNames) {
  constexpr u32 H0 = 0x100, H1 = 0x111;
  constexpr u16 STAGE_TRANSFORM = 0x40;  // content stage flag: projects through an animation
  struct Case {
    const char* what;
    u32 hash;
    u32 projectedAnims;  // bit a: animation a marked projected
    u32 stage;           // the stage's transform index
    bool logged;
  };
  const Case cases[] = {
      {"a named animation is marked", H1, 0x2, 1, false},
      {"a name the skeleton lacks marks none and is logged", 0x999, 0x0, 0, true},
  };
  for (const Case& c : cases) {
    MdlGeometryOut g = MaterialGeometry(1, {Stage(0)});
    g.layered[0].stages[0].flags = STAGE_TRANSFORM;
    g.layered[0].stages[0].texCoordSource = -1;
    g.layered[0].stages[0].texTransformHash = c.hash;
    MdlSkeletonOut k = Skeleton({Seq(1, 0, 1000)});
    k.texAnims.resize(2);
    k.texAnims[0].hash = H0;
    k.texAnims[1].hash = H1;
    HModel m = Create(Put(u"/art/units/p.mdl", File(g, k)));
    EXPECT_EQ(Contains(log.Take(), "projects through a texture animation the skeleton lacks"),
              c.logged)
        << c.what;
    ModelInstance* inst = ModelFromHandle(m);
    u32 projected = 0;
    for (u32 a = 0; a < inst->skel->data.texAnims.Count(); ++a)
      if (inst->skel->data.texAnims[a].flags & MDL_TEXANIM_PROJECTED)
        projected |= 1u << a;
    EXPECT_EQ(projected, c.projectedAnims) << c.what;
    EXPECT_EQ(inst->geom->stageTexTransforms, std::vector<u32>{c.stage}) << c.what;
    Close(m);
    ModelDestroyAll();
  }
}

TEST_F(ModelTest, DamagedBinaryMaterialsAndTablesFallBackWithALogLine) {
  // Override entries placed past the end of the table.
  std::vector<u8> table = MdlWriteAmet(BinaryEffects());
  const u32 overrides = 40 + ByteGet32(table.data() + 40);
  BytePut32(table.data() + overrides, 0x7FFFFF00);
  setenv("ArtRoot", "/art/", 1);
  Put(u"/art/fx.amet", table);
  ModelEffectsSetFiles(0, u"/art/fx.amet");
  unsetenv("ArtRoot");
  HModel m = Create(Put(u"/art/units/m.mdl", BinaryFile()));
  ModelAddEffect(m, 5);
  const std::vector<std::string> lines = log.Take();
  EXPECT_TRUE(Contains(lines, "Amet: effect table damaged"));
  EXPECT_TRUE(Contains(lines, "lacks effect entry for 0x5"));
  ModelEffectsSetFiles(0, nullptr);

  // Flags a material file cannot take are dropped with a line, not asserted.
  HModel bad = Create(Put(u"/art/units/f.mdl", BinaryFile(0x18)));
  EXPECT_TRUE(Contains(log.Take(), "has flags 0x18 a material file cannot take"));
  EXPECT_NE(MaterialOf(bad), nullptr);
}

}  // namespace
