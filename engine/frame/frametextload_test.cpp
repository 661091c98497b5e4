// Coded texts decoded for frames through the text engine, with string files
// in the in-memory disk.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/frame/frame.h"
#include "engine/frame/frametest.h"
#include "engine/frame/frametext.h"
#include "engine/text/text_testutil.h"

namespace {

using namespace frametest;

struct Ready {
  u32 frameId;
  u32 requestId;
  std::u16string text;
  bool operator==(const Ready& o) const {
    return frameId == o.frameId && requestId == o.requestId && text == o.text;
  }
};

class FrameTextLoadTest : public TextTest::CTextTest {
 protected:
  void SetUp() override {
    CTextTest::SetUp();
    // The frame system lives on the interactive context, with the text engine.
    m_context->notInteractive = 0;
    UseLanguage(0);
    Put(0, {{1, {u"Hello"}}, {2, {u"Bye"}}});
    Messages().clear();
    Handlers().clear();
    Handlers()[FRAME_MSG_TEXT_READY] = [this](const FrameMsgHeader* hdr, void* msg, void*) {
      const auto* ready = static_cast<const FrameTextReadyMsg*>(msg);
      got.push_back({hdr->frameId, ready->requestId, ready->text});
      return std::optional<u32>(0);
    };
    FrameInitialize(1024, 768);
  }
  void TearDown() override {
    Handlers().clear();
    FrameShutdown();
    CTextTest::TearDown();
  }
  // Lets the string files load and the decodes deliver.
  void Finish() {
    for (int i = 0; i < 4; ++i)
      Settle(200);
  }
  static std::u16string Coded(u32 stringId) {
    const char16_t* coded = TextEncode(stringId);
    return coded ? std::u16string(coded) : std::u16string();
  }
  std::vector<Ready> got;
};

TEST_F(FrameTextLoadTest, OnlyTheLastLoadOfARequestIdArrives) {
  u32 f = FrameCreate(0, 0, 0, &TestProc, nullptr, nullptr);
  u32 g = FrameCreate(0, 0, 0, &TestProc, nullptr, nullptr);
  FrameTextLoad(f, Coded(1).c_str(), 5);
  FrameTextLoad(f, Coded(2).c_str(), 5);  // replaces the first
  FrameTextLoad(f, Coded(1).c_str(), 6);  // another request of the frame
  FrameTextLoad(g, Coded(1).c_str(), 5);  // the same request id of another frame
  Finish();
  std::vector<Ready> want = {{f, 5, u"Bye"}, {f, 6, u"Hello"}, {g, 5, u"Hello"}};
  std::sort(got.begin(), got.end(), [](const Ready& a, const Ready& b) {
    return a.frameId != b.frameId ? a.frameId < b.frameId : a.requestId < b.requestId;
  });
  EXPECT_EQ(got, want);
}

TEST_F(FrameTextLoadTest, ADestroyedFrameGetsNothing) {
  u32 f = FrameCreate(0, 0, 0, &TestProc, nullptr, nullptr);
  FrameTextLoad(f, Coded(1).c_str(), 1);
  FrameDestroy(f);
  Finish();
  EXPECT_TRUE(got.empty());
  EXPECT_ASSERT(FrameTextLoad(FrameCreate(0, 0, 0, &TestProc, nullptr, nullptr), nullptr, 1),
                "string");
}

}  // namespace
