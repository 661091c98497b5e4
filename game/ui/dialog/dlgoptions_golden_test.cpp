// Golden pictures of the options window, drawn by the real frame system
// through the back end on the headless software device with the content's
// own words, art and forms: each of the General, Graphics and Sound pages
// in the window as it opens before the game, and the display-change
// confirmation twelve seconds into its countdown. QV_GPU_WRITE_GOLDEN=1
// rewrites them.
#include "engine/text/text.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "engine/controls/ctldroplist.h"
#include "game/ui/dialog/dlgoptgeneral.h"
#include "game/ui/dialog/dlgoptions.h"
#include "game/ui/dialog/dlgtimeout.h"
#include "game/ui/uigolden_util.h"

namespace {

using namespace uigolden;

class OptGoldenTest : public UiGoldenTest {
 protected:
  // The pages read the preference store; there is no event context for
  // it to write from, and the pictures change nothing.
  void SetUp() override {
    UiGoldenTest::SetUp();
    OutsideTheTextContext([] {
      IPref::ResetForTests();
      ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
      PrefInitialize();
    });
  }
  void TearDown() override {
    if (ready && FrameIsValid(root))
      FrameDestroyChildren(root);
    OutsideTheTextContext([] {
      IPref::ResetForTests();
      ParamReset();
    });
    UiGoldenTest::TearDown();
  }
  template <class F>
  static void OutsideTheTextContext(F body) {
    PropContext* context = PropContextGet();
    PropContextSet(nullptr);
    body();
    PropContextSet(context);
  }
};

TEST_F(OptGoldenTest, EachPageBeforeTheGame) {
  if (IsSkipped())
    return;
  struct Case {
    u32 page;
    const char* picture;
  } cases[] = {
      {UI_OPTIONS_PAGE_GENERAL, "opt_general"},
      {UI_OPTIONS_PAGE_GRAPHICS, "opt_graphics"},
      {UI_OPTIONS_PAGE_SOUND, "opt_sound"},
  };
  for (const Case& c : cases) {
    UiOptionsSetRememberedPage(c.page);
    const u32 window = UiOptionsCreate(root, UI_ROOT_CHILD_OPTIONS, UI_OPTIONS_PREGAME);
    ASSERT_TRUE(window) << c.picture;
    ExpectFrame(window, c.picture);
    FrameDestroy(window);
  }
}

TEST_F(OptGoldenTest, DisplayChangeConfirmationAtTwelveSeconds) {
  if (IsSkipped())
    return;
  const std::u16string message = TextEncode(1373);
  const std::u16string revert = TextEncode(1375);
  const u32 dialog = DlgTimeoutCreate(game, 8, message.c_str(), revert.c_str(), TextEncode(1374));
  ASSERT_TRUE(dialog);
  FrameRunTimers(0.0f);
  for (int second = 0; second < 12; ++second)
    FrameRunTimers(1.0f);
  ExpectFrame(dialog, "opt_display_confirm_12s");
}

// The French string files beside the English ones: the language lists name
// French by its name in the interface's language and its own beside it.
TEST_F(OptGoldenTest, ALanguageIsListedWithItsOwnName) {
  if (IsSkipped())
    return;
  constexpr u32 FRENCH = 2;
  content.AddLanguage(FRENCH, "texts/fr.txt");
  UiOptionsSetRememberedPage(UI_OPTIONS_PAGE_GENERAL);
  const u32 window = UiOptionsCreate(root, UI_ROOT_CHILD_OPTIONS, UI_OPTIONS_PREGAME);
  Settle();
  const u32 list =
      FrameGetChild(UiOptionsGetPageContent(window, UI_OPTIONS_PAGE_GENERAL),
                    UI_OPT_GENERAL_CHILD_LANGUAGES);
  ASSERT_TRUE(list);
  u32 count = 0;
  FrameSendMessage(list, CTL_DROPLIST_MSG_GET_COUNT, &count, nullptr);
  std::u16string french;
  for (u32 i = 0; i < count; ++i) {
    CtlDropListData data = {i, 0};
    FrameSendMessage(list, CTL_DROPLIST_MSG_GET_DATA, &data, nullptr);
    if (data.data != FRENCH)
      continue;
    char16_t text[64] = {};
    CtlDropListText request = {i, 64, text};
    FrameSendMessage(list, CTL_DROPLIST_MSG_GET_TEXT, &request, nullptr);
    french = text;
  }
  EXPECT_EQ(french, u"French (Fran\u00e7ais)");
  EXPECT_EQ(TextGetLanguage(), 0u) << "the interface kept its language";
  FrameDestroy(window);
}

}  // namespace
