// The game view's frame and its floating dialogs on the frame system: the
// hide mask through cinematics, the world map and the HUD customisation,
// hover picking under a still pointer, and opening, closing and restoring
// the dialogs with their window preferences. The windows of the HUD and
// the dialogs are still to come, so each test gives the rows it needs a
// small procedure of its own.
#include "game/party/cli/partyint.h"
#include "game/ui/game/score/score.h"
#include "game/ui/game/book/book.h"
#include "game/ui/game/gmperf.h"
#include "game/ui/game/gmstartmenu.h"
#include "game/ui/uiframequeue.h"
#include "game/ui/game/gmview.h"
#include "game/ui/game/party/ptframe.h"
#include "game/ui/game/party/ptobserved.h"
#include "game/ui/game/gmblurb.h"
#include "game/ui/game/gmmissionpanels.h"
#include "game/ui/uiplacementcontainer.h"
#include "game/ui/uiframequeue.h"
#include "game/ui/game/gmagentstatus.h"
#include "game/ui/game/gmfriends.h"
#include "game/ui/game/gmtrade.h"
#include "game/ui/game/gmunlock.h"
#include "game/ui/game/gmdmgmonitor.h"
#include "game/ui/game/gmskmonitor.h"
#include "game/ui/game/gmweaponbar.h"
#include "game/ui/game/gmskbar.h"
#include "game/ui/game/compass/compass.h"
#include "game/ui/game/gmchat.h"
#include "game/ui/game/gmwalk.h"
#include "game/ui/game/gmxpbar.h"
#include "game/ui/uidistrict.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "game/agent/agenttest_util.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framepriv.h"
#include "engine/gr/grtrans.h"
#include "game/ui/game/camera/camtest_util.h"
#include "game/ui/game/camera/gmcamera.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/controls/gmctlsklistcontext.h"
#include "game/ui/game/map/gmmapwindow.h"
#include "game/ui/game/controls/gmeffect.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/controls/uictllink.h"
#include "game/ui/uiclock.h"
#include "game/ui/uidnstat.h"
#include "game/agentview/avselect.h"
#include "game/agentview/avtest_util.h"
#include "game/param/param.h"
#include "game/char/charcli.h"
#include "net/gamemsg/charmsg.h"
#include "game/comm/commcli.h"
#include "game/mission/missioncli.h"
#include "game/mission/missionint.h"
#include "base/rtl/exe/exeio_testutil.h"
#include "engine/text/strfile.h"
#include "engine/text/text.h"
#include "game/item/cli/itemint.h"
#include "game/pref/pref.h"
#include "base/rtl/time.h"
#include "game/pref/prefint.h"
#include "game/ui/uipreftest_util.h"
#include "tools/testing/qvlog.h"

// The character client's dispatch of received rows.
int ICharMsgDispatch(const void* msg, void* param);

namespace {


// What each child was created with.
std::map<u32, unsigned_ptr>& CreateParams() {
  static std::map<u32, unsigned_ptr> s_params;
  return s_params;
}

// A frame-system message straight to the view, as the frame system delivers
// it.
u32 Deliver(u32 frame, u32 msgId, void* msg) {
  return IFrame::Send(IFrame::FromId(frame), msgId, msg, nullptr);
}

u32 ChildProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_CREATE)
    CreateParams()[hdr->frameId] = msg ? reinterpret_cast<unsigned_ptr>(*static_cast<void**>(msg)) : 0;
  return FrameCallBaseProc(hdr, msg, param);
}

// The event context with the preference store (the view writes window
// preferences), the frame system, the agent world and the agent view.
class GmViewTest : public uipreftest::PrefScreenTest {
 protected:
  void SetUp() override {
    PrefScreenTest::SetUp();
    IAgentWorldReset();
    AgentTest::Register();
    AvInit();
    CreateParams().clear();
    std::copy(GmViewHudTable(), GmViewHudTable() + GMVIEW_HUD_ROWS, m_hud);
    std::copy(GmViewFloatingDialogs(), GmViewFloatingDialogs() + GMVIEW_FLOATING_DIALOGS,
              m_dialogs);
    m_childProcs = *GmViewGetChildProcs();
    // The inventory's roster needs the interface's game context, which
    // these tests do not make: the view opens a stand-in in its place.
    GmViewFloatingDialogs()[DLG_INVENTORY].proc = &ChildProc;
  }
  void TearDown() override {
    if (view && FrameIsValid(view))
      FrameDestroy(view);
    std::copy(m_hud, m_hud + GMVIEW_HUD_ROWS, GmViewHudTable());
    std::copy(m_dialogs, m_dialogs + GMVIEW_FLOATING_DIALOGS, GmViewFloatingDialogs());
    *GmViewGetChildProcs() = m_childProcs;
    AvShutdown();
    for (u32 kind : {AGENT_KIND_CHARACTER, AGENT_KIND_GADGET, AGENT_KIND_ITEM})
      AgentRegisterDef(kind, nullptr);
    IAgentWorldReset();
    PrefScreenTest::TearDown();
  }

  // Every HUD row gets a window.
  static void GiveHudWindows() {
    for (u32 i = 0; i < GMVIEW_HUD_ROWS; ++i)
      GmViewHudTable()[i].proc = &ChildProc;
  }
  static void GiveDialogWindow(u32 dialog) { GmViewFloatingDialogs()[dialog].proc = &ChildProc; }

  u32 Create(u32 connectFlags = 0) {
    m_connectFlags = connectFlags;
    view = FrameCreate(parent, 0x80, 6, &GmViewProc, &m_connectFlags, nullptr);
    return view;
  }
  void Recreate(u32 connectFlags = 0) {
    FrameDestroy(view);
    Create(connectFlags);
  }
  u32 Child(u32 id) const { return FrameGetChild(view, id); }
  bool Shown(u32 id) const { return Child(id) && FrameIsShown(Child(id)); }
  void Timers(float seconds) { FrameRunTimers(seconds); }

  u32 view = 0;
  u32 m_connectFlags = 0;
  GmViewHudRow m_hud[GMVIEW_HUD_ROWS];
  GmFloatingDialog m_dialogs[GMVIEW_FLOATING_DIALOGS];
  GmViewChildProcs m_childProcs;
};

// The window preferences of the player's customisable controls, all shown.
void ShowAllCustomizable() {
  GmViewCustomizeTable table;
  GmViewGetCustomizeTable(0, &table);
  for (u32 i = 0; i < table.codeCount; ++i)
    PrefSetWindowVisible(table.windowPrefs[i], true);
}

TEST(GmViewTables, HudAndDialogRowsKeepTheirIds) {
  const GmViewHudRow* hud = GmViewHudTable();
  std::vector<u32> ids;
  for (u32 i = 0; i < GMVIEW_HUD_ROWS; ++i)
    ids.push_back(hud[i].childId);
  EXPECT_EQ(ids, (std::vector<u32>{7, 11, 12, 13, 14, 15, 75, 76, 77, 79, 84, 85, 86, 88, 92,
                                   93, 94, 95, 96, 101, 102, 103, 104, 108, 109, 110, 111, 112,
                                   113}));
  // The effect monitors (the effects, and the maintained ones in upkeep
  // mode), the download status and the experience bar are here; rows whose
  // windows are still to come are skipped, never stood in for.
  for (u32 i = 0; i < GMVIEW_HUD_ROWS; ++i) {
    const bool monitor = hud[i].childId == CONTROL_EFFECTS || hud[i].childId == CONTROL_SKILL_UPKEEP;
    const FrameProc built = monitor                                   ? &GmEffectProc
                            : hud[i].childId == CONTROL_DN_STAT        ? &DnStatProc
                            : hud[i].childId == CONTROL_LEVEL_PROGRESS ? &GmLevelProgressProc
                            : hud[i].childId == CONTROL_DISTRICT       ? &UiCtlDistrictProc
                            : hud[i].childId == CONTROL_CLOCK          ? &StClockProc
                            : hud[i].childId == CONTROL_BTN_TRADE      ? &UiCtlFramedBtnProc
                            : hud[i].childId == CONTROL_CHAT           ? &GmChatProc
                            : hud[i].childId == CONTROL_WEAPON_BAR     ? &GmWeaponBarProc
                            : hud[i].childId == CONTROL_SKILL_BAR      ? &GmSkillBarProc
                            : hud[i].childId == CONTROL_DAMAGE_MONITOR ? &GmDmgMonitorProc
                            : hud[i].childId == CONTROL_COMPASS        ? &CompassFrameProc
                            : hud[i].childId == CONTROL_SKILL_MONITOR  ? &GmSkMonitorProc
                            : hud[i].childId == CONTROL_SKILL_WARMUP   ? &GmSkWarmupProc
                            : hud[i].childId == CONTROL_HINT           ? &UiFrameQueueProc
                            : hud[i].childId == CONTROL_BLURB          ? &UiFrameQueueProc
                            : hud[i].childId == CONTROL_BUNDLE         ? &GmBundleProc
                            : hud[i].childId == CONTROL_MISSION_PROGRESS ? &GmMissionProgressProc
                            : hud[i].childId == CONTROL_MISSION_STATUS ? &UiPlacementContainerProc
                            : hud[i].childId == CONTROL_NOTIFY_TEXT    ? &UiFrameQueueProc
                            : hud[i].childId == CONTROL_START_MENU_BAR ? &GmStartMenuButtonProc
                            : hud[i].childId == CONTROL_TARGET         ? &GmAgentSelectionProc
                            : hud[i].childId == CONTROL_NPC_DIALOGUE_1 ? &UiFrameQueueProc
                            : hud[i].childId == CONTROL_NPC_DIALOGUE_2 ? &UiFrameQueueProc
                            : hud[i].childId == CONTROL_PERF           ? &GmPerfProc
                            : hud[i].childId == CONTROL_OBSERVED_PARTIES ? &PtObservedPartiesHudProc
                                                                       : nullptr;
    EXPECT_EQ(hud[i].proc, built) << hud[i].childId;
  }
  struct Case {
    u32 dialog;
    const char16_t* name;
    u32 flags, styles, persist, title, key, item, pref;
  };
  const Case cases[] = {
      {0, u"AgentCommander0", 0x63, 0x20, 0x1, 100298, 220, 17, 51},
      {17, u"Inventory", 0x41, 0x20, 0x1, 100298, 139, 7, 62},
      {20, u"InvAuxiliary", 0x41, 0x0, 0x20, 802, 298, 17, 65},
      {28, u"PartyMinions", 0x59, 0x20, 0x3, 88052, 253, 17, 93},
      {53, u"DlgTrade", 0x41, 0x20, 0x0, 100298, 298, 17, 90},
      {55, u"NPCInteract", 0x41, 0x20, 0x0, 100298, 298, 17, 102},
      {56, u"Vote", 0x0, 0x30, 0x0, 100298, 298, 17, 102},
  };
  for (const Case& c : cases) {
    const GmFloatingDialog& row = GmViewFloatingDialogs()[c.dialog];
    EXPECT_EQ(std::u16string(row.name), std::u16string(c.name)) << c.dialog;
    EXPECT_EQ(row.dialogFlags, c.flags) << c.dialog;
    EXPECT_EQ(row.styles, c.styles) << c.dialog;
    EXPECT_EQ(row.persist, c.persist) << c.dialog;
    EXPECT_EQ(row.title, c.title) << c.dialog;
    EXPECT_EQ(row.keyCommand, c.key) << c.dialog;
    EXPECT_EQ(row.startMenuItem, c.item) << c.dialog;
    EXPECT_EQ(row.windowPref, c.pref) << c.dialog;
  }
  for (u32 kind = 0; kind < 7; ++kind)
    EXPECT_EQ(GmViewTemplateDialog(kind), 46 + kind);
}

TEST_F(GmViewTest, ARowWithoutAWindowIsNotCreated) {
  Create();
  for (u32 i = 0; i < GMVIEW_HUD_ROWS; ++i) {
    const GmViewHudRow& row = GmViewHudTable()[i];
    // The district chooser shows only in an outpost with a district number,
    // the diagnostics line only with its command-line flag, the observed
    // parties only to observers.
    const bool shown = row.proc != nullptr && row.childId != CONTROL_DISTRICT &&
                       row.childId != CONTROL_PERF && row.childId != CONTROL_OBSERVED_PARTIES;
    EXPECT_EQ(Child(row.childId) != 0, shown) << row.childId;
  }
  // The monitors watch the controlled character, the upkeep one in its mode.
  ASSERT_TRUE(Child(CONTROL_EFFECTS));
  ASSERT_TRUE(Child(CONTROL_SKILL_UPKEEP));
  EXPECT_FALSE(FrameTestStyles(Child(CONTROL_EFFECTS), GM_EFFECT_STYLE_UPKEEP));
  EXPECT_TRUE(FrameTestStyles(Child(CONTROL_SKILL_UPKEEP), GM_EFFECT_STYLE_UPKEEP));
  // The status container holds the status panel, the blurb queue its blurb.
  EXPECT_TRUE(FrameHasClass(FrameGetChild(Child(CONTROL_MISSION_STATUS), 0), &GmMissionStatusProc));
  EXPECT_TRUE(FrameHasClass(FrameGetChild(Child(CONTROL_BLURB), 0), &GmBlurbProc));
  // The experience bar with its progress bar.
  ASSERT_TRUE(Child(CONTROL_LEVEL_PROGRESS));
  EXPECT_TRUE(FrameGetChild(Child(CONTROL_LEVEL_PROGRESS), GM_XPBAR_CHILD_BAR));
  // A row without its window opens nothing.
  const FrameProc inventory = GmViewFloatingDialogs()[DLG_INVENTORY].proc;
  GmViewFloatingDialogs()[DLG_INVENTORY].proc = nullptr;
  EXPECT_EQ(GmViewShowDialog(view, DLG_INVENTORY, true, nullptr), 0u);
  EXPECT_EQ(Child(CONTROL_DIALOG_FIRST + DLG_INVENTORY), 0u);
  GmViewFloatingDialogs()[DLG_INVENTORY].proc = inventory;
}

// The book-open message makes the book reader its child 10 once; a second
// one reuses it.
TEST_F(GmViewTest, TheBookOpeningMakesChild10Once) {
  Create();
  u32 words[2] = {0, 0};
  FrameBroadcastMessage(UI_MSG_ITEM_310, words, nullptr);
  const u32 book = Child(CONTROL_BOOK);
  ASSERT_NE(book, 0u);
  EXPECT_TRUE(FrameHasClass(book, &BookWindowProc));
  FrameBroadcastMessage(UI_MSG_ITEM_310, words, nullptr);
  EXPECT_EQ(Child(CONTROL_BOOK), book);
}

TEST_F(GmViewTest, TheClockFollowsItsPreferenceAtOnce) {
  Create();
  const u32 clock = Child(CONTROL_CLOCK);
  ASSERT_TRUE(clock);
  const u32 text = FrameGetChild(clock, UI_CLOCK_CHILD_TEXT);
  ASSERT_TRUE(text);
  struct Case {
    u32 mode;
    bool shown;
  } cases[] = {{UI_CLOCK_MODE_HIDDEN, false}, {UI_CLOCK_MODE_SERVER, true},
               {UI_CLOCK_MODE_HIDDEN, false}, {UI_CLOCK_MODE_LOCAL, true}};
  for (const Case& c : cases) {
    PrefSetValue(UI_CLOCK_PREF_MODE, c.mode);
    // Well before the clock's next second.
    FrameRunTimers(0.001f);
    EXPECT_EQ(FrameIsShown(text), c.shown) << c.mode;
  }
}

std::vector<u32>& TradeRequests() {
  static std::vector<u32> s_requests;
  return s_requests;
}

u32 TradeRecorder(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == 0x100001a0 && msg) {
    TradeRequests().push_back(*static_cast<const u32*>(msg));
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

TEST_F(GmViewTest, TheFramedTradeButtonsClickAsksForATrade) {
  Create();
  const u32 framed = Child(CONTROL_BTN_TRADE);
  ASSERT_TRUE(framed);
  const u32 button = FrameGetChild(framed, UI_FRAMED_BTN_CHILD);
  ASSERT_TRUE(button);
  const u32 recorder = FrameCreate(parent, 0, 201, &TradeRecorder, nullptr, nullptr);
  FrameRegisterMessage(recorder, 0x100001a0);
  TradeRequests().clear();
  FrameNotify(button, 6, 0, 0);
  EXPECT_EQ(TradeRequests().size(), 1u);
  FrameDestroy(recorder);
}

TEST_F(GmViewTest, TheChatWindowIsTheViewsChildAndAnswersItsKeys) {
  Create();
  const u32 chat = Child(CONTROL_CHAT);
  ASSERT_TRUE(chat);
  EXPECT_EQ(GmChatGetState(chat), CHAT_STATE_COLLAPSED);
  EXPECT_TRUE(FrameGetChild(chat, GM_CHAT_CHILD_LOG));
  // The view's open-for-typing and focus requests reach it.
  FrameSendMessage(chat, GM_CHAT_MSG_OPEN_TYPING, nullptr, nullptr);
  EXPECT_EQ(GmChatGetState(chat), CHAT_STATE_TYPING);
  FrameSendMessage(chat, GM_CHAT_MSG_CLOSE, nullptr, nullptr);
  EXPECT_EQ(GmChatGetState(chat), CHAT_STATE_COLLAPSED);
}

TEST_F(GmViewTest, CreateBitZeroStartsTheHudHidden) {
  GiveHudWindows();
  ShowAllCustomizable();
  struct Case {
    u32 connectFlags;
    bool hudShown;
    u32 flagsSet, flagsClear;
  };
  const Case cases[] = {
      {0, true, GMVIEW_FLAG_MATCH_CREATED,
       GMVIEW_FLAG_OPENED_IN_CINEMATIC | GMVIEW_FLAG_TITLE_AFTER_CINEMATIC},
      {GMVIEW_CREATE_IN_CINEMATIC, false,
       GMVIEW_FLAG_OPENED_IN_CINEMATIC | GMVIEW_FLAG_TITLE_AFTER_CINEMATIC,
       GMVIEW_FLAG_MATCH_CREATED},
  };
  for (const Case& c : cases) {
    if (view)
      FrameDestroy(view);
    Create(c.connectFlags);
    const u32 flags = GmViewGetState()->flags;
    EXPECT_EQ(flags & c.flagsSet, c.flagsSet) << c.connectFlags;
    EXPECT_EQ(flags & c.flagsClear, 0u) << c.connectFlags;
    // The player's HUD: the always and player rows; no observer rows, no
    // performance overlay without its flag, no district chooser outside an
    // outpost.
    for (u32 id : {11u, 12u, 13u, 14u, 15u, 75u, 77u, 79u, 84u, 85u, 92u, 93u, 94u, 95u, 96u,
                   101u, 102u, 103u, 104u, 108u, 109u, 110u, 111u, 113u}) {
      ASSERT_NE(Child(id), 0u) << id;
      EXPECT_EQ(FrameIsShown(Child(id)), c.hudShown) << id << " flags " << c.connectFlags;
      EXPECT_EQ(GmViewIsHiddenBy(id, GMVIEW_SHOW_CINEMATIC), !c.hudShown) << id;
    }
    for (u32 id : {7u, 76u, 86u, 88u})
      EXPECT_EQ(Child(id), 0u) << id;
    // The trade button waits for a tradeable target.
    ASSERT_NE(Child(CONTROL_BTN_TRADE), 0u);
    EXPECT_FALSE(FrameIsShown(Child(CONTROL_BTN_TRADE)));
  }
}

TEST_F(GmViewTest, HudControlsKeepTheirNamesStylesAndTitles) {
  GiveHudWindows();
  Create();
  struct Case {
    u32 id;
    u32 styles;
  };
  // The styles beyond the frame system's own bits are the controls' own.
  for (const Case& c : {Case{15, 0x800}, Case{75, 0x1000}, Case{101, 0xc000}, Case{103, 0x3000},
                        Case{108, 0x92000}, Case{109, 0xa2000}, Case{110, 0x20},
                        Case{112, 0x20000}}) {
    ASSERT_NE(Child(c.id), 0u) << c.id;
    EXPECT_EQ(FrameTestStyles(Child(c.id), c.styles), c.styles) << c.id;
  }
  // Frame queues get their kind as the create parameter; the trade button
  // its coded label.
  for (const Case& c : {Case{92, 3}, Case{93, 3}, Case{95, 2}}) {
    const auto* kind = reinterpret_cast<const unsigned_ptr*>(CreateParams()[Child(c.id)]);
    ASSERT_NE(kind, nullptr) << c.id;
  }
  EXPECT_EQ(CreateParams()[Child(94)], 0u);
}

TEST_F(GmViewTest, CustomisedControlStaysHiddenThroughCinematicAndWorldMap) {
  GiveHudWindows();
  ShowAllCustomizable();
  PrefSetWindowVisible(7, false);  // the compass (13), hidden by the player
  GmViewGetChildProcs()->worldMap = &ChildProc;
  Create();
  ASSERT_NE(Child(CONTROL_COMPASS), 0u);
  EXPECT_FALSE(Shown(CONTROL_COMPASS));
  EXPECT_TRUE(Shown(CONTROL_CHAT));
  // A cinematic hides and then shows the HUD.
  GmViewSetShowType(view, GMVIEW_SHOW_CINEMATIC, false);
  EXPECT_FALSE(Shown(CONTROL_CHAT));
  GmViewSetShowType(view, GMVIEW_SHOW_CINEMATIC, true);
  EXPECT_TRUE(Shown(CONTROL_CHAT));
  EXPECT_FALSE(Shown(CONTROL_COMPASS));
  // The world map opens fully, then closes.
  GmViewToggleWorldMap(view);
  Timers(0.31f);
  ASSERT_TRUE(GmViewIsWorldMapOpen(view));
  EXPECT_FALSE(Shown(CONTROL_CHAT));
  GmViewToggleWorldMap(view);
  EXPECT_FALSE(GmViewIsWorldMapOpen(view));
  EXPECT_TRUE(Shown(CONTROL_CHAT));
  EXPECT_FALSE(Shown(CONTROL_COMPASS));
  // The player shows it again.
  GmViewApplyCustomize(view, 2);
  EXPECT_FALSE(Shown(CONTROL_COMPASS)) << "the preference still says hidden";
  PrefSetWindowVisible(7, true);
  GmViewApplyCustomize(view, 2);
  EXPECT_TRUE(Shown(CONTROL_COMPASS));
}

TEST_F(GmViewTest, WorldMapHidesTheHudOnlyOnceFullyOpen) {
  GiveHudWindows();
  ShowAllCustomizable();
  GmViewGetChildProcs()->worldMap = &ChildProc;
  struct Case {
    s32 secondToggleMs;  // after opening; negative: never
    bool hudHiddenAfter;
  };
  const Case cases[] = {{100, false}, {290, false}, {-1, true}, {500, false}};
  for (const Case& c : cases) {
    if (view)
      FrameDestroy(view);
    Create();
    bool everHidden = false;
    GmViewToggleWorldMap(view);
    ASSERT_NE(Child(CONTROL_WORLD_MAP), 0u);
    for (s32 ms = 0; ms < 600; ms += 10) {
      if (ms == c.secondToggleMs)
        GmViewToggleWorldMap(view);
      Timers(0.01f);
      everHidden = everHidden || GmViewIsHiddenBy(CONTROL_CHAT, GMVIEW_SHOW_WORLD_MAP);
    }
    const bool quick = c.secondToggleMs >= 0 && c.secondToggleMs < 300;
    EXPECT_EQ(everHidden, !quick) << c.secondToggleMs;
    EXPECT_EQ(GmViewIsHiddenBy(CONTROL_CHAT, GMVIEW_SHOW_WORLD_MAP), c.hudHiddenAfter)
        << c.secondToggleMs;
    EXPECT_EQ(Shown(CONTROL_CHAT), !c.hudHiddenAfter) << c.secondToggleMs;
    EXPECT_EQ(GmViewHasFlag(GMVIEW_FLAG_WORLD_MAP_OPEN), c.hudHiddenAfter) << c.secondToggleMs;
  }
}

// Start-menu item 8 opens the world map as the toggle does, and closes it.
TEST_F(GmViewTest, StartMenuItemEightTogglesTheWorldMap) {
  GiveHudWindows();
  GmViewGetChildProcs()->worldMap = &ChildProc;
  Create();
  GmViewRunStartMenuItem(view, 8);
  EXPECT_NE(Child(CONTROL_WORLD_MAP), 0u);
  Timers(0.31f);
  EXPECT_TRUE(GmViewIsWorldMapOpen(view));
  GmViewRunStartMenuItem(view, 8);
  EXPECT_FALSE(GmViewIsWorldMapOpen(view));
}

// The wheel's delta in whole notches of 120 (toward zero), each notch one
// zoom step of the camera; less than a notch is no step, and parts of
// notches are not added up.
TEST_F(GmViewTest, WheelDeltasZoomInWholeNotchesOnly) {
  Create();
  ASSERT_NE(GmCamGetController(), nullptr);
  GmCamState* camera = GmCamGetState();
  struct Case {
    std::vector<s32> deltas;
    s32 steps;  // inward
  };
  const Case cases[] = {
      {{119}, 0}, {{-119}, 0}, {{1}, 0}, {{-1}, 0}, {{60, 60}, 0}, {{-100, -100, -100}, 0},
      {{120}, 1}, {{-120}, -1}, {{239}, 1}, {{-240}, -2}, {{-121, 119}, -1},
  };
  for (const Case& c : cases) {
    camera->distanceTarget = camera->distance = 400.0f;
    for (s32 delta : c.deltas) {
      FrameMouseMsg m = {u32(delta), 0, 0, 0, 1, 0, 0};
      Deliver(view, FRAME_MSG_WHEEL, &m);
    }
    EXPECT_FLOAT_EQ(camera->distanceTarget, 400.0f - float(c.steps) * 93.75f)
        << ::testing::PrintToString(c.deltas);
  }
}

TEST_F(GmViewTest, SetControlHiddenKeepsTheByteForControlsToCome) {
  Create();
  GmViewSetControlHidden(view, CONTROL_COMPASS, false, GMVIEW_SHOW_CUSTOMIZE);
  GmViewSetControlHidden(view, CONTROL_COMPASS, false, GMVIEW_SHOW_CINEMATIC);
  EXPECT_EQ(GmViewGetState()->hideMask[CONTROL_COMPASS], 0x8 | 0x2);
  GmViewSetControlHidden(view, CONTROL_COMPASS, true, GMVIEW_SHOW_CINEMATIC);
  EXPECT_EQ(GmViewGetState()->hideMask[CONTROL_COMPASS], 0x8);
  EXPECT_EQ(GmViewChildCode(GMVIEW_RANGE_PARTY_TEXT, 0x1234), 0x04001234u);
}

TEST(GmViewChildCodes, ServerValuesOutsideTheRangeAreDropped) {
  struct Case {
    u32 range, value, code;
  };
  const Case cases[] = {
      {GMVIEW_RANGE_AGENT_TEXT, 5, 0x01000005},
      {GMVIEW_RANGE_PARTY_TEXT, 0xFFFFFF, 0x04FFFFFF},
      {GMVIEW_RANGE_AGENT_TEXT, 0x01000000, 0},  // would land in the monologues
      {GMVIEW_RANGE_SPEECH, 0xFFFFFFFF, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GmViewChildCodeFor(c.range, c.value), c.code) << std::hex << c.range << " " << c.value;
}

// The agent view's camera looks along +x from x = -1000; the view's centre
// (0, 0) points along the axis.
class GmViewHoverTest : public GmViewTest {
 protected:
  void SetUp() override {
    GmViewTest::SetUp();
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-10000, -10000, 10000, 10000}, 10000);
    GrTransformLookAt(GR_TRANSFORM_VIEW, m_eye, {0, 0, -50}, {0, 0, -1});
    AvSetCamera(m_eye, {0, 0, -50});
  }
  void AddGadget(u32 agent, float x, float y) {
    AgentTest::Add(agent, AGENT_KIND_GADGET, 0, {x, y, 0});
    AvTest::Place(agent, x, y);
    ManagerAddAgent(new AvTest::CTestView(agent, AV_KIND_GADGET));
  }
  void MovePointer(float x, float y) {
    FrameMouseMsg m = {0, 0, x, y, 1, 0, 0};
    Deliver(view, FRAME_MSG_MOUSE_MOVE, &m);
  }
  // Four world passes: one pick.
  void Passes() {
    for (int i = 0; i < 4; ++i) {
      float elapsed = 0.016f;
      Deliver(view, FRAME_MSG_PRE_RENDER, &elapsed);
    }
  }
  Coord3f m_eye = {-1000, 0, -50};
};

TEST_F(GmViewHoverTest, AStillPointerKeepsItsHoverTarget) {
  Create();
  AddGadget(3, 500, 2000);  // off to the side
  MovePointer(0, 0);
  Passes();
  EXPECT_EQ(AvSelectGetHover(), 0u);
  // UI message 0x10000020 with a non-zero second word: the pointer has not
  // moved since the last pick.
  GmViewGetState()->flags &= ~GMVIEW_FLAG_POINTER_MOVED;
  AvTest::Place(3, 500, 0);  // the gadget walks under the pointer
  ManagerUpdate(0.01f);
  Passes();
  EXPECT_EQ(AvSelectGetHover(), 0u) << "not updated under a still pointer";
  MovePointer(0.001f, 0);
  Passes();
  EXPECT_EQ(AvSelectGetHover(), 3u) << "the pointer moved";
}

std::vector<std::vector<u32>>& Selections() {
  static std::vector<std::vector<u32>> s_selections;
  return s_selections;
}

u32 SelectionRecorder(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == 0x100000b1 && msg) {
    const u32* words = static_cast<const u32*>(msg);
    Selections().push_back({words[0], words[1]});
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

TEST_F(GmViewHoverTest, ALeftPressSelectsOnlyWithNoOtherButtonHeld) {
  Create();
  AddGadget(3, 500, 0);
  ManagerUpdate(0.01f);
  Passes();  // the view has been drawn
  const u32 recorder = FrameCreate(parent, 0, 200, &SelectionRecorder, nullptr, nullptr);
  FrameRegisterMessage(recorder, 0x100000b1);
  struct Case {
    u32 held;
    u32 doubleClick;
    std::vector<std::vector<u32>> selected;
  };
  const Case cases[] = {
      {1, 0, {{2, 3}}},       // due to a click
      {1, 1, {{2 | 1, 3}}},   // and a double click
      {1 | 2, 0, {}},         // the right button held: no selection
      {1 | 4, 0, {}},
  };
  for (const Case& c : cases) {
    Selections().clear();
    FrameMouseMsg m = {0, c.doubleClick, 0, 0, 1, c.held, 0};
    Deliver(view, FRAME_MSG_MOUSE_DOWN, &m);
    EXPECT_EQ(Selections(), c.selected) << "held " << c.held << " double " << c.doubleClick;
  }
}

TEST_F(GmViewHoverTest, AWindowsForcedHoverIsNotReplaced) {
  Create();
  AddGadget(3, 500, 0);
  ManagerUpdate(0.01f);
  GmViewGetState()->flags |= GMVIEW_FLAG_HOVER_FORCED;
  MovePointer(0, 0);
  Passes();
  EXPECT_EQ(AvSelectGetHover(), 0u);
  GmViewGetState()->flags &= ~GMVIEW_FLAG_HOVER_FORCED;
  MovePointer(0.001f, 0);
  Passes();
  EXPECT_EQ(AvSelectGetHover(), 3u);
}

// An inventory item of the item client: its general record and details.
void AddItem(u32 item, u32 quantity) {
  bool existed = false;
  IItemApplyGeneral(0, item, 0, 1, 0, 0, 0, 0, 0, 0, &existed);
  IItemApplyDetails(0, IItemFind(item), 1, quantity, u"Rock", 4, 0, nullptr);
}

TEST_F(GmViewTest, DroppingAskedOnlyForStacksAndRightAfterATrade) {
  GmViewGetChildProcs()->itemSplit = &ChildProc;
  struct Case {
    u32 quantity;
    s32 sinceTradeMs;  // negative: no trade since the view was created
    u32 child;         // the dialog that asks, 0 = dropped at once
  };
  const Case cases[] = {
      {2, 0, CONTROL_SPLIT_STACK},      // a stack asks how many, even right after a trade
      {2, 90000, CONTROL_SPLIT_STACK},
      {1, 59900, CONTROL_DROP_CONFIRM}, // within a minute of a trade: confirm
      {1, 60000, 0},                    // a minute after: dropped
      {1, -1, 0},                       // right after entering the map: no question
  };
  for (const Case& c : cases) {
    if (view)
      FrameDestroy(view);
    Create();
    AddItem(40, c.quantity);
    if (c.sinceTradeMs >= 0)
      GmViewGetState()->lastTradeTime = TimeGetMs() - u32(c.sinceTradeMs);
    GmViewDropItem(view, 40);
    for (u32 id : {CONTROL_SPLIT_STACK, CONTROL_DROP_CONFIRM})
      EXPECT_EQ(Child(id) != 0, id == c.child)
          << "quantity " << c.quantity << ", " << c.sinceTradeMs << " ms, child " << id;
    if (c.child == CONTROL_DROP_CONFIRM && Child(c.child)) {
      EXPECT_EQ(FrameGetData(Child(c.child)), 40u) << "the dialog keeps the item";
    }
  }
  // A completed trade offer (the trade window's notify 6) starts the minute.
  GiveDialogWindow(DLG_TRADE);
  Recreate();
  AddItem(41, 1);
  const u32 trade = GmViewShowDialog(view, DLG_TRADE, true, nullptr);
  ASSERT_NE(trade, 0u);
  FrameNotifyRecord n = {trade, CONTROL_DIALOG_FIRST + DLG_TRADE, 6, 0, 0};
  Deliver(view, FRAME_MSG_NOTIFY, &n);
  GmViewDropItem(view, 41);
  ASSERT_NE(Child(CONTROL_DROP_CONFIRM), 0u);
  EXPECT_EQ(FrameGetData(Child(CONTROL_DROP_CONFIRM)), 41u);
}

// ---- floating dialogs --------------------------------------------------------------

TEST_F(GmViewTest, ShowingAnOpenDialogActivatesOrRecreatesIt) {
  GiveDialogWindow(DLG_QUEST);
  Create();
  const u32 first = GmViewShowDialog(view, DLG_QUEST, true, nullptr);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(first, Child(CONTROL_DIALOG_FIRST + DLG_QUEST));
  EXPECT_TRUE(FrameHasClass(first, &UiCtlDlgProc));
  EXPECT_EQ(GmViewShowDialog(view, DLG_QUEST, true, nullptr), first) << "only activated";
  u32 record = 7;
  const u32 second = GmViewShowDialog(view, DLG_QUEST, true, &record);
  EXPECT_FALSE(FrameIsValid(first));
  EXPECT_EQ(second, Child(CONTROL_DIALOG_FIRST + DLG_QUEST));
  EXPECT_EQ(CreateParams()[second], reinterpret_cast<unsigned_ptr>(&record));
  EXPECT_EQ(GmViewToggleDialog(view, DLG_QUEST, nullptr), 0u);
  EXPECT_EQ(Child(CONTROL_DIALOG_FIRST + DLG_QUEST), 0u);
}

TEST_F(GmViewTest, PersistedDialogsReturnByHowTheyClosed) {
  for (u32 d : {DLG_QUEST, DLG_PARTY_MINIONS, DLG_AGENT_COMMANDER_0, DLG_DYE})
    GiveDialogWindow(d);
  Create();
  struct Case {
    u32 dialog;
    bool closedByButton;
    bool restored;
  };
  const Case cases[] = {
      {DLG_QUEST, false, true},              // the view went away: back next map
      {DLG_QUEST, true, false},              // closed by its button: gone
      {DLG_PARTY_MINIONS, false, true},      // no start-menu item, persist 0x3
      {DLG_AGENT_COMMANDER_0, false, false}, // no start-menu item, persist 0x1
      {DLG_DYE, false, false},               // not persisted
  };
  for (const Case& c : cases) {
    const u32 dialog = GmViewShowDialog(view, c.dialog, true, nullptr);
    ASSERT_NE(dialog, 0u) << c.dialog;
    if (c.closedByButton) {
      FrameNotifyRecord n = {dialog, CONTROL_DIALOG_FIRST + c.dialog, FRAME_NOTIFY_CLOSE, 0, 0};
      Deliver(view, FRAME_MSG_NOTIFY, &n);
      EXPECT_EQ(Child(CONTROL_DIALOG_FIRST + c.dialog), 0u);
    }
    Recreate();
    EXPECT_EQ(Child(CONTROL_DIALOG_FIRST + c.dialog) != 0, c.restored) << c.dialog;
    GmViewShowDialog(view, c.dialog, false, nullptr);
    GmViewShowDialog(view, c.dialog, false, nullptr);
  }
}

TEST_F(GmViewTest, InvAuxiliaryNeverTouchesItsWindowPreference) {
  GiveDialogWindow(DLG_INV_AUXILIARY);
  Create();
  for (bool visible : {false, true}) {
    PrefSetWindowVisible(65, visible);
    const u32 dialog = GmViewShowDialog(view, DLG_INV_AUXILIARY, true, nullptr);
    ASSERT_NE(dialog, 0u);
    EXPECT_FALSE(FrameTestStyles(dialog, FRAME_STYLE_POPUP)) << "not a top-level popup";
    EXPECT_EQ(PrefIsWindowVisible(65), visible);
    FrameNotifyRecord n = {dialog, CONTROL_DIALOG_FIRST + DLG_INV_AUXILIARY, FRAME_NOTIFY_CLOSE,
                           0, 0};
    Deliver(view, FRAME_MSG_NOTIFY, &n);
    EXPECT_EQ(PrefIsWindowVisible(65), visible);
    Recreate();
    EXPECT_EQ(Child(CONTROL_DIALOG_FIRST + DLG_INV_AUXILIARY), 0u) << "never restored";
  }
}

TEST_F(GmViewTest, DialogOpenedDuringACinematicWaitsForItsEnd) {
  GiveDialogWindow(DLG_QUEST);
  Create(GMVIEW_CREATE_IN_CINEMATIC);
  const u32 dialog = GmViewShowDialog(view, DLG_QUEST, true, nullptr);
  ASSERT_NE(dialog, 0u);
  EXPECT_FALSE(FrameIsShown(dialog));
  GmViewSetShowType(view, GMVIEW_SHOW_CINEMATIC, true);
  EXPECT_TRUE(FrameIsShown(dialog));
}

TEST_F(GmViewTest, MovedDialogsKeepTheirPlacement) {
  GiveDialogWindow(DLG_QUEST);
  GiveDialogWindow(DLG_VENDOR);
  Create();
  struct Case {
    u32 dialog;
    u32 pref;
  };
  for (const Case& c : {Case{DLG_QUEST, 79}, Case{DLG_VENDOR, 92}}) {
    const u32 dialog = GmViewShowDialog(view, c.dialog, true, nullptr);
    ASSERT_NE(dialog, 0u);
    const float pos[2] = {100, 200}, size[2] = {300, 150};
    FrameSetRect(dialog, pos, size);
    FrameUpdateLayout(parent);
    PrefWindow before = {};
    PrefGetWindow(c.pref, &before);
    GmViewOnDialogMoved(view, dialog);  // UI message 0x10000083
    PrefWindow after = {};
    PrefGetWindow(c.pref, &after);
    FramePlacement placement;
    FrameGetPosition(dialog, &placement);
    PrefWindow expected = {};
    PrefWindowFromFrame(c.pref, placement, &expected);
    EXPECT_TRUE(PrefWindowEqual(after, expected)) << c.dialog;
  }
}

TEST_F(GmViewTest, StartMenuItemsToggleTheirDialogs) {
  for (u32 d = 0; d < GMVIEW_FLOATING_DIALOGS; ++d)
    GiveDialogWindow(d);
  Create();
  // In an outpost with a party (item 14 needs one); items 11 and 16 are
  // for observers and score maps.
  IMissionGetState()->mapKind = 0;
  PartyRec party{};
  party.partyId = 3;
  IPartyState()->own = &party;
  struct Case {
    u32 item, dialog;
  };
  const Case cases[] = {{0, DLG_INV_AGGREGATE}, {1, DLG_ATTRIBUTES},   {2, DLG_DECK_BUILDER},
                        {4, DLG_FRIENDS},       {5, DLG_GUILD},        {6, DLG_HELP_GUIDE},
                        {7, DLG_INVENTORY},     {9, DLG_MAP_WINDOW},   {10, DLG_OBSERVE_SELECT},
                        {14, DLG_PARTY_SEARCH}, {15, DLG_QUEST}};
  for (const Case& c : cases) {
    GmViewRunStartMenuItem(view, c.item);
    EXPECT_NE(Child(CONTROL_DIALOG_FIRST + c.dialog), 0u) << "item " << c.item;
    for (u32 d = 0; d < GMVIEW_FLOATING_DIALOGS; ++d)
      if (d != c.dialog) {
        EXPECT_EQ(Child(CONTROL_DIALOG_FIRST + d), 0u) << "item " << c.item << " dialog " << d;
      }
    GmViewRunStartMenuItem(view, c.item);
    EXPECT_EQ(Child(CONTROL_DIALOG_FIRST + c.dialog), 0u) << "item " << c.item;
  }
  // Items the mode does not offer do nothing.
  for (u32 item : {11u, 13u, 16u}) {
    GmViewRunStartMenuItem(view, item);
    EXPECT_EQ(Child(CONTROL_RETURN_CONFIRM), 0u) << item;
    EXPECT_EQ(Child(CONTROL_DIALOG_FIRST + DLG_SCORE_CHART), 0u) << item;
  }
  IPartyState()->own = nullptr;
  GmViewRunStartMenuItem(view, 14);
  EXPECT_EQ(Child(CONTROL_DIALOG_FIRST + DLG_PARTY_SEARCH), 0u) << "no party, no search";
  // An observer's return question.
  IMissionGetState()->playerFlags = 1u << 4;
  GmViewRunStartMenuItem(view, 11);
  EXPECT_NE(Child(CONTROL_RETURN_CONFIRM), 0u) << "the return question";
  IMissionGetState()->playerFlags = 0;
  IMissionGetState()->mapKind = MISSION_MAPS;
}

// The start button's choice runs its item; a row dropped out of the menu
// leaves a shortcut icon, whose click runs the item too and which comes
// back with the view.
TEST_F(GmViewTest, StartMenuChoicesAndShortcutIcons) {
  GiveDialogWindow(DLG_FRIENDS);
  Create();
  const u32 bar = Child(CONTROL_START_MENU_BAR);
  ASSERT_NE(bar, 0u);
  EXPECT_TRUE(FrameHasClass(bar, &GmStartMenuButtonProc));
  FrameNotifyRecord chosen = {bar, CONTROL_START_MENU_BAR, GM_START_MENU_NOTIFY_CHOSEN, 4, 0};
  Deliver(view, FRAME_MSG_NOTIFY, &chosen);
  EXPECT_NE(Child(CONTROL_DIALOG_FIRST + DLG_FRIENDS), 0u);
  Deliver(view, FRAME_MSG_NOTIFY, &chosen);
  EXPECT_EQ(Child(CONTROL_DIALOG_FIRST + DLG_FRIENDS), 0u);
  GmStartMenuDrop drop = {4, {300, 200}};
  FrameNotifyRecord dropped = {bar, CONTROL_START_MENU_BAR, GM_START_MENU_NOTIFY_DROPPED, 4,
                               reinterpret_cast<unsigned_ptr>(&drop)};
  Deliver(view, FRAME_MSG_NOTIFY, &dropped);
  const u32 icon = Child(CONTROL_START_MENU_ITEM_FIRST + 4);
  ASSERT_NE(icon, 0u);
  EXPECT_TRUE(GmStartMenuIsItemWindowShown(4));
  FrameNotifyRecord click = {icon, CONTROL_START_MENU_ITEM_FIRST + 4, GM_START_ICON_NOTIFY_CLICKED,
                             0, 0};
  Deliver(view, FRAME_MSG_NOTIFY, &click);
  EXPECT_NE(Child(CONTROL_DIALOG_FIRST + DLG_FRIENDS), 0u);
  Recreate();
  EXPECT_NE(Child(CONTROL_START_MENU_ITEM_FIRST + 4), 0u) << "restored from its preference";
  EXPECT_EQ(Child(CONTROL_START_MENU_ITEM_FIRST + 5), 0u);
}

// The map window is built: start-menu item 9 opens it with its own
// procedure and the map's state, and closes it again.
TEST_F(GmViewTest, StartMenuOpensTheMapWindow) {
  GmContextCreate();
  // An observer's map: the mission layer and the markers, no world map.
  IMissionGetState()->playerFlags = 1u << 4;
  Create();
  GmViewRunStartMenuItem(view, 9);
  const u32 window = Child(CONTROL_DIALOG_FIRST + DLG_MAP_WINDOW);
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(FrameHasClass(window, &GmMapWindowProc));
  ASSERT_NE(GmMapWindowOf(window), nullptr);
  EXPECT_FALSE(GmMapWindowOf(window)->Layers().empty());
  GmViewRunStartMenuItem(view, 9);
  EXPECT_EQ(Child(CONTROL_DIALOG_FIRST + DLG_MAP_WINDOW), 0u);
  FrameDestroy(view);
  view = 0;
  IMissionGetState()->playerFlags = 0;
  GmContextDestroy();
}

// The trade window is built: a trade the partner asked for opens it on
// its prompt, one the player asked for on the offer; the view's questions
// (the partner, whether the offer is open) reach it, and asking to trade
// with the same partner again clicks its View.
TEST_F(GmViewTest, ATradeOpensTheTradeWindowOnItsPromptOrItsOffer) {
  Create();
  constexpr u32 PARTNER = 7;
  u32 prompt[2] = {1, PARTNER};
  FrameBroadcastMessage(UI_MSG_TRADE_OPENED, prompt, nullptr);
  u32 window = Child(CONTROL_DIALOG_FIRST + DLG_TRADE);
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(FrameHasClass(window, &GmTradeProc));
  EXPECT_EQ(GmTradeGetState(window), GM_TRADE_STATE_NONE);
  u32 partner = 0, open = 9;
  FrameSendMessage(window, GM_TRADE_MSG_GET_PARTNER, &partner, nullptr);
  FrameSendMessage(window, GM_TRADE_MSG_IS_OFFER_OPEN, &open, nullptr);
  EXPECT_EQ(partner, PARTNER);
  EXPECT_EQ(open, 0u);
  FrameSendMessage(window, GM_TRADE_MSG_VIEW, nullptr, nullptr);
  EXPECT_EQ(GmTradeGetState(window), GM_TRADE_STATE_COMPOSING);
  FrameDestroy(window);
  u32 offer[2] = {0, PARTNER};
  FrameBroadcastMessage(UI_MSG_TRADE_OPENED, offer, nullptr);
  window = Child(CONTROL_DIALOG_FIRST + DLG_TRADE);
  ASSERT_NE(window, 0u);
  EXPECT_EQ(GmTradeGetState(window), GM_TRADE_STATE_COMPOSING);
  EXPECT_NE(FrameGetChild(window, GM_TRADE_CHILD_CART_PLAYER), 0u);
}

// The friends list is built: start-menu item 4 opens it (logged out of
// the login server: its re-authentication panel) and closes it again.
TEST_F(GmViewTest, StartMenuOpensTheFriendsList) {
  Create();
  GmViewRunStartMenuItem(view, 4);
  const u32 window = Child(CONTROL_DIALOG_FIRST + DLG_FRIENDS);
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(FrameHasClass(window, &GmFriendsListProc));
  EXPECT_NE(FrameGetChild(window, GM_FRIENDS_CHILD_REAUTH), 0u);
  GmViewRunStartMenuItem(view, 4);
  EXPECT_EQ(Child(CONTROL_DIALOG_FIRST + DLG_FRIENDS), 0u);
}

// Unlock notices go to the "UnlockBlurb" queue (child 97), made by the
// first; values past the tables, and a map notice not to be shown, make
// nothing.
TEST_F(GmViewTest, UnlockNoticesQueueAnnouncements) {
  Create();
  struct Case {
    const char* what;
    u32 msgId;
    std::vector<u32> words;
    bool queued;
  };
  const Case cases[] = {
      {"a skill past the table", UI_MSG_SKILL_UNLOCKED, {5000}, false},
      {"a hero past the table", UI_MSG_HERO_UNLOCKED, {900, 0, 0, 0}, false},
      {"a map not to be shown", 0x100000c0, {1, 0}, false},
      {"a map past the table", 0x100000c0, {900, 1}, false},
      {"a skill", UI_MSG_SKILL_UNLOCKED, {2}, true},
      {"a map", 0x100000c0, {1, 1}, true},
      {"an item", UI_MSG_PVP_UNLOCK_ADDED, {3, 1157, 0, 0}, true},
  };
  u32 expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<u32> words = c.words;
    FrameBroadcastMessage(c.msgId, words.data(), nullptr);
    expected += c.queued ? 1 : 0;
    const u32 queue = Child(CONTROL_UNLOCK_BLURB);
    u32 notices = 0;
    for (u32 f = queue ? FrameGetRelative(queue, FRAME_RELATION_FIRST_CHILD, 0) : 0; f;
         f = FrameGetRelative(queue, FRAME_RELATION_NEXT_SIBLING, f))
      notices += FrameHasClass(f, &GmUnlockBlurbEntryProc) ? 1 : 0;
    EXPECT_EQ(notices, expected);
  }
}

// Control messages 70 that reach the vendor windows.
u32& VendorUpdates() {
  static u32 s_updates = 0;
  return s_updates;
}

u32 VendorProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == 70)
    ++VendorUpdates();
  return ChildProc(hdr, msg, param);
}

TEST_F(GmViewTest, ABigVendorStaysBigUntilClosed) {
  GmViewFloatingDialogs()[DLG_VENDOR].proc = &VendorProc;
  GmViewFloatingDialogs()[DLG_VENDOR_NPC].proc = &VendorProc;
  Create();
  VendorUpdates() = 0;
  VnTransaction record = {};
  record.service = 8;
  record.agent = 12;
  record.isNew = 1;
  GmViewOpenVendor(view, &record);
  const u32 vendor = Child(CONTROL_DIALOG_FIRST + DLG_VENDOR);
  ASSERT_NE(vendor, 0u);
  EXPECT_EQ(FrameGetData(vendor), 1u) << "big";
  EXPECT_EQ(VendorUpdates(), 1u);
  // A later record of another kind only refreshes it.
  record.service = 3;
  record.isNew = 0;
  GmViewOpenVendor(view, &record);
  EXPECT_EQ(Child(CONTROL_DIALOG_FIRST + DLG_VENDOR), vendor);
  EXPECT_EQ(FrameGetData(vendor), 1u) << "still big";
  EXPECT_EQ(VendorUpdates(), 2u);
  // A new conversation replaces it, and the NPC kind has a window of its own.
  record.service = 6;
  record.isNew = 1;
  GmViewOpenVendor(view, &record);
  EXPECT_NE(Child(CONTROL_DIALOG_FIRST + DLG_VENDOR_NPC), 0u);
  EXPECT_EQ(GmViewGetState()->vendorAgent, 12u);
  GmViewCloseNpcDialogs(view);
  EXPECT_EQ(Child(CONTROL_DIALOG_FIRST + DLG_VENDOR_NPC), 0u);
}

// Lines the comm client posts, by channel.
std::vector<std::pair<u32, std::u16string>>& ChatLines() {
  static std::vector<std::pair<u32, std::u16string>> s_lines;
  return s_lines;
}

u32 ChatProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_CHAT_TEXT) {
    const auto* line = static_cast<const UiMsgChatText*>(msg);
    ChatLines().emplace_back(line->commType, line->text);
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// An agent's name is coded text as the server gives it. The hero notice
// and the vendor title handed it to the encoder as a literal: a name with a
// literal segment stopped the client on the encoder's check, and a bare
// string id showed as one odd character. Both carry it as a nested coded
// text now: the notice holds the name's words unchanged, and the title
// reads as the name.
TEST_F(GmViewTest, ServerGivenNamesTravelAsCodedTextInTheHeroNoticeAndTheVendorTitle) {
  constexpr u32 HERO = 12;
  // A string file of the words the titles use, language 0, in memory.
  ExeIoTest::CTestIo io;
  io.m_disk[u"/str/en"] = TextStrFileBuild({{3, {u"Unknown"}},
                                            {8, {u"%str1%"}},
                                            {2067, {u"%str1% of %str2%"}},
                                            {2700, {u"%str1%"}},
                                            {5123, {u"Warden"}}},
                                           0, 8192);
  const char16_t* files[] = {u"/str/en"};
  TextSetDownloadFunc(nullptr, 8192);
  TextSetLanguageFiles(0, 1, files);
  TextSetLanguage(0);

  GmViewFloatingDialogs()[DLG_VENDOR].proc = &VendorProc;
  FrameRegisterMessage(FrameCreate(parent, 0, 90, &ChatProc, nullptr, nullptr), UI_MSG_CHAT_TEXT);
  AgentTest::Add(HERO, AGENT_KIND_CHARACTER, CHAR_CLASS_PLAYER + 40, {0, 0, 0});
  IMissionGetState()->mapKind = MISSION_MAP_GAME;
  IItemInventoryCreate(HERO, false);
  CharMsgHeroActive active{};
  active.id = CHARMSG_HERO_ACTIVE;
  active.hero = 3;
  active.agent = HERO;
  active.flag = {INFINITY, INFINITY, 0};
  ASSERT_EQ(ICharMsgDispatch(&active, nullptr), 1);
  struct Case {
    const char* what;
    std::u16string name;
    std::u16string title;
  };
  const Case cases[] = {
      {"a name with a literal segment", TextEncodeParams(2700, 7u, u"Koss Ildar"), u"Koss Ildar"},
      {"a bare string id", TextEncode(5123), u"Warden"},
      {"a name with its guild tag", TextEncodeParams(2067, 7u, u"Koss", 8u, u"Kin"),
       u"Koss of Kin"},
  };
  for (const Case& c : cases) {
    CharMsgAgentName name{};
    name.id = CHARMSG_AGENT_NAME;
    name.agent = HERO;
    std::copy(c.name.begin(), c.name.end(), name.name);
    ASSERT_EQ(ICharMsgDispatch(&name, nullptr), 1) << c.what;

    // The notices: the name's words without its end, as parameter 10.
    ChatLines().clear();
    Create();
    ASSERT_EQ(ChatLines().size(), 2u) << c.what << ": no skills and no weapon";
    std::u16string nested{char16_t(WORD_VALUE_BASE + TEXT_PARAM_CODED1)};
    nested += c.name + char16_t(TERM_INTERMEDIATE);
    for (const auto& [channel, line] : ChatLines()) {
      EXPECT_EQ(channel, 11u) << c.what;
      EXPECT_EQ(line.substr(0, 1 + nested.size()), char16_t(WORD_VALUE_BASE + 1643) + nested)
          << c.what;
      EXPECT_EQ(line[1 + nested.size()], WORD_VALUE_BASE + TEXT_PARAM_CODED1 + 1)
          << c.what << ": the notice's own text is the second parameter";
    }

    VnTransaction record = {};
    record.service = 3;
    record.agent = HERO;
    record.isNew = 1;
    GmViewOpenVendor(view, &record);
    const u32 vendor = Child(CONTROL_DIALOG_FIRST + DLG_VENDOR);
    ASSERT_NE(vendor, 0u) << c.what;
    for (int i = 0; i < 2; ++i) {
      io.RunAll();
      TextUpdate(0);
    }
    EXPECT_EQ(std::u16string(FrameGetTitle(vendor)), c.title) << c.what;
    FrameDestroy(view);
    view = 0;
  }
}

TEST_F(GmViewTest, AnInvalidFrustumIsLoggedAndTheViewReset) {
  Create();
  FrameLayoutPass();
  struct Case {
    float eye[3];
    bool valid;
  };
  const Case cases[] = {
      {{-1000, 0, -500}, true},
      {{-1e9f, 0, -500}, false},  // the far corners leave the world's range
  };
  for (const Case& c : cases) {
    QvLogCapture log;
    const float target[3] = {0, 0, 0};
    GmViewSetCamera(view, c.eye, target, 1.2f);
    const std::vector<std::string> lines = log.Take();
    const bool logged = !lines.empty() && lines[0].find("Invalid frustum:") != std::string::npos;
    EXPECT_EQ(logged, !c.valid) << c.eye[0];
    if (!c.valid) {
      // The header, the field of view, position, target, the field of view
      // again and the eight corners.
      EXPECT_EQ(lines.size(), 13u);
      const GrMatrix* v = GrTransformGetTop(GR_TRANSFORM_VIEW);
      EXPECT_EQ(v->m00, 1.0f);
      EXPECT_EQ(v->m03, 0.0f) << "the view is reset to identity";
    }
  }
}

// ---- walking ----

// Walking runs for the local player from the view's creation; scenes stop
// it and give it back, death's end and a new target release what drove
// the character, and the view's destruction stops it. Observers never walk.
TEST_F(GmViewTest, WalkingFollowsTheViewItsScenesAndTargets) {
  IMissionGetState()->player = 9;
  PrefSetFlag(66, 1);
  Create();
  const GmWalkState* walk = GmWalkGetState();
  EXPECT_EQ(walk->playerId, 9u);
  EXPECT_TRUE(walk->flags & GMWALK_FLAG_DOUBLE_TAP) << "flag preference 66";
  PrefSetFlag(66, 0);
  EXPECT_FALSE(walk->flags & GMWALK_FLAG_DOUBLE_TAP) << "and its change";

  GmViewOnUiMessage(view, UI_MSG_CINEMATIC, nullptr, nullptr);
  EXPECT_EQ(walk->playerId, 0u) << "stopped by the scene";
  GmViewOnUiMessage(view, UI_MSG_CINE_ENDED, nullptr, nullptr);
  EXPECT_EQ(walk->playerId, 9u) << "walking again after it";

  u32 handled = 0;
  GmWalkKeyDown(GMWALK_KEY_FORWARD, &handled);
  GmViewOnUiMessage(view, 0x1000008c, nullptr, nullptr);
  EXPECT_EQ(walk->forward, 0u) << "death's end releases the keys";
  EXPECT_EQ(walk->playerId, 9u);

  GmWalkTakeCommand();
  ASSERT_TRUE(walk->flags & GMWALK_FLAG_COMMANDED);
  GmViewOnUiMessage(view, 0x1000004f, nullptr, nullptr);
  EXPECT_FALSE(walk->flags & GMWALK_FLAG_COMMANDED) << "a new target";

  // Message 0x10000021 walks to its point; a point that is no number is
  // dropped.
  float point[4] = {100.0f, 200.0f, 0, 0};
  GmViewOnUiMessage(view, 0x10000021, point, nullptr);
  EXPECT_EQ(walk->target.x, 100.0f);
  EXPECT_EQ(walk->target.y, 200.0f);
  EXPECT_TRUE(walk->flags & GMWALK_FLAG_COMMANDED);
  point[0] = NAN;
  {
    QvLogCapture log;
    GmViewOnUiMessage(view, 0x10000021, point, nullptr);
  }
  EXPECT_EQ(walk->target.x, 100.0f);

  FrameDestroy(view);
  view = 0;
  EXPECT_EQ(walk->playerId, 0u) << "stopped with the view";
  IMissionGetState()->playerFlags = 1u << 4;
  Create();
  EXPECT_EQ(walk->playerId, 0u) << "an observer";
  IMissionGetState()->playerFlags = 0;
  IMissionGetState()->player = 0;
}

// The view's mouse over a flat map seen from the south: a left press on
// the ground walks there (and starts a hold), with another button it
// presses elsewhere; the pointer moves the hold point; releases clear the
// buttons; message 16 steers; the tick runs walking's update.
TEST_F(GmViewHoverTest, WalkingHearsTheMouseTheSteeringAndTheTick) {
  ASSERT_NE(CamTest::LoadTerrainMap(2, 2, [](u32, u32) { return 0.0f; }), nullptr);
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  GrTransformLookAt(GR_TRANSFORM_VIEW, {500, 0, -1000}, {500, 500, 0}, {0, 0, -1});
  IMissionGetState()->player = 9;
  PrefSetFlag(23, 1);  // click to move on
  Create();
  const GmWalkState* walk = GmWalkGetState();
  auto press = [&](u32 button, u32 held, float x = 0, float y = 0) {
    FrameMouseMsg m = {button, 0, x, y, 1, held, 0};
    Deliver(view, FRAME_MSG_MOUSE_DOWN, &m);
  };
  auto release = [&](u32 button, u32 held) {
    FrameMouseMsg m = {button, 0, 0, 0, 1, held, 0};
    Deliver(view, FRAME_MSG_CLICK, &m);
  };

  press(0, 1);
  EXPECT_EQ(walk->mouse, GMWALK_MOUSE_LEFT);
  EXPECT_NE(walk->holdMs, 0u);
  EXPECT_NEAR(walk->target.x, 500.0f, 1.0f) << "walks to the ground under the press";
  EXPECT_NEAR(walk->target.y, 500.0f, 1.0f);
  MovePointer(0.5f, 0.0f);
  EXPECT_EQ(walk->holdPoint[0], 0.5f);
  release(0, 0);
  EXPECT_EQ(walk->mouse, 0u);
  EXPECT_EQ(walk->holdMs, 0u);

  press(0, 3);
  EXPECT_EQ(walk->mouse, GMWALK_MOUSE_LEFT | GMWALK_MOUSE_BIT2)
      << "with the right button held: elsewhere, and the sideways bit";
  EXPECT_EQ(walk->holdMs, 0u);
  release(0, 2);
  EXPECT_EQ(walk->mouse, GMWALK_MOUSE_BIT2) << "the right button still held";
  release(1, 0);
  EXPECT_EQ(walk->mouse, 0u);
  press(0, 5);
  EXPECT_EQ(walk->mouse, GMWALK_MOUSE_LEFT | GMWALK_MOUSE_BIT1) << "the middle button";
  release(0, 4);
  release(2, 0);
  EXPECT_EQ(walk->mouse, 0u);

  // Click to move switched off: a press on the ground does not walk.
  PrefSetFlag(23, 0);
  press(0, 1);
  EXPECT_EQ(walk->holdMs, 0u);
  release(0, 0);

  float steer[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  Deliver(view, 16, steer);
  EXPECT_EQ(walk->steer[1], 1.0f);
  steer[1] = 0.0f;
  Deliver(view, 16, steer);

  // The tick: the player's character walks by its key; the heading camera
  // follows.
  constexpr u32 OWN = 5;
  AgentTest::Add(OWN, AGENT_KIND_CHARACTER, CHAR_CLASS_PLAYER + 1, {1000, 1000, 0});
  ManagerAddAgent(new AvTest::CTestView(OWN, AV_KIND_CHAR));
  CharMsgPlayer player{};
  player.id = CHARMSG_PLAYER;
  player.player = 9;
  player.agent = OWN;
  ASSERT_EQ(ICharMsgDispatch(&player, nullptr), 1);
  u32 handled = 0;
  GmWalkKeyDown(GMWALK_KEY_FORWARD, &handled);
  FrameTickMsg tick = {0.016f, 0.016f};
  Deliver(view, FRAME_MSG_TICK, &tick);
  EXPECT_TRUE(GmCamIsModeActive(4));
  GmWalkKeyUp(GMWALK_KEY_FORWARD, &handled);
  Deliver(view, FRAME_MSG_TICK, &tick);
  EXPECT_FALSE(GmCamIsModeActive(4));

  // An observer's mouse and tick do not reach walking.
  FrameDestroy(view);
  IMissionGetState()->playerFlags = 1u << 4;
  Create();
  GmWalkStart(9);
  press(0, 1);
  EXPECT_EQ(walk->mouse, 0u);
  GmWalkKeyDown(GMWALK_KEY_FORWARD, &handled);
  Deliver(view, FRAME_MSG_TICK, &tick);
  EXPECT_FALSE(GmCamIsModeActive(4));
  GmWalkStop();
  IMissionGetState()->playerFlags = 0;
  IMissionGetState()->player = 0;
  MapDestroy();
}

}  // namespace

namespace {

// The skill lists' group states follow the points a hero of the player
// spends: the view hands the attribute messages to them.
TEST_F(GmViewTest, AttributeMessagesOpenAndCloseTheSkillListsAttributeGroups) {
  constexpr u32 HERO = 12;
  AgentTest::Add(HERO, AGENT_KIND_CHARACTER, CHAR_CLASS_PLAYER + 40, {0, 0, 0});
  CharMsgHeroActive active{};
  active.id = CHARMSG_HERO_ACTIVE;
  active.hero = 3;
  active.agent = HERO;
  active.flag = {INFINITY, INFINITY, 0};
  ASSERT_EQ(ICharMsgDispatch(&active, nullptr), 1);
  SkillListContextReset();
  Create();
  struct Step {
    u32 base;
    u32 msgId;
    bool open;
  } steps[] = {
      {2, UI_MSG_ATTRIB_CHANGED, true},
      {0, UI_MSG_ATTRIB_REMOVED, false},
  };
  for (const Step& s : steps) {
    CharMsgAttributes a{};
    a.id = CHARMSG_ATTRIBUTES;
    a.agent = HERO;
    a.count = 1;
    a.item[0] = {17, s.base, s.base, 0, 1};
    ASSERT_EQ(ICharMsgDispatch(&a, nullptr), 1);
    if (s.msgId == UI_MSG_ATTRIB_CHANGED) {
      UiMsgAttrib msg = {HERO, CharCliAttribGet(HERO, 17)};
      FrameBroadcastMessage(s.msgId, &msg, nullptr);
    } else {
      UiMsgAgentWord msg = {HERO, 17};
      FrameBroadcastMessage(s.msgId, &msg, nullptr);
    }
    EXPECT_EQ(SkillListContextIsGroupOpen(HERO, GM_CTL_SKILL_LIST_PREF_TYPE_ATTRIBUTES,
                                          SKILL_LIST_SORT_ATTRIBUTE, 17),
              s.open)
        << s.base;
  }
  SkillListContextReset();
}


TEST_F(GmViewTest, StartMenuItem13TogglesThePartyWindowOnAGameMap) {
  Create();
  IMissionGetState()->mapKind = MISSION_MAP_GAME;
  PartyRec party{};
  party.partyId = 3;
  IPartyState()->own = &party;
  GmViewRunStartMenuItem(view, 13);
  EXPECT_NE(Child(CONTROL_PARTY_MAIN), 0u) << "the party window opens";
  GmViewRunStartMenuItem(view, 13);
  EXPECT_EQ(Child(CONTROL_PARTY_MAIN), 0u) << "and closes";
  IPartyState()->own = nullptr;
  GmViewRunStartMenuItem(view, 13);
  EXPECT_EQ(Child(CONTROL_PARTY_MAIN), 0u) << "no party, no window";
}

// A party window made anew (a party formed, the observer's party shown)
// takes the state around it: hidden while the party is hidden, and its
// formation's enter button held while the mission choice is open.
TEST_F(GmViewTest, APartyWindowMadeAnewFollowsThePartyHiddenBitAndTheMissionChoice) {
  Create();
  IMissionGetState()->mapKind = MISSION_MAP_OUTPOST;
  PartyRec party{};
  party.partyId = 3;
  IPartyState()->own = &party;
  GiveDialogWindow(DLG_SELECT_MISSION);
  struct Case {
    bool partyHidden, choiceOpen;
  };
  const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const Case& c : cases) {
    GmViewSetControlHidden(view, CONTROL_PARTY_MAIN, !c.partyHidden, GMVIEW_SHOW_STATE);
    GmViewShowDialog(view, DLG_SELECT_MISSION, c.choiceOpen, nullptr);
    GmViewShowParty(view, false);
    GmViewShowParty(view, true);
    const u32 window = Child(CONTROL_PARTY_MAIN);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(FrameIsShown(window), !c.partyHidden) << c.partyHidden << c.choiceOpen;
    const u32 enter =
        FrameGetChild(FrameGetChild(window, PT_FRAME_CHILD_FORMATION), PT_FORM_CHILD_ENTER);
    ASSERT_NE(enter, 0u);
    EXPECT_EQ(FrameIsEnabled(enter), !c.choiceOpen) << c.partyHidden << c.choiceOpen;
  }
  IPartyState()->own = nullptr;
}

// The character client's summary record makes the summary line, the view's
// child 100 on layer 3; later records go to it.
TEST_F(GmViewTest, TheScoreSummaryRecordMakesTheSummaryLineAndThenUpdatesIt) {
  Create();
  ASSERT_EQ(Child(CONTROL_SCORE_SUMMARY), 0u);
  const std::u16string a = TextEncodeParams(8, TEXT_PARAM_STR1, u"3");
  UiMsgScoreSummary record{1, a.c_str(), 2, a.c_str()};
  GmViewOnUiMessage(view, UI_MSG_SCORE_SUMMARY, &record, nullptr);
  const u32 summary = Child(CONTROL_SCORE_SUMMARY);
  ASSERT_NE(summary, 0u);
  EXPECT_TRUE(FrameHasClass(summary, &ScoreSummaryProc));
  EXPECT_EQ(FrameTestStyles(summary, 0xFFFFFFFF), SCORE_SUMMARY_STYLES);
  EXPECT_EQ(IFrame::FromId(summary)->rel.layer, SCORE_SUMMARY_LAYER);
  EXPECT_NE(FrameGetChild(summary, SCORE_SUMMARY_CHILD_TEXT_A), 0u);
  UiMsgScoreSummary one{0, a.c_str(), 0, nullptr};
  GmViewOnUiMessage(view, UI_MSG_SCORE_SUMMARY, &one, nullptr);
  EXPECT_EQ(Child(CONTROL_SCORE_SUMMARY), summary) << "the same line";
  EXPECT_EQ(FrameGetChild(summary, SCORE_SUMMARY_CHILD_TEXT_A), 0u);
  EXPECT_NE(FrameGetChild(summary, SCORE_SUMMARY_CHILD_TEXT), 0u);
}

}  // namespace
