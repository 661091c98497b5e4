// An item with its marker beside an open chest, drawn by the software
// graphics device through the Direct3D 9-class back end and compared with
// its golden picture (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites it). The
// item is handed to the chest before its view exists; it stays hidden while
// the chest's lid rises and appears, with its marker, at the state
// sequence's event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "game/agent/agenttest_util.h"
#include "engine/frame/frame.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdltest_fixture.h"
#include "engine/model/mdlview.h"
#include "game/agentview/avdraw_test_util.h"
#include "game/agentview/av.h"
#include "game/agentview/avgadget.h"
#include "game/agentview/avmanager.h"
#include "game/agentview/avselect.h"
#include "game/item/cli/itemint.h"
#include "net/gamemsg/gadgetmsg.h"
#include "net/gamemsg/itemmsg.h"

int IGadgetMsgDispatch(const void* msg, void* param);

namespace {

constexpr u32 kWidth = 64, kHeight = 40;
constexpr u32 CHEST_FILE = 20482;
constexpr u32 GEM_FILE = 20483;
constexpr u32 CHEST_AGENT = 10, ITEM_AGENT = 11, ITEM_ID = 3;

MdlBytes Corners(const std::vector<Coord3f>& corners, u32 group) {
  MdlBytes v;
  for (const Coord3f& c : corners) {
    v.F32(c.x), v.F32(c.y), v.F32(c.z);
    v.U32(group);
  }
  return v;
}

// Quads facing both ways, all of one vertex group.
MdlGeosetOut Quads(const std::vector<Coord3f>& corners, u32 groups) {
  MdlGeosetOut s;
  s.fvf = 0x3;
  for (u16 q = 0; size_t(q) + 3 < corners.size(); q += 4)
    for (u16 i : {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2})
      s.indices[0].push_back(u16(q + i));
  s.vertexCount = u32(corners.size());
  for (u32 g = 0; g < groups; ++g) {
    s.groupMatrixCounts.push_back(1);
    s.matrixIndices.push_back(g);
  }
  return s;
}

// A chest seen from the front (-y): a body 40 wide and 20 high and a lid
// on bone 1 that the state sequence (0.3 s, its event at 0.2 s) lifts by 14.
std::vector<u8> ChestFile() {
  const std::vector<Coord3f> body = {{-20, 0, 0}, {20, 0, 0}, {20, 0, -20}, {-20, 0, -20}};
  const std::vector<Coord3f> lid = {{-20, 0, -21}, {20, 0, -21}, {20, 0, -27}, {-20, 0, -27}};
  MdlGeosetOut s = Quads({body[0], body[1], body[2], body[3], lid[0], lid[1], lid[2], lid[3]}, 2);
  MdlBytes v = Corners(body, 0);
  const MdlBytes l = Corners(lid, 1);
  v.data.insert(v.data.end(), l.data.begin(), l.data.end());
  s.vertices = v.data;
  MdlSkeletonOut k;
  k.extents = {{0, 20, 27, 0}, {1, 24, 27, 0}};
  k.bones.resize(2);
  k.bones[1].positions = {{0, {0, 0, 0}}, {30000, {0, 0, -14}}, {200000, {0, 0, 0}},
                          {300000, {0, 0, 0}}};
  k.stackDepth = 2;
  k.sequenceEvents = {{20000, 1}};
  MdlSequenceOut state;
  state.id = GADGET_SEQ_STATE;
  state.end = 30000;
  state.firstEvent = 0;
  state.endEvent = 1;
  MdlSequenceOut idle;
  idle.id = GADGET_SEQ_IDLE;
  idle.start = 200000;
  idle.end = 300000;
  idle.firstEvent = idle.endEvent = 1;
  k.sequences = {state, idle};
  return MdlTestFile(MdlTestGeometry({s}), k, {}, u"none.bmp");
}

// A gem 12 high, and the marker: a diamond floating above it.
std::vector<u8> ShapeFile(const std::vector<Coord3f>& corners) {
  MdlGeosetOut s = Quads(corners, 1);
  s.vertices = Corners(corners, 0).data;
  MdlSkeletonOut k = MdlTestSkeleton();
  k.extents = {{0, 6, 36, 0}};
  return MdlTestFile(MdlTestGeometry({s}), k, {}, u"none.bmp");
}

class ItemDrawTest : public AvDrawTest {
 protected:
  void SetUp() override {
    if (!OpenScene(kWidth, kHeight, u"/game/It.dat"))
      return;
    StoreStream(CHEST_FILE, 2, ChestFile());
    StoreStream(GEM_FILE, 2, ShapeFile({{-6, 0, 0}, {6, 0, 0}, {3, 0, -12}, {-3, 0, -12}}));
    StoreStream(ITEM_MARKER_FILE, 2, ShapeFile({{0, 0, -24}, {5, 0, -30}, {0, 0, -36}, {-5, 0, -30}}));
    io.RunAll();
    ASSERT_TRUE(MapCreate(u"(null)", 0, nullptr, 0));
    FrameInitialize(kWidth, kHeight);
    IAgentWorldReset();
    AgentTest::Register();
    AvInit();
  }
  void TearDown() override {
    if (clock.context) {
      AvShutdown();
      for (u32 kind : {AGENT_KIND_CHARACTER, AGENT_KIND_GADGET, AGENT_KIND_ITEM})
        AgentRegisterDef(kind, nullptr);
      IAgentWorldReset();
      FrameShutdown();
    }
    CloseScene();
  }
  // One frame: the agent view advances and its models are drawn.
  std::vector<u32> Frame(float seconds) {
    io.RunAll();
    ModelUpdateAll(seconds);
    AvUpdate(seconds);
    TArray<HHandle> list;
    int first = 0, count = 0;
    AvCollectRender(seconds, &list, &first, &count);
    GrModelSetTransforms(list.Count(), list.Ptr());
    lastCount = list.Count();
    return DxDrawFrame(device, list.Count(), list.Ptr(), 0xFF203040, kWidth, kHeight);
  }

  u32 lastCount = 0;
};

TEST_F(ItemDrawTest, AnItemWithItsMarkerBesideAnOpenChest) {
  if (IsSkipped() || HasFatalFailure())
    return;
  GadgetMsgDef def{};
  def.id = GADGETMSG_DEF;
  def.index = 1;
  def.modelFile = CHEST_FILE;
  def.flags = 0x2;
  def.scale = 100;
  IGadgetMsgDispatch(&def, nullptr);
  bool existed = false;
  IItemApplyGeneral(ITEMMSG_GENERAL, ITEM_ID, GEM_FILE, 2, 0, 0, 0, 0, 0, 0, &existed);

  // The files loaded first, as the game's preload does.
  std::vector<HModel> warm;
  for (u32 file : {CHEST_FILE, GEM_FILE, ITEM_MARKER_FILE}) {
    char16_t name[FILE_ID_MAX_PATH];
    FileIdToName(file, name);
    warm.push_back(ModelCreateEx(name, {0, 0, 0}, 0, nullptr));
  }
  io.RunAll();
  for (HModel m : warm) {
    EXPECT_TRUE(ModelIsReady(m));
    HandleClose(m);
  }
  // Both face along +y, so their fronts face the camera.
  AgentTest::Dispatch(AgentMsgAdd{AGENT_ADD, CHEST_AGENT, AGENT_KIND_GADGET, 1, {0, 0, 0}, {0, 1}, 0, 0});
  AvGadgetCreate(CHEST_AGENT, 1);
  AvItemAssign(ITEM_AGENT, CHEST_AGENT);
  AgentTest::Dispatch(
      AgentMsgAdd{AGENT_ADD, ITEM_AGENT, AGENT_KIND_ITEM, ITEM_ID, {34, -6, 0}, {0, 1}, 0, 0});
  AvItemCreate(ITEM_AGENT, ITEM_ID);
  IAgentView::CItemData* item = IAgentView::AvItemFindView(ITEM_AGENT);
  ASSERT_NE(item, nullptr);

  // The default map's ground lies at its own altitude.
  const float ground = IAgentView::AvGadgetFindView(CHEST_AGENT)->m_position.z;
  const Coord3f eye{12, -150, ground - 40}, target{12, 0, ground - 18};
  AvSetCamera(eye, target);
  ModelSetView(eye.x, eye.y, eye.z, 0, 1, 0);
  DxLookAt(1.0f, 5000.0f, GR_PERSPECTIVE_HORIZONTAL, eye, target, {0, 0, -1});
  for (u32 i = 0; i < GR_TEXTURE_RETRY_FRAMES; ++i) Frame(0.01f);
  AvGadgetSetState(CHEST_AGENT, 0x2);
  // Before the event the lid rises and the item waits.
  Frame(0.1f);
  Frame(0.05f);
  EXPECT_FALSE(item->m_flags & AV_FLAG_ITEM_SHOWN) << "0.15 s: before the event at 0.2 s";
  Frame(0.1f);
  EXPECT_TRUE(item->m_flags & AV_FLAG_ITEM_SHOWN) << "0.25 s: after it";
  ASSERT_NE(item->m_markerModel, nullptr);
  std::vector<u32> pixels;
  for (int i = 0; i < 3; ++i)
    pixels = Frame(0.05f);
  EXPECT_EQ(lastCount, 3u) << "chest, item, marker";
  DxExpectGolden(pixels, kWidth, kHeight, "item_beside_open_chest");
  // Chest, item and marker all show: far more than a few pixels lit.
  u32 lit = 0;
  for (u32 px : pixels)
    lit += (px & 0xFFFFFF) != 0x203040;
  EXPECT_GT(lit, 150u);
  // Hovered and then targeted, the chest has a ring on the map's ground
  // until neither holds.
  CAgentData* chest = ManagerFindAgent(CHEST_AGENT);
  AvSelectSetHover(CHEST_AGENT);
  ASSERT_NE(chest->m_groundRing, nullptr);
  AvSelectSetManual(CHEST_AGENT);
  EXPECT_NE(chest->m_groundRing, nullptr);
  Frame(0.05f);
  AvSelectSetManual(0);
  EXPECT_NE(chest->m_groundRing, nullptr) << "still hovered";
  AvSelectSetHover(0);
  EXPECT_EQ(chest->m_groundRing, nullptr);
}

}  // namespace
