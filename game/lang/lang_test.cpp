// The language table: the list with the system language first, the
// fallback of invalid choices, the name texts.
#include "game/lang/lang.h"

#include "game/lang/langint.h"
#include "tools/testing/qvtest.h"

namespace {

class LangTest : public ::testing::Test {
 protected:
  void TearDown() override { ILangSetSystemLanguage(-1); }
};

TEST_F(LangTest, SystemLanguageComesFirst) {
  ILangSetSystemLanguage(3);  // German
  EXPECT_EQ(LangGetEnum(0), 3u);
  EXPECT_EQ(LangGetEnum(1), 0u);
  EXPECT_EQ(LangGetEnum(3), 2u);
  EXPECT_EQ(LangGetEnum(4), 4u);
  EXPECT_EQ(LangGetEnum(11), 17u);
  ILangSetSystemLanguage(12);  // not in the table: table order
  EXPECT_EQ(LangGetEnum(0), 0u);
  EXPECT_EQ(LangGetCount(), 12u);
}

TEST_F(LangTest, ValidateFallsBackToTheSystemThenEnglish) {
  struct Case {
    int system;
    u32 language, want;
  } cases[] = {{1, 6, 1}, {8, 6, 0}, {8, 7, 7}, {2, 9, 2}, {10, 17, 0}};
  for (const Case& c : cases) {
    ILangSetSystemLanguage(c.system);
    EXPECT_EQ(LangValidate(c.language), c.want) << c.system << " " << c.language;
  }
}

TEST_F(LangTest, NameTexts) {
  EXPECT_EQ(LangGetNameTextId(8), 57795u);
  EXPECT_EQ(LangGetNativeNameTextId(17), 57806u);
  EXPECT_EQ(LangGetNameTextId(11), 100298u);
}

}  // namespace
