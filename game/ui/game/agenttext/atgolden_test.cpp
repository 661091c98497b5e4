// The picture of the agent texts over a test scene, drawn by the real frame
// system on the headless software device with the content's words, art and
// fonts (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites it): three name plates
// over agents standing together, pushed up clear of one another, a speech
// bubble over a fourth agent, damage and healing numbers rising and a text
// floater.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controls/ctl.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framepriv.h"
#include "engine/gr/grtrans.h"
#include "base/rtl/propctx.h"
#include "game/agent/agenttest_util.h"
#include "game/agentview/avtest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/game/agenttext/atbase.h"
#include "game/ui/game/camera/gmcamera.h"
#include "game/ui/uigolden_util.h"

namespace {

// The test scene: a sky over a field, split at the horizon.
u32 SceneProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_PAINT_DONE) {
    const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
    if (done && (done->invalidLayers & 1)) {
      const float sky[4] = {0, done->height * 0.55f, done->width, done->height};
      const float field[4] = {0, 0, done->width, done->height * 0.55f};
      CtlAddFlatQuad(hdr->frameId, sky, 0xFF6F8FB8, 0, nullptr);
      CtlAddFlatQuad(hdr->frameId, field, 0xFF4E6B3A, 0, nullptr);
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class AgentTextGoldenTest : public uigolden::UiGoldenTest {
 protected:
  void SetUp() override {
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    // The preference store with its defaults (nothing read from disk).
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    IAgentWorldReset();
    AgentTest::Register();
    AvInit();
    AvSetCamera({0, -1000, -300}, {0, 0, -50});
    GmViewInitCamera();
    // The texts' updates are sent by the test; the root frame's own update
    // (the network client's queue) has nothing to run here.
    FrameUnregisterMessage(root, FRAME_MSG_UPDATE);
    float screen[2];
    FrameGetScreenDims(screen);
    scene = FrameCreate(root, 0, 0x7000, &SceneProc, nullptr, nullptr);
    const float pos[2] = {0, 0};
    FrameSetRect(scene, pos, screen);
    FrameLayoutPass();
    SetCamera();
    AtInitialize();
    started = true;
  }
  void TearDown() override {
    if (started) {
      AtShutdown();
      FrameDestroy(scene);
      GmCamReset();
      AvShutdown();
      for (u32 kind : {AGENT_KIND_CHARACTER, AGENT_KIND_GADGET, AGENT_KIND_ITEM})
        AgentRegisterDef(kind, nullptr);
      IAgentWorldReset();
      // No flush timers were set: the store is reset outside the context.
      PropContext* context = PropContextGet();
      PropContextSet(nullptr);
      IPref::ResetForTests();
      PropContextSet(context);
      ParamReset();
    }
    uigolden::UiGoldenTest::TearDown();
  }
  // Looking north from 1000 south of the origin, 300 up (z is down).
  static void SetCamera() {
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, Coord3f{0, -1000, -300}, Coord3f{0, 0, -50},
                      Coord3f{0, 0, -1});
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspectiveAspect(GR_TRANSFORM_PROJECTION, 1.0f, 48000.0f, float(WIDTH) / HEIGHT,
                                 GR_PERSPECTIVE_VERTICAL);
  }
  static void Agent(u32 agent, float x, float y) {
    AgentTest::Add(agent, AGENT_KIND_GADGET, 0, {x, y, 0});
    AvTest::Place(agent, x, y);
    ManagerAddAgent(new AvTest::CTestView(agent, AV_KIND_GADGET));
    AvUpdate(0.001f);
  }
  static std::u16string Literal(const char16_t* text) {
    return TextEncodeParams(2700, 7u, text);
  }
  u32 Plate(u32 agent, const char16_t* name, u32 colour) {
    const std::u16string coded = Literal(name);
    UiMsgAgentNameplate record = {agent, 1, 1, coded.c_str(), -3, colour, 0, 0, nullptr, 0, 0};
    return FrameCreate(scene, 0x100, 0x03000000 + agent, &AtNameProc, &record, nullptr);
  }
  // One rendered frame: the camera, the texts' update, their placement.
  void Frame(float seconds) {
    SetCamera();
    AtAvoidUpdate();
    FrameUpdateMsg u = {seconds, seconds, 1};
    IFrame::Broadcast(FRAME_MSG_UPDATE, &u, nullptr);
    Settle();
    SetCamera();
    AtAvoidUpdate();
  }

  u32 scene = 0;
  bool started = false;
};

TEST_F(AgentTextGoldenTest, PlatesBubbleAndNumbersOverTheScene) {
  if (IsSkipped() || !started)
    return;
  // Three agents close together, a fourth to the left.
  Agent(1, 0, 0);
  Agent(2, 25, 10);
  Agent(3, -20, 20);
  Agent(4, -520, 300);
  Plate(1, u"Warden Hale", 0xFFFFFFFF);
  Plate(2, u"Prowler", 0xFFFF8060);
  Plate(3, u"Merra the Trader", 0xFF90E0FF);
  const std::u16string said = Literal(u"The gate opens at dawn.");
  AtMonologRecord bubble = {4, said.c_str(), 0, 0};
  const u32 b = FrameCreate(scene, 0, 0x02000004, &AtMonologProc, &bubble, nullptr);
  Settle();
  // Damage from a foe, damage from a friend and healing over the prowler.
  const s32 amounts[] = {-1234, -56, 380};
  const u32 sources[] = {0, 0, 0};
  for (u32 i = 0; i < 3; ++i) {
    UiMsgAgentFloatSkill number = {2, 0, nullptr, 0, 0, 0, 0, 0, sources[i], amounts[i], 0};
    FrameCreate(scene, 0, 0x01000002, &AtModelNumberProc, &number, nullptr);
  }
  // A text floater over the warden.
  const std::u16string blocked = Literal(u"Blocked!");
  UiMsgAgentFloatNotice notice = {1, 0, blocked.c_str(), 0xFFFFE080, 0, {}};
  const u32 textFloater = FrameCreate(scene, 0, 0x01000001, &AtModelTextProc, &notice, nullptr);
  Settle();
  for (u32 i = 0; i < 4; ++i)
    Frame(0.1f);
  EXPECT_TRUE(FrameIsShown(textFloater));
  ASSERT_TRUE(FrameIsValid(b));
  EXPECT_TRUE(FrameIsShown(b));
  ExpectPicture("agent_texts", WIDTH, HEIGHT);
}

// The plate's status marker (drawn on content layer 5) follows bit 31 of the
// status flags, the message's second word, whatever the changed mask (the
// third) holds.
TEST_F(AgentTextGoldenTest, ThePlatesStatusMarkerFollowsTheStatusFlags) {
  if (IsSkipped() || !started)
    return;
  Agent(1, 0, 0);
  const u32 plate = Plate(1, u"Warden Hale", 0xFFFFFFFF);
  Frame(0.1f);
  ASSERT_TRUE(FrameIsShown(plate));
  struct Case {
    u32 flags, changed;
    bool marker;
  } cases[] = {
      {0x80000000u, 0x80000000u, true},  // set
      {0, 0x80000000u, false},           // cleared
      {0x80000002u, 0x2u, true},         // set while another flag changes
      {0x2u, 0x80000000u, false},
  };
  for (const Case& c : cases) {
    u32 status[3] = {1, c.flags, c.changed};
    FrameSendMessage(plate, 0x10000009, status, nullptr);
    Settle();
    const std::vector<HGrModel>* layer = IFrame::ContentLayer(IFrame::FromId(plate), 5);
    EXPECT_EQ(layer && !layer->empty(), c.marker) << std::hex << c.flags << " " << c.changed;
  }
}

}  // namespace
