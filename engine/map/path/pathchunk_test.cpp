// The Path and PathEngine chunks through the map pipeline: a generated map
// bloated (twice, identically) and loaded with its path map and mesh, and
// damaged chunks refused with their log lines, the cache re-bloated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <memory>

#include "base/rtl/bytes.h"
#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "base/rtl/propctx.h"
#include "engine/map/map.h"
#include "engine/map/maptest_util.h"
#include "engine/map/path/path.h"
#include "engine/map/path/pathint.h"
#include "engine/map/pathengine/navmesh.h"
#include "engine/map/props/proptest_util.h"
#include "engine/map/terrain/terrain.h"
#include "engine/model/mdltest_draw.h"
#include "engine/model/mdltest_fixture.h"
#include "tools/mapwrite/pathwrite.h"
#include "tools/mapwrite/propwrite.h"
#include "tools/mapwrite/terrainwrite.h"

namespace pathchunk_test {

namespace {

using namespace MapTest;

constexpr u32 FILE_ID = 0x10;
const u32 PATH_BLOATED = MapChunkId(MAP_CHUNKID_PATH, MAP_CHUNK_TYPE_DATA, MAP_STAGE_BLOAT);
const u32 MESH_BLOATED = MapChunkId(MAP_CHUNKID_PATHENGINE, MAP_CHUNK_TYPE_DATA, MAP_STAGE_BLOAT);

struct PathMap {
  bool terrain = true;
  MapBytes pathSource = MapWritePathSource({});
  MapBytes mesh;
  // A wall across the map from the west edge to x = 3000, at y = 0.
  std::vector<std::vector<MapWriteCollPoint>> collision{{{-3072, 0, 0}, {3000, 0, 0}}};
  // The path build reads the props: a map without any carries an empty
  // Props chunk.
  bool withProps = true;
  MapWritePropsStrippedValues props;
  std::vector<std::u16string> propNames;
};

MapBytes Stripped(const PathMap& p) {
  const SmallMap m;
  CMapFileWriter w;
  w.AddChunk(MAP_CHUNKID_HEADER, MAP_STAGE_STRIP, MapWriteHeader());
  w.AddChunk(MAP_CHUNKID_MAP_PARAMETERS, MAP_STAGE_STRIP, MapWriteParams(m.params, IdName(FILE_ID)));
  w.AddChunk(MAP_CHUNKID_COLLISION, MAP_STAGE_STRIP, MapWriteCollision(p.collision));
  if (p.terrain)
    w.AddChunk(MAP_CHUNKID_TERRAIN, MAP_STAGE_STRIP, SmallMapFlatTerrain());
  if (p.withProps) {
    w.AddChunk(MAP_CHUNKID_PROPS, MAP_STAGE_STRIP, MapWritePropsStripped(p.props));
    if (!p.propNames.empty())
      w.AddDependencies(MAP_CHUNKID_PROPS, MAP_STAGE_STRIP, p.propNames);
  }
  if (!p.pathSource.empty())
    w.AddChunk(MAP_CHUNKID_PATH, MAP_STAGE_STRIP, p.pathSource);
  if (!p.mesh.empty())
    w.AddChunk(MAP_CHUNKID_PATHENGINE, MAP_STAGE_STRIP, p.mesh);
  return w.Image();
}

MapBytes Mesh() {
  return SmallMapMesh();
}

// The bytes of one chunk of a container image.
MapBytes ChunkOf(const MapBytes& image, u32 id, size_t* offset = nullptr) {
  size_t at = 5;
  while (at + 8 <= image.size()) {
    const u32 size = ByteGet32(image.data() + at + 4);
    if (ByteGet32(image.data() + at) == id) {
      if (offset)
        *offset = at + 8;
      return MapBytes(image.begin() + long(at) + 8, image.begin() + long(at + 8 + size));
    }
    at += 8 + size;
  }
  return {};
}

TEST(MapPathChunk, GeneratedMapIsBloatedTwiceIdenticallyAndLoaded) {
  PathMap p;
  p.mesh = Mesh();
  ASSERT_FALSE(p.mesh.empty());
  bool ok = false;
  const MapBytes bloated = BloatImage(Stripped(p), FILE_ID, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(BloatImage(Stripped(p), FILE_ID), bloated) << "two bloats differ";
  const std::vector<u32> ids = ChunkIds(bloated);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), PATH_BLOATED), 1);
  EXPECT_EQ(ChunkOf(bloated, MESH_BLOATED), p.mesh) << "the mesh is copied unchanged";
  EXPECT_EQ(ByteGet32(ChunkOf(bloated, PATH_BLOATED).data()), PATH_MAGIC);

  CLogCapture log;
  MapContext* map = LoadImage(bloated, FILE_ID);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(log.Take(), std::vector<std::string>{});
  ASSERT_NE(map->path, nullptr);
  EXPECT_TRUE(PathIsInSync(map->path));
  EXPECT_GT(PathGetTrapCount(map->path), 0u);
  // The collision wall blocks the way north; the path goes round its east
  // end.
  MapPathPoint points[16];
  u32 count = 0;
  PathFind(map->path, {0.0f, -1000.0f, 0, 0}, {0.0f, 1000.0f, 0, 0}, 0.0f, 16, &count, points);
  ASSERT_GE(count, 2u);
  EXPECT_GT(points[0].x, 3000.0f);
  ASSERT_NE(map->pathEngine, nullptr);
  EXPECT_TRUE(PeIsLoaded(map->pathEngine));
  float altitude = 0.0f;
  EXPECT_TRUE(PeQueryAltitude(map->pathEngine, {500.0f, 500.0f, 0, 0}, &altitude));
  EXPECT_NEAR(altitude, -50.0f, 8.0f);
  MapDataDestroy(map);
}

TEST(MapPathChunk, MapsWithoutPathChunksGetAnEmptyPathMapAndNoMesh) {
  PathMap p;
  p.pathSource.clear();
  const MapBytes bloated = BloatImage(Stripped(p), FILE_ID);
  ASSERT_FALSE(bloated.empty());
  EXPECT_TRUE(ChunkOf(bloated, PATH_BLOATED).empty());
  MapContext* map = LoadImage(bloated, FILE_ID);
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map->path, nullptr);
  EXPECT_EQ(PathGetTrapCount(map->path), 0u);
  EXPECT_FALSE(PeIsLoaded(map->pathEngine));
  MapDataDestroy(map);
}

TEST(MapPathChunk, DamagedChunksFailTheBloatOrTheLoad) {
  PathMap p;
  p.mesh = Mesh();
  const MapBytes bloated = BloatImage(Stripped(p), FILE_ID);
  ASSERT_FALSE(bloated.empty());
  size_t pathAt = 0, meshAt = 0;
  ChunkOf(bloated, PATH_BLOATED, &pathAt);
  ChunkOf(bloated, MESH_BLOATED, &meshAt);

  struct LoadCase {
    const char* what;
    size_t at;
    std::vector<std::string> lines;
  } loads[] = {
      {"path map", pathAt,
       {"Path: corrupt chunk (magic)", "Map '0x000010' corrupt chunk 'Path Bloated Data'"}},
      {"mesh", meshAt,
       {"PathEngine: corrupt chunk (header)",
        "Map '0x000010' corrupt chunk 'PathEngine Bloated Data'"}},
  };
  for (const LoadCase& c : loads) {
    MapBytes bad = bloated;
    bad[c.at] ^= 0x5A;
    CLogCapture log;
    EXPECT_EQ(LoadImage(bad, FILE_ID), nullptr) << c.what;
    EXPECT_EQ(log.Take(), c.lines) << c.what;
  }

  PathMap badSource;
  badSource.pathSource[8] = 0;  // no subdivision
  PathMap noTerrain;
  noTerrain.terrain = false;
  PathMap noProps;
  noProps.withProps = false;
  struct BloatCase {
    const char* what;
    PathMap map;
    std::vector<std::string> lines;
  } bloats[] = {
      {"source data", badSource,
       {"Path: source data do not read (subdivision)",
        "Map '0x000010' corrupt chunk 'Path Stripped Data'"}},
      {"no terrain to stand on", noTerrain, {"Map '0x000010' corrupt chunk 'Path Stripped Data'"}},
      {"no Props chunk", noProps, {"Map '0x000010' corrupt chunk 'Path Stripped Data'"}},
  };
  for (const BloatCase& c : bloats) {
    CLogCapture log;
    bool ok = true;
    EXPECT_TRUE(BloatImage(Stripped(c.map), FILE_ID, &ok).empty()) << c.what;
    EXPECT_FALSE(ok) << c.what;
    EXPECT_EQ(log.Take(), c.lines) << c.what;
  }
}

// A data archive in memory holding the map's two streams.
class MapArchive {
 public:
  MapArchive() {
    u32 error = 0;
    m_archive = FileOpenArchive(u"/game/Qv.dat", FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    EXPECT_NE(m_archive, nullptr);
    FileSetDefaultArchive(m_archive);
  }
  ~MapArchive() {
    HandleClose(m_archive);
    m_io->RunAll();
  }
  // Replaces the map file by the given streams (an empty one is left out).
  void Store(const MapBytes& stripped, const MapBytes& bloated) {
    FileDeleteId(m_archive, FILE_ID);
    m_io->RunAll();
    for (u8 stream : {0, 1}) {
      const MapBytes& data = stream ? bloated : stripped;
      if (data.empty())
        continue;
      HFile file = FileOpenArchiveId(m_archive, FILE_ID, stream, FILE_OPEN_WRITE, nullptr);
      ASSERT_NE(file, nullptr);
      EXPECT_TRUE(FileWrite(file, data.data(), u32(data.size())));
      HandleClose(file);
      m_io->RunAll();
    }
  }

 private:
  std::unique_ptr<ExeIoTest::CTestIo> m_io = std::make_unique<ExeIoTest::CTestIo>();
  HArchive m_archive = nullptr;
};

// A damaged path map in the cache: the map is bloated again from the
// original and loads.
TEST(MapPathChunk, DamagedCacheIsReBloatedFromTheOriginal) {
  MapArchive archive;
  const MapBytes stripped = Stripped(PathMap{});
  MapBytes cache = BloatImage(stripped, FILE_ID);
  size_t pathAt = 0;
  ChunkOf(cache, PATH_BLOATED, &pathAt);
  cache[pathAt + 4] = 9;  // version
  archive.Store(stripped, cache);
  CLogCapture log;
  MsProgress progress;
  MapContext* map = MapLoadFile(IdName(FILE_ID).c_str(), MAP_TYPE_CLIENT, 0, &progress);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{
                            "Path: unsupported version 9 (expected 1)",
                            "Map '0x000010' corrupt chunk 'Path Bloated Data'",
                            "Map file '0x000010' failed to load.  Attempting to re-bloat."}));
  EXPECT_GT(PathGetTrapCount(map->path), 0u);
  MapDataDestroy(map);
}

// A map whose path data are damaged in the cache and in the original does
// not load at all: MapLoadFile says so and MapCreate builds the default map.
TEST(MapPathChunk, DamagedPathDataInBothStreamsGiveTheDefaultMap) {
  MapArchive archive;
  PathMap badSource;
  badSource.pathSource[8] = 0;  // no subdivision
  PathMap badMesh;
  badMesh.mesh = Mesh();
  badMesh.mesh[0] ^= 0x5A;  // magic
  PathMap good;
  good.mesh = Mesh();
  MapBytes badPathCache = BloatImage(Stripped(good), FILE_ID);
  size_t pathAt = 0;
  ChunkOf(badPathCache, PATH_BLOATED, &pathAt);
  badPathCache[pathAt] ^= 0x5A;  // magic
  const std::string reBloat = "Map file '0x000010' failed to load.  Attempting to re-bloat.";
  const std::string sourceLines[2] = {"Path: source data do not read (subdivision)",
                                      "Map '0x000010' corrupt chunk 'Path Stripped Data'"};
  const std::string meshLines[2] = {"PathEngine: corrupt chunk (header)",
                                    "Map '0x000010' corrupt chunk 'PathEngine Bloated Data'"};
  struct Case {
    const char* what;
    MapBytes stripped, bloated;
    std::vector<std::string> lines;
  } cases[] = {
      {"path source data, no cache", Stripped(badSource), {},
       {reBloat, sourceLines[0], sourceLines[1]}},
      {"path map in the cache and source data in the original", Stripped(badSource), badPathCache,
       {"Path: corrupt chunk (magic)", "Map '0x000010' corrupt chunk 'Path Bloated Data'", reBloat,
        sourceLines[0], sourceLines[1]}},
      {"mesh, no cache", Stripped(badMesh), {}, {reBloat, meshLines[0], meshLines[1]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    archive.Store(c.stripped, c.bloated);
    CLogCapture log;
    MsProgress progress;
    EXPECT_EQ(MapLoadFile(IdName(FILE_ID).c_str(), MAP_TYPE_CLIENT, 0, &progress), nullptr);
    std::vector<std::string> lines = c.lines;
    lines.push_back("Map '0x000010' failed to load");
    EXPECT_EQ(log.Take(), lines);

    archive.Store(c.stripped, c.bloated);
    ASSERT_TRUE(MapCreate(IdName(FILE_ID).c_str(), 0, nullptr, 0));
    lines.push_back("Creating default map");
    EXPECT_EQ(log.Take(), lines);
    float rect[4];
    MapGetRect(rect);
    EXPECT_EQ(std::vector<float>(rect, rect + 4), (std::vector<float>{-3072, -3072, 3072, 3072}));
    EXPECT_EQ(PathGetTrapCount(MapGetContext()->path), 0u);
    EXPECT_FALSE(PeIsLoaded(MapGetContext()->pathEngine));
    MapDestroy();
  }
}

}  // namespace

namespace {

// The facade over a generated map put into slot 5.
void Install(const PathMap& p) {
  MapContext* map = LoadImage(BloatImage(Stripped(p), FILE_ID), FILE_ID);
  ASSERT_NE(map, nullptr);
  PropContextSetSlot(PROP_SLOT_MAP, map);
}

TEST(MapPathFacade, PathsWalksAndPointsOverThePathMap) {
  Install(PathMap{});
  ASSERT_TRUE(MapIsCreated());
  EXPECT_TRUE(MapIsPathInSync());
  const MapPathPoint south{0.0f, -1000.0f, 0, 0}, north{0.0f, 1000.0f, 0, 0};
  // Round the wall's east end at x = 3000.
  const float length = MapFindPath(south, north, 100000.0f, false);
  EXPECT_GT(length, 2.0f * std::hypot(3000.0f, 1000.0f));
  EXPECT_LT(length, 2.0f * std::hypot(3100.0f, 1000.0f));
  EXPECT_EQ(MapFindPath(north, south, 100000.0f, false), length);
  EXPECT_EQ(MapFindPath(south, north, 2000.0f, false), 2001.0f) << "longer than allowed";

  MapPathPoint points[16];
  u32 count = 0;
  MapFindPathPoints(south, north, 0.0f, 16, &count, points);
  ASSERT_GE(count, 2u);
  EXPECT_GT(points[0].x, 3000.0f);
  // Nothing in the way: the goal itself.
  MapFindPathPoints({4000.0f, -1000.0f, 0, 0}, {4000.0f, 1000.0f, 0, 0}, 0.0f, 16, &count, points);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(points[0].y, 1000.0f);

  MapFindDirection(south, {0.0f, 2000.0f, 0.0f}, 0, 16, &count, points);
  ASSERT_EQ(count, 1u);
  EXPECT_LT(points[0].y, 0.0f) << "stopped at the wall";
  EXPECT_GT(points[0].y, -100.0f);
  MapFindDirection(south, {0.0f, 0.0f, 5.0f}, 0, 16, &count, points);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(points[0].y, south.y);

  EXPECT_TRUE(MapIsPointPathable(south));
  EXPECT_FALSE(MapIsPointPathable({0.0f, 0.0f, 0, 0}));
  EXPECT_TRUE(MapIsPointOnPath(south));
  EXPECT_FALSE(MapIsPointOnPath({south.x, south.y, 1, 0}));
  const float velocity[2] = {100.0f, 0.0f};
  float centre[2], radius = 1.0f;
  EXPECT_FLOAT_EQ(MapQueryObstacle({0.0f, 0.0f, 0, 0}, velocity, 10.0f, centre, &radius), 61.44f);
  EXPECT_EQ(radius, 0.0f);
  MapDestroy();
}

// The walkable tiles painted red into a power-of-two image: in proportion
// to the walkable area each pixel covers.
TEST(MapPathFacade, PathDebugImage) {
  constexpr u16 R = 0x7800, H = 0x3800;  // full red; 4/9 of a pixel walkable
  struct Case {
    const char* what;
    u32 src[2];
    std::vector<u8> tiles;
    u32 dst[2];
    std::vector<u16> pixels;
  } cases[] = {
      {"same size", {2, 2}, {1, 0, 0, 1}, {2, 2}, {R, 0, 0, R}},
      {"one tile over four pixels", {1, 1}, {1}, {2, 2}, {R, R, R, R}},
      {"all walkable", {3, 3}, std::vector<u8>(9, 1), {4, 4}, std::vector<u16>(16, R)},
      {"the centre tile alone", {3, 3}, {0, 0, 0, 0, 1, 0, 0, 0, 0}, {4, 4},
       {0, 0, 0, 0, 0, H, H, 0, 0, H, H, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<u16> pixels(c.pixels.size(), 0xFFFF);
    MapPathDebugImage(c.src, c.tiles.data(), c.dst, pixels.data());
    EXPECT_EQ(pixels, c.pixels) << c.what;
  }
}

TEST(MapPathFacade, PathDebugOverlayTogglesTheTerrainDisplay) {
  Install(PathMap{});
  const ITerrain::CTerrain* terrain = MapGetContext()->terrain;
  ASSERT_NE(terrain, nullptr);
  EXPECT_EQ(terrain->tex.displayMode, 0u);
  MapRenderPathDebug();
  EXPECT_EQ(terrain->tex.displayMode, 1u);
  EXPECT_TRUE(MapGetContext()->pathDebugShown);
  MapRenderPathDebug();
  EXPECT_EQ(terrain->tex.displayMode, 0u);
  EXPECT_FALSE(MapGetContext()->pathDebugShown);
  MapDestroy();
}

TEST(MapPathFacade, TheMeshIsTheOnlyGroundWhenTheMapHasOne) {
  PathMap p;
  p.mesh = Mesh();
  Install(p);
  float altitude = 1.0f;
  Coord3f normal{};
  EXPECT_TRUE(MapQueryAltitude({500.0f, 500.0f, 0, 0}, 10.0f, &altitude, &normal));
  EXPECT_NEAR(altitude, -50.0f, 8.0f);
  EXPECT_EQ(normal.z, -1.0f);
  // Off the mesh, the flat terrain is not asked.
  EXPECT_FALSE(MapQueryAltitude({3000.0f, 500.0f, 0, 0}, 10.0f, &altitude, nullptr));
  EXPECT_EQ(altitude, 0.0f);
  MapPathPoint points[8];
  u32 count = 0;
  MapFindPathPoints({100.0f, 100.0f, 0, 0}, {900.0f, 800.0f, 0, 0}, 0.0f, 8, &count, points);
  ASSERT_EQ(count, 1u);
  EXPECT_NEAR(points[0].x, 900.0f, 1.0f);
  MapFindPathPoints({100.0f, 100.0f, 0, 0}, {3000.0f, 800.0f, 0, 0}, 0.0f, 8, &count, points);
  EXPECT_EQ(count, 0u) << "the goal is off the mesh";
  MapFindDirection({500.0f, 500.0f, 0, 0}, {5000.0f, 0.0f, 0.0f}, 0, 8, &count, points);
  ASSERT_EQ(count, 1u);
  EXPECT_LT(points[0].x, 1000.0f);
  MapDestroy();
}

}  // namespace

namespace {

constexpr u32 BRIDGE_MODEL = 0x503;

// Props through the pipeline: the bloat reads their footprints and walkable
// layers, so paths go round a prop and cross a wall over a bridge deck.
class MapPathProps : public PropArchiveTest {
 protected:
  void SetUp() override {
    PropArchiveTest::SetUp();
    // A deck 200 wide running from y = -600 to 600 at height 200, its south
    // and north ends portals down to the ground (group 0).
    StoreDeckOutline(BRIDGE_MODEL, 0);
  }

  // The deck's collision outline as model `model`'s collision chunks, with
  // class flags `classFlags`.
  void StoreDeckOutline(u32 model, u32 classFlags) {
    StoreModel(model, {{MDL_CHUNK_COLLISION_FLAGS, MdlWriteCollisionFlags(classFlags, 0)},
                       {MDL_CHUNK_COLLISION_RECORDS,
                        MdlWriteCollisionRecords({Outline(1, 0, 1, 0, -100, -600, -200),
                                                  Outline(1, 0, 0, 0, 100, -600, -200),
                                                  Outline(1, 0, 2, 0, 100, 600, -200),
                                                  Outline(1, 2, 0, 0, -100, 600, -200)})}});
  }

  // A bare prop at (-1500, 0) with a square footprint of 1600, then a deck
  // of the given model at (2000, 0): prop 1, whose plane names it.
  static PathMap BoxAndDeck(u32 deckModel) {
    MapWritePropStripped box, deck;
    box.name = 0;
    box.x = -1500.0f;
    box.points = {{-800, -800}, {800, -800}, {800, 800}, {-800, 800}};
    deck.name = 1;
    deck.x = 2000.0f;
    PathMap p;
    p.props.props = {box, deck};
    p.propNames = {Name(BARE_MODEL), Name(deckModel)};
    return p;
  }

  // The map bloated twice (identically) and loaded.
  MapContext* BloatAndLoad(const PathMap& p) {
    bool ok = false;
    const MapBytes bloated = BloatImage(Stripped(p), FILE_ID, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(BloatImage(Stripped(p), FILE_ID), bloated) << "two bloats differ";
    return LoadImage(bloated, FILE_ID);
  }
};

TEST_F(MapPathProps, PathsGoRoundAPropAndOverABridge) {
  // A bare prop at (0, 0) whose footprint is a square of 1600, the only
  // thing in the way.
  MapWritePropStripped box;
  box.name = 0;
  box.points = {{-800, -800}, {800, -800}, {800, 800}, {-800, 800}};
  PathMap round;
  round.collision.clear();
  round.props.props = {box};
  round.propNames = {Name(BARE_MODEL)};
  CLogCapture log;
  MapContext* map = BloatAndLoad(round);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(log.Take(), std::vector<std::string>{});
  MapPathPoint points[16];
  u32 count = 0;
  PathFind(map->path, {0.0f, -1500.0f, 0, 0}, {0.0f, 1500.0f, 0, 0}, 0.0f, 16, &count, points);
  ASSERT_GE(count, 2u) << "not straight through the prop";
  EXPECT_GT(std::fabs(points[0].x), 800.0f);
  EXPECT_EQ(points[count - 1].y, 1500.0f);
  EXPECT_FALSE(PathIsPointPathable(map->path, {0.0f, 0.0f, 0, 0}));
  MapDataDestroy(map);

  // A wall right across the map; the only way north is over the bridge,
  // prop 1 (after the bare prop 0), whose deck is plane 1.
  PathMap bridge;
  bridge.collision = {{{-3072, 0, 0}, {6144, 0, 0}}};
  MapWritePropStripped deck;
  deck.name = 1;
  deck.x = 2000.0f;
  box.x = -1500.0f;
  bridge.props.props = {box, deck};
  bridge.propNames = {Name(BARE_MODEL), Name(BRIDGE_MODEL)};
  map = BloatAndLoad(bridge);
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(PathIsInSync(map->path));
  ASSERT_EQ(PathGetPropPlane(map->path, 1, 0), 1u);
  u32 prop = 9, layer = 9;
  ASSERT_TRUE(PathGetProp(map->path, 1, &prop, &layer));
  EXPECT_EQ(prop, 1u);
  EXPECT_EQ(layer, 0u);
  const MapPathPoint south{2000.0f, -1500.0f, 0, 0}, north{2000.0f, 1500.0f, 0, 0};
  PathFind(map->path, south, north, 0.0f, 16, &count, points);
  ASSERT_GE(count, 2u);
  EXPECT_TRUE(std::any_of(points, points + count, [](const MapPathPoint& q) { return q.plane == 1; }))
      << "the path crosses the deck";
  EXPECT_EQ(points[count - 1].plane, 0u);
  EXPECT_EQ(points[count - 1].y, north.y);
  // With the deck closed there is no way across.
  PathDisablePlane(map->path, 1);
  PathFind(map->path, south, north, 0.0f, 16, &count, points);
  EXPECT_EQ(count, 0u);
  MapDataDestroy(map);
}

// A deck's model file: one triangle, with the given class flags.
std::vector<u8> DeckFile(u32 classFlags) {
  MdlGeosetOut s;
  s.fvf = 0x3;  // position and group index
  MdlBytes v;
  const float corners[3][3] = {{-100, -600, -200}, {100, -600, -200}, {100, 600, -200}};
  for (const auto& c : corners) {
    v.F32(c[0]), v.F32(c[1]), v.F32(c[2]);
    v.U32(0);
    s.indices[0].push_back(u16(s.vertexCount++));
  }
  s.vertices = v.data;
  s.groupMatrixCounts = {1};
  s.matrixIndices = {0};
  return MdlTestMeshFile(s, {600.0f, 200.0f, 0.0f}, classFlags);
}

// Footsteps on a deck sound as its model file says, once the model is made;
// the game's animation for the deck waits for its model.
TEST_F(MapPathProps, SurfaceOnADeckComesFromItsModelFile) {
  struct Case {
    u32 classFlags;
    u32 surface;
  } cases[] = {{0x100, 28}, {0x110, 28}, {0x10, 40}, {0x90, 40}, {0x80, 12}, {0x40, 0}};
  u32 model = BRIDGE_MODEL + 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.classFlags);
    // A model file of its own for each case: models are cached by name.
    StoreDeckOutline(++model, c.classFlags);
    Store(model, 2, DeckFile(c.classFlags));  // the model system reads stream 2
    MapWritePropStripped deck;
    deck.name = 0;
    deck.x = 2000.0f;
    PathMap bridge;
    bridge.props.props = {deck};
    bridge.props.ids = {{77, 0}};
    bridge.propNames = {Name(model)};
    MapContext* map = BloatAndLoad(bridge);
    ASSERT_NE(map, nullptr);
    PropContextSetSlot(PROP_SLOT_MAP, map);
    const u32 plane = PathGetPropPlane(map->path, 0, 0);
    ASSERT_NE(plane, 0u);
    const MapPathPoint onDeck{2000.0f, 0.0f, plane, 0};
    EXPECT_EQ(MapGetSurfaceType(onDeck), 0u) << "no model yet";
    MapPlayPropAnimation(77, 5, 1);
    MapPlayPropAnimation(78, 6, 0);  // an id the map lacks
    IProps::Prop* prop = map->props->propArray[0];
    EXPECT_EQ(prop->animationSequence, 5u);
    EXPECT_EQ(prop->animationFlags, 1u);
    PropCreateModel(map->props, prop);
    ASSERT_NE(prop->model, nullptr);
    m_io->RunAll();
    ASSERT_TRUE(ModelIsReady(prop->model));
    EXPECT_EQ(MapGetSurfaceType(onDeck), c.surface);
    EXPECT_EQ(MapGetSurfaceType({2000.0f, 0.0f, plane + 1, 0}), 0u) << "a plane the map lacks";
    map->path->data.planes[plane].propIndex = 7;  // as a damaged path map could name it
    EXPECT_EQ(MapGetSurfaceType(onDeck), 0u) << "a prop the map lacks";
    MapDestroy();
  }
}

// The deck's model file with its walking surface as collision layer 1: a
// 200 x 1200 rectangle at height 200, drawn as two triangles facing up.
std::vector<u8> WalkableDeckFile() {
  const Coord3f a{-100, -600, -200}, b{100, -600, -200}, c{100, 600, -200}, d{-100, 600, -200};
  MdlGeometryOut g = MdlTestGeometry({MdlTestTriangles({a, c, b, a, d, c})});
  g.collision = {{{0, 2, 1, 0, 3, 2},
                  {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, d.x, d.y, d.z}}};
  MdlSkeletonOut k = MdlTestSkeleton();
  k.extents = {{0, 610, 200, 0}};
  return MdlTestFile(g, k);
}

// The altitude on a deck's plane as the bloat builds it from the map file:
// the plane names the prop and layer whose model answers, once it is made.
TEST_F(MapPathProps, AltitudeOnADeckPlaneBuiltByTheBloat) {
  const u32 model = BRIDGE_MODEL + 0x20;
  StoreDeckOutline(model, 0);
  Store(model, 2, WalkableDeckFile());  // the model system reads stream 2
  PathMap p = BoxAndDeck(model);
  MapContext* map = BloatAndLoad(p);
  ASSERT_NE(map, nullptr);
  PropContextSetSlot(PROP_SLOT_MAP, map);
  const u32 plane = PathGetPropPlane(map->path, 1, 0);
  ASSERT_NE(plane, 0u);
  float ground = 0.0f;
  ASSERT_TRUE(MapQueryAltitude({2000.0f, 0.0f, 0, 0}, 10.0f, &ground, nullptr));
  ASSERT_GT(ground, -200.0f) << "the deck stands above the ground";
  struct Case {
    const char* what;
    MapPathPoint point;
    bool found;
    float altitude;
  } cases[] = {
      {"on the deck", {2000.0f, 0.0f, plane, 0}, true, -200.0f},
      {"on the deck near its north end", {2050.0f, 550.0f, plane, 0}, true, -200.0f},
      {"on the deck's plane beside it", {2500.0f, 0.0f, plane, 0}, false, ground},
      {"on the ground under the deck", {2000.0f, 0.0f, 0, 0}, true, ground},
  };
  auto query = [&](const Case& c) {
    SCOPED_TRACE(c.what);
    float altitude = 5.0f;
    Coord3f normal{};
    EXPECT_EQ(MapQueryAltitude(c.point, 10.0f, &altitude, &normal), c.found);
    EXPECT_NEAR(altitude, c.altitude, 1.0f);
    if (c.point.plane) {
      EXPECT_EQ(normal.z, -1.0f);
    }
  };
  // Before its model is made the deck has no altitude.
  query({"on the deck, no model yet", {2000.0f, 0.0f, plane, 0}, false, ground});
  IProps::Prop* prop = map->props->propArray[1];
  PropCreateModel(map->props, prop);
  ASSERT_NE(prop->model, nullptr);
  m_io->RunAll();
  ASSERT_TRUE(ModelIsReady(prop->model));
  for (const Case& c : cases)
    query(c);
  MapDestroy();
}

TEST_F(MapPathProps, TheGameClosesAndOpensABridgeDeckByPropId) {
  // The bridge map again; the game names the deck (prop 1) 77.
  PathMap bridge = BoxAndDeck(BRIDGE_MODEL);
  bridge.collision = {{{-3072, 0, 0}, {6144, 0, 0}}};
  bridge.props.ids = {{77, 1}, {5, 0}};
  MapContext* map = BloatAndLoad(bridge);
  ASSERT_NE(map, nullptr);
  PropContextSetSlot(PROP_SLOT_MAP, map);
  const MapPathPoint south{2000.0f, -1500.0f, 0, 0}, north{2000.0f, 1500.0f, 0, 0};
  struct Step {
    u32 id, layer;
    bool enable;
    bool pathAfter;
  } steps[] = {
      {77, 0, false, false},  // the deck closes: no way across
      {78, 0, true, false},   // an id the map lacks does nothing
      {77, 1, true, false},   // a layer the deck lacks does nothing
      {5, 0, true, false},    // the bare prop has no walkable layer
      {77, 0, true, true},    // opened again
      {77, 0, true, true},    // opening an open deck changes nothing
  };
  for (const Step& step : steps) {
    MapSetPropPathing(step.id, step.layer, step.enable);
    MapPathPoint points[16];
    u32 count = 0;
    PathFind(map->path, south, north, 0.0f, 16, &count, points);
    EXPECT_EQ(count > 0, step.pathAfter) << step.id << " layer " << step.layer;
  }
  MapDestroy();
}

}  // namespace

}  // namespace pathchunk_test
