// The map window drawn by the software device through the real frame
// system with the built content: on a mission's own map (a 300-pixel-wide
// DXT1 image in two tile columns) with markers, the party's and a hero's
// flags and the player arrow turned with the game camera; and over the
// world map of world 1 with part of it explored, the revealed chunks
// fading out at the explored area's edge. Compared within the golden
// check's tolerance of 2 per colour channel.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/frame/frame.h"
#include "engine/gr/img/imgdxt.h"
#include "engine/gr/img/imgfile.h"
#include "engine/map/mapint.h"
#include "game/agentview/avtest_util.h"
#include "game/char/charint.h"
#include "game/const/consttest_util.h"
#include "game/mission/missionint.h"
#include "game/ui/game/camera/gmcamera.h"
#include "game/ui/game/camera/gmcamstate.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/gmpicturetest_util.h"
#include "game/ui/game/map/gmmapmarker.h"
#include "game/ui/game/map/gmmapwindow.h"
#include "tools/content/contentsrc.h"

namespace gmmap_golden_test {

// The smallest device the frame system lays out at its full size, where a
// frame unit is 0.9 pixels; the pictures are the window's corner of it.
constexpr u32 kWidth = 792, kHeight = 594, kSide = 256;
constexpr float kPixelsPerUnit = 0.9f;
constexpr u32 kMissionImage = 12390;  // the test's own file id
constexpr u32 kImageSide = 300;
constexpr u32 kTableFileBase = 12582912;

// The mission's map: painted by the content's recipe painter at 512 pixels
// and cut to 300, a road crossing it, written as one DXT1 level by the
// texture writer.
std::vector<u8> MissionImage() {
  const std::string recipe =
      "size 512 512\n"
      "fill 5a7a48\n"
      "circle 120 90 50 2a5a90\n"
      "circle 230 210 40 7a6a4a\n"
      "line 0 150 300 170 10 b09a6a\n"
      "line 250 0 270 300 8 b09a6a\n"
      "rect 40 230 60 40 6a5a4a\n";
  u32 w = 0, h = 0;
  std::vector<u32> painted;
  std::string error;
  EXPECT_TRUE(ContentPaintTexture(recipe, "mission.tex", &w, &h, &painted, &error)) << error;
  const u32 blocks = kImageSide / 4;
  std::vector<u8> level(size_t(blocks) * blocks * 8);
  for (u32 by = 0; by < blocks; ++by)
    for (u32 bx = 0; bx < blocks; ++bx) {
      u32 pixels[16];
      for (u32 i = 0; i < 16; ++i)
        pixels[i] = painted[size_t(by * 4 + i / 4) * w + bx * 4 + i % 4] | 0xFF000000u;
      u32 out[2];
      ImgDxtEncodeColor(out, pixels, 0);
      std::memcpy(&level[(size_t(by) * blocks + bx) * 8], out, 8);
    }
  const u8* levels[1] = {level.data()};
  ImgFileData file;
  EXPECT_TRUE(ImgAtexWrite(levels, GR_FORMAT_DXT1, {kImageSide, kImageSide}, 1,
                           IMG_ATEX_SIGNATURE, file));
  return std::vector<u8>(file.Ptr(), file.Ptr() + file.Count());
}

// A test view placed where the window reads the player.
class PlacedView : public AvTest::CTestView {
 public:
  PlacedView(u32 agent, float x, float y) : CTestView(agent, 0x80000) { m_position = {x, y, 0}; }
};

class GmMapPicture : public gmpicturetest::CContentPictureTest {
 protected:
  void TearDown() override {
    if (m_frames)
      FrameShutdown();
    if (m_agents) {
      AvShutdown();
      for (u32 kind : {AGENT_KIND_CHARACTER, AGENT_KIND_GADGET, AGENT_KIND_ITEM})
        AgentRegisterDef(kind, nullptr);
      IAgentWorldReset();
    }
    if (m_map) {
      PropContextSetSlot(PROP_SLOT_MAP, nullptr);
      MapContextFree(m_map);
    }
    if (m_gmContext)
      GmContextDestroy();
    *ICharGetState() = CharState{};
    *IMissionGetState() = MissionState{};
    ConstTablesReset();
    CContentPictureTest::TearDown();
  }

  // The device, the content with its constant tables, the current map's
  // world rectangle, the mission table `missions` with the player on
  // mission 1 of kind `mapKind`, the frame system and the agent view with
  // the player at world point (x, y), the game camera looking along
  // (dx, dy).
  bool Start(float mapSide, const std::string& missions, u32 mapKind, float x, float y,
             float dx, float dy) {
    ContentManifest manifest;
    if (!OpenContent(kWidth, kHeight, &manifest, [](const ContentListedFile& f,
                                                 const std::vector<u8>& data) {
          if (f.kind == "table")
            ConstTableLoad(f.baseId - kTableFileBase, data.data(), u32(data.size()));
        }))
      return false;
    ConstTestLoad("mission", missions);
    Store(kMissionImage, MissionImage());
    GmContextCreate();
    m_gmContext = true;
    m_map = MapContextInit();
    m_map->params.rect[0] = m_map->params.rect[1] = 0;
    m_map->params.rect[2] = m_map->params.rect[3] = mapSide;
    PropContextSetSlot(PROP_SLOT_MAP, m_map);
    IMissionGetState()->mission = 1;
    IMissionGetState()->mapKind = mapKind;
    IAgentWorldReset();
    AgentTest::Register();
    FrameInitialize(kWidth, kHeight);
    m_frames = true;
    AvInit();
    m_agents = true;
    AgentTest::Add(1, AGENT_KIND_GADGET, 0, {x, y, 0});
    ManagerAddAgent(new PlacedView(1, x, y));
    AvSetControlledAgent(1);
    GmCamState* cam = GmCamGetState();
    const float eye[3] = {x - 300 * dx, y - 300 * dy, -200}, look[3] = {x, y, 0};
    for (u32 i = 0; i < 3; ++i) {
      cam->eye.current[i] = eye[i];
      cam->lookAt.current[i] = look[i];
    }
    return !HasFatalFailure();
  }
  static void Marker(u32 id, float x, float y, u32 image, u32 flags = 0, u32 team = 0) {
    CharMarker& m = ICharGetState()->progress.markers[id];
    m.used = true;
    m.record = {id, x, y, flags, 0, team, 0, image, nullptr};
  }
  // The map window over the whole screen, drawn until its art and chunks
  // have loaded.
  CMapWindow* Open() {
    const u32 root = FrameCreate(0, 0, 0, &FrameBaseProc, nullptr, nullptr);
    const float origin[2] = {0, 0}, screen[2] = {float(kWidth), float(kHeight)};
    FrameSetRect(root, origin, screen);
    const u32 frame = FrameCreate(root, 0, 1, &GmMapWindowProc, nullptr, nullptr);
    const float size[2] = {kSide / kPixelsPerUnit, kSide / kPixelsPerUnit};
    FrameSetRect(frame, origin, size);
    return GmMapWindowOf(frame);
  }
  // The lower left kSide x kSide pixels, where the window is (rows from the
  // top).
  static std::vector<u32> Corner(const std::vector<u32>& pixels) {
    std::vector<u32> out;
    for (u32 y = kHeight - kSide; y < kHeight; ++y)
      out.insert(out.end(), pixels.begin() + size_t(y) * kWidth,
                 pixels.begin() + size_t(y) * kWidth + kSide);
    return out;
  }

  MapContext* m_map = nullptr;
  bool m_gmContext = false;
  bool m_frames = false;
  bool m_agents = false;
};

TEST_F(GmMapPicture, MissionMapWithMarkersFlagsAndArrow) {
  // A map of 300 x 300 map pixels; the player near the tiles' seam at map
  // (250, 150), looking north east.
  const float side = 300 * 96;
  const float px = 250 * 96, py = side - 150 * 96;
  if (!Start(side,
             "row\tworld\tflags\tminimapFile\tname\n"
             "1\t0\t0x40000\t" + std::to_string(kMissionImage) + "\t2401\n",
             MISSION_MAP_GAME, px, py, 0.6f, 0.8f))
    return;
  // The party flag to the south west; two heroes, the first with its flag
  // beside a marker (its near image), the second without a flag.
  CharHeroes& heroes = ICharGetState()->heroes;
  heroes.partyFlag[0] = px - 1500;
  heroes.partyFlag[1] = py - 1800;
  for (u32 i = 0; i < 2; ++i) {
    CharActiveHero h{};
    h.hero = 100 + i;
    h.agent = 11 + i;
    h.flagX = i == 0 ? px + 1900 : std::numeric_limits<float>::infinity();
    h.flagY = i == 0 ? py + 1300 : std::numeric_limits<float>::infinity();
    heroes.active.push_back(h);
  }
  // Markers: one the hero's flag stands beside, one in a team colour, one
  // the current marker would highlight elsewhere.
  Marker(0, px + 2100, py + 1500, 391320);
  Marker(1, px - 2600, py + 900, 391321, 0, 1);
  Marker(7, px + 400, py - 2500, 391320);
  CMapWindow* window = Open();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->IsRestricted());
  const std::vector<u32> pixels = Corner(Settle(4));
  EXPECT_TRUE(window->DrawsArrow());
  EXPECT_NEAR(window->GetArrowPose().point.x, 250, 1e-3);
  EXPECT_NEAR(window->GetArrowPose().point.y, 150, 1e-3);
  DxExpectGolden(pixels, kSide, kSide, "mapwindow_mission");
}

TEST_F(GmMapPicture, WorldMapWithPartialExploration) {
  // Mission 1 is an outpost on world 1 (1024 x 1024 map pixels) at map
  // (120, 140)-(248, 268), by the lake of the north-west chunk; its map is
  // 12288 units a side (128 map pixels).
  const float side = 12288;
  const float px = 64 * 96, py = side - 64 * 96;
  if (!Start(side,
             "row\tworld\toutpostX0\toutpostY0\toutpostX1\toutpostY1\n"
             "1\t1\t120\t140\t248\t268\n",
             MISSION_MAP_OUTPOST, px, py, 0, 1))
    return;
  // Explored: blocks of 32 map pixels around the player at (184, 204) and
  // a walk to the north east.
  CharProgress& progress = ICharGetState()->progress;
  progress.dims[0] = 32;
  progress.dims[1] = 32;
  progress.explored.assign(32, 0);
  const s32 explored[][2] = {{4, 5}, {5, 5}, {6, 5}, {4, 6}, {5, 6}, {6, 6},
                             {5, 7}, {6, 7}, {7, 4}, {8, 3}, {8, 4},  {3, 6}};
  for (const auto& b : explored)
    progress.explored[b[1]] |= 1u << b[0];
  // A marker in the explored part and one outside it (not drawn).
  Marker(2, px + 1000, py + 800, 391321);
  Marker(3, px - 6000, py - 5000, 391321);
  CMapWindow* window = Open();
  ASSERT_NE(window, nullptr);
  ASSERT_FALSE(window->IsRestricted());
  const std::vector<u32> pixels = Corner(Settle(12));
  EXPECT_NEAR(window->GetArrowPose().point.x, 184, 1e-3);
  EXPECT_NEAR(window->GetArrowPose().point.y, 204, 1e-3);
  DxExpectGolden(pixels, kSide, kSide, "mapwindow_world");
}

}  // namespace gmmap_golden_test
