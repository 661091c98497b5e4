#include <cstdlib>

#include "base/os/errdump/ederror.h"
#include "engine/frame/frame.h"
#include "engine/frame/frametest.h"

namespace {

using namespace frametest;

constexpr u32 UI_MSG = 0x10000010;

class FrameBroadcastTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    a = Create(0, 1);
    b = Create(0, 2);
    c = Create(0, 3);
    for (u32 id : {a, b, c})
      FrameRegisterMessage(id, UI_MSG);
    Messages().clear();
  }
  void Broadcast() { FrameBroadcastMessage(UI_MSG, nullptr, nullptr); }
  void OnUi(std::function<void(u32 frameId)> action) {
    Handlers()[UI_MSG] = [action](const FrameMsgHeader* hdr, void*, void*) {
      action(hdr->frameId);
      return std::optional<u32>(0);
    };
  }
  u32 a = 0, b = 0, c = 0;
};

TEST_F(FrameBroadcastTest, ReachesRegisteredFramesInRegistrationOrder) {
  Broadcast();
  EXPECT_EQ(Receivers(UI_MSG), (std::vector<u32>{a, b, c}));
  FrameBroadcastMessage(UI_MSG + 1, nullptr, nullptr);  // nobody registered
  EXPECT_EQ(Receivers(UI_MSG + 1).size(), 0u);
}

TEST_F(FrameBroadcastTest, RegisteringTwiceDeliversOnce) {
  FrameRegisterMessage(a, UI_MSG);
  Broadcast();
  EXPECT_EQ(Receivers(UI_MSG), (std::vector<u32>{a, b, c}));
  FrameUnregisterMessage(b, UI_MSG);
  FrameUnregisterMessage(b, UI_MSG);  // not registered any more: nothing
  Messages().clear();
  Broadcast();
  EXPECT_EQ(Receivers(UI_MSG), (std::vector<u32>{a, c}));
  EXPECT_ASSERT(FrameRegisterMessage(0, UI_MSG), "frameId");
}

TEST_F(FrameBroadcastTest, FrameDestroyedByAnEarlierHandlerIsNotCalled) {
  OnUi([this](u32 id) {
    if (id == b)
      FrameDestroy(c);
  });
  Broadcast();
  EXPECT_EQ(Receivers(UI_MSG), (std::vector<u32>{a, b}));
}

TEST_F(FrameBroadcastTest, HandlerDestroyingItsOwnFrameKeepsTheBroadcastGoing) {
  OnUi([this](u32 id) {
    if (id == a || id == b)
      FrameDestroy(id);
  });
  Broadcast();
  EXPECT_EQ(Receivers(UI_MSG), (std::vector<u32>{a, b, c}));
  Messages().clear();
  Broadcast();
  EXPECT_EQ(Receivers(UI_MSG), (std::vector<u32>{c}));
}

TEST_F(FrameBroadcastTest, FrameRegisteredDuringABroadcastWaitsForTheNext) {
  u32 d = 0;
  OnUi([&d](u32 id) {
    if (!d) {
      d = Create(0, 4);
      FrameRegisterMessage(d, UI_MSG);
    }
    (void)id;
  });
  Broadcast();
  EXPECT_EQ(Receivers(UI_MSG), (std::vector<u32>{a, b, c}));
  Messages().clear();
  Broadcast();
  // It joined behind the frames visited when it registered.
  EXPECT_EQ(Receivers(UI_MSG), (std::vector<u32>{a, d, b, c}));
}

TEST_F(FrameBroadcastTest, UnregisteringAndReregisteringDuringABroadcast) {
  OnUi([this](u32 id) {
    if (id == a) {
      FrameUnregisterMessage(c, UI_MSG);
      FrameRegisterMessage(c, UI_MSG);  // back at the end: not visited now
    }
  });
  Broadcast();
  EXPECT_EQ(Receivers(UI_MSG), (std::vector<u32>{a, b}));
}

TEST_F(FrameBroadcastTest, NestedBroadcastVisitsOnlyWhatTheOuterOneHasVisited) {
  bool nested = false;
  OnUi([&nested, this](u32 id) {
    if (id == b && !nested) {
      nested = true;
      Broadcast();
    }
  });
  Broadcast();
  // The outer broadcast has visited a and b; the nested one sees those two,
  // and c gets only the outer one.
  EXPECT_EQ(Receivers(UI_MSG), (std::vector<u32>{a, b, a, b, c}));
  Messages().clear();
  OnUi([](u32) {});
  Broadcast();
  EXPECT_EQ(Receivers(UI_MSG), (std::vector<u32>{a, b, c})) << "order survives";
}

TEST_F(FrameBroadcastTest, DestroyingEveryFrameFromTheFirstHandler) {
  OnUi([this](u32) {
    FrameDestroy(a);
    FrameDestroy(b);
    FrameDestroy(c);
  });
  Broadcast();
  EXPECT_EQ(Receivers(UI_MSG), (std::vector<u32>{a}));
}

TEST_F(FrameBroadcastTest, RegistrationLeftAtExitIsAFault) {
  EXPECT_DEATH(
      {
        ErrorSetAssertHook(nullptr);
        std::exit(0);  // a, b and c are still registered
      },
      "!m_list.Head\\(\\)");
}

class FrameNotifyTest : public FrameFixture {};

TEST_F(FrameNotifyTest, ChildLooksFirstThenTheParentAnswers) {
  u32 p = Create(0);
  u32 f = Create(p, 9);
  FrameNotifyRecord seen = {};
  Handlers()[FRAME_MSG_NOTIFY] = [&seen](const FrameMsgHeader*, void* msg, void*) {
    seen = *static_cast<FrameNotifyRecord*>(msg);
    return std::optional<u32>(77);
  };
  Messages().clear();
  EXPECT_EQ(FrameNotify(f, FRAME_NOTIFY_EX, 3, 4), 77u);
  EXPECT_EQ(Receivers(FRAME_MSG_NOTIFY_SELF), std::vector<u32>{f});
  EXPECT_EQ(Receivers(FRAME_MSG_NOTIFY), std::vector<u32>{p});
  EXPECT_EQ(seen.frameId, f);
  EXPECT_EQ(seen.childId, 9u);
  EXPECT_EQ(seen.value, 3u);
  EXPECT_EQ(seen.param, 4u);
  EXPECT_ASSERT(FrameNotify(f, FRAME_NOTIFY_SIZE, 0, 0), "notifyId >= FRAME_NOTIFY_EX");
  EXPECT_ASSERT(FrameNotify(0, FRAME_NOTIFY_EX, 0, 0), "childId");
}

struct SelfCase {
  const char* name;
  bool consume;
  bool destroy;
};

void PrintTo(const SelfCase& c, std::ostream* os) {
  *os << c.name;
}

class FrameNotifySelfTest : public FrameFixture, public ::testing::WithParamInterface<SelfCase> {};

TEST_P(FrameNotifySelfTest, ParentIsNotTold) {
  u32 p = Create(0);
  u32 f = Create(p);
  const SelfCase& c = GetParam();
  Handlers()[FRAME_MSG_NOTIFY_SELF] = [&c](const FrameMsgHeader* hdr, void*, void* param) {
    if (c.consume)
      *static_cast<u32*>(param) = 1;
    if (c.destroy)
      FrameDestroy(hdr->frameId);
    return std::optional<u32>(0);
  };
  Messages().clear();
  FrameNotify(f, FRAME_NOTIFY_EX, 0, 0);
  for (const Received& r : Messages())
    EXPECT_FALSE(r.msgId == FRAME_MSG_NOTIFY && r.frameId == p) << "parent was told";
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameNotifySelfTest,
                         ::testing::Values(SelfCase{"consumed", true, false},
                                           SelfCase{"destroyed", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
