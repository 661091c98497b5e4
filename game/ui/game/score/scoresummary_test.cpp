// The score summary: the one-text and two-text forms, their colours and
// the highlight only beside a team text that changed after the first
// record.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/rtl/handle.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framepriv.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"
#include "engine/text/strfile.h"
#include "engine/text/text.h"
#include "engine/text/text_testutil.h"
#include "game/const/const.h"
#include "game/ui/game/score/score.h"
#include "game/uimsg/uimsg.h"

namespace scoresummary_test {

constexpr u32 STRINGS_PER_FILE = 1024;
constexpr u32 FILES = 1;
constexpr const char* WORDS = "8 = %str1%\n";

// The frame system with a string file and a recording device (the
// highlight builds its models on it).
class ScoreFrameTest : public TextTest::CTextTest {
 protected:
  void SetUp() override {
    CTextTest::SetUp();
    m_context->notInteractive = 0;
    TextSetDownloadFunc(nullptr, STRINGS_PER_FILE);
    TextStrFileStrings strings;
    std::string error;
    ASSERT_TRUE(TextStrFileParseSource(WORDS, &strings, &error)) << error;
    m_file = u"/str/en/a";
    m_filePtr = m_file.c_str();
    m_io.m_disk[m_file] = TextStrFileBuild(strings, 0, STRINGS_PER_FILE);
    TextSetLanguageFiles(0, FILES, &m_filePtr);
    TextSetLanguage(0);
    m_recorder = std::make_unique<CGrRecorder>();
    m_device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    FrameInitialize(1024, 768);
  }
  void TearDown() override {
    FrameShutdown();
    if (m_device)
      HandleClose(m_device);
    m_recorder.reset();
    CTextTest::TearDown();
  }
  static std::u16string Text(const char16_t* literal) {
    return TextEncodeParams(8, TEXT_PARAM_STR1, literal);
  }

  std::u16string m_file;
  const char16_t* m_filePtr = nullptr;
  std::unique_ptr<CGrRecorder> m_recorder;
  HHandle m_device = nullptr;
};

u32 Color(u32 text) {
  u32 color = 0;
  FrameSendMessage(text, CTLTEXT_MSG_GET_COLOR, nullptr, &color);
  return color;
}

u32 Dark(u32 index) {
  u32 color = 0;
  ConstColorGetTeamColorDark(&color, index);
  return color;
}

TEST_F(ScoreFrameTest, SummaryFormsColoursAndHighlights) {
  struct Step {
    const char* what;
    u32 colourA;
    const char16_t* a;
    u32 colourB;
    const char16_t* b;
    std::vector<u32> children;  // present, in child order
  };
  const Step steps[] = {
      {"no colour: one white text", 0, u"Match", 0, u"", {SCORE_SUMMARY_CHILD_TEXT}},
      {"two teams", 1, u"Red 3", 2, u"Blue 1", {0, 1}},
      {"unchanged: no highlight", 1, u"Red 3", 2, u"Blue 1", {0, 1}},
      {"team B changed", 1, u"Red 3", 2, u"Blue 2", {0, 1, SCORE_SUMMARY_CHILD_EFFECT_B}},
      {"both changed", 1, u"Red 4", 2, u"Blue 3",
       {0, 1, SCORE_SUMMARY_CHILD_EFFECT_A, SCORE_SUMMARY_CHILD_EFFECT_B}},
      {"back to one text", 0, u"Over", 0, u"", {SCORE_SUMMARY_CHILD_TEXT}},
  };
  u32 summary = 0;
  for (const Step& s : steps) {
    const std::u16string a = Text(s.a), b = Text(s.b);
    UiMsgScoreSummary record{s.colourA, a.c_str(), s.colourB, b.c_str()};
    if (!summary) {
      summary = FrameCreate(0, SCORE_SUMMARY_STYLES, 100, &ScoreSummaryProc, &record, nullptr);
      ASSERT_NE(summary, 0u);
    } else {
      FrameSendMessage(summary, SCORE_SUMMARY_MSG_SET, &record, nullptr);
    }
    const float pos[2] = {0, 0}, size[2] = {400, 60};
    FrameSetRect(summary, pos, size);
    FrameLayoutPass();
    std::vector<u32> children;
    for (u32 c = FrameGetRelative(summary, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(summary, FRAME_RELATION_NEXT_SIBLING, c))
      if (!FrameIsDestroying(c))
        children.push_back(FrameGetChildId(c));
    std::sort(children.begin(), children.end());
    EXPECT_EQ(children, s.children) << s.what;
    if (const u32 one = FrameGetChild(summary, SCORE_SUMMARY_CHILD_TEXT)) {
      EXPECT_EQ(Color(one), SCORE_SUMMARY_ONE_TEXT_COLOR) << s.what;
      TArray<char16_t> stored;
      FrameSendMessage(one, CTLTEXT_MSG_GET_TEXT, nullptr, &stored);
      EXPECT_EQ(std::u16string(stored.Ptr()), a) << s.what;
    } else {
      EXPECT_EQ(Color(FrameGetChild(summary, SCORE_SUMMARY_CHILD_TEXT_A)), Dark(s.colourA));
      EXPECT_EQ(Color(FrameGetChild(summary, SCORE_SUMMARY_CHILD_TEXT_B)), Dark(s.colourB));
    }
    // The highlights of this step go before the next record.
    for (u32 effect : {SCORE_SUMMARY_CHILD_EFFECT_A, SCORE_SUMMARY_CHILD_EFFECT_B})
      if (const u32 f = FrameGetChild(summary, effect))
        FrameDestroy(f);
  }
  FrameDestroy(summary);
}

}  // namespace scoresummary_test
