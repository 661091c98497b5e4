// The profession line decoded with a small set of words, and the name
// control's children, styles and given texts on the frame system.
#include "game/ui/game/gmagentname.h"

#include <gtest/gtest.h>

#include <string>

#include "base/rtl/array.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/framecontent.h"
#include "engine/text/text.h"
#include "engine/text/text_testutil.h"
#include "game/const/consttest_util.h"
#include "game/ui/game/gmwordstest_util.h"

namespace gmagentname_test {

constexpr const char* WORDS =
    "1 =\n"
    "705 = L%num1%\n"
    "825 = %str1%%num1%\n"
    "826 = %str1%/%str2%%num1%\n"
    "2221 = W\n"
    "2222 = R\n"
    "2300 = Ayla Storm\n";

class AgentNameTest : public gmwordstest::WordsTest {
 protected:
  void SetUp() override {
    CTextTest::SetUp();
    UseWords(WORDS, 3);
    ConstTablesReset();
    ConstTestLoad("profession", "row\tabbreviation\n1\t2221\n2\t2222\n");
    FrameInitialize(1024, 768);
  }
  void TearDown() override {
    FrameShutdown();
    ConstTablesReset();
    CTextTest::TearDown();
  }
  std::u16string Show(const std::u16string& coded) {
    const size_t before = m_results.results.size();
    TextDecode(coded.c_str(), TextTest::Collect, 7);
    for (u32 round = 0; round < 16 && m_results.results.size() == before; ++round)
      Settle();
    return m_results.results.size() > before ? m_results.results.back().second : u"<none>";
  }
  std::u16string Coded(u32 control, u32 child) {
    TArray<char16_t> words;
    FrameSendMessage(FrameGetChild(control, child), CTL_TEXTML_MSG_GET_CODED, nullptr, &words);
    return Show(std::u16string(words.Ptr(), words.Count()));
  }
};

TEST_F(AgentNameTest, ProfessionLines) {
  struct Case {
    u32 primary, secondary;
    s32 level;
    std::u16string shown;
  } cases[] = {
      {1, 2, 20, u"W/R20"}, {1, 2, -1, u"W/R"}, {1, 0, 7, u"W7"}, {2, 0, -1, u"R"},
      {0, 0, 3, u"L3"},     {0, 0, -1, u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Show(GmGetProfessionText(c.primary, c.secondary, c.level)), c.shown)
        << c.primary << "/" << c.secondary << " " << c.level;
}

TEST_F(AgentNameTest, ChildrenByStyle) {
  struct Case {
    u32 styles;
    bool name;
    float opacity;
  } cases[] = {
      {0, true, 1.0f},
      {AGENT_NAME_STYLE_PROFESSION_ONLY, false, 1.0f},
      {AGENT_NAME_STYLE_HALF_OPACITY, true, 0.5f},
  };
  for (const Case& c : cases) {
    const u32 control = FrameCreate(0, c.styles, 3, &GmAgentNameProc, nullptr, nullptr);
    ASSERT_TRUE(control);
    EXPECT_NE(FrameGetChild(control, AGENT_NAME_CHILD_PROFESSION), 0u) << c.styles;
    EXPECT_EQ(FrameGetChild(control, AGENT_NAME_CHILD_NAME) != 0, c.name) << c.styles;
    EXPECT_FLOAT_EQ(FrameGetOpacity(control), c.opacity) << c.styles;
    FrameDestroy(control);
  }
}

// A given name and professions show at once; a reset (no agent) empties
// both lines.
TEST_F(AgentNameTest, GivenTextsAndTheReset) {
  const u32 control = FrameCreate(0, 0, 3, &GmAgentNameProc, nullptr, nullptr);
  const std::u16string name = TextEncode(2300);
  FrameSendMessage(control, AGENT_NAME_MSG_SET_NAME, const_cast<char16_t*>(name.c_str()), nullptr);
  const GmAgentNameProfessions professions = {1, 2, 15};
  FrameSendMessage(control, AGENT_NAME_MSG_SET_PROFESSIONS,
                   const_cast<GmAgentNameProfessions*>(&professions), nullptr);
  EXPECT_EQ(Coded(control, AGENT_NAME_CHILD_NAME), u"Ayla Storm");
  EXPECT_EQ(Coded(control, AGENT_NAME_CHILD_PROFESSION), u"W/R15");
  FrameSendMessage(control, AGENT_NAME_MSG_SET_AGENT, FrameMsgValue(0), nullptr);
  EXPECT_EQ(Coded(control, AGENT_NAME_CHILD_NAME), u"");
  EXPECT_EQ(Coded(control, AGENT_NAME_CHILD_PROFESSION), u"");
}

}  // namespace gmagentname_test
