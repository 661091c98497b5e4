// The game view's frame: creation and destruction, the HUD table, the hide
// mask, the world pass and the scene render, picking, the mouse, drag and
// drop, child notifications, the world map and the customisable controls.
#include "game/ui/uiframequeue.h"
#include "game/ui/game/score/score.h"
#include "game/ui/game/gmhelpguide.h"
#include "game/ui/game/gmperf.h"
#include "game/ui/game/gmperson.h"
#include "game/ui/game/gmstartmenu.h"
#include "game/ui/game/gmview.h"
#include "game/ui/game/party/ptobserved.h"
#include "game/ui/game/gmgoldsplit.h"
#include "game/ui/game/gmitemhelpers.h"
#include "game/ui/game/gmitemsplit.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/event/event.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grpostproc.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlview.h"
#include "engine/sound/sndsound.h"
#include "engine/text/text.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avselect.h"
#include "game/party/cli/partycli.h"
#include "game/ui/game/agenttext/atbase.h"
#include "game/char/charcli.h"
#include "game/chat/chatedit.h"
#include "game/ui/game/gmchat.h"
#include "game/comm/commcli.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/download/download.h"
#include "game/item/cli/itemcli.h"
#include "game/mission/missioncli.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/camera/gmcamera.h"
#include "game/ui/game/compass/compass.h"
#include "game/ui/game/controls/gmeffect.h"
#include "game/ui/uiicon.h"
#include "game/uimsg/uimsg.h"
#include "game/ui/game/gmviewkey.h"
#include "game/ui/game/gmwalk.h"
#include "game/ui/game/gmcoreaction.h"
#include "game/ui/game/gmdmgmonitor.h"
#include "game/ui/game/gmskmonitor.h"
#include "game/ui/game/gmweaponbar.h"
#include "game/ui/game/gmskbar.h"
#include "game/ui/game/gmblurb.h"
#include "game/ui/game/gmcinematic.h"
#include "game/ui/game/gmmissionpanels.h"
#include "game/ui/game/gmnotify.h"
#include "game/ui/uiframequeue.h"
#include "game/ui/game/gmxpbar.h"
#include "game/ui/game/gmagentstatus.h"
#include "game/ui/game/gmviewmsg.h"
#include "game/ui/game/map/gmmapworld.h"
#include "game/ui/controls/uictllink.h"
#include "game/ui/game/controls/gmctlsklistcontext.h"
#include "game/ui/uiclock.h"
#include "game/ui/uidnstat.h"
#include "game/ui/uidistrict.h"
#include "net/cli/netcli.h"

// Named after the file: the library's files compile in batches.
namespace gmview_impl {

GmViewState s_state;
GmViewChildProcs s_childProcs = {&GmMapWorldProc, &GmCinematicEffectsProc, &GmItemSplitProc,
                                 &GmGoldSplitProc};
// The scene render hands the draw lists to post-processing in its own list
// type; kept from frame to frame like the lists themselves.
std::vector<HHandle> s_sceneModels;
std::vector<HHandle> s_sceneOverlays;
bool s_clearScene = false;
u32 s_clearColour = 0;

constexpr u32 MAP_KIND_OUTPOST = 0;
constexpr u32 MAP_KIND_GAME = 1;
constexpr u32 MISSION_NO_CLICK_MOVE = 467;
constexpr u32 TRADE_QUIET_MS = 60000;
constexpr float WORLD_MAP_FADE_SECONDS = 0.3f;
constexpr float ERROR_FADE_SECONDS = 1.5f;
constexpr u32 TIMER_ERROR_FADE = 0;
constexpr u32 TIMER_WORLD_MAP = 1;
constexpr u32 WORLD_MAP_OPENING = 0;
constexpr u32 WORLD_MAP_CLOSED = 1;
constexpr u32 WORLD_MAP_OPEN = 2;
constexpr u32 UI_MSG_GAME_SELECT_ID = 0x100000b1;
constexpr u32 UI_MSG_LEAVE_GAME_ID = 0x1000009b;
constexpr u32 UI_MSG_TRADE_WITH = 0x100001a0;
constexpr u32 UI_MSG_RETURN_TO_LAST_MAP = 0x10000178;
constexpr u32 SELECT_DUE_TO_CLICK = 2;
constexpr u32 SELECT_DBL_CLICK = 1;
constexpr u32 PICK_FILTER = 0x060026DB;
constexpr u32 PICK_FILTER_OBSERVER = 0x040026DB;
constexpr u32 PICK_FILTER_DRAG = 0x02000200;
constexpr u32 PICK_FILTER_DRAG_OBSERVER = 0x200;
constexpr u32 KIND_CHARACTER = 219;
constexpr u32 KIND_GADGET = 512;
constexpr u32 ALLEGIANCE_HOSTILE = 3;
constexpr u32 CURSOR_HOSTILE = 9077;
constexpr u32 CURSOR_AGENT = 9075;
constexpr u32 SOUND_LEAVE = 265626;
constexpr float FRUSTUM_LIMIT = 1000000.0f;

// Flag preferences the view reads.
constexpr u32 PREF_CONTROLLED_VIEW = 17;
constexpr u32 PREF_SINGLE_CLICK = 21;
constexpr u32 PREF_INVERT_PITCH = 22;
constexpr u32 PREF_CLICK_MOVE = 23;
constexpr u32 PREF_OBSERVER_CAMERA = 24;
constexpr u32 PREF_HIGHLIGHT_A = 57;
constexpr u32 PREF_HIGHLIGHT_B = 58;
constexpr u32 PREF_MARKERS = 59;
constexpr u32 PREF_NAMES_A = 89;
constexpr u32 PREF_NAMES_B = 90;
constexpr u32 PREF_WALK_DOUBLE_TAP = 66;

// ---- the HUD table --------------------------------------------------------------

// Control messages sent once after creation.
constexpr u32 CTL_MSG_SET = 70;
constexpr u32 CTL_MSG_SET_AGENT_BAR = 71;

// Procedures of HUD controls whose windows are still to come stay null
// and their rows are skipped; the issue that builds a window fills its row.
GmViewHudRow s_hud[GMVIEW_HUD_ROWS] = {
    {CONTROL_PERF, u"Perf", &GmPerfProc, 0, 0, 8, GMVIEW_HUD_PERF, 0},
    {CONTROL_BUNDLE, u"Bundle", &GmBundleProc, 0, 734, 2, GMVIEW_HUD_PLAYER, 0},
    {CONTROL_CHAT, u"Chat", &GmChatProc, 0, 845, GMVIEW_HUD_NO_LAYER, GMVIEW_HUD_ALWAYS, 0},
    {CONTROL_COMPASS, u"Compass", &CompassFrameProc, 0, 735, -1, GMVIEW_HUD_PLAYER, 0},
    {CONTROL_DAMAGE_MONITOR, u"DamageMonitor", &GmDmgMonitorProc, 0, 51742, 1, GMVIEW_HUD_ALWAYS, 0},
    {CONTROL_CLOCK, u"StClock", &StClockProc, 0x800, 78872, 9, GMVIEW_HUD_ALWAYS, 0},
    {CONTROL_EFFECTS, u"Effects", &GmEffectProc, 0x1000, 737, -2, GMVIEW_HUD_PLAYER, 0},
    {CONTROL_DISTRICT, u"District", &UiCtlDistrictProc, 0x2000, 736, GMVIEW_HUD_NO_LAYER, GMVIEW_HUD_DISTRICT,
     0},
    {CONTROL_DN_STAT, u"DnStat", &DnStatProc, 0, 57883, GMVIEW_HUD_NO_LAYER, GMVIEW_HUD_ALWAYS, 0},
    {CONTROL_LEVEL_PROGRESS, u"LevelProgress", &GmLevelProgressProc, 0, 739, GMVIEW_HUD_NO_LAYER,
     GMVIEW_HUD_PLAYER, 0},
    {CONTROL_MISSION_PROGRESS, u"MissionProgress", &GmMissionProgressProc, 0, 742, GMVIEW_HUD_NO_LAYER,
     GMVIEW_HUD_PLAYER, 0},
    {CONTROL_MISSION_STATUS, u"MissionStatus", &UiPlacementContainerProc, 0, 59866, 4, GMVIEW_HUD_ALWAYS, 0},
    {CONTROL_OBSERVE_AUTO, u"ObserveAuto", nullptr, 0, 743, GMVIEW_HUD_NO_LAYER,
     GMVIEW_HUD_OBSERVER, 0},
    {CONTROL_OBSERVED_PARTIES, u"ObservedPartiesHud", &PtObservedPartiesHudProc, 0, 744, -3,
     GMVIEW_HUD_OBSERVER, 0},
    {CONTROL_NPC_DIALOGUE_1, u"NpcDialogue1", &UiFrameQueueProc, 0, 731, GMVIEW_HUD_NO_LAYER,
     GMVIEW_HUD_PLAYER, 3},
    {CONTROL_NPC_DIALOGUE_2, u"NpcDialogue2", &UiFrameQueueProc, 0, 732, GMVIEW_HUD_NO_LAYER,
     GMVIEW_HUD_PLAYER, 3},
    {CONTROL_BLURB, u"Blurb", &UiFrameQueueProc, 0, 733, GMVIEW_HUD_NO_LAYER, GMVIEW_HUD_ALWAYS, 0},
    {CONTROL_HINT, u"Hint", &UiFrameQueueProc, 0, 741, GMVIEW_HUD_NO_LAYER, GMVIEW_HUD_PLAYER, 2},
    {CONTROL_NOTIFY_TEXT, u"NotifyText", &UiFrameQueueProc, 0, 51771, GMVIEW_HUD_NO_LAYER, GMVIEW_HUD_ALWAYS,
     0},
    {CONTROL_SKILL_BAR, u"SkillBar", &GmSkillBarProc, 0xc000, 745, GMVIEW_HUD_NO_LAYER, GMVIEW_HUD_PLAYER,
     0},
    {CONTROL_SKILL_MONITOR, u"SkillMonitor", &GmSkMonitorProc, 0, 746, 1, GMVIEW_HUD_ALWAYS, 0},
    {CONTROL_SKILL_UPKEEP, u"SkillUpkeep", &GmEffectProc, 0x3000, 748, GMVIEW_HUD_NO_LAYER,
     GMVIEW_HUD_PLAYER, 0},
    {CONTROL_SKILL_WARMUP, u"SkillWarmup", &GmSkWarmupProc, 0, 747, 1, GMVIEW_HUD_PLAYER, 0},
    {CONTROL_STAT_ENERGY, u"StatEnergy", nullptr, 0x92000, 738, 1, GMVIEW_HUD_PLAYER, 0},
    {CONTROL_STAT_HEALTH, u"StatHealth", nullptr, 0xa2000, 740, 1, GMVIEW_HUD_PLAYER, 0},
    {CONTROL_START_MENU_BAR, u"StartMenuBar", &GmStartMenuButtonProc, 0x20, 749, 7, GMVIEW_HUD_ALWAYS, 0},
    {CONTROL_TARGET, u"Target", &GmAgentSelectionProc, 0, 750, GMVIEW_HUD_NO_LAYER, GMVIEW_HUD_ALWAYS, 0},
    {CONTROL_BTN_TRADE, u"BtnTrade", &UiCtlFramedBtnProc, 0x20000, 39368, GMVIEW_HUD_NO_LAYER,
     GMVIEW_HUD_PLAYER, 0},
    {CONTROL_WEAPON_BAR, u"WeaponBar", &GmWeaponBarProc, 0, 752, GMVIEW_HUD_NO_LAYER, GMVIEW_HUD_WEAPON_BAR,
     0},
};

constexpr u32 SKILL_BAR_STYLES_OUTPOST = 0xe000;
constexpr u32 TEXT_TRADE_BUTTON = 1094;
constexpr u32 MISSION_TYPE_NO_HELP = 14;
constexpr u32 TEXT_UNKNOWN_NAME = 3;

// ---- the customisable controls ----------------------------------------------------

constexpr u32 PLAYER_CUSTOMIZE_ROWS = 26;
constexpr u32 OBSERVER_CUSTOMIZE_ROWS = 9;
const u32 s_playerCodes[PLAYER_CUSTOMIZE_ROWS] = {11, 12,  13,  14,  15,  76,  77,  75,  79,
                                                  84, 85,  92,  93,  94,  95,  96,  101, 102,
                                                  103, 104, 110, 108, 109, 111, 112, 113};
const u32 s_playerPrefs[PLAYER_CUSTOMIZE_ROWS] = {3,  4,  7,  8,  6,  10, 11, 12, 29,
                                                  14, 15, 0,  1,  2,  13, 17, 20, 21,
                                                  23, 24, 26, 28, 30, 31, 33, 34};
const u32 s_playerAlways[PLAYER_CUSTOMIZE_ROWS] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0,
                                                   0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
const u32 s_observerCodes[OBSERVER_CUSTOMIZE_ROWS] = {12, 14, 85, 86, 88, 102, 104, 110, 111};
const u32 s_observerPrefs[OBSERVER_CUSTOMIZE_ROWS] = {5, 9, 16, 18, 19, 22, 25, 27, 32};
const u32 s_observerAlways[OBSERVER_CUSTOMIZE_ROWS] = {0, 0, 0, 0, 0, 0, 0, 1, 0};

// ---- small helpers ----------------------------------------------------------------

// The mission's constant record, or null for no mission (877 and above).
const ConstMissionData* MissionRecord(u32 mission) {
  return mission < MISSIONS ? ConstMissionGetData(mission) : nullptr;
}

bool IsObserver() {
  return MissionCliIsObserver();
}

bool InOutpost() {
  return MissionCliGetMap() == MAP_KIND_OUTPOST;
}

bool OnGameMap() {
  return MissionCliGetMap() == MAP_KIND_GAME;
}

bool CinematicRunning() {
  return GmCamIsModeActive(0);
}

bool WorldMapOpen() {
  return (s_state.flags & GMVIEW_FLAG_WORLD_MAP_OPEN) != 0;
}

void SetFlag(u32 flag, bool on) {
  if (on)
    s_state.flags |= flag;
  else
    s_state.flags &= ~flag;
}

u32 Send(u32 frame, u32 childId, u32 msgId, void* msg) {
  const u32 child = FrameGetChild(frame, childId);
  return child ? FrameSendMessage(child, msgId, msg, nullptr) : 0;
}

void FileName(u32 fileId, char16_t name[3]) {
  FileIdToName(fileId, name);
}

void SetCursorFile(u32 frame, u32 fileId) {
  char16_t name[3];
  FileName(fileId, name);
  const u32 hotspot[2] = {0, 0};
  FrameSetCursorFileEx(frame, name, hotspot);
}

// ---- creation ---------------------------------------------------------------------

void ResetState(u32 frame) {
  s_state.flags = 0;
  s_state.vendorAgent = 0;
  s_state.observerPartyFrames = 0;
  s_state.lastTradeTime = TimeGetMs() - TRADE_QUIET_MS;
  s_state.attackHint = 0.0f;
  s_state.hoveredKind = 0;
  s_state.pickCounter = 0;
  s_state.devPreset = -1;
  s_state.devMapDataIndex = 0;
  for (float& v : s_state.cameraPosition)
    v = 0.0f;
  for (float& v : s_state.cameraTarget)
    v = 0.0f;
  s_state.cameraFov = 0.0f;
  s_state.pointer[0] = s_state.pointer[1] = 0.0f;
  for (u32& w : s_state.upgrade)
    w = 0;
  s_state.salvage[0] = s_state.salvage[1] = 0;
  s_state.agentModels.Clear();
  s_state.overlays.Clear();

  AvSelectSetHighlightA(PrefGetFlag(PREF_HIGHLIGHT_A));
  AvSelectSetHighlightB(PrefGetFlag(PREF_HIGHLIGHT_B));
  (void)PREF_CONTROLLED_VIEW;  // the controlled-view setting has no agent-view switch yet
  GmViewUpdateMarkerFilter();
  if (!FrameIsInputEnabled())
    AvHideMarkers();

  for (u8& b : s_state.hideMask)
    b = 0;
  UiIconInitSkillOverlays();

  // The camera starts afresh and follows the controlled character: the
  // character was set before this view existed, so no later change names it
  // (a reset after naming it would leave the camera without one).
  GmCamReset();
  GmCamSetAgent(CharCliAgentGetControlled());
  const bool observer = IsObserver();
  GmCamSetModeActive(7, observer);
  GmCamSetModeActive(8, observer && PrefGetFlag(PREF_OBSERVER_CAMERA));
  GmCamSetModeActive(9, InOutpost());
  if (!observer)
    GmWalkStart(MissionCliGetPlayerId());
  if (observer && !PrefGetFlag(PREF_OBSERVER_CAMERA))
    CharCliSendMsg30(0);
  GmCamSetInvertPitch(PrefGetFlag(PREF_INVERT_PITCH) != 0);
  GmWalkReset();
  GmWalkSetDoubleTap(PrefGetFlag(PREF_WALK_DOUBLE_TAP) != 0);
  SkillListContextInit();

  if (!PrefGetFlag(PREF_CLICK_MOVE))
    s_state.flags |= GMVIEW_FLAG_NO_CLICK_MOVE;
  if (!PrefGetFlag(PREF_SINGLE_CLICK))
    s_state.flags |= GMVIEW_FLAG_NO_SINGLE_CLICK;
  if (OnGameMap() && (MissionCliGetMapFlags() & 0x20000))
    s_state.flags |= GMVIEW_FLAG_REFLECT_AGENTS;
  (void)frame;
}

bool HudRowWanted(const GmViewHudRow& row, bool observer) {
  switch (row.when) {
    case GMVIEW_HUD_ALWAYS:
      return true;
    case GMVIEW_HUD_PLAYER:
      return !observer;
    case GMVIEW_HUD_OBSERVER:
      return observer;
    case GMVIEW_HUD_PERF:
      return ParamGetFlag(PARAM_FLAG_PERF) != 0;
    case GMVIEW_HUD_DISTRICT:
      return !observer && InOutpost() && MissionCliGetDistrict() != 0;
    case GMVIEW_HUD_WEAPON_BAR:
      return !observer && !(OnGameMap() && MissionCliIsMapChapter5());
  }
  return false;
}

void CreateHudControl(u32 frame, const GmViewHudRow& row) {
  if (!row.proc || FrameGetChild(frame, row.childId))
    return;
  u32 styles = row.styles;
  if (row.childId == CONTROL_SKILL_BAR && InOutpost())
    styles = SKILL_BAR_STYLES_OUTPOST;
  void* createParam = nullptr;
  unsigned_ptr word = row.createParam;
  if (row.childId == CONTROL_BTN_TRADE)
    createParam = const_cast<char16_t*>(TextEncode(TEXT_TRADE_BUTTON));
  else if (row.createParam || row.proc == &UiFrameQueueProc)
    createParam = &word;  // a queue's priority, 0 included
  const u32 control = FrameCreate(frame, styles, row.childId, row.proc, createParam, row.name);
  if (!control)
    return;
  if (row.title)
    FrameSetTitle(control, TextEncode(row.title));
  if (row.layer != s32(GMVIEW_HUD_NO_LAYER))
    FrameSetLayer(control, row.layer);
  const u32 agent = CharCliAgentGetControlled();
  switch (row.childId) {
    case CONTROL_EFFECTS:
    case CONTROL_SKILL_UPKEEP:
    case CONTROL_STAT_ENERGY:
    case CONTROL_STAT_HEALTH: {
      u32 a = agent;
      FrameSendMessage(control, CTL_MSG_SET, &a, nullptr);
      break;
    }
    case CONTROL_SKILL_BAR: {
      u32 a = agent;
      FrameSendMessage(control, CTL_MSG_SET_AGENT_BAR, &a, nullptr);
      break;
    }
    case CONTROL_DISTRICT: {
      u32 words[4] = {MissionCliGetMissionId(), NetCliGetTerritory(),
                      MissionCliGetDistrictLanguage(), u32(MissionCliGetDistrict())};
      FrameSendMessage(control, CTL_MSG_SET, words, nullptr);
      break;
    }
    case CONTROL_MISSION_STATUS: {
      // The container's one child: the status panel.
      UiPlacementChild status{0, 0, &GmMissionStatusProc, nullptr};
      FrameSendMessage(control, UI_PLACEMENT_MSG_CREATE_CHILD, &status, nullptr);
      // The panel's score boxes: the character client's boxes of the match.
      if (const u32 panel = FrameGetChild(control, 0))
        FrameCreate(panel, 0, MISSION_STATUS_CHILD_SCORE, &ScoreBoxesProc, nullptr, nullptr);
      break;
    }
    case CONTROL_BLURB: {
      // The queue's one notice: the blurb of the server's notice lines.
      UiPlacementChild blurb{0, 0, &GmBlurbProc, nullptr};
      FrameSendMessage(control, UI_FRAME_QUEUE_MSG_ADD, &blurb, nullptr);
      break;
    }
    case CONTROL_BTN_TRADE:
      // The trade button waits for a tradeable target.
      s_state.hideMask[CONTROL_BTN_TRADE] |= 1u << GMVIEW_SHOW_STATE;
      break;
  }
  if (s_state.hideMask[row.childId])
    FrameShow(control, false);
}

void CreateHud(u32 frame) {
  const bool observer = IsObserver();
  for (const GmViewHudRow& row : s_hud)
    if (HudRowWanted(row, observer))
      CreateHudControl(frame, row);
  // The shortcut icons of the start-menu items, from the last item down.
  for (u32 item = START_MENU_ITEMS; item-- > 0;) {
    const u32 child = CONTROL_START_MENU_ITEM_FIRST + item;
    if (!FrameGetChild(frame, child) && GmStartMenuIsItemShown(item) &&
        GmStartMenuIsItemWindowShown(item))
      GmStartMenuCreateItem(item, frame, child);
  }
}

void RestoreDialogs(u32 frame) {
  const GmFloatingDialog* rows = GmViewFloatingDialogs();
  for (u32 d = 0; d < GMVIEW_FLOATING_DIALOGS; ++d) {
    const GmFloatingDialog& row = rows[d];
    if (!(row.persist & GMVIEW_PERSIST_VISIBLE))
      continue;
    const bool offered = row.startMenuItem < START_MENU_ITEMS
                             ? GmStartMenuIsItemAvailable(row.startMenuItem)
                             : (row.persist & GMVIEW_PERSIST_ALWAYS) != 0;
    if (!offered || row.windowPref >= GMVIEW_NO_WINDOW_PREF)
      continue;
    if (PrefIsWindowVisible(row.windowPref))
      GmViewShowDialog(frame, d, true, nullptr);
  }
}

const char16_t* HeroName(const CharActiveHero& hero) {
  return CharCliAgentGetName(hero.agent);
}

// A hero notice: text 1643 {hero name, {text with the key's text}} on chat
// channel 11, both parameters coded text.
void PostHeroNotice(const CharActiveHero& hero, u32 textId, u32 keyAction, bool withCount,
                    u32 count) {
  u32 index = 0, osKey = 0;
  const u32 key = FrameFindKeyRemap(keyAction, &index, &osKey) ? osKey : keyAction;
  const char16_t* keyText = ConstKeyGetText(key);
  const std::u16string keyCoded = keyText ? keyText : u"";
  std::u16string inner;
  if (withCount)
    inner = TextEncodeParams(textId, TEXT_PARAM_NUM1, count, TEXT_PARAM_CODED1, keyCoded.c_str());
  else
    inner = TextEncodeParams(textId, TEXT_PARAM_CODED1, keyCoded.c_str());
  const char16_t* name = HeroName(hero);
  const std::u16string nameCoded = name ? name : TextEncode(TEXT_UNKNOWN_NAME);
  const std::u16string notice = TextEncodeParams(1643, TEXT_PARAM_CODED1, nameCoded.c_str(),
                                                 TEXT_PARAM_CODED1 + 1, inner.c_str());
  CommCliPostText(11, notice.c_str());
}

void NotifyHeroes() {
  const bool gameMap = OnGameMap();
  u32 it = 0;
  while (const CharActiveHero* hero = CharCliHeroEnumActive(&it)) {
    GmViewNotifyHeroAttributes(0, hero->agent);
    if (gameMap) {
      bool empty = true;
      for (u32 slot = 8; slot-- > 0;) {
        u32 skill = 0, copy = 0;
        CharCliSkillBarGetSlot(hero->agent, slot, &skill, &copy);
        if (skill) {
          empty = false;
          break;
        }
      }
      if (empty)
        PostHeroNotice(*hero, 56560, 143, false, 0);
      u32 visible = 0;
      if (!ItemCliGetEquippedItem(hero->agent, 0, &visible))
        PostHeroNotice(*hero, 56561, 139, false, 0);
    }
    if (hero->hero == 16 && (MissionCliGetMapFlags() & 0x40000)) {
      const std::u16string inner(TextEncode(82779));
      CommCliPostText(10, TextEncodeParams(82876, TEXT_PARAM_CODED1, inner.c_str()));
    }
  }
}

void OnCreate(u32 frame, const u32* connectFlags) {
  const u32 mission = MissionCliGetMissionId();
  const ConstMissionData* record = MissionRecord(mission);
  ChatEditEnable();
  FrameSetStateBit4000(frame, nullptr);
  ResetState(frame);
  ASSERTMSG(!FrameGetChild(frame, CONTROL_PARTY_MAIN), "!FrameGetChild(frame, CONTROL_PARTY_MAIN)");

  AtInitialize();
  CreateHud(frame);
  RestoreDialogs(frame);
  FrameSetForm(frame, u"GmView");
  GmViewCustomizeTable table;
  GmViewGetCustomizeTable(frame, &table);
  for (u32 i = 0; i < table.codeCount; ++i)
    GmViewApplyCustomize(frame, i);
  GmViewHookBindKeys(frame);
  GmViewHookRegisterMessages(frame);
  // The core actions give selections their default world action and do it.
  static const GmViewCoreActions s_coreActionHooks = {&GmCoreActionGetDefault,
                                                      &GmCoreActionDoWorld};
  GmViewSetCoreActions(&s_coreActionHooks);
  for (u32 id : {FRAME_MSG_UPDATE, FRAME_MSG_TICK, FRAME_MSG_KEY_REMAP, FRAME_MSG_PRE_RENDER,
                 FRAME_MSG_RENDER})
    FrameRegisterMessage(frame, id);
  FrameSetMouseFlags(frame, 47, 0);

  if (record && record->type == 4)
    s_state.flags |= GMVIEW_FLAG_TITLE_AFTER_GUILD;
  u32 effectsStyles = 0x80;
  if (connectFlags && (*connectFlags & GMVIEW_CREATE_IN_CINEMATIC)) {
    s_state.flags |= GMVIEW_FLAG_OPENED_IN_CINEMATIC | GMVIEW_FLAG_TITLE_AFTER_CINEMATIC;
    GmViewSetShowType(frame, GMVIEW_SHOW_CINEMATIC, false);
    effectsStyles = 0x1080;
  } else {
    s_state.flags &= ~GMVIEW_FLAG_TITLE_AFTER_CINEMATIC;
    // The match score frame comes with its window; the flag records that
    // its turn has passed.
    s_state.flags |= GMVIEW_FLAG_MATCH_CREATED;
  }
  if (PrefGetFlag(PREF_NAMES_A))
    s_state.flags |= GMVIEW_FLAG_NAMES_A;
  if (PrefGetFlag(PREF_NAMES_B))
    s_state.flags |= GMVIEW_FLAG_NAMES_B;
  GmViewHookUpdateNameFilter();
  if (s_childProcs.cinematicEffects)
    if (const u32 effects = FrameCreate(frame, effectsStyles, CONTROL_CINEMATIC_EFFECTS,
                                        s_childProcs.cinematicEffects, nullptr, nullptr))
      FrameSetLayer(effects, 5);
  NotifyHeroes();
  if (!(s_state.flags & (GMVIEW_FLAG_TITLE_AFTER_CINEMATIC | GMVIEW_FLAG_TITLE_AFTER_GUILD)))
    GmLabelGetMapTitle(frame, CONTROL_LABEL);
  // The help guide remembers the map among the places visited.
  if (record && record->type != MISSION_TYPE_NO_HELP)
    HelpGuideRecordMission(mission, OnGameMap() ? 1 : 0);
}

void OnDestroy(u32 frame) {
  if (!IsObserver()) {
    char16_t name[3];
    FileName(SOUND_LEAVE, name);
    SndPlay(name, 0x41);
  }
  ChatEditDisable();
  GmWalkStop();
  AtShutdown();
  GmCamReset();
  UiIconShutdown();
  u32 leave[2] = {0, 0};
  FrameBroadcastMessage(UI_MSG_LEAVE_GAME_ID, leave, nullptr);
  s_state.screenSize[0] = s_state.screenSize[1] = 0;
  (void)frame;
}

// ---- the camera and the world ---------------------------------------------------------

bool CameraDiffers() {
  for (u32 i = 0; i < 3; ++i)
    if (s_state.cameraPosition[i] != s_state.cameraTarget[i])
      return true;
  return false;
}

void OnUpdate(u32 frame, const FrameUpdateMsg* update) {
  const float elapsed = update ? update->smoothed : 0.0f;
  DownloadUpdate();
  TextUpdate(u32(std::lround(elapsed * 1000.0f)));
  TextFreeScratchBuffers();
  NetCliSetMsgQueueFlushMs(MissionCliConfigGetValue(u"MsgQueueFlushMs", 16));
  GmCamUpdate(elapsed, s_state.cameraPosition, s_state.cameraTarget, &s_state.cameraFov);
  if (CameraDiffers() && s_state.cameraFov != 0.0f)
    GmViewSetCamera(frame, s_state.cameraPosition, s_state.cameraTarget, s_state.cameraFov);
  const Coord3f eye{s_state.cameraPosition[0], s_state.cameraPosition[1],
                    s_state.cameraPosition[2]};
  const Coord3f target{s_state.cameraTarget[0], s_state.cameraTarget[1], s_state.cameraTarget[2]};
  if (AvIsStarted())
    AvSetCamera(eye, target);
  AtAvoidUpdate();
  PersonUpdate(elapsed);
}

// The agent under the pointer; the hover target follows it only while the
// pointer has moved and no window forces the hover.
u32 Pick() {
  const bool observer = IsObserver();
  u32 hovered = 0;
  if (s_state.flags & GMVIEW_FLAG_POINTER_OVER) {
    u32 filter = observer ? PICK_FILTER_OBSERVER : PICK_FILTER;
    if (s_state.flags & GMVIEW_FLAG_DRAG_OVER)
      filter = observer ? PICK_FILTER_DRAG_OBSERVER : PICK_FILTER_DRAG;
    hovered = AvPickAgentAtPoint(filter, s_state.pointer);
  }
  if ((s_state.flags & (GMVIEW_FLAG_POINTER_MOVED | GMVIEW_FLAG_HOVER_FORCED)) ==
          GMVIEW_FLAG_POINTER_MOVED &&
      !FrameIsMouseButtonDown(0) && !FrameIsMouseButtonDown(1) && !FrameIsMouseButtonDown(2))
    AvSelectSetHover(hovered);
  return hovered;
}

void ChooseCursor(u32 frame, u32 hovered) {
  const u32 kind = hovered ? AvGetKind(hovered) : 0;
  if (kind == s_state.hoveredKind)
    return;
  if (kind == 0)
    FrameClearCursor(frame);
  else if (kind == KIND_CHARACTER && CharCliAgentGetAllegiance(hovered) == ALLEGIANCE_HOSTILE)
    SetCursorFile(frame, CURSOR_HOSTILE);
  else
    SetCursorFile(frame, CURSOR_AGENT);
  s_state.hoveredKind = kind;
}

void RenderWorld(u32 frame, float elapsed) {
  const bool map = MapIsCreated();
  ModelUpdateAll(elapsed);
  const Coord3f eye{s_state.cameraPosition[0], s_state.cameraPosition[1],
                    s_state.cameraPosition[2]};
  const Coord3f target{s_state.cameraTarget[0], s_state.cameraTarget[1], s_state.cameraTarget[2]};
  const Coord3f up{0.0f, 0.0f, -1.0f};
  Coord3f dir{target.x - eye.x, target.y - eye.y, target.z - eye.z};
  if (map)
    MapUpdate(elapsed, eye, target, up, &dir);
  ModelSetView(eye.x, eye.y, eye.z, dir.x, dir.y, dir.z);

  s_state.agentModels.Clear();
  s_state.overlays.Clear();
  if (AvIsStarted()) {
    int first = 0, count = 0;
    AvCollectRender(elapsed, &s_state.agentModels, &first, &count);
  }

  if (CinematicRunning()) {
    FrameClearCursor(frame);
    s_state.hoveredKind = 0;
  } else if ((s_state.pickCounter++ & 3) == 0 && AvIsStarted()) {
    ChooseCursor(frame, Pick());
  }

  if (!map)
    return;
  const u32 agentCount = s_state.agentModels.Count();
  const bool reflectAgents = (s_state.flags & GMVIEW_FLAG_REFLECT_AGENTS) != 0;
  MapRenderReflection(elapsed, reflectAgents ? agentCount : 0,
                      reflectAgents && agentCount ? s_state.agentModels.Ptr() : nullptr);
  ModelPushView();
  s_clearScene = false;
  s_clearColour = 0;
  const bool reflection =
      MapRender(elapsed, &s_state.agentModels, nullptr, &s_clearScene, &s_clearColour);
  ModelPopView();
  SetFlag(GMVIEW_FLAG_REFLECTION, reflection);
  GrDeviceFlush(nullptr);
}

void RenderScene() {
  if (((s_state.flags & GMVIEW_FLAG_WORLD_MAP_OPEN) && !s_state.hideMask[CONTROL_WORLD_MAP]) ||
      (s_state.flags & GMVIEW_FLAG_OPENED_IN_CINEMATIC))
    return;
  if (!GrDeviceExists())
    return;
  s_sceneModels.assign(s_state.agentModels.Ptr(),
                       s_state.agentModels.Ptr() + s_state.agentModels.Count());
  s_sceneOverlays.assign(s_state.overlays.Ptr(), s_state.overlays.Ptr() + s_state.overlays.Count());
  PostProcRenderScene(&s_sceneModels, &s_sceneOverlays, s_clearScene ? 1 : 0,
                      s_clearScene ? s_clearColour : 0xFF000000u);
}

// ---- input ------------------------------------------------------------------------------

void OnPointerMoved(const float point[2], bool over) {
  if (point[0] != s_state.pointer[0] || point[1] != s_state.pointer[1]) {
    s_state.pointer[0] = point[0];
    s_state.pointer[1] = point[1];
    s_state.flags |= GMVIEW_FLAG_POINTER_MOVED;
  }
  SetFlag(GMVIEW_FLAG_POINTER_OVER, over);
  s_state.flags &= ~GMVIEW_FLAG_DRAG_OVER;
  if (!IsObserver())
    GmWalkMouseMove(point);
}

// Walking's mouse bits from the held buttons (1 left, 2 right, 4 middle):
// the right button is its sideways button (bit 2), the middle one bit 1.
u32 WalkButtons(u32 held) {
  return ((held & 2) ? GMWALK_MOUSE_BIT2 : 0u) | ((held & 4) ? GMWALK_MOUSE_BIT1 : 0u);
}

void OnMouseDown(u32 frame, const FrameMouseMsg* m) {
  if (WorldMapOpen() || CinematicRunning())
    return;
  const bool observer = IsObserver();
  if (m->button == 1) {
    if (!(m->buttonState & 4)) {
      GmCamSetModeActive(5, true);
      FramePostButtonState(1);
    }
  } else if (m->button == 2) {
    if (!(m->buttonState & 2)) {
      GmCamSetModeActive(5, true);
      FramePostButtonState(2);
    }
  } else if (m->button == 0) {
    const float point[2] = {m->x, m->y};
    if (m->buttonState == 1 && std::isfinite(m->x) && std::isfinite(m->y)) {
      GmViewCloseNpcDialogs(frame);
      FrameSetFocus(0);
      if (m->modifiers == 7 && MissionCliIsPlayerFlag2()) {
        const u32 agent = AvPickAgentAtPoint(KIND_CHARACTER, point);
        if (agent && AvValidate(agent))
          GmCamSetAgent(agent);
      } else {
        const u32 agent =
            AvPickAgentAtPoint(observer ? PICK_FILTER_OBSERVER : PICK_FILTER, point);
        if (agent && AvValidate(agent)) {
          u32 select[2] = {SELECT_DUE_TO_CLICK | (m->doubleClick & 1 ? SELECT_DBL_CLICK : 0),
                           agent};
          FrameBroadcastMessage(UI_MSG_GAME_SELECT_ID, select, nullptr);
        } else if (!observer &&
                   !(s_state.flags & (GMVIEW_FLAG_TARGET_CALL | GMVIEW_FLAG_NO_CLICK_MOVE)) &&
                   MissionCliGetMissionId() != MISSION_NO_CLICK_MOVE) {
          GmCamNoteSelect();
          GmWalkMousePress(point);
        }
      }
    } else if (!observer) {
      GmViewCloseNpcDialogs(frame);
      GmWalkMousePressElsewhere();
    }
  }
  if (!observer)
    GmWalkMouseButtons(WalkButtons(m->buttonState), true);
}

void OnDragQuery(const FrameDragMsg* d) {
  if (!d->acceptWord)
    return;
  const bool dropAllowed = OnGameMap() && !CinematicRunning();
  const u32 thing = d->data ? *static_cast<const u32*>(d->data) : 0;
  switch (d->kind) {
    case 0:
      *d->acceptWord = 1;
      break;
    case 3:
      *d->acceptWord = dropAllowed ? 5 : 0;
      break;
    case 5: {
      const ItemCliData* data = ItemCliValidate(thing) ? ItemCliGetData(thing) : nullptr;
      *d->acceptWord = dropAllowed && data && !(data->flags & 0x100) ? 5 : 0;
      break;
    }
    case 6: {
      u32 bag = 0, count = 0;
      if (ItemCliValidate(thing))
        ItemCliGetBagContents(thing, &bag, &count);
      *d->acceptWord = dropAllowed && bag && !count ? 5 : 0;
      break;
    }
    case 7:
      *d->acceptWord = 5;
      break;
    case 8:
      if (InOutpost() && d->data && static_cast<const u32*>(d->data)[2] != 8)
        *d->acceptWord = 5;
      break;
    case 9:
    case 10:
      *d->acceptWord = s32(d->kind);
      break;
    case 15: {
      const float point[2] = {d->x, d->y};
      OnPointerMoved(point, true);
      s_state.flags |= GMVIEW_FLAG_POINTER_OVER | GMVIEW_FLAG_DRAG_OVER;
      const u32 hovered = AvSelectGetHover();
      if (hovered && AvValidate(hovered))
        *d->acceptWord = AvGetKind(hovered) == KIND_GADGET ? 15 : 0;
      break;
    }
  }
}

void OnDrop(u32 frame, const FrameDragMsg* d) {
  const s32 accept = d->acceptWord ? *d->acceptWord : d->accept;
  const u32 thing = d->data ? *static_cast<const u32*>(d->data) : 0;
  switch (d->kind) {
    case 0:
      if (accept == 1)
        Send(frame, CONTROL_COMPASS, 70, const_cast<FrameDragMsg*>(d));
      break;
    case 3:
      if (accept == 5) {
        if (ItemCliGetGold() > 1) {
          if (s_childProcs.goldAmount && !FrameGetChild(frame, CONTROL_GOLD_AMOUNT)) {
            u32 texts[2] = {809, 808};
            if (const u32 amount = FrameCreate(frame, 0, CONTROL_GOLD_AMOUNT,
                                               s_childProcs.goldAmount, texts, nullptr))
              FrameAddClass(amount, &UiCtlDlgProc, 0);
          }
        } else {
          CharCliSendMsg45(1);
        }
      }
      break;
    case 5:
    case 6:
      if (accept == 5)
        GmViewDropItem(frame, thing);
      break;
    case 15:
      if (accept == 15) {
        const u32 hovered = AvSelectGetHover();
        if (hovered && AvValidate(hovered))
          CharCliSendMsg80(hovered, thing);
      }
      break;
  }
}

// ---- notifications -------------------------------------------------------------------

void OnNotify(u32 frame, const FrameNotifyRecord* n) {
  const u32 child = n->childId;
  if (child >= CONTROL_DIALOG_FIRST && child <= CONTROL_DIALOG_LAST) {
    GmViewOnDialogNotify(frame, child - CONTROL_DIALOG_FIRST, n);
    return;
  }
  if (child >= CONTROL_START_MENU_ITEM_FIRST && child <= CONTROL_START_MENU_ITEM_LAST) {
    const u32 item = child - CONTROL_START_MENU_ITEM_FIRST;
    if (n->notifyId == GM_START_ICON_NOTIFY_CLICKED) {
      GmViewRunStartMenuItem(frame, item);
    } else if (n->notifyId == GM_START_ICON_NOTIFY_MOVED && n->param) {
      // The icon is made again where it was dropped (the drop's record
      // lives in the icon's message, so it is copied first).
      const GmStartMenuDrop drop = *reinterpret_cast<const GmStartMenuDrop*>(n->param);
      GmStartMenuCreateItemButton(item, frame, child, drop.point);
    }
    return;
  }
  switch (child) {
    case CONTROL_LEVEL_PROGRESS:
      if (n->notifyId == 6)
        GmViewShowDialog(frame, DLG_DECK_BUILDER, true, nullptr);
      break;
    case CONTROL_RETURN_CONFIRM:
      if (n->notifyId == 11)
        FrameBroadcastMessage(UI_MSG_RETURN_TO_LAST_MAP, nullptr, nullptr);
      break;
    case CONTROL_PARTY_MAIN:
      if (n->notifyId == 8) {
        ASSERTMSG(n->childId != CONTROL_PARTY_SPAWNED, "param.controlId != CONTROL_PARTY_SPAWNED");
        GmViewShowDialog(frame, DLG_SELECT_MISSION, true, reinterpret_cast<void*>(n->param));
      }
      break;
    case CONTROL_DROP_CONFIRM:
      if (n->notifyId == 11) {
        const u32 item = u32(FrameGetData(n->frameId));
        if (ItemCliValidate(item))
          CharCliSendMsg42(item);
      }
      break;
    case CONTROL_NOTIFY_TEXT:
      if (n->notifyId == 11)
        EventPumpStop();
      break;
    case CONTROL_SALVAGE_CONFIRM:
      if (n->notifyId == 11)
        ItemCliSalvageDone();
      else if (n->notifyId == 9)
        ItemCliSalvageCancel();
      break;
    case CONTROL_SALVAGE_START:
      if (n->notifyId == 11)
        ItemCliSalvageStart();
      else if (n->notifyId == 9)
        ItemCliSalvageCancel();
      break;
    case CONTROL_GOLD_AMOUNT:
      if (n->notifyId == 6) {
        ASSERTMSG(n->param, "param.notifyData");
        if (n->param)
          CharCliSendMsg45(*reinterpret_cast<const u32*>(n->param));
      }
      break;
    case CONTROL_SPLIT_STACK:
      if (n->notifyId == 6 && n->param) {
        const u32* pair = reinterpret_cast<const u32*>(n->param);
        if (ItemCliValidate(pair[0]))
          CharCliSendMsg42Pair(pair[0], pair[1]);
      }
      break;
    case CONTROL_SPLIT_TO_BAG:
      if (n->notifyId == 6 && n->param) {
        const u32* pair = reinterpret_cast<const u32*>(n->param);
        u32 place[2] = {ITEM_BAG_SLOTS, 0};
        FrameSendMessage(n->frameId, 70, nullptr, place);
        if (ItemCliValidate(pair[0]) && pair[1] && place[0] < ITEM_BAG_SLOTS)
          GmItemMoveToBag(pair[0], pair[1], place[0], place[1]);
      }
      break;
    case CONTROL_START_MENU_BAR:
      if (n->notifyId == GM_START_MENU_NOTIFY_CHOSEN) {
        GmViewRunStartMenuItem(frame, n->value);
      } else if (n->notifyId == GM_START_MENU_NOTIFY_DROPPED && n->param) {
        const GmStartMenuDrop drop = *reinterpret_cast<const GmStartMenuDrop*>(n->param);
        if (drop.item < START_MENU_ITEMS)
          GmStartMenuCreateItemButton(drop.item, frame, CONTROL_START_MENU_ITEM_FIRST + drop.item,
                                      drop.point);
      }
      break;
    case CONTROL_BTN_TRADE:
      if (n->notifyId == 6) {
        u32 target = AvSelectGetTarget();
        FrameBroadcastMessage(UI_MSG_TRADE_WITH, &target, nullptr);
      }
      break;
    case CONTROL_WORLD_MAP:
      if (n->notifyId == 6)
        GmViewShowWorldMap(frame, false);
      break;
  }
}

void OnLayout(u32 frame, const FrameLayoutMsg* l) {
  if (const u32 summary = FrameGetChild(frame, CONTROL_SCORE_SUMMARY)) {
    float dims[2];
    const float avail[2] = {l->width * 0.4f, l->height};
    FrameMeasure(dims, summary, avail);
    FrameSetSize(summary, dims);
    const float below = (s_state.flags & GMVIEW_FLAG_OPENED_IN_CINEMATIC) ? 195.0f : 95.0f;
    const float pos[2] = {(l->width - dims[0]) * 0.5f, l->height - below - dims[1]};
    FrameSetPos(summary, pos);
  }
  FrameSetForm(frame, GrDeviceExists() && GrDeviceGetMode(nullptr) != 0 ? u"GmView-Windowed"
                                                                        : u"GmView-FullScreen");
  s_state.screenSize[0] = u32(l->width);
  s_state.screenSize[1] = u32(l->height);
}

void OnTimer(u32 frame, const FrameTimerMsg* t) {
  if (t->timerId == TIMER_ERROR_FADE) {
    if (const u32 error = FrameGetChild(frame, CONTROL_ERROR_TEXT))
      FrameFadeOpacity(error, 1.0f, 0.0f, ERROR_FADE_SECONDS, FRAME_FADE_DESTROY);
  } else if (t->timerId == TIMER_WORLD_MAP) {
    FrameKillTimer(frame, TIMER_WORLD_MAP);
    if (const u32 map = FrameGetChild(frame, CONTROL_WORLD_MAP)) {
      FrameSetData(map, WORLD_MAP_OPEN);
      s_state.flags |= GMVIEW_FLAG_WORLD_MAP_OPEN;
      GmViewSetShowType(frame, GMVIEW_SHOW_WORLD_MAP, false);
    }
  }
}

void OnTick(const FrameTickMsg* t) {
  const float elapsed = t ? t->smoothed : 0.0f;
  if (!IsObserver())
    GmWalkUpdate(elapsed);
  if (AvIsStarted())
    AvUpdate(elapsed);
  MissionCliAdvanceProgressFades(t ? t->raw : 0.0f);
  s_state.attackHint = std::fmax(0.0f, s_state.attackHint - elapsed);
}

}  // namespace gmview_impl

// ---- the state ------------------------------------------------------------------------

GmViewState* GmViewGetState() {
  using namespace gmview_impl;
  return &s_state;
}

void GmViewGetScreenSize(u32 out[2]) {
  using namespace gmview_impl;
  out[0] = s_state.screenSize[0];
  out[1] = s_state.screenSize[1];
}

GmViewHudRow* GmViewHudTable() {
  using namespace gmview_impl;
  return s_hud;
}

GmViewChildProcs* GmViewGetChildProcs() {
  using namespace gmview_impl;
  return &s_childProcs;
}

// ---- hide mask ------------------------------------------------------------------------

u32 GmViewSetControlHidden(u32 frame, u32 controlCode, bool shown, u32 showType) {
  using namespace gmview_impl;
  ASSERTMSG(controlCode < CONTROL_DIRECTLY_MAPPED_TERM, "controlCode < CONTROL_DIRECTLY_MAPPED_TERM");
  ASSERTMSG(showType < SHOW_TYPES, "showType < SHOW_TYPES");
  if (controlCode >= CONTROL_DIRECTLY_MAPPED_TERM || showType >= SHOW_TYPES)
    return 0;
  u8& byte = s_state.hideMask[controlCode];
  if (shown)
    byte &= u8(~(1u << showType));
  else
    byte |= u8(1u << showType);
  const u32 control = frame ? FrameGetChild(frame, controlCode) : 0;
  return control ? FrameShow(control, byte == 0) : 0;
}

void GmViewSetShowType(u32 frame, u32 showType, bool shown) {
  using namespace gmview_impl;
  u32 first = GMVIEW_WORLD_MAP_HIDE_FIRST, last = GMVIEW_WORLD_MAP_HIDE_LAST;
  switch (showType) {
    case GMVIEW_SHOW_CINEMATIC:
      first = GMVIEW_CINEMATIC_HIDE_FIRST;
      last = GMVIEW_CINEMATIC_HIDE_LAST;
      break;
    case GMVIEW_SHOW_WORLD_MAP:
      break;
    default:
      ASSERTMSG(false, "No valid case for switch variable '\"\"'");
      showType = GMVIEW_SHOW_WORLD_MAP;
      break;
  }
  for (u32 code = first; code <= last; ++code)
    GmViewSetControlHidden(frame, code, shown, showType);
  if (IsObserver() && frame) {
    const bool partyShown = !(s_state.hideMask[CONTROL_PARTY_MAIN] & 1);
    for (u32 f = FrameGetRelative(frame, FRAME_RELATION_FIRST_CHILD, 0); f;
         f = FrameGetRelative(frame, FRAME_RELATION_NEXT_SIBLING, f))
      if (FrameGetChildId(f) == CONTROL_PARTY_SPAWNED)
        FrameShow(f, partyShown);
  }
}

u32 GmViewChildCode(u32 rangeBegin, u32 value) {
  const u32 code = rangeBegin + value;
  ASSERTMSG(code >= rangeBegin && code < rangeBegin + GMVIEW_RANGE_SIZE,
            "code >= rangeBegin && code < rangeBegin + 0x01000000");
  return code;
}

u32 GmViewChildCodeFor(u32 rangeBegin, u32 value) {
  if (value >= GMVIEW_RANGE_SIZE || rangeBegin > ~0u - GMVIEW_RANGE_SIZE) {
    LogPrintfAnsi(2, "Game view: value %u does not fit child range 0x%08x; dropped", value,
                  rangeBegin);
    return 0;
  }
  return rangeBegin + value;
}

// ---- camera ---------------------------------------------------------------------------

void GmViewSetCamera(u32 frame, const float position[3], const float target[3], float fov) {
  using namespace gmview_impl;
  const Coord3f eye{position[0], position[1], position[2]};
  const Coord3f at{target[0], target[1], target[2]};
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  GrTransformLookAt(GR_TRANSFORM_VIEW, eye, at, Coord3f{0.0f, 0.0f, -1.0f});
  ASSERTMSG(fov != 0.0f, "fov != 0.0f");
  if (fov == 0.0f)
    return;
  const u32 aspect = CinematicRunning() || ParamGetFlag(PARAM_FLAG_OLDFOV) ? 0 : 2;
  // The projection is multiplied onto the slot: start from identity, as the
  // camera is set again before every message.
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  FrameSetProjection(frame, fov, 48000.0f, aspect);
  Coord3f corners[8];
  bool valid = true;
  for (u32 i = 0; i < 8; ++i) {
    const float x = (i & 1) ? 1.0f : -1.0f;
    const float y = (i & 2) ? 1.0f : -1.0f;
    GrTransformUnprojectPoint(&corners[i], x, y, (i & 4) != 0);
    for (float v : {corners[i].x, corners[i].y, corners[i].z})
      if (!(v >= -FRUSTUM_LIMIT && v <= FRUSTUM_LIMIT))
        valid = false;
  }
  if (valid)
    return;
  LogPrintfAnsi(2, "Invalid frustum:");
  LogPrintfAnsi(2, "Fov = %f", double(fov));
  LogPrintfAnsi(2, "Position = %f, %f, %f", double(position[0]), double(position[1]),
         double(position[2]));
  LogPrintfAnsi(2, "Target = %f, %f, %f", double(target[0]), double(target[1]), double(target[2]));
  LogPrintfAnsi(2, "Fov = %f", double(fov));
  for (u32 i = 0; i < 8; ++i)
    LogPrintfAnsi(2, "Point %u: %f, %f, %f", i, double(corners[i].x), double(corners[i].y),
           double(corners[i].z));
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
}

// ---- window preferences -----------------------------------------------------------------

void GmViewApplyWindowPref(u32 frame, bool keepWidth, bool keepHeight, u32 windowPref) {
  PrefWindow record = {};
  PrefGetWindow(windowPref, &record);
  FramePlacement placement;
  PrefWindowToFrame(record, &placement);
  FrameSetPlacement(frame, &placement);
  if (!keepWidth)
    FrameSetWidth(frame, 0.0f);
  if (!keepHeight)
    FrameSetHeight(frame, 0.0f);
}

void GmViewSaveWindowPref(u32 frame, u32 windowPref) {
  FramePlacement placement;
  FrameGetPosition(frame, &placement);
  PrefWindow record = {};
  PrefWindowFromFrame(windowPref, placement, &record);
  PrefSetWindow(windowPref, record);
}

void GmViewGetCustomizeTable(u32 frame, GmViewCustomizeTable* out) {
  using namespace gmview_impl;
  const bool observer = IsObserver();
  out->frame = frame;
  out->codeCount = observer ? OBSERVER_CUSTOMIZE_ROWS : PLAYER_CUSTOMIZE_ROWS;
  out->controlCodes = observer ? s_observerCodes : s_playerCodes;
  out->alwaysShown = observer ? s_observerAlways : s_playerAlways;
  out->windowPrefs = observer ? s_observerPrefs : s_playerPrefs;
  out->firstFreeChild = CONTROL_CUSTOMIZE_FIRST_FREE;
}

void GmViewApplyCustomize(u32 frame, u32 index) {
  GmViewCustomizeTable create;
  GmViewGetCustomizeTable(frame, &create);
  ASSERTMSG(index < create.codeCount, "customizeIndex < create.codeCount");
  if (index >= create.codeCount)
    return;
  const u32 code = create.controlCodes[index];
  PrefWindow record = {};
  PrefGetWindow(create.windowPrefs[index], &record);
  if (const u32 control = FrameGetChild(frame, code)) {
    FramePlacement placement;
    PrefWindowToFrame(record, &placement);
    FrameSetPlacement(control, &placement);
  }
  const bool shown = create.alwaysShown[index] || (record.flags & PREF_WINDOW_FLAG_VISIBLE);
  GmViewSetControlHidden(frame, code, shown, GMVIEW_SHOW_CUSTOMIZE);
}

// ---- world map ----------------------------------------------------------------------------

bool GmViewIsWorldMapOpen(u32 frame) {
  using namespace gmview_impl;
  const u32 map = FrameGetChild(frame, CONTROL_WORLD_MAP);
  return map && FrameGetData(map) == WORLD_MAP_OPEN;
}

void GmViewShowWorldMap(u32 frame, bool open) {
  using namespace gmview_impl;
  u32 map = FrameGetChild(frame, CONTROL_WORLD_MAP);
  if (open) {
    if (map && FrameGetData(map) != WORLD_MAP_CLOSED) {
      u32 on = 1;
      FrameSendMessage(map, 70, &on, nullptr);
      return;
    }
    if (!map) {
      // Without the world map's window nothing opens.
      if (!s_childProcs.worldMap)
        return;
      const ConstMissionData* home = MissionRecord(MissionCliGetHomeMissionId());
      unsigned_ptr world = home ? home->world : 0;
      map = FrameCreate(frame, 160, CONTROL_WORLD_MAP, s_childProcs.worldMap,
                        reinterpret_cast<void*>(world), nullptr);
      if (!map)
        return;
      FrameSetOpacity(map, 0.0f);
    }
    FrameSetData(map, WORLD_MAP_OPENING);
    FrameFadeOpacity(map, 0.0f, 1.0f, WORLD_MAP_FADE_SECONDS, 0);
    FrameSetTimer(frame, TIMER_WORLD_MAP, WORLD_MAP_FADE_SECONDS);
    u32 on = 1;
    FrameSendMessage(map, 70, &on, nullptr);
    return;
  }
  if (!map)
    return;
  const unsigned_ptr data = FrameGetData(map);
  if (data == WORLD_MAP_OPENING) {
    FrameKillTimer(frame, TIMER_WORLD_MAP);
  } else if (data == WORLD_MAP_OPEN) {
    s_state.flags &= ~GMVIEW_FLAG_WORLD_MAP_OPEN;
    GmViewSetShowType(frame, GMVIEW_SHOW_WORLD_MAP, true);
  } else {
    return;
  }
  u32 off = 0;
  FrameSendMessage(map, 70, &off, nullptr);
  FrameSetData(map, WORLD_MAP_CLOSED);
  FrameFadeOpacity(map, 1.0f, 0.0f, WORLD_MAP_FADE_SECONDS, FRAME_FADE_DESTROY);
}

void GmViewToggleWorldMap(u32 frame) {
  using namespace gmview_impl;
  const u32 map = FrameGetChild(frame, CONTROL_WORLD_MAP);
  const unsigned_ptr data = map ? FrameGetData(map) : WORLD_MAP_CLOSED;
  switch (data) {
    case WORLD_MAP_CLOSED:
      GmViewShowWorldMap(frame, true);
      break;
    case WORLD_MAP_OPENING:
    case WORLD_MAP_OPEN:
      GmViewShowWorldMap(frame, false);
      break;
    default:
      ASSERTMSG(false, "No valid case for switch variable '\"\"'");
      break;
  }
}

// ---- party texts, heroes, items ---------------------------------------------------------

void GmViewCreatePartyText(u32 frame, u32 playerId) {
  using namespace gmview_impl;
  if (MissionCliGetMapWorld() == 1 || OnGameMap())
    return;
  const u32 type = MissionCliGetMapType();
  if (type == 19 || type == 13 || (MissionCliGetMapFlags() & 0x80010))
    return;
  const u32 agent = CharCliPlayerGetAgent(playerId);
  const u32 child = GmViewChildCodeFor(GMVIEW_RANGE_PARTY_TEXT, agent);
  if (!child)
    return;
  for (u32 old; (old = FrameGetChild(frame, child)) != 0;)
    FrameDestroy(old);
  if (!AvValidate(agent) || AvCharGetPlayerId(agent) != playerId ||
      AvCharGetPlayerId(AvGetControlledAgent()) == playerId)
    return;
  const u32 party = PartyCliGetOwnPartyId();
  u32 index = 0;
  const u32 size = party && PartyCliFindPlayer(party, playerId, &index)
                       ? PartyCliGetPlayerCount(party)
                       : 1;
  AtPartyRecord record{playerId, size, size == 1 ? 0xFFFFFFFFu : 0xFF00FFFFu};
  if (const u32 text = FrameCreate(frame, 0x100, child, &AtPartyProc, &record, nullptr))
    FrameSetLayer(text, AT_FRAME_LAYER);
}

void GmViewNotifyHeroAttributes(u32, u32 heroAgent) {
  using namespace gmview_impl;
  const u32 unspent = CharCliAttribGetPointsAvail(heroAgent);
  const u32 total = CharCliAttribGetPointsTotal(heroAgent);
  if (unspent <= 9 || unspent <= total / 2)
    return;
  if (const CharActiveHero* hero = CharCliHeroFindByAgent(heroAgent))
    PostHeroNotice(*hero, 56362, 143, true, unspent);
}

void GmViewDropItem(u32 frame, u32 item) {
  using namespace gmview_impl;
  if (!ItemCliValidate(item))
    return;
  if (ItemCliGetQuantity(item) > 1) {
    // A stack asks how many: never dropped whole, and without the split
    // dialog's window not at all.
    if (const u32 old = FrameGetChild(frame, CONTROL_SPLIT_STACK))
      FrameDestroy(old);
    if (s_childProcs.itemSplit) {
      u32 record[3] = {item, 806, 807};
      if (const u32 split =
              FrameCreate(frame, 48, CONTROL_SPLIT_STACK, s_childProcs.itemSplit, record, nullptr))
        FrameAddClass(split, &UiCtlDlgProc, 0);
    }
    return;
  }
  u32 textId = 0;
  u32 busy = 0;
  if (Send(frame, CONTROL_DIALOG_FIRST + DLG_TRADE, 71, &busy) || busy)
    textId = 1111;
  else if (TimeGetMs() - s_state.lastTradeTime < TRADE_QUIET_MS)
    textId = 1112;
  if (!textId) {
    CharCliSendMsg42(item);
    return;
  }
  if (const u32 old = FrameGetChild(frame, CONTROL_DROP_CONFIRM))
    FrameDestroy(old);
  const char16_t* name = ItemCliGetName(item, 0, 1);
  const std::u16string nameCoded = name ? name : u"";
  const std::u16string text = TextEncodeParams(textId, TEXT_PARAM_CODED1, nameCoded.c_str());
  if (const u32 confirm = UiCtlDlgAskYesNo(frame, 0x94000, CONTROL_DROP_CONFIRM, text.c_str()))
    FrameSetData(confirm, item);
}

void GmViewUpdateMarkerFilter() {
  using namespace gmview_impl;
  // The agent view keeps no marker filter of its own yet: the value is
  // worked out so the filter can be handed over once it does.
  u32 filter = 1028;
  if (PrefGetFlag(PREF_MARKERS) && OnGameMap() && (MissionCliGetMapFlags() & 0x40000))
    filter = IsObserver() ? 0x0800249F : 0x0A00249F;
  (void)filter;
}

bool GmViewIsTradeTarget(u32 agent) {
  using namespace gmview_impl;
  if (!agent || !AvValidate(agent) || AvGetKind(agent) != KIND_CHARACTER)
    return false;
  if (!AvCharIsPlayer(agent) || agent == CharCliAgentGetControlled())
    return false;
  return AvCharGetAllegiance(agent) != ALLEGIANCE_HOSTILE;
}

// ---- the frame procedure --------------------------------------------------------------------

u32 GmViewProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmview_impl;
  const u32 frame = hdr->frameId;
  if (frame && CameraDiffers() && s_state.cameraFov != 0.0f)
    GmViewSetCamera(frame, s_state.cameraPosition, s_state.cameraTarget, s_state.cameraFov);
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO: {
      // Normalized mouse points (-1 .. 1 across the view, as picking
      // wants them) and a render message of its own for the scene.
      auto* info = static_cast<FrameClassInfo*>(msg);
      if (info && info->styles)
        *info->styles |= FRAME_STYLE_NORMALIZED_MOUSE;
      return 0;
    }
    case FRAME_MSG_CREATE:
      // msg points to the create parameter: the connect flags' address.
      OnCreate(frame, msg ? *static_cast<const u32* const*>(msg) : nullptr);
      return 0;
    case FRAME_MSG_DESTROY:
      OnDestroy(frame);
      return 0;
    case 16:
      if (msg) {
        GmWalkSetSteer(static_cast<const float*>(msg));
        GmCamSetRotateVelocity(static_cast<const float*>(msg) + 2);
      }
      return 0;
    case FRAME_MSG_KEY_DOWN:
      return GmViewHookKeyDown(frame, static_cast<const FrameKeyMsg*>(msg));
    case FRAME_MSG_KEY_UP:
      return GmViewHookKeyUp(frame, static_cast<const FrameKeyMsg*>(msg));
    case FRAME_MSG_MOUSE_DOWN:
      if (msg)
        OnMouseDown(frame, static_cast<const FrameMouseMsg*>(msg));
      return 0;
    case FRAME_MSG_DRAG_TARGET:
      if (msg)
        OnDrop(frame, static_cast<const FrameDragMsg*>(msg));
      return 0;
    case FRAME_MSG_DRAG_TARGET_OVER:
      if (msg)
        OnDragQuery(static_cast<const FrameDragMsg*>(msg));
      return 0;
    case FRAME_MSG_MOUSE_MOVE:
      if (const auto* m = static_cast<const FrameMouseMsg*>(msg)) {
        const float point[2] = {m->x, m->y};
        OnPointerMoved(point, m->over != 0);
      }
      return 0;
    case FRAME_MSG_MOUSE_DRAG:
      if (const auto* m = static_cast<const FrameMouseMsg*>(msg)) {
        const float vec[2] = {m->x, m->y};
        GmCamInputDrag(m->buttonState, vec);
      }
      return 0;
    case FRAME_MSG_CLICK:
      if (const auto* m = static_cast<const FrameMouseMsg*>(msg)) {
        const bool observer = IsObserver();
        if (m->button == 0 && !observer)
          GmWalkMouseRelease();
        else if (m->button == 1 || m->button == 2)
          GmCamSetModeActive(5, false);
        if (!observer)
          GmWalkMouseButtons(WalkButtons(m->buttonState), false);
      }
      return 0;
    case FRAME_MSG_WHEEL:
      if (const auto* m = static_cast<const FrameMouseMsg*>(msg))
        if (!WorldMapOpen() && !CinematicRunning())
          GmCamInputWheel(s32(m->button) / 120);
      return 0;
    case FRAME_MSG_NOTIFY:
      if (msg)
        OnNotify(frame, static_cast<const FrameNotifyRecord*>(msg));
      return 0;
    case FRAME_MSG_RENDER:
      RenderScene();
      return 0;
    case FRAME_MSG_LAYOUT:
      if (msg)
        OnLayout(frame, static_cast<const FrameLayoutMsg*>(msg));
      return 0;
    case FRAME_MSG_TIMER:
      if (msg)
        OnTimer(frame, static_cast<const FrameTimerMsg*>(msg));
      return 0;
    case FRAME_MSG_UPDATE:
      OnUpdate(frame, static_cast<const FrameUpdateMsg*>(msg));
      return 0;
    case FRAME_MSG_TICK:
      OnTick(static_cast<const FrameTickMsg*>(msg));
      return 0;
    case FRAME_MSG_KEY_REMAP:
      GmViewRefreshDialogTitles(frame);
      return 0;
    case FRAME_MSG_PRE_RENDER:
      RenderWorld(frame, msg ? *static_cast<const float*>(msg) : 0.0f);
      return 0;
  }
  if (hdr->msgId >= 0x10000000u && hdr->msgId < 0x20000000u)
    return GmViewHookUiMessage(frame, hdr->msgId, msg, param);
  return 0;
}

// The UI message handling (gmviewmsg) and the key commands (gmviewkey) fill
// the hooks below in: each forwards to its entry in those files.

void GmViewHookRegisterMessages(u32 frame) {
  GmViewRegisterMessages(frame);
}
u32 GmViewHookUiMessage(u32 frame, u32 msgId, void* msg, void* param) {
  return GmViewOnUiMessage(frame, msgId, msg, param);
}
void GmViewHookBindKeys(u32 frame) {
  GmViewBindKeys(frame);
}
u32 GmViewHookKeyDown(u32 frame, const FrameKeyMsg* key) {
  return GmViewOnKeyDown(frame, key);
}
u32 GmViewHookKeyUp(u32 frame, const FrameKeyMsg* key) {
  return GmViewOnKeyUp(frame, key);
}
void GmViewHookUpdateNameFilter() {
  GmViewUpdateNameFilter();
}
