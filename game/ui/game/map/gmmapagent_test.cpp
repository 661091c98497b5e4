#include "game/ui/game/map/gmmapagent.h"

#include <memory>
#include <vector>

#include "game/agentview/avtest_util.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/gmviewkey.h"
#include "game/ui/game/map/gmmaptest_util.h"

namespace {

// Filter bits that only one category has: 0x80000 the first (dim), 0x10
// the fourth (second image); 0x1 falls in the third (dim) and the seventh.
constexpr u32 kDimOnly = 0x80000, kSecondOnly = 0x10, kTwice = 0x1;

std::vector<UiMsgGameSelect> s_selects;
u32 SelectRecorder(const FrameMsgHeader* hdr, void* msg, void*) {
  if (hdr->msgId == UI_MSG_GAME_SELECT && msg)
    s_selects.push_back(*static_cast<const UiMsgGameSelect*>(msg));
  return 0;
}

// A 9600-unit map shown as 100 x 100 map pixels in a 200 x 200 window at
// zoom 2, centred: map pixel (mx, my) is window point ((mx - 50) / 50,
// (50 - my) / 50).
class GmMapAgentTest : public GmMapDeviceTest {
 protected:
  void SetUp() override {
    GmMapDeviceTest::SetUp();
    GmContextCreate();
    GmContextGet()->mapZoom = 2;
    IAgentWorldReset();
    AgentTest::Register();
    FrameInitialize(1024, 768);
    m_window = FrameCreate(0, 0, 0, &FrameBaseProc, nullptr, nullptr);
    const u32 recorder = FrameCreate(0, 0, 1, &SelectRecorder, nullptr, nullptr);
    FrameRegisterMessage(recorder, UI_MSG_GAME_SELECT);
    s_selects.clear();
    AvInit();
    AvSetCamera({0, 0, -1000}, {0, 0, 0});
    m_cameraObject = std::make_unique<CMapCamera>(false);
    const float world[4] = {0, 0, 9600, 9600};
    Camera().SetWorldRect(world);
    Camera().SetMissionRect({0, 0, 100, 100});
    Camera().SetBounds({0, 0, 100, 100});
    Camera().SetSize(200, 200);
    Camera().SetFrame(m_window);
    Camera().SetCentre({50, 50}, true);
  }
  void TearDown() override {
    m_cameraObject.reset();
    AvShutdown();
    for (u32 kind : {AGENT_KIND_CHARACTER, AGENT_KIND_GADGET, AGENT_KIND_ITEM})
      AgentRegisterDef(kind, nullptr);
    FrameShutdown();
    IAgentWorldReset();
    *ICharGetState() = CharState{};
    GmContextDestroy();
    GmMapDeviceTest::TearDown();
  }
  // An agent of a view kind at map pixel (mx, my).
  static void Agent(u32 agent, u32 kind, float mx, float my) {
    const float x = mx * 96, y = 9600 - my * 96;
    AgentTest::Add(agent, AGENT_KIND_GADGET, 0, {x, y, 0});
    AvTest::Place(agent, x, y);
    ManagerAddAgent(new AvTest::CTestView(agent, kind));
  }
  static GmMapMouse At(float mx, float my, u32 flags = 0) {
    GmMapMouse m;
    m.x = (mx - 50) / 50;
    m.y = (50 - my) / 50;
    m.flags = flags;
    return m;
  }
  GmMapPoint Player() const { return m_player; }

  std::unique_ptr<CMapCamera> m_cameraObject;
  CMapCamera& Camera() { return *m_cameraObject; }
  u32 m_window = 0;
  GmMapPoint m_player{20, 80};
};

TEST_F(GmMapAgentTest, DotsByCategory) {
  struct Case {
    const char* name;
    u32 kind;
    std::vector<u32> styles;  // one dot per category the agent falls in
  };
  const Case cases[] = {
      {"dim category", kDimOnly, {GMMAP_AGENT_STYLE_DIM}},
      {"second image", kSecondOnly, {GMMAP_AGENT_STYLE_SECOND}},
      {"two categories: two dots in category order", kTwice, {GMMAP_AGENT_STYLE_DIM, 0}},
      {"no category", 0x2, {}},
  };
  CMapAgentLayer layer(&Camera(), [this] { return Player(); });
  u32 agent = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Agent(agent, c.kind, 30, 40);
    layer.Update(0);
    ASSERT_EQ(layer.GetVertices().size(), 4 * layer.GetDots().size());
    // This case's agent's dots (the earlier cases' agents stay).
    std::vector<GmMapAgentDot> dots;
    std::vector<const GmMapAgentVertex*> quads;
    for (size_t i = 0; i < layer.GetDots().size(); ++i)
      if (layer.GetDots()[i].agent == agent) {
        dots.push_back(layer.GetDots()[i]);
        quads.push_back(&layer.GetVertices()[4 * i]);
      }
    ASSERT_EQ(dots.size(), c.styles.size());
    for (size_t i = 0; i < dots.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(dots[i].style, c.styles[i]);
      // Drawn at (x, -y); white, dim at half brightness.
      EXPECT_FLOAT_EQ(dots[i].x, 30);
      EXPECT_FLOAT_EQ(dots[i].y, -40);
      const bool dim = c.styles[i] & GMMAP_AGENT_STYLE_DIM;
      EXPECT_EQ(dots[i].colour, dim ? 0xFF7F7F7Fu : 0xFFFFFFFFu);
      // A quad of half size 7 / zoom over its half of the art.
      const GmMapAgentVertex* v = quads[i];
      const float u0 = (c.styles[i] & GMMAP_AGENT_STYLE_SECOND) ? 0.5f : 0;
      EXPECT_FLOAT_EQ(v[0].x, 30 - 3.5f);
      EXPECT_FLOAT_EQ(v[0].y, -40 + 3.5f);
      EXPECT_FLOAT_EQ(v[3].x, 30 + 3.5f);
      EXPECT_FLOAT_EQ(v[3].y, -40 - 3.5f);
      EXPECT_FLOAT_EQ(v[0].u, u0);
      EXPECT_FLOAT_EQ(v[3].u, u0 + 0.5f);
      EXPECT_FLOAT_EQ(v[3].v, 31.0f / 64);
    }
    ++agent;
  }
}

TEST_F(GmMapAgentTest, ControlledAgentHighlightedOnlyWhenCollected) {
  struct Case {
    const char* name;
    u32 kind;
    u32 colour;
  };
  const Case cases[] = {
      {"collected", kSecondOnly, GMMAP_AGENT_HIGHLIGHT_COLOUR},
      {"in no category", 0x2, 0},
  };
  u32 agent = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Agent(agent, c.kind, 60, 70);
    AvSetControlledAgent(agent);
    CMapAgentLayer layer(&Camera(), [this] { return Player(); });
    layer.Update(0);
    EXPECT_EQ(layer.GetHighlightColour(), c.colour);
    if (c.colour) {
      EXPECT_FLOAT_EQ(layer.GetHighlightPoint().x, 60);
      EXPECT_FLOAT_EQ(layer.GetHighlightPoint().y, -70);
    }
    ++agent;
  }
}

TEST_F(GmMapAgentTest, PressSelectsTheNearestDot) {
  struct Case {
    const char* name;
    GmMapMouse mouse;
    u32 agent;  // 0: not taken
    u32 flags;
  };
  // Two dots 4 map pixels apart; the reach at zoom 2 is 3.5 map pixels.
  Agent(1, kDimOnly, 40, 40);
  Agent(2, kDimOnly, 44, 40);
  const Case cases[] = {
      {"on the first", At(40, 40), 1, 6},
      {"nearer the second", At(42.5f, 40), 2, 6},
      {"double click", At(44, 41, 1), 2, 3},
      {"empty map", At(40, 44), 0, 0},
  };
  CMapAgentLayer layer(&Camera(), [this] { return Player(); });
  layer.Update(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s_selects.clear();
    EXPECT_EQ(layer.OnMouseDown(c.mouse), c.agent != 0);
    if (!c.agent) {
      EXPECT_TRUE(s_selects.empty());
      continue;
    }
    ASSERT_EQ(s_selects.size(), 1u);
    EXPECT_EQ(s_selects[0].agentId, c.agent);
    EXPECT_EQ(s_selects[0].selectFlags, c.flags);
  }
}

TEST_F(GmMapAgentTest, HoverShowsTheAgentsName) {
  Agent(1, kDimOnly, 40, 40);
  Agent(2, kDimOnly, 60, 60);  // unknown to the character client: no name
  CharCharacter& named = ICharGetState()->characters[1];
  named.hasName = true;
  named.name = u"Warden";
  CMapAgentLayer layer(&Camera(), [this] { return Player(); });
  layer.Update(0);
  layer.OnMouseMove(At(40, 40));
  EXPECT_EQ(layer.GetHovered(), 1u);
  EXPECT_TRUE(FrameHasTooltip(m_window));
  layer.OnMouseMove(At(60, 60));
  EXPECT_EQ(layer.GetHovered(), 2u);
  EXPECT_FALSE(FrameHasTooltip(m_window));
  layer.OnMouseMove(At(40, 40));
  EXPECT_TRUE(FrameHasTooltip(m_window));
  layer.OnMouseMove(At(10, 90));
  EXPECT_EQ(layer.GetHovered(), 0u);
  EXPECT_FALSE(FrameHasTooltip(m_window));
}

TEST_F(GmMapAgentTest, ControlledChangeRecentresUnlessAClickCausedIt) {
  Agent(1, kDimOnly, 40, 40);
  CMapAgentLayer layer(&Camera(), [this] { return Player(); });
  layer.Update(0);
  // A click selected the agent: the change that follows keeps the view.
  ASSERT_TRUE(layer.OnMouseDown(At(40, 40)));
  layer.OnUiMessage(UI_MSG_AGENT_CONTROLLED_CHANGED, nullptr);
  EXPECT_FLOAT_EQ(Camera().GetTarget().x, 50);
  EXPECT_FLOAT_EQ(Camera().GetTarget().y, 50);
  // Any other change moves it (smoothly) to the player.
  Camera().SetBounds({0, 0, 1000, 1000});
  m_player = {300, 400};
  layer.OnUiMessage(UI_MSG_AGENT_CONTROLLED_CHANGED, nullptr);
  EXPECT_FLOAT_EQ(Camera().GetTarget().x, 300);
  EXPECT_FLOAT_EQ(Camera().GetTarget().y, 400);
  EXPECT_FLOAT_EQ(Camera().GetCentre().x, 50);
}

TEST_F(GmMapAgentTest, TooltipHangsBelowRightOfThePointer) {
  struct Case {
    const char* name;
    float x, y;
    float offset[2];
  };
  // From the frame's upper left corner, y up.
  const Case cases[] = {
      {"upper left", -1, 1, {32, -32}},
      {"centre", 0, 0, {132, -82}},
      {"lower right", 1, -1, {232, -132}},
  };
  GmMapCamera camera;
  camera.width = 200;
  camera.height = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GmMapMouse mouse;
    mouse.x = c.x;
    mouse.y = c.y;
    float offset[2];
    GmMapTooltipOffset(camera, mouse, offset);
    EXPECT_FLOAT_EQ(offset[0], c.offset[0]);
    EXPECT_FLOAT_EQ(offset[1], c.offset[1]);
  }
}

}  // namespace
