#include "game/ui/uiapi.h"

#include <gtest/gtest.h>

#include "game/ui/account/acttest_util.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/frame/frametest.h"
#include "game/pref/prefint.h"
#include "game/pref/preftables.h"
#include "game/pref/preftest_util.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/uicontext.h"
#include "game/ui/uicountdown.h"
#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "engine/text/text.h"
#include "platform/sys/crash.h"

namespace {

using frametest::FrameFixture;
using frametest::Handlers;

TEST(UiDisplayChoose, StoredSizeOnlyWhenOfferedAndNotInSafeDisplay) {
  const std::vector<UiDisplayMode> modes = {
      {1024, 768, 24, 75}, {1024, 768, 24, 60}, {1024, 768, 24, 60},
      {1280, 1024, 16, 60}, {800, 600, 24, 60},
  };
  struct Case {
    u32 width, height, refresh;
    bool safe;
    UiDisplayChoice expected;
  };
  const Case cases[] = {
      {1024, 768, 75, false, {1024, 768, 75}},
      {1024, 768, 85, false, {1024, 768, 0}},   // a rate the size lacks: default rate
      {1024, 768, 60, true, {800, 600, 0}},     // Alt+Ctrl+Shift at start
      {1280, 1024, 60, false, {800, 600, 0}},   // offered at 16 bits only
      {1600, 1200, 60, false, {800, 600, 0}},   // not offered at all
      {0, 0, 0, false, {800, 600, 0}},
  };
  for (const Case& c : cases) {
    UiDisplayChoice got = UiDisplayChoose(modes, c.width, c.height, c.refresh, c.safe);
    EXPECT_EQ(got.width, c.expected.width) << c.width << "x" << c.height;
    EXPECT_EQ(got.height, c.expected.height) << c.width << "x" << c.height;
    EXPECT_EQ(got.refreshRate, c.expected.refreshRate) << c.width << "x" << c.height;
  }
}

TEST(UiAdapterCheckWarning, TablesAndTheStoredLastDevice) {
  struct Case {
    u32 vendor, device, last;
    bool warn, store;
  };
  const Case cases[] = {
      {0x10DE, 0x20, 0x20, true, false},     // always warned, even when stored
      {0x10DE, 0x2C, 0, true, false},
      {0x5333, 0x8D04, 0, true, false},
      {0x10DE, 0x21, 0, false, true},        // known vendor in no table: never asks
      {0x10DE, 0x105, 0, true, true},        // warned among the known
      {0x10DE, 0x105, 0x105, false, false},  // asked before
      {0x8086, 0x712A, 0, true, true},
      {0x8086, 0x712B, 0, false, true},
      {0x1002, 0x4C5A, 0, true, true},
      {0x1234, 0x5678, 0, true, true},       // unknown vendor: asks once
      {0x1234, 0x5678, 0x5678, false, false},
      {0xFFFF, 0x5678, 0, false, true},      // no vendor (the software device): never asks
  };
  for (const Case& c : cases) {
    UiAdapterCheck got = UiAdapterCheckWarning(c.vendor, c.device, c.last);
    EXPECT_EQ(got.warn, c.warn) << std::hex << c.vendor << " " << c.device;
    EXPECT_EQ(got.storeLastDevice, c.store) << std::hex << c.vendor << " " << c.device;
  }
}

TEST(UiAdapterCheckWarning, AcrossStartsAlwaysWarnedAsksEveryTimeOthersOnce) {
  for (u32 device : {0x20u, 0x5678u}) {
    u32 vendor = device == 0x20 ? 0x10DE : 0x1234;
    u32 lastDevice = 0;
    int asked = 0;
    for (int start = 0; start < 3; ++start) {
      UiAdapterCheck check = UiAdapterCheckWarning(vendor, device, lastDevice);
      if (check.storeLastDevice)
        lastDevice = device;
      asked += check.warn;
    }
    EXPECT_EQ(asked, device == 0x20 ? 3 : 1) << std::hex << device;
  }
}

// Three starts on one adapter by a player who always declines: LastDevice
// is stored before the question, so only the always-warned adapter asks
// again.
u32 s_lastDevice = 0;
std::vector<u32> s_storedWhenAsked;

TEST(UiAdapterWarn, LastDeviceIsStoredBeforeTheQuestion) {
  struct Case {
    u32 vendor, device;
    u32 asked;  // of three starts
  };
  const Case cases[] = {
      {0x10DE, 0x20, 3},    // always warned
      {0x10DE, 0x105, 1},   // warned among the known vendors
      {0x1234, 0x5678, 1},  // an unknown vendor
      {0x10DE, 0x21, 0},    // a known vendor in no table
  };
  const UiAdapterIo io = {[] { return s_lastDevice; }, [](u32 id) { s_lastDevice = id; },
                          [] {
                            s_storedWhenAsked.push_back(s_lastDevice);
                            return false;
                          }};
  for (const Case& c : cases) {
    s_lastDevice = 0;
    s_storedWhenAsked.clear();
    for (int start = 0; start < 3; ++start) {
      bool goOn = true;
      const bool asked = UiAdapterWarn(c.vendor, c.device, io, &goOn);
      EXPECT_EQ(goOn, !asked) << "declined";
    }
    EXPECT_EQ(s_storedWhenAsked.size(), c.asked) << std::hex << c.device;
    for (u32 stored : s_storedWhenAsked) {
      if (c.device != 0x20) {
        EXPECT_EQ(stored, c.device) << std::hex << c.device;
      }
    }
    if (c.device != 0x20) {
      EXPECT_EQ(s_lastDevice, c.device) << std::hex << c.device;
    }
  }
}

TEST(UiFrameRateFor, LimitPreferenceOptionAndVerticalSync) {
  struct Case {
    u32 rate, option, limit;
    bool device;
    u32 monitor;
    bool vsync;
    u32 expected;
  };
  const Case cases[] = {
      {0, 0, 0, false, 0, false, 400},   // 0 means 400
      {0, 0, 1, false, 0, false, 30},
      {45, 0, 1, false, 0, false, 30},
      {20, 0, 1, false, 0, false, 20},   // below the limit: clamped only
      {100, 0, 2, false, 0, false, 60},
      {100, 0, 3, true, 75, false, 75},  // monitor rate
      {100, 0, 3, true, 0, false, 60},   // unknown monitor rate is 60
      {5, 0, 0, false, 0, false, 15},    // clamp below
      {1000, 0, 0, false, 0, false, 400},
      {0, 50, 1, false, 0, false, 50},   // the option wins over the preference
      {0, 5, 0, false, 0, false, 15},
      {0, 0, 0, true, 60, true, 0},      // vertical sync: no pacing
      {45, 0, 1, true, 60, true, 30},    // below the monitor rate: paced
      {0, 0, 0, false, 60, true, 400},   // no device: vertical sync unknown
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UiFrameRateFor(c.rate, c.option, c.limit, c.device, c.monitor, c.vsync),
              c.expected)
        << c.rate << " " << c.option << " " << c.limit;
  }
}

TEST(UiGetTerritoryTextId, EachTerritoryAndNone) {
  const std::pair<s32, u32> cases[] = {{0, 2576},  {1, 2580}, {2, 2578},  {3, 2581},
                                       {4, 2579},  {5, 2577}, {6, 2577},  {-2, 2575},
                                       {7, 100298}, {-1, 100298}, {-3, 100298}};
  for (auto [territory, text] : cases)
    EXPECT_EQ(UiGetTerritoryTextId(territory), text) << territory;
}

TEST(UiPlacementGetAnchor, NearerEdgeOrCentre) {
  struct Case {
    float pos[2], size[2];
    bool force;
    u32 expected;
  };
  const float container[2] = {1000, 800};
  const Case cases[] = {
      {{10, 10}, {100, 100}, false, 2 | 4},    // lower left
      {{890, 690}, {100, 100}, false, 8 | 16}, // upper right
      {{450, 350}, {100, 100}, false, 0},      // centred: no anchor
      {{450, 350}, {100, 100}, true, 2 | 4},   // forced: equal distances pick the start
      {{450, 10}, {100, 100}, false, 4},       // centred horizontally only
      {{-50, 700}, {100, 100}, false, 2 | 16},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UiPlacementGetAnchor(c.pos, c.size, container, c.force), c.expected)
        << c.pos[0] << "," << c.pos[1];
}

// The value lists of the preferences that offer one, as {value, position}
// pairs; any other preference has none, and the outputs are cleared.
TEST(UiPrefGetValueList, ListsOfTheSortAndViewPreferences) {
  struct Case {
    u32 pref;
    std::vector<std::pair<u32, u32>> pairs;
  };
  const Case cases[] = {
      {0, {{1, 0}, {0, 1}}},
      {16, {{2, 2}, {0, 0}, {1, 1}}},
      {17, {{0, 0}, {1, 1}, {2, 2}, {3, 7}, {4, 3}, {5, 4}, {6, 5}, {7, 6}}},
      {18, {{2, 2}, {0, 0}, {1, 1}}},
      {1, {}},
      {19, {}},
  };
  for (const Case& c : cases) {
    const PrefMapping stale = {9, 9};
    const PrefMapping* list = &stale;
    u32 count = 5;
    UiPrefGetValueList(c.pref, &list, &count);
    std::vector<std::pair<u32, u32>> pairs;
    for (u32 i = 0; list && i < count; ++i)
      pairs.push_back({list[i].clientValue, list[i].storedValue});
    EXPECT_EQ(pairs, c.pairs) << c.pref;
    EXPECT_EQ(list == nullptr, c.pairs.empty()) << c.pref;
    EXPECT_EQ(count, u32(c.pairs.size())) << c.pref;
  }
}

TEST(UiUrl, WikiAndWebAddresses) {
  struct Case {
    const char* url;
    bool wiki, web;
  };
  const Case cases[] = {
      {"https://wiki.example.org/Page", true, true},
      {"http://www.example.org/", false, true},
      {"HTTPS://EXAMPLE.ORG", false, true},
      {"file:///etc/passwd", false, false},
      {"javascript:alert(1)", false, false},
      {"wiki.example.org", true, false},
      {"http", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UiUrlIsWiki(c.url), c.wiki) << c.url;
    EXPECT_EQ(UiUrlIsWebAddress(c.url), c.web) << c.url;
  }
  EXPECT_FALSE(UiUrlIsWebAddress(nullptr));
}

TEST(UiStartRecord, PasswordIsASecretAndWipedWhileTheRestStays) {
  UiStartRecord record = {};
  std::memcpy(record.password, u"hunter2", 8 * sizeof(char16_t));
  std::memcpy(record.email, u"a@b.c", 6 * sizeof(char16_t));
  record.volMaster = 80;
  UiSetStartRecord(record);
  const UiStartRecord& kept = UiGetStartRecord();
  EXPECT_EQ(std::u16string(kept.password), u"hunter2");
  char16_t dumped[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  ASSERT_TRUE(SysReadMemory(reinterpret_cast<std::uintptr_t>(kept.password), dumped,
                            sizeof(dumped)));
  for (char16_t c : dumped)
    EXPECT_EQ(c, 0);  // a dump never holds it

  UiStartRecordWipePassword();
  for (char16_t c : kept.password)
    EXPECT_EQ(c, 0);
  EXPECT_EQ(std::u16string(kept.email), u"a@b.c");
  EXPECT_EQ(kept.volMaster, 80u);
  UiStartRecordClear();
  EXPECT_EQ(kept.volMaster, 0u);
}

class UiFrameServices : public FrameFixture {};

TEST_F(UiFrameServices, GetStateIsNoneUnlessAFrameAnswers) {
  EXPECT_EQ(UiGetState(), UI_STATE_NONE);
  u32 frame = Create(0, 1);
  Handlers()[UI_MSG_GET_UI_STATE] = [](const FrameMsgHeader*, void* msg, void*) {
    EXPECT_EQ(*static_cast<u32*>(msg), UI_STATE_NONE);
    *static_cast<u32*>(msg) = UI_STATE_GAME;
    return std::optional<u32>(0);
  };
  EXPECT_EQ(UiGetState(), UI_STATE_NONE);  // not registered
  FrameRegisterMessage(frame, UI_MSG_GET_UI_STATE);
  EXPECT_EQ(UiGetState(), UI_STATE_GAME);
}

TEST_F(UiFrameServices, LaunchUrlBroadcastsTheAddressAndRefusesEmptyOnes) {
  u32 frame = Create(0, 1);
  FrameRegisterMessage(frame, UI_MSG_LAUNCH_URL);
  std::vector<std::string> heard;
  Handlers()[UI_MSG_LAUNCH_URL] = [&heard](const FrameMsgHeader*, void* msg, void*) {
    heard.push_back(static_cast<const char*>(msg));
    return std::optional<u32>(0);
  };
  UiLaunchUrl("https://example.org/a");
  UiLaunchUrlW(u"https://wiki.example.org/\u00e9");
  UiLaunchUrl("");
  UiLaunchUrl(nullptr);
  UiLaunchUrlW(u"");
  EXPECT_EQ(heard, (std::vector<std::string>{"https://example.org/a",
                                             "https://wiki.example.org/\xc3\xa9"}));
  size_t refusals = 0;
  for (const std::u16string& line : frametest::LogLines())
    refusals += line.find(u"refused") != std::u16string::npos;
  EXPECT_EQ(refusals, 3u);
}

// The text engine and the clock need a property context on the thread.
class UiWithContext : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previous = PropContextGet();
    m_context = PropContextCreate(0);
    PropContextSet(m_context);
  }
  void TearDown() override {
    PropContextSet(m_previous);
    PropContextDestroy(m_context);
  }
  PropContext* m_previous = nullptr;
  PropContext* m_context = nullptr;
};

using UiCountdownTest = UiWithContext;
using UiContextTest = UiWithContext;

TEST_F(UiCountdownTest, CountsUpToZeroAndFormatsMinutesAndSeconds) {
  UiCountdown countdown;
  UiCountdownSet(&countdown, -3);
  EXPECT_EQ(UiCountdownGetSeconds(&countdown), -3);
  auto literal = [](const char16_t* minutes, const char16_t* seconds) {
    return std::u16string(TextEncodeParams(1130, 7, minutes, 8, seconds));
  };
  EXPECT_EQ(std::u16string(UiCountdownFormat(&countdown)), literal(u"00", u"03"));
  bool changed = true;
  UiCountdownAdvance(&countdown, 0.4f, &changed);
  EXPECT_FALSE(changed);
  EXPECT_EQ(std::u16string(UiCountdownFormat(&countdown)), literal(u"00", u"03"));
  UiCountdownAdvance(&countdown, 0.7f, &changed);  // -1.9
  EXPECT_TRUE(changed);
  EXPECT_EQ(UiCountdownGetSeconds(&countdown), -2);
  EXPECT_EQ(std::u16string(UiCountdownFormat(&countdown)), literal(u"00", u"02"));
  UiCountdownAdvance(&countdown, 2.0f, &changed);
  EXPECT_EQ(UiCountdownGetSeconds(&countdown), 0);  // run out
  UiCountdownSet(&countdown, -75);
  EXPECT_EQ(std::u16string(UiCountdownFormat(&countdown)), literal(u"01", u"15"));
  UiCountdownAdvance(&countdown, 0, nullptr);
}

TEST_F(UiContextTest, SettingAnotherAccountRestartsTheSession) {
  TimeUseSimulated();
  TimeSetSimulated(TimeSecondsToFileTime(600), 0);
  UiContextCreate();
  u32 start = UiContextGet()->sessionStart;
  for (u8 b : UiContextGet()->account)
    EXPECT_EQ(b, 0);
  // The game view context lives with it and is cleared only when the
  // account changes.
  GmContext* game = GmContextGet();
  game->battleType = 4;
  TimeAdvance(5 * 60 * 1000);
  const u8 account[16] = {1, 2, 3};
  UiContextSetAccount(account);
  EXPECT_EQ(UiContextGet()->sessionStart, start + 5);
  EXPECT_EQ(UiContextGet()->lastReminder, start + 5);
  EXPECT_EQ(game->battleType, GM_BATTLE_TYPE_NONE);
  game->battleType = 4;
  TimeAdvance(4 * 60 * 1000);
  UiContextSetAccount(account);  // the same account: nothing restarts
  EXPECT_EQ(UiContextGet()->sessionStart, start + 5);
  EXPECT_EQ(game->battleType, 4u);
  UiContextDestroy();
  UiContextDestroy();  // a second destroy does nothing
  EXPECT_ASSERT(UiContextGet(), "s_context");
  EXPECT_ASSERT(GmContextGet(), "s_context");
  TimeUseReal();
}


// The start-up's languages on each locale and stored Language: the text
// takes the stored language, the audio follows it only where audio exists
// in that language. The locales ja, pl, ru and zh_TW, and a stored Language
// of 6, 8, 9 or 10, once ended the start-up on the preference's assertion.
// The installation's territory (none) decides which languages start.
class UiStartLanguagesTest : public PrefTest {
 protected:
  CInstallFolder m_install{-1};
};

TEST_F(UiStartLanguagesTest, AudioFollowsTheTextOnlyWhereAudioExists) {
  constexpr u32 VALUE_LANGUAGE = 10, VALUE_LANGUAGE_AUDIO = 11, FLAG_AUDIO_MATCHES_TEXT = 19;
  constexpr s32 NONE = -1;
  Start();
  struct Case {
    const char* locale;
    s32 language, audio;  // stored, or NONE
    bool match;
    u32 text, audioChosen;
  };
  const Case cases[] = {
      {"ja_JP.UTF-8", NONE, NONE, true, 8, 0},
      {"pl_PL.UTF-8", NONE, NONE, true, 9, 0},
      {"ru_RU.UTF-8", NONE, NONE, true, 10, 0},
      {"zh_TW.UTF-8", NONE, NONE, true, 6, 0},
      {"zh_CN.UTF-8", NONE, NONE, true, 0, 0},
      {"de_DE.UTF-8", NONE, NONE, true, 3, 3},
      {"C", 6, NONE, true, 6, 0},
      {"C", 8, NONE, true, 8, 0},
      {"C", 9, NONE, true, 9, 0},
      {"C", 10, NONE, true, 10, 0},
      {"C", 10, 4, false, 10, 4},
      {"C", 2, 5, true, 2, 2},
      {"ru_RU.UTF-8", 9, 7, false, 9, 7},
  };
  for (const Case& c : cases) {
    CPrefLocale locale(c.locale);
    Restart();
    Within([&] {
      if (c.language != NONE)
        IPref::SetStoredValue(VALUE_LANGUAGE, u32(c.language), false);
      if (c.audio != NONE)
        IPref::SetStoredValue(VALUE_LANGUAGE_AUDIO, u32(c.audio), false);
      PrefSetFlag(FLAG_AUDIO_MATCHES_TEXT, c.match);
      EXPECT_EQ(UiChooseStartLanguages(), c.text) << c.locale << " " << c.language;
      EXPECT_EQ(PrefGetValue(VALUE_LANGUAGE_AUDIO), c.audioChosen) << c.locale << " " << c.language;
    });
  }
}

// The preferred district: the last visited one where it still reads, else
// the session's or home territory and a language the territory offers; an
// international-only mission goes international where the home allows it.
TEST(UiPreferredDistrictFor, LastVisitedOrWhatTheTerritoryOffers) {
  struct Case {
    UiDistrictInputs in;
    s32 territory, language;
  } cases[] = {
      {{2, 3, 0, 0, 0, 0}, 2, 3},     // territory 2 offers language 3
      {{2, 7, 0, 0, 4, 0}, 2, 4},     // 7 is not offered: the district's language
      {{2, 12, 0, 0, 1, 0}, 2, 0},    // neither is 1: the territory's first
      {{9, 3, 2, 0, 0, 0}, 2, 3},     // a stored territory above 6: the session's
      {{9, 3, 8, 1, 0, 0}, 1, 0},     // and above 6 too: the home territory's
      {{-1, 0, 0, 0, 0, 0}, 0, 0},    // nothing stored
      {{2, 3, 0, 2, 0, 19}, TERRITORY_INTERNATIONAL, 0},  // international only
      {{5, 0, 0, 5, 0, 19}, 5, 0},    // a home that may not go international
  };
  for (const Case& c : cases) {
    s32 territory = 99, language = 99;
    UiPreferredDistrictFor(c.in, &territory, &language);
    EXPECT_EQ(territory, c.territory) << c.in.lastTerritory << " " << c.in.lastLanguage << " "
                                      << c.in.missionType;
    EXPECT_EQ(language, c.language) << c.in.lastTerritory << " " << c.in.lastLanguage << " "
                                    << c.in.missionType;
  }
}

}  // namespace
