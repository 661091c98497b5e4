// The UI state frame.
#include "game/ui/uigame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/os/install/install.h"
#include "base/rtl/bytes.h"
#include "base/rtl/log.h"
#include "engine/dialog/dlgmsg.h"
#include "engine/event/event.h"
#include "engine/frame/framecontent.h"
#include "engine/text/text.h"
#include "base/os/errdump/crashmail.h"
#include "engine/gr/grfont.h"
#include "game/agent/agent.h"
#include "engine/gr/grdevice.h"
#include "engine/map/map.h"
#include "engine/model/mdlmaterials.h"
#include "engine/model/mdlview.h"
#include "engine/sound/sndmain.h"
#include "game/agentview/av.h"
#include "game/chat/chatlog.h"
#include "game/agentview/avapi.h"
#include "game/char/charcli.h"
#include "game/composite/composite.h"
#include "game/composite/data/compositedata.h"
#include "game/download/download.h"
#include "game/friend/friend.h"
#include "game/guild/cli/guildcli.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/uimsg/uimsg.h"
#include "game/ui/account/actdlgconciseskilltextoffer.h"
#include "game/ui/account/actcreate.h"
#include "game/ui/account/actedit.h"
#include "game/ui/char/uichselect.h"
#include "game/ui/char/uichsummary.h"
#include "game/ui/uidistrictcounts.h"
#include "game/ui/uilanguage.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/dialog/dlgnetcancel.h"
#include "game/ui/game/charcreate/charcreate.h"
#include "game/ui/game/context/gmapi.h"
#include "game/ui/game/gmview.h"
#include "game/ui/loading/ldframe.h"
#include "game/ui/uiapi.h"
#include "game/ui/uicontext.h"
#include "game/ui/uidnstat.h"
#include "game/ui/uierror.h"
#include "game/ui/uiicon.h"
#include "game/ui/game/controls/gmctlskimage.h"
#include "game/ui/uipregame.h"
#include "game/ui/uireconnect.h"
#include "net/cli/netcli.h"
#include "net/gamelib/gmterritory.h"

// Named after the file: the library's files compile in batches.
namespace uigame_impl {

u32 s_instance = 0;
u32 s_flags = 0;
u32 s_downloadMode = 0;
u32 s_downloadModeFrameCount = 0;
// Word 6 of the last map load: bit 0 = the map opens with a cut-scene, so no
// loading screen waits for the agents. The game view's create parameter.
u32 s_missionConnectFlags = 0;
// The last travel request, kept for a repeat: none until the first one.
UiTravelRequest s_travel = {{0, 0, 0, 0}, 0, -1, 877, -3, 3};
// The summary last sent for the character in play, set to its defaults
// before the program main.
struct LastSummary {
  UiChSummary record;
  LastSummary() { UiChSummaryInit(&record); }
};
LastSummary s_lastSummary;

constexpr u32 FLAG_CREATING = 1;
constexpr u32 FLAG_PVP = 2;
constexpr u32 FLAG_LOGOUT_ON_END = 4;
constexpr u32 FLAG_LEAVING = 8;
constexpr u32 NOTIFY_DESTROYED = 3;
constexpr u32 PREGAME_NOTIFY_LOGGED_IN = 11;
constexpr u32 PREGAME_NOTIFY_PLAY = 12;
constexpr u32 PREGAME_NOTIFY_EMAIL = 13;
// The login-result record: the account's e-mail, identity, character and
// territory choice.
constexpr u32 LOGIN_EMAIL_OFFSET = 4;
constexpr u32 LOGIN_EMAIL_CHARS = 64;
constexpr u32 LOGIN_ACCOUNT_OFFSET = 220;
constexpr u32 LOGIN_CHARACTER_OFFSET = 236;
constexpr u32 LOGIN_TERRITORY_CHOICE_OFFSET = 256;
constexpr u32 PREF_VALUE_TERRITORY = 21;
constexpr u32 TEXT_RECONNECT_AT_LOGIN = 47344;
constexpr u32 TEXT_LANGUAGE_NOT_OFFERED = 1382;
constexpr u32 MISSION_TYPE_NO_ENTRY = 21;
constexpr u32 PREGAME_NOTIFY_CREATE = 14;
constexpr u32 TEXT_ACCOUNT = 1260;
constexpr u32 TEXT_RECONNECT_REFUSED = 47343;
constexpr u32 TEXT_RECONNECT_FAILED = 47358;
constexpr u32 MISSION_START = 549;
constexpr u32 MAP_REQUEST_REPLY_KIND = 29;
constexpr u32 DISCONNECT_REPLY_KIND = 31;
constexpr u32 TEXT_RECONNECT_LOST = 47342;

void SetDownloadMode(u32 frame, u32 mode) {
  s_downloadMode = mode;
  s_downloadModeFrameCount = 0;
  FrameRegisterMessage(frame, FRAME_MSG_TICK);
}

void DestroyAllChildren(u32 frame) {
  FrameDestroyChildren(frame);
}

void DestroyChild(u32 frame, u32 childId) {
  if (u32 child = FrameGetChild(frame, childId))
    FrameDestroy(child);
}

void ShowPregame(u32 frame) {
  s_flags = 0;
  SetDownloadMode(frame, 1);
  DestroyAllChildren(frame);
  const char16_t* email = MissionCliGetAccountEmail();
  u32 pregame = FrameCreate(frame, 0x80, UI_STATE_CHILD_PREGAME, &UiPregameProc,
                            const_cast<char16_t*>(email), nullptr);
  const UiStartRecord& start = UiGetStartRecord();
  if (pregame && email && email[0] && start.password[0] && start.characterName[0]) {
    const void* login[3] = {email, start.password, start.characterName};
    FrameSendMessage(pregame, UI_PREGAME_MSG_AUTO_LOGIN, login, nullptr);
  }
  // The automatic login has taken the password, or none will happen.
  UiStartRecordWipePassword();
  FrameBroadcastMessage(UI_MSG_RATING_NOTICE_STOP, nullptr, nullptr);
}

u32 Ask(u32 msgId) {
  u32 answer = 0;
  FrameBroadcastMessage(msgId, &answer, nullptr);
  return answer;
}

constexpr u32 CURRENT_MISSION = 877;
constexpr u32 MAP_KIND_OUTPOST = 0;
constexpr u32 MAP_KIND_GAME = 1;
constexpr u32 MISSION_TYPE_GUILD_HALL = 4;
constexpr u32 MISSION_TYPE_INTERNATIONAL = 19;
constexpr u32 GUILD_FEATURES_HALL = 40;
constexpr u32 PREF_VALUE_DISTRICT_LANGUAGE = 3;
constexpr u32 PREF_VALUE_DISTRICT_TERRITORY = 4;
constexpr u32 PREF_VALUE_NATIONAL_LANGUAGE = 5;
constexpr u32 PREF_VALUE_NATIONAL_TERRITORY = 6;

// The map in play as the game view found it: the mission client forgets
// its session before it reports the connection gone, and the summary sent
// on leaving still names the map left.
struct PlayedMap {
  u32 mission = CURRENT_MISSION;
  u32 mapParam = 0;
  u32 kind = 2;
};
PlayedMap s_playedMap;

const ConstMissionData* MissionData(u32 mission) {
  return mission < UI_MISSIONS ? ConstMissionGetData(mission) : nullptr;
}

// The character in play as the selection shows it (its look, equipment,
// level and last place), sent to the login service when it changed since
// the last time. CURRENT_MISSION stands for the map being played; its place
// counts only in an outpost (or a map of another kind with a type).
void SendCharacterSummary(u32 mission, u32 mapParam) {
  u32 look[COMPOSITE_SUMMARY_WORDS];
  if (!CompositeGetSummary(nullptr, look))
    return;
  const u32 appearance = look[0];
  // The look comes from what the game service sent: a profession or an
  // item the summary cannot hold is logged and left out, never sent.
  if (CharCliAppearanceUnpack(CHAR_LOOK_PROFESSION, appearance) > 10) {
    LogPrintfAnsi(2, "Character summary profession invalid (appearance 0x%08x): not sent",
                  appearance);
    return;
  }
  u32 ids[UI_CH_SUMMARY_ITEMS], colours[UI_CH_SUMMARY_ITEMS], flags[UI_CH_SUMMARY_ITEMS];
  u32 count = 0;
  for (u32 i = 0; i < std::min<u32>(look[1], UI_CH_SUMMARY_ITEMS); ++i) {
    if (!CompositeDataIsWearable(look[2 + i])) {
      LogPrintfAnsi(2, "Character summary item invalid (%u): left out", look[2 + i]);
      continue;
    }
    ids[count] = look[2 + i];
    colours[count] = look[7 + i];
    flags[count] = look[12 + i];
    ++count;
  }
  bool locationValid = true;
  u32 guildHall[4] = {};
  if (mission == CURRENT_MISSION) {
    PlayedMap played = {MissionCliGetMissionId(), MissionCliGetSummaryMapParam(),
                        MissionCliGetMap()};
    if (played.mission == CURRENT_MISSION)
      played = s_playedMap;
    if (played.mission == CURRENT_MISSION)
      return;
    mission = played.mission;
    mapParam = played.mapParam;
    const ConstMissionData* data = MissionData(mission);
    const u32 type = data ? data->type : 0;
    locationValid = played.kind != MAP_KIND_GAME && type != 0;
    // A guild's hall goes by the guild's own id.
    if (type == MISSION_TYPE_GUILD_HALL) {
      const u32 guild = GuildCliGetGuildId();
      const u8* hall = GuildCliGetOwnGuildGuid();
      if (guild && hall && GuildCliGetFeatures(guild) >= GUILD_FEATURES_HALL)
        for (u32 i = 0; i < 4; ++i)
          guildHall[i] = ByteGet32(hall + 4 * i);
    }
  }
  // Before the character stands on the map (an outpost's entry comes
  // first) its level and second profession are the last summary's: a
  // summary sent then must not lose them.
  u32 secondary = s_lastSummary.record.secondaryProfession, level = s_lastSummary.record.level;
  const u32 agent = AvGetControlledAgent();
  if (agent && AvValidate(agent)) {
    u32 primary = 0;
    AvCharGetProfessions(agent, &primary, &secondary);
    level = CharCliAgentGetLevel(agent);
  }
  UiChSummaryValues values = {};
  values.pvp = CharCliIsPvpCharacter() ? 1 : 0;
  values.locationValid = locationValid ? 1 : 0;
  values.mapId = mission;
  values.mapParam = mapParam;
  std::copy(std::begin(guildHall), std::end(guildHall), values.guildHall);
  values.appearance = appearance;
  values.chapter = CharCliGetControlledChapter();
  values.itemCount = count;
  values.itemIds = ids;
  values.itemColours = colours;
  values.itemFlags = flags;
  values.secondaryProfession = secondary;
  values.level = level;
  values.flag = CharCliIsVisibilityFlagSet(3) ? 1 : 0;
  const char16_t* name = MissionCliGetCharacterName();
  if (!name || !name[0] || !UiChSummaryUpdate(&s_lastSummary.record, values))
    return;
  std::vector<u8> bytes;
  UiChSummaryEncode(s_lastSummary.record, &bytes);
  u8 id[16];
  MissionCliGetCharacterId(id);
  NetCliCreateCharacter(name, id, u32(bytes.size()), bytes.data());
}

// The map goes with the controlled character's composite, the agent views
// and the fonts cached for it. Leaving a map of play (not the creation's)
// first sends the character's summary.
void LeaveMap() {
  if (!(s_flags & FLAG_CREATING) && !Ask(UI_MSG_QUERY_CREATION_PENDING))
    SendCharacterSummary(CURRENT_MISSION, 0);
  s_playedMap = PlayedMap{};
  CompositeSetControlled(nullptr);
  if (MapIsCreated()) {
    AvShutdown();
    MapDestroy();
  }
  GrFontTrimCache();
}

// The mission client's map is built here, inside its broadcast: the map
// itself, the music and agent world that go with it, the agent views, and
// one frame drawn from the spawn point so the first picture after the
// loading screen finds its models and textures on the way. `map` tells the
// mission client the map exists; without it the client does not report
// ready.
void LoadMap(u32 frame, UiMsgMapLoad* load) {
  FrameUnregisterMessage(frame, FRAME_MSG_TICK);
  s_downloadModeFrameCount = 0;
  DownloadSetMode(4);
  SndStopAll(500);
  // A map change without leaving the last map: its agent views go first,
  // they belong to the map being replaced.
  if (AvIsStarted())
    AvShutdown();
  if (!load->fileName || !MapCreate(load->fileName, 0, nullptr, 0)) {
    load->map = 0;
    LogPrintfAnsi(2, "The map of mission %u could not be made", load->mission);
    return;
  }
  load->map = 1;
  s_missionConnectFlags = load->connectFlags;
  MapSetMissionId(load->mission);
  SndSetMusicContext(s32(load->mission));
  SndSetMusicMood(load->musicOff == 0 ? 1 : 0, 0);
  float rect[4];
  MapGetRect(rect);
  AgentSetWorldRect(rect);
  AvInit();
  // The spawn point is the server's: one off the map (or not a number) is
  // drawn from the nearest point of the map instead.
  auto inside = [](float v, float low, float high) {
    return std::isfinite(v) ? std::clamp(v, low + 1.0f, std::max(low + 1.0f, high - 1.0f))
                            : (low + high) * 0.5f;
  };
  const float spawn[2] = {inside(load->x, rect[0], rect[2]), inside(load->y, rect[1], rect[3])};
  float eye[3], lookAt[3];
  GmGetDefaultView(spawn, std::isfinite(load->facing) ? load->facing : 0.0f, eye, lookAt);
  const Coord3f e{eye[0], eye[1], eye[2]};
  const Coord3f t{lookAt[0], lookAt[1], lookAt[2]};
  Coord3f dir{t.x - e.x, t.y - e.y, t.z - e.z};
  MapUpdate(0.0f, e, t, {0.0f, 0.0f, -1.0f}, &dir);
  ModelSetView(e.x, e.y, e.z, dir.x, dir.y, dir.z);
  ModelSetBasicMaterials(true);
  TArray<HHandle> models;
  bool clear = false;
  u32 clearColour = 0;
  MapRender(0.0f, &models, nullptr, &clear, &clearColour);
  // The reflection pass mirrors the view in the water itself.
  MapRenderReflection(0.0f, 0, nullptr);
  ModelSetBasicMaterials(false);
  if (GrDeviceExists())
    GrDeviceFlush(nullptr);
}

// The party's travel question (child 12): button 4 declines (notify 9),
// button 6 travels with the party (notify 11).
u32 PartyTravelProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO: {
      auto* info = static_cast<FrameClassInfo*>(msg);
      *info->baseProc = &UiCtlDlgMsgProc;
      *info->styles |= 0x294000;
      return 0;
    }
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const std::u16string decline = TextEncode(26);
      const std::u16string travel = TextEncode(25);
      FrameSendMessage(hdr->frameId, DLG_MSG_MSG_SET_BTN_4, const_cast<char16_t*>(decline.c_str()),
                       nullptr);
      FrameSendMessage(hdr->frameId, DLG_MSG_MSG_SET_BTN_6, const_cast<char16_t*>(travel.c_str()),
                       nullptr);
      // The question's coded text is the create parameter, behind msg.
      if (void* text = msg ? *static_cast<void**>(msg) : nullptr)
        FrameSendMessage(hdr->frameId, DLG_MSG_MSG_SET_TEXT, text, nullptr);
      FrameAddClass(hdr->frameId, &UiCtlDlgProc, 0);
      return result;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

void Logout(u32 frame) {
  ChatLogClose();
  FriendSetStatus(0);
  NetCliLogout();
  const u32 session[2] = {0, 0};
  FrameBroadcastMessage(UI_MSG_PLAY_SESSION, const_cast<u32*>(session), nullptr);
  ShowPregame(frame);
}

constexpr u32 URL_ACCOUNT_CREATE_CHINA = 26;
constexpr u32 URL_ACCOUNT_EDIT_DONE = 48;
constexpr u32 LANGUAGE_CHINESE_SIMPLIFIED = 7;

void ShowPregameScreen(u32 frame, bool show) {
  if (u32 pregame = FrameGetChild(frame, UI_STATE_CHILD_PREGAME))
    FrameSendMessage(pregame, UI_PREGAME_MSG_SHOW, FrameMsgValue(show ? 1 : 0), nullptr);
}

void OpenAccountScreen(u32 frame, u32 styles) {
  ShowPregameScreen(frame, false);
  DestroyChild(frame, UI_STATE_CHILD_ACCOUNT);
  FrameCreate(frame, styles, UI_STATE_CHILD_ACCOUNT, &ActEditProc, nullptr, u"ActEdit");
}

// The creation wizard over the pre-game screen; its territory word is the
// parameter. Simplified Chinese in territories 5 and 6 makes accounts on a
// web page instead.
void OpenAccountWizard(u32 frame, u32 styles, void* parameter) {
  const s32 territory = InstallGetTerritory();
  if (TextGetLanguage() == LANGUAGE_CHINESE_SIMPLIFIED && (territory == 5 || territory == 6)) {
    UiLaunchUrlId(URL_ACCOUNT_CREATE_CHINA);
    return;
  }
  ShowPregameScreen(frame, false);
  DestroyChild(frame, UI_STATE_CHILD_ACCOUNT_CREATE);
  FrameCreate(frame, styles, UI_STATE_CHILD_ACCOUNT_CREATE, &ActCreateProc, parameter,
              u"ActCreate");
}

void OpenReconnect(u32 frame, u32 childId, u32 countdown, u32 textId) {
  const std::u16string text = TextEncode(textId);
  UiReconnectParams params = {countdown, text.c_str()};
  DestroyChild(frame, childId);
  FrameCreate(frame, 0x20, childId, &UiReconnectProc, &params, nullptr);
}

u32 GetState(u32 frame) {
  auto live = [frame](u32 childId) -> u32 {
    u32 child = FrameGetChild(frame, childId);
    return child && !FrameIsDestroying(child) ? child : 0;
  };
  if (live(UI_STATE_CHILD_CHAR_CREATE))
    return UI_STATE_CHAR_CREATE;
  if (live(UI_STATE_CHILD_GAME_VIEW))
    return (s_flags & FLAG_LEAVING) ? UI_STATE_GAME_LEAVING : UI_STATE_GAME;
  if (live(UI_STATE_CHILD_LOADING))
    return UI_STATE_LOADING;
  if (live(UI_STATE_CHILD_ACCOUNT) || live(UI_STATE_CHILD_ACCOUNT_CREATE))
    return UI_STATE_ACCOUNT;
  if (u32 pregame = live(UI_STATE_CHILD_PREGAME)) {
    u32 state = UI_STATE_PREGAME;
    FrameSendMessage(pregame, UI_PREGAME_MSG_GET_STATE, nullptr, &state);
    return state;
  }
  return UI_STATE_NONE;
}

void OnMapRequestResult(u32 frame, const UiMsgMapRequestResult* r) {
  DestroyChild(frame, UI_STATE_CHILD_TRAVEL_WAIT);
  if (r->code == 0)
    return;
  DestroyChild(frame, UI_STATE_CHILD_CREATE_WAIT);
  if (r->code == 5 || r->code == 187) {
    u8 character[16];
    MissionCliGetCharacterId(character);
    if (MissionCliReconnectRecordMatches(character)) {
      OpenReconnect(frame, UI_STATE_CHILD_RECONNECT, 1, TEXT_RECONNECT_REFUSED);
      return;
    }
  }
  MissionCliDeleteReconnectRecord();
  if (r->code == 1) {
    if (!(s_flags & FLAG_CREATING))
      Logout(frame);
  } else if (r->code == 106 || r->code == 116) {
    OpenAccountScreen(frame, 0x4000);
    const std::u16string text = TextEncode(TEXT_ACCOUNT);
    DestroyChild(frame, UI_STATE_CHILD_ACCOUNT_MESSAGE);
    UiMessageDialogCreate(frame, UI_STATE_CHILD_ACCOUNT_MESSAGE, text.c_str(), false, false);
  } else {
    UiErrorReply reply;
    reply.code = r->code;
    DestroyChild(frame, UI_STATE_CHILD_MAP_ERROR);
    UiErrorDialogCreateForReply(frame, UI_STATE_CHILD_MAP_ERROR, MAP_REQUEST_REPLY_KIND, reply);
  }
}

void ReturnToPregame(u32 frame) {
  FriendSetStatus(0);
  const u32 session[2] = {0, 0};
  FrameBroadcastMessage(UI_MSG_PLAY_SESSION, const_cast<u32*>(session), nullptr);
  s_flags = 0;
  SetDownloadMode(frame, 1);
  DestroyAllChildren(frame);
  FrameCreate(frame, 0x80, UI_STATE_CHILD_PREGAME, &UiPregameProc, nullptr, nullptr);
}

void OnGameDisconnect(u32 frame, u32 reason) {
  DestroyChild(frame, UI_STATE_CHILD_GAME_VIEW);
  SkillImageIconCacheFlush();
  LeaveMap();
  // District populations older than the stay on the map are asked again.
  DistrictCountsExpire();
  // Character creation handles its own preview map.
  if (Ask(UI_MSG_QUERY_CREATION_PREVIEW))
    return;
  if (MissionCliIsMapRequestPending())
    return;
  if (Ask(UI_MSG_QUERY_CREATION_PENDING)) {
    u32 create = FrameGetChild(frame, UI_STATE_CHILD_CHAR_CREATE);
    ASSERTMSG(create, "createFrame");
    if (create)
      FrameDestroy(create);
    u32 pregame = FrameGetChild(frame, UI_STATE_CHILD_PREGAME);
    ASSERTMSG(pregame, "pregameFrame");
    if (pregame)
      FrameSendMessage(pregame, 70, nullptr, nullptr);
    SetDownloadMode(frame, 1);
  } else {
    u8 character[16];
    MissionCliGetCharacterId(character);
    if (reason == 7 && MissionCliReconnectRecordMatches(character)) {
      OpenReconnect(frame, UI_STATE_CHILD_RECONNECT, 0, TEXT_RECONNECT_LOST);
      return;
    }
    if (s_flags & (FLAG_CREATING | FLAG_LOGOUT_ON_END)) {
      s_flags &= ~(FLAG_CREATING | FLAG_LOGOUT_ON_END);
      Logout(frame);
    } else {
      ReturnToPregame(frame);
    }
  }
  if (reason != 0 && reason != 1) {
    UiErrorReply reply;
    reply.code = reason;
    DestroyChild(frame, UI_STATE_CHILD_GAME_ERROR);
    UiErrorDialogCreateForReply(frame, UI_STATE_CHILD_GAME_ERROR, DISCONNECT_REPLY_KIND, reply);
  }
}

void EnterGame(u32 frame, u32 mission, const u32 guildHall[4], u32 status, u32 summaryBytes,
               const u8* summary);

// The game server has put the client into character creation: the
// creation frame (child 3) comes over the pre-game screen, whose creation
// slot takes the new character's model.
void OnCharCreatePrepare(u32 frame) {
  DestroyChild(frame, UI_STATE_CHILD_CREATE_WAIT);
  if (!(s_flags & FLAG_CREATING))
    return;
  // The announcement comes from the server: a second one while the
  // creation stands changes nothing.
  if (FrameGetChild(frame, UI_STATE_CHILD_CHAR_CREATE)) {
    LogPrintfAnsi(2, "UI: character creation was announced while one is under way");
    return;
  }
  DownloadCancelAll();
  SetDownloadMode(frame, 2);
  const u32 pregame = FrameGetChild(frame, UI_STATE_CHILD_PREGAME);
  if (pregame)
    FrameSendMessage(pregame, UI_PREGAME_MSG_PREPARE_CREATION, nullptr, nullptr);
  ASSERTMSG(UiGetState() == UI_STATE_PREGAME_CHAR_CREATE_PREPARE,
            "UiGetState() == UI_STATE_PREGAME_CHAR_CREATE_PREPARE");
  CharCreateParams params = {(s_flags & FLAG_PVP) ? 1u : 0u, pregame};
  if (u32 create = FrameCreate(frame, 0x80, UI_STATE_CHILD_CHAR_CREATE, &CharCreateProc, &params,
                               nullptr))
    FrameSetLayer(create, 1);
}

// The creation frame's answers: log out, cancelled, or play the new
// character on its start map.
void OnCharCreateNotify(u32 frame, const FrameNotifyRecord* n) {
  switch (n->notifyId) {
    case CHAR_CREATE_NOTIFY_LOGOUT:
      Logout(frame);
      return;
    case CHAR_CREATE_NOTIFY_CANCELLED: {
      s_flags &= ~FLAG_CREATING;
      const u32 leave[2] = {0, 0};
      FrameBroadcastMessage(UI_MSG_LEAVE_GAME, const_cast<u32*>(leave), nullptr);
      return;
    }
    case CHAR_CREATE_NOTIFY_PLAY: {
      const auto* play = reinterpret_cast<const CharCreatePlayRecord*>(n->param);
      if (!play)
        return;
      s_flags &= ~FLAG_CREATING;
      MissionCliSetCharacterId(play->id);
      char16_t name[CHAR_CREATE_NAME_CHARS + 1] = {};
      std::memcpy(name, play->name, sizeof(play->name));
      MissionCliSetCharacterName(name);
      const u32 summaryBytes = std::min(play->summaryBytes, CHAR_CREATE_SUMMARY_MAX);
      // The account's list on this client came with the log-in and lacks
      // the new character; it takes the character when the login service
      // answers the store of its summary. Stored now, ahead of the travel
      // request, the character is listed before its first map is entered,
      // so the selection shows it when the player returns there without
      // logging in again.
      NetCliCreateCharacter(name, play->id, summaryBytes, play->summary);
      const u32 noGuildHall[4] = {0, 0, 0, 0};
      EnterGame(frame, play->startMap, noGuildHall, 4, summaryBytes, play->summary);
      return;
    }
  }
}

void OnLoadingStart(u32 frame, const UiMsgLoadingStart* start) {
  if (s_flags & FLAG_CREATING)
    return;
  s_flags = 0;
  // The loading screen tracks the download itself.
  DnStatEnable(false);
  DestroyAllChildren(frame);
  // The loading screen's record: the destination, a preview of the map it
  // keeps, and no held progress.
  LdLoadStart load = {UI_MISSIONS, 0, 0};
  if (start)
    load = {start->mission, start->keepMap, 0};
  FrameCreate(frame, 0x80, UI_STATE_CHILD_LOADING, &LdFrameProc, &load, nullptr);
  SetDownloadMode(frame, 3);
}

// An outpost's district is the one the district chooser offers first next
// time: its language and territory, and of the last national district.
void NoteOutpostDistrict() {
  if (MissionCliGetMap() != MAP_KIND_OUTPOST)
    return;
  const ConstMissionData* data = MissionData(MissionCliGetMissionId());
  if (!data || data->type == MISSION_TYPE_GUILD_HALL || data->type == MISSION_TYPE_INTERNATIONAL)
    return;
  const u32 language = MissionCliGetDistrictLanguage();
  const s32 territory = s32(NetCliGetTerritory());
  // Both come from the servers: values no district has are not kept.
  if (language >= LANGUAGES ||
      !((territory >= 0 && territory < TERRITORIES) || territory == TERRITORY_INTERNATIONAL)) {
    LogPrintfAnsi(2, "The district's language %u or territory %d is unknown: not kept", language,
                  territory);
    return;
  }
  PrefSetValue(PREF_VALUE_DISTRICT_LANGUAGE, language);
  PrefSetValue(PREF_VALUE_DISTRICT_TERRITORY, u32(territory));
  if (territory != TERRITORY_INTERNATIONAL) {
    PrefSetValue(PREF_VALUE_NATIONAL_LANGUAGE, language);
    PrefSetValue(PREF_VALUE_NATIONAL_TERRITORY, u32(territory));
  }
}

// The game view (child 6), once the controlled character is set (or an
// observer's agent view reports); the loading screen is told to close.
void CreateGameView(u32 frame) {
  // The server's rows may come in another order (an agent marker before the
  // controlled character made the view already): the view stays.
  if (FrameGetChild(frame, UI_STATE_CHILD_GAME_VIEW)) {
    LogPrintfAnsi(2, "The game view exists already: the controlled character came after it");
    return;
  }
  for (u32 id = 1; id <= 17; ++id)
    DestroyChild(frame, id);
  u32 connectFlags = s_missionConnectFlags;
  if (u32 view = FrameCreate(frame, 0x80, UI_STATE_CHILD_GAME_VIEW, &GmViewProc, &connectFlags,
                             nullptr))
    FrameSetLayer(view, -1);
  // The loading screen tracked the download; the indicators may again.
  DnStatEnable(true);
  s_playedMap = {MissionCliGetMissionId(), MissionCliGetSummaryMapParam(), MissionCliGetMap()};
  NoteOutpostDistrict();
  if (s_missionConnectFlags & 1)
    return;
  u32 loading = FrameGetChild(frame, UI_STATE_CHILD_LOADING);
  if (!loading) {
    LogPrintfAnsi(2,
                  "UI_MSG_AGENT_INIT_REPORTING was received while there was no load screen. "
                  "(s_flags = %u) (s_missionConnectFlags = %u)",
                  s_flags, s_missionConnectFlags);
    return;
  }
  FrameSendMessage(loading, 70, nullptr, nullptr);
}

void OnLeaveGame(const u32* words) {
  if (!words || !words[0])
    return;
  if (words[1])
    s_flags = (s_flags & ~FLAG_LOGOUT_ON_END) | FLAG_LEAVING;
  else
    s_flags |= FLAG_LOGOUT_ON_END | FLAG_LEAVING;
}

void OnTick(u32 frame) {
  ASSERT(s_downloadModeFrameCount < 2);
  if (++s_downloadModeFrameCount < 2)
    return;
  DownloadSetMode(s_downloadMode);
  if (s_downloadMode == 1)
    DownloadRequestManifests();
  FrameUnregisterMessage(frame, FRAME_MSG_TICK);
}

// A logged-in account (the login-result record the login frame hands on):
// the account's context, preferences and e-mail, the selection, and the
// account screen or reconnect offer the account asks for.
void OnLogin(u32 frame, const u8* record) {
  UiContextSetAccount(record + LOGIN_ACCOUNT_OFFSET);
  // The preference store runs in the program (a tool or test without one
  // has no account preferences to load).
  const bool prefs = PrefIsInitialized();
  if (prefs)
    PrefResetDirty();
  // Nothing of the last account's guild stays with this one.
  GuildCliClear();
  char16_t email[LOGIN_EMAIL_CHARS + 1] = {};
  for (u32 i = 0; i < LOGIN_EMAIL_CHARS; ++i)
    email[i] = char16_t(ByteGet16(record + LOGIN_EMAIL_OFFSET + 2 * i));
  MissionCliSetAccountEmail(email);
  ErrorSetMailSender(email);
  if (prefs) {
    std::vector<u8> accountData;
    NetCliGetAccountData(&accountData);
    PrefLoadAccount(u32(accountData.size()), accountData.data());
  }
  u32 pregame = FrameGetChild(frame, UI_STATE_CHILD_PREGAME);
  if (pregame)
    FrameSendMessage(pregame, UI_PREGAME_MSG_LOGGED_IN, const_cast<u8*>(record), nullptr);
  if (!FrameIsValid(frame))
    return;
  const u32 home = NetCliGetHomeTerritory();
  bool chosen = false;
  for (u32 i = 0; i < 4; ++i)
    chosen |= ByteGet32(record + LOGIN_TERRITORY_CHOICE_OFFSET + 4 * i) != 0;
  if (s32(home) == -1 && !chosen)
    OpenAccountScreen(frame, 0x4000);
  if (s32(home) != -1) {
    InstallWriteTerritory(home);
    if (prefs)
      PrefSetValue(PREF_VALUE_TERRITORY, home);
  }
  // The account's territory may not read the chosen text language: the
  // default takes its place, and a language not offered is explained.
  const u32 text = UiLanguageGet(LANGUAGE_USE_TEXT);
  u32 refused = 0;
  if (UiLanguageCheckAfterLogin(&refused) && refused == UI_LANGUAGE_REFUSED_NOT_OFFERED) {
    const char16_t* coded = TextEncode(UiLanguageGetNameTextId(text));
    const std::u16string name = coded ? coded : u"";
    coded = TextEncodeParams(TEXT_LANGUAGE_NOT_OFFERED, TEXT_PARAM_CODED1, name.c_str());
    if (coded)
      UiMessageDialogCreate(frame, UI_STATE_CHILD_LANGUAGE_MESSAGE, coded, false, false);
  }
  u8 character[16];
  std::memcpy(character, record + LOGIN_CHARACTER_OFFSET, sizeof(character));
  if (MissionCliReconnectRecordMatches(character))
    OpenReconnect(frame, UI_STATE_CHILD_RECONNECT_LOGIN, 0, TEXT_RECONNECT_AT_LOGIN);
  // The concise skill descriptions are offered once, while the account's
  // preference says the offer is pending.
  if (prefs && PrefGetFlag(ACT_CONCISE_PREF_PENDING) && FrameIsValid(frame)) {
    DestroyChild(frame, UI_STATE_CHILD_CONCISE_OFFER);
    FrameCreate(frame, 0, UI_STATE_CHILD_CONCISE_OFFER, &ActDlgConciseSkillTextOfferProc, nullptr,
                nullptr);
  }
}

bool AnyWord(const u32 words[4]) {
  return words[0] || words[1] || words[2] || words[3];
}

// Entering the game with a character: the play session starts and the
// travel request goes to where the character was.
void EnterGame(u32 frame, u32 mission, const u32 guildHall[4], u32 status, u32 summaryBytes,
               const u8* summary) {
  const u32 session[2] = {1, 0};
  FrameBroadcastMessage(UI_MSG_PLAY_SESSION, const_cast<u32*>(session), nullptr);
  FriendSetStatus(status == 4 ? 1 : status);
  UiChSummary& last = s_lastSummary.record;
  const bool parsed =
      UiChSummaryParse(&last, std::min(summaryBytes, UI_CH_SUMMARY_MAX_BYTES), summary);
  UiTravelRequest r = UiTravelRequestDefault();
  r.kind = UI_TRAVEL_MISSION;
  if (mission != UI_MISSIONS) {
    r.mission = mission;
  } else if (guildHall && AnyWord(guildHall)) {
    r.kind = UI_TRAVEL_GUILD_HALL;
    std::memcpy(r.guildHall, guildHall, sizeof(r.guildHall));
  } else if (ParamGetFlag(PARAM_FLAG_RESETMAP)) {
    r.mission = 0;
  } else if (parsed) {
    if (UiChSummaryHasGuildHall(last)) {
      r.kind = UI_TRAVEL_GUILD_HALL;
      std::memcpy(r.guildHall, last.guildHall, sizeof(r.guildHall));
    } else if (last.mapId >= UI_MISSIONS) {
      // No map to return to: the default travel below.
      if (last.mapId > UI_CH_SUMMARY_NO_MAP)
        LogPrintfAnsi(2, "Entering the game: the character's summary names map %u, out of range",
                      last.mapId);
      r.mission = last.mapId;
    } else {
      s32 territory = -3, language = -1;
      UiGetPreferredDistrict(last.mapId, &territory, &language);
      r.mission = last.mapId;
      if (GmTerritoryIsCompatible(s32(NetCliGetHomeTerritory()), territory)) {
        r.district = 0;
        r.language = language;
        r.territory = territory;
      }
    }
  } else {
    r.mission = 0;
  }
  if (r.kind == UI_TRAVEL_MISSION) {
    const ConstMissionData* data = r.mission < UI_MISSIONS ? ConstMissionGetData(r.mission) : nullptr;
    if (r.mission >= UI_MISSIONS || (data && data->type == MISSION_TYPE_NO_ENTRY))
      r = {{0, 0, 0, 0}, 0, -1, 0, -3, UI_TRAVEL_MISSION};
  }
  UiStateRequestTravel(frame, r, 0);
}

// Back into the map the kept reconnect record names, with the character
// the log-in named: it becomes the chosen one and the play session starts.
void ReconnectAtLogin(u32 frame) {
  u8 bytes[NET_CHARACTER_RECORD_BYTES];
  if (NetCliGetCharacterByName(nullptr, bytes)) {
    UiCharRecord character;
    UiCharRecordDecode(bytes, &character);
    MissionCliSetCharacterId(character.id);
    MissionCliSetCharacterName(character.name);
  }
  const u32 session[2] = {1, 0};
  FrameBroadcastMessage(UI_MSG_PLAY_SESSION, const_cast<u32*>(session), nullptr);
  FriendSetStatus(1);
  if (!MissionCliReconnectFromRecord()) {
    const std::u16string text = TextEncode(TEXT_RECONNECT_FAILED);
    UiMessageDialogCreate(frame, UI_STATE_CHILD_GAME_ERROR, text.c_str(), false, false);
  }
}

// The pre-game screen's requests.
void OnPregameNotify(u32 frame, const FrameNotifyRecord* n) {
  switch (n->notifyId) {
    case UI_PREGAME_NOTIFY_CREATE_ACCOUNT:
      OpenAccountWizard(frame, 0, reinterpret_cast<void*>(n->param));
      return;
    case UI_PREGAME_NOTIFY_ACCOUNT_EDITING:
      OpenAccountScreen(frame, 0);
      return;
    case UI_PREGAME_NOTIFY_CREATE_ACCOUNT_ALT:
      OpenAccountWizard(frame, 0x8000, nullptr);
      return;
    case UI_PREGAME_NOTIFY_EDIT_ACCOUNT:
      OpenAccountScreen(frame, ACT_EDIT_STYLE_PASSWORD_RESET);
      return;
    case PREGAME_NOTIFY_LOGGED_IN:
      if (n->param)
        OnLogin(frame, reinterpret_cast<const u8*>(n->param));
      return;
    case PREGAME_NOTIFY_PLAY: {
      const auto* play = reinterpret_cast<const UiCharPlayRecord*>(n->param);
      if (!play)
        return;
      MissionCliSetCharacterId(play->id);
      char16_t name[UI_CHAR_NAME_CHARS + 1] = {};
      std::memcpy(name, play->name, sizeof(play->name));
      MissionCliSetCharacterName(name);
      EnterGame(frame, UI_MISSIONS, nullptr, play->friendStatus, play->summaryBytes,
                play->summary);
      return;
    }
    case PREGAME_NOTIFY_EMAIL: {
      const auto* email = reinterpret_cast<const char16_t*>(n->param);
      if (!email)
        return;
      MissionCliSetAccountEmail(email);
      ErrorSetMailSender(email);
      return;
    }
    case PREGAME_NOTIFY_CREATE: {
      // Character creation starts on its own map: wait for it.
      const u32 pvp = u32(n->param) != 0;
      DestroyChild(frame, UI_STATE_CHILD_CREATE_WAIT);
      FrameCreate(frame, 0, UI_STATE_CHILD_CREATE_WAIT, &DlgNetCancelProc, nullptr, nullptr);
      if (pvp)
        s_flags |= FLAG_CREATING | FLAG_PVP;
      else
        s_flags = (s_flags & ~(FLAG_CREATING | FLAG_PVP)) | FLAG_CREATING;
      MissionCliRequestDefaultMap(pvp);
      return;
    }
  }
}

void OnNotify(u32 frame, const FrameNotifyRecord* n) {
  switch (n->childId) {
    case UI_STATE_CHILD_PREGAME:
      OnPregameNotify(frame, n);
      break;
    case UI_STATE_CHILD_CHAR_CREATE:
      OnCharCreateNotify(frame, n);
      break;
    case UI_STATE_CHILD_CREATE_WAIT:
      if (n->notifyId == 7) {
        MissionCliCancelMapRequest();
        UiStateEnableScreens(frame, true);
        DestroyChild(frame, UI_STATE_CHILD_CREATE_WAIT);
      } else if (n->notifyId == NOTIFY_DESTROYED) {
        UiStateEnableScreens(frame, true);
      }
      break;
    case UI_STATE_CHILD_TRAVEL_WAIT:
      if (n->notifyId == 7) {
        MissionCliCancelMapRequest();
        UiStateEnableScreens(frame, true);
        DestroyChild(frame, UI_STATE_CHILD_TRAVEL_WAIT);
        FrameBroadcastMessage(UI_MSG_TRAVEL_CANCELLED, nullptr, nullptr);
      } else if (n->notifyId == NOTIFY_DESTROYED) {
        UiStateEnableScreens(frame, true);
      }
      break;
    case UI_STATE_CHILD_RECONNECT:
      if (n->notifyId == 7) {
        MissionCliDeleteReconnectRecord();
        Logout(frame);
      } else if (n->notifyId == 6) {
        DestroyChild(frame, UI_STATE_CHILD_RECONNECT);
        if (!MissionCliReconnectFromRecord()) {
          Logout(frame);
          const std::u16string text = TextEncode(TEXT_RECONNECT_FAILED);
          UiMessageDialogCreate(frame, UI_STATE_CHILD_GAME_ERROR, text.c_str(), false, false);
        }
      }
      break;
    case UI_STATE_CHILD_RECONNECT_LOGIN:
      if (n->notifyId == 7) {
        DestroyChild(frame, UI_STATE_CHILD_RECONNECT_LOGIN);
        MissionCliDeleteReconnectRecord();
      } else if (n->notifyId == 6) {
        DestroyChild(frame, UI_STATE_CHILD_RECONNECT_LOGIN);
        ReconnectAtLogin(frame);
      }
      break;
    case UI_STATE_CHILD_ACCOUNT_CREATE:
      if (n->notifyId == 6)
        ShowPregameScreen(frame, true);
      break;
    case UI_STATE_CHILD_ACCOUNT:
      if (n->notifyId == 6)
        ShowPregameScreen(frame, true);
      else if (n->notifyId == 7)
        UiLaunchUrlId(URL_ACCOUNT_EDIT_DONE);
      break;
    case UI_STATE_CHILD_PARTY_TRAVEL:
      if (n->notifyId == DLG_MSG_NOTIFY_BTN_6)
        UiStateRequestTravel(frame, s_travel, 0);
      else if (n->notifyId == DLG_MSG_NOTIFY_BTN_4)
        FrameBroadcastMessage(UI_MSG_TRAVEL_CANCELLED, nullptr, nullptr);
      break;
    case UI_STATE_CHILD_MAP_ERROR:
      if (n->notifyId == 6) {
        Logout(frame);
        FrameBroadcastMessage(UI_MSG_TRAVEL_CANCELLED, nullptr, nullptr);
      } else if (n->notifyId == 7) {
        FrameCreate(frame, 0, UI_STATE_CHILD_TRAVEL_WAIT, &DlgNetCancelProc, nullptr, nullptr);
        MissionCliRetryMapRequest();
      }
      break;
  }
}

}  // namespace uigame_impl

UiTravelRequest UiTravelRequestDefault() {
  return {{0, 0, 0, 0}, 0, -1, UI_MISSIONS, -3, UI_TRAVEL_NONE};
}

const UiTravelRequest& UiStateGetTravelRequest() {
  using namespace uigame_impl;
  return s_travel;
}

const UiChSummary& UiStateGetLastSummary() {
  using namespace uigame_impl;
  return s_lastSummary.record;
}

u32 UiStateGetFlags() {
  using namespace uigame_impl;
  return s_flags;
}

void UiStateEnableScreens(u32 frameId, bool enable) {
  for (u32 childId : {UI_STATE_CHILD_CHAR_CREATE, UI_STATE_CHILD_PREGAME, UI_STATE_CHILD_GAME_VIEW})
    if (u32 child = FrameGetChild(frameId, childId))
      FrameEnable(child, enable);
}

void UiStateRequestTravel(u32 frameId, const UiTravelRequest& request, u32 follow) {
  using namespace uigame_impl;
  (void)follow;
  if (FrameGetChild(frameId, UI_STATE_CHILD_PREGAME))
    FrameFlushModels();
  s_travel = request;
  if (request.kind == UI_TRAVEL_NONE)
    return;
  DestroyChild(frameId, UI_STATE_CHILD_TRAVEL_WAIT);
  FrameCreate(frameId, 0, UI_STATE_CHILD_TRAVEL_WAIT, &DlgNetCancelProc, nullptr, nullptr);
  UiStateEnableScreens(frameId, false);
  switch (request.kind) {
    case UI_TRAVEL_MISSION:
      MissionCliRedirectMission(MissionCliGetMissionGameType(request.mission), request.mission,
                                request.territory, request.district, request.language);
      break;
    case UI_TRAVEL_GUILD_HALL:
      MissionCliRequestMapByType(2, request.guildHall);
      break;
    case UI_TRAVEL_DEFAULT_MAP:
      MissionCliRedirectMission(1, 0, -3, 0, -1);
      break;
  }
}

u32 UiStateFrameProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uigame_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      ASSERT(!s_instance++);
      // The mission client's event handlers belong to the event context the
      // frame runs in; a frame system without one has no events to hear.
      if (EventContextGetActive()) {
        FriendInit();
        MissionCliRegisterEvents();
      }
      for (u32 id : {0x10000013u, 0x1000006Fu, 0x10000075u, 0x10000093u, 0x10000096u, 0x10000099u,
                     0x1000009Bu, 0x1000010Eu, 0x10000110u, 0x1000010Fu, 0x10000111u, 0x1000013Cu,
                     0x100000A8u, 0x10000170u, 0x10000176u, 0x10000177u, 0x10000178u,
                     0x10000179u, 0x1000017Au})
        FrameRegisterMessage(frame, id);
      MissionCliSetAccountEmail(UiGetStartRecord().email);
      ErrorSetMailSender(UiGetStartRecord().email);
      SkillImageIconCacheAddRef();
      ShowPregame(frame);
      break;
    }
    case FRAME_MSG_DESTROY:
      ASSERT(!--s_instance);
      LeaveMap();
      MissionCliLeaveMap();
      if (EventContextGetActive())
        FriendDestroy();
      SkillImageIconCacheRelease();
      break;
    case FRAME_MSG_TICK:
      OnTick(frame);
      return 0;
    case FRAME_MSG_NOTIFY:
      if (msg)
        OnNotify(frame, static_cast<const FrameNotifyRecord*>(msg));
      return 0;
    case UI_MSG_GET_UI_STATE:
      ASSERTMSG(msg, "state");
      if (msg)
        *static_cast<u32*>(msg) = GetState(frame);
      return 0;
    case UI_MSG_LEAVE_GAME:
      OnLeaveGame(static_cast<const u32*>(msg));
      return 0;
    case UI_MSG_PLAYER_AGENT_SET:
      // The character client announces its controlled character once a map.
      CreateGameView(frame);
      return 0;
    case UI_MSG_AGENT_INIT_REPORTING:
      if (!FrameGetChild(frame, UI_STATE_CHILD_GAME_VIEW))
        CreateGameView(frame);
      return 0;
    case UI_MSG_CHAR_CREATE_PREPARE:
      OnCharCreatePrepare(frame);
      return 0;
    case UI_MSG_UPDATE_SUMMARY:
      // An outpost entered: its place goes into the summary.
      if (msg) {
        const auto* update = static_cast<const UiMsgUpdateSummary*>(msg);
        SendCharacterSummary(update->mission, update->mapParam);
      }
      return 0;
    case UI_MSG_MAP_LOAD:
      if (msg)
        LoadMap(frame, static_cast<UiMsgMapLoad*>(msg));
      return 0;
    case UI_MSG_CINEMATIC:
      // A map that opens with its cut-scene kept the loading screen over
      // the game view until the scene starts.
      if (s_missionConnectFlags & 1) {
        if (const u32 loading = FrameGetChild(frame, UI_STATE_CHILD_LOADING))
          FrameSendMessage(loading, LD_MSG_CLOSE, nullptr, nullptr);
      }
      return 0;
    case UI_MSG_PRELOAD_SKILL_ICONS:
      if (msg) {
        const auto* icons = static_cast<const UiMsgSkillIcons*>(msg);
        SkillImagePreloadIcons(icons->count, icons->fileIds);
      }
      return 0;
    case UI_MSG_GAME_DISCONNECTED:
      OnGameDisconnect(frame, msg ? *static_cast<const u32*>(msg) : 0);
      return 0;
    case UI_MSG_LOADING_START:
      OnLoadingStart(frame, static_cast<const UiMsgLoadingStart*>(msg));
      return 0;
    case UI_MSG_MAP_REQUEST_RESULT:
      if (msg)
        OnMapRequestResult(frame, static_cast<const UiMsgMapRequestResult*>(msg));
      return 0;
    case UI_MSG_MESSAGE_BOX: {
      const auto* box = static_cast<const UiMsgMessageBox*>(msg);
      if (box && box->text) {
        DestroyChild(frame, UI_STATE_CHILD_MESSAGE_BOX);
        UiMessageDialogCreate(frame, UI_STATE_CHILD_MESSAGE_BOX, box->text, false, false);
      }
      return 0;
    }
    case UI_MSG_PARTY_MESSAGE_BOX: {
      const auto* box = static_cast<const UiMsgPartyCode*>(msg);
      if (box && box->text) {
        DestroyChild(frame, UI_STATE_CHILD_PARTY_TRAVEL);
        FrameCreate(frame, 0, UI_STATE_CHILD_PARTY_TRAVEL, &PartyTravelProc,
                    const_cast<char16_t*>(box->text), nullptr);
      }
      return 0;
    }
    case UI_MSG_TRAVEL_TO_START: {
      UiTravelRequest r = UiTravelRequestDefault();
      r.kind = UI_TRAVEL_MISSION;
      r.mission = MISSION_START;
      UiStateRequestTravel(frame, r, 1);
      return 0;
    }
    case UI_MSG_TRAVEL_TO_GUILD_HALL: {
      if (!msg)
        return 0;
      UiTravelRequest r = UiTravelRequestDefault();
      r.kind = UI_TRAVEL_GUILD_HALL;
      std::memcpy(r.guildHall, msg, sizeof(r.guildHall));
      UiStateRequestTravel(frame, r, 1);
      return 0;
    }
    case UI_MSG_TRAVEL_HOME: {
      u32 mission = MissionCliGetHomeMissionId();
      if (mission == UI_MISSIONS)
        return 0;
      UiTravelRequest r = UiTravelRequestDefault();
      r.kind = UI_TRAVEL_MISSION;
      r.mission = mission;
      UiStateRequestTravel(frame, r, 0);
      return 0;
    }
    case UI_MSG_TRAVEL_DEFAULT: {
      UiTravelRequest r = UiTravelRequestDefault();
      r.kind = UI_TRAVEL_DEFAULT_MAP;
      UiStateRequestTravel(frame, r, 1);
      return 0;
    }
    case UI_MSG_DISTRICT_TRAVEL: {
      if (!msg)
        return 0;
      const u32* words = static_cast<const u32*>(msg);
      UiTravelRequest r = UiTravelRequestDefault();
      r.kind = UI_TRAVEL_MISSION;
      r.mission = words[0];
      r.territory = s32(words[1]);
      r.language = s32(words[2]);
      r.district = words[3];
      UiStateRequestTravel(frame, r, 1);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
