#include "game/ui/game/map/gmmaphelp.h"

#include <algorithm>
#include <cmath>

#include "game/guild/cli/guildcli.h"
#include "game/mission/missioncli.h"
#include "game/ui/game/map/gmmaptest_util.h"

namespace {

// Locations of two worlds. 10 and 11 sit on world 1, 12 on world 4; 20..27
// are judged by their travel flags; 30..33 are territory locations of
// world 2; 40..45 are the ports of chapters 0..5, 857 the extra port.
const char* const kMissions =
    "row\tworld\ttype\tflags\tterritory\tterritorySide\tmapX\tmapY\t"
    "outpostX0\toutpostY0\toutpostX1\toutpostY1\tgameX0\tgameY0\tgameX1\tgameY1\t"
    "minimapFile\tsuccessor\n"
    // Both rectangles.
    "10\t1\t0\t0\t0\t0\t0\t0\t100\t200\t300\t400\t1000\t2000\t3000\t4000\t0\t877\n"
    // Only the outpost rectangle; a location point.
    "11\t1\t0\t0\t0\t0\t640\t480\t100\t200\t300\t400\t0\t0\t0\t0\t77\t877\n"
    // Another world.
    "12\t4\t0\t0\t0\t0\t50\t60\t0\t0\t0\t0\t0\t0\t0\t0\t0\t877\n"
    "20\t1\t0\t0\t0\t0\t10\t10\t0\t0\t0\t0\t0\t0\t0\t0\t0\t877\n"
    "21\t1\t2\t0\t0\t0\t10\t10\t0\t0\t0\t0\t0\t0\t0\t0\t0\t877\n"
    "22\t1\t14\t0\t0\t0\t10\t10\t0\t0\t0\t0\t0\t0\t0\t0\t0\t877\n"
    "23\t1\t17\t0\t0\t0\t10\t10\t0\t0\t0\t0\t0\t0\t0\t0\t0\t877\n"
    "24\t1\t17\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t877\n"
    "25\t1\t0\t0x20\t0\t0\t10\t10\t0\t0\t0\t0\t0\t0\t0\t0\t0\t877\n"
    // Hidden: never locked.
    "26\t1\t0\t0x10000\t0\t0\t10\t10\t0\t0\t0\t0\t0\t0\t0\t0\t0\t877\n"
    // A record with a successor: judged by 23.
    "27\t1\t0\t0x8000000\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t23\n"
    // The flag without a successor: judged by itself.
    "28\t1\t0\t0x8000000\t0\t0\t10\t10\t0\t0\t0\t0\t0\t0\t0\t0\t0\t877\n"
    "30\t2\t0\t0\t0\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t877\n"
    "31\t2\t0\t0\t0\t4\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t877\n"
    "32\t2\t0\t0\t5\t4\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t877\n"
    "33\t1\t0\t0\t5\t4\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t877\n"
    "40\t1\t0\t0\t0\t0\t1\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t877\n"
    "41\t1\t0\t0\t0\t0\t1\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t877\n"
    "42\t3\t0\t0\t0\t0\t1\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t877\n"
    "45\t3\t0\t0\t0\t0\t1\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t877\n"
    "857\t3\t0\t0\t0\t0\t1\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t877\n";

const char* const kChapters =
    "row\tportMission\n"
    "0\t40\n"
    "1\t41\n"
    "2\t42\n"
    "3\t877\n"
    "4\t877\n"
    "5\t45\n";

class GmMapHelpTest : public GmMapTest {
 protected:
  void SetUp() override {
    GmMapTest::SetUp();
    ConstTestLoad("mission", kMissions);
    ConstTestLoad("chapter", kChapters);
  }
};

void ExpectRect(const GmMapRect& got, const GmMapRect& want) {
  EXPECT_EQ(got.x0, want.x0);
  EXPECT_EQ(got.y0, want.y0);
  EXPECT_EQ(got.x1, want.x1);
  EXPECT_EQ(got.y1, want.y1);
}

TEST_F(GmMapHelpTest, TheMissionRectangleFollowsTheMapKindAndFallsBackWhenAllZero) {
  struct Case {
    const char* what;
    u32 kind, mission;
    GmMapRect want;
  };
  const Case cases[] = {
      {"game map: the game rectangle", MISSION_MAP_GAME, 10, {1000, 2000, 3000, 4000}},
      {"outpost: the outpost rectangle", MISSION_MAP_OUTPOST, 10, {100, 200, 300, 400}},
      {"game map, game rectangle all zero: the outpost one", MISSION_MAP_GAME, 11,
       {100, 200, 300, 400}},
      {"no map counts as not an outpost", MISSION_MAPS, 11, {100, 200, 300, 400}},
      {"both zero", MISSION_MAP_OUTPOST, 12, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnterMap(10, c.kind);
    ExpectRect(GmMapGetMissionRect(c.mission), c.want);
  }
}

TEST_F(GmMapHelpTest, WorldPointsBecomeMapPixelsWithYDownward) {
  const float world[4] = {-960, -960, 960, 960};
  struct Case {
    float wx, wy;
    GmMapRect rect;
    float x, y;
  };
  const Case cases[] = {
      {-960, 960, {100, 200, 120, 220}, 100, 200},  // the top left corner
      {960, -960, {100, 200, 120, 220}, 120, 220},  // the bottom right
      {0, 96, {100, 200, 120, 220}, 110, 209},
      {500, 500, {5, 6, 5, 9}, 5, 6},  // an empty rectangle: its corner
  };
  for (const Case& c : cases) {
    const GmMapPoint p = GmMapWorldToMapIn(world, c.rect, c.wx, c.wy);
    EXPECT_FLOAT_EQ(p.x, c.x) << c.wx << ", " << c.wy;
    EXPECT_FLOAT_EQ(p.y, c.y) << c.wx << ", " << c.wy;
  }
}

TEST_F(GmMapHelpTest, AQuestTargetIsKnownOnlyOnThisWorld) {
  const GmMapRect rect{0, 0, 100, 100};
  struct Case {
    const char* what;
    u32 currentMission, kind, questMap;
    GmMapRect rect;
    bool known;
    float x, y;
  };
  const Case cases[] = {
      {"a location point, 35 pixels up", 10, MISSION_MAP_GAME, 11, rect, true, 640, 445},
      {"no point: the middle of the game rectangle", 10, MISSION_MAP_GAME, 10, rect, true, 2000,
       3000},
      {"no point, in an outpost: the outpost rectangle", 10, MISSION_MAP_OUTPOST, 10, rect, true,
       200, 300},
      {"a quest map on another world", 10, MISSION_MAP_GAME, 12, rect, false, 0, 0},
      {"no quest map", 10, MISSION_MAP_GAME, MISSIONS, rect, false, 0, 0},
      {"an empty mission rectangle", 10, MISSION_MAP_GAME, 11, {0, 0, 0, 0}, false, 0, 0},
      {"a point near the top edge rises past it", 10, MISSION_MAP_GAME, 20, rect, true, 10, -25},
      {"no point and no rectangle", 10, MISSION_MAP_GAME, 24, rect, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnterMap(c.currentMission, c.kind);
    const GmMapPoint p = GmMapGetQuestTargetPoint(c.rect, c.questMap);
    ASSERT_EQ(GmMapPointIsKnown(p), c.known);
    if (c.known) {
      EXPECT_EQ(p.x, c.x);
      EXPECT_EQ(p.y, c.y);
    }
  }
}

TEST_F(GmMapHelpTest, TravelFlagsByTypeLockAndPoint) {
  for (u32 m : {20u, 21u, 22u, 23u, 24u, 25u, 28u})
    Unlock(m);
  struct Case {
    const char* what;
    u32 mission;
    u32 flags;
    bool locked;
  };
  const Case cases[] = {
      {"an unlocked ordinary location", 20, GMMAP_TRAVEL | GMMAP_EXPLORABLE | GMMAP_TAG, false},
      {"type 2: a tag only", 21, GMMAP_TAG, false},
      {"type 14: nothing", 22, 0, false},
      {"type 17: never travelled to, explorable, no tag", 23, GMMAP_EXPLORABLE, false},
      {"type 17 without a point is blocked", 24, 0, false},
      {"flag 0x20 blocks", 25, 0, false},
      {"hidden and not unlocked: not locked", 26, GMMAP_TRAVEL | GMMAP_EXPLORABLE | GMMAP_TAG,
       false},
      {"a successor's record: type, point and unlocked bit of 23", 27, GMMAP_EXPLORABLE, false},
      {"the flag without a successor", 28, GMMAP_TRAVEL | GMMAP_EXPLORABLE | GMMAP_TAG, false},
      {"not unlocked: locked and blocked", 10, 0, true},
      {"no mission", MISSIONS, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool locked = !c.locked;
    EXPECT_EQ(GmMapGetTravelFlags(c.mission, &locked), c.flags);
    EXPECT_EQ(locked, c.locked);
  }
  // The successor's unlocked bit counts, not the record's own.
  Unlock(27);
  ICharGetState()->progress.bits[6][0] &= ~(1u << 23);
  bool locked = false;
  EXPECT_EQ(GmMapGetTravelFlags(27, &locked), 0u);
  EXPECT_TRUE(locked);
}

TEST_F(GmMapHelpTest, ABlockedLocationKeepsItsTagWhileItIsTheActiveQuestsMap) {
  bool locked = false;
  EXPECT_EQ(GmMapGetTravelFlags(10, &locked), 0u);
  ActiveQuest(7, 10);
  EXPECT_EQ(GmMapGetActiveQuestMap(), 10u);
  EXPECT_EQ(GmMapGetTravelFlags(10, &locked), GMMAP_TAG);
  EXPECT_TRUE(locked);
}

TEST_F(GmMapHelpTest, ThePortListFollowsTheUnlockedChapterPorts) {
  struct Case {
    const char* what;
    std::vector<u32> unlocked;
    u32 playerFlags;
    std::vector<u32> want;
  };
  const Case cases[] = {
      {"nothing unlocked: no ports at all", {40}, 0, {}},
      {"chapters 5 down to 1, then chapter 0's port", {41, 45}, 0, {45, 41, 40}},
      {"a port on the extra port's world brings it when unlocked", {42, 857}, 0, {42, 40, 857}},
      {"the extra port stays out while locked", {42}, 0, {42, 40}},
      {"no port on its world", {41, 857}, 0, {41, 40}},
      {"an observer gets none", {41, 45}, 0x10, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ICharGetState()->progress.bits[6] = {};
    for (u32 m : c.unlocked)
      Unlock(m);
    EnterMap(10, MISSION_MAP_OUTPOST, c.playerFlags);
    std::vector<u32> list = {99};  // emptied first
    GmMapGetPortList(1, &list);
    EXPECT_EQ(list, c.want);
  }
}

TEST_F(GmMapHelpTest, TerritorySidesComeFromTheRecordOrTheGuildsWord) {
  struct Case {
    const char* what;
    u32 mission, guildWord, side;
  };
  const Case cases[] = {
      {"a fixed side", 30, 0, 1},
      {"side 4 and no threshold: nobody", 31, 0, GMMAP_SIDE_NONE},
      {"below the threshold: side 1", 32, 4, 1},
      {"at the threshold: side 0", 32, 5, 0},
      {"another world: nobody", 33, 0, GMMAP_SIDE_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IGuildState()->hallValue2 = c.guildWord;
    EXPECT_EQ(GuildCliGetGuildHallMap(), c.guildWord);
    EXPECT_EQ(GmMapGetTerritorySide(c.mission), c.side);
  }
  EXPECT_EQ(GmMapSideToTeamColour(0), 1u);
  EXPECT_EQ(GmMapSideToTeamColour(1), 2u);
  EXPECT_EQ(GmMapSideToTeamColour(GMMAP_SIDE_NONE), 5u);
}

TEST_F(GmMapHelpTest, MissionMapViewAndPathTrail) {
  struct Case {
    const char* what;
    u32 mission, kind, playerFlags, mapFlags;
    bool restricted;
  };
  // Mission 11 names a mission-map image, 10 does not.
  const Case cases[] = {
      {"image, flag and a game map", 11, MISSION_MAP_GAME, 0, GMMAP_FLAG_MISSION_MAP_VIEW, true},
      {"in an outpost", 11, MISSION_MAP_OUTPOST, 0, GMMAP_FLAG_MISSION_MAP_VIEW, false},
      {"without the flag", 11, MISSION_MAP_GAME, 0, 0, false},
      {"without an image", 10, MISSION_MAP_GAME, 0, GMMAP_FLAG_MISSION_MAP_VIEW, false},
      {"an observer anywhere", 10, MISSION_MAP_OUTPOST, 0x10, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string flags = std::to_string(c.mapFlags);
    ConstTestLoad("mission", "row\tflags\tminimapFile\n10\t" + flags + "\t0\n11\t" + flags +
                                 "\t77\n");
    EnterMap(c.mission, c.kind, c.playerFlags);
    ASSERT_EQ(MissionCliGetMapFlags(), c.mapFlags);
    EXPECT_EQ(GmMapIsRestricted(), c.restricted);
  }
  EXPECT_TRUE(GmMapShowsPathTrail(MISSION_MAP_GAME, 0));
  EXPECT_FALSE(GmMapShowsPathTrail(MISSION_MAP_OUTPOST, 0));
  EXPECT_FALSE(GmMapShowsPathTrail(MISSION_MAP_GAME, GMMAP_FLAG_MISSION_MAP_VIEW));
}

TEST(GmMapGeometry, TileGridsAdvanceByTheTexelsTheyDoNotShare) {
  struct Case {
    const char* what;
    u32 columns, rows, size, share;
    float width;  // of the rectangle
    float advance;  // texels from one tile to the next
  };
  const Case cases[] = {
      {"shared edges, 512 texels", 2, 2, 512, 1, 1024, 511},
      {"no sharing", 2, 1, 64, 0, 256, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GmMapRect rect{0, -c.width, c.width, 0};
    const std::vector<GmMapTile> tiles =
        GmMapLayoutTileGrid(rect, c.columns, c.rows, c.size, c.size, c.share);
    ASSERT_EQ(tiles.size(), size_t(c.columns) * c.rows);
    const float texel = c.width / float(c.columns * c.size);
    // Row by row from the top left, to the right and downwards.
    EXPECT_EQ(tiles[0].x0, 0.0f);
    EXPECT_EQ(tiles[0].yTop, 0.0f);
    EXPECT_FLOAT_EQ(tiles[1].x0 - tiles[0].x0, c.advance * texel);
    EXPECT_FLOAT_EQ(tiles[0].x1 - tiles[0].x0, c.advance * texel);
    if (c.rows > 1) {
      EXPECT_EQ(tiles[c.columns].x0, 0.0f);
      EXPECT_FLOAT_EQ(tiles[0].yTop - tiles[c.columns].yTop, c.advance * texel);
    }
    // Texture coordinates from texel centre to texel centre.
    EXPECT_FLOAT_EQ(tiles[0].u0, 0.5f / float(c.size));
    EXPECT_FLOAT_EQ(tiles[0].u1, 1 - 0.5f / float(c.size));
  }
  EXPECT_TRUE(GmMapLayoutTileGrid({0, 0, 1, 1}, 0, 1, 512, 512, 1).empty());
  EXPECT_TRUE(GmMapLayoutTileGrid({0, 0, 1, 1}, 1, 1, 0, 512, 1).empty());
}

TEST(GmMapGeometry, TheEdgeBandFadesInwardAndTheOuterAreaIsOpaque) {
  GmMapEdgeVertex v[GMMAP_EDGE_VERTICES];
  u16 indices[GMMAP_EDGE_INDICES];
  const GmMapRect rect{0, 0, 1000, 500}, outer{-200, -100, 1200, 600};
  GmMapBuildEdgeVertices(rect, 85, outer, v, indices);
  for (u16 i : indices)
    ASSERT_LT(i, GMMAP_EDGE_VERTICES);
  // Every triangle: opaque vertices lie on the rectangle or the outer
  // rectangle, clear ones exactly the band width inside.
  for (u32 i = 0; i < GMMAP_EDGE_VERTICES; ++i) {
    const GmMapEdgeVertex& p = v[i];
    const bool onRect = (p.x == rect.x0 || p.x == rect.x1) && (p.y == rect.y0 || p.y == rect.y1);
    const bool onOuter =
        (p.x == outer.x0 || p.x == outer.x1) && (p.y == outer.y0 || p.y == outer.y1);
    if (p.v < 0.5f) {
      EXPECT_TRUE(onRect || onOuter) << i;
    } else {
      const float dx = std::min(p.x - rect.x0, rect.x1 - p.x);
      const float dy = std::min(p.y - rect.y0, rect.y1 - p.y);
      EXPECT_TRUE((dx == 85 && dy == 0) || (dx == 0 && dy == 85)) << i;
    }
  }
  // The 16 triangles cover the band and the outer area without a
  // degenerate one.
  for (u32 t = 0; t < GMMAP_EDGE_INDICES; t += 3) {
    const GmMapEdgeVertex &a = v[indices[t]], &b = v[indices[t + 1]], &c = v[indices[t + 2]];
    const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    EXPECT_NE(area, 0.0f) << t / 3;
  }
}

}  // namespace
