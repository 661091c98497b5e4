// The world's model calls: the render group reaches the graphics model of
// loaded and placeholder instances alike; the reference point is the
// effects' force.
#include "engine/model/mdlworld.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/gr/grmodel.h"
#include "engine/model/mdleffects.h"
#include "engine/model/mdltest_draw.h"
#include "engine/model/mdltest_fixture.h"

namespace {

using ModelWorldTest = ModelFixture;

TEST_F(ModelWorldTest, RenderGroupReachesTheGraphicsModel) {
  io.m_disk[u"/game/tri.mdl"] = MdlTestMeshFile(MdlTestTriangle(), {36, 72, 0});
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
