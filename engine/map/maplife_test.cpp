// The map object's lifecycle over a test archive: loading stream 1, one
// re-bloat from stream 0, the default map, a bloat cut short by a kill, and
// the facade's frame.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "base/rtl/propctx.h"
#include "engine/map/environment/envapi.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/maptest_util.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/terrain/trngrid.h"
#include "engine/map/visibility/mapvis.h"
#include "engine/map/water/mapwater.h"
#include "engine/sound/sndmain.h"
#include "tools/testing/qvtest.h"

namespace maplife_test {

namespace {

using namespace MapTest;
using ExeIoTest::CTestIo;

constexpr u32 FILE_ID = 0x10;
const char16_t ARCHIVE[] = u"/game/Qv.dat";

MapContext* CurrentMap() {
  return MapGetContext();
}

std::vector<float> Rect() {
  float rect[4];
  MapGetRect(rect);
  return std::vector<float>(rect, rect + 4);
}

const std::vector<float> DEFAULT_RECT = {-3072, -3072, 3072, 3072};
const std::vector<float> SMALL_RECT = {-3072, -3072, 6144, 3072};

class MapLife : public ::testing::Test {
 protected:
  void SetUp() override { OpenArchive(); }
  void TearDown() override {
    if (MapIsCreated())
      MapDestroy();
    CloseArchive();
  }
  void OpenArchive() {
    u32 error = 0;
    m_archive = FileOpenArchive(ARCHIVE, FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_NE(m_archive, nullptr);
    FileSetDefaultArchive(m_archive);
  }
  void CloseArchive() {
    HandleCloseSafe(m_archive);
    m_archive = nullptr;
    m_io->RunAll();
  }
  void Store(u8 stream, const MapBytes& data) {
    HFile file = FileOpenArchiveId(m_archive, FILE_ID, stream, FILE_OPEN_WRITE, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(FileWrite(file, data.data(), u32(data.size())));
    HandleClose(file);
    m_io->RunAll();
  }
  MapBytes Read(u8 stream) {
    HFile file = FileOpenArchiveId(m_archive, FILE_ID, stream, FILE_OPEN_READ, nullptr);
    if (!file)
      return {};
    u32 bytes = 0;
    const u8* data = static_cast<const u8*>(FileLockData(file, &bytes));
    MapBytes out(data, data + bytes);
    FileUnlockData(file, data);
    HandleClose(file);
    return out;
  }
  std::unique_ptr<CTestIo> m_io = std::make_unique<CTestIo>();
  HArchive m_archive = nullptr;
};

MapBytes BloatedOf(const MapBytes& stripped) {
  MsProgress progress;
  TArray<u8> out;
  MapDataConvert(IdName(FILE_ID).c_str(), u32(stripped.size()), stripped.data(), MAP_TYPE_CLIENT,
                 MAP_STAGE_BLOAT, &progress, &out);
  return Bytes(out);
}

TEST_F(MapLife, NullNameBuildsTheDefaultMapWithoutTheArchive) {
  CLogCapture log;
  ASSERT_TRUE(MapCreate(u"(null)", 0, nullptr, 0));
  EXPECT_TRUE(MapIsCreated());
  EXPECT_EQ(Rect(), DEFAULT_RECT);
  EXPECT_EQ(log.Take(), std::vector<std::string>{});
  MapDestroy();
  EXPECT_FALSE(MapIsCreated());
}

// Both the default map and a map without an Environment chunk carry the
// built-in environment, and the frame keeps it current.
TEST_F(MapLife, MapsWithoutEnvironmentChunkGetTheBuiltInOne) {
  Store(1, BloatedOf(StrippedImage(SmallMap(), FILE_ID)));
  const std::u16string fileName = IdName(FILE_ID);  // outlives the list of names
  for (const char16_t* name : {u"(null)", fileName.c_str()}) {
    ASSERT_TRUE(MapCreate(name, 0, nullptr, 0));
    MapEnvironment* env = MapGetContext()->environment;
    ASSERT_TRUE(env);
    Coord3f dir;
    MapUpdate(0.02f, {0.0f, -500.0f, -800.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, &dir);
    const EnvValues& v = EnvGetCurrentValues(env);
    EXPECT_EQ(v.fog.fogStart, 5000.0f);
    EXPECT_EQ(v.fog.fogEnd, 15000.0f);
    EXPECT_EQ((std::vector<int>{v.fog.color[0], v.fog.color[1], v.fog.color[2]}),
              (std::vector<int>{128, 128, 96}));
    EXPECT_EQ(v.fog.hazeStart, -1000.0f);
    // The water's answer of the frame is kept with the environment.
    const MapContext* map = MapGetContext();
    EXPECT_EQ(EnvGetWaterReflect(env), map->water && map->water->reflectionNeeded);
    MapDestroy();
  }
}

TEST_F(MapLife, MissingBloatedStreamIsBloatedOnceAndLoaded) {
  const MapBytes stripped = StrippedImage(SmallMap(), FILE_ID);
  Store(0, stripped);
  CLogCapture log;
  ASSERT_TRUE(MapCreate(IdName(FILE_ID).c_str(), 0, nullptr, 0));
  EXPECT_EQ(Rect(), SMALL_RECT);
  EXPECT_EQ(log.Take(), std::vector<std::string>{
                            "Map file '0x000010' failed to load.  Attempting to re-bloat."});
  m_io->RunAll();
  EXPECT_EQ(Read(1), BloatedOf(stripped));
  // The next load reads the cached stream without a re-bloat.
  ASSERT_TRUE(MapCreate(IdName(FILE_ID).c_str(), 0, nullptr, 0));
  EXPECT_EQ(log.Take(), std::vector<std::string>{});
}

TEST_F(MapLife, DamagedMapsFallBackToTheDefaultMap) {
  struct Case {
    const char* what;
    MapBytes stream0;
    MapBytes stream1;
    std::vector<float> rect;
    std::vector<std::string> lines;
  };
  CMapFileWriter v2;
  v2.AddChunk(MAP_CHUNKID_HEADER, MAP_STAGE_BLOAT, MapWriteHeader(2));
  CMapFileWriter v2Stripped;
  v2Stripped.AddChunk(MAP_CHUNKID_HEADER, MAP_STAGE_STRIP, MapWriteHeader(2));
  const MapBytes good = StrippedImage(SmallMap(), FILE_ID);
  MapBytes cut = good;
  cut.resize(cut.size() / 2);
  const std::vector<Case> cases = {
      {"damaged cache, good original", good, v2.Image(), SMALL_RECT,
       {"Map incorrect header version (found 2, expected 3)",
        "Map '0x000010' corrupt chunk 'Header Bloated Data'",
        "Map file '0x000010' failed to load.  Attempting to re-bloat."}},
      {"both damaged", v2Stripped.Image(), v2.Image(), DEFAULT_RECT,
       {"Map incorrect header version (found 2, expected 3)",
        "Map '0x000010' corrupt chunk 'Header Bloated Data'",
        "Map file '0x000010' failed to load.  Attempting to re-bloat.",
        "Map incorrect header version (found 2, expected 3)",
        "Map '0x000010' corrupt chunk 'Header Bloated Data'", "Map '0x000010' failed to load",
        "Creating default map"}},
      {"original that ends early", cut, {}, DEFAULT_RECT,
       {"Map file '0x000010' failed to load.  Attempting to re-bloat.",
        "Map '0x000010' ends inside a chunk", "Map '0x000010' failed to load",
        "Creating default map"}},
      {"no file at all", {}, {}, DEFAULT_RECT,
       {"Map file '0x000010' failed to load.  Attempting to re-bloat.",
        "Map '0x000010' failed to load", "Creating default map"}},
  };
  for (const Case& c : cases) {
    FileDeleteId(m_archive, FILE_ID);
    m_io->RunAll();
    if (!c.stream0.empty())
      Store(0, c.stream0);
    if (!c.stream1.empty())
      Store(1, c.stream1);
    CLogCapture log;
    std::vector<float> reports;
    ASSERT_TRUE(MapCreate(
        IdName(FILE_ID).c_str(), 0,
        [](unsigned_ptr user, float f) { reinterpret_cast<std::vector<float>*>(user)->push_back(f); },
        reinterpret_cast<unsigned_ptr>(&reports)))
        << c.what;
    EXPECT_EQ(Rect(), c.rect) << c.what;
    const std::vector<std::string> lines = log.Take();
    EXPECT_EQ(lines, c.lines) << c.what;
    ASSERT_FALSE(reports.empty());
    EXPECT_NEAR(reports.back(), 1.0f, 1e-5f) << c.what;
  }
}

// The maps the bloat tests write: the small map, and the small map with a
// terrain, a path map and a navigation mesh.
struct BloatCase {
  const char* what;
  MapBytes stripped;
};
std::vector<BloatCase> BloatCases() {
  return {{"small map", StrippedImage(SmallMap(), FILE_ID)},
          {"with a path map and a mesh", StrippedImageWithPaths(SmallMap(), FILE_ID)}};
}

// A kill while stream 1 is being written: whatever reached the disk, the
// next start loads the map (from the cache or after one more re-bloat).
TEST_F(MapLife, BloatCutShortByAKillStillLoadsNextTime) {
  CloseArchive();
  const auto empty = m_io->m_disk;
  for (const BloatCase& c : BloatCases()) {
    SCOPED_TRACE(c.what);
    const MapBytes& stripped = c.stripped;
    m_io.reset();
    m_io = std::make_unique<CTestIo>();
    m_io->m_disk = empty;
    OpenArchive();
    FileDeleteId(m_archive, FILE_ID);
    Store(0, stripped);
    CloseArchive();
    const auto before = m_io->m_disk;
    const MapBytes expected = BloatedOf(stripped);

    // Count the writes and flushes one whole bloat makes.
    u32 total = 0;
    m_io.reset();
    m_io = std::make_unique<CTestIo>();
    m_io->m_disk = before;
    m_io->m_fail = [&total](const CTestIo::Task&) {
      ++total;
      return false;
    };
    OpenArchive();
    ASSERT_TRUE(MapBloat(FILE_ID, u32(stripped.size()), stripped.data(), nullptr, nullptr, 0));
    CloseArchive();
    ASSERT_GT(total, 0u);

    for (u32 kill = 0; kill <= total; ++kill) {
      // Everything from the kill on never reaches the disk.
      u32 seen = 0;
      m_io.reset();
      m_io = std::make_unique<CTestIo>();
      m_io->m_disk = before;
      m_io->m_fail = [&seen, kill](const CTestIo::Task&) { return seen++ >= kill; };
      OpenArchive();
      MapBloat(FILE_ID, u32(stripped.size()), stripped.data(), nullptr, nullptr, 0);
      CloseArchive();
      const auto afterKill = m_io->m_disk;

      m_io.reset();
      m_io = std::make_unique<CTestIo>();
      m_io->m_disk = afterKill;
      OpenArchive();
      CLogCapture log;
      ASSERT_TRUE(MapCreate(IdName(FILE_ID).c_str(), 0, nullptr, 0)) << "kill at " << kill;
      EXPECT_EQ(Rect(), SMALL_RECT) << "kill at " << kill;
      EXPECT_EQ(Read(0), stripped) << "kill at " << kill;
      MapDestroy();
      m_io->RunAll();
      EXPECT_EQ(Read(1), expected) << "kill at " << kill;
      CloseArchive();
    }
  }
  m_io.reset();
  m_io = std::make_unique<CTestIo>();
  OpenArchive();
}

TEST_F(MapLife, BloatThroughTheArchiveGivesIdenticalBytes) {
  for (const BloatCase& c : BloatCases()) {
    SCOPED_TRACE(c.what);
    const MapBytes& stripped = c.stripped;
    TArray<u8> first;
    TArray<u8> second;
    ASSERT_TRUE(MapBloat(FILE_ID, u32(stripped.size()), stripped.data(), &first, nullptr, 0));
    m_io->RunAll();
    const MapBytes stored = Read(1);
    ASSERT_TRUE(MapBloat(FILE_ID, u32(stripped.size()), stripped.data(), &second, nullptr, 0));
    m_io->RunAll();
    EXPECT_EQ(Bytes(first), Bytes(second));
    EXPECT_EQ(Read(1), stored);
    EXPECT_EQ(stored, Bytes(first));
  }
}

TEST_F(MapLife, EmptyDownloadIsRefused) {
  CLogCapture log;
  EXPECT_FALSE(MapBloat(FILE_ID, 0, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(log.Take(), std::vector<std::string>{"Map '0x000010' is not a valid riff type"});
  m_io->RunAll();
  EXPECT_FALSE(FileIdExists(m_archive, FILE_ID, 1));
}

TEST_F(MapLife, MissionAndRectReachTheFacade) {
  Store(1, BloatedOf(StrippedImage(SmallMap(), FILE_ID)));
  ASSERT_TRUE(MapCreate(IdName(FILE_ID).c_str(), 0, nullptr, 0));
  Coord3f a, b;
  MapGetMissionPoint(&a, &b);
  EXPECT_EQ(a.x, 100.0f);
  EXPECT_EQ(b.y, 400.0f);
  EXPECT_EQ(MapGetMissionCount(0), 2u);
  EXPECT_NE(MapGetMissionEntry(0, 1), nullptr);
  EXPECT_EQ(MapGetMissionEntry(0, 2), nullptr);
  MapSetMissionId(77);
  EXPECT_EQ(MapGetMissionId(), 77u);
  EXPECT_EQ(CurrentMap()->missionId, 77u);
}

TEST_F(MapLife, UpdateCachesTheViewAndKeepsADirectionOnADegenerateView) {
  ASSERT_TRUE(MapCreate(u"(null)", 0, nullptr, 0));
  MapContext* map = CurrentMap();
  Coord3f dir;
  MapUpdate(0.016f, {0, 0, -1000}, {0, 1000, 0}, {0, 0, -1}, &dir);
  EXPECT_NEAR(dir.y, std::sqrt(0.5f), 3e-3f) << "fast square root";
  EXPECT_NEAR(dir.z, std::sqrt(0.5f), 3e-3f);
  EXPECT_EQ(map->frameCounter, 1u);
  EXPECT_EQ(map->updateFlags, MAP_UPDATE_VIEW_CACHED | MAP_UPDATE_DEVICE_RESET);
  const Coord3f previous = dir;
  // The eye stays above the ground (z -100), so the water at z 0 shows.
  MapUpdate(0.016f, {5, 5, -500}, {5, 5, -500}, {0, 0, -1}, &dir);
  EXPECT_EQ(dir.x, previous.x);
  EXPECT_EQ(dir.y, previous.y);
  EXPECT_EQ(dir.z, previous.z);
  EXPECT_EQ(map->view[0].x, 5.0f);

  TArray<HHandle> models;
  bool clear = true;
  u32 color = 1;
  MapRenderReflection(0.016f, 0, nullptr);
  EXPECT_EQ(map->renderModels.Count(), 0u);
  EXPECT_TRUE(MapRender(0.016f, &models, nullptr, &clear, &color));
  EXPECT_TRUE(clear) << "the water shows: the frame clears to the fog colour";
  EXPECT_EQ(color >> 24, 0xFFu);
  MapRenderPreview(map->mission.pointA, map->mission.pointB, {0, 0, -1}, nullptr);
  EXPECT_EQ(map->view[0].x, 5.0f) << "the game's own view is restored";
  EXPECT_ASSERT(MapRender(0.0f, &models, nullptr, &clear, nullptr), "!clear || clearColor");
}

TEST_F(MapLife, SoundIsHeardFromNearTheTarget) {
  ASSERT_TRUE(MapCreate(u"(null)", 0, nullptr, 0));
  struct Case {
    const char* what;
    float behind;  // camera distance behind the target, along -y
    bool suspended;
    float listenerY;
  };
  const Case cases[] = {
      {"far camera: 360 in front of the target", 1000, false, 5000 - 360},
      {"near camera: at the camera", 200, false, 5000 - 200},
      {"suspended: at the camera", 1000, true, 5000 - 1000},
      {"farther camera", 3000, false, 5000 - 360},
  };
  for (const Case& c : cases) {
    if (c.suspended)
      MapSuspendUpdates();
    Coord3f dir;
    MapUpdate(0.016f, {100, 5000 - c.behind, 0}, {100, 5000, 0}, {0, 0, -1}, &dir);
    MapResumeUpdates();
    const SndVec3* listener = SndGetListenerPosition();
    EXPECT_NEAR(listener->x, 100.0f, 0.01f) << c.what;
    EXPECT_NEAR(listener->y, c.listenerY, 2.0f) << c.what;
    EXPECT_NEAR(SndGetListenerForward()->y, 1.0f, 3e-3f) << c.what;
  }
}

TEST(MapFacade, AltitudeOutsideTheRectangleIsAnsweredOneUnitInside) {
  const float rect[4] = {-3072, -3072, 3072, 3072};
  struct Case {
    float x, y;
    bool moved;
    float ax, ay;
  };
  const Case cases[] = {
      {-3082, 100, true, -3071, 100},
      {3077, 100, true, 3071, 100},
      {-3072, 100, false, -3072, 100},
      {0, 5000, true, 0, 3071},
      {0, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    CLogCapture log;
    float x = c.x;
    float y = c.y;
    EXPECT_EQ(MapClampToRect(rect, 0, &x, &y), c.moved) << c.x << ", " << c.y;
    EXPECT_EQ(x, c.ax);
    EXPECT_EQ(y, c.ay);
    EXPECT_EQ(log.Take().size(), c.moved ? 1u : 0u);
  }
  CLogCapture log;
  float x = -3082;
  float y = 100;
  MapClampToRect(rect, 0, &x, &y);
  EXPECT_EQ(log.Take(), std::vector<std::string>{
                            "MapQueryAltitude() invalid params point=(-3082.000000,100.000000,0) "
                            "mapRect=(-3072.000000,-3072.000000,3072.000000,3072.000000)"});
  // A zero rectangle clamps onto its corner without crossing it.
  const float empty[4] = {0, 0, 0, 0};
  x = 5;
  y = -5;
  MapClampToRect(empty, 0, &x, &y);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
}

TEST(MapFacade, PathLengthWithoutAPathMap) {
  ASSERT_TRUE(MapCreate(u"(null)", 0, nullptr, 0));
  struct Case {
    MapPathPoint a, b;
    float max;
    bool straight;
    float length;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, {0.5f, 0, 0, 0}, 100, false, 0.5f},
      {{0, 0, 0, 0}, {30, 40, 0, 0}, 100, true, 50.0f},
      {{0, 0, 0, 0}, {300, 400, 0, 0}, 100, true, 101.0f},
      {{0, 0, 0, 0}, {30, 40, 0, 0}, 100, false, 101.0f},
      {{0, 0, 1, 0}, {0.5f, 0, 0, 0}, 100, false, 101.0f},
  };
  for (const Case& c : cases) {
    // The straight length comes from the fast table square root.
    EXPECT_NEAR(MapFindPath(c.a, c.b, c.max, c.straight), c.length, c.length * 5e-3f);
    EXPECT_EQ(MapFindPath(c.a, c.b, c.max, c.straight), MapFindPath(c.b, c.a, c.max, c.straight));
  }
  // The default map's flat terrain answers under every point.
  float altitude = 5;
  EXPECT_TRUE(MapQueryAltitude({0, 0, 0, 0}, 10, &altitude, nullptr));
  EXPECT_EQ(altitude, -100.0f);
  MapDestroy();
}

TEST(MapFacade, PreferencesOutliveMaps) {
  const s32 terrainReflections = ITerrain::TrnGetPref(MAP_PREF_REFLECTIONS);
  const s32 terrainQuality = ITerrain::TrnGetPref(MAP_PREF_TEX_QUALITY);
  EXPECT_EQ(MapGetPref(MAP_PREF_VIS_DEBUG), 0u);
  EXPECT_EQ(MapGetPref(MAP_PREF_REFLECTIONS), 2u);
  MapSetPref(MAP_PREF_REFLECTIONS, 3);
  MapSetPref(MAP_PREF_TEX_QUALITY, 4);
  ASSERT_TRUE(MapCreate(u"(null)", 0, nullptr, 0));
  MapDestroy();
  EXPECT_EQ(MapGetPref(MAP_PREF_REFLECTIONS), 3u);
  // Reflections and texture quality reach the terrain; texture quality is
  // read back from it.
  EXPECT_EQ(ITerrain::TrnGetPref(MAP_PREF_REFLECTIONS), 3);
  EXPECT_EQ(MapGetPref(MAP_PREF_TEX_QUALITY), 4u);
  EXPECT_EQ(ITerrain::TrnGetPref(MAP_PREF_TEX_QUALITY), 4);
  MapSetPref(MAP_PREF_REFLECTIONS, 2);
  MapSetPref(MAP_PREF_TEX_QUALITY, 3);
  // The terrain's own values return for the tests that follow.
  ITerrain::TrnSetPref(MAP_PREF_REFLECTIONS, terrainReflections);
  ITerrain::TrnSetPref(MAP_PREF_TEX_QUALITY, terrainQuality);
  MapSetPref(9, 1);
  EXPECT_ASSERT(MapGetPref(MAP_PREF_HIGH_DETAIL), "No valid case for switch variable 'pref'");
  float dims[2];
  MapGetElementDims(0, dims);
  EXPECT_EQ(dims[0], 3072.0f);
  MapGetElementDims(1, dims);
  EXPECT_EQ(dims[1], 96.0f);
  EXPECT_ASSERT(MapGetElementDims(2, dims), "element < MAP_ELEMENTS");
}

// Saved options are a file: a reflection level or texture quality the
// terrain does not take is refused with a log line, the preference kept.
TEST(MapFacade, OutOfRangePreferencesAreRefused) {
  struct Case {
    u32 pref, value;
    const char* line;  // null: taken
  } cases[] = {
      {MAP_PREF_REFLECTIONS, 3, nullptr},
      {MAP_PREF_REFLECTIONS, 4, "MapSetPref() refused value 4 for preference 1 (it takes 0..3)"},
      {MAP_PREF_REFLECTIONS, 0xFFFFFFFF,
       "MapSetPref() refused value 4294967295 for preference 1 (it takes 0..3)"},
      {MAP_PREF_TEX_QUALITY, 4, nullptr},
      {MAP_PREF_TEX_QUALITY, 5, "MapSetPref() refused value 5 for preference 2 (it takes 0..4)"},
      {MAP_PREF_TEX_QUALITY, 0x80000000,
       "MapSetPref() refused value 2147483648 for preference 2 (it takes 0..4)"},
  };
  const u32 reflections = MapGetPref(MAP_PREF_REFLECTIONS);
  const s32 terrainReflections = ITerrain::TrnGetPref(MAP_PREF_REFLECTIONS);
  const s32 terrainQuality = ITerrain::TrnGetPref(MAP_PREF_TEX_QUALITY);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    MapSetPref(c.pref, 1);
    CLogCapture log;
    MapSetPref(c.pref, c.value);
    const u32 expected = c.line ? 1 : c.value;
    EXPECT_EQ(MapGetPref(c.pref), expected);
    EXPECT_EQ(ITerrain::TrnGetPref(c.pref), s32(expected));
    EXPECT_EQ(log.Take(), c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
  }
  MapSetPref(MAP_PREF_REFLECTIONS, reflections);
  ITerrain::TrnSetPref(MAP_PREF_REFLECTIONS, terrainReflections);
  ITerrain::TrnSetPref(MAP_PREF_TEX_QUALITY, terrainQuality);
}

// Cells and rectangles the game hands the terrain lookups (worked out from
// positions it was sent) are checked against the terrain's grid: off it
// they answer none rather than read past it.
TEST(MapFacade, TerrainLookupsOffTheGridAnswerNone) {
  ASSERT_TRUE(MapCreate(u"(null)", 0, nullptr, 0));
  const ITerrain::TrnDims dims = CurrentMap()->terrain->dims;  // 64 x 64 cells
  struct CellCase {
    ITerrain::TrnChunkCoord cell;
    bool inside;
  } cells[] = {
      {{0, 0}, true},
      {{dims.x - 1, dims.y - 1}, true},
      {{dims.x, 0}, false},
      {{0, dims.y}, false},
      {{0xFFFFFFFF, 3}, false},
      {{3, 0x80000000}, false},
  };
  for (const CellCase& c : cells) {
    SCOPED_TRACE(testing::Message() << c.cell.x << " " << c.cell.y);
    HHandle texture = MapGetTerrainLightTexture(c.cell);
    // No lit chunk is built before the first frames: inside the grid is
    // asked of the terrain and answers none as well, without an assertion.
    EXPECT_EQ(texture, nullptr);
    HandleCloseSafe(texture);
  }
  struct RectCase {
    ITerrain::TrnRect rect;
    bool taken;
  } rects[] = {
      {{0, 0, 2, 2}, true},
      {{0, 0, dims.x + 1, dims.y + 1}, true},  // every vertex
      {{0, 0, dims.x + 2, 1}, false},
      {{0, 0, 1, dims.y + 2}, false},
      {{5, 0, 4, 1}, false},  // inside out
      {{0, 5, 1, 4}, false},
      {{0xFFFFFFF0, 0, 0xFFFFFFFF, 1}, false},
  };
  for (const RectCase& c : rects) {
    SCOPED_TRACE(testing::Message() << c.rect.x0 << " " << c.rect.y0 << " " << c.rect.x1 << " "
                                    << c.rect.y1);
    ITerrain::CTiledGridIter<float> heights;
    ITerrain::CTiledGridIter<u8> tiles;
    EXPECT_EQ(MapGetTerrainHeightIter(&heights, c.rect), c.taken);
    EXPECT_EQ(MapGetTerrainTileIter(&tiles, c.rect), c.taken);
    if (c.taken) {
      EXPECT_EQ(heights.Value(), -100.0f);
    }
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct WorldCase {
    ITerrain::TrnRectF rect;
    bool covered;
  } worlds[] = {
      {{-96.0f, -96.0f, 96.0f, 96.0f}, true},
      {{96.0f, -96.0f, -96.0f, 96.0f}, false},  // inside out
      {{-96.0f, 96.0f, 96.0f, -96.0f}, false},
      {{nan, -96.0f, 96.0f, 96.0f}, false},
      {{-96.0f, -96.0f, std::numeric_limits<float>::infinity(), 96.0f}, false},
      {{50000.0f, 50000.0f, 60000.0f, 60000.0f}, false},  // beside the map
      // Finite but farther than any map reaches.
      {{-96.0f, -96.0f, 1.0e30f, 96.0f}, false},
      {{-3.0e38f, -96.0f, 96.0f, 96.0f}, false},
      {{1.0e9f, 1.0e9f, 2.0e9f, 2.0e9f}, false},
  };
  for (const WorldCase& c : worlds) {
    ITerrain::TrnRect vertices{1, 1, 1, 1};
    EXPECT_EQ(MapGetTerrainVertices(c.rect, 1, &vertices, nullptr, nullptr), c.covered);
    if (!c.covered) {
      EXPECT_EQ(vertices.x1, vertices.x0);
    }
  }
  MapDestroy();
}

// The high-detail mode is process-wide and outlives the map. Leaving it
// sets the terrain's LOD factor to an approximate reciprocal of 1, not the
// exact 1 a fresh process starts with, so the fixture puts the factor back:
// later tests in the same process would otherwise draw the terrain with
// other levels of detail.
class MapHighDetail : public ::testing::Test {
 protected:
  void TearDown() override {
    MapSetPref(MAP_PREF_HIGH_DETAIL, 0);
    EnvSetFogScale(1.0f);
    ITerrain::TrnSetLodFactorForTest(lodFactor_);
    if (MapIsCreated())
      MapDestroy();
  }
  const float lodFactor_ = ITerrain::TrnGetLodFactor();
};

// The high-detail mode scales fog, props, ground cover and terrain reach
// once on entering and once on leaving, however often it is asked.
TEST_F(MapHighDetail, SwitchesTheScalesOnce) {
  ASSERT_TRUE(MapCreate(u"(null)", 0, nullptr, 0));
  // Before each step the fog scale is set to a value of neither mode, so a
  // step that switches nothing leaves it there.
  struct Step {
    u32 value;
    float fogScale;
  } steps[] = {{1, 1.55f}, {1, 1.2f}, {0, 1.0f}, {0, 1.2f}};
  for (const Step& s : steps) {
    EnvSetFogScale(1.2f);
    MapSetPref(MAP_PREF_HIGH_DETAIL, s.value);
    EXPECT_FLOAT_EQ(EnvGetFogScale(), s.fogScale) << s.value;
  }
  EnvSetFogScale(1.0f);
  MapDestroy();
}

// The forwarding controls reach the terrain, water, visibility and
// occluders of the map in slot 5.
TEST(MapFacade, TerrainWaterAndDisplayControls) {
  ASSERT_TRUE(MapCreate(u"(null)", 0, nullptr, 0));
  ITerrain::CTerrain* terrain = CurrentMap()->terrain;
  ASSERT_NE(terrain, nullptr);
  EXPECT_EQ(MapQueryTerrainAltitude(100.0f, 200.0f, 10.0f), -100.0f);
  EXPECT_ASSERT(MapQueryTerrainAltitude(99999.0f, 0.0f, 0.0f), "found");

  MapSetTerrainVisible(false);
  EXPECT_NE(terrain->update->flags & ITerrain::UPDATE_FLAG_HIDDEN, 0u);
  MapSetTerrainVisible(true);
  EXPECT_EQ(terrain->update->flags & ITerrain::UPDATE_FLAG_HIDDEN, 0u);
  const u32 debug = terrain->debug;
  MapToggleTerrainDebug();
  EXPECT_NE(terrain->debug, debug);
  MapToggleTerrainDebug();
  EXPECT_EQ(terrain->debug, debug);

  u32 count = 0;
  EXPECT_NE(MapGetTerrainTileTable(&count), nullptr);
  EXPECT_GE(count, 1u);
  ITerrain::CTiledGridIter<float> heights;
  MapGetTerrainHeightIter(&heights, {0, 0, 2, 2});
  EXPECT_EQ(heights.Value(), -100.0f);
  ITerrain::TrnRect vertices{};
  ITerrain::TrnChunkCoord centre{};
  EXPECT_TRUE(MapGetTerrainVertices({-96.0f, -96.0f, 96.0f, 96.0f}, 1, &vertices, &centre, nullptr));
  EXPECT_EQ(centre.x, 32u);  // the default map's centre: 3072 units from its edge
  EXPECT_EQ(centre.y, 32u);
  EXPECT_ASSERT(MapGetTerrainVertices({0, 0, 96, 96}, 1, nullptr, nullptr, nullptr), "vertexRect");

  EXPECT_EQ(MapGetWaterKind(), EnvGetWaterKind(CurrentMap()->environment));
  EXPECT_EQ(MapGetWaterLevel(), MapWaterGetLevel(CurrentMap()->water));

  const bool refine = MapVisGetRefinement();
  MapToggleVisData();
  EXPECT_NE(MapVisGetRefinement(), refine);
  MapToggleVisData();
  EXPECT_EQ(MapVisGetRefinement(), refine);

  CLogCapture log;
  MapToggleOccluderRendering();
  EXPECT_EQ(log.Take(), std::vector<std::string>{
                            "Occlusion plane rendering is only enabled for Dev. build versions."});
  MapDestroy();
  MapApplyTerrainPrefs();  // without a map: nothing to do
}

}  // namespace

}  // namespace maplife_test
