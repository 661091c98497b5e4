// Shorelines: the Shore chunk read and refused, strip geometry (fades,
// normals, cell ownership, fold repair), the scrolling grid and the surf.
#include "engine/map/shore/mapshore.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <string>
#include <vector>

#include "engine/gr/grmodel.h"
#include "engine/map/mapint.h"
#include "engine/map/visibility/mapvis.h"
#include "engine/map/maptest_util.h"
#include "tools/mapwrite/shorewrite.h"

namespace mapshore_test {

namespace {

using namespace MapTest;

// A 10 x 10 cell map from the origin.
const float RECT[4] = {0.0f, 0.0f, 30720.0f, 30720.0f};
const float WIDE[4] = {-1e9f, -1e9f, 1e9f, 1e9f};

std::u16string NameList(const std::vector<std::u16string>& names) {
  std::u16string list;
  for (const auto& n : names)
    list += n + u'\0';
  return list + u'\0';
}

MapShore* Load(const MapBytes& bytes, const std::vector<std::u16string>& names = {u"shore/a.tex"},
               const float* rect = RECT) {
  const std::u16string list = NameList(names);
  return MapShoreLoad(rect, u32(bytes.size()), bytes.empty() ? nullptr : bytes.data(),
                      list.c_str());
}

// A chain read back from the writer (texture dims 112 wide, 112 high:
// strips 96 units wide, one texture width per 96 units).
ShoreChain Chain(const MapWriteShoreChain& c) {
  MapShore* s = Load(MapWriteShore({c}), {u"shore/a.tex"}, WIDE);
  EXPECT_NE(s, nullptr);
  ShoreChain out;
  if (s) {
    const ShoreChain& in = *s->chains[0];
    out.loop = in.loop;
    out.height = in.height;
    out.opacity = in.opacity;
    out.frequency = in.frequency;
    out.points.Assign(in.points.Ptr(), in.points.Count());
    std::copy(in.bounds, in.bounds + 4, out.bounds);
  }
  MapShoreDestroy(s);
  return out;
}

bool DimsReader(const char16_t*, u32* w, u32* h) {
  *w = 112;
  *h = 112;
  return true;
}

u8 Alpha(u32 colour) {
  return u8(colour >> 24);
}

TEST(MapShoreLoad, DamagedChunksAreRefused) {
  const MapWriteShoreChain good{false, 5.0f, 0.5f, 1.0f, {{0, 0}, {100, 50}}, 0};
  MapShore* s = Load(MapWriteShore({good, {true, 0, 1, 0, {{0, 0}, {10, 0}, {10, 10}}, 1}}),
                     {u"shore/a.tex", u"shore/b.tex"});
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->chains.Count(), 2u);
  EXPECT_EQ(std::u16string(s->chains[1]->texture.Ptr()), u"shore/b.tex");
  EXPECT_TRUE(s->chains[1]->loop);
  EXPECT_EQ(std::vector<float>(s->chains[0]->bounds, s->chains[0]->bounds + 4),
            (std::vector<float>{0, 0, 100, 50}));
  MapShoreDestroy(s);

  auto chain = [&](auto change) {
    MapWriteShoreChain c = good;
    change(c);
    return MapWriteShore({c});
  };
  const MapBytes bytes = MapWriteShore({good});
  auto with = [&](size_t at, u8 b) {
    MapBytes out = bytes;
    out[at] = b;
    return out;
  };
  struct Case {
    const char* what;
    MapBytes data;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"wrong signature", with(0, 0)},
      {"wrong version", with(4, 2)},
      {"more chains than written", with(8, 2)},
      {"opacity above 1", chain([](auto& c) { c.opacity = 1.5f; })},
      {"opacity below 0", chain([](auto& c) { c.opacity = -0.1f; })},
      {"opacity not a number", chain([](auto& c) { c.opacity = std::nanf(""); })},
      {"frequency not a number", chain([](auto& c) { c.frequency = std::nanf(""); })},
      {"frequency infinite", chain([](auto& c) { c.frequency = INFINITY; })},
      {"a single point", chain([](auto& c) { c.points.resize(1); })},
      {"texture past the names", chain([](auto& c) { c.texture = 1; })},
      {"no end tag", MapBytes(bytes.begin(), bytes.end() - 5)},
      {"end tag size past the data", with(bytes.size() - 4, 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Load(c.data), nullptr);
  }
  for (size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_EQ(Load(MapBytes(bytes.begin(), bytes.begin() + cut)), nullptr) << cut;
}

TEST(MapShoreLoad, ThroughThePipeline) {
  constexpr u32 FILE_ID = 0x10;
  struct Case {
    const char* what;
    float frequency;
    u32 texture;
  };
  const Case cases[] = {
      {"good", 1, 0}, {"texture past the names", 1, 3}, {"frequency not a number", NAN, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool damaged = c.texture != 0 || std::isnan(c.frequency);
    SmallMap m;
    m.shore = MapWriteShore({{false, 5, 0.5f, c.frequency, {{0, 0}, {500, 300}}, c.texture}});
    m.shoreNames = {u"shore/a.tex"};
    MapContext* map = LoadThroughPipeline(
        m, FILE_ID, damaged ? "Map '0x000010' corrupt chunk 'Shore Bloated Data'" : nullptr);
    if (damaged)
      continue;
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->shore, nullptr);
    EXPECT_EQ(map->shore->chains.Count(), 1u);
    EXPECT_EQ(map->shore->mapCells.x1, 3);
    EXPECT_EQ(map->shore->mapCells.y1, 2);
    MapDataDestroy(map);
  }
}

TEST(MapShoreStrip, NormalsAverageOneOrTwoSegments) {
  // An open straight chain along x: the left side is +y everywhere.
  const ShoreChain line = Chain({false, 0, 1, 0, {{0, 0}, {100, 0}, {200, 0}}, 0});
  for (u32 k = 0; k < 3; ++k) {
    const ShorePoint n = MapShoreChainNormal(line, k);
    EXPECT_NEAR(n.x, 0.0f, 1e-6);
    EXPECT_NEAR(n.y, 1.0f, 1e-6);
  }
  // A small loop averages the two segments at a corner: the diagonal.
  const ShoreChain square = Chain({true, 0, 1, 0, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 0});
  const ShorePoint corner = MapShoreChainNormal(square, 1);
  EXPECT_NEAR(corner.x, -std::sqrt(0.5f), 1e-5);
  EXPECT_NEAR(corner.y, std::sqrt(0.5f), 1e-5);
  // A loop of 8 points reaches two segments on each side, a loop of 7 one:
  // at point 1 the far segments of the eight tilt the normal.
  std::vector<std::array<float, 2>> ring = {{0, 0},     {100, 0},   {200, 0},   {300, 0},
                                            {300, 300}, {200, 300}, {100, 300}, {0, 300}};
  const ShoreChain eight = Chain({true, 0, 1, 0, ring, 0});
  ring.erase(ring.begin() + 6);
  const ShoreChain seven = Chain({true, 0, 1, 0, ring, 0});
  EXPECT_NEAR(MapShoreChainNormal(seven, 1).x, 0.0f, 1e-6);
  EXPECT_NEAR(MapShoreChainNormal(eight, 1).x, std::sqrt(0.5f), 1e-5);
}

TEST(MapShoreStrip, FadesLengthAndOwnership) {
  ShoreChain open = Chain({false, 5, 0.5f, 0, {{0, 0}, {96, 0}, {96, -96}}, 0});
  std::vector<ShoreVertex> v;
  std::vector<u16> idx;
  MapShoreBuildStrip(open, WIDE, 112, 112, &v, &idx);
  ASSERT_EQ(v.size(), 6u);
  ASSERT_EQ(idx.size(), 12u);
  // Outer then inner per point; an open chain fades in and out.
  EXPECT_EQ(Alpha(v[1].colour), 0);
  EXPECT_EQ(Alpha(v[3].colour), 127);
  EXPECT_EQ(Alpha(v[5].colour), 0);
  for (u32 i = 0; i < 6; i += 2) {
    EXPECT_EQ(v[i].colour, MAP_SHORE_WHITE);
    EXPECT_FLOAT_EQ(v[i].z, 2.0f);
    EXPECT_FLOAT_EQ(v[i + 1].z, 4.0f);
  }
  // Strip width = texture height * 96 / 112 along the normal (two segments
  // averaged at an open end too); one texture width per 96 units.
  EXPECT_NEAR(v[0].x, 96.0f * std::sqrt(0.5f), 1e-3);
  EXPECT_NEAR(v[0].y, 96.0f * std::sqrt(0.5f), 1e-3);
  EXPECT_NEAR(v[2].x, 96.0f + 96.0f * std::sqrt(0.5f), 1e-3);
  EXPECT_NEAR(v[4].u, 2.0f, 0.01f);

  // A closed chain does not fade and ends where it began.
  ShoreChain loop = Chain({true, 5, 1, 0, {{0, 0}, {96, 0}, {96, 96}, {0, 96}}, 0});
  MapShoreBuildStrip(loop, WIDE, 112, 112, &v, &idx);
  ASSERT_EQ(v.size(), 10u);
  for (u32 i = 1; i < 10; i += 2)
    EXPECT_EQ(Alpha(v[i].colour), 255);
  EXPECT_FLOAT_EQ(v[9].x, v[1].x);
  EXPECT_FLOAT_EQ(v[9].y, v[1].y);

  // A segment crossing into the next cell belongs to the cell of its start.
  ShoreChain cross = Chain({false, 0, 1, 0, {{3000, 100}, {3200, 200}}, 0});
  const float cell0[4] = {0, 0, 3072, 3072}, cell1[4] = {3072, 0, 6144, 3072};
  MapShoreBuildStrip(cross, cell0, 112, 112, &v, &idx);
  EXPECT_EQ(v.size(), 4u);
  MapShoreBuildStrip(cross, cell1, 112, 112, &v, &idx);
  EXPECT_EQ(v.size(), 0u);
}

TEST(MapShoreStrip, FoldRepairExchangesTheOuterCorners) {
  // A hairpin: every normal points to -x, so the first segment's outer
  // corners lie on its own line in reverse order (a flat second triangle)
  // and are exchanged with all their fields; the second segment is sound.
  ShoreChain pin = Chain({false, 0, 1, 0, {{0, 0}, {100, 0}, {0, 1}}, 0});
  std::vector<ShoreVertex> v;
  std::vector<u16> idx;
  MapShoreBuildStrip(pin, WIDE, 112, 112, &v, &idx);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_NEAR(v[0].x, 4.0f, 1e-3);
  EXPECT_GT(v[0].u, 1.0f);
  EXPECT_NEAR(v[2].x, -96.0f, 1e-3);
  EXPECT_EQ(v[2].u, 0.0f);
  EXPECT_NEAR(v[4].x, -96.0f, 1e-3);
  EXPECT_NEAR(v[4].y, 1.0f, 1e-3);
  EXPECT_EQ(v[1].x, 0.0f) << "inner corners never move";
  EXPECT_EQ(v[3].x, 100.0f);
}

TEST(MapShoreGrid, ActiveCellsFollowTheCamera) {
  MapShoreSetTextureDimsReader(DimsReader);
  // A chain inside cell (3, 3) and one in cell (9, 9).
  MapShore* s = Load(MapWriteShore({{false, 0, 1, 1, {{9300, 9300}, {9500, 9400}}, 0},
                                    {false, 0, 1, 1, {{27700, 27700}, {27800, 27900}}, 0}}));
  ASSERT_NE(s, nullptr);
  const float corner[3] = {0, 0, 0};
  MapShoreUpdate(s, 0.0f, 0.0f, corner);
  EXPECT_EQ(s->active.x0, 0);
  EXPECT_EQ(s->active.x1, 5);
  EXPECT_EQ(s->active.y1, 5);
  const ShoreCell* c33 = MapShoreGetCell(s, 3, 3);
  ASSERT_NE(c33, nullptr);
  ASSERT_EQ(c33->strips.size(), 1u);
  EXPECT_EQ(MapShoreGetCell(s, 9, 9), nullptr);
  const ShoreVertex* built = c33->strips[0].vertices.data();

  // One cell over: the kept cell is moved, not rebuilt.
  const float next[3] = {4000, 4000, 0};
  MapShoreUpdate(s, 0.0f, 0.0f, next);
  EXPECT_EQ(s->active.x0, 0);
  EXPECT_EQ(s->active.x1, 6);
  c33 = MapShoreGetCell(s, 3, 3);
  ASSERT_NE(c33, nullptr);
  ASSERT_EQ(c33->strips.size(), 1u);
  EXPECT_EQ(c33->strips[0].vertices.data(), built);

  const float centre[3] = {17000, 17000, 0};
  MapShoreUpdate(s, 0.0f, 0.0f, centre);
  EXPECT_EQ(s->active.x0, 0);
  EXPECT_EQ(s->active.x1, 10);
  c33 = MapShoreGetCell(s, 3, 3);
  ASSERT_NE(c33, nullptr);
  EXPECT_EQ(c33->strips[0].vertices.data(), built);
  ASSERT_NE(MapShoreGetCell(s, 9, 9), nullptr);
  EXPECT_EQ(MapShoreGetCell(s, 9, 9)->strips.size(), 1u);

  // The far corner: no overlap with (3, 3) any more.
  const float far[3] = {1e6f, 1e6f, 0};
  MapShoreUpdate(s, 0.0f, 0.0f, far);
  EXPECT_EQ(s->active.x0, 5);
  EXPECT_EQ(s->active.x1, 10);
  EXPECT_EQ(MapShoreGetCell(s, 3, 3), nullptr);
  EXPECT_EQ(MapShoreGetCell(s, 9, 9)->strips.size(), 1u);
  u32 strips = 0;
  for (const ShoreCell& cell : s->grid)
    strips += u32(cell.strips.size());
  EXPECT_EQ(strips, 1u) << "released cells hold nothing";
  MapShoreDestroy(s);
  MapShoreSetTextureDimsReader(nullptr);
}

TEST(MapShoreGrid, UnreadableTextureIsLaidOutAt128) {
  MapShore* s = Load(MapWriteShore({{false, 0, 1, 1, {{100, 100}, {300, 200}}, 0}}));
  ASSERT_NE(s, nullptr);
  CLogCapture log;
  const float eye[3] = {0, 0, 0};
  MapShoreUpdate(s, 0.0f, 0.0f, eye);
  EXPECT_EQ(s->chains[0]->texWidth, 128u);
  EXPECT_EQ(s->chains[0]->texHeight, 128u);
  const std::vector<std::string> lines = log.Take();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.find("Could not get texture dimensions") !=
                                   std::string::npos;
                          }),
            1)
      << "beside the texture loader's own line about the missing file";
  MapShoreUpdate(s, 0.0f, 0.0f, eye);
  EXPECT_EQ(log.Take().size(), 0u) << "read once per chain";
  MapShoreDestroy(s);
}

TEST(MapShoreAnimation, SurfPhasesAlphaAndWaterLevel) {
  MapShoreSetTextureDimsReader(DimsReader);
  MapShore* s = Load(MapWriteShore({{false, 0, 1, 0, {{100, 100}, {300, 200}}, 0},
                                    {false, 0, 1, 1, {{200, 100}, {400, 300}}, 0}}));
  ASSERT_NE(s, nullptr);
  const float eye[3] = {0, 0, 0};
  MapShoreUpdate(s, 0.25f, 30.0f, eye);
  const ShoreCell* cell = MapShoreGetCell(s, 0, 0);
  ASSERT_NE(cell, nullptr);
  ASSERT_EQ(cell->strips.size(), 2u);
  EXPECT_EQ(cell->z, 0.0f) << "a water level above 0 leaves the strips at 0";
  // Frequency 0: both copies at phase 0.5.
  const ShoreStrip& still = cell->strips[0];
  EXPECT_EQ(still.alpha[0], 229);
  EXPECT_EQ(still.alpha[1], 229);
  EXPECT_FLOAT_EQ(still.offset[0][1], 0.0625f);
  EXPECT_FLOAT_EQ(still.offset[1][0], -0.65f);
  // Frequency 1 at time 0.25: copy A at phase 0.25, copy B at 0.75.
  const ShoreStrip& surf = cell->strips[1];
  EXPECT_EQ(surf.alpha[0], 127);
  EXPECT_NEAR(surf.offset[0][1], std::sin(3.14159265f / 4) * 1.0625f - 1.0f, 1e-5);
  EXPECT_EQ(surf.alpha[1], 162);
  EXPECT_FLOAT_EQ(surf.offset[0][0], 0.0f);
  MapShoreUpdate(s, 0.0f, -20.0f, eye);
  EXPECT_EQ(cell->z, -20.0f);
  MapShoreDestroy(s);
  MapShoreSetTextureDimsReader(nullptr);
}

// A frequency so small that its period overflows, or so large that time
// over the period does, leaves the surf still instead of carrying NaN into
// the alpha and offsets.
TEST(MapShoreAnimation, ExtremeFrequenciesStandStill) {
  MapShoreSetTextureDimsReader(DimsReader);
  const float eye[3] = {0, 0, 0};
  for (const float frequency : {1e-40f, 1e38f, -1e38f}) {
    SCOPED_TRACE(frequency);
    MapShore* s = Load(MapWriteShore({{false, 0, 1, frequency, {{100, 100}, {300, 200}}, 0}}));
    ASSERT_NE(s, nullptr);
    MapShoreUpdate(s, 4.0f, 0.0f, eye);
    const ShoreCell* cell = MapShoreGetCell(s, 0, 0);
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->strips.size(), 1u);
    for (u32 copy = 0; copy < 2; ++copy) {
      EXPECT_EQ(cell->strips[0].alpha[copy], 229) << copy;
      EXPECT_FLOAT_EQ(cell->strips[0].offset[copy][1], 0.0625f) << copy;
    }
    MapShoreDestroy(s);
  }
  MapShoreSetTextureDimsReader(nullptr);
}

// Each cell with strips is two graphics models (one submodel per strip),
// each copy lit by the shore's light colour with its own surf alpha; the
// main pass gets both copies of the cells the view sees.
TEST(MapShoreModels, EachCellDrawsBothCopiesLitAndFaded) {
  MapShoreSetTextureDimsReader(DimsReader);
  MapShore* s = Load(MapWriteShore({{false, 0, 1, 0, {{100, 100}, {300, 200}}, 0},
                                    {false, 0, 1, 1, {{200, 100}, {400, 300}}, 0}}));
  ASSERT_NE(s, nullptr);
  const u8 light[3] = {0, 255, 255}, none[3] = {0, 0, 0};  // B, G, R: yellow
  const float sun[3] = {0, 0, 1};
  MapShoreSetLight(s, sun, light, 1.0f, none, 0.0f);
  const float eye[3] = {0, 0, 0};
  MapShoreUpdate(s, 0.25f, 0.0f, eye);
  EXPECT_EQ(s->flags, MAP_SHORE_FLAG_TWO_STAGE) << "decided once, on the first strip";
  const ShoreCell* cell = MapShoreGetCell(s, 0, 0);
  ASSERT_NE(cell, nullptr);
  ASSERT_NE(cell->model[0], nullptr);
  ASSERT_NE(cell->model[1], nullptr);
  EXPECT_NE(cell->model[0], cell->model[1]);
  for (u32 copy = 0; copy < 2; ++copy) {
    u32 count = 0;
    const GrSubmodel* sub = IGrModelGetSubmodels(IGrModelFromHandle(cell->model[copy]), &count);
    ASSERT_EQ(count, 2u);
    for (u32 i = 0; i < count; ++i) {
      SCOPED_TRACE(copy * 10 + i);
      EXPECT_EQ(sub[i].color, 0x00FFFF00u | u32(cell->strips[i].alpha[copy]) << 24);
    }
  }
  EXPECT_EQ(MapShoreGetCell(s, 1, 1)->model[0], nullptr) << "a cell without strips draws nothing";

  MapVisSetAllVisible();
  TArray<HHandle> list(8);
  MapShoreCollectModels(s, &list);
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list[0], cell->model[0]);
  EXPECT_EQ(list[1], cell->model[1]);
  MapShoreDestroy(s);
  MapShoreSetTextureDimsReader(nullptr);
}

TEST(MapShoreGrid, MapsWithoutCellsBuildNothing) {
  const float rects[][4] = {{0, 0, 0, 0}, {10, 10, -10, -10}, {0, 0, std::nanf(""), 3072}};
  for (const auto& rect : rects) {
    MapShore* s = MapShoreCreate(rect);
    EXPECT_TRUE(s->mapCells.Empty());
    const float eye[3] = {0, 0, 0};
    MapShoreUpdate(s, 0.1f, 0.0f, eye);
    EXPECT_TRUE(s->active.Empty());
    MapShoreDestroy(s);
  }
}

TEST(MapShoreAnimation, LightColour) {
  MapShore* s = MapShoreCreate(RECT);
  const u8 a[3] = {255, 0, 51}, b[3] = {0, 255, 0};
  const float up[3] = {0, 0, 1.0f};
  MapShoreSetLight(s, up, a, 1.0f, b, 0.5f);
  EXPECT_EQ(std::vector<u8>(s->lightColour, s->lightColour + 3), (std::vector<u8>{255, 127, 51}));
  const float below[3] = {0, 0, -1.0f};
  MapShoreSetLight(s, below, a, 1.0f, b, 0.0f);
  EXPECT_EQ(std::vector<u8>(s->lightColour, s->lightColour + 3), (std::vector<u8>{0, 0, 0}));
  MapShoreDestroy(s);
}

}  // namespace

}  // namespace mapshore_test
