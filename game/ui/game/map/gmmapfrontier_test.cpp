#include "game/ui/game/map/gmmapfrontier.h"

#include <algorithm>
#include <cmath>

#include "game/ui/game/map/gmmaptest_util.h"

namespace {

// A frontier with the map view's values.
void Configure(CGmMapFrontier* f) {
  f->SetFalloff(20, 500, 1000, 0);
  f->SetCellSize(25);
  f->SetAlphaBand(0.17f, 0.18f);
}

using GmMapFrontierModelTest = GmMapDeviceTest;

TEST(GmMapFrontier, InfluenceFallsFromOneAtThePointToZeroAtTheEndDistance) {
  CGmMapFrontier f;
  Configure(&f);
  f.SetControlPoint(1, 1, 0, 0);
  struct Case {
    float d, opposing;
  };
  const Case cases[] = {{0, 1}, {500, 1.0f / 26}, {750, 0.5f / 26}, {1000, 0}, {1500, 0}};
  for (const Case& c : cases)
    EXPECT_NEAR(f.Evaluate(0, c.d, 0).opposing, c.opposing, 0.01f * c.opposing + 1e-6f) << c.d;
}

TEST(GmMapFrontier, TwoOpposingPointsDrawTheirBisectorOnlyWhileTheirInfluencesMeet) {
  struct Case {
    const char* what;
    float x0, y0, x1, y1;
    bool line;
  };
  const Case cases[] = {
      // The bisector runs through raster samples: each lies exactly on the
      // frontier.
      {"1000 apart along x", 0, 0, 1000, 0, true},
      {"1000 apart, slanted", 0, 0, 600, 800, true},
      {"2000 apart", 0, 0, 2000, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGmMapFrontier f;
    Configure(&f);
    f.SetControlPoint(1, 0, c.x0, c.y0);
    f.SetControlPoint(2, 1, c.x1, c.y1);
    const std::vector<GmMapFrontierChain> chains = f.TraceChains(0);
    if (!c.line) {
      EXPECT_TRUE(chains.empty());
      continue;
    }
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_FALSE(chains[0].closed);
    // Every point is as far from one point as from the other (within the
    // raster's interpolation), and the line spans where both reach: up to
    // 866 units either side of the midpoint.
    float spread = 0;
    const float mx = (c.x0 + c.x1) / 2, my = (c.y0 + c.y1) / 2;
    for (const GmMapFrontierChain::Point& p : chains[0].points) {
      const float d0 = std::hypot(p.x - c.x0, p.y - c.y0);
      const float d1 = std::hypot(p.x - c.x1, p.y - c.y1);
      EXPECT_NEAR(d0, d1, 2.0f) << p.x << ", " << p.y;
      spread = std::max(spread, std::hypot(p.x - mx, p.y - my));
    }
    EXPECT_GT(spread, 800.0f);
    EXPECT_LT(spread, 870.0f);
    // Side 1 sees the same line.
    EXPECT_EQ(f.TraceChains(1).size(), 1u);
  }
}

TEST(GmMapFrontier, AnEnclaveIsOneClosedLoopAroundIt) {
  CGmMapFrontier f;
  Configure(&f);
  f.SetControlPoint(1, 0, 0, 0);
  const float ring[4][2] = {{300, 0}, {0, 300}, {-300, 0}, {0, -300}};
  for (u32 i = 0; i < 4; ++i)
    f.SetControlPoint(10 + i, 1, ring[i][0], ring[i][1]);
  const std::vector<GmMapFrontierChain> chains = f.TraceChains(0);
  ASSERT_EQ(chains.size(), 1u);
  EXPECT_TRUE(chains[0].closed);
  // The loop goes once round the enclave: its points keep their distance
  // from the centre between the points.
  for (const GmMapFrontierChain::Point& p : chains[0].points) {
    const float r = std::hypot(p.x, p.y);
    EXPECT_GT(r, 50.0f);
    EXPECT_LT(r, 250.0f);
  }
  // Its strip ends where it began.
  const std::vector<GmMapFrontierMesh> meshes = f.BuildMeshes(chains, 1);
  ASSERT_EQ(meshes.size(), 1u);
  const auto& v = meshes[0].vertices;
  ASSERT_GE(v.size(), 4u);
  EXPECT_EQ(v.front().x, v[v.size() - 2].x);
  EXPECT_EQ(v.front().y, v[v.size() - 2].y);
}

TEST_F(GmMapFrontierModelTest, SmallMovesAndTheSameFalloffRebuildNothing) {
  CGmMapFrontier f;
  Configure(&f);
  f.SetControlPoint(1, 0, 100, 100);
  f.SetControlPoint(2, 1, 900, 100);
  for (u32 side : {0u, 1u})
    f.SetSideMaterial(side, nullptr, 1);
  struct Case {
    const char* what;
    void (*change)(CGmMapFrontier*);
    bool rebuilt;
  };
  const Case cases[] = {
      {"moved by 0.001", [](CGmMapFrontier* f) { f->SetControlPoint(1, 0, 100.001f, 100); },
       false},
      {"the same falloff", [](CGmMapFrontier* f) { f->SetFalloff(20, 500, 1000, 0); }, false},
      {"the same cell size within 0.01", [](CGmMapFrontier* f) { f->SetCellSize(25.005f); },
       false},
      {"moved by 0.01", [](CGmMapFrontier* f) { f->SetControlPoint(1, 0, 100.02f, 100); }, true},
      {"another side", [](CGmMapFrontier* f) { f->SetControlPoint(1, 1, 100.02f, 100); }, true},
      {"a new falloff", [](CGmMapFrontier* f) { f->SetFalloff(20, 500, 1200, 0); }, true},
      {"a point removed", [](CGmMapFrontier* f) { f->RemoveControlPoint(2); }, true},
      {"a point that is not there removed", [](CGmMapFrontier* f) { f->RemoveControlPoint(7); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (u32 side : {0u, 1u})
      f.BuildModel(side);
    ASSERT_FALSE(f.IsDirty(0));
    c.change(&f);
    EXPECT_EQ(f.IsDirty(0), c.rebuilt);
    EXPECT_EQ(f.IsDirty(1), c.rebuilt);
  }
}

TEST(GmMapFrontier, LinesShowOnlyWhereTheOtherSideIsStrong) {
  CGmMapFrontier f;
  Configure(&f);
  GmMapFrontierChain chain;
  const float opposing[] = {0.1f, 0.16f, 0.175f, 0.18f, 0.5f};
  for (u32 i = 0; i < 5; ++i)
    chain.points.push_back({float(i) * 100, 0, 0, 1, opposing[i]});
  const std::vector<GmMapFrontierMesh> meshes = f.BuildMeshes({chain}, 1);
  ASSERT_EQ(meshes.size(), 1u);
  // The first stretch (both ends transparent) is left out; the strip starts
  // at the second point.
  struct Case {
    float x;
    u32 alpha;
  };
  const Case cases[] = {{100, 0}, {200, 127}, {300, 255}, {400, 255}};
  const auto& v = meshes[0].vertices;
  ASSERT_EQ(v.size(), 8u);
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(v[2 * i + 1].x, cases[i].x);            // the inner vertex on the line
    EXPECT_EQ(v[2 * i].colour >> 24, cases[i].alpha);  // outer and inner alike
    EXPECT_EQ(v[2 * i + 1].colour >> 24, cases[i].alpha);
    EXPECT_EQ(v[2 * i].colour & 0xFFFFFF, 0xFFFFFFu);
    // The outer vertex lies 32 units against the gradient; u grows along.
    EXPECT_NEAR(v[2 * i].y, -GMMAP_FRONTIER_WIDTH, 0.5f);
    EXPECT_EQ(v[2 * i].v, 1.0f);
    EXPECT_EQ(v[2 * i + 1].v, 0.0f);
  }
  EXPECT_LT(v[0].u, v[2].u);
  EXPECT_EQ(meshes[0].indices, (std::vector<u16>{0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5, 4, 5, 6, 6,
                                                 5, 7}));
}

TEST(GmMapFrontier, StripsBeyondSixteenBitIndicesGoOnInAnotherMesh) {
  CGmMapFrontier f;
  Configure(&f);
  GmMapFrontierChain chain;
  constexpr u32 POINTS = 40000;  // 80 000 strip vertices
  for (u32 i = 0; i < POINTS; ++i)
    chain.points.push_back({float(i), 0, 0, 1, 1});
  // A lone crossing draws nothing.
  GmMapFrontierChain lone;
  lone.points.push_back({0, 0, 0, 1, 1});
  const std::vector<GmMapFrontierMesh> meshes = f.BuildMeshes({lone, chain}, 1);
  ASSERT_EQ(meshes.size(), 2u);
  u32 segments = 0;
  for (const GmMapFrontierMesh& m : meshes) {
    EXPECT_LE(m.vertices.size(), GMMAP_FRONTIER_MAX_VERTICES);
    for (u16 i : m.indices)
      ASSERT_LT(i, m.vertices.size());
    segments += u32(m.indices.size() / 6);
  }
  EXPECT_EQ(segments, POINTS - 1);  // no segment lost at the split
  // The second strip starts at the point where the first ended.
  EXPECT_EQ(meshes[1].vertices[1].x, meshes[0].vertices.back().x);
}



TEST_F(GmMapFrontierModelTest, RefreshFollowsWhoHoldsTheWorldsLocations) {
  ConstTestLoad("world", "row\tmissions\n2\t30;31;32;33\n");
  auto missions = [](u32 side30) {
    return "row\tworld\tterritorySide\tmapX\tmapY\n"
           "30\t2\t" +
           std::to_string(side30) +
           "\t100\t200\n"
           "31\t2\t1\t900\t200\n"
           "32\t2\t4\t500\t500\n"  // held by nobody
           "33\t2\t0\t0\t300\n";   // no map position
  };
  ConstTestLoad("mission", missions(0));
  GmMapFrontiers* set = GmMapFrontiersCreate(2);
  EXPECT_TRUE(set->frontier.HasControlPoint(30));
  EXPECT_TRUE(set->frontier.HasControlPoint(31));
  EXPECT_FALSE(set->frontier.HasControlPoint(32));
  EXPECT_FALSE(set->frontier.HasControlPoint(33));
  // The point lies at (x, -y).
  EXPECT_GT(set->frontier.Evaluate(0, 100, -200).value, 0.4f);
  for (u32 side : {0u, 1u})
    set->frontier.BuildModel(side);
  // Nobody holds 30 any more: its point goes and both sides are rebuilt.
  ConstTestLoad("mission", missions(4));
  GmMapFrontiersRefresh(set);
  EXPECT_FALSE(set->frontier.HasControlPoint(30));
  EXPECT_TRUE(set->frontier.IsDirty(0));
  EXPECT_TRUE(set->frontier.IsDirty(1));
  GmMapFrontiersDestroy(set);
}

TEST_F(GmMapFrontierModelTest, OnlyTheContestedWorldHasModels) {
  struct Case {
    u32 world;
    size_t models;
  };
  const Case cases[] = {{2, 2}, {1, 0}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.world);
    GmMapFrontiers* set = GmMapFrontiersCreate(c.world);
    set->frontier.SetControlPoint(1, 0, 0, 0);
    // Close enough for the line to show.
    set->frontier.SetControlPoint(2, 1, 100, 0);
    std::vector<HGrModel> models;
    GmMapFrontiersGetModels(set, &models);
    EXPECT_EQ(models.size(), c.models);
    for (HGrModel m : models)
      HandleClose(m);
    GmMapFrontiersDestroy(set);
  }
}

}  // namespace
