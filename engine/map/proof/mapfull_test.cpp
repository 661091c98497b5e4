// The full generated map through the game's own pipeline: bloated by the
// download path into stream 1 (the same bytes every time), created as the
// current map, and a 1,000-frame run along the camera path whose pass and
// model counts must equal the checked-in table (testdata/fullmap_frames.txt;
// QV_GPU_WRITE_GOLDEN=1 rewrites it, as it does the pictures).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/map/mapint.h"
#include "engine/map/maptest_util.h"
#include "engine/map/proof/mapfull_test_util.h"
#include "engine/map/terrain/trncrack_test_util.h"

namespace MapFull {
namespace mapfull_test {
namespace {

constexpr u32 kWidth = 64, kHeight = 48;

using FullMapTest = CFullMapTest;

TEST_F(FullMapTest, IsBloatedIdenticallyAndLoadedWithEveryKind) {
  if (!SetUpFullMap(kWidth, kHeight))
    return;
  // The tile textures named by disk paths are converted on every load; any
  // other line would be a fault of the map.
  for (const std::string& line : loadLog)
    EXPECT_EQ(line.rfind("Bloating terrain texture: '/game/full/", 0), 0u) << line;
  auto id = [](u32 kind, u32 type) { return MapChunkId(kind, type, MAP_STAGE_BLOAT); };
  const u32 D = MAP_CHUNK_TYPE_DATA, N = MAP_CHUNK_TYPE_DEPENDENCIES;
  const std::vector<u32> expected = {
      id(MAP_CHUNKID_HEADER, D),      id(MAP_CHUNKID_MAP_PARAMETERS, D),
      id(MAP_CHUNKID_PROPS, D),       id(MAP_CHUNKID_PROPS, N),
      id(MAP_CHUNKID_ZONES, D),       id(MAP_CHUNKID_ZONES, N),
      id(MAP_CHUNKID_COLLISION, D),   id(MAP_CHUNKID_TERRAIN, D),
      id(MAP_CHUNKID_TERRAIN, N),     id(MAP_CHUNKID_WATER, D),
      id(MAP_CHUNKID_WATER, N),       id(MAP_CHUNKID_PATH, D),
      id(MAP_CHUNKID_ENVIRONMENT, D), id(MAP_CHUNKID_ENVIRONMENT, N)};
  EXPECT_EQ(MapTest::ChunkIds(bloatedImage), expected);
  EXPECT_EQ(MapTest::BloatImage(stripped, FILE_ID), bloatedImage) << "a second bloat differs";

  const MapContext* map = MapGetContext();
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map->terrain, nullptr);
  EXPECT_EQ(map->terrain->dims.x, CELLS);
  ASSERT_NE(map->props, nullptr);
  EXPECT_EQ(PropGetCount(map->props), PROP_COUNT);
  ASSERT_NE(map->zones, nullptr);
  EXPECT_NE(map->environment, nullptr);
  EXPECT_NE(map->water, nullptr);
  ASSERT_NE(map->path, nullptr);
  EXPECT_TRUE(MapIsPathInSync());
  // The terrain answers the generated heights (within the height codes'
  // rounding), and the path map goes round the wall at y = 9000.
  const float places[3][2] = {{3000.0f, 3000.0f}, {9100.0f, 2000.0f}, {6144.0f, 6144.0f}};
  for (const auto& at : places) {
    const float altitude = MapGetAltitude({at[0], at[1], 0, 0}, 0.0f);
    EXPECT_NEAR(-altitude, Altitude(at[0], at[1]), 12.0f) << at[0] << ", " << at[1];
  }
  MapPathPoint points[32];
  u32 count = 0;
  MapFindPathPoints({8500.0f, 8000.0f, 0, 0}, {8500.0f, 10000.0f, 0, 0}, 0.0f, 32, &count, points);
  ASSERT_GE(count, 2u);
  bool round = false;
  for (u32 i = 0; i < count; ++i)
    round = round || points[i].x < 7000.0f || points[i].x > 10000.0f;
  EXPECT_TRUE(round) << "the path passes an end of the wall";
}

// Per 50 frames: the frames whose main pass asked for the water's
// reflection and the models of the main pass by render group.
struct Segment {
  u32 reflection = 0;
  u32 byGroup[16] = {};
};

std::string TableOf(const std::vector<Segment>& segments, u32 framesPerSegment) {
  std::ostringstream out;
  out << "# frames: frames with the reflection pass, then main-pass models summed per render group\n";
  for (size_t s = 0; s < segments.size(); ++s) {
    out << s * framesPerSegment << "-" << (s + 1) * framesPerSegment - 1 << ": reflection "
        << segments[s].reflection;
    for (u32 g = 0; g < 16; ++g)
      if (segments[s].byGroup[g])
        out << " g" << g << "=" << segments[s].byGroup[g];
    out << "\n";
  }
  return out.str();
}

// The camera path over the whole map, drawn each frame: the terrain never
// cracks, and what the passes collect is the table's.
TEST_F(FullMapTest, ThousandFramesAlongTheCameraPathMatchTheTable) {
  if (!SetUpFullMap(kWidth, kHeight))
    return;
  constexpr u32 kFrames = 1000, kPerSegment = 50;
  std::vector<Segment> segments(kFrames / kPerSegment);
  u32 withProps = 0, withCover = 0;
  for (u32 f = 0; f < kFrames; ++f) {
    float eye[3], target[3];
    CameraAt(f, kFrames, eye, target);
    const FrameCounts counts = Frame(eye, target, 1.0f / 30);
    Draw(kWidth, kHeight);
    const std::vector<std::string> cracks = ITerrain::FindCracks(MapGetContext()->terrain, true);
    ASSERT_TRUE(cracks.empty()) << "frame " << f << ": " << cracks[0];
    Segment& s = segments[f / kPerSegment];
    s.reflection += counts.reflection;
    for (u32 g = 0; g < 16; ++g)
      s.byGroup[g] += counts.byGroup[g];
    withProps += counts.byGroup[3] != 0;
    withCover += counts.byGroup[8] != 0;
  }
  EXPECT_GT(withProps, kFrames / 2) << "props are drawn along most of the path";
  EXPECT_GT(withCover, 0u) << "the path passes the meadow";

  const std::string table = TableOf(segments, kPerSegment);
  const std::string path = std::string(QV_TESTDATA_DIR) + "/fullmap_frames.txt";
  std::ifstream in(path);
  std::stringstream expected;
  expected << in.rdbuf();
  if (expected.str() == table)
    return;
  const char* write = std::getenv("QV_GPU_WRITE_GOLDEN");
  if (write && std::string(write) == "1") {
    std::ofstream(path) << table;
    GTEST_SKIP() << "wrote " << path;
  }
  EXPECT_EQ(table, expected.str()) << "the counts differ from " << path
                                   << " (QV_GPU_WRITE_GOLDEN=1 rewrites it)";
}

}  // namespace
}  // namespace mapfull_test
}  // namespace MapFull
