// The root frame.
#include "game/ui/uiroot.h"

#include <cmath>
#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/os/win32/osdialog.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "base/services/url.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/dialog/dlgmsg.h"
#include "engine/event/event.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grperf.h"
#include "engine/sound/sndmain.h"
#include "engine/text/text.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/char/charcli.h"
#include "game/chat/chatedit.h"
#include "game/chat/chatlog.h"
#include "game/comm/commcli.h"
#include "game/const/const.h"
#include "game/download/download.h"
#include "game/mission/missioncli.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uiapi.h"
#include "game/ui/uicontext.h"
#include "game/ui/uidnstat.h"
#include "game/ui/uigame.h"
#include "game/ui/uilanguage.h"
#include "game/ui/uioptkeys.h"
#include "game/ui/uiscreen.h"
#include "net/cli/netcli.h"
#include "net/msg/msgperf.h"

// Named after the file: the library's files compile in batches.
namespace uiroot_impl {

u32 s_count = 0;
UiRootPrefAccess s_prefs = {nullptr, nullptr};
HFrameImageList s_captionList = nullptr;

constexpr u32 ART_DIALOG_ICONS = 144535;
constexpr u32 ART_CAPTION = 143762;
constexpr u32 TEXT_QUIT = 87737;
constexpr u32 TEXT_URL = 68604;
constexpr u32 TEXT_URL_WIKI = 69099;
constexpr u32 TEXT_URL_CHECK = 68605;
constexpr u32 TEXT_OK = 23;
constexpr u32 TEXT_CANCEL = 24;
constexpr u32 STYLE_RESTORE = 0x1000000;
constexpr u32 STYLE_MINIMIZE = 0x800000;
constexpr u32 KEY_ACTION_SCREENSHOT = 174;
constexpr u32 KEY_ACTION_LANGUAGE_PREVIEW = 187;
constexpr u32 KEY_H = 72;
constexpr u32 KEY_F10 = 41;
constexpr u32 NOTIFY_BEING_DESTROYED = 3;
constexpr u32 NOTIFY_CLICK = 6;
constexpr u32 MOD_ALT = 1;
constexpr u32 MOD_CTRL = 2;
constexpr u32 MOD_SHIFT = 4;
constexpr u32 TIMER_RATING = 0;
constexpr u32 TIMER_REMINDER = 1;
constexpr u32 TIMER_GRAPHS = 2;
constexpr float GRAPH_SECONDS = 1;
constexpr u32 ACCOUNT_FLAGS_SERVER_STATS = 1;
constexpr float REMINDER_SECONDS = 300;
constexpr u32 REMINDER_MINUTES = 60;
constexpr u32 REMINDER_LONG_MINUTES = 120;
constexpr u32 TEXT_REMINDER = 31476;
constexpr u32 TEXT_REMINDER_LONG = 31477;
constexpr u32 TEXT_CHAT_LINE = 1643;
constexpr u32 TEXT_CHAT_LINE_OBSERVER = 1644;
constexpr u32 TEXT_CHAT_TAGGED_NAME = 2067;
constexpr u32 CHAT_CHANNEL_REMINDER = 2;
constexpr u32 CHAT_CHANNEL_OBSERVER = 11;
constexpr u32 FILE_APP_MARK = 4;

// Preferences of the window placement.
constexpr u32 PREF_VALUE_SCREEN_SIZE_X = 14;
constexpr u32 PREF_VALUE_SCREEN_SIZE_Y = 15;
constexpr u32 PREF_VALUE_WINDOW_POS_X = 30;
constexpr u32 PREF_VALUE_WINDOW_POS_Y = 31;
constexpr u32 PREF_VALUE_WINDOW_SIZE_X = 32;
constexpr u32 PREF_VALUE_WINDOW_SIZE_Y = 33;
constexpr u32 PREF_VALUE_SCREEN_BORDERLESS = 38;
constexpr u32 PREF_FLAG_WINDOWED = 46;
constexpr u32 PREF_ENUM_UI_SCALE = 6;

// Chat messages the root hears.
const u32 CHAT_MESSAGES[] = {UI_MSG_CHAT_TEXT, UI_MSG_CHAT_SPEECH, UI_MSG_CHAT_MESSAGE_TAGGED,
                             UI_MSG_CHAT_PLAYER_MESSAGE};
const u32 CHAT_EDIT_RESETS[] = {0x100000C9, 0x100000CA, 0x100000D6, 0x100000D7,
                                0x100000D8, 0x10000112, 0x10000121, 0x10000126};
bool s_windowMoveRegistered = false;

// The hidden interface (Ctrl+Shift+H, or the noui option from the start).
bool s_interfaceHidden = false;

// The performance display (Shift+F10) and its graphs, made the first time
// it is turned on and kept until the root goes.
bool s_perfShown = false;
HGrPerfGraph s_netGraph = nullptr;
HGrPerfGraph s_pingGraph = nullptr;
HGrPerfGraph s_cpuGraph = nullptr;

// The rating notice: shown once an hour where the home territory asks for
// it (and the account wants it), for 3.5 s.
constexpr u32 UI_ROOT_CHILD_RATING = 6;
constexpr float RATING_FIRST_SECONDS = 1;
constexpr float RATING_EVERY_SECONDS = 3600;
constexpr float RATING_SHOWN_SECONDS = 3.5f;
constexpr float RATING_FADE_SECONDS = 0.25f;
constexpr u32 RATING_TERRITORY = 1;
constexpr u32 PREF_FLAG_RATING_NOTICE = 18;
constexpr u32 ART_RATING = 106033;

u32 GetFlag(u32 flag) {
  if (s_prefs.getFlag)
    return s_prefs.getFlag(flag);
  return PrefIsInitialized() ? PrefGetFlag(flag) : 0;
}

u32 RatingNoticeProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      FrameSetTimer(hdr->frameId, 0, RATING_SHOWN_SECONDS);
      break;
    case FRAME_MSG_TIMER:
      FrameKillTimer(hdr->frameId, 0);
      FrameFadeOpacity(hdr->frameId, 1, 0, RATING_FADE_SECONDS, FRAME_FADE_DESTROY);
      return 0;
    case FRAME_MSG_HIT_TEST:
      return 0;  // the mouse goes through
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && (done->invalidLayers & (1u << FRAME_LAYER_CARET))) {
        char16_t name[3];
        FileIdToName(ART_RATING, name);
        const float rect[4] = {0, 0, done->width, done->height};
        const float pos[2] = {0, 0};
        const float size[2] = {256, 128};
        FrameAddArtContent(hdr->frameId, rect, name, Coord2u{256, 128}, pos, size, 4, 0,
                           FRAME_LAYER_CARET, nullptr);
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

void OnRatingTimer(u32 root) {
  FrameSetTimer(root, TIMER_RATING, RATING_EVERY_SECONDS);
  if (NetCliGetHomeTerritory() != RATING_TERRITORY || !GetFlag(PREF_FLAG_RATING_NOTICE))
    return;
  u32 notice = FrameGetChild(root, UI_ROOT_CHILD_RATING);
  if (!notice)
    notice = FrameCreate(root, 0x20, UI_ROOT_CHILD_RATING, &RatingNoticeProc, nullptr,
                         u"RatingKorea");
  if (!notice)
    return;
  FrameSetLayer(notice, 1);
  FrameFadeOpacity(notice, 0, 1, RATING_FADE_SECONDS, FRAME_FADE_FROM_CURRENT);
  FrameSetForm(root, u"UiRoot");
}

void SetFlag(u32 flag, u32 value) {
  if (s_prefs.setFlag)
    s_prefs.setFlag(flag, value);
  else
    PrefSetFlag(flag, value);
}

std::u16string Coded(u32 id) {
  return TextEncode(id);
}

u32 CreateDialog(u32 root, u32 childId, u32 styles, const std::u16string& text) {
  if (u32 old = FrameGetChild(root, childId))
    FrameDestroy(old);
  return UiCtlDlgMsgCreate(root, styles, childId, text.c_str());
}

void Broadcast(u32 msgId, const char* url) {
  FrameBroadcastMessage(msgId, const_cast<char*>(url), nullptr);
}

void OnLaunchUrl(u32 root, const char* url) {
  if (!url || !url[0]) {
    LogPrintfAnsi(2, "UI: refused to open an empty web address");
    return;
  }
  const bool wiki = UiUrlIsWiki(url);
  if (!GetFlag(wiki ? UI_PREF_FLAG_WARN_URL_WIKI : UI_PREF_FLAG_WARN_URL_GENERIC)) {
    UiRootLaunchUrlNow(url);
    return;
  }
  std::u16string text = Coded(TEXT_URL);
  if (wiki) {
    const std::u16string seven = Coded(7);
    const std::u16string wikiText = Coded(TEXT_URL_WIKI);
    text = TextAppendCoded(text.c_str(), seven.c_str());
    text = TextAppendCoded(text.c_str(), wikiText.c_str());
  }
  u32 dialog = CreateDialog(root, UI_ROOT_CHILD_URL, 0x2B000, text);
  if (!dialog)
    return;
  size_t bytes = std::strlen(url) + 1;
  char* copy = new char[bytes];
  std::memcpy(copy, url, bytes);
  FrameSetData(dialog, reinterpret_cast<unsigned_ptr>(copy));
  FrameSendMessage(dialog, DLG_MSG_MSG_SET_CHECKED, FrameMsgValue(0), nullptr);
  UiCtlDlgMsgSetLabel(dialog, DLG_MSG_MSG_SET_CHECK, TEXT_URL_CHECK);
  UiCtlDlgMsgSetLabel(dialog, DLG_MSG_MSG_SET_BTN_5, TEXT_OK);
  UiCtlDlgMsgSetLabel(dialog, DLG_MSG_MSG_SET_BTN_2, TEXT_CANCEL);
}

void OnConfirmQuit(u32 root, u32 ask) {
  if (!ask)
    return;
  u32 dialog = CreateDialog(root, UI_ROOT_CHILD_QUIT, 0x89000, Coded(TEXT_QUIT));
  if (!dialog)
    return;
  UiCtlDlgMsgSetLabel(dialog, DLG_MSG_MSG_SET_BTN_5, TEXT_OK);
  UiCtlDlgMsgSetLabel(dialog, DLG_MSG_MSG_SET_BTN_2, TEXT_CANCEL);
}

void OnNotify(const FrameNotifyRecord* n) {
  switch (n->childId) {
    case UI_ROOT_CHILD_EXIT:
      if (n->notifyId == NOTIFY_CLICK)
        EventPumpStop();
      break;
    case UI_ROOT_CHILD_RESTORE:
      if (n->notifyId == NOTIFY_CLICK && GrDeviceExists()) {
        if (GrDeviceGetMode(nullptr) == 2)
          GrDeviceSetModeMetric(nullptr, 2, 16, 0);
        else
          GrDeviceSetMode(nullptr, 2);
      }
      break;
    case UI_ROOT_CHILD_MINIMIZE:
      if (n->notifyId == NOTIFY_CLICK)
        OsWindowMinimize(OsWindowGetCurrent());
      break;
    case UI_ROOT_CHILD_URL: {
      char* url = reinterpret_cast<char*>(FrameGetData(n->frameId));
      if (n->notifyId == NOTIFY_BEING_DESTROYED) {
        FrameSetData(n->frameId, 0);
        delete[] url;
      } else if (url && n->notifyId == DLG_MSG_NOTIFY_BTN_2) {
        Broadcast(UI_MSG_URL_LAUNCH_DECLINED, url);
      } else if (url && n->notifyId == DLG_MSG_NOTIFY_BTN_5) {
        u32 checked = 0;
        FrameSendMessage(n->frameId, DLG_MSG_MSG_GET_CHECKED, nullptr, &checked);
        if (checked)
          SetFlag(UiUrlIsWiki(url) ? UI_PREF_FLAG_WARN_URL_WIKI : UI_PREF_FLAG_WARN_URL_GENERIC, 0);
        UiRootLaunchUrlNow(url);
      }
      break;
    }
    case UI_ROOT_CHILD_QUIT:
      if (n->notifyId == DLG_MSG_NOTIFY_BTN_5) {
        MissionCliResetChapterMasks();
        const u32 leave[2] = {1, 1};
        FrameBroadcastMessage(UI_MSG_LEAVE_GAME, const_cast<u32*>(leave), nullptr);
      }
      break;
  }
}

// The per-frame duties while no game view runs them.
void OnUpdate(const FrameUpdateMsg* update) {
  DownloadUpdate();
  TextUpdate(update ? u32(std::lround(update->smoothed * 1000)) : 0);
  TextFreeScratchBuffers();
  NetCliSetMsgQueueFlushMs(MissionCliConfigGetValue(u"MsgQueueFlushMs", 16));
  SndFrameUpdate();
}

// In a window, where the player moved it is kept for the next start.
void OnWindowMoved(const EventHeader&, const void*) {
  if (!PrefIsInitialized() || !GrDeviceExists() || GrDeviceGetMode(nullptr) != GR_MODE_WINDOWED)
    return;
  PrefSetValue(PREF_VALUE_WINDOW_POS_X,
               GrDeviceGetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_X));
  PrefSetValue(PREF_VALUE_WINDOW_POS_Y,
               GrDeviceGetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_Y));
}

// The caption buttons show over a full screen or a borderless window; the
// mode and its size are kept for the next start.
void OnLayout(u32 root) {
  if (!GrDeviceExists())
    return;
  const u32 mode = GrDeviceGetMode(nullptr);
  if (mode >= GR_MODES)
    return;
  const u32 borderless = GrDeviceGetModeMetric(nullptr, mode, GR_METRIC_BORDERLESS);
  const bool captions = mode == GR_MODE_FULLSCREEN || borderless;
  for (u32 child : {UI_ROOT_CHILD_EXIT, UI_ROOT_CHILD_RESTORE, UI_ROOT_CHILD_MINIMIZE}) {
    if (u32 button = FrameGetChild(root, child))
      FrameShow(button, captions);
  }
  if (!PrefIsInitialized())
    return;
  PrefSetFlag(PREF_FLAG_WINDOWED, mode == GR_MODE_WINDOWED);
  PrefSetValue(PREF_VALUE_SCREEN_BORDERLESS, borderless);
  const u32 width = GrDeviceGetModeMetric(nullptr, mode, GR_METRIC_WIDTH);
  const u32 height = GrDeviceGetModeMetric(nullptr, mode, GR_METRIC_HEIGHT);
  if (mode != GR_MODE_FULLSCREEN) {
    PrefSetValue(PREF_VALUE_WINDOW_SIZE_X, width);
    PrefSetValue(PREF_VALUE_WINDOW_SIZE_Y, height);
  } else {
    PrefSetValue(PREF_VALUE_SCREEN_SIZE_X, width);
    PrefSetValue(PREF_VALUE_SCREEN_SIZE_Y, height);
  }
}

void OnScreenSize() {
  u32 size = u32(-1);
  if (GrDeviceExists()) {
    const u32 mode = GrDeviceGetMode(nullptr);
    if (PrefIsInitialized() && mode < GR_MODES &&
        GrDeviceGetModeMetric(nullptr, mode, GR_METRIC_WIDTH) > 800 &&
        GrDeviceGetModeMetric(nullptr, mode, GR_METRIC_HEIGHT) > 600)
      size = PrefGetEnum(PREF_ENUM_UI_SCALE);
  }
  if (size != FrameGetUiSize())
    FrameSetUiSize(size);
}

HGrPerfGraph MakeGraph(const char16_t* title, const char16_t* first, const char16_t* second,
                       u32 firstColor, u32 secondColor, float max) {
  const char16_t* names[2] = {first, second};
  const u32 colors[2] = {firstColor, secondColor};
  return GrPerfGraphCreate(title, 2, names, colors, GrPerfRange{0, max}, 0, nullptr);
}

void AddSample(HGrPerfGraph graph, float first, float second) {
  if (!graph)
    return;
  const float samples[2] = {first, second};
  GrPerfGraphAddSample(graph, samples);
}

// One sample a second: the traffic of every connection, the game server's
// latency and its own load.
void OnGraphTimer(u32 root) {
  FrameSetTimer(root, TIMER_GRAPHS, GRAPH_SECONDS);
  AddSample(s_netGraph, float(MsgPerfGetRate(MSG_PERF_RECEIVED)),
            float(MsgPerfGetRate(MSG_PERF_SENT)));
  if (s_pingGraph) {
    u32 last = 0, average = 0;
    NetCliGetLatency(&last, &average);
    AddSample(s_pingGraph, float(last), float(average));
  }
  if (s_cpuGraph) {
    float cpu = 0;
    u32 tickRate = 0;
    NetCliGetGameStats(&cpu, &tickRate);
    AddSample(s_cpuGraph, cpu * 100, float(tickRate));
  }
}

void TogglePerfDisplay(u32 root) {
  if (!GrDeviceExists())
    return;
  s_perfShown = !s_perfShown;
  GrDeviceSetDebugMode(nullptr, s_perfShown ? 1 : 0);
  if (!s_perfShown || s_netGraph)
    return;
  s_netGraph =
      MakeGraph(u"Network Traffic", u"Bytes in", u"Bytes out", 0xFFCDCD00, 0xFF00CDCD, 2000);
  if (MissionCliIsGameMaster())
    s_pingGraph = MakeGraph(u"Ping (ms)", u"Current", u"Average", 0xFF00CDCD, 0xFFFFFF00, 1000);
  if (NetCliGetAccountFlags() == ACCOUNT_FLAGS_SERVER_STATS)
    s_cpuGraph =
        MakeGraph(u"Srv Context Cpu", u"Last CPU", u"Last Tick Rate", 0xFFCDCD00, 0xFF00C8E1, 100);
  FrameSetTimer(root, TIMER_GRAPHS, 0);
}

void CloseGraphs(u32 root) {
  if (!s_netGraph)
    return;
  HandleCloseSafe(s_cpuGraph);
  HandleCloseSafe(s_netGraph);
  HandleCloseSafe(s_pingGraph);
  s_cpuGraph = s_netGraph = s_pingGraph = nullptr;
  FrameKillTimer(root, TIMER_GRAPHS);
}

void OnKeyDown(u32 root, const FrameKeyMsg* key) {
  const u32 mods = key->modifiers & (MOD_ALT | MOD_CTRL | MOD_SHIFT);
  if (key->key == KEY_F10 && mods == MOD_SHIFT)
    TogglePerfDisplay(root);
  else if (key->key == KEY_H && mods == (MOD_CTRL | MOD_SHIFT))
    UiRootShowInterface(s_interfaceHidden);
  else if (key->key == KEY_ACTION_SCREENSHOT && !UiScreenshotIsArmed()) {
    // Shift takes the picture without the interface; the capture runs once
    // the next frame is drawn.
    UiScreenshotRequest((key->modifiers & MOD_SHIFT) ? 0 : 1);
    FrameRegisterMessage(root, FRAME_MSG_POST_RENDER);
  } else if (key->key == KEY_ACTION_LANGUAGE_PREVIEW && !key->repeat) {
    // English while the key is held; a held key's repeats change nothing.
    UiLanguageBeginPreview();
  }
}

// The play-time reminder: once an hour of play, in the chat.
void OnReminder(u32 root) {
  FrameSetTimer(root, TIMER_REMINDER, REMINDER_SECONDS);
  UiContext* context = UiContextGet();
  if (!context)
    return;
  const u32 now = TimeGetMinutes();
  if (now - context->lastReminder < REMINDER_MINUTES)
    return;
  context->lastReminder = now;
  const u32 played = now - context->sessionStart;
  const std::u16string text =
      TextEncodeParams(played > REMINDER_LONG_MINUTES ? TEXT_REMINDER_LONG : TEXT_REMINDER, 10u,
                       ConstTimeFormatElapsed(played * 60));
  CommCliPostText(CHAT_CHANNEL_REMINDER, text.c_str());
}

void OnPlaySession(u32 root, const u32* words) {
  CommCliClear();
  FrameKillTimer(root, TIMER_REMINDER);
  if (!words || (!words[0] && !words[1]))
    return;
  ChatLogClear();
  for (u32 id : CHAT_MESSAGES)
    FrameRegisterMessage(root, id);
  FrameSetTimer(root, TIMER_REMINDER, REMINDER_SECONDS);
}

// A chat line "sender: text" in the chat log.
void LogChatLine(u32 channel, const char16_t* sender, const char16_t* text, u32 textId = TEXT_CHAT_LINE) {
  if (!text)
    return;
  const std::u16string line = TextEncodeParams(textId, 10u, sender ? sender : u"", 11u, text);
  ChatLogAdd(line.c_str(), channel);
}

void RegisterUpdateDuties(u32 root) {
  FrameRegisterMessage(root, FRAME_MSG_UPDATE);
  FrameRegisterMessage(root, UI_MSG_PLAYER_AGENT_SET);
  FrameRegisterMessage(root, UI_MSG_AGENT_INIT_REPORTING);
}

void OnCreate(u32 root) {
  ASSERT(!s_count++);
  if (EventContextGetActive()) {
    EventRegisterHandler(EVENT_WINDOW_MOVE, &OnWindowMoved);
    s_windowMoveRegistered = true;
  }
  OsSetAppTitle("Vardenholm", FileIdExists(nullptr, FILE_APP_MARK, 0) ? 1 : 0);
  char16_t art[3];
  FileIdToName(ART_DIALOG_ICONS, art);
  if (HFrameImageList icons = FrameImageListCreate(GR_FORMAT_ARGB_8888, 7, 0, Coord2u{64, 64},
                                                   Coord2u{256, 64}, art, 3)) {
    DlgMsgSetImageList(icons);
    HandleClose(icons);
  }
  struct Cursor {
    u32 file;
    u32 hot[2];
  };
  static const Cursor CURSORS[] = {{8957, {0, 0}},      {134682, {8, 0}},   {134688, {16, 16}},
                                   {134690, {16, 16}},  {134692, {16, 16}}, {134694, {16, 16}}};
  for (u32 i = 0; i < 6; ++i) {
    FileIdToName(CURSORS[i].file, art);
    FrameLoadCursor(i, art, CURSORS[i].hot);
  }
  FrameAddKeyBinding(root, KEY_ACTION_SCREENSHOT, 5);
  FrameAddKeyBinding(root, KEY_ACTION_LANGUAGE_PREVIEW, 5);
  FrameAddKeyBinding(root, KEY_H, 41);
  FrameAddKeyBinding(root, KEY_F10, 33);
  for (u32 id : {UI_MSG_PLAYER_AGENT_SET, UI_MSG_AGENT_INIT_REPORTING, UI_MSG_PLAY_SESSION, UI_MSG_LEAVE_GAME,
                 UI_MSG_RATING_NOTICE_START, UI_MSG_RATING_NOTICE_STOP, UI_MSG_CONFIRM_QUIT,
                 FRAME_MSG_UPDATE})
    FrameRegisterMessage(root, id);
  DnStatEnable(true);
  FrameCreate(root, 0x20000, UI_ROOT_CHILD_EXIT, &UiWindowButtonProc, nullptr, u"BtnExit");
  FrameCreate(root, 0x1020000, UI_ROOT_CHILD_RESTORE, &UiWindowButtonProc, nullptr, u"BtnRestore");
  FrameCreate(root, 0x820000, UI_ROOT_CHILD_MINIMIZE, &UiWindowButtonProc, nullptr, u"BtnMin");
  if (u32 game = FrameCreate(root, 0, UI_ROOT_CHILD_GAME, &UiStateFrameProc, nullptr, u"Game"))
    FrameSetLayer(game, -1);
  FrameSetForm(root, u"UiRoot");
  FrameAddClass(root, &UiOptionsKeysProc, 0);
  for (u32 id : CHAT_EDIT_RESETS)
    FrameRegisterMessage(root, id);
  FrameRegisterMessage(root, UI_MSG_LAUNCH_URL);
  FrameRegisterMessage(root, FRAME_MSG_SCREEN_SIZE);
}

}  // namespace uiroot_impl

void UiRootSetPrefAccess(const UiRootPrefAccess& access) {
  using namespace uiroot_impl;
  s_prefs = access;
}

u32 UiCreateRootFrame() {
  u32 root = FrameCreate(0, 0, 0, &UiRootFrameProc, nullptr, u"Root");
  FrameSetForm(0, u"SCREEN");
  return root;
}

void UiRootShowInterface(bool show) {
  using namespace uiroot_impl;
  if (show != s_interfaceHidden)
    return;
  s_interfaceHidden = !show;
  FrameShowInterface(show);
  // The agents' markers and the selection go and come with the interface.
  if (show)
    AvShowMarkers();
  else
    AvHideMarkers();
}

bool UiRootIsInterfaceHidden() {
  using namespace uiroot_impl;
  return s_interfaceHidden;
}

void UiRootLaunchUrlNow(const char* url) {
  using namespace uiroot_impl;
  ASSERT(url);
  if (!url || !url[0])
    return;
  if (!UiUrlIsWebAddress(url)) {
    LogPrintfAnsi(2, "UI: refused to hand a non-web address to the system shell");
    Broadcast(UI_MSG_URL_LAUNCH_DECLINED, url);
    return;
  }
  if (GrDeviceExists() && GrDeviceGetMode(nullptr) == 0)
    OsWindowMinimize(OsWindowGetCurrent());
  UrlLaunchStringAnsi(url);
  Broadcast(UI_MSG_URL_LAUNCHED, url);
}

u32 UiRootFrameProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uiroot_impl;
  const u32 root = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      OnCreate(root);
      break;
    case FRAME_MSG_DESTROY:
      ASSERT(!--s_count);
      // The message dialogs' icons came from this root's archive.
      DlgMsgClearImageList();
      ChatLogClose();
      CloseGraphs(root);
      s_perfShown = false;
      UiRootShowInterface(true);
      if (s_windowMoveRegistered) {
        EventUnregisterHandler(EVENT_WINDOW_MOVE, &OnWindowMoved);
        s_windowMoveRegistered = false;
      }
      break;
    case FRAME_MSG_KEY_DOWN:
      if (msg)
        OnKeyDown(root, static_cast<const FrameKeyMsg*>(msg));
      break;
    case FRAME_MSG_KEY_UP:
      if (msg && static_cast<const FrameKeyMsg*>(msg)->key == KEY_ACTION_LANGUAGE_PREVIEW)
        UiLanguageEndPreview();
      break;
    case FRAME_MSG_LAYOUT:
      OnLayout(root);
      break;
    case FRAME_MSG_SCREEN_SIZE:
      OnScreenSize();
      return 0;
    case FRAME_MSG_TIMER: {
      const auto* timer = static_cast<const FrameTimerMsg*>(msg);
      if (timer && timer->timerId == TIMER_REMINDER)
        OnReminder(root);
      else if (timer && timer->timerId == TIMER_GRAPHS)
        OnGraphTimer(root);
      else if (timer && timer->timerId == TIMER_RATING)
        OnRatingTimer(root);
      return 0;
    }
    case UI_MSG_RATING_NOTICE_START:
      FrameSetTimer(root, TIMER_RATING, RATING_FIRST_SECONDS);
      return 0;
    case UI_MSG_RATING_NOTICE_STOP:
      FrameKillTimer(root, TIMER_RATING);
      return 0;
    case UI_MSG_PLAY_SESSION:
      OnPlaySession(root, static_cast<const u32*>(msg));
      return 0;
    case UI_MSG_CHAT_TEXT: {
      const auto* chat = static_cast<const UiMsgChatText*>(msg);
      if (chat && chat->text)
        ChatLogAdd(chat->text, chat->commType);
      return 0;
    }
    case UI_MSG_CHAT_SPEECH: {
      // Speech of an agent on the map: the line names its speaker.
      const auto* chat = static_cast<const UiMsgChatSpeech*>(msg);
      if (chat)
        LogChatLine(chat->kind, chat->sender ? chat->sender : CharCliAgentGetName(chat->agent),
                    chat->text);
      return 0;
    }
    case UI_MSG_CHAT_MESSAGE_TAGGED: {
      const auto* chat = static_cast<const UiMsgChatTagged*>(msg);
      if (!chat || !chat->text)
        return 0;
      if (chat->tag && chat->tag[0]) {
        const std::u16string name =
            TextEncodeParams(TEXT_CHAT_TAGGED_NAME, 7u, TextLiteral(chat->sender).c_str(), 8u,
                             TextLiteral(chat->tag).c_str());
        const std::u16string line =
            TextEncodeParams(TEXT_CHAT_LINE, 10u, name.c_str(), 11u, chat->text);
        ChatLogAdd(line.c_str(), chat->channel);
      } else {
        const std::u16string line = TextEncodeParams(
            TEXT_CHAT_LINE, 7u, TextLiteral(chat->sender).c_str(), 11u, chat->text);
        ChatLogAdd(line.c_str(), chat->channel);
      }
      return 0;
    }
    case UI_MSG_CHAT_PLAYER_MESSAGE: {
      const auto* chat = static_cast<const UiMsgChatPlayer*>(msg);
      if (!chat)
        return 0;
      const bool observer = chat->kind == CHAT_CHANNEL_OBSERVER && MissionCliIsObserver();
      LogChatLine(chat->kind, CharCliPlayerGetName(chat->player), chat->text,
                  observer ? TEXT_CHAT_LINE_OBSERVER : TEXT_CHAT_LINE);
      return 0;
    }
    case FRAME_MSG_NOTIFY:
      if (msg)
        OnNotify(static_cast<const FrameNotifyRecord*>(msg));
      return 0;
    case FRAME_MSG_UPDATE:
      OnUpdate(static_cast<const FrameUpdateMsg*>(msg));
      return 0;
    case FRAME_MSG_POST_RENDER:
      FrameUnregisterMessage(root, FRAME_MSG_POST_RENDER);
      if (UiScreenshotIsArmed())
        UiScreenshotCapture();
      return 0;
    case UI_MSG_PLAYER_AGENT_SET:
    case UI_MSG_AGENT_INIT_REPORTING:
      // The game view takes the per-frame duties over.
      FrameUnregisterMessage(root, FRAME_MSG_UPDATE);
      FrameUnregisterMessage(root, UI_MSG_PLAYER_AGENT_SET);
      FrameUnregisterMessage(root, UI_MSG_AGENT_INIT_REPORTING);
      ChatLogEnable();
      return 0;
    case UI_MSG_LEAVE_GAME:
      ChatLogDisable();
      // The player leaves the game: the map request ends, its connection
      // closes, and the end of it takes the interface to the login or the
      // selection. A game view destroyed for the next map ({0, 0}, while
      // the travel the server sent loads) leaves that travel going.
      if (msg && static_cast<const u32*>(msg)[0]) {
        MissionCliCloseMapRequest();
        MissionCliCloseGame();
      }
      RegisterUpdateDuties(root);
      return 0;
    case 0x100000C9:
    case 0x100000CA:
    case 0x100000D6:
    case 0x100000D7:
    case 0x100000D8:
    case 0x10000112:
    case 0x10000121:
    case 0x10000126:
      ChatEditReset();
      return 0;
    case UI_MSG_CONFIRM_QUIT:
      OnConfirmQuit(root, msg ? *static_cast<const u32*>(msg) : 0);
      return 0;
    case UI_MSG_LAUNCH_URL:
      OnLaunchUrl(root, static_cast<const char*>(msg));
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiWindowButtonProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uiroot_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlBtnProc;
      return 0;
    case FRAME_MSG_CLASS_INIT:
      if (!s_captionList) {
        char16_t art[3];
        FileIdToName(ART_CAPTION, art);
        s_captionList = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{21, 21},
                                             Coord2u{128, 32}, art, 6);
      }
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(s_captionList);
      s_captionList = nullptr;
      return 0;
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (!paint || paint->word1 != 0)
        break;
      u32 cell = (hdr->styles & STYLE_RESTORE) ? 3 : (hdr->styles & STYLE_MINIMIZE) ? 5 : 1;
      if (!CtlGetMsg73(hdr->frameId))
        cell -= 1;
      if (s_captionList)
        FrameAddImageListContent(hdr->frameId, paint->rect, s_captionList, cell, paint->layer,
                                 nullptr);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
