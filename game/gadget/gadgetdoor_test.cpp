// A door's walkable layer through the gadget client: the server's row
// closes and opens a prop's layer of the real map, and paths across the
// wall follow it.
#include <gtest/gtest.h>

#include <memory>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "base/rtl/propctx.h"
#include "engine/map/map.h"
#include "engine/map/maptest_util.h"
#include "engine/map/props/proptest_util.h"
#include "game/cinematic/gametest_util.h"
#include "game/gadget/gadgetcli.h"
#include "net/gamemsg/gadgetmsg.h"
#include "tools/mapwrite/pathwrite.h"
#include "tools/mapwrite/propwrite.h"
#include "tools/model/mdlwrite.h"

namespace {

using namespace GameTest;
using namespace MapTest;

constexpr u32 GATE_MODEL = 0x503;
constexpr u32 GATE_PROP = 77;

class GadgetDoorTest : public GameClientTest {
 public:
  std::map<u32, UiMsgShape> Shapes() override { return {}; }
  void SetUp() override {
    GameClientTest::SetUp();
    m_io = std::make_unique<ExeIoTest::CTestIo>();
    m_mapArchive = FileOpenArchive(u"/game/Qv.dat", FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr,
                                   nullptr);
    ASSERT_NE(m_mapArchive, nullptr);
    FileSetDefaultArchive(m_mapArchive);
    // The gate: a walkable deck 200 wide from y = -600 to 600 at height
    // 200 (its layer 0), its two ends portals down to the ground.
    StoreModel(GATE_MODEL, {{MDL_CHUNK_COLLISION_FLAGS, MdlWriteCollisionFlags(0, 0)},
                            {MDL_CHUNK_COLLISION_RECORDS,
                             MdlWriteCollisionRecords({Outline(1, 0, 1, 0, -100, -600, -200),
                                                       Outline(1, 0, 0, 0, 100, -600, -200),
                                                       Outline(1, 0, 2, 0, 100, 600, -200),
                                                       Outline(1, 2, 0, 0, -100, 600, -200)})}});
  }
  void TearDown() override {
    if (MapIsCreated())
      MapDestroy();
    HandleCloseSafe(m_mapArchive);
    m_io->RunAll();
    GameClientTest::TearDown();
  }
  void StoreModel(u32 fileId, const std::vector<MdlChunk>& chunks) {
    Store(fileId, 0, {1, 2, 3});
    Store(fileId, 11, MdlWriteContainer(2, chunks));
  }
  void Store(u32 fileId, u8 stream, const std::vector<u8>& data) {
    HFile file = FileOpenArchiveId(m_mapArchive, fileId, stream, FILE_OPEN_WRITE, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(FileWrite(file, data.data(), u32(data.size())));
    HandleClose(file);
    m_io->RunAll();
  }
  // A wall across the map from the west edge to x = 3000 at y = 0, and the
  // gate crossing it at x = 2000: the only way from south to north.
  MapContext* LoadMap() {
    const SmallMap m;
    CMapFileWriter w;
    w.AddChunk(MAP_CHUNKID_HEADER, MAP_STAGE_STRIP, MapWriteHeader());
    w.AddChunk(MAP_CHUNKID_MAP_PARAMETERS, MAP_STAGE_STRIP,
               MapWriteParams(m.params, IdName(MAP_FILE_ID)));
    w.AddChunk(MAP_CHUNKID_COLLISION, MAP_STAGE_STRIP,
               MapWriteCollision({{{-3072, 0, 0}, {3000, 0, 0}}}));
    w.AddChunk(MAP_CHUNKID_TERRAIN, MAP_STAGE_STRIP, SmallMapFlatTerrain());
    MapWritePropStripped gate;
    gate.name = 0;
    gate.x = 2000.0f;
    MapWritePropsStrippedValues props;
    props.props = {gate};
    props.ids = {{GATE_PROP, 0}};
    w.AddChunk(MAP_CHUNKID_PROPS, MAP_STAGE_STRIP, MapWritePropsStripped(props));
    w.AddDependencies(MAP_CHUNKID_PROPS, MAP_STAGE_STRIP, {Name(GATE_MODEL)});
    w.AddChunk(MAP_CHUNKID_PATH, MAP_STAGE_STRIP, MapWritePathSource({}));
    bool ok = false;
    const MapBytes bloated = BloatImage(w.Image(), MAP_FILE_ID, &ok);
    EXPECT_TRUE(ok);
    return LoadImage(bloated, MAP_FILE_ID);
  }
  // True when the way from south of the wall to north of it goes over the
  // gate's deck (its path plane); with the gate closed it goes round the
  // wall's east end instead.
  bool Crosses() {
    MapPathPoint points[16];
    u32 count = 0;
    MapFindPathPoints({2000.0f, -1500.0f, 0, 0}, {2000.0f, 1500.0f, 0, 0}, 20000.0f, 16, &count,
                      points);
    EXPECT_GT(count, 0u);
    for (u32 i = 0; i < count; ++i)
      if (points[i].plane != 0)
        return true;
    return false;
  }

  std::unique_ptr<ExeIoTest::CTestIo> m_io;
  HArchive m_mapArchive = nullptr;
};

TEST_F(GadgetDoorTest, PropPathingClosesAndOpensTheGate) {
  MapContext* map = LoadMap();
  ASSERT_NE(map, nullptr);
  PropContextSetSlot(PROP_SLOT_MAP, map);
  GadgetCliMapLoaded();
  ASSERT_TRUE(Crosses());
  struct Step {
    u32 prop, layer, enable;
    bool crosses;
  };
  const Step steps[] = {
      {GATE_PROP, 0, 0, false},     // the gate closes
      {GATE_PROP + 1, 0, 1, false}, // a prop the map lacks: nothing
      {GATE_PROP, 0, 1, true},      // opened
  };
  for (const Step& s : steps) {
    ASSERT_EQ(Send(GadgetMsgPropPathing{GADGETMSG_PROP_PATHING, s.prop, s.layer, s.enable}), 1);
    EXPECT_EQ(Crosses(), s.crosses) << s.prop << " " << s.enable;
  }
}

}  // namespace
