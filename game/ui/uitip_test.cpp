// The tooltips: the width limit of each style on the text, a source tooltip's text
// (its first text kept until a message it listed asks for a new one) and
// its source destroyed exactly once with the tooltip.
#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "engine/controls/ctltextml.h"
#include "game/ui/uigolden_util.h"
#include "game/ui/uitip.h"
#include "game/uimsg/uimsg.h"

namespace uitip_test {

using namespace uigolden;

constexpr u32 kTextFirst = 18;   // "Cancel"
constexpr u32 kTextSecond = 16;  // "Language"
constexpr u32 kHeard = UI_MSG_PREF_VALUE_CHANGED;
constexpr u32 kUnheard = UI_MSG_PREF_FLAG_CHANGED;
constexpr u32 kUiMsgFirst = 0x10000000;

// What the test's sources were asked and did.
struct SourceLog {
  bool listsMessage = false;  // lists kHeard
  u32 answer = 0;             // of on message
  u32 made = 0, destroyed = 0;
  std::vector<u32> heard;     // UI messages given to on message
};

SourceLog& Log() {
  static SourceLog s_log;
  return s_log;
}

class CTestSource : public IUiTipSource {
 public:
  ~CTestSource() override { ++Log().destroyed; }
  const char16_t* GetText() override {
    return TextEncode(m_fetches++ ? kTextSecond : kTextFirst);
  }
  u32 OnMessage(const FrameMsgHeader* hdr, void*, void*) override {
    if (hdr->msgId >= kUiMsgFirst)
      Log().heard.push_back(hdr->msgId);
    return hdr->msgId >= kUiMsgFirst ? Log().answer : 0;
  }
  void ListMessages(TArray<u32>* ids) override {
    if (Log().listsMessage)
      ids->Push(kHeard);
  }

 private:
  u32 m_fetches = 0;
};

IUiTipSource* MakeSource(const UiTipSourceParams* params) {
  EXPECT_EQ(params->datum, 77u);
  ++Log().made;
  return new CTestSource();
}

class TipTest : public UiGoldenTest {
 protected:
  std::u16string Coded(u32 tip) {
    TArray<char16_t> coded;
    FrameSendMessage(FrameGetChild(tip, 0), CTL_TEXTML_MSG_GET_CODED, nullptr, &coded);
    std::u16string s(coded.Ptr(), coded.Count());
    while (!s.empty() && s.back() == 0)
      s.pop_back();
    return s;
  }
  static std::u16string Encoded(u32 id) { return TextEncode(id); }
  u32 MakeSourceTip(u32 styles = 0) {
    UiTipSourceParams params = {&MakeSource, 77};
    return FrameCreate(desk, styles, 60, &UiTipSourceProc, &params, nullptr);
  }
};

TEST_F(TipTest, TheStyleLimitsTheWidth) {
  if (IsSkipped())
    return;
  // A text far wider than any limit.
  std::u16string words;
  for (int i = 0; i < 40; ++i)
    words += u"Vardenholm ";
  TextBuffer text;
  TextEncodeToBufferParams(&text, 8, TEXT_PARAM_STR1, words.c_str());
  struct Case {
    const char* what;
    u32 styles;
    float avail;
    float atLeast, atMost;
  } cases[] = {
      {"narrow, much room", UI_TIP_STYLE_NARROW, 1000, 150, UI_TIP_WIDTH_NARROW},
      {"plain, much room", 0, 1000, 300, UI_TIP_WIDTH},
      {"wide, much room", UI_TIP_STYLE_WIDE, 1000, 500, UI_TIP_WIDTH_WIDE},
      {"plain, less room than the limit", 0, 120, 60, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (FrameProc proc : {&UiTipTextProc, &UiTipSourceProc}) {
      UiTipSourceParams params = {&MakeSource, 77};
      void* create = proc == &UiTipTextProc ? static_cast<void*>(const_cast<char16_t*>(text.Ptr()))
                                            : static_cast<void*>(&params);
      const u32 tip = FrameCreate(desk, c.styles, 61, proc, create, nullptr);
      ASSERT_TRUE(tip);
      Settle();
      const float avail[2] = {c.avail, 1000};
      float size[2] = {0, 0};
      FrameMeasure(size, tip, avail);
      Place(tip, 8, 8, size[0], size[1]);
      Settle();
      float rect[4];
      FrameGetRect(rect, FrameGetChild(tip, 0));
      EXPECT_LE(rect[2] - rect[0], c.atMost);
      if (proc == &UiTipTextProc) {
        EXPECT_GE(rect[2] - rect[0], c.atLeast) << "the text fills its room";
      }
      FrameDestroy(tip);
    }
  }
}

TEST_F(TipTest, ASourcesTextChangesOnlyWhenAListedMessageAsks) {
  if (IsSkipped())
    return;
  struct Case {
    const char* what;
    bool listsMessage;
    u32 answer;
    std::vector<u32> heard;  // after broadcasting kHeard and kUnheard
    u32 textAfter;
  } cases[] = {
      {"lists nothing: keeps its first text", false, 1, {}, kTextFirst},
      {"listed, but the source needs no new text", true, 0, {kHeard}, kTextFirst},
      {"listed and asked for: the new text", true, 1, {kHeard}, kTextSecond},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Log() = {};
    Log().listsMessage = c.listsMessage;
    Log().answer = c.answer;
    const u32 tip = MakeSourceTip();
    ASSERT_TRUE(tip);
    EXPECT_EQ(Coded(tip), Encoded(kTextFirst));
    FrameBroadcastMessage(kHeard, nullptr, nullptr);
    FrameBroadcastMessage(kUnheard, nullptr, nullptr);
    EXPECT_EQ(Log().heard, c.heard);
    EXPECT_EQ(Coded(tip), Encoded(c.textAfter));
    FrameDestroy(tip);
  }
}

TEST_F(TipTest, TheSourceIsDestroyedOnceWithItsTooltip) {
  if (IsSkipped())
    return;
  struct Case {
    const char* what;
    bool throughParent;
  } cases[] = {{"the tooltip itself", false}, {"its parent", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Log() = {};
    Log().listsMessage = true;
    const u32 parent = FrameCreate(desk, 0, 62, &PaintedProc, nullptr, nullptr);
    UiTipSourceParams params = {&MakeSource, 77};
    const u32 tip = FrameCreate(parent, 0, 0, &UiTipSourceProc, &params, nullptr);
    ASSERT_TRUE(tip);
    Settle();
    FrameDestroy(c.throughParent ? parent : tip);
    if (!c.throughParent)
      FrameDestroy(parent);
    Settle();
    EXPECT_EQ(Log().made, 1u);
    EXPECT_EQ(Log().destroyed, 1u);
    // Nothing reaches a destroyed source.
    FrameBroadcastMessage(kHeard, nullptr, nullptr);
    EXPECT_TRUE(Log().heard.empty());
  }
}

TEST_F(TipTest, AFrameShowsASourceTooltip) {
  if (IsSkipped())
    return;
  Log() = {};
  const u32 owner = FrameCreate(desk, 0, 63, &PaintedProc, nullptr, nullptr);
  Place(owner, 8, 8, 40, 20);
  UiTipSourceParams params = {&MakeSource, 77};
  FrameSetTooltip(owner, UI_TIP_STYLE_NARROW, &UiTipSourceProc, &params, sizeof(params));
  EXPECT_TRUE(FrameHasTooltip(owner));
  FrameSetActiveTooltipFrame(owner);
  Settle();
  EXPECT_EQ(Log().made, 1u);
  FrameSetActiveTooltipFrame(0);
  Settle();
  EXPECT_EQ(Log().destroyed, Log().made);
  FrameDestroy(owner);
}

}  // namespace uitip_test
