// The General page: check boxes and lists store their preferences at once,
// the sliders only when a dragged thumb is released, the language lists
// wait for every language's own name, and a language picked is chosen.
#include "game/ui/dialog/dlgoptgeneral.h"

#include <string>

#include "engine/text/text.h"
#include "game/ui/dialog/dlgopttest_util.h"
#include "game/ui/uilanguage.h"
#include "game/uimsg/uimsg.h"

namespace {

using namespace opttest;

constexpr u32 PREF_VALUE_FLOATER_SCALE = 7;
constexpr u32 PREF_VALUE_CLOCK_MODE = 40;
constexpr u32 PREF_VALUE_CAMERA_FOV = 36;
constexpr u32 PREF_VALUE_CAMERA_ROTATE = 37;
constexpr u32 PREF_FLAG_AUDIO_MATCHES_TEXT = 19;

class OptGeneralTest : public OptTest {
 protected:
  void TearDown() override {
    if (page && FrameIsValid(page))
      FrameDestroy(page);
    OptTest::TearDown();
  }
  void Open(void* createParam = nullptr) {
    page = FrameCreate(parent, 0, 0, &UiOptGeneralProc, createParam, nullptr);
  }
  u32 Child(u32 id) const { return FrameGetChild(page, id); }
  u32 page = 0;
};

TEST_F(OptGeneralTest, CheckBoxesStoreTheirFlags) {
  Open();
  u32 count = 0;
  const UiOptGeneralCheck* checks = UiOptGeneralChecks(&count);
  ASSERT_EQ(count, 21u);
  for (u32 i = 0; i < count; ++i) {
    const UiOptGeneralCheck& c = checks[i];
    const u32 box = Child(c.child);
    if (!box)
      continue;  // the play-time notices exist for one territory only
    // Each box opens showing its flag.
    EXPECT_EQ(Checked(box), (PrefGetFlag(c.flag) != 0) != c.inverted) << c.flag;
    Tell(box, CTLBTN_NOTIFY_CHECKED);
    EXPECT_EQ(PrefGetFlag(c.flag), c.inverted ? 0u : 1u) << c.flag;
    Tell(box, CTLBTN_NOTIFY_UNCHECKED);
    EXPECT_EQ(PrefGetFlag(c.flag), c.inverted ? 1u : 0u) << c.flag;
  }
}

TEST_F(OptGeneralTest, SlidersActOnlyWhenTheThumbIsReleased) {
  struct Case {
    u32 slider;
    u32 pref;
    u32 value;
  } cases[] = {
      {UI_OPT_GENERAL_CHILD_FLOATER, PREF_VALUE_FLOATER_SCALE, 30},
      {UI_OPT_GENERAL_CHILD_FOV, PREF_VALUE_CAMERA_FOV, 60},
      {UI_OPT_GENERAL_CHILD_ROTATE, PREF_VALUE_CAMERA_ROTATE, 150},
  };
  Open();
  for (const Case& c : cases) {
    const u32 before = PrefGetValue(c.pref);
    ASSERT_NE(before, c.value) << c.slider;
    Tell(Child(c.slider), CTL_SLIDER_NOTIFY_VALUE, c.value);  // arrow keys, or still dragging
    EXPECT_EQ(PrefGetValue(c.pref), before) << c.slider;
    Tell(Child(c.slider), CTL_SLIDER_NOTIFY_RELEASE, c.value);
    EXPECT_EQ(PrefGetValue(c.pref), c.value) << c.slider;
  }
}

TEST_F(OptGeneralTest, ClockAndFilterListsStoreTheChoice) {
  Listen(UI_MSG_CHAT_FILTER_CHANGED);
  Open();
  Tell(Child(UI_OPT_GENERAL_CHILD_CLOCK), CTL_DROPLIST_NOTIFY_SELECTION, 2);
  EXPECT_EQ(PrefGetValue(PREF_VALUE_CLOCK_MODE), 2u);
  Tell(Child(UI_OPT_GENERAL_CHILD_FILTER), CTL_DROPLIST_NOTIFY_SELECTION, 1);
  EXPECT_EQ(PrefGetChatFilter(), 1u);
  ASSERT_EQ(Broadcasts().size(), 1u);
  EXPECT_EQ(Broadcasts()[0].id, UI_MSG_CHAT_FILTER_CHANGED);
  EXPECT_EQ(Broadcasts()[0].value, 1u);
}

TEST_F(OptGeneralTest, TheListsOpenOnTheStoredChoice) {
  struct Case {
    u32 clock;
    s32 shown;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}};
  for (const Case& c : cases) {
    PrefSetValue(PREF_VALUE_CLOCK_MODE, c.clock);
    Open();
    EXPECT_EQ(Selection(Child(UI_OPT_GENERAL_CHILD_CLOCK)), c.shown) << c.clock;
    FrameDestroy(page);
  }
}

TEST_F(OptGeneralTest, AFilterChoiceCanBeWithheld) {
  Open(reinterpret_cast<void*>(1));
  EXPECT_FALSE(FrameIsEnabled(Child(UI_OPT_GENERAL_CHILD_FILTER)));
}

TEST_F(OptGeneralTest, LanguageListsOpenOnceEveryNameIsAnsweredAndNeverListLanguage7) {
  // No language has texts here: every name is answered empty at once.
  Open();
  const u32 text = Child(UI_OPT_GENERAL_CHILD_LANGUAGES);
  const u32 audio = Child(UI_OPT_GENERAL_CHILD_AUDIO);
  EXPECT_TRUE(FrameIsEnabled(text));
  EXPECT_TRUE(FrameIsEnabled(audio));
  ASSERT_GE(Count(audio), 1u);
  EXPECT_EQ(Data(audio, 0), UI_OPT_GENERAL_AUDIO_FOLLOWS);
  for (u32 list : {text, audio})
    for (u32 i = 0; i < Count(list); ++i)
      EXPECT_NE(Data(list, i), 7u) << i;
}

TEST_F(OptGeneralTest, FollowingTheTextAgainChangesNothing) {
  PrefSetFlag(PREF_FLAG_AUDIO_MATCHES_TEXT, 1);
  Open();
  const u32 audio = Child(UI_OPT_GENERAL_CHILD_AUDIO);
  EXPECT_EQ(Selection(audio), 0);
  Tell(audio, CTL_DROPLIST_NOTIFY_SELECTION, 0);
  EXPECT_EQ(PrefGetFlag(PREF_FLAG_AUDIO_MATCHES_TEXT), 1u);
  EXPECT_EQ(Selection(audio), 0);
}

// The interface's language module chooses, starting from English text and
// audio.
class OptGeneralLanguageTest : public OptGeneralTest {
 protected:
  void SetUp() override {
    OptGeneralTest::SetUp();
    Settle(0, 0);
  }
  void TearDown() override {
    if (page && FrameIsValid(page))
      FrameDestroy(page);
    Settle(0, 0);
    UiLanguageShutdown();
    OptGeneralTest::TearDown();
  }
  static void Settle(u32 text, u32 audio) {
    UiLanguageSet(text, LANGUAGE_USE_TEXT);
    UiLanguageSet(audio, LANGUAGE_USE_AUDIO);
  }
  // The item of a list that carries `data`, -1 when none.
  static s32 IndexOf(u32 list, u32 data) {
    for (u32 i = 0; i < Count(list); ++i)
      if (Data(list, i) == data)
        return s32(i);
    return -1;
  }
};

TEST_F(OptGeneralLanguageTest, ALanguagePickedInAListIsChosen) {
  constexpr u32 TEXT = UI_OPT_GENERAL_CHILD_LANGUAGES;
  constexpr u32 AUDIO = UI_OPT_GENERAL_CHILD_AUDIO;
  constexpr u32 FOLLOWS = UI_OPT_GENERAL_AUDIO_FOLLOWS;
  struct Case {
    const char* what;
    u32 textBefore;
    bool follow;
    u32 list;
    u32 picked;  // the item's data
    u32 text, audio;
    bool followAfter;
  };
  const Case cases[] = {
      {"a text language takes the following audio along", 0, true, TEXT, 3, 3, 3, true},
      {"a text language leaves an audio of its own", 0, false, TEXT, 3, 3, 0, false},
      {"a text language without audio leaves the audio", 0, true, TEXT, 10, 10, 0, true},
      {"an audio language of its own stops following", 0, true, AUDIO, 4, 0, 4, false},
      {"following the text again takes its language", 2, false, AUDIO, FOLLOWS, 2, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settle(c.textBefore, 0);
    PrefSetFlag(PREF_FLAG_AUDIO_MATCHES_TEXT, c.follow ? 1 : 0);
    Open();
    const u32 list = Child(c.list);
    const s32 index = IndexOf(list, c.picked);
    ASSERT_GE(index, 0) << "the list offers it";
    FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, reinterpret_cast<void*>(unsigned_ptr(index)),
                     nullptr);
    Tell(list, CTL_DROPLIST_NOTIFY_SELECTION, u32(index));
    EXPECT_EQ(UiLanguageGet(LANGUAGE_USE_TEXT), c.text);
    EXPECT_EQ(TextGetLanguage(), c.text);
    EXPECT_EQ(UiLanguageGet(LANGUAGE_USE_AUDIO), c.audio);
    EXPECT_EQ(PrefGetFlag(PREF_FLAG_AUDIO_MATCHES_TEXT), c.followAfter ? 1u : 0u);
    const u32 text = Child(TEXT);
    EXPECT_EQ(Data(text, u32(Selection(text))), c.text) << "the text list shows the choice";
    FrameDestroy(page);
  }
}

}  // namespace
