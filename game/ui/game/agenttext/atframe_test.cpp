// The agent texts on the frame system over real agent views: projection and
// hiding, the edge clamp and avoidance of name plates, floaters that end
// with their splines, bubbles that last their reading time, and records
// from outside that must not assert.
#include <gtest/gtest.h>
#include "game/agentview/avapi.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framepriv.h"
#include "engine/gr/grtrans.h"
#include "game/agentview/avtest_util.h"
#include "game/pref/pref.h"
#include "game/ui/game/agenttext/atbase.h"
#include "game/ui/game/camera/gmcamera.h"
#include "game/ui/uipreftest_util.h"

namespace {

class AgentTextTest : public uipreftest::PrefScreenTest {
 protected:
  void SetUp() override {
    PrefScreenTest::SetUp();
    FrameLayoutPass();
    IAgentWorldReset();
    AgentTest::Register();
    AvInit();
    AvSetCamera({0, -1000, -300}, {0, 0, -50});
    GmViewInitCamera();
    SetCamera();
    AtInitialize();
  }
  void TearDown() override {
    AtShutdown();
    EXPECT_EQ(AtAvoidCount(), 0u);
    GmCamReset();
    AvShutdown();
    for (u32 kind : {AGENT_KIND_CHARACTER, AGENT_KIND_GADGET, AGENT_KIND_ITEM})
      AgentRegisterDef(kind, nullptr);
    IAgentWorldReset();
    PrefScreenTest::TearDown();
  }

  // Looking north (+y) from 1000 south of the origin, 300 up (z is down).
  static void SetCamera() {
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, Coord3f{0, -1000, -300}, Coord3f{0, 0, -50},
                      Coord3f{0, 0, -1});
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspectiveAspect(GR_TRANSFORM_PROJECTION, 1.0f, 48000.0f, 1024.0f / 768.0f,
                                 GR_PERSPECTIVE_VERTICAL);
  }
  // One rendered frame's placement, the camera set first as the game view does.
  static void Pass() {
    SetCamera();
    AtAvoidUpdate();
  }
  static AtRect Placed(u32 frame) {
    AtRect r = {};
    EXPECT_TRUE(AtAvoidGetRect(frame, &r));
    return r;
  }
  void Agent(u32 agent, float x, float y) {
    AgentTest::Add(agent, AGENT_KIND_GADGET, 0, {x, y, 0});
    AvTest::Place(agent, x, y);
    ManagerAddAgent(new AvTest::CTestView(agent, AV_KIND_GADGET));
    AvUpdate(0.001f);
  }
  u32 Plate(u32 agent, u32 childId) {
    UiMsgAgentNameplate record = {agent, 1, 1, u"", -3, 0, 0, 0, nullptr, 0, 0};
    return FrameCreate(parent, 0x100, childId, &AtNameProc, &record, nullptr);
  }
  // The rectangle the frame was moved to, in the view's units.
  static AtRect Rect(u32 frame) {
    FrameLayoutPass();
    float r[4];
    FrameGetRect(r, frame);
    return {r[0], r[1], r[2], r[3]};
  }
  // One rendered frame's update to every registered text.
  static void Update(float seconds) {
    FrameUpdateMsg u = {seconds, seconds, 1};
    IFrame::Broadcast(FRAME_MSG_UPDATE, &u, nullptr);
  }
};

TEST_F(AgentTextTest, PlatesShowOnlyWhileTheirAgentIsOnScreen) {
  Agent(1, 0, 0);        // ahead
  Agent(2, 0, -2000);    // behind the camera
  Agent(3, 50000, 100);  // far off to the side
  const u32 ahead = Plate(1, 0x03000001);
  const u32 behind = Plate(2, 0x03000002);
  const u32 aside = Plate(3, 0x03000003);
  const u32 gone = Plate(4, 0x03000004);  // no such agent
  Pass();
  EXPECT_TRUE(FrameIsShown(ahead));
  EXPECT_FALSE(FrameIsShown(behind));
  EXPECT_FALSE(FrameIsShown(aside));
  EXPECT_FALSE(FrameIsShown(gone));
  EXPECT_EQ(AtAvoidCount(), 4u);
  // The plate hangs above the middle of the view.
  const AtRect r = Placed(ahead);
  EXPECT_NEAR((r.left + r.right) / 2, 512, 2);
}

// The agents the game view hears of as hovered through a clickable plate.
std::vector<u32>& HoveredAgents() {
  static std::vector<u32> agents;
  return agents;
}
u32 HoverRecorderProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_AGENT_HOVER && msg)
    HoveredAgents().push_back(*static_cast<const u32*>(msg));
  return FrameCallBaseProc(hdr, msg, param);
}

// The mouse coming over a clickable plate and leaving it (the message's
// value 1, then 0) names its agent, then none.
TEST_F(AgentTextTest, TheMouseOverAClickablePlateNamesItsAgentAndLeavingNamesNone) {
  Agent(1, 0, 0);
  const u32 plate = Plate(1, 0x03000001);
  Pass();
  HoveredAgents().clear();
  const u32 recorder = FrameCreate(parent, 0, 0x03000010, &HoverRecorderProc, nullptr, nullptr);
  FrameRegisterMessage(recorder, UI_MSG_AGENT_HOVER);
  // As the frames' mouse sends it.
  IFrame::Send(IFrame::FromId(plate), FRAME_MSG_MOUSE_OVER, FrameMsgValue(1), nullptr);
  IFrame::Send(IFrame::FromId(plate), FRAME_MSG_MOUSE_OVER, FrameMsgValue(0), nullptr);
  EXPECT_EQ(HoveredAgents(), (std::vector<u32>{1, 0}));
  FrameDestroy(recorder);
}

TEST_F(AgentTextTest, APlateAtTheRightEdgeEndsAtWidthLessOne) {
  Agent(1, 0, 0);
  const u32 plate = Plate(1, 0x03000001);
  Pass();
  const AtRect centre = Placed(plate);
  const float halfWidth = (centre.right - centre.left) / 2;
  ASSERT_GT(halfWidth, 0);
  // Move the agent until its anchor is closer to the edge than half the plate.
  for (float x = 600; x < 800; x += 0.5f) {
    AvTest::Place(1, x, 0);
    AvUpdate(0.001f);
    Pass();
    const AtRect r = Placed(plate);
    if (!FrameIsShown(plate))
      break;
    if (r.right >= 1023 - 0.01f) {
      EXPECT_NEAR(r.right, 1023, 0.01f) << x;
      // The frame went to the rectangle's left edge.
      EXPECT_NEAR(Rect(plate).left, r.left, 0.01f);
      return;
    }
  }
  FAIL() << "the plate never reached the edge";
}

TEST_F(AgentTextTest, EqualCentresKeepTheFirstAndPushTheSecondJustClear) {
  Agent(1, 0, 0);
  Agent(2, 0, 0);
  Agent(3, 0, 0);
  const u32 first = Plate(1, 0x03000001);
  const u32 second = Plate(2, 0x03000002);
  const u32 third = Plate(3, 0x03000003);
  Pass();
  const AtRect a = Placed(first), b = Placed(second), c = Placed(third);
  EXPECT_NEAR(b.lower, a.upper, 0.01f);
  EXPECT_NEAR(c.lower, b.upper, 0.01f);
  // Every frame the same places: nothing drifts.
  Pass();
  EXPECT_NEAR(Placed(first).lower, a.lower, 0.01f);
  EXPECT_NEAR(Placed(third).lower, c.lower, 0.01f);
  // The first plate gone, the second takes its place.
  FrameDestroy(first);
  Pass();
  EXPECT_NEAR(Placed(second).lower, a.lower, 0.01f);
}

TEST_F(AgentTextTest, EveryFloaterIsGoneAfterItsTime) {
  Agent(1, 0, 0);
  Agent(9, 100, 0);
  std::vector<u32> floaters;
  const s32 amounts[] = {0, -1234, 123456, -2147483647 - 1, 50};
  u32 id = 0x01000001;
  for (s32 amount : amounts) {
    UiMsgAgentFloatSkill number = {1, 0, nullptr, 0, 0, 0, 0, 0, 9, amount, 0};
    floaters.push_back(FrameCreate(parent, 0, id, &AtModelNumberProc, &number, nullptr));
  }
  AtFloatRecord quick = {1, 0, u"", 0xFFFFFFFF, 0, 1};
  const u32 rising = FrameCreate(parent, 0, id, &AtFloatProc, &quick, nullptr);
  AtFloatRecord slow = {1, 0, u"", 0xFFFFFFFF, 0, 0};
  const u32 slowRising = FrameCreate(parent, 0, id, &AtFloatProc, &slow, nullptr);
  EXPECT_EQ(AtFloatCount(), 7u);
  for (u32 f : floaters)
    EXPECT_TRUE(FrameIsValid(f));
  // 1.2 s: all still there.
  for (u32 step = 0; step < 12; ++step)
    Update(0.1f);
  for (u32 f : floaters)
    EXPECT_TRUE(FrameIsValid(f));
  EXPECT_TRUE(FrameIsValid(rising));
  // 1.25 s and a little more: the floaters and the quick text are gone.
  Update(0.03f);
  Update(0.03f);
  for (u32 f : floaters)
    EXPECT_FALSE(FrameIsValid(f));
  EXPECT_FALSE(FrameIsValid(rising));
  EXPECT_TRUE(FrameIsValid(slowRising));
  // The slow row lives 2 s.
  for (u32 step = 0; step < 8; ++step)
    Update(0.1f);
  EXPECT_FALSE(FrameIsValid(slowRising));
  EXPECT_EQ(AtFloatCount(), 0u);
}

TEST_F(AgentTextTest, FloatersThatAppearTogetherGoToAlternateSides) {
  Agent(1, 0, 0);
  AtFloatRecord record = {1, 0, u"", 0xFFFFFFFF, 0, 1};
  const u32 a = FrameCreate(parent, 0, 0x01000001, &AtFloatProc, &record, nullptr);
  const u32 b = FrameCreate(parent, 0, 0x01000001, &AtFloatProc, &record, nullptr);
  const u32 c = FrameCreate(parent, 0, 0x01000001, &AtFloatProc, &record, nullptr);
  const AtRect ra = Rect(a), rb = Rect(b), rc = Rect(c);
  EXPECT_FALSE(AtRectsOverlap(ra, rb));
  EXPECT_FALSE(AtRectsOverlap(ra, rc));
  // One to the left of the first, the other to its right.
  EXPECT_TRUE((rb.right <= ra.left && rc.left >= ra.right) ||
              (rc.right <= ra.left && rb.left >= ra.right));
}

TEST_F(AgentTextTest, ABubbleLastsItsReadingTimeThenFades) {
  Agent(1, 0, 0);
  struct Case {
    u32 ms;
    const char16_t* text;
    float seconds;  // until the fade starts
  } cases[] = {
      {0, u"twenty characters ok", 2.5f},  // 1 + 0.075 x 20
      {3000, u"twenty characters ok", 3.0f},
  };
  for (const Case& c : cases) {
    // No coded text to decode: the test hands the control its text.
    AtMonologRecord record = {1, nullptr, c.ms, 0};
    const u32 bubble = FrameCreate(parent, 0, 0x02000001, &AtMonologProc, &record, nullptr);
    ASSERT_TRUE(bubble);
    EXPECT_FALSE(FrameIsShown(bubble));
    const u32 text = FrameGetChild(bubble, 3);
    ASSERT_TRUE(text);
    FrameSendMessage(text, CTLTEXT_MSG_SET_PLAIN_TEXT, const_cast<char16_t*>(c.text), nullptr);
    FrameNotify(text, CTLTEXT_NOTIFY_DECODED, 0, 0);
    EXPECT_TRUE(FrameIsShown(bubble)) << c.ms;
    FrameRunTimers(c.seconds - 0.01f);
    FrameContentTick(0.5f);
    EXPECT_FLOAT_EQ(FrameGetOpacity(bubble), 1.0f) << c.ms;
    FrameRunTimers(0.02f);
    FrameContentTick(0.5f);
    EXPECT_LT(FrameGetOpacity(bubble), 1.0f) << c.ms;
    FrameContentTick(0.6f);
    FrameContentTick(0.01f);
    EXPECT_FALSE(FrameIsValid(bubble)) << c.ms;
  }
}

// The text sits inside the bubble's borders: 4 at the sides and the top,
// 10 below where the tail hangs, so the words never run over the tail.
TEST_F(AgentTextTest, ABubblesTextStaysInsideItsBordersAndTail) {
  Agent(1, 0, 0);
  AtMonologRecord record = {1, nullptr, 3000, 0};
  const u32 bubble = FrameCreate(parent, 0, 0x02000001, &AtMonologProc, &record, nullptr);
  ASSERT_TRUE(bubble);
  const u32 text = FrameGetChild(bubble, 3);
  ASSERT_TRUE(text);
  FrameSendMessage(text, CTLTEXT_MSG_SET_PLAIN_TEXT, const_cast<char16_t*>(u"hello there"),
                   nullptr);
  FrameNotify(text, CTLTEXT_NOTIFY_DECODED, 0, 0);
  Pass();
  FrameLayoutPass();
  ASSERT_TRUE(FrameIsShown(bubble));
  float frame[4], client[4];
  FrameGetRect(frame, bubble);
  FrameGetClientRect(client, bubble);
  EXPECT_FLOAT_EQ(client[0] - frame[0], 4);  // left
  EXPECT_FLOAT_EQ(client[1] - frame[1], 10);  // lower, the tail
  EXPECT_FLOAT_EQ(frame[2] - client[2], 4);  // right
  EXPECT_FLOAT_EQ(frame[3] - client[3], 4);  // upper
  EXPECT_GT(client[2] - client[0], 2);
  EXPECT_GT(client[3] - client[1], 2);
  // The avoidance places the whole bubble, tail included.
  const AtRect r = Placed(bubble);
  EXPECT_NEAR(r.upper - r.lower, frame[3] - frame[1] + 3, 0.01f);
}

TEST_F(AgentTextTest, FarPlatesFadeUnlessThePreferenceKeepsThemOpaque) {
  Agent(1, 0, 60000);
  const u32 plate = Plate(1, 0x03000001);
  const FrameTickMsg tick = {0.016f, 0.016f};
  IFrame::Broadcast(FRAME_MSG_TICK, const_cast<FrameTickMsg*>(&tick), nullptr);
  EXPECT_NEAR(FrameGetOpacity(plate), 0.55f, 1e-5f);
  // Set: full opacity at once and no more fading.
  PrefSetFlag(AT_PREF_PLATES_OPAQUE, 1);
  EXPECT_FLOAT_EQ(FrameGetOpacity(plate), 1);
  IFrame::Broadcast(FRAME_MSG_TICK, const_cast<FrameTickMsg*>(&tick), nullptr);
  EXPECT_FLOAT_EQ(FrameGetOpacity(plate), 1);
  // A plate made while it is set stays opaque too.
  Agent(2, 0, 60000);
  const u32 second = Plate(2, 0x03000002);
  IFrame::Broadcast(FRAME_MSG_TICK, const_cast<FrameTickMsg*>(&tick), nullptr);
  EXPECT_FLOAT_EQ(FrameGetOpacity(second), 1);
  // Cleared: both fade again at once.
  PrefSetFlag(AT_PREF_PLATES_OPAQUE, 0);
  EXPECT_NEAR(FrameGetOpacity(plate), 0.55f, 1e-5f);
  EXPECT_NEAR(FrameGetOpacity(second), 0.55f, 1e-5f);
}

TEST_F(AgentTextTest, PartyLabelsShowANameAloneAndAnIconWithTheSize) {
  struct Case {
    u32 partySize;
    bool name, icon, count;
  } cases[] = {{0, true, false, false}, {1, true, false, false}, {3, false, true, true}};
  for (const Case& c : cases) {
    AtPartyRecord record = {5, c.partySize, 0xFFFFFFFF};
    const u32 label = FrameCreate(parent, 0x100, 0x04000001, &AtPartyProc, &record, nullptr);
    ASSERT_TRUE(label);
    EXPECT_EQ(FrameGetChild(label, 5) != 0, c.name) << c.partySize;
    EXPECT_EQ(FrameGetChild(label, 6) != 0, c.icon) << c.partySize;
    EXPECT_EQ(FrameGetChild(label, 4) != 0, c.count) << c.partySize;
    // Hidden until it is placed over its player's agent.
    EXPECT_FALSE(FrameIsShown(label));
    if (c.icon) {
      const float none[2] = {0, 0};
      float size[2];
      FrameMeasure(size, label, none);
      EXPECT_GE(size[0], 17 + 4.0f);
      EXPECT_GE(size[1], 16 + 4.0f);
    }
    FrameDestroy(label);
  }
}

TEST_F(AgentTextTest, NameUpdatesAndRecordsFromOutsideDoNotAssert) {
  Agent(1, 0, 0);
  const u32 plate = Plate(1, 0x03000001);
  // A description shows child 1; an empty one hides it again.
  UiMsgAgentNameplate update = {1, 0, 0, u"", -2, 0x00FFFFFF, 0, 0, u"x", 0, 0};
  FrameSendMessage(plate, UI_MSG_AGENT_NAME_UPDATE, &update, nullptr);
  EXPECT_TRUE(FrameIsShown(FrameGetChild(plate, 1)));
  update.hoverName = u"";
  FrameSendMessage(plate, UI_MSG_AGENT_NAME_UPDATE, &update, nullptr);
  EXPECT_FALSE(FrameIsShown(FrameGetChild(plate, 1)));
  update.hoverName = nullptr;
  update.name = nullptr;
  FrameSendMessage(plate, UI_MSG_AGENT_NAME_UPDATE, &update, nullptr);
  // Status flags of another agent are ignored; a null payload too.
  u32 status[3] = {2, 0, 0x80000000u};
  FrameSendMessage(plate, 0x10000009, status, nullptr);
  FrameSendMessage(plate, 0x10000009, nullptr, nullptr);
  FrameSendMessage(plate, UI_MSG_AGENT_NAME_UPDATE, nullptr, nullptr);
  // Floaters of agents that do not exist, with any amount and icon kind.
  for (u32 kind : {0u, 1u, 2u, 7u}) {
    UiMsgAgentFloatSkill number = {77, kind, u"", 0, 0, 0, 0, kind, 12345, -2147483647 - 1, 0};
    FrameCreate(parent, 0, 0x01000001, &AtModelNumberProc, &number, nullptr);
  }
  Pass();
  SUCCEED();
}

}  // namespace
