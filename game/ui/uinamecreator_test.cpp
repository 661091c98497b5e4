// The name creator: the modes a territory offers, the check's summary and
// marks, the rule lines' texts.
#include <gtest/gtest.h>

#include "base/rtl/array.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltest_util.h"
#include "engine/controls/ctltextml.h"
#include "engine/text/text.h"
#include "game/ui/uinamecreator.h"
#include "net/gamelib/gmname.h"

namespace {

s32 s_territory = 0;

class UiNameCreatorTest : public ctltest::CtlTextFixture {
 protected:
  void SetUp() override {
    CtlTextFixture::SetUp();
    UiNameCreatorSetTerritoryProc([] { return s_territory; });
  }
  void TearDown() override {
    UiNameCreatorSetTerritoryProc(nullptr);
    CtlTextFixture::TearDown();
  }
  u32 Create(u32 type) {
    return FrameCreate(parent, 0x300, 5, &UiNameCreatorProc, FrameMsgValue(type), nullptr);
  }
  static std::u16string Summary(u32 creator) {
    TArray<char16_t> text;
    FrameSendMessage(FrameGetChild(creator, NAME_CREATOR_CHILD_SUMMARY), CTL_TEXTML_MSG_GET_CODED,
                     nullptr, &text);
    return std::u16string(text.Ptr(), text.Count() && !text[text.Count() - 1]
                                          ? text.Count() - 1 : text.Count());
  }
};

TEST_F(UiNameCreatorTest, OneModeShowsNoListAndNoLabel) {
  struct Case {
    s32 territory;
    bool listShown;
  };
  for (const Case& c : {Case{0, false}, Case{1, true}}) {
    s_territory = c.territory;
    const u32 creator = Create(NAME_CREATOR_CHARACTER);
    ASSERT_TRUE(creator);
    EXPECT_EQ(FrameIsShown(FrameGetChild(creator, NAME_CREATOR_CHILD_MODES)), c.listShown);
    EXPECT_EQ(FrameIsShown(FrameGetChild(creator, NAME_CREATOR_CHILD_LABEL)), c.listShown);
    FrameDestroy(creator);
  }
}

// The list starts on the interface language's mode when the territory
// offers it, else on the territory's first mode.
TEST_F(UiNameCreatorTest, TheModeListStartsOnTheInterfaceLanguagesMode) {
  struct Case {
    s32 territory;
    u32 language;
    s32 mode;
  };
  const Case cases[] = {
      {1, TEXT_LANG_ENGLISH, NAME_MODE_ENGLISH}, {1, TEXT_LANG_KOREAN, NAME_MODE_KOREAN},
      {1, TEXT_LANG_GERMAN, NAME_MODE_ENGLISH},  {4, TEXT_LANG_KOREAN, NAME_MODE_JPN},
      {3, TEXT_LANG_FRENCH, NAME_MODE_ENGLISH},  {1, 7, NAME_MODE_KOREAN},
  };
  const u32 language = TextGetLanguage();
  for (const Case& c : cases) {
    s_territory = c.territory;
    TextSetLanguage(c.language);
    const u32 creator = Create(NAME_CREATOR_CHARACTER);
    ASSERT_TRUE(creator);
    const u32 list = FrameGetChild(creator, NAME_CREATOR_CHILD_MODES);
    u32 index = u32(-1);
    FrameSendMessage(list, CTL_DROPLIST_MSG_GET_SELECTION, &index, nullptr);
    ASSERT_NE(index, u32(-1)) << c.territory << "/" << c.language;
    EXPECT_EQ(s32(CtlDropListGetItemData(list, index)), c.mode)
        << c.territory << "/" << c.language;
    FrameDestroy(creator);
  }
  TextSetLanguage(language);
}

TEST_F(UiNameCreatorTest, TooLongMarksTheTailAndShowsTheLengthSummary) {
  s_territory = 0;
  const u32 creator = Create(NAME_CREATOR_CHARACTER);
  const u32 edit = FrameGetChild(creator, NAME_CREATOR_CHILD_EDIT);
  struct Case {
    const char16_t* typed;
    u32 valid;
    u32 summaryText;
  };
  const Case cases[] = {
      {u"Tova Renn", 1, NAME_CREATOR_TEXT_FAILED_COUNT},  // with the characters left
      {u"Averyveryverylong Namefortest", 0, NAME_CREATOR_TEXT_TOO_LONG},
  };
  for (const Case& c : cases) {
    CtlEditSetText(edit, c.typed);
    FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    u32 valid = 9;
    FrameSendMessage(creator, NAME_CREATOR_MSG_IS_VALID, nullptr, &valid);
    EXPECT_EQ(valid, c.valid);
    const std::u16string summary = Summary(creator);
    ASSERT_FALSE(summary.empty());
    EXPECT_EQ(summary[0], TextEncode(c.summaryText)[0]);
  }
}

TEST(UiNameRuleText, PicksTheTextOfTheRuleModeAndResult) {
  struct Case {
    u32 type, check;
    s32 mode;
    u32 passed, text;
    s32 number;
  };
  const Case cases[] = {
      {NAME_CREATOR_CHARACTER, 0, 2, 0, 1179, 19}, {NAME_CREATOR_CHARACTER, 0, 2, 1, 1180, 19},
      {NAME_CREATOR_CHARACTER, 1, 2, 1, 1182, 3},  {NAME_CREATOR_CHARACTER, 2, 0, 0, 1193, -1},
      {NAME_CREATOR_TAG, 2, 4, 1, 1204, -1},       {NAME_CREATOR_CHARACTER, 3, 0, 1, 18431, -1},
      {NAME_CREATOR_CHARACTER, 5, 1, 0, 1205, -1}, {NAME_CREATOR_CHARACTER, 4, 5, 1, 3, -1},
  };
  for (const Case& c : cases) {
    u32 text = 0;
    s32 number = 0;
    UiNameRuleText(c.type, c.check, c.mode, c.passed, &text, &number);
    EXPECT_EQ(text, c.text) << c.check << " mode " << c.mode;
    EXPECT_EQ(number, c.number) << c.check << " mode " << c.mode;
  }
}

}  // namespace
