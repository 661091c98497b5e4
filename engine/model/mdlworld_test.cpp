// The world's model calls: the render group reaches the graphics model of
// loaded and placeholder instances alike; the reference point is the
// effects' force.
#include "engine/model/mdlworld.h"

#include <gtest/gtest.h>

#include <string>

#include "base/rtl/propctx.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtest_util.h"
#include "engine/model/mdleffects.h"
#include "engine/model/mdltest_util.h"
#include "tools/model/mdlwrite.h"

namespace {

std::vector<u8> TriangleFile() {
  MdlGeosetOut s;
  s.fvf = 0x3;  // position and group index
  const float v[3][3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
  for (const auto& p : v) {
    const u8* b = reinterpret_cast<const u8*>(p);
    s.vertices.insert(s.vertices.end(), b, b + 12);
    s.vertices.insert(s.vertices.end(), {0, 0, 0, 0});
    s.indices[0].push_back(u16(s.vertexCount++));
  }
  s.groupMatrixCounts = {1};
  s.matrixIndices = {0};
  MdlGeometryOut g;
  g.layered.resize(1);
  g.layered[0].stages.resize(1);
  g.geosets.push_back(s);
  MdlSkeletonOut k;
  k.extents = {{0, 10, 10, 0}};
  k.bones.assign(1, MdlBoneOut{});
  k.stackDepth = 1;
  k.sequences.resize(1);
  k.sequences[0].end = 1000;
  return MdlWriteContainer(2, {{MDL_CHUNK_GEOMETRY, MdlWriteGeometry(g)},
                               {MDL_CHUNK_SKELETON, MdlWriteSkeleton(k)},
                               MdlStringTableChunk(MDL_CHUNK_TEXTURE_PATHS, {u"skin.blp"})});
}

class ModelWorldTest : public GrArchiveTest {
 protected:
  void SetUp() override {
    GrArchiveTest::SetUp();
    context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(context);
  }
  void TearDown() override {
    ModelDestroyAll();
    PropContextSet(nullptr);
    PropContextDestroy(context);
    GrArchiveTest::TearDown();
  }
  PropContext* context = nullptr;
  MdlLogCapture log;
};

TEST_F(ModelWorldTest, RenderGroupReachesTheGraphicsModel) {
  io.m_disk[u"/game/tri.mdl"] = TriangleFile();
  struct Case {
    const char16_t* file;
    bool ready;
  } cases[] = {{u"/game/tri.mdl", true}, {u"/game/missing.mdl", false}};
  for (const Case& c : cases) {
    HModel model = ModelCreateEx(c.file, {0, 0, 0}, 0, nullptr);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(ModelIsReady(model), c.ready);
    const CGrModel* gr = IGrModelFromHandle(ModelGetGrModel(model));
    EXPECT_EQ(IGrModelGetLayer(gr), 0u);
    for (u32 group : {3u, 8u, 0u}) {
      ModelSetRenderGroup(model, group);
      EXPECT_EQ(IGrModelGetLayer(gr), group);
    }
    HandleClose(model);
  }
}

TEST(ModelWorld, TheReferencePointIsTheEffectsForce) {
  ModelSetReferencePoint({1.5f, -2.0f, 3.0f});
  const Coord3f force = ModelGetForceVector();
  EXPECT_EQ(force.x, 1.5f);
  EXPECT_EQ(force.y, -2.0f);
  EXPECT_EQ(force.z, 3.0f);
  ModelSetReferencePoint({0, 0, 0});
}

}  // namespace
