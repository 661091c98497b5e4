// Occluders: the chunk read and refused, the near-eye query against a
// brute-force reference, the tree's order and tie rule, and the pipeline.
#include "engine/map/occluders/mapoccluders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/map/mapint.h"
#include "engine/map/maptest_util.h"
#include "tools/mapwrite/occluderwrite.h"

namespace mapoccluders_test {

namespace {

using namespace MapTest;

// A unit quad centred on (x, y, z); its value names it.
MapWriteOccluder Quad(u32 value, float x, float y = 0.0f, float z = 0.0f) {
  return {value, {{x - 1, y - 1, z}, {x + 1, y - 1, z}, {x + 1, y + 1, z}, {x - 1, y + 1, z}}};
}

MapOccluders* Load(const MapBytes& bytes) {
  return MapOccludersLoad(u32(bytes.size()), bytes.empty() ? nullptr : bytes.data());
}

// The centres' x of the collected quads, in the order given.
std::vector<float> CollectedX(MapOccluders* set, const Coord3f& eye) {
  TArray<Coord3f> points(16);
  const u32 count = MapOccludersCollect(set, eye, &points);
  EXPECT_EQ(points.Count(), count * 4);
  std::vector<float> xs;
  for (u32 i = 0; i + 4 <= points.Count(); i += 4)
    xs.push_back((points[i].x + points[i + 1].x) / 2);
  return xs;
}

TEST(MapOccludersLoad, DamagedChunksAreRefused) {
  const MapBytes good = MapWriteOccluders({Quad(7, 10), Quad(8, 20)});
  MapOccluders* set = Load(good);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->occluders.Count(), 2u);
  EXPECT_EQ(set->occluders[0]->value, 7u);
  EXPECT_FLOAT_EQ(set->occluders[1]->centre.x, 20.0f);
  MapOccludersDestroy(set);

  auto with = [&](size_t at, u8 byte) {
    MapBytes b = good;
    b[at] = byte;
    return b;
  };
  struct Case {
    const char* what;
    MapBytes data;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"header cut short", MapBytes(good.begin(), good.begin() + 6)},
      {"wrong signature", with(0, 0x43)},
      {"wrong version", with(4, 2)},
      {"wrong list tag", with(8, 1)},
      {"count past the records", with(9, 3)},
      {"points cut short", MapBytes(good.begin(), good.end() - 20)},
      {"no end tag", MapBytes(good.begin(), good.end() - 1)},
      {"wrong end tag", with(good.size() - 1, 254)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Load(c.data), nullptr);
  }
  // Anything but a quad would shift every later quad in the joined list.
  CLogCapture log;
  MapWriteOccluder triangle = Quad(9, 0);
  triangle.points.pop_back();
  EXPECT_EQ(Load(MapWriteOccluders({Quad(1, 0), triangle})), nullptr);
  EXPECT_EQ(log.Take(), std::vector<std::string>{"Map occluder 1 has 3 points, expected 4"});
}

TEST(MapOccludersQuery, RangeOrderAndTies) {
  MapOccluders* empty = Load(MapWriteOccluders({}));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(CollectedX(empty, {0, 0, 0}), std::vector<float>{});
  MapOccludersDestroy(empty);

  // Exactly at the range is in, one unit more is out.
  MapOccluders* set = Load(MapWriteOccluders({Quad(1, 20000), Quad(2, -20001)}));
  EXPECT_EQ(CollectedX(set, {0, 0, 0}), std::vector<float>{20000});
  MapOccludersDestroy(set);

  // Tree order: pivot 0, its side, pivot 1, its side (not the file order).
  set = Load(MapWriteOccluders({Quad(1, 0), Quad(2, 1000), Quad(3, 900), Quad(4, 100)}));
  EXPECT_EQ(CollectedX(set, {0, 0, 0}), (std::vector<float>{0, 100, 1000, 900}));
  MapOccludersDestroy(set);

  // Equally far from both pivots goes to side 1.
  set = Load(MapWriteOccluders({Quad(1, -100), Quad(2, 100), Quad(3, 0)}));
  EXPECT_EQ(CollectedX(set, {0, 0, 0}), (std::vector<float>{-100, 100, 0}));
  MapOccludersDestroy(set);
}

TEST(MapOccludersQuery, PruningMatchesBruteForce) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> coord(-60000.0f, 60000.0f);
  std::vector<MapWriteOccluder> quads;
  for (u32 i = 0; i < 600; ++i)
    quads.push_back(Quad(i, coord(rng), coord(rng), coord(rng) / 20));
  MapOccluders* set = Load(MapWriteOccluders(quads));
  ASSERT_NE(set, nullptr);
  for (u32 trial = 0; trial < 40; ++trial) {
    const Coord3f eye{coord(rng), coord(rng), 0.0f};
    const std::vector<float> got = CollectedX(set, eye);
    const std::multiset<float> found(got.begin(), got.end());
    for (const MapWriteOccluder& q : quads) {
      const float x = (q.points[0][0] + q.points[1][0]) / 2, y = q.points[0][1] + 1,
                  z = q.points[0][2];
      const float d = std::sqrt((x - eye.x) * (x - eye.x) + (y - eye.y) * (y - eye.y) +
                                (z - eye.z) * (z - eye.z));
      if (std::fabs(d - MAP_OCCLUDERS_RANGE) < 50.0f)
        continue;  // the tree's radii use the fast square root
      EXPECT_EQ(found.count(x) > 0, d < MAP_OCCLUDERS_RANGE) << "trial " << trial << " x " << x;
    }
  }
  // The first query built the tree.
  EXPECT_FALSE(set->dirty);
  MapOccludersDestroy(set);
}

TEST(MapOccludersLoad, ThroughThePipeline) {
  constexpr u32 FILE_ID = 0x10;
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "good");
    SmallMap m;
    m.occluders = MapWriteOccluders({Quad(1, 0), Quad(2, 500)});
    if (damaged)
      m.occluders->pop_back();
    MapContext* map = LoadThroughPipeline(
        m, FILE_ID, damaged ? "Map '0x000010' corrupt chunk 'Occluders Bloated Data'" : nullptr);
    if (damaged)
      continue;
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->occluders, nullptr);
    EXPECT_EQ(map->occluders->occluders.Count(), 2u);
    MapDataDestroy(map);
  }
  CLogCapture log;
  MapOccludersToggleRendering(nullptr);
  EXPECT_EQ(log.Take(), std::vector<std::string>{
                            "Occlusion plane rendering is only enabled for Dev. build versions."});
  // The toggle turns nothing on, so the occluders add no models.
  MapOccluders* set = MapOccludersCreate();
  TArray<HHandle> models(4);
  MapOccludersCollectModels(set, &models);
  EXPECT_FALSE(set->rendering);
  EXPECT_EQ(models.Count(), 0u);
  MapOccludersDestroy(set);
}

}  // namespace

}  // namespace mapoccluders_test
