#include "game/ui/controls/uictlinstance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/frame/frametest.h"

namespace {

using frametest::FrameFixture;
using frametest::Handlers;
using frametest::Messages;
using frametest::Receivers;

// A window object that writes each operation it receives as its slot number.
struct Recorder : UiCtlInstance {
  static std::vector<int>& Slots() {
    static std::vector<int> s_slots;
    return s_slots;
  }
  static int& Live() {
    static int s_live = 0;
    return s_live;
  }
  static u32& CreatedFrame() {
    static u32 s_frame = 0;
    return s_frame;
  }
  static void* & CreateParam() {
    static void* s_param = nullptr;
    return s_param;
  }
  static bool& Veto() {
    static bool s_veto = false;
    return s_veto;
  }
  static bool& Consume() {
    static bool s_consume = false;
    return s_consume;
  }

  Recorder() { ++Live(); }
  ~Recorder() { --Live(); }

  void OnUpdate(void*) override { Slots().push_back(0); }
  void OnTick(void*) override { Slots().push_back(1); }
  void OnPaint(void*) override { Slots().push_back(2); }
  void OnChar(void*) override { Slots().push_back(3); }
  void OnCloseQuery(void* veto) override {
    Slots().push_back(4);
    if (Veto())
      *static_cast<u32*>(veto) = 1;
  }
  void OnPaintDone(void*) override { Slots().push_back(5); }
  void OnCreate(void* createParam) override {
    Slots().push_back(6);
    CreatedFrame() = ThisFrame();
    CreateParam() = *static_cast<void**>(createParam);
  }
  void Reserved7() override { Slots().push_back(7); }
  void OnDestroy() override { Slots().push_back(8); }
  void OnEnable(void*) override { Slots().push_back(9); }
  void OnGetBorders(void*) override { Slots().push_back(10); }
  void Reserved11(void*) override { Slots().push_back(11); }
  void Reserved12(void*) override { Slots().push_back(12); }
  void OnKeyDown(void*) override { Slots().push_back(13); }
  void OnKeyRemap() override { Slots().push_back(14); }
  void OnLanguage(void*) override { Slots().push_back(15); }
  void OnMouseDown(void*) override { Slots().push_back(16); }
  void OnMouseOver(void*) override { Slots().push_back(17); }
  void OnMouseMove(void*) override { Slots().push_back(18); }
  void OnClick(void*) override { Slots().push_back(19); }
  void OnSystemEvent(void*) override { Slots().push_back(20); }
  void OnNotify(void*) override { Slots().push_back(21); }
  void OnNotifySelf(void*, void* consumed) override {
    Slots().push_back(22);
    if (Consume())
      *static_cast<u32*>(consumed) = 1;
  }
  void OnPlaced(void*) override { Slots().push_back(23); }
  void OnPreRender(void*) override { Slots().push_back(24); }
  void OnRender(void*) override { Slots().push_back(25); }
  void OnShow(void*) override { Slots().push_back(26); }
  void OnLayout(void*) override { Slots().push_back(27); }
  void OnMeasure(void*) override { Slots().push_back(28); }
  void OnTextReady(void*) override { Slots().push_back(29); }
  void OnTimer(void*) override { Slots().push_back(30); }

  // Names the recording test procedure as the base; handles nothing else.
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
    if (hdr->msgId != FRAME_MSG_GET_CLASS_INFO)
      return false;
    *static_cast<FrameClassInfo*>(msg)->baseProc = &frametest::TestProc;
    *result = 0;
    return true;
  }
};

// A window that overrides nothing.
struct Plain : UiCtlInstance {
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
    if (hdr->msgId != FRAME_MSG_GET_CLASS_INFO)
      return false;
    *static_cast<FrameClassInfo*>(msg)->baseProc = &frametest::TestProc;
    *result = 0;
    return true;
  }
};

u32 PassOnProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return FrameCallBaseProc(hdr, msg, param);
}

class UiCtlInstanceTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    Recorder::Slots().clear();
    Recorder::Live() = 0;
    Recorder::Veto() = false;
    Recorder::Consume() = false;
  }
};

TEST_F(UiCtlInstanceTest, DispatchCallsTheSlotOfEachMessageAndPassesEveryMessageOn) {
  // A frame whose class 0 is the recording procedure; the dispatcher is
  // called as if from class 1, so its pass-on reaches the recorder.
  u32 frame = Create(0, 1);
  FrameAddClass(frame, &PassOnProc, 0);
  struct Case {
    u32 msgId;
    int slot;  // -1: no operation
  };
  const Case cases[] = {
      {FRAME_MSG_UPDATE, 0},         {FRAME_MSG_TICK, 1},         {FRAME_MSG_PAINT, 2},
      {FRAME_MSG_CHAR, 3},           {FRAME_MSG_CLOSE_QUERY, 4},  {FRAME_MSG_PAINT_DONE, 5},
      {FRAME_MSG_ENABLE, 9},         {FRAME_MSG_GET_BORDERS, 10}, {FRAME_MSG_KEY_DOWN, 13},
      {FRAME_MSG_KEY_REMAP, 14},     {FRAME_MSG_LANGUAGE, 15},    {FRAME_MSG_MOUSE_DOWN, 16},
      {FRAME_MSG_MOUSE_OVER, 17},    {FRAME_MSG_MOUSE_MOVE, 18},  {FRAME_MSG_CLICK, 19},
      {FRAME_MSG_SYSTEM_EVENT, 20},  {FRAME_MSG_NOTIFY, 21},      {FRAME_MSG_NOTIFY_SELF, 22},
      {FRAME_MSG_PLACED, 23},        {FRAME_MSG_PRE_RENDER, 24},  {FRAME_MSG_RENDER, 25},
      {FRAME_MSG_SHOW, 26},          {FRAME_MSG_LAYOUT, 27},      {FRAME_MSG_MEASURE, 28},
      {FRAME_MSG_TEXT_READY, 29},    {FRAME_MSG_TIMER, 30},       {FRAME_MSG_ACTIVATE, -1},
      {FRAME_MSG_GET_CLASS_INFO, -1}, {FRAME_MSG_CLASS_INIT, -1}, {FRAME_MSG_CREATED, -1},
      {FRAME_MSG_HIT_TEST, -1},      {FRAME_MSG_FOCUS, -1},       {FRAME_MSG_KEY_UP, -1},
      {FRAME_MSG_WHEEL, -1},         {FRAME_MSG_MOUSE_DRAG, -1},  {FRAME_MSG_IME_STATE, -1},
      {FRAME_MSG_HOVER, -1},         {FRAME_MSG_POST_RENDER, -1}, {FRAME_MSG_SCREEN_SIZE, -1},
      {FRAME_MSG_EX, -1},            {FRAME_MSG_EX + 5, -1},      {0x10000170, -1},
  };
  Recorder recorder;
  for (const Case& c : cases) {
    Recorder::Slots().clear();
    Messages().clear();
    Handlers()[c.msgId] = [](const FrameMsgHeader*, void*, void*) -> std::optional<u32> {
      return 77u;
    };
    u32 word = 0;
    u32 out = 0;
    FrameMsgHeader hdr = {frame, c.msgId, nullptr, 0, 0, 1};
    u32 result = UiCtlInstanceDispatch(&recorder, &hdr, &word, &out);
    EXPECT_EQ(result, 77u) << c.msgId;
    // The recording procedure leaves the class-wide messages out of its list.
    if (c.msgId != FRAME_MSG_GET_CLASS_INFO && c.msgId != FRAME_MSG_CLASS_INIT) {
      EXPECT_EQ(Receivers(c.msgId), std::vector<u32>{frame}) << c.msgId;
    }
    std::vector<int> expected;
    if (c.slot >= 0)
      expected.push_back(c.slot);
    EXPECT_EQ(Recorder::Slots(), expected) << c.msgId;
  }
}

TEST_F(UiCtlInstanceTest, ObjectLivesFromCreateToDestroyWithItsFrameKnown) {
  int createParam = 5;
  u32 frame = FrameCreate(0, 0, 1, &UiCtlInstanceProc<Recorder>, &createParam, nullptr);
  ASSERT_TRUE(FrameIsValid(frame));
  EXPECT_EQ(Recorder::Live(), 1);
  EXPECT_EQ(Recorder::CreatedFrame(), frame);
  EXPECT_EQ(Recorder::CreateParam(), &createParam);
  ASSERT_FALSE(Recorder::Slots().empty());
  EXPECT_EQ(Recorder::Slots().front(), 6);
  // The base heard the create first, then the destroy after the object.
  EXPECT_EQ(Receivers(FRAME_MSG_CREATE), std::vector<u32>{frame});

  FrameDestroy(frame);
  EXPECT_EQ(Recorder::Live(), 0);
  EXPECT_EQ(Recorder::Slots().back(), 8);
  EXPECT_EQ(Receivers(FRAME_MSG_DESTROY), std::vector<u32>{frame});
  for (int slot : Recorder::Slots()) {
    EXPECT_NE(slot, 7);
    EXPECT_NE(slot, 11);
    EXPECT_NE(slot, 12);
  }
}

TEST_F(UiCtlInstanceTest, AClassOverridingNothingPassesResultsThrough) {
  u32 frame = FrameCreate(0, 0, 1, &UiCtlInstanceProc<Plain>, nullptr, nullptr);
  Handlers()[FRAME_MSG_EX + 3] = [](const FrameMsgHeader*, void*, void*) -> std::optional<u32> {
    return 1234u;
  };
  EXPECT_EQ(FrameSendMessage(frame, FRAME_MSG_EX + 3, nullptr, nullptr), 1234u);
  FrameDestroy(frame);
}

TEST_F(UiCtlInstanceTest, VetoedCloseKeepsTheFrame) {
  for (bool veto : {true, false}) {
    Recorder::Veto() = veto;
    u32 frame = FrameCreate(0, 0, 1, &UiCtlInstanceProc<Recorder>, nullptr, nullptr);
    FrameClose(frame);
    EXPECT_EQ(FrameIsValid(frame), veto) << veto;
    if (FrameIsValid(frame))
      FrameDestroy(frame);
    EXPECT_EQ(Recorder::Live(), 0);
  }
}

TEST_F(UiCtlInstanceTest, ConsumedSelfNotificationNeverReachesTheParent) {
  for (bool consume : {false, true}) {
    Recorder::Consume() = consume;
    u32 parent = Create(0, 1);
    u32 child = FrameCreate(parent, 0, 4, &UiCtlInstanceProc<Recorder>, nullptr, nullptr);
    Messages().clear();
    FrameNotify(child, 6, 0, 0);
    EXPECT_EQ(Receivers(FRAME_MSG_NOTIFY).size(), consume ? 0u : 1u) << consume;
    FrameDestroy(parent);
  }
}

TEST_F(UiCtlInstanceTest, UnregisteredBroadcastsReachNoOperation) {
  u32 frame = FrameCreate(0, 0, 1, &UiCtlInstanceProc<Recorder>, nullptr, nullptr);
  Recorder::Slots().clear();
  FrameTick(16);
  EXPECT_TRUE(Recorder::Slots().empty());
  FrameRegisterMessage(frame, FRAME_MSG_TICK);
  FrameTick(16);
  EXPECT_EQ(Recorder::Slots(), std::vector<int>{1});
  FrameUnregisterMessage(frame, FRAME_MSG_TICK);
  FrameTick(16);
  EXPECT_EQ(Recorder::Slots(), std::vector<int>{1});
  FrameDestroy(frame);
}

TEST_F(UiCtlInstanceTest, GetWithoutDataWordOrObjectAsserts) {
  FrameMsgHeader noWord = {1, FRAME_MSG_PAINT, nullptr, 0, 0, 0};
  EXPECT_ASSERT(UiCtlInstanceGet(&noWord), "hdr.param");
  unsigned_ptr empty = 0;
  FrameMsgHeader emptyWord = {1, FRAME_MSG_PAINT, &empty, 0, 0, 0};
  EXPECT_ASSERT(UiCtlInstanceGet(&emptyWord), "ptr");
}

}  // namespace
