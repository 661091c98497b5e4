// Props: the chunk's bloat and import (good and damaged), the collision
// build over model outlines from a test archive, ids, the per-frame lists
// and the visibility distance.
#include "engine/map/props/props.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <memory>

#include "base/rtl/handle.h"
#include "engine/map/maptest_util.h"
#include "engine/map/visibility/mapvis.h"
#include "engine/map/props/proptest_util.h"
#include "tools/mapwrite/propwrite.h"

namespace props_test {

namespace {

using namespace MapTest;
using PropsTest = PropArchiveTest;

const float RECT[4] = {0.0f, 0.0f, 24576.0f, 24576.0f};

MapBytes Bloat(const MapBytes& stripped, const std::u16string& names, bool* ok = nullptr) {
  MsProgress progress;
  TArray<u8> out;
  const bool done = PropBloat(u32(stripped.size()), stripped.data(), names.c_str(), &progress, &out);
  if (ok)
    *ok = done;
  return Bytes(out);
}

Props* Import(const MapBytes& bloated, const std::u16string& names, bool keep = false) {
  return PropImport(RECT, u32(bloated.size()), bloated.data(), names.c_str(), keep);
}

bool SamePoint(const PropCollisionPoint& a, const PropCollisionPoint& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.group == b.group && a.flags == b.flags &&
         a.portal == b.portal && a.portalGroup == b.portalGroup;
}

TEST_F(PropsTest, EmptyStrippedChunkBloatsToEmptyListsAndCopiedIds) {
  MapWritePropsStrippedValues stripped;
  stripped.version = 18;
  stripped.ids = {{7, 0}};
  bool ok = false;
  const MapBytes bloated = Bloat(MapWritePropsStripped(stripped), NameList({}), &ok);
  ASSERT_TRUE(ok);
  MapWritePropsBloatedValues expected;
  expected.ids = {{7, 0}};
  EXPECT_EQ(bloated, MapWritePropsBloated(expected)) << "version 17, three empty lists";
  // The id names a prop the chunk does not have: the import refuses it.
  EXPECT_EQ(Import(bloated, NameList({})), nullptr);
  expected.ids.clear();
  Props* props = Import(MapWritePropsBloated(expected), NameList({}));
  ASSERT_NE(props, nullptr);
  EXPECT_EQ(PropGetCount(props), 0u);
  EXPECT_EQ(PropFindById(props, 7), -1);
  PropDestroy(props);
}

TEST_F(PropsTest, StrippedRecordsGiveScaleVectorsAndFootprints) {
  MapWritePropsStrippedValues stripped;
  struct Case {
    u8 angles[3];
    u8 scaleCode;
    float scale;
    PropVec3 forward, up;
  } cases[] = {
      {{0, 0, 0}, 0, 0.0078125f, {0, 1, 0}, {0, 0, -1}},
      {{64, 0, 0}, 128, 1.00390625f, {0, 0, -1}, {0, -1, 0}},
      {{0, 64, 0}, 255, 1.9922180f, {0, 1, 0}, {-1, 0, 0}},
      {{0, 0, 64}, 10, 10 * 1.9921875f / 256 + 0.0078125f, {1, 0, 0}, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    MapWritePropStripped p;
    p.name = 1;
    p.x = 1000;
    p.y = -500;
    p.z = 7;
    std::memcpy(p.angles, c.angles, 3);
    p.scaleCode = c.scaleCode;
    p.flags = PROP_FLAG_NO_OUTLINE;
    p.points = {{-3, 4}, {32767, -32768}};
    stripped.props.push_back(p);
  }
  const std::u16string names = NameList({Name(0x777), Name(BOX_MODEL)});
  bool ok = false;
  const MapBytes bloated = Bloat(MapWritePropsStripped(stripped), names, &ok);
  ASSERT_TRUE(ok);
  Props* props = Import(bloated, names);
  ASSERT_NE(props, nullptr);
  ASSERT_EQ(PropGetCount(props), 4u);
  for (u32 i = 0; i < 4; ++i) {
    const IProps::Prop* prop = props->propArray[i];
    const Case& c = cases[i];
    EXPECT_FLOAT_EQ(prop->scale, c.scale) << i;
    EXPECT_NEAR(prop->forward.x, c.forward.x, 1e-6f) << i;
    EXPECT_NEAR(prop->forward.y, c.forward.y, 1e-6f) << i;
    EXPECT_NEAR(prop->forward.z, c.forward.z, 1e-6f) << i;
    EXPECT_NEAR(prop->up.x, c.up.x, 1e-6f) << i;
    EXPECT_NEAR(prop->up.y, c.up.y, 1e-6f) << i;
    EXPECT_NEAR(prop->up.z, c.up.z, 1e-6f) << i;
    EXPECT_EQ(prop->position.z, 7.0f);
    EXPECT_EQ(prop->modelData->name, Name(BOX_MODEL));
    ASSERT_EQ(prop->pointCount, 2u);
    const PropPoint2* points = props->pointStore.Points() + prop->firstPoint;
    EXPECT_EQ(points[0].x, 997.0f);
    EXPECT_EQ(points[0].y, -496.0f);
    EXPECT_EQ(points[1].x, 1000.0f + 32767.0f);
    EXPECT_EQ(points[1].y, -500.0f - 32768.0f);
  }
  EXPECT_EQ(props->modelData.size(), 1u) << "one model data per file";
  EXPECT_TRUE(props->collisionPoints.empty()) << "kept only with keep";
  PropDestroy(props);
}

// Two props of the box model: the second's groups and portals follow the
// first's, outlines are simplified, snapped and turned with the prop.
TEST_F(PropsTest, CollisionPointsOfTwoPropsOfOneModel) {
  MapWritePropsBloatedValues values;
  MapWritePropBloated a;
  a.position = {1000, 2000, 0};
  a.points = {{1100, 2100}, {1200, 2100}};
  MapWritePropBloated b;
  b.position = {5000.4f, 3000, -10};
  b.forward = {1, 0, 0};
  b.scale = 2.0f;
  values.props = {a, b};
  MapBytes chunk = MapWritePropsBloated(values);
  // The records start after the header (5), the sub-chunk header (5) and
  // the count (2), and end where sub-chunk 1 starts.
  const u32 recordsBytes = 2 * PROP_BLOATED_RECORD_BYTES + 2 * 8;
  u8* records = chunk.data() + 12;
  std::vector<PropCollisionPoint> points;
  std::vector<u16> groups;
  std::vector<PropVec3> portals;
  MsProgress progress;
  const std::u16string names = NameList({Name(BOX_MODEL)});
  ASSERT_TRUE(PropCollisionBuild(2, recordsBytes, records, names.c_str(), &progress, &points,
                                 &groups, &portals));
  float radius[2];
  std::memcpy(&radius[0], records + 42, 4);
  std::memcpy(&radius[1], records + PROP_BLOATED_RECORD_BYTES + 16 + 42, 4);
  EXPECT_EQ(radius[0], 50.0f);
  EXPECT_EQ(radius[1], 100.0f);
  const PropCollisionPoint expected[] = {
      // Ungrouped: the footprint, then each prop's portal edge.
      {1100, 2100, 0, 0, 0, 0, 0},
      {1200, 2100, 0, 0, 2, 0, 0},
      {990, 1988, 0, 0, 4, 1, 1},
      {1010, 1988, -5, 0, 2, 0, 0},
      {4976, 3020, -10, 0, 4, 2, 2},
      {4976, 2980, -20, 0, 2, 0, 0},
      // Grouped: the boxes, groups 1 and 2; (0, -10) is dropped.
      {990, 1990, 0, 1, 0, 0, 0},
      {1010, 1990, 0, 1, 0, 0, 0},
      {1010, 2010, 0, 1, 0, 0, 0},
      {990, 2010, 0, 1, 2, 0, 0},
      {4980, 3020, -10, 2, 0, 0, 0},
      {4980, 2980, -10, 2, 0, 0, 0},
      {5020, 2980, -10, 2, 0, 0, 0},
      {5020, 3020, -10, 2, 2, 0, 0},
  };
  ASSERT_EQ(points.size(), std::size(expected));
  for (size_t i = 0; i < points.size(); ++i)
    EXPECT_TRUE(SamePoint(points[i], expected[i]))
        << i << ": " << points[i].x << "," << points[i].y << "," << points[i].z << " g"
        << points[i].group << " f" << points[i].flags << " p" << points[i].portal << "/"
        << points[i].portalGroup;
  EXPECT_EQ(groups, (std::vector<u16>{0, 0, 1}));
  ASSERT_EQ(portals.size(), 4u);
  EXPECT_EQ(portals[1].x, 1010.0f);
  EXPECT_EQ(portals[2].y, 3020.0f);

  // Flag 0x01 leaves only the footprint; a model missing from the archive
  // is logged and gives none.
  values.props[0].flags = PROP_FLAG_NO_OUTLINE;
  values.props[1].name = 1;
  chunk = MapWritePropsBloated(values);
  points.clear();
  groups.clear();
  portals.clear();
  CLogCapture log;
  const std::u16string two = NameList({Name(BOX_MODEL), Name(0x777)});
  ASSERT_TRUE(PropCollisionBuild(2, recordsBytes, chunk.data() + 12, two.c_str(), &progress,
                                 &points, &groups, &portals));
  EXPECT_EQ(log.Take(), std::vector<std::string>{"Prop FileExists: 00000777"});
  EXPECT_EQ(points.size(), 2u);
  EXPECT_TRUE(groups.empty());
  // Records that do not fit, or a name past the list, fail the build.
  EXPECT_FALSE(PropCollisionBuild(2, recordsBytes - 1, chunk.data() + 12, two.c_str(), &progress,
                                  &points, &groups, &portals));
  EXPECT_FALSE(PropCollisionBuild(2, recordsBytes, chunk.data() + 12, names.c_str(), &progress,
                                  &points, &groups, &portals));
  EXPECT_FALSE(PropCollisionBuild(2, recordsBytes, chunk.data() + 12, nullptr, &progress, &points,
                                  &groups, &portals));
}

TEST_F(PropsTest, BloatKeepsCollisionDataAndIsDeterministic) {
  MapWritePropsStrippedValues stripped;
  MapWritePropStripped p;
  p.x = 3000;
  p.y = 3000;
  stripped.props = {p, p};
  stripped.props[1].x = 6000;
  stripped.ids = {{40, 1}};
  stripped.textures = std::vector<MapWritePropPair>{{0, 1}, {1, 9}};
  const std::u16string names = NameList({Name(BOX_MODEL), u"tex/banner.tex"});
  const MapBytes first = Bloat(MapWritePropsStripped(stripped), names);
  const MapBytes second = Bloat(MapWritePropsStripped(stripped), names);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  Props* props = Import(first, names, true);
  ASSERT_NE(props, nullptr);
  EXPECT_EQ(props->collisionPoints.size(), 12u);
  u32 count = 0;
  const u16* table = PropGetGroupTable(props, &count);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(table[2], 1u);
  std::vector<PropCollisionPoint> points;
  std::vector<PropPoint2> portals;
  PropGetPathPoints(props, &points, &portals);
  EXPECT_EQ(portals.size(), 4u);
  EXPECT_EQ(PropFindById(props, 40), 1);
  EXPECT_EQ(props->propArray[1]->flags & PROP_FLAG_NO_FADE, PROP_FLAG_NO_FADE);
  EXPECT_EQ(props->propArray[0]->flags & PROP_FLAG_NO_FADE, 0u);
  EXPECT_EQ(props->propArray[0]->textureName, u"tex/banner.tex");
  EXPECT_EQ(props->propArray[1]->textureName, u"") << "a name index past the list";
  std::vector<PropPlacement> placements;
  PropGetPlacements(props, &placements);
  ASSERT_EQ(placements.size(), 2u);
  EXPECT_EQ(placements[0].id, 0xFFFFFFFFu);
  EXPECT_EQ(placements[1].id, 40u);
  EXPECT_EQ(placements[1].position.x, 6000.0f);
  PropDestroy(props);
}

TEST_F(PropsTest, DamagedChunksAreRefused) {
  MapWritePropsBloatedValues good;
  MapWritePropBloated p;
  p.points = {{1, 2}};
  p.flags = PROP_FLAG_ID_FADES;
  good.props = {p};
  good.ids = {{3, 0}};
  good.textures = std::vector<MapWritePropPair>{{0, 0}};
  const std::u16string names = NameList({Name(BOX_MODEL)});
  Props* props = Import(MapWritePropsBloated(good), names);
  ASSERT_NE(props, nullptr);
  EXPECT_EQ(props->propArray[0]->flags, PROP_FLAG_ID_FADES) << "0x04 keeps distance fading";
  PropDestroy(props);

  auto with = [&](const std::function<void(MapWritePropsBloatedValues*)>& change) {
    MapWritePropsBloatedValues v = good;
    change(&v);
    return MapWritePropsBloated(v);
  };
  MapBytes badMagic = MapWritePropsBloated(good);
  badMagic[0] ^= 1;
  MapBytes noEnd = MapWritePropsBloated(good);
  noEnd[noEnd.size() - 5] = 254;
  struct Case {
    const char* what;
    MapBytes data;
  } cases[] = {
      {"magic", badMagic},
      {"version", with([](auto* v) { v->version = 16; })},
      {"name index", with([](auto* v) { v->props[0].name = 1; })},
      {"id of a missing prop", with([](auto* v) { v->ids = {{3, 1}}; })},
      {"texture lead byte", with([](auto* v) { v->texturesLeadByte = 1; })},
      {"texture of a missing prop", with([](auto* v) { v->textures->push_back({5, 0}); })},
      {"end tag", noEnd},
      {"scale 0", with([](auto* v) { v->props[0].scale = 0.0f; })},
      {"negative scale", with([](auto* v) { v->props[0].scale = -1.0f; })},
      {"scale 10000", with([](auto* v) { v->props[0].scale = 10000.0f; })},
      {"scale not a number", with([](auto* v) { v->props[0].scale = std::nanf(""); })},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Import(c.data, names), nullptr) << c.what;
  // Every cut of a good chunk is refused, including one inside a prop's
  // footprint after the prop was placed.
  const MapBytes whole = MapWritePropsBloated(good);
  for (size_t cut = 0; cut < whole.size(); ++cut)
    EXPECT_EQ(Import(MapBytes(whole.begin(), whole.begin() + cut), names), nullptr) << cut;
  // The same for the Stripped stage.
  MapWritePropsStrippedValues stripped;
  MapWritePropStripped sp;
  sp.points = {{1, 1}};
  stripped.props = {sp};
  stripped.ids = {{1, 0}};
  stripped.textures = std::vector<MapWritePropPair>{{0, 0}};
  const MapBytes strippedWhole = MapWritePropsStripped(stripped);
  bool ok = true;
  for (size_t cut = 0; cut < strippedWhole.size(); ++cut) {
    Bloat(MapBytes(strippedWhole.begin(), strippedWhole.begin() + cut), names, &ok);
    EXPECT_FALSE(ok) << cut;
  }
  Bloat(strippedWhole, NameList({}), &ok);
  EXPECT_FALSE(ok) << "a name index past an empty list";
}

TEST_F(PropsTest, TheMapBloatsAndLoadsItsProps) {
  MapWritePropsStrippedValues stripped;
  MapWritePropStripped p;
  p.x = 100;
  p.y = 200;
  stripped.props = {p};
  stripped.ids = {{9, 0}};
  CMapFileWriter w;
  const MapBytes small = StrippedImage(SmallMap(), MAP_FILE_ID);
  CopyChunks(small, &w);
  w.AddChunk(MAP_CHUNKID_PROPS, MAP_STAGE_STRIP, MapWritePropsStripped(stripped));
  w.AddDependencies(MAP_CHUNKID_PROPS, MAP_STAGE_STRIP, {Name(BOX_MODEL)});
  const MapBytes image = w.Image();
  const MapBytes bloated = BloatImage(image, MAP_FILE_ID);
  ASSERT_FALSE(bloated.empty());
  EXPECT_EQ(bloated, BloatImage(image, MAP_FILE_ID));
  const std::vector<u32> ids = ChunkIds(bloated);
  EXPECT_NE(std::find(ids.begin(), ids.end(), 0x20000004u), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), 0x21000004u), ids.end());
  MapContext* map = LoadImage(bloated, MAP_FILE_ID);
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map->props, nullptr);
  EXPECT_EQ(PropGetCount(map->props), 1u);
  EXPECT_EQ(PropFindById(map->props, 9), 0);
  EXPECT_TRUE(map->props->collisionPoints.empty());
  MapDataDestroy(map);
}

TEST(Props, VisibilityDistanceFollowsTheScaleUpToItsLimit) {
  struct Case {
    float scale;
    float distance;
  } cases[] = {{1, 21504}, {2, 36864}, {0, 21504}, {1.5f, 32256}};
  for (const Case& c : cases) {
    PropSetDistanceScale(c.scale);
    Props* props = PropCreate(RECT);
    EXPECT_EQ(props->visibilityDistance, c.distance) << c.scale;
    PropDestroy(props);
  }
  PropSetDistanceScale(1);
}

TEST(Props, AMapRectangleWithoutAGridKeepsPropsButFindsNone) {
  const float huge[4] = {0, 0, 1e9f, 1e9f};
  CLogCapture log;
  Props* props = PropCreate(huge);
  EXPECT_EQ(log.Take(), std::vector<std::string>{
                            "Props map rectangle (0, 0, 1e+09, 1e+09) gives no partition"});
  PropAdd(props, u"m", {5, 5, 0}, {0, 1, 0}, {0, 0, -1}, 1, 0, 0);
  PropAdd(props, u"a", {5, 5, 0}, {0, 1, 0}, {0, 0, -1}, 1, 0, PROP_FLAG_ALWAYS);
  MapVisSetAllVisible();
  PropUpdate(props, {0, 0, -100}, {0, 10, 0}, 5000);
  EXPECT_EQ(PropGetCount(props), 2u);
  EXPECT_EQ(props->mainList.Count(), 1u);
  PropDestroy(props);
}

TEST(Props, ListsHoldEachVisiblePropOnceAndAlwaysPropsEveryFrame) {
  Props* props = PropCreate(RECT);
  const PropVec3 fwd{0, 1, 0}, up{0, 0, -1};
  // A wide prop over many cells, a small one nearby, one far away and one
  // drawn always, also far away.
  PropAdd(props, u"wide", {12000, 12000, 0}, fwd, up, 1, 5000, 0);
  PropAdd(props, u"small", {12500, 12500, 0}, fwd, up, 1, 0, 0);
  PropAdd(props, u"far", {1000, 1000, 0}, fwd, up, 1, 0, 0);
  PropAdd(props, u"always", {100, 24000, 0}, fwd, up, 1, 0, PROP_FLAG_ALWAYS);
  MapVisSetAllVisible();
  const auto names = [](const TArray<IProps::Prop*>& list) {
    std::vector<std::u16string> out;
    for (const IProps::Prop* prop : list)
      out.push_back(prop->modelData->name);
    std::sort(out.begin(), out.end());
    return out;
  };
  for (int frame = 0; frame < 2; ++frame) {
    PropUpdate(props, {12000, 12000, -500}, {12000, 12500, 0}, 5000);
    EXPECT_EQ(names(props->mainList),
              (std::vector<std::u16string>{u"always", u"small", u"wide"}));
    EXPECT_EQ(names(props->reflectionList),
              (std::vector<std::u16string>{u"always", u"small", u"wide"}));
  }
  EXPECT_EQ(props->propArray[1]->modelData->radius, 0.0f);
  for (int i = 0; i < 7; ++i)
    PropCycleVisMode(props);
  EXPECT_EQ(props->visMode, 6u);
  PropDestroy(props);
}

}  // namespace

}  // namespace props_test
