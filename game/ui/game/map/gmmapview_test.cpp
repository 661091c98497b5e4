#include "game/ui/game/map/gmmapview.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/gr/grddi.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grstage.h"
#include "engine/gr/grtest_util.h"
#include "game/const/constqct.h"
#include "game/ui/game/map/gmmaptest_util.h"
#include "tools/content/contenttest_util.h"

namespace {

// World 0: four chunks in a row (files 501..504), one parchment and one
// satellite image of 256 pixels (2048 / 8).
const char* const kWorld =
    "row\tchunksX\tchunksY\tparchmentX\tparchmentY\tparchmentSize\tsatelliteX\tsatelliteY\t"
    "x0\ty0\tx1\ty1\tchunkFiles\tparchmentFiles\tsatelliteFiles\n"
    "0\t4\t1\t1\t1\t512\t1\t1\t0\t0\t2048\t512\t501;502;503;504\t505\t506\n";

class GmMapViewTest : public GmMapArchiveTest {
 protected:
  // An image file whose every byte is 0x5A.
  static std::vector<u8> ImageFile(const char* name, GrPixelFormat format, Coord2u dims) {
    return FilledImageFile(name, format, dims, 0x5A);
  }
  void SetUp() override {
    GmMapArchiveTest::SetUp();
    ConstTestLoad("world", kWorld);
    const std::vector<u8> chunk = ImageFile("chunk.dds", GR_FORMAT_DXT1, {512, 512});
    for (u32 id : {501u, 502u, 503u, 504u})
      Store(id, chunk);
  }
  void TearDown() override {
    view.reset();
    GmMapArchiveTest::TearDown();
  }
  // Shows map pixels x0..x1 across the world's one row of chunks, lets
  // the reads finish and decodes what the view will.
  void Show(float x0, float x1) {
    view->SetChunkRect({x0, 0, x1, 100});
    view->SetRenderRect({x0, 0, x1, 100});
    io.RunAll();
  }
  void UpdateTimes(u32 times, float seconds = 0) {
    for (u32 i = 0; i < times; ++i)
      view->Update(seconds);
  }
  // The alpha of every item of every batch, batch by batch.
  std::vector<std::vector<u32>> Alphas() {
    std::vector<std::vector<u32>> out;
    for (const GmMapDrawBatch& b : view->PrepareRender()) {
      out.emplace_back();
      for (const GmMapDrawItem& item : b.items)
        out.back().push_back(item.colour >> 24);
    }
    return out;
  }

  std::unique_ptr<CMapView> view;
};

TEST_F(GmMapViewTest, DetailBlendsChunksOverParchmentAndSatelliteOverThem) {
  view = std::make_unique<CMapView>(0, 0);
  Show(0, 100);  // chunks 0 and 1
  UpdateTimes(2);
  UpdateTimes(1, 1);  // faded in
  ASSERT_EQ(view->BuiltChunkCount(), 2u);
  struct Case {
    const char* what;
    float detail, transparency;
    s32 parchment;
    std::vector<u32> chunks;
    s32 satellite;  // -1: not drawn
  };
  const Case cases[] = {
      {"half detail: chunks at 0.84, satellite at 0.5", 0.5f, 1, 255, {214, 214}, 127},
      {"no detail: satellite only", 0, 1, 255, {}, 255},
      {"full detail: chunks only", 1, 1, 255, {255, 255}, -1},
      {"half transparent", 1, 0.5f, 127, {127, 127}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view->SetDetail(c.detail);
    view->SetTransparency(c.transparency);
    const std::vector<GmMapDrawBatch>& batches = view->PrepareRender();
    s32 parchment = -1, satellite = -1;
    std::vector<u32> chunks;
    for (size_t i = 0; i < batches.size(); ++i)
      for (const GmMapDrawItem& item : batches[i].items) {
        if (item.model == view->ParchmentModel())
          parchment = s32(item.colour >> 24);
        else if (item.model == view->SatelliteModel())
          satellite = s32(item.colour >> 24);
        else if (i == 1 && c.detail > 0)
          chunks.push_back(item.colour >> 24);  // the batch after the parchment
      }
    EXPECT_EQ(parchment, c.parchment);
    EXPECT_EQ(chunks, c.chunks);
    EXPECT_EQ(satellite, c.satellite);
  }
}

TEST_F(GmMapViewTest, DetailAndTransparencyOutsideZeroToOneAreRefused) {
  view = std::make_unique<CMapView>(0, 0);
  struct Case {
    float value;
    bool taken;
  };
  const Case cases[] = {{1.5f, false}, {-0.1f, false}, {NAN, false}, {0.25f, true}, {0, true}};
  for (const Case& c : cases) {
    view->SetDetail(0.75f);
    view->SetTransparency(0.75f);
    view->SetDetail(c.value);
    view->SetTransparency(c.value);
    EXPECT_EQ(view->Detail(), c.taken ? c.value : 0.75f) << c.value;
    EXPECT_EQ(view->Transparency(), c.taken ? c.value : 0.75f) << c.value;
  }
}

// The world map's pattern and animated overlays move and scale with their
// texture transforms and take the colour the view gives them, so they
// scroll and fade out with the detail.
TEST_F(GmMapViewTest, TheWorldMapsOverlaysFollowTheirTransformAndColour) {
  for (u32 id : {72168u, 78881u, 78880u, 72304u})
    Store(id, ImageFile("art.dds", GR_FORMAT_ARGB_8888, {8, 8}));
  view = std::make_unique<CMapView>(0, GMMAP_VIEW_WORLD_MAP_STYLE);
  view->SetDetail(0);
  const std::vector<GmMapDrawBatch>& batches = view->PrepareRender();
  // The pattern's batch, then overlay B, overlay A and the edge fade.
  ASSERT_GE(batches.size(), 2u);
  const GmMapDrawBatch& pattern = batches[batches.size() - 2];
  const GmMapDrawBatch& overlays = batches.back();
  ASSERT_EQ(pattern.items.size(), 1u);
  ASSERT_EQ(overlays.items.size(), 3u);
  struct Case {
    const char* what;
    HGrModel model;
  };
  const Case cases[] = {{"pattern", pattern.items[0].model},
                        {"overlay B", overlays.items[0].model},
                        {"overlay A", overlays.items[1].model}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    u32 count = 0;
    GrSubmodel* submodel = IGrModelGetSubmodels(IGrModelFromHandle(c.model), &count);
    ASSERT_EQ(count, 1u);
    u32 capacity[GR_STAGES_MAX];
    std::fill(capacity, capacity + GR_STAGES_MAX, GR_STAGES_MAX);
    GrStageDef stages[GR_STAGES_MAX];
    u32 shaderFlags = 0;
    bool last = false;
    ASSERT_TRUE(DdiShaderGetStage(submodel->shaderId, 0, capacity, stages, &shaderFlags, &last));
    EXPECT_EQ(stages[0].texTransform, 0);
    EXPECT_TRUE(stages[0].texFlags & GR_TEXFLAG_CONSTANT_COLOR_ARG);
  }
}

TEST_F(GmMapViewTest, AtMostOneChunkIsDecodedPerUpdateAndEachFadesIn) {
  view = std::make_unique<CMapView>(0, 0);
  Show(0, 600);  // chunks 0, 1 and 2
  EXPECT_EQ(view->ChunkCount(), 3u);
  EXPECT_EQ(view->BuiltChunkCount(), 0u);
  for (u32 built = 1; built <= 3; ++built) {
    view->Update(0.1f);
    EXPECT_EQ(view->BuiltChunkCount(), built);
  }
  // Chunk 0 has faded 0.3 s: opaque; 1 is at 0.2 s (1 - 4 x 0.05), 2 at
  // 0.1 s (1 - 4 x 0.15); alphas are cut to whole steps.
  const auto alphas = Alphas();
  ASSERT_GE(alphas.size(), 2u);
  EXPECT_EQ(alphas[1], (std::vector<u32>{255, 203, 101}));
}

TEST_F(GmMapViewTest, ScrollingBackWithinTenSecondsReusesTheChunks) {
  view = std::make_unique<CMapView>(0, 0);
  Show(0, 100);
  UpdateTimes(2);
  ASSERT_TRUE(view->ChunkIsBuilt(0, 0));
  // Away to the last chunk for 9.5 s, then back: nothing to read again.
  Show(1600, 1700);
  UpdateTimes(19, 0.5f);
  Show(0, 100);
  EXPECT_TRUE(view->ChunkIsBuilt(0, 0));
  EXPECT_TRUE(view->ChunkIsBuilt(1, 0));
  // Away for 10 s: the chunks are dropped and read again on return.
  Show(1600, 1700);
  UpdateTimes(20, 0.5f);
  EXPECT_FALSE(view->ChunkIsBuilt(0, 0));
  EXPECT_EQ(view->ChunkCount(), 1u);  // only chunk 3 in view
  Show(0, 100);
  EXPECT_FALSE(view->ChunkIsBuilt(0, 0));
  view->Update(0);
  EXPECT_TRUE(view->ChunkIsBuilt(0, 0));
}

TEST_F(GmMapViewTest, ADeviceThatRefusesTheChunkMaterialStillGetsParchmentAndSatellite) {
  recorder.SetResult(DDI_CMD_VALIDATE_SHADER, DDI_RESULT_FAILED);
  view = std::make_unique<CMapView>(0, 0);
  Show(0, 600);
  UpdateTimes(4, 0.1f);
  EXPECT_FALSE(view->ChunksUsable());
  EXPECT_EQ(view->BuiltChunkCount(), 0u);
  view->SetDetail(0.5f);
  bool parchment = false, satellite = false, chunk = false;
  for (const GmMapDrawBatch& b : view->PrepareRender())
    for (const GmMapDrawItem& item : b.items) {
      parchment = parchment || item.model == view->ParchmentModel();
      satellite = satellite || item.model == view->SatelliteModel();
      chunk = chunk || (item.model != view->ParchmentModel() &&
                        item.model != view->SatelliteModel() && b.items.size() == 2);
    }
  EXPECT_TRUE(parchment);
  EXPECT_TRUE(satellite);
  EXPECT_FALSE(chunk);
  // Validated once only.
  EXPECT_EQ(recorder.OfType(DDI_CMD_VALIDATE_SHADER).size(), 1u);
}

TEST_F(GmMapViewTest, BrokenChunkImagesAreLeftOutWithALogLine) {
  // Chunks 511 (256 x 256), 512 (never stored), 513 (not an image), 514
  // (empty) and 504.
  ConstTestLoad("world",
                "row\tchunksX\tchunksY\tparchmentX\tparchmentY\tsatelliteX\tsatelliteY\t"
                "x1\ty1\tchunkFiles\n"
                "0\t5\t1\t1\t1\t1\t1\t2560\t512\t511;512;513;514;504\n");
  Store(511, ImageFile("small.dds", GR_FORMAT_DXT1, {256, 256}));
  Store(513, std::vector<u8>(300, 0xEE));
  Store(514, {});
  LogCapture log;
  view = std::make_unique<CMapView>(0, 0);
  Show(0, 2100);  // all five
  UpdateTimes(6);
  EXPECT_EQ(view->BuiltChunkCount(), 1u);  // only 504 is a chunk image
  EXPECT_TRUE(view->ChunkIsBuilt(4, 0));
  u32 refused = 0;
  for (const std::string& line : log.Lines())
    refused += line.find("world map 0: chunk") != std::string::npos;
  EXPECT_GE(refused, 2u);
}

TEST_F(GmMapViewTest, WorldRecordsThatCannotBeDrawnAreRefusedWithoutDividingByZero) {
  struct Case {
    const char* what;
    const char* world;
  };
  const Case cases[] = {
      {"no chunks, a satellite", "0\t0\t0\t1\t1\t512\t1\t1\t0\t0\t10\t10\n"},
      {"satellite textures not a power of two", "0\t2\t1\t1\t1\t512\t3\t1\t0\t0\t10\t10\n"},
      {"a grid beyond reason", "0\t100000\t1\t1\t1\t512\t1\t1\t0\t0\t10\t10\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConstTestLoad("world",
                  std::string("row\tchunksX\tchunksY\tparchmentX\tparchmentY\tparchmentSize\t"
                              "satelliteX\tsatelliteY\tx0\ty0\tx1\ty1\n") +
                      c.world);
    view = std::make_unique<CMapView>(0, 0);
    Show(0, 600);
    UpdateTimes(3, 0.1f);
    EXPECT_EQ(view->BuiltChunkCount(), 0u);
    view->Render();
    GrDeviceEndFrame(device);
    view.reset();
  }
}

TEST_F(GmMapViewTest, TheQuestMarkerFadesAsThePlayerStandsOnIt) {
  view = std::make_unique<CMapView>(0, 0);
  view->SetMissionRect({0, 0, 1000, 500});
  view->SetQuestMarker(3, GmMapPointUnknown(), {100, 100});
  struct Case {
    const char* what;
    float detail;
    GmMapPoint player;
    u32 alpha;
  };
  const Case cases[] = {
      {"far away", 1, {300, 100}, 255},
      {"36 pixels away", 1, {136, 100}, 255},
      {"18 pixels away: half", 1, {118, 100}, 127},
      {"on it", 1, {100, 100}, 0},
      {"not at full detail: no fading", 0.5f, {100, 100}, 127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view->SetDetail(c.detail);
    view->SetPlayerPos(c.player);
    view->PrepareRender();
    EXPECT_FALSE(view->QuestMarkerShowsDirection());
    EXPECT_EQ(view->QuestMarkerAlpha(), c.alpha);
    view->RenderQuestMarker();
    GrDeviceEndFrame(device);
  }
  // A direction point is shown only while the satellite is not drawn.
  view->SetQuestMarker(3, {900, 100}, {100, 100});
  view->SetDetail(1);
  view->PrepareRender();
  EXPECT_TRUE(view->QuestMarkerShowsDirection());
  view->SetDetail(0.5f);
  view->PrepareRender();
  EXPECT_FALSE(view->QuestMarkerShowsDirection());
}

TEST_F(GmMapViewTest, ARevealRebuildsTheChunksAroundThePlayer) {
  CharProgress& progress = ICharGetState()->progress;
  progress.dims[0] = 64, progress.dims[1] = 16;
  progress.explored.assign(2 * 16, 0);
  view = std::make_unique<CMapView>(0, 0);
  Show(0, 100);
  UpdateTimes(2);
  progress.explored[0] = 1u << 3;  // block (3, 0)
  view->RevealRect({50, 0, 150, 50});
  // Each chunk keeps its one submodel; the reveal changed its geometry and
  // the satellite's alpha without a crash or a new chunk.
  EXPECT_EQ(view->ChunkCount(), 2u);
  EXPECT_EQ(view->BuiltChunkCount(), 2u);
}

TEST_F(GmMapViewTest, TheContentsWorldsShowTheirFourChunks) {
  ConstTablesReset();
  // The tables, and the worlds' files (no table has one of their ids).
  ContentLoadBuilt([&](const ContentListedFile& f, std::vector<u8> data) {
    if ((f.baseId >= 12303 && f.baseId <= 12314) || f.baseId == 52024 || f.baseId == 72168)
      Store(f.baseId, data);
  });
  // World 0, the valley's region, and world 1: 2 x 2 chunks each.
  for (u32 world : {0u, 1u}) {
    SCOPED_TRACE(world);
    view = std::make_unique<CMapView>(world, 0);
    view->SetChunkRect({0, 0, 1024, 1024});
    view->SetRenderRect({0, 0, 1024, 1024});
    io.RunAll();
    UpdateTimes(4);
    EXPECT_EQ(view->ChunkCount(), 4u);
    EXPECT_EQ(view->BuiltChunkCount(), 4u);
    EXPECT_NE(view->ParchmentModel(), nullptr);
    EXPECT_NE(view->SatelliteModel(), nullptr);
  }
}

}  // namespace

namespace {

TEST(GmMapTrail, WalkedCellsBecomeQuadsOnTheMissionRectangle) {
  // Three by two cells; (1, 0) walked at its middle, (2, 1) at its corner.
  const u16 cells[6] = {0, u16(0x8000 | 32 << 6 | 32), 0, 0, 0, 0x8000};
  std::vector<GmMapTrailVertex> v;
  std::vector<u16> indices;
  GmMapBuildTrail(cells, 3, 2, {100, 200, 300, 400}, &v, &indices);
  ASSERT_EQ(v.size(), 8u);
  ASSERT_EQ(indices.size(), 12u);
  struct Case {
    u32 quad;
    float x, y;  // the walked point in map pixels
  };
  const Case cases[] = {
      {0, 100 + (1152 + 32.0f / 63 * 1152) / 96, 400 - (32.0f / 63 * 1152) / 96},
      {1, 100 + 2 * 1152.0f / 96, 400 - 1152.0f / 96},
  };
  for (const Case& c : cases) {
    const GmMapTrailVertex& tl = v[c.quad * 4];
    const GmMapTrailVertex& br = v[c.quad * 4 + 3];
    EXPECT_FLOAT_EQ((tl.x + br.x) / 2, c.x) << c.quad;
    EXPECT_FLOAT_EQ((tl.y + br.y) / 2, -c.y) << c.quad;
    EXPECT_FLOAT_EQ(br.x - tl.x, 8) << c.quad;
    EXPECT_EQ(br.u, 1.0f);
  }
  EXPECT_EQ(std::vector<u16>(indices.begin() + 6, indices.end()),
            (std::vector<u16>{4, 7, 6, 4, 5, 7}));
  GmMapBuildTrail(nullptr, 3, 2, {100, 200, 300, 400}, &v, &indices);
  EXPECT_TRUE(v.empty());
}

}  // namespace
