#include "game/const/constemb.h"

#include <cstring>
#include <string>

#include "tools/testing/qvtest.h"

namespace {

TEST(ConstEmb, TextsAsShownByTheDialogs) {
  struct Case {
    u32 id;
    const char* text;
  };
  const Case cases[] = {
      {0, "Vardenholm is currently installed at this location:"},
      {13, "OK"},
      {17, "Downloading %u.%uMB (%uKB/sec)"},
      {22, "%u file remaining"},
      {27, "Vardenholm"},  // the installer's texts, 27 to 41
      {40, "Not enough space: %u MB needed, %u MB free."},
      {52, "Vardenholm"},
      {56, "Do you want to continue?"},
      {71, ""},  // no text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_STREQ(ConstTextEmbGetFormatIn(0, c.id), c.text);
  }
  // Escapes become the characters they stand for.
  const std::string archive = ConstTextEmbGetFormatIn(0, 10);
  EXPECT_EQ(archive.rfind("Unable To Open Archive File\n\nVardenholm", 0), 0u);
  EXPECT_NE(archive.find("%S"), std::string::npos);
}

TEST(ConstEmb, OtherLanguagesFallBackToEnglish) {
  for (u32 language : {1u, 5u, 10u, 11u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(language);
    for (u32 id = 0; id < TEXTEMBS; ++id)
      EXPECT_STREQ(ConstTextEmbGetFormatIn(language, id), ConstTextEmbGetFormatIn(0, id));
  }
  EXPECT_NE(ConstTextEmbGetFormat(53), nullptr);
  EXPECT_ASSERT(ConstTextEmbGetFormatIn(0, TEXTEMBS), "textEmb < TEXTEMBS");
}

TEST(ConstEmb, ManifestsAndProgramFileId) {
  u32 counts[CONST_MANIFESTS] = {};
  for (u32 m = 0; m < CONST_MANIFESTS; ++m) {
    const u32* ids = ConstManifestGetFiles(m, &counts[m]);
    ASSERT_NE(ids, nullptr);
    ASSERT_GT(counts[m], 0u);
    for (u32 i = 0; i < counts[m]; ++i)
      EXPECT_NE(ids[i], 0u);
  }
  // The full set holds the others.
  EXPECT_GE(counts[0], counts[1]);
  EXPECT_GE(counts[0], counts[2]);
  u32 count = 0;
  EXPECT_ASSERT(ConstManifestGetFiles(3, &count), "No valid case for switch variable 'manifest'");
  EXPECT_EQ(ConstGetProgramFileId(), 381372u);
}

}  // namespace
