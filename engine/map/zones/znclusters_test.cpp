// Level-0 ground cover as clusters: the cluster resources (entries, atlas)
// of a generated zone, the clusters of the level-0 window with their
// terrain offsets and material choice, the light-texture transform, the
// wind constant, determinism after the view moves away and back, and a
// patch of grass drawn by the software device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/handle.h"
#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/grddi.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmatconst.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtest_util.h"
#include "engine/gr/grtexdata.h"
#include "engine/gr/grtrans.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/zones/znint.h"
#include "tools/mapwrite/zonewrite.h"

namespace znclusters_test {

namespace {

using namespace IZones;

const float MAP_RECT[4] = {-6144.0f, -6144.0f, 6144.0f, 6144.0f};

// A zones object over a flat terrain (ground at z = -100) with one square
// zone of a level-0 layer of two models, "a.mdl" listed with a 64 x 64
// texture (size code 6) and "b.mdl" with 32 x 32 (code 4). Neither file
// exists, so both are drawn as white cards.
struct Fixture {
  explicit Fixture(float half = 3000.0f, float density = 1.0f, const float* rect = MAP_RECT) {
    MapWriteZoneValues v;
    MapWriteZoneLayer layer{0, 5.0f, 30.0f, density, 0.0f, 4,
                            {{0.5f, 0, u"a.mdl"}, {1.0f, 0, u"b.mdl"}}};
    v.defs.push_back({1, u"", {layer}});
    v.clusters = {{0, 6}, {1, 4}};
    v.zones.push_back({1, 3, 32768, 0, {{-half, -half}, {-half, half}, {half, half}, {half, -half}},
                       0, {}});
    TArray<u8> bloated;
    const MapBytes stripped = MapWriteZones(v);
    EXPECT_TRUE(ZnBloat(rect, 0, u32(stripped.size()), stripped.data(), &bloated));
    for (const std::u16string& name : MapWriteZoneNames(v))
      names += name + u'\0';
    names += u'\0';
    zones = ZnImport(rect, 0, bloated.Count(), bloated.Ptr(), names.c_str());
    terrain = ITerrain::TrnCreate({rect[0], rect[1], rect[2], rect[3]}, 0);
    ZnSetTerrain(zones, terrain);
  }
  ~Fixture() {
    ZnDestroy(zones);
    ITerrain::TrnDestroy(terrain);
  }
  CPlacementMap& Map() const { return *zones->placement; }
  void Look(float x, float y) {
    const float camera[3] = {x, y, -500.0f};
    const float focus[3] = {x, y + 100.0f, -100.0f};
    ZnUpdate(zones, camera, focus);
  }
  // Every 4 x 4 cell meeting level 0's window: its first chunk and its record.
  struct Cell {
    s32 x0, y0;
    const Cluster* cluster;
  };
  std::vector<Cell> Cells() const {
    std::vector<Cell> out;
    ForEachClusterCell(Map().Level(0).active,
                       [&](s32 x, s32 y) { out.push_back({x, y, &Map().ClusterRecord(x, y)}); });
    return out;
  }
  // What the cells hold, for comparing two moments.
  std::vector<std::vector<float>> Summary() const {
    std::vector<std::vector<float>> out;
    for (const Cell& c : Cells())
      out.push_back({float(c.x0), float(c.y0), c.cluster->model ? 1.0f : 0.0f,
                     c.cluster->centre[0], c.cluster->centre[1], c.cluster->height,
                     c.cluster->texOffset[0], c.cluster->texOffset[1], float(c.cluster->flags)});
    return out;
  }
  // Whether any placement of the cell has a cluster model number.
  bool Listed(s32 x0, s32 y0) const {
    for (s32 y = y0; y < y0 + 4; ++y)
      for (s32 x = x0; x < x0 + 4; ++x) {
        const Placement* first;
        u32 filled;
        const u32 count = Map().GetChunk(0, x, y, &first, &filled);
        for (u32 i = 0; i < count; ++i)
          if (first[i].cluster)
            return true;
      }
    return false;
  }
  // Gives every terrain chunk a light texture.
  void LightTheTerrain() {
    for (u32 cy = 0; cy < terrain->dims.y / 32; ++cy)
      for (u32 cx = 0; cx < terrain->dims.x / 32; ++cx) {
        ITerrain::CChunk* chunk = terrain->chunks.GetOrCreateChunk({cx, cy});
        const Coord2u dims{8, 8};
        u8** bits = GrImageAlloc(GR_FORMAT_DXT5, dims, 1, nullptr);
        std::memset(bits[0], 0, 64);
        chunk->aux = GrTextureCreate(bits, GR_FORMAT_DXT5, dims, 1, GR_TEXTURE_TRANSFER_OWNERSHIP);
        chunk->builtTexLevel = 0;
      }
  }
  std::u16string names;
  MapZones* zones = nullptr;
  ITerrain::CTerrain* terrain = nullptr;
};

// The DXT3 block at (bx, by) of the atlas's first level.
std::vector<u8> AtlasBlock(HHandle atlas, u32 bx, u32 by) {
  CIGrTexture* wrapper = IGrTextureFromHandle(atlas);
  auto* data = static_cast<CIGrTexture2dData*>(wrapper->m_data);
  data->Update();
  GrPixelFormat format;
  Coord2u dims;
  const u8* bits = data->GetLevel(0, &format, &dims);
  EXPECT_EQ(format, GR_FORMAT_DXT3);
  if (!bits)
    return {};
  const u8* block = bits + (size_t(by) * (dims.x / 4) + bx) * 16;
  return std::vector<u8>(block, block + 16);
}

TEST(ZnClusters, ResourcesPackEachModelsTextureIntoTheAtlas) {
  Fixture f;
  ASSERT_NE(f.zones, nullptr);
  const CPlacementMap& map = f.Map();
  const std::vector<ClusterEntry>& entries = map.ClusterEntries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].geoset, nullptr);
  // 64 x 64 at the corner, 32 x 32 beside it: a 128 x 64 atlas.
  struct Expected {
    float rowX[3], rowY[3];
  };
  const Expected expected[2] = {{{0.5f, 0, 0}, {0, 1, 0}}, {{0.25f, 0, 0.5f}, {0, 0.5f, 0}}};
  for (u32 k = 0; k < 2; ++k) {
    const ClusterEntry& e = entries[k + 1];
    EXPECT_NE(e.geoset, nullptr) << k;
    EXPECT_EQ(std::vector<float>(e.rowX, e.rowX + 3),
              std::vector<float>(expected[k].rowX, expected[k].rowX + 3))
        << k;
    EXPECT_EQ(std::vector<float>(e.rowY, e.rowY + 3),
              std::vector<float>(expected[k].rowY, expected[k].rowY + 3))
        << k;
    EXPECT_EQ(e.flags, 0u) << "a white card does not sway";
  }
  ASSERT_NE(map.ClusterAtlas(), nullptr);
  // The cards' textures are opaque white in their blocks; the rest of the
  // blank atlas is transparent black.
  const std::vector<u8> white = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0xFF, 0xFF, 0,    0,    0,    0,    0,    0};
  const std::vector<u8> clear(16, 0);
  struct Block {
    u32 bx, by;
    bool white;
  };
  const Block blocks[] = {{0, 0, true},  {15, 15, true}, {16, 0, true},
                          {23, 7, true}, {24, 0, false}, {16, 8, false}, {31, 15, false}};
  for (const Block& b : blocks)
    EXPECT_EQ(AtlasBlock(map.ClusterAtlas(), b.bx, b.by), b.white ? white : clear)
        << b.bx << ", " << b.by;
}

TEST(ZnClusters, NoLevelZeroModelsMeansNoAtlas) {
  // Definitions without a level-0 layer: no cluster models at all.
  MapWriteZoneValues v;
  v.defs.push_back({1, u"", {{0, 12.0f, 0.0f, 1.0f, 0.0f, 4, {{1.0f, 0, u"bush.mdl"}}}}});
  v.zones.push_back({1, 3, 32768, 0, {{-100, -100}, {-100, 100}, {100, 100}, {100, -100}}, 0, {}});
  TArray<u8> bloated;
  const MapBytes stripped = MapWriteZones(v);
  ASSERT_TRUE(ZnBloat(MAP_RECT, 0, u32(stripped.size()), stripped.data(), &bloated));
  std::u16string names = u"bush.mdl";
  names += u'\0';
  names += u'\0';
  MapZones* zones = ZnImport(MAP_RECT, 0, bloated.Count(), bloated.Ptr(), names.c_str());
  ASSERT_NE(zones, nullptr);
  EXPECT_EQ(zones->placement->ClusterAtlas(), nullptr);
  EXPECT_TRUE(zones->placement->ClusterEntries().empty());
  ZnDestroy(zones);
}

TEST(ZnClusters, CellsWithListedPlacementsGetAModelPlacedOnTheirTerrainChunk) {
  Fixture f;
  f.Look(10.0f, 10.0f);
  u32 built = 0;
  for (const Fixture::Cell& c : f.Cells()) {
    const bool listed = f.Listed(c.x0, c.y0);
    EXPECT_EQ(c.cluster->model != nullptr, listed) << c.x0 << ", " << c.y0;
    if (!listed)
      continue;
    ++built;
    EXPECT_EQ(c.cluster->centre[0], 96.0f * float(c.x0) + 192.0f);
    EXPECT_EQ(c.cluster->centre[1], 96.0f * float(c.y0) + 192.0f);
    EXPECT_EQ(c.cluster->height, -100.0f) << "the mean height on flat ground";
    EXPECT_EQ(c.cluster->opacity, 255);
    // No device: the fixed-function material, nothing blended in.
    EXPECT_EQ(c.cluster->flags, 0);
  }
  EXPECT_GT(built, 10u);
  // The terrain chunk's lower-left corner in level-0 chunks (the map's
  // level-0 rectangle is -64 .. 64 both ways), negated, in world units.
  struct Case {
    s32 x0, y0;
    float offset[2];
  };
  const Case cases[] = {
      {0, 0, {0.0f, 0.0f}},
      {-8, -8, {3072.0f, 3072.0f}},
      {-16, 4, {3072.0f, 0.0f}},
      {12, -4, {0.0f, 3072.0f}},
  };
  for (const Case& c : cases) {
    const Cluster& cluster = f.Map().ClusterRecord(c.x0, c.y0);
    ASSERT_NE(cluster.model, nullptr) << c.x0 << ", " << c.y0;
    EXPECT_EQ(cluster.texOffset[0], c.offset[0]) << c.x0 << ", " << c.y0;
    EXPECT_EQ(cluster.texOffset[1], c.offset[1]) << c.x0 << ", " << c.y0;
  }
}

TEST(ZnClusters, CellsWithoutClusterModelsStayEmpty) {
  // A zone smaller than one chunk: every other cell has no placements.
  Fixture f(20.0f);
  f.Look(10.0f, 10.0f);
  u32 built = 0;
  for (const Fixture::Cell& c : f.Cells())
    built += c.cluster->model != nullptr;
  EXPECT_EQ(built, u32(f.Listed(0, 0) || f.Listed(-4, 0) || f.Listed(0, -4) || f.Listed(-4, -4)));
}

TEST(ZnClusters, ClustersAreTheSameAfterTheViewMovesAwayAndBack) {
  Fixture f;
  f.Look(10.0f, 10.0f);
  const auto before = f.Summary();
  f.Look(5000.0f, -4000.0f);
  f.Look(10.0f, 10.0f);
  EXPECT_EQ(f.Summary(), before);
}

// Near a map edge that is not a multiple of four chunks (level-0 columns
// from -62, rows up to 62) the window is clipped by the edge: the cells
// there are grouped as everywhere else, whether the window was built there
// at once or walked there chunk strip by chunk strip from far away.
TEST(ZnClusters, CellsAtAnUnevenMapEdgeAreGroupedAlikeHoweverTheViewArrives) {
  const float uneven[4] = {-6000.0f, -6000.0f, 6000.0f, 6000.0f};
  struct Case {
    float x, y;    // the place near the edge
    float dx, dy;  // the walk back towards it, from 20 steps away
  };
  const Case cases[] = {
      {-4600.0f, 10.0f, -384.0f, 0.0f},   // the west edge, walked from the east
      {10.0f, 4600.0f, 0.0f, 384.0f},     // the north edge, walked from the south
      {-5900.0f, 5900.0f, -200.0f, 200.0f},  // the corner, diagonally
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    Fixture fresh(6000.0f, 1.0f, uneven);
    fresh.Look(c.x, c.y);
    const auto expected = fresh.Summary();
    u32 built = 0;
    for (const Fixture::Cell& cell : fresh.Cells()) {
      if (!cell.cluster->model)
        continue;
      ++built;
      EXPECT_EQ(cell.cluster->centre[0], 96.0f * float(cell.x0) + 192.0f);
      EXPECT_EQ(cell.cluster->centre[1], 96.0f * float(cell.y0) + 192.0f);
      // A cell over the edge takes the light texture of the terrain chunk
      // inside it: the one whose west edge is column -62, or whose lower
      // edge is row 30 (its upper edge the map's, row 62).
      if (cell.x0 < -62) {
        EXPECT_EQ(cell.cluster->texOffset[0], 96.0f * 62.0f) << cell.x0 << ", " << cell.y0;
      }
      if (cell.y0 + 4 > 62) {
        EXPECT_EQ(cell.cluster->texOffset[1], -96.0f * 30.0f) << cell.x0 << ", " << cell.y0;
      }
    }
    EXPECT_GT(built, 10u);

    Fixture walked(6000.0f, 1.0f, uneven);
    walked.Look(c.x, c.y);
    for (int step = 20; step >= 0; --step)
      walked.Look(c.x - c.dx * float(step), c.y - c.dy * float(step));
    EXPECT_EQ(walked.Summary(), expected);
  }
}

// Walking east from the map's west edge rebuilds cells that the window's
// clipped edge had already built: on a map whose edge is not a multiple of
// four level-0 chunks every rebuild must release the model it replaces.
TEST(ZnClusters, RebuildingACellNearTheMapEdgeKeepsNoOldModel) {
  const float uneven[4] = {-6000.0f, -6000.0f, 6000.0f, 6000.0f};
  for (const float* rect : {MAP_RECT, uneven}) {
    SCOPED_TRACE(rect[0]);
    const u32 before = HandleGetAllocCount();
    {
      Fixture f(6000.0f, 1.0f, rect);
      for (const float x : {-5800.0f, -5400.0f, -5000.0f, -4600.0f})
        f.Look(x, 10.0f);
    }
    EXPECT_EQ(HandleGetAllocCount(), before);
  }
}

class ZnClusterDeviceTest : public GrDeviceTest {
 protected:
  void SetCaps(u32 caps) {
    GrDeviceSetMode(device, GR_MODE_WINDOWED);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_CAPS, caps);
  }
  // A shader constant as the device holds it (zeros when never set).
  std::vector<float> Constant(const char* name) {
    const u32 id = GrMaterialConstRegister1(name);
    u32 count = 0;
    const float* values = nullptr;
    DdiDeviceGetShaderConstants(deviceId, &count, &values);
    if (count < id + 1)
      return {0, 0, 0, 0};
    return std::vector<float>(values + 4 * id, values + 4 * id + 4);
  }
};

TEST_F(ZnClusterDeviceTest, MaterialFollowsTheDeviceAndTheFirstValidation) {
  constexpr u32 SHADERS = 0x8000 | 0x800000, PROGRAMS = 0x200;
  struct Case {
    const char* name;
    u32 caps;
    bool lit;        // the terrain has light textures
    bool validates;  // the device accepts the program material
    u8 flags;
    u32 shaderState;
  };
  const Case cases[] = {
      {"no shaders", 0, true, true, 0, ZONE_SHADER_TRY},
      {"half the shader bits", 0x8000 | PROGRAMS, true, true, 0, ZONE_SHADER_TRY},
      {"material data", SHADERS, true, true, CLUSTER_FLAG_MULTITEXTURED, ZONE_SHADER_TRY},
      {"no light texture", SHADERS | PROGRAMS, false, true, 0, ZONE_SHADER_TRY},
      {"programs", SHADERS | PROGRAMS, true, true, CLUSTER_FLAG_MULTITEXTURED, ZONE_SHADER_VALID},
      {"programs refused", SHADERS | PROGRAMS, true, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetCaps(c.caps);
    recorder.SetResult(DDI_CMD_VALIDATE_SHADER, c.validates ? 0 : DDI_RESULT_FAILED);
    Fixture f;
    if (c.lit)
      f.LightTheTerrain();
    f.Look(10.0f, 10.0f);
    u32 built = 0;
    for (const Fixture::Cell& cell : f.Cells()) {
      if (!cell.cluster->model)
        continue;
      ++built;
      EXPECT_EQ(cell.cluster->flags, c.flags) << cell.x0 << ", " << cell.y0;
    }
    EXPECT_GT(built, 0u);
    EXPECT_EQ(f.Map().ShaderState(), c.shaderState);
    if (c.shaderState == ZONE_SHADER_VALID) {
      EXPECT_EQ(Constant("znConst1"), (std::vector<float>{6.2831855f, -3.1415927f, 1.0f, -0.5f}));
    }
  }
}

TEST_F(ZnClusterDeviceTest, LightTextureTransformMapsTheTerrainChunkToTheUnitSquare) {
  SetCaps(0x8000 | 0x800000);
  Fixture f;
  f.LightTheTerrain();
  f.Look(10.0f, 10.0f);
  const Cluster& cluster = f.Map().ClusterRecord(-8, -8);
  ASSERT_NE(cluster.model, nullptr);
  ASSERT_TRUE(cluster.flags & CLUSTER_FLAG_MULTITEXTURED);
  // With an identity view the transform maps world positions: the terrain
  // chunk from (-3072, -3072) to (0, 0) holds the cell, its north-west
  // corner at (0, 0) and its south-east corner at (1, 1).
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  f.Map().SetClusterTextureTransform(&cluster);
  struct Case {
    Coord3f world;
    float u, v;
  };
  const Case cases[] = {{{-3072, 0, -100}, 0, 0},
                        {{0, -3072, -100}, 1, 1},
                        {{-1536, -768, 0}, 0.5f, 0.25f}};
  for (const Case& c : cases) {
    Coord3f p = c.world;
    GrTransformPoints(GR_TRANSFORM_TEXTURE, false, 1, &p);
    EXPECT_NEAR(p.x, c.u, 1e-5f) << c.world.x << ", " << c.world.y;
    EXPECT_NEAR(p.y, c.v, 1e-5f) << c.world.x << ", " << c.world.y;
  }
}

TEST_F(ZnClusterDeviceTest, WindAdvancesThePhaseOfTheSwayConstant) {
  Fixture f;
  f.Look(10.0f, 10.0f);
  // Nothing is visible without a map's visibility data; the wind advances
  // every frame all the same.
  TArray<HHandle> models(8);
  struct Step {
    float dt, wind, phase;
  };
  const Step steps[] = {{0.5f, 2.0f, 1.0f}, {1.0f, 5.0f, 6.0f}, {0.25f, 2.0f, 0.216814f}};
  for (const Step& s : steps) {
    ZnRender(f.zones, 0, s.dt, s.wind, 1, &models);
    EXPECT_NEAR(f.Map().WindPhase(), s.phase, 1e-5f);
    const std::vector<float> afs = Constant("znAfs");
    EXPECT_EQ(afs[0], 16.0f);
    EXPECT_EQ(afs[1], 0.2f);
    EXPECT_NEAR(afs[3], s.phase, 1e-5f);
  }
}

// A patch of grass under a camera looking down at it, drawn by the
// software device; the picture is in testdata/ (see the map README for
// rewriting it).
class ZnClusterDrawTest : public DxCoreTest {};

TEST_F(ZnClusterDrawTest, APatchOfWhiteCards) {
  constexpr u32 kSide = 64;
  if (!SetUpDevice(kSide, kSide) || IsSkipped())
    return;
  Fixture f(150.0f, 0.5f);
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.0f, 20000.0f, GR_PERSPECTIVE_HORIZONTAL);
  const Coord3f eye{0, -500, -400}, target{0, 0, -100}, up{0, 0, -1};
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, up);
  f.Look(0.0f, 0.0f);
  std::vector<HHandle> models;
  for (const Fixture::Cell& c : f.Cells())
    if (c.cluster->model)
      models.push_back(c.cluster->model);
  ASSERT_FALSE(models.empty());
  std::vector<u32> pixels(kSide * kSide);
  for (int frame = 0; frame < 2; ++frame) {
    for (HHandle model : models)
      GrModelSetTransform(model);
    GrDeviceClear(device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, 0xFF203020);
    GrDeviceRenderModels(device, u32(models.size()), models.data(), 0);
    EXPECT_TRUE(GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB_8888, {kSide, kSide}, pixels.data()));
    GrDeviceEndFrame(device);
  }
  DxExpectGolden(pixels, kSide, kSide, "grass_clusters");
}

}  // namespace

namespace {

// A geoset of `count` vertices in one group (a strip of degenerate
// triangles): what a large cluster model file gives.
HHandle LargeGeoset(u32 count) {
  struct Vertex {
    float position[3], normal[3], uv[2];
  };
  std::vector<Vertex> vertices(count, Vertex{{0, 0, 0}, {0, 0, -1}, {0, 0}});
  std::vector<u16> indices;
  for (u32 i = 0; i + 2 < count; i += 3)
    indices.insert(indices.end(), {u16(i), u16(i + 1), u16(i + 2)});
  return GrGeosetCreate(count, GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORD0,
                        vertices.data(), u32(indices.size()), indices.data(), 0);
}

}  // namespace

TEST(ZnClusters, ACellOfLargeModelsKeepsWithinSixteenBitIndices) {
  // 80 placements of a 1,000-vertex model would need 80,000 vertices in one
  // model: the cell takes what fits.
  Fixture f;
  auto& entries = const_cast<std::vector<ClusterEntry>&>(f.Map().ClusterEntries());
  for (ClusterEntry& e : entries) {
    if (!e.geoset)
      continue;
    HandleClose(e.geoset);
    e.geoset = LargeGeoset(1000);
  }
  f.Look(10.0f, 10.0f);
  u32 built = 0;
  for (const Fixture::Cell& c : f.Cells()) {
    if (!f.Listed(c.x0, c.y0))
      continue;
    EXPECT_NE(c.cluster->model, nullptr) << c.x0 << ", " << c.y0;
    ++built;
  }
  EXPECT_GT(built, 0u);
}

}  // namespace znclusters_test
