// Coded texts decoded for frames through the text engine, with string files
// in the in-memory disk: text loads, and the non-client area's title and
// hotkey texts.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/frame/frame.h"
#include "engine/frame/framecontent.h"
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
  // Lets the string files arrive (until then they are still to come, as
  // from a download, and decodes wait for them) and the decodes deliver.
  void Finish() {
    if (!m_filesThere) {
      Put(0, {{1, {u"Hello"}}, {2, {u"Bye"}}});
      m_filesThere = true;
    }
    for (int i = 0; i < 4; ++i)
      Settle(200);
  }
  bool m_filesThere = false;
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

// ---- Title and hotkey texts ------------------------------------------------

class FrameTitleTest : public FrameTextLoadTest {
 protected:
  void SetUp() override {
    FrameTextLoadTest::SetUp();
    UseLanguage(2);
    Put(2, {{1, {u"Bonjour"}}, {2, {u"Salut"}}});
    Handlers()[FRAME_MSG_PAINT_DONE] = [this](const FrameMsgHeader* hdr, void* msg, void*) {
      repainted.push_back({hdr->frameId, static_cast<FramePaintDoneMsg*>(msg)->invalidLayers});
      return std::optional<u32>(0);
    };
  }
  // A placed frame whose content has been built once.
  u32 Placed() {
    u32 f = FrameCreate(0, 0, 0, &TestProc, nullptr, nullptr);
    const float pos[2] = {10, 10}, size[2] = {100, 40};
    FrameSetRect(f, pos, size);
    FrameLayoutPass();
    FrameContentTick(0);
    repainted.clear();
    return f;
  }
  std::vector<std::pair<u32, u32>> repainted;
};

TEST_F(FrameTitleTest, DecodedTextsArriveAndRedrawTheFrame) {
  u32 f = Placed();
  FrameSetTitle(f, Coded(1).c_str());
  FrameSetHotkey(f, Coded(2).c_str());
  EXPECT_EQ(std::u16string(FrameGetTitle(f)), u"") << "no text while the decode is pending";
  EXPECT_EQ(std::u16string(FrameGetHotkeyText(f)), u"");
  Finish();
  EXPECT_EQ(std::u16string(FrameGetTitle(f)), u"Hello");
  EXPECT_EQ(std::u16string(FrameGetHotkeyText(f)), u"Bye");
  FrameContentTick(0);
  ASSERT_EQ(repainted.size(), 1u) << "a decoded text rebuilds the frame's content";
  EXPECT_EQ(repainted[0], std::make_pair(f, (1u << FRAME_CONTENT_LAYERS) - 1));

  // A title replaced while its decode is pending: only the last one arrives.
  u32 g = Placed();
  FrameSetTitle(g, Coded(1).c_str());
  FrameSetTitle(g, Coded(2).c_str());
  Finish();
  EXPECT_EQ(std::u16string(FrameGetTitle(g)), u"Bye");
  EXPECT_TRUE(got.empty()) << "title decodes are not text loads";
}

TEST_F(FrameTitleTest, ChangingTheLanguageRedecodesTitlesButNotHotkeys) {
  u32 f = Placed();
  u32 hotkeyOnly = Placed();
  FrameSetTitle(f, Coded(1).c_str());
  FrameSetHotkey(f, Coded(2).c_str());
  FrameSetHotkey(hotkeyOnly, Coded(1).c_str());
  Finish();
  TextSetLanguage(2);
  FrameSetLanguage(2, 1);
  Finish();
  EXPECT_EQ(std::u16string(FrameGetTitle(f)), u"Bonjour");
  EXPECT_EQ(std::u16string(FrameGetHotkeyText(f)), u"Bye") << "hotkey texts keep their language";
  EXPECT_EQ(std::u16string(FrameGetHotkeyText(hotkeyOnly)), u"Hello");
  TextSetLanguage(0);
}

TEST_F(FrameTitleTest, EdgeCases) {
  u32 none = Placed();
  EXPECT_EQ(std::u16string(FrameGetTitle(none)), u"") << "a frame without texts";
  EXPECT_EQ(std::u16string(FrameGetHotkeyText(none)), u"");

  u32 hotkeyOnly = Placed();
  FrameSetHotkey(hotkeyOnly, Coded(2).c_str());
  EXPECT_ASSERT(FrameGetTitle(hotkeyOnly), "ptr->title.Count()");
  EXPECT_ASSERT(FrameSetTitle(hotkeyOnly, nullptr), "text");
  EXPECT_ASSERT(FrameSetHotkey(hotkeyOnly, nullptr), "text");

  // Coded text from outside that fails validation decodes to nothing.
  u32 bad = Placed();
  const char16_t broken[] = {CONCAT_CODED, 0x8100, 0};
  FrameSetTitle(bad, broken);
  Finish();
  EXPECT_EQ(std::u16string(FrameGetTitle(bad)), u"");

  // A frame destroyed while its texts decode gets nothing, and its id
  // holds no texts afterwards.
  u32 gone = Placed();
  FrameSetTitle(gone, Coded(1).c_str());
  FrameSetHotkey(gone, Coded(2).c_str());
  FrameDestroy(gone);
  Finish();
  EXPECT_EQ(std::u16string(FrameGetTitle(gone)), u"");
  EXPECT_EQ(std::u16string(FrameGetHotkeyText(gone)), u"");
  for (const auto& [frameId, layers] : repainted)
    EXPECT_NE(frameId, gone);
}

}  // namespace
