// The Graphics page: the display-mode list built from the adapter's modes,
// the quality slider read back from the settings, a display change
// confirmed, reverted by the countdown or refused by the device, the UI
// text size list and the advanced panel's note of the drawing interface.
#include "game/ui/dialog/dlgoptgr.h"

#include <string>

#include "engine/dialog/dlgmsg.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grddi.h"
#include "engine/gr/grpostproc.h"
#include "engine/map/map.h"
#include "game/agentview/avshadow.h"
#include "engine/text/text.h"
#include "game/ui/dialog/dlgopttest_util.h"
#include "game/ui/dialog/dlgtimeout.h"

namespace {

using namespace opttest;

TEST(OptGraphicsModes, ListFromTheAdaptersModes) {
  struct Entry {
    u32 width;
    u32 height;
    std::vector<u32> rates;
  };
  struct Case {
    const char* name;
    std::vector<UiDisplayMode> modes;
    std::vector<Entry> fullScreen;
  } cases[] = {
      {"none", {}, {}},
      {"a rate at 24 and 32 bits is listed twice",
       {{1024, 768, 32, 60}, {1024, 768, 24, 60}},
       {{1024, 768, {0, 60, 60}}}},
      {"small and shallow modes are left out",
       {{799, 600, 32, 60}, {800, 599, 32, 60}, {800, 600, 16, 60}, {800, 600, 24, 75}},
       {{800, 600, {0, 75}}}},
      {"sizes by width then height, rates ascending",
       {{1280, 1024, 32, 85}, {1280, 960, 32, 60}, {1024, 768, 32, 75}, {1280, 1024, 32, 60}},
       {{1024, 768, {0, 75}}, {1280, 960, {0, 60}}, {1280, 1024, {0, 60, 85}}}},
  };
  for (const Case& c : cases) {
    const UiOptGrModes m = UiOptGraphicsBuildModes(c.modes);
    ASSERT_EQ(m.entries.size(), UI_OPT_GR_WINDOWED_ENTRIES + c.fullScreen.size()) << c.name;
    for (u32 i = 0; i < UI_OPT_GR_WINDOWED_ENTRIES; ++i) {
      const UiOptGrEntry& e = m.entries[i];
      EXPECT_EQ(e.mode, GR_MODE_WINDOWED) << c.name;
      EXPECT_EQ(e.variant, i) << c.name;
      ASSERT_EQ(e.refreshCount, 1u) << c.name;
      EXPECT_EQ(m.refresh[e.refreshStart], 0u) << c.name;
    }
    for (u32 i = 0; i < c.fullScreen.size(); ++i) {
      const UiOptGrEntry& e = m.entries[UI_OPT_GR_WINDOWED_ENTRIES + i];
      EXPECT_EQ(e.mode, GR_MODE_FULLSCREEN) << c.name;
      EXPECT_EQ(e.width, c.fullScreen[i].width) << c.name;
      EXPECT_EQ(e.height, c.fullScreen[i].height) << c.name;
      const std::vector<u32> rates(m.refresh.begin() + e.refreshStart,
                                   m.refresh.begin() + e.refreshStart + e.refreshCount);
      EXPECT_EQ(rates, c.fullScreen[i].rates) << c.name;
    }
  }
}

TEST(OptGraphicsModes, QualityReadBackFromTheSettings) {
  struct Case {
    u32 terrain;
    bool postProcess;
    u32 reflections;
    u32 shadows;
    u32 quality;
  } cases[] = {
      {1, false, 0, 1, 0}, {2, false, 1, 2, 1}, {3, false, 2, 3, 2},
      // Post-processing lifts a low level to 2, whatever the preset said.
      {1, true, 0, 1, 2}, {2, true, 0, 0, 2},
      {3, true, 3, 4, 3}, {1, false, 3, 4, 3},
      {3, false, 3, 3, 2},
      // A stored terrain quality outside 1 to 3 reads as 2.
      {0, false, 0, 0, 2}, {7, false, 3, 4, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UiOptGraphicsQualityFor(c.terrain, c.postProcess, c.reflections, c.shadows),
              c.quality)
        << c.terrain << " " << c.postProcess << " " << c.reflections << " " << c.shadows;
}

// The texts a dialog was given: its message control's coded texts.
std::vector<std::u16string>& TextsSet() {
  static std::vector<std::u16string> s_texts;
  return s_texts;
}

u32 TextSpyProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == DLG_MSG_MSG_SET_TEXT && msg)
    TextsSet().push_back(static_cast<const char16_t*>(msg));
  return FrameCallBaseProc(hdr, msg, param);
}

// An adapter with two full-screen sizes, one of them at 60 Hz in two depths;
// the device starts windowed.
class OptGraphicsTest : public OptTest {
 protected:
  void SetUp() override {
    OptTest::SetUp();
    m_recorder->modes = {{1024, 768, 32, 60}, {1024, 768, 24, 60}, {1280, 1024, 32, 75}};
    GrDeviceSetMode(device, GR_MODE_WINDOWED);
    ASSERT_TRUE(GrDeviceValidate(device));
    TextsSet().clear();
    // The map's and the agent view's settings are the program's; the test
    // gives them back.
    m_terrain = MapGetPref(MAP_PREF_TEX_QUALITY);
    m_reflections = MapGetPref(MAP_PREF_REFLECTIONS);
    m_shadows = AvPrefsGetShadows(0);
    m_postProcess = PostProcIsInitialized();
  }
  void TearDown() override {
    if (page && FrameIsValid(page))
      FrameDestroy(page);
    MapSetPref(MAP_PREF_TEX_QUALITY, m_terrain);
    MapSetPref(MAP_PREF_REFLECTIONS, m_reflections);
    AvPrefsSetShadows(0, m_shadows);
    if (PostProcIsInitialized() && !m_postProcess)
      PostProcShutdown();
    OptTest::TearDown();
  }
  u32 m_terrain = 0, m_reflections = 0, m_shadows = 0;
  bool m_postProcess = false;
  void Open() {
    page = FrameCreate(parent, 0, 1, &UiOptGraphicsProc, nullptr, nullptr);
    Place(page, 0, 0, 600, 700);
  }
  u32 Child(u32 id) const { return FrameGetChild(page, id); }
  // The player picks an entry of a list.
  void Pick(u32 list, u32 index) {
    FrameSendMessage(Child(list), CTL_DROPLIST_MSG_SELECT,
                     reinterpret_cast<void*>(unsigned_ptr(index)), nullptr);
    Tell(Child(list), CTL_DROPLIST_NOTIFY_SELECTION, index);
  }
  static std::u16string Countdown(u32 seconds) {
    const std::u16string question = TextEncode(1373);
    return TextEncodeParams(1416, TEXT_PARAM_CODED1, question.c_str(), TEXT_PARAM_NUM1, seconds);
  }
  u32 page = 0;
};

TEST_F(OptGraphicsTest, ListsTheModesAndTheChosenEntrysRates) {
  Open();
  const u32 resolution = Child(UI_OPT_GR_CHILD_RESOLUTION);
  EXPECT_EQ(Count(resolution), 5u);
  EXPECT_EQ(Selection(resolution), 0);  // the window the device shows
  const u32 refresh = Child(UI_OPT_GR_CHILD_REFRESH);
  EXPECT_EQ(Count(refresh), 1u);
  EXPECT_FALSE(FrameIsEnabled(refresh)) << "a windowed entry has only the default rate";
  Pick(UI_OPT_GR_CHILD_RESOLUTION, 3);  // 1024 x 768
  EXPECT_EQ(Count(refresh), 3u);
  EXPECT_EQ(Data(refresh, 1), 60u);
  EXPECT_EQ(Data(refresh, 2), 60u);
  EXPECT_TRUE(FrameIsEnabled(refresh));
}

TEST_F(OptGraphicsTest, ACountdownFrom15RevertsAtZero) {
  Open();
  Pick(UI_OPT_GR_CHILD_RESOLUTION, 4);  // 1280 x 1024 full screen
  EXPECT_EQ(GrDeviceGetMode(device), GR_MODE_FULLSCREEN);
  const u32 dialog = Child(UI_OPT_GR_CHILD_CONFIRM);
  ASSERT_TRUE(dialog);
  FrameAddClass(dialog, &TextSpyProc, 0);
  std::vector<std::u16string> expected;
  for (u32 s = 15; s >= 1; --s) {
    FrameRunTimers(s == 15 ? 0.0f : 1.0f);
    expected.push_back(Countdown(s));
    ASSERT_TRUE(FrameIsValid(dialog)) << s;
  }
  EXPECT_EQ(TextsSet(), expected);
  EXPECT_EQ(GrDeviceGetMode(device), GR_MODE_FULLSCREEN);
  FrameRunTimers(1.0f);
  EXPECT_FALSE(FrameIsValid(dialog));
  EXPECT_EQ(GrDeviceGetMode(device), GR_MODE_WINDOWED);
  EXPECT_EQ(Selection(Child(UI_OPT_GR_CHILD_RESOLUTION)), 0);
}

TEST_F(OptGraphicsTest, KeepingTheModeCommitsIt) {
  Open();
  Pick(UI_OPT_GR_CHILD_RESOLUTION, 4);
  const u32 dialog = Child(UI_OPT_GR_CHILD_CONFIRM);
  ASSERT_TRUE(dialog);
  FrameRunTimers(0.0f);
  FrameSendMessage(FrameGetChild(dialog, DLG_MSG_CHILD_BTN_6), CTLBTN_MSG_CLICK, nullptr,
                   nullptr);
  EXPECT_FALSE(FrameIsValid(dialog));
  FrameRunTimers(20.0f);
  EXPECT_EQ(GrDeviceGetMode(device), GR_MODE_FULLSCREEN);
  EXPECT_EQ(GrDeviceGetModeMetric(device, GR_MODE_FULLSCREEN, GR_METRIC_WIDTH), 1280u);
  EXPECT_EQ(FrameGetData(Child(UI_OPT_GR_CHILD_RESOLUTION)), 4u);
}

TEST_F(OptGraphicsTest, RevertButtonAndClosingThePageRevert) {
  struct Case {
    const char* name;
    bool closePage;
  } cases[] = {{"revert pressed", false}, {"page closed while waiting", true}};
  for (const Case& c : cases) {
    GrDeviceSetMode(device, GR_MODE_WINDOWED);
    Open();
    Pick(UI_OPT_GR_CHILD_RESOLUTION, 3);
    const u32 dialog = Child(UI_OPT_GR_CHILD_CONFIRM);
    ASSERT_TRUE(dialog) << c.name;
    if (c.closePage)
      FrameDestroy(page);
    else
      FrameSendMessage(FrameGetChild(dialog, DLG_MSG_CHILD_BTN_4), CTLBTN_MSG_CLICK, nullptr,
                       nullptr);
    EXPECT_EQ(GrDeviceGetMode(device), GR_MODE_WINDOWED) << c.name;
    if (FrameIsValid(page))
      FrameDestroy(page);
  }
}

TEST_F(OptGraphicsTest, AModeTheDeviceRefusesRevertsAndSaysSo) {
  Open();
  // The device refuses the full-screen mode: the settings sent after the
  // switch (once as the page reads a setting back, again as it validates)
  // fail; the windowed mode it takes again.
  m_recorder->SetResult(DDI_CMD_UPDATE, DDI_RESULT_BAD_ARGUMENT);
  u32 refused = 0;
  m_recorder->onCommand = [this, &refused](const GrRecordedCommand& command) {
    if (command.type == DDI_CMD_UPDATE && ++refused == 2)
      m_recorder->SetResult(DDI_CMD_UPDATE, DDI_RESULT_OK);
  };
  Pick(UI_OPT_GR_CHILD_RESOLUTION, 4);
  m_recorder->onCommand = nullptr;
  EXPECT_EQ(GrDeviceGetMode(device), GR_MODE_WINDOWED);
  EXPECT_FALSE(Child(UI_OPT_GR_CHILD_CONFIRM));
  EXPECT_TRUE(Child(UI_OPT_GR_CHILD_FAILED));
  EXPECT_EQ(Selection(Child(UI_OPT_GR_CHILD_RESOLUTION)), 0);
}

TEST_F(OptGraphicsTest, WindowedVariantsNeedNoConfirmation) {
  Open();
  Pick(UI_OPT_GR_CHILD_RESOLUTION, 2);
  EXPECT_FALSE(Child(UI_OPT_GR_CHILD_CONFIRM));
  EXPECT_EQ(GrDeviceGetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_BORDERLESS), 2u);
  EXPECT_EQ(PrefGetValue(38), 2u);
  EXPECT_EQ(FrameGetData(Child(UI_OPT_GR_CHILD_RESOLUTION)), 2u);
}

// The multisample list reads the device again only when the device state
// reaches 3 (when the frame system may have reset the level), and then
// shows the current mode's level.
TEST_F(OptGraphicsTest, TheMultisampleListIsReadAgainAtDeviceState3) {
  // The adapter offers the first two levels above none.
  GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_CAPS, 1024 | 2048);
  Open();
  const u32 list = Child(UI_OPT_GR_CHILD_MULTISAMPLE);
  ASSERT_GE(Count(list), 2u) << "the device offers a multisample level above none";
  const u32 last = Count(list) - 1;
  const u32 level = Data(list, last);
  ASSERT_EQ(Selection(list), 0);
  GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_MULTISAMPLE, level);
  struct Step {
    u32 previous, now;
    s32 selection;  // afterwards
  };
  const Step steps[] = {{0, 2, 0}, {3, 1, 0}, {2, 3, s32(last)}};
  for (const Step& step : steps) {
    u32 words[2] = {step.previous, step.now};
    IFrame::Broadcast(FRAME_MSG_IME_STATE, words, nullptr);
    EXPECT_EQ(Selection(list), step.selection) << step.previous << " -> " << step.now;
  }
  EXPECT_TRUE(FrameIsEnabled(list)) << "a windowed mode keeps the list enabled";
  GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_MULTISAMPLE, 0);
  u32 words[2] = {0, 3};
  IFrame::Broadcast(FRAME_MSG_IME_STATE, words, nullptr);
  EXPECT_EQ(Selection(list), 0);
}

TEST_F(OptGraphicsTest, AdvancedChoicesApplyAndTheQualitySliderFollowsThem) {
  struct Case {
    const char* name;
    u32 terrain;      // item data of each list
    u32 reflections;
    u32 shadows;
    s32 quality;
  } cases[] = {
      {"low terrain", 1, 0, 1, 0},
      {"medium terrain", 2, 1, 2, 1},
      {"high terrain", 3, 2, 3, 2},
      {"reflections 3 and shadows 4", 1, 3, 4, 3},
      {"reflections 3 alone", 2, 3, 3, 1},
  };
  Open();
  const u32 advanced = Child(UI_OPT_GR_CHILD_ADVANCED);
  ASSERT_TRUE(advanced);
  const auto Choose = [&](u32 list, u32 data) {
    const u32 frame = FrameGetChild(advanced, list);
    for (u32 i = 0; i < Count(frame); ++i) {
      if (Data(frame, i) != data)
        continue;
      FrameSendMessage(frame, CTL_DROPLIST_MSG_SELECT, reinterpret_cast<void*>(unsigned_ptr(i)),
                       nullptr);
      Tell(frame, CTL_DROPLIST_NOTIFY_SELECTION, i);
      return;
    }
    ADD_FAILURE() << "no item " << data << " in list " << list;
  };
  for (const Case& c : cases) {
    Choose(UI_OPT_ADV_CHILD_TERRAIN, c.terrain);
    Choose(UI_OPT_ADV_CHILD_REFLECTIONS, c.reflections);
    Choose(UI_OPT_ADV_CHILD_SHADOWS, c.shadows);
    EXPECT_EQ(MapGetPref(MAP_PREF_TEX_QUALITY), c.terrain) << c.name;
    EXPECT_EQ(MapGetPref(MAP_PREF_REFLECTIONS), c.reflections) << c.name;
    EXPECT_EQ(AvPrefsGetShadows(0), c.shadows) << c.name;
    EXPECT_EQ(PrefGetEnum(5), c.terrain) << c.name;
    EXPECT_EQ(PrefGetEnum(2), c.reflections) << c.name;
    EXPECT_EQ(PrefGetEnum(4), c.shadows) << c.name;
    EXPECT_EQ(SliderValue(Child(UI_OPT_GR_CHILD_QUALITY)), c.quality) << c.name;
  }
}

// The UI text size may change only above 800 x 600; the list opens on the
// size in use either way, and a display too small after a change of its
// size shows the first item.
TEST_F(OptGraphicsTest, TheUiSizeListOpensOnTheSizeInUse) {
  const u32 sizeBefore = FrameGetUiSize();
  FrameSetUiSize(1);  // the third item
  const auto Display = [&](u32 width, u32 height) {
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, width);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, height);
  };
  Display(800, 600);
  Open();
  const u32 list = Child(UI_OPT_GR_CHILD_SCALE);
  EXPECT_EQ(Selection(list), 2);
  EXPECT_FALSE(FrameIsEnabled(list));
  struct Step {
    u32 width, height;
    s32 selection;
    bool enabled;
  } steps[] = {
      {1024, 768, 2, true}, {1024, 600, 0, false}, {801, 601, 2, true}, {800, 768, 0, false}};
  for (const Step& step : steps) {
    Display(step.width, step.height);
    IFrame::Broadcast(FRAME_MSG_SCREEN_SIZE, nullptr, nullptr);
    EXPECT_EQ(Selection(list), step.selection) << step.width << " x " << step.height;
    EXPECT_EQ(FrameIsEnabled(list), step.enabled) << step.width << " x " << step.height;
  }
  FrameSetUiSize(sizeBefore);
}

TEST_F(OptGraphicsTest, TheAdvancedPanelNamesTheDrawingInterfaceAsANote) {
  constexpr u32 ADV_CHILD_INTERFACE = 13;
  constexpr u32 NOTE_TEXT_STYLE = 3;
  Open();
  const u32 note = FrameGetChild(Child(UI_OPT_GR_CHILD_ADVANCED), ADV_CHILD_INTERFACE);
  ASSERT_TRUE(note) << "the device draws through the Direct3D 9 interface";
  EXPECT_EQ(FrameGetTextStyle(note), NOTE_TEXT_STYLE);
}

TEST_F(OptGraphicsTest, AQualityPresetSetsEverySetting) {
  struct Case {
    u32 quality;
    u32 terrain;
    u32 reflections;
    u32 shadows;
    u32 textureLod;
  } cases[] = {{0, 1, 0, 1, 1}, {1, 2, 1, 2, 0}, {3, 3, 3, 4, 0}};
  Open();
  for (const Case& c : cases) {
    Tell(Child(UI_OPT_GR_CHILD_QUALITY), CTL_SLIDER_NOTIFY_VALUE, c.quality);
    EXPECT_EQ(MapGetPref(MAP_PREF_TEX_QUALITY), c.terrain) << c.quality;
    EXPECT_EQ(MapGetPref(MAP_PREF_REFLECTIONS), c.reflections) << c.quality;
    EXPECT_EQ(AvPrefsGetShadows(0), c.shadows) << c.quality;
    EXPECT_EQ(GrDeviceGetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_TEXTURE_LOD),
              c.textureLod)
        << c.quality;
    EXPECT_EQ(PrefGetValue(22), c.textureLod) << c.quality;
  }
}

}  // namespace
