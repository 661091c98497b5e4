// Movement over a small map built by the path writer and bloated through
// the map pipeline: a square prop in the way, a wall whose only crossing is
// a bridge deck (a second plane). Moves arrive when the route's length at
// their speed says, on walkable ground at every update; start delays are
// made up for up to 500 ms; a walk into the wall stops at it.
#include <cmath>
#include <string>
#include <vector>

#include "base/rtl/propctx.h"
#include "game/agent/agent.h"
#include "game/agent/agentint.h"
#include "game/agent/agenttest_util.h"
#include "engine/map/map.h"
#include "engine/map/maptest_util.h"
#include "engine/map/props/proptest_util.h"
#include "tools/mapwrite/pathwrite.h"
#include "tools/mapwrite/propwrite.h"
#include "tools/mapwrite/terrainwrite.h"

namespace {

using namespace MapTest;
using namespace AgentTest;

constexpr u32 FILE_ID = 0x10;
constexpr u32 DECK_MODEL = 0x503;
constexpr float SPEED = 288.0f;

class AgentMapTest : public PropArchiveTest {
 protected:
  void SetUp() override {
    PropArchiveTest::SetUp();
    IAgentWorldReset();
    s_events.clear();
    Register();
    // A deck 200 wide from y = -600 to 600 at height 200, its south and
    // north ends portals down to the ground.
    StoreModel(DECK_MODEL, {{MDL_CHUNK_COLLISION_FLAGS, MdlWriteCollisionFlags(0, 0)},
                            {MDL_CHUNK_COLLISION_RECORDS,
                             MdlWriteCollisionRecords({Outline(1, 0, 1, 0, -100, -600, -200),
                                                       Outline(1, 0, 0, 0, 100, -600, -200),
                                                       Outline(1, 0, 2, 0, 100, 600, -200),
                                                       Outline(1, 2, 0, 0, -100, 600, -200)})}});
    // The box: a square footprint of 1600 at (-1500, 0). The deck: prop 1
    // at (2000, 0), across a wall along y = 0 from x = 1000 to the east
    // edge.
    MapWritePropStripped box, deck;
    box.name = 0;
    box.x = -1500.0f;
    box.points = {{-800, -800}, {800, -800}, {800, 800}, {-800, 800}};
    deck.name = 1;
    deck.x = 2000.0f;
    MapWritePropsStrippedValues props;
    props.props = {box, deck};
    const SmallMap m;
    CMapFileWriter w;
    w.AddChunk(MAP_CHUNKID_HEADER, MAP_STAGE_STRIP, MapWriteHeader());
    w.AddChunk(MAP_CHUNKID_MAP_PARAMETERS, MAP_STAGE_STRIP,
               MapWriteParams(m.params, IdName(FILE_ID)));
    w.AddChunk(MAP_CHUNKID_COLLISION, MAP_STAGE_STRIP,
               MapWriteCollision({{{1000, 0, 0}, {6144, 0, 0}}}));
    w.AddChunk(MAP_CHUNKID_TERRAIN, MAP_STAGE_STRIP, SmallMapFlatTerrain());
    w.AddChunk(MAP_CHUNKID_PROPS, MAP_STAGE_STRIP, MapWritePropsStripped(props));
    w.AddDependencies(MAP_CHUNKID_PROPS, MAP_STAGE_STRIP, {Name(BARE_MODEL), Name(DECK_MODEL)});
    w.AddChunk(MAP_CHUNKID_PATH, MAP_STAGE_STRIP, MapWritePathSource({}));
    bool ok = false;
    const MapBytes bloated = BloatImage(w.Image(), FILE_ID, &ok);
    ASSERT_TRUE(ok);
    MapContext* map = LoadImage(bloated, FILE_ID);
    ASSERT_NE(map, nullptr);
    PropContextSetSlot(PROP_SLOT_MAP, map);
    float rect[4];
    MapGetRect(rect);
    AgentSetWorldRect(rect);
  }
  void TearDown() override {
    IAgentWorldReset();
    MapDestroy();
    PropArchiveTest::TearDown();
  }

  // Runs 1 ms updates until agent 5 stands; its elapsed time, or ~0 when it
  // never stops. Every visible point must be walkable.
  u32 RunUntilStanding(std::vector<u32>* planes, u32 limitMs = 60000) {
    for (u32 ms = 1; ms <= limitMs; ++ms) {
      AgentUpdate(1);
      AgentPoint p;
      AgentGetPoint(&p, 5);
      const MapPathPoint q{p.x, p.y, p.plane, 0};
      if (!MapIsPointPathable(q)) {
        ADD_FAILURE() << "not walkable at (" << p.x << ", " << p.y << ") plane " << p.plane
                      << " after " << ms << " ms";
        return ~0u;
      }
      if (planes->empty() || planes->back() != p.plane)
        planes->push_back(p.plane);
      float v[2];
      AgentGetVelocity(5, v);
      if (v[0] == 0.0f && v[1] == 0.0f)
        return ms;
    }
    return ~0u;
  }
};

double RouteLength(const MapPathPoint& from, const MapPathPoint* points, u32 count) {
  double length = 0.0;
  double x = from.x, y = from.y;
  for (u32 i = 0; i < count; ++i) {
    length += std::hypot(points[i].x - x, points[i].y - y);
    x = points[i].x;
    y = points[i].y;
  }
  return length;
}

TEST_F(AgentMapTest, PathMovesArriveOnTimeOverWalkableGround) {
  struct Route {
    const char* what;
    MapPathPoint from, to;
    std::vector<u32> planes;
  } routes[] = {
      {"round the box", {-1500, -1500, 0, 0}, {-1500, 1500, 0, 0}, {0}},
      {"over the deck", {2000, -1500, 0, 0}, {2000, 1500, 0, 0}, {0, 1, 0}},
  };
  struct Delay {
    u32 late;
    u32 advanced;
  } delays[] = {{0, 0}, {300, 300}, {900, 500}};
  for (const Route& r : routes) {
    MapPathPoint points[AGENT_PATH_POINTS];
    u32 count = 0;
    MapFindPathPoints(r.from, r.to, 0.0f, AGENT_PATH_POINTS, &count, points);
    ASSERT_GE(count, 2u) << r.what << ": not a straight line";
    const double length = RouteLength(r.from, points, count);
    for (const Delay& d : delays) {
      SCOPED_TRACE(std::string(r.what) + ", " + std::to_string(d.late) + " ms late");
      IAgentWorldReset();
      Register();
      float rect[4];
      MapGetRect(rect);
      AgentSetWorldRect(rect);
      AgentUpdate(10000);
      Add(5, AGENT_KIND_CHARACTER, 1, {r.from.x, r.from.y, r.from.plane}, SPEED);
      MoveTo(5, {r.to.x, r.to.y, r.to.plane}, SPEED, AgentGetTime() - d.late);
      std::vector<u32> planes;
      const u32 elapsed = RunUntilStanding(&planes);
      EXPECT_NEAR(double(elapsed), length / SPEED * 1000.0 - d.advanced, 1.0);
      EXPECT_EQ(planes, r.planes);
      AgentPoint p;
      AgentGetPoint(&p, 5);
      EXPECT_EQ(p.x, points[count - 1].x);
      EXPECT_EQ(p.y, points[count - 1].y);
      EXPECT_EQ(p.plane, r.to.plane);
    }
  }
}

// A walk north looks 1024 units ahead each second until the wall is in
// sight, then stops at it.
TEST_F(AgentMapTest, DirectionWalkIntoAWallStopsAtTheWall) {
  Add(5, AGENT_KIND_CHARACTER, 1, {4000, -2500, 0}, SPEED);
  MoveDir(5, 0.0f, 1.0f, SPEED, AgentGetTime());
  std::vector<u32> planes;
  const u32 elapsed = RunUntilStanding(&planes);
  ASSERT_NE(elapsed, ~0u);
  AgentPoint p;
  AgentGetPoint(&p, 5);
  EXPECT_EQ(p.x, 4000.0f);
  EXPECT_LT(p.y, 0.0f);
  EXPECT_GT(p.y, -100.0f);
  EXPECT_NEAR(double(elapsed), (p.y + 2500.0) / SPEED * 1000.0, 1.0);
  float facing[2];
  AgentGetDirection(5, facing);
  EXPECT_EQ(facing[1], 1.0f);
}

}  // namespace
