// The clock: what each ClockMode shows, a change of the preference shown
// without waiting for the next second, other preferences ignored, and its
// picture in the content's text style, drawn by the real frame system on
// the headless software device.
#include <cstdlib>
#include <ctime>
#include <string>

#include "base/rtl/array.h"
#include "base/rtl/time.h"
#include "engine/controls/ctltext.h"
#include "game/uimsg/uimsg.h"
#include "game/ui/uiclock.h"
#include "game/ui/uigolden_util.h"

namespace uiclock_test {

using namespace uigolden;

// 13:45:30 on the first day of 2001.
constexpr u64 kAfternoon = TIME_FILETIME_2001 + (13ull * 3600 + 45 * 60 + 30) * 10000000ull;

// An environment variable set while it lives.
class CEnv {
 public:
  CEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) {
      m_had = true;
      m_old = old;
    }
    ::setenv(name, value, 1);
    ::tzset();
  }
  ~CEnv() {
    if (m_had)
      ::setenv(m_name.c_str(), m_old.c_str(), 1);
    else
      ::unsetenv(m_name.c_str());
    ::tzset();
  }
  CEnv(const CEnv&) = delete;
  CEnv& operator=(const CEnv&) = delete;

 private:
  std::string m_name, m_old;
  bool m_had = false;
};

u32 s_mode = UI_CLOCK_MODE_HIDDEN;

// The preference's change as the store broadcasts it.
void SetPref(u32 pref, u32 value) {
  if (pref == UI_CLOCK_PREF_MODE)
    s_mode = value;
  UiMsgPref change = {pref, value};
  FrameBroadcastMessage(UI_MSG_PREF_VALUE_CHANGED, &change, nullptr);
}

// The golden fixture with the clock's mode answered by the test (the game
// view's tests drive it through the real preference store), a fixed clock
// in a fixed zone and locale, and one clock on the screen.
class ClockTest : public UiGoldenTest {
 protected:
  void SetUp() override {
    UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    s_mode = UI_CLOCK_MODE_HIDDEN;
    UiClockSetModeProc([] { return s_mode; });
    TimeUseSimulated();
    TimeSetSimulated(kAfternoon, 1000);
    clock = FrameCreate(desk, 0, 40, &StClockProc, nullptr, nullptr);
    ASSERT_TRUE(clock);
    Place(clock, 8, 8, 96, 24);
    text = FrameGetChild(clock, UI_CLOCK_CHILD_TEXT);
    ASSERT_TRUE(text);
  }
  void TearDown() override {
    if (clock && FrameIsValid(clock))
      FrameDestroy(clock);
    TimeUseReal();
    UiClockSetModeProc(nullptr);
    UiGoldenTest::TearDown();
  }
  std::u16string Shown() {
    TArray<char16_t> decoded;
    CtlTextGetDecodedText(text, &decoded);
    std::u16string s(decoded.Ptr(), decoded.Count());
    while (!s.empty() && s.back() == 0)
      s.pop_back();
    return s;
  }
  CEnv zone{"TZ", "UTC"};
  CEnv locale{"LC_ALL", "C"};
  u32 clock = 0, text = 0;
};

TEST_F(ClockTest, EachModeShowsAtOnceWhenThePreferenceChanges) {
  if (IsSkipped())
    return;
  struct Case {
    const char* what;
    u32 mode;
    bool shown;
    const char16_t* time;  // null: any time
  } cases[] = {
      {"local time", UI_CLOCK_MODE_LOCAL, true, u"13:45"},
      {"hidden", UI_CLOCK_MODE_HIDDEN, false, nullptr},
      {"the server's time", UI_CLOCK_MODE_SERVER, true, nullptr},
      {"local again", UI_CLOCK_MODE_LOCAL, true, u"13:45"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetPref(UI_CLOCK_PREF_MODE, c.mode);
    // Far less than the clock's second.
    FrameRunTimers(0.001f);
    content.Finish();
    EXPECT_EQ(FrameIsShown(text), c.shown);
    if (c.time) {
      EXPECT_EQ(Shown(), c.time);
    } else if (c.shown) {
      EXPECT_FALSE(Shown().empty());
    }
  }
}

TEST_F(ClockTest, OtherPreferencesWaitForTheNextSecond) {
  if (IsSkipped())
    return;
  SetPref(UI_CLOCK_PREF_MODE, UI_CLOCK_MODE_LOCAL);
  FrameRunTimers(0.001f);
  content.Finish();
  ASSERT_EQ(Shown(), u"13:45");
  TimeAdvance(120000);
  SetPref(UI_CLOCK_PREF_MODE + 1, 0);
  FrameRunTimers(0.001f);
  content.Finish();
  EXPECT_EQ(Shown(), u"13:45") << "another preference redraws nothing";
  FrameRunTimers(1.0f);
  content.Finish();
  EXPECT_EQ(Shown(), u"13:47") << "the next second does";
}

TEST_F(ClockTest, Picture) {
  if (IsSkipped())
    return;
  SetPref(UI_CLOCK_PREF_MODE, UI_CLOCK_MODE_LOCAL);
  FrameRunTimers(0.001f);
  Settle();
  ExpectPicture("ui_clock", 112, 40);
}

}  // namespace uiclock_test
