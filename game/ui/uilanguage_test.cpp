// The interface's languages: which may be chosen by UI state, territory and
// game-master rights, the default, and a choice applied once.
#include "game/ui/uilanguage.h"

#include <gtest/gtest.h>

#include "game/pref/preftest_util.h"
#include "game/ui/account/acttest_util.h"
#include "engine/frame/framepriv.h"
#include "engine/text/text.h"
#include "game/ui/uiapi.h"
#include "game/ui/uiroot.h"

#include <optional>

namespace uilanguage_test {
namespace {

constexpr u32 TEXT = LANGUAGE_USE_TEXT;
constexpr u32 AUDIO = LANGUAGE_USE_AUDIO;

TEST(UiLanguageAcceptable, ByStateTerritoryAndRights) {
  struct Case {
    u32 state;
    s32 install;
    u32 home;
    bool gm;
    u32 language, use;
    bool accepted;
    u32 reason;
  };
  const Case cases[] = {
      // 7 is never a text language, whoever asks.
      {UI_STATE_PREGAME_LOGIN, 0, 0, false, 7, TEXT, false, 2},
      {UI_STATE_GAME, 0, 0, true, 7, TEXT, false, 2},
      {UI_STATE_GAME, 0, 5, false, 7, TEXT, false, 2},
      // Audio exists in 0 to 5 and 7.
      {UI_STATE_NONE, 0, 0, false, 6, AUDIO, false, 2},
      {UI_STATE_NONE, 0, 0, false, 7, AUDIO, true, 0},
      {UI_STATE_NONE, 0, 0, false, 5, AUDIO, true, 0},
      // Before login the installation's territory decides.
      {UI_STATE_PREGAME_LOGIN, 2, 5, false, 3, TEXT, true, 0},
      {UI_STATE_NONE, 5, 0, false, 3, TEXT, false, 0},
      {UI_STATE_NONE, 6, 0, false, 0, TEXT, false, 0},
      {UI_STATE_NONE, 6, 0, false, 0, AUDIO, true, 0},
      {UI_STATE_NONE, 5, 0, false, 7, AUDIO, true, 0},
      {UI_STATE_NONE, 5, 0, false, 3, AUDIO, false, 0},
      // After login the account's home territory, unless a game master.
      {UI_STATE_GAME, 5, 0, false, 3, TEXT, true, 0},
      {UI_STATE_GAME, 0, 0, false, 7, AUDIO, false, 1},
      {UI_STATE_PREGAME_CHAR_SELECT, 0, 5, false, 3, TEXT, false, 4},
      {UI_STATE_GAME, 0, 6, false, 0, TEXT, false, 4},
      {UI_STATE_GAME, 0, 6, false, 0, AUDIO, true, 0},
      {UI_STATE_GAME, 0, 6, false, 7, AUDIO, true, 0},
      {UI_STATE_GAME, 0, 6, false, 2, AUDIO, false, 4},
      {UI_STATE_GAME, 0, 6, true, 2, TEXT, true, 0},
      {UI_STATE_GAME, 0, 0, true, 7, AUDIO, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "state " << c.state << " install " << c.install
                                      << " home " << c.home << " gm " << c.gm << " language "
                                      << c.language << " use " << c.use);
    u32 reason = 99;
    EXPECT_EQ(UiLanguageAcceptable(c.language, c.use, {c.state, c.install, c.home, c.gm}, &reason),
              c.accepted);
    EXPECT_EQ(reason, c.reason);
  }
}

TEST(UiLanguageDefaultFor, TheSystemsWhenAcceptableElseTheFirstAcceptable) {
  struct Case {
    u32 system;
    UiLanguageInputs in;
    u32 language;
  };
  const Case cases[] = {
      {3, {UI_STATE_NONE, 0, 0, false}, 3},
      {7, {UI_STATE_NONE, 0, 0, false}, 0},
      {10, {UI_STATE_GAME, 0, 2, false}, 10},
      // Where no text language is acceptable the system's stays.
      {7, {UI_STATE_NONE, 5, 0, false}, 7},
      {3, {UI_STATE_GAME, 0, 6, false}, 3},
      // A game master in territory 6 may read any but 7.
      {7, {UI_STATE_GAME, 0, 6, true}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UiLanguageDefaultFor(c.system, c.in), c.language) << "system " << c.system;
}

TEST(UiLanguageHasNote, OnlySimplifiedChinese) {
  for (u32 l = 0; l < 11; ++l)
    EXPECT_EQ(UiLanguageHasNote(l), l == 7) << l;
}

class UiLanguageTest : public PrefTest {
 protected:
  // The installation's territory (none unless a test says) decides before
  // login.
  std::optional<CInstallFolder> m_install{std::in_place, -1};
  static inline u32 s_broadcasts = 0;
  static inline u32 s_lastFlags = 0;
  static u32 LanguageSpy(const FrameMsgHeader* hdr, void* msg, void* param) {
    if (hdr->msgId == FRAME_MSG_LANGUAGE) {
      ++s_broadcasts;
      s_lastFlags = msg ? static_cast<const u32*>(msg)[1] : 0;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }
  void SetUp() override {
    PrefTest::SetUp();
    Start();
    s_broadcasts = 0;
    Within([] {
      const u32 spy = FrameCreate(0, 0, 1, &LanguageSpy, nullptr, nullptr);
      FrameRegisterMessage(spy, FRAME_MSG_LANGUAGE);
    });
  }
  void TearDown() override {
    Within([] { UiLanguageShutdown(); });
    PrefTest::TearDown();
  }
};

TEST_F(UiLanguageTest, TheSameChoiceAgainRebuildsNothing) {
  Within([] {
    UiLanguageSet(3, TEXT);
    EXPECT_EQ(s_broadcasts, 1u);
    EXPECT_EQ(PrefGetValue(10), 3u);
    UiLanguageSet(3, TEXT);
    EXPECT_EQ(s_broadcasts, 1u);
    UiLanguageSet(4, AUDIO);
    EXPECT_EQ(s_broadcasts, 1u);  // audio rebuilds no text
    EXPECT_EQ(PrefGetValue(11), 4u);
    u32 reason = 0;
    EXPECT_FALSE(UiLanguageChoose(7, TEXT, &reason));
    EXPECT_EQ(reason, 2u);
    EXPECT_EQ(UiLanguageGet(TEXT), 3u);
    EXPECT_ASSERT(UiLanguageSet(18, TEXT), "ValidateLanguage(language)");
    EXPECT_ASSERT(UiLanguageGet(2), "(unsigned)use < LANGUAGE_USES");
  });
}

TEST_F(UiLanguageTest, ThePreviewShowsEnglishOrFromEnglishTheDefault) {
  CPrefLocale locale("de_DE.UTF-8");
  Within([] {
    UiLanguageSet(2, TEXT);
    UiLanguageBeginPreview();
    EXPECT_EQ(UiLanguageGetEffective(TEXT), 0u);
    EXPECT_EQ(UiLanguageGet(TEXT), 2u);
    EXPECT_EQ(PrefGetValue(10), 2u);
    EXPECT_EQ(s_lastFlags, 1u);
    UiLanguageEndPreview();
    EXPECT_EQ(UiLanguageGetEffective(TEXT), 2u);
    // Already English: the preview shows the default language.
    UiLanguageSet(0, TEXT);
    UiLanguageBeginPreview();
    EXPECT_EQ(UiLanguageGetEffective(TEXT), 3u);
    UiLanguageEndPreview();
    EXPECT_EQ(UiLanguageGetEffective(TEXT), 0u);
  });
}

// The root's handling of key action 187, bound as the root binds it:
// its first press starts the preview, repeats of the held key leave it,
// the release ends it; the choice itself stays.
u32 RootKeysProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_KEY_DOWN || hdr->msgId == FRAME_MSG_KEY_UP)
    return UiRootFrameProc(hdr, msg, param);
  return FrameCallBaseProc(hdr, msg, param);
}

TEST_F(UiLanguageTest, TheRootsPreviewKeyShowsEnglishWhileHeld) {
  Within([] {
    UiLanguageSet(2, TEXT);
    const u32 root = FrameCreate(0, 0, 2, &RootKeysProc, nullptr, nullptr);
    FrameAddKeyBinding(root, 187, 5);
    struct Step {
      bool down;
      u32 repeat;
      u32 effective;  // afterwards
    };
    const Step steps[] = {{true, 0, 0}, {true, 1, 0}, {true, 1, 0}, {false, 0, 2}};
    for (const Step& step : steps) {
      const u32 record[3] = {187, step.repeat, 0};
      if (step.down)
        IFrame::KeyDown(record);
      else
        IFrame::KeyUp(record);
      EXPECT_EQ(UiLanguageGetEffective(TEXT), step.effective)
          << (step.down ? "down" : "up") << " repeat " << step.repeat;
      EXPECT_EQ(TextGetLanguage(), step.effective);
    }
    EXPECT_EQ(UiLanguageGet(TEXT), 2u) << "the choice stays";
    FrameDestroy(root);
  });
}

TEST_F(UiLanguageTest, ARefusedTextLanguageGivesWayToTheDefaultAfterLogin) {
  CPrefLocale locale("fr_FR.UTF-8");
  struct Case {
    s32 install;
    u32 chosen;
    bool replaced;
    u32 reason;
    u32 text;  // the text language after the check
  };
  const Case cases[] = {
      {-1, 3, false, 0, 3},
      {5, 3, true, 0, 2},   // none is acceptable there: the system's (French)
      {6, 0, true, 0, 2},
  };
  for (const Case& c : cases) {
    m_install.reset();
    m_install.emplace(c.install);
    Within([&] {
      UiLanguageShutdown();
      UiLanguageSet(c.chosen, TEXT);
      u32 reason = 99;
      EXPECT_EQ(UiLanguageCheckAfterLogin(&reason), c.replaced) << c.install << " " << c.chosen;
      EXPECT_EQ(reason, c.reason) << c.install << " " << c.chosen;
      EXPECT_EQ(UiLanguageGet(TEXT), c.text) << c.install << " " << c.chosen;
    });
  }
}

}  // namespace
}  // namespace uilanguage_test
