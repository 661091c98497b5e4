#include <cstring>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameiface.h"
#include "engine/frame/frametest.h"

namespace {

using namespace frametest;

// Calls of the three chained classes below: "<class>:<msg>".
std::vector<std::string>& Calls() {
  static std::vector<std::string> s_calls;
  return s_calls;
}

u32 ProcA(const FrameMsgHeader* hdr, void* msg, void* param);
u32 ProcB(const FrameMsgHeader* hdr, void* msg, void* param);
u32 ProcC(const FrameMsgHeader* hdr, void* msg, void* param);

u32 Chained(const char* name, FrameProc base, u32 baseFlags, const FrameMsgHeader* hdr, void* msg,
            void* param) {
  if (hdr->msgId == FRAME_MSG_GET_CLASS_INFO) {
    auto* info = static_cast<FrameClassInfo*>(msg);
    *info->baseProc = base;
    *info->baseFlags = baseFlags;
    // Each class hands its base the parameter it got plus one.
    *info->baseParam = static_cast<char*>(info->createParam) + 1;
    return 0;
  }
  if (hdr->msgId != FRAME_MSG_CREATE && hdr->msgId != FRAME_MSG_CREATED &&
      hdr->msgId != FRAME_MSG_DESTROY && hdr->msgId < FRAME_MSG_EX)
    return FrameCallBaseProc(hdr, msg, param);
  std::string entry = std::string(name) + ":" + std::to_string(hdr->msgId);
  if (hdr->msgId == FRAME_MSG_CREATE) {
    entry += "@" + std::to_string(reinterpret_cast<unsigned_ptr>(*static_cast<void**>(msg)));
    entry += "#" + std::to_string(hdr->flags);
  }
  if (hdr->msgId == FRAME_MSG_EX)
    entry += "/" + std::to_string(hdr->reserved);
  Calls().push_back(entry);
  if (hdr->msgId == FRAME_MSG_EX + 1 && std::string(name) == "B")
    return 42;  // B consumes this one
  return FrameCallBaseProc(hdr, msg, param);
}

u32 ProcA(const FrameMsgHeader* hdr, void* msg, void* param) {
  return Chained("A", nullptr, 0, hdr, msg, param);
}
u32 ProcB(const FrameMsgHeader* hdr, void* msg, void* param) {
  return Chained("B", &ProcA, 3, hdr, msg, param);
}
u32 ProcC(const FrameMsgHeader* hdr, void* msg, void* param) {
  return Chained("C", &ProcB, 0, hdr, msg, param);
}

u32 SelfBase(const FrameMsgHeader* hdr, void* msg, void*) {
  if (hdr->msgId == FRAME_MSG_GET_CLASS_INFO)
    *static_cast<FrameClassInfo*>(msg)->baseProc = &SelfBase;
  return 0;
}

// Counts the class-wide messages it gets.
int s_inits = 0;
int s_shutdowns = 0;
u32 CountingProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_CLASS_INIT)
    ++s_inits;
  if (hdr->msgId == FRAME_MSG_CLASS_SHUTDOWN)
    ++s_shutdowns;
  return FrameCallBaseProc(hdr, msg, param);
}

class FrameMsgTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    Calls().clear();
  }
};

TEST_F(FrameMsgTest, ClassChainIsBuiltBaseFirstAndTornDownTopFirst) {
  u32 f = FrameCreate(0, 0, 0, &ProcC, reinterpret_cast<void*>(10), nullptr);
  // Create goes base first; each class gets the parameter its derived
  // class chose, and the flags its derived class gave its entry.
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"A:9@12#3", "B:9@11#0", "C:9@10#0", "C:10", "B:10", "A:10"}));
  EXPECT_TRUE(FrameHasClass(f, &ProcA));
  Calls().clear();
  FrameSendMessage(f, FRAME_MSG_EX, nullptr, nullptr);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"C:70/2", "B:70/1", "A:70/0"}));
  Calls().clear();
  EXPECT_EQ(FrameSendMessage(f, FRAME_MSG_EX + 1, nullptr, nullptr), 42u);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"C:71", "B:71"}));
  Calls().clear();
  FrameDestroy(f);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"C:11", "B:11", "A:11"}));
}

TEST_F(FrameMsgTest, UnhandledMessageAnswersZero) {
  u32 f = Create(0);
  EXPECT_EQ(FrameSendMessage(f, FRAME_MSG_EX + 5, nullptr, nullptr), 0u);
  u32 bare = FrameCreate(0, 0, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(FrameSendMessage(bare, FRAME_MSG_EX, nullptr, nullptr), 0u);
}

TEST_F(FrameMsgTest, SendPathsRejectSystemIds) {
  u32 f = Create(0);
  EXPECT_ASSERT(FrameSendMessage(f, FRAME_MSG_CLOSE_QUERY, nullptr, nullptr),
                "msgId >= FRAME_MSG_EX");
  EXPECT_ASSERT(FrameBroadcastMessage(FRAME_MSG_TICK, nullptr, nullptr), "msgId >= FRAME_MSG_EX");
  const float rect[4] = {0, 0, 1, 1};
  EXPECT_ASSERT(FrameSendTextMessage(f, FRAME_MSG_EX, nullptr, 0, rect, 0, 0, 0, 0, nullptr),
                "text");
}

TEST_F(FrameMsgTest, ClassReportingItselfAsBaseIsAFault) {
  // The half-built frame cannot be torn down, so the fault is checked in a
  // process of its own.
  EXPECT_DEATH(
      {
        ErrorSetAssertHook(nullptr);
        FrameCreate(0, 0, 0, &SelfBase, nullptr, nullptr);
      },
      "baseProc != proc");
}

TEST_F(FrameMsgTest, ClassInitOnceAndShutdownWhenTheLastFrameDies) {
  s_inits = s_shutdowns = 0;
  u32 a = FrameCreate(0, 0, 0, &CountingProc, nullptr, nullptr);
  FrameCreate(0, 0, 0, &CountingProc, nullptr, nullptr);
  EXPECT_EQ(s_inits, 1);
  FrameDestroy(a);
  EXPECT_EQ(s_shutdowns, 0);
  FrameShutdown();
  EXPECT_EQ(s_shutdowns, 1);
  FrameInitialize(1024, 768);
  FrameCreate(0, 0, 0, &CountingProc, nullptr, nullptr);
  EXPECT_EQ(s_inits, 2);
}

TEST_F(FrameMsgTest, SetClassReplacesAnEntry) {
  u32 f = Create(0);
  FrameAddClass(f, &ProcA, 0);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"A:9@0#2147483648"}));
  Calls().clear();
  FrameSetClass(f, 1, &ProcB, 0);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"A:11", "B:9@0#2147483648"}));
  // A class that still holds its data word may not be replaced.
  FrameMsgHeader probe = {};
  Handlers()[FRAME_MSG_EX] = [&probe](const FrameMsgHeader* hdr, void*, void*) {
    probe = *hdr;
    return std::optional<u32>(0);
  };
  FrameSetClass(f, 1, nullptr, 0);
  FrameSendMessage(f, FRAME_MSG_EX, nullptr, nullptr);
  EXPECT_EQ(probe.reserved, 0u) << "an emptied slot is skipped";
  *probe.param = 5;
  EXPECT_ASSERT(FrameSetClass(f, 0, &ProcA, 0), "!m_classes[index].param");
  *probe.param = 0;
  EXPECT_ASSERT(FrameRemoveClass(f, 0), "index == m_classes.Count() - 1");
  FrameRemoveClass(f, 1);
  EXPECT_FALSE(FrameHasClass(f, &ProcB));
}

TEST_F(FrameMsgTest, ClassFlags) {
  u32 f = Create(0);
  FrameSetClassFlags(f, &TestProc, 0x5, 0);
  FrameSetClassFlags(f, &TestProc, 0x2, 0x4);
  u32 flags = 0;
  Handlers()[FRAME_MSG_EX] = [&flags](const FrameMsgHeader* hdr, void*, void*) {
    flags = hdr->flags;
    return std::optional<u32>(0);
  };
  FrameSendMessage(f, FRAME_MSG_EX, nullptr, nullptr);
  EXPECT_EQ(flags, CLASS_FLAG_DISPATCHABLE | 0x3);
  EXPECT_ASSERT(FrameSetClassFlags(f, &TestProc, CLASS_FLAG_DISPATCHABLE, 0),
                "!(set & CLASS_FLAG_DISPATCHABLE)");
}

TEST_F(FrameMsgTest, CallBaseProcOnADeadFrameAnswersZero) {
  FrameMsgHeader hdr = {12345, FRAME_MSG_EX, nullptr, 0, 0, 1};
  EXPECT_EQ(FrameCallBaseProc(&hdr, nullptr, nullptr), 0u);
}

TEST_F(FrameMsgTest, TextAndContentMessagesCarryTheirRecords) {
  u32 f = Create(0);
  FrameTextLayoutRecord text = {};
  FramePaintRecord paint = {};
  Handlers()[FRAME_MSG_EX] = [&text](const FrameMsgHeader*, void* msg, void*) {
    text = *static_cast<FrameTextLayoutRecord*>(msg);
    return std::optional<u32>(0);
  };
  Handlers()[FRAME_MSG_PAINT] = [&paint](const FrameMsgHeader*, void* msg, void*) {
    paint = *static_cast<FramePaintRecord*>(msg);
    return std::optional<u32>(0);
  };
  const float rect[4] = {1, 2, 3, 4};
  FrameSendTextMessage(f, FRAME_MSG_EX, u"hi", 7, rect, 1, 2, 3, 9, nullptr);
  EXPECT_EQ(text.textStyle, 7u);
  EXPECT_EQ(text.rect[3], 4.0f);
  EXPECT_EQ(text.word3, 3u);
  FrameSendContentMessage(f, 5, 6, rect, 2, nullptr);
  EXPECT_EQ(paint.word2, 6u);
  EXPECT_EQ(paint.layer, 2u);
}

}  // namespace
