#include "engine/model/mdlcombine.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gr/grtrans.h"
#include "engine/model/mdlanim.h"
#include "tools/testing/qvtest.h"

namespace {

TEST(MdlCombine, PopCountsFollowTheParents) {
  struct Case {
    const char* what;
    std::vector<u32> parents;
    bool ok;
    std::vector<u8> pops;
    u32 depth;
  };
  const Case cases[] = {
      {"A root, B and C children of A", {0, 1, 1}, true, {0, 0, 1}, 2},
      {"a chain", {0, 1, 2}, true, {0, 0, 0}, 3},
      {"two roots", {0, 0}, true, {0, 1}, 1},
      {"back to the root's child after a grandchild", {0, 1, 2, 1}, true, {0, 0, 0, 2}, 2},
      {"a parent that is not an ancestor", {0, 1, 1, 2}, false, {}, 0},
      {"a parent after its child", {2, 0}, false, {}, 0},
  };
  for (const Case& c : cases) {
    std::vector<u8> pops(c.parents.size(), 0xEE);
    u32 depth = 0;
    EXPECT_EQ(MdlCombineBonePopCounts(c.parents.data(), u32(c.parents.size()), pops.data(), &depth),
              c.ok)
        << c.what;
    if (c.ok) {
      EXPECT_EQ(pops, c.pops) << c.what;
      EXPECT_EQ(depth, c.depth) << c.what;
    }
  }
}

TEST(MdlCombine, PopCountsPoseSiblingsFromTheirParent) {
  // A at x = 1, B and C children of A: C must build on A, not on B.
  const u32 parents[] = {0, 1, 1};
  u8 pops[3];
  u32 depth;
  ASSERT_TRUE(MdlCombineBonePopCounts(parents, 3, pops, &depth));
  // Keys: A translates by (1, 0, 0), B by (0, 5, 0), C by nothing.
  std::vector<u8> keysA = {1, 0, 0, 0, 0, 0};
  auto addTrack = [](std::vector<u8>* k, float x, float y) {
    const s32 times[2] = {0, 10};
    const float values[6] = {x, y, 0, x, y, 0};
    k->insert(k->end(), reinterpret_cast<const u8*>(times), reinterpret_cast<const u8*>(times) + 8);
    k->insert(k->end(), reinterpret_cast<const u8*>(values),
              reinterpret_cast<const u8*>(values) + 24);
  };
  keysA[0] = 2;
  addTrack(&keysA, 1, 0);
  std::vector<u8> keysB = {2, 0, 0, 0, 0, 0};
  addTrack(&keysB, 0, 5);
  MdlBone bones[3] = {{{0, 0, 0}, pops[0], keysA.data()},
                      {{0, 0, 0}, pops[1], keysB.data()},
                      {{0, 0, 0}, pops[2], nullptr}};
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrMatrix out[3];
  ASSERT_EQ(MdlAnimPoseBones(bones, bones, 3, 5, 0, 0, depth, out), 3u);
  EXPECT_FLOAT_EQ(out[1].m13, 5);
  EXPECT_FLOAT_EQ(out[2].m03, 1);
  EXPECT_FLOAT_EQ(out[2].m13, 0) << "C builds on A";
}

}  // namespace
