// The mission client's slot, start-up, the resets of the game modules, the
// way into a map (requests, network events, map entry and load), the
// session, character creation and the reconnect record.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/os/exe/time.h"
#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/propctx.h"
#include "game/agent/agent.h"
#include "game/agent/agentint.h"
#include "engine/event/event.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "game/account/cli/accountcli.h"
#include "game/char/charcli.h"
#include "game/cinematic/cinecli.h"
#include "game/comm/commcli.h"
#include "game/const/const.h"
#include "game/gadget/gadgetcli.h"
#include "game/guild/cli/guildcli.h"
#include "game/item/cli/itemcli.h"
#include "game/party/cli/partycli.h"
#include "game/trade/cli/tradecli.h"
#include "game/mission/missionint.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"
#include "net/gamemsg/missionmsg.h"
#include "net/msg/msgconn.h"

namespace {

void* ICreateState() {
  return new MissionState;
}

void IDestroyState(void* state) {
  delete static_cast<MissionState*>(state);
}

const bool s_registered = [] {
  PropRegisterCreateProc(PROP_SLOT_MISSION, &ICreateState);
  PropRegisterDestroyProc(PROP_SLOT_MISSION, &IDestroyState);
  return true;
}();

const ConstMissionData* IMissionRecord() {
  const MissionState* state = IMissionGetState();
  return state->mission < MISSION_NONE ? ConstMissionGetData(state->mission) : nullptr;
}

// The session of the map ends: every module forgets the map.
void IEndSession(MissionState* state) {
  IMissionResetGame();
  state->inSession = false;
  state->mission = MISSION_NONE;
  state->mapKind = MISSION_MAPS;
  state->district = -1;
  state->districtLanguage = MISSION_LANGUAGE_NONE;
  state->player = 0;
  state->playerFlags = 0;
  state->mapStateFlag = 0;
  state->summaryMapParam = 0;
  state->mapLoaded = false;
}

// The connection is gone (or is being dropped): reset, keep the reconnect
// record, tell the interface. A map request under way goes on (the
// interface asks whether one is pending): the connection that ended is the
// map's being left.
void IDisconnected(u32 reason) {
  MissionState* state = IMissionGetState();
  IEndSession(state);
  state->connected = false;
  const UiMsgValue payload{reason};
  IMissionBroadcast(UI_MSG_GAME_DISCONNECTED, &payload);
}

// Closes the game connection from this side; its event 31 is then not news.
void ICloseGame(bool cancelRequests) {
  MissionState* state = IMissionGetState();
  if (state->connected)
    state->expectClose = true;
  state->connected = false;
  if (cancelRequests || state->expectClose)
    IMissionNet().CancelGameRequests(true);
}

void ISendRequest(MissionState* state) {
  const MissionRequest& r = state->request;
  state->requestState = MISSION_REQUEST_TRANSFER;
  if (r.defaultMap) {
    IMissionNet().RequestDefaultMapTransfer();
    return;
  }
  IMissionNet().RequestMapTransfer(r.gameType, r.map, r.language, r.territory, state->characterName,
                           state->characterId, r.targetId, r.district);
}

void IResultDetails(const MissionRequest& r, UiMsgMapRequestResult* out) {
  out->details[0] = r.gameType;
  out->details[1] = r.map;
  out->details[2] = r.language;
  out->details[3] = static_cast<u32>(r.territory);
  out->details[4] = r.district;
  out->details[5] = 0;
}

// ---- network events ----

void IOnMapTransfer(const u8* r, u32 bytes) {
  MissionState* state = IMissionGetState();
  if (bytes < 84 || state->requestState != MISSION_REQUEST_TRANSFER) {
    LogPrintfAnsi(0, "Mission: a map transfer answer nobody waits for, ignored");
    return;
  }
  const u32 error = ByteGet32(r);
  const u32 gameType = ByteGet32(r + 4);
  const u32 map = ByteGet32(r + 8);
  const u32 value = ByteGet32(r + 80);
  if (error) {
    state->requestState = MISSION_REQUEST_NONE;
    UiMsgMapRequestResult result{error,
                                 {gameType, map, ByteGet32(r + 12), ByteGet32(r + 16),
                                  ByteGet32(r + 20), 0},
                                 value};
    IMissionBroadcast(UI_MSG_MAP_REQUEST_RESULT, &result);
    return;
  }
  std::memcpy(&state->serverAddress, r + 56, sizeof(state->serverAddress));
  state->hasServerAddress = true;
  // What the reconnect record will hold once the connection answers.
  state->reconnect.block[0] = gameType;
  state->reconnect.block[1] = map;
  state->reconnect.block[2] = ByteGet32(r + 12);
  state->reconnect.block[3] = ByteGet32(r + 16);
  state->reconnect.block[4] = ByteGet32(r + 20);
  state->reconnect.block[5] = value;
  state->requestState = MISSION_REQUEST_CONNECT;
  const UiMsgLoadingStart loading{0, map, value};
  IMissionBroadcast(UI_MSG_LOADING_START, &loading);
  if (state->requestState != MISSION_REQUEST_CONNECT)
    return;  // the interface cancelled while it was told
  if (state->connected)
    state->expectClose = true;  // the connection it replaces reports its end
  state->connected = false;
  IMissionNet().ConnectGameServer(gameType, map, state->serverAddress, value, 0, 0);
}

void IOnGameConnect(const u8* r, u32 bytes) {
  MissionState* state = IMissionGetState();
  if (bytes < 48 || state->requestState != MISSION_REQUEST_CONNECT) {
    LogPrintfAnsi(0, "Mission: a game connection answer nobody waits for, ignored");
    return;
  }
  const u32 error = ByteGet32(r);
  state->requestState = MISSION_REQUEST_NONE;
  UiMsgMapRequestResult result{error, {}, ByteGet32(r + 36)};
  IResultDetails(state->request, &result);
  result.details[0] = ByteGet32(r + 4);
  result.details[1] = ByteGet32(r + 8);
  if (!error) {
    state->connected = true;
    MissionReconnect& rec = state->reconnect;
    rec.valid = true;
    std::memcpy(rec.characterId, state->characterId, 16);
    std::memcpy(&rec.address, r + 12, sizeof(rec.address));
  }
  IMissionBroadcast(UI_MSG_MAP_REQUEST_RESULT, &result);
}

void IOnGameClosed(const u8* r, u32 bytes) {
  MissionState* state = IMissionGetState();
  const u32 reason = bytes >= 4 ? ByteGet32(r) : 0;
  if (state->expectClose) {
    state->expectClose = false;
    LogPrintfAnsi(0, "Mission: the game connection we closed ended (%u)", reason);
    return;
  }
  IDisconnected(reason);
}

void IOnPostEvent(const EventHeader& header, const void* record) {
  if (header.bytes < 12)
    return;
  u32 words[3];
  std::memcpy(words, record, sizeof(words));
  if (words[1] != NET_EVENT_MAP_TRANSFER && words[1] != NET_EVENT_GAME_CONNECT &&
      words[1] != NET_EVENT_GAME_CLOSED && words[1] != NET_EVENT_ACCOUNT_UPDATE)
    return;
  const u32 bytes = header.bytes - 12 < words[2] ? header.bytes - 12 : words[2];
  IMissionOnPost(words[1], static_cast<const u8*>(record) + 12, bytes);
}

// ---- rows: map entry and load ----

void IOnMapEnter(const MissionMsgMapEnter& m) {
  MissionState* state = IMissionGetState();
  if (m.proto != QV_GAME_PROTO) {
    LogPrintfAnsi(2, "Mission: the server's game rows are revision %u, ours %u; leaving", m.proto,
                  QV_GAME_PROTO);
    // This connection is the request's answer: the request ends with it.
    state->connected = true;
    state->requestState = MISSION_REQUEST_NONE;
    ICloseGame(true);
    IDisconnected(QV_GAME_PROTO_MISMATCH);
    return;
  }
  if (m.mission >= MISSION_NONE || m.mapKind > MISSION_MAP_GAME ||
      (m.districtLanguage > MISSION_LANGUAGE_NONE)) {
    LogPrintfAnsi(2, "Mission message %u: mission %u, map kind %u out of range, dropped", m.id,
                  m.mission, m.mapKind);
    return;
  }
  IEndSession(state);
  // On the way into the new map: the account client's turn, and the item
  // client announces item files as they arrive from now on.
  AccountCliReset();
  ItemCliEnableFileNotify();
  // The entry may come before the network client's answer to the connect
  // is dispatched: the connection is up either way.
  state->connected = true;
  state->inSession = true;
  state->mission = m.mission;
  state->mapKind = m.mapKind;
  state->district = static_cast<s32>(m.district);
  state->districtLanguage = m.districtLanguage;
  state->player = m.player;
  state->playerFlags = m.playerFlags;
  state->mapStateFlag = m.mapStateFlag;
  state->serverTime = u64(m.timeLo) | (u64(m.timeHi) << 32);
  state->serverTimeAt = ExeTimeGetMs();
  state->summaryMapParam = m.summaryMapParam;
  if (!m.subInstance)
    state->homeMission = m.mission;
  IMissionBroadcast(UI_MSG_PLAYER_FLAGS_CHANGED, nullptr);
  if (m.mapKind == MISSION_MAP_OUTPOST) {
    const UiMsgUpdateSummary summary{m.mission, 0, m.summaryMapParam};
    IMissionBroadcast(UI_MSG_UPDATE_SUMMARY, &summary);
  }
}

void IOnMapLoad(const MissionMsgMapLoad& m) {
  MissionState* state = IMissionGetState();
  if (!state->inSession || state->mapLoaded) {
    LogPrintfAnsi(2, "Mission message %u: no map entered to load, dropped", m.id);
    return;
  }
  const u32 mission = state->mission;
  // A mission without a map file asks for the default map.
  char16_t idName[FILE_ID_MAX_PATH] = {};
  const u32 mapFile = ConstMissionGetData(mission)->mapFile;
  if (mapFile)
    FileIdToName(mapFile, idName);
  const char16_t* name = mapFile ? idName : u"(null)";
  // The interface builds the map inside the broadcast and says so in `map`.
  UiMsgMapLoad load{name,     mission,        m.musicOff ? 1u : 0u, m.spawn[0], m.spawn[1],
                    m.facing, m.connectFlags, 0};
  IMissionBroadcast(UI_MSG_MAP_LOAD, &load);
  if (!load.map) {
    LogPrintfAnsi(2, "Mission: the map of mission %u was not made; not ready", mission);
    return;
  }
  if (!state->inSession || state->mission != mission)
    return;  // left while the map was being made
  state->mapLoaded = true;
  const MissionMsgMapReady ready{MISSIONMSG_SEND_MAP_READY, mission, QV_GAME_PROTO};
  IMissionSend(sizeof(ready), &ready);
  GadgetCliMapLoaded();
  CharCliMapLoaded(state->mapKind);
}

void IOnCreateResult(const MissionMsgCreateResult& m) {
  if (m.error) {
    const UiMsgValue payload{m.error};
    IMissionBroadcast(UI_MSG_CHAR_CREATE_FAILED, &payload);
    return;
  }
  char16_t name[MISSION_NAME_CHARS] = {};
  u32 length = 0;
  while (length < MISSION_NAME_CHARS && m.name[length]) {
    if (m.name[length] < u' ') {
      LogPrintfAnsi(2, "Mission message %u: the name holds a control character, dropped", m.id);
      return;
    }
    name[length] = m.name[length];
    ++length;
  }
  if (length == 0 || length == MISSION_NAME_CHARS || m.summaryBytes > MISSIONMSG_SUMMARY_MAX) {
    LogPrintfAnsi(2, "Mission message %u: a name or summary out of range, dropped", m.id);
    return;
  }
  UiMsgCharCreated payload{};
  std::memcpy(payload.id, m.character, 16);
  payload.name = name;
  payload.startMission = m.startMission;
  payload.summaryBytes = m.summaryBytes;
  payload.summary = m.summary;
  IMissionBroadcast(UI_MSG_CHAR_CREATE_SUCCESS, &payload);
}

void IOnConfig(const MissionMsgConfig& m) {
  u32 length = 0;
  while (length < MISSIONMSG_CONFIG_CHARS && m.name[length]) {
    if (m.name[length] < u' ' || m.name[length] > u'~') {
      LogPrintfAnsi(2, "Mission message %u: a configuration name out of range, dropped", m.id);
      return;
    }
    ++length;
  }
  if (length == 0 || length == MISSIONMSG_CONFIG_CHARS) {
    LogPrintfAnsi(2, "Mission message %u: a configuration name out of range, dropped", m.id);
    return;
  }
  const std::u16string name(m.name, length);
  MissionState* state = IMissionGetState();
  bool stored = false;
  for (auto& [key, value] : state->config)
    if (key == name) {
      value = m.value;
      stored = true;
    }
  if (!stored) {
    if (state->config.size() >= MISSION_CONFIG_VALUES) {
      LogPrintfAnsi(2, "Mission message %u: more than %u configuration values, dropped", m.id,
                    MISSION_CONFIG_VALUES);
      return;
    }
    state->config.emplace_back(name, m.value);
  }
  if (name == u"MsgQueueFlushMs")
    NetCliSetMsgQueueFlushMs(m.value < 1000 ? m.value : 1000);
}

void IOnProgress(const MissionMsgProgress& m) {
  if (m.entry >= MISSION_PROGRESS_ENTRIES || m.op > 1) {
    LogPrintfAnsi(2, "Mission message %u: progress entry %u, step %u out of range, dropped", m.id,
                  m.entry, m.op);
    return;
  }
  MissionProgressEntry& e = IMissionGetState()->progress[m.entry];
  const UiMsgValue payload{m.entry};
  if (m.op == 0) {
    if (!e.present)
      return;
    e = MissionProgressEntry();
    IMissionBroadcast(UI_MSG_MISSION_PROGRESS_REMOVED, &payload);
    return;
  }
  const bool added = !e.present;
  e.present = true;
  e.fraction = std::isfinite(m.fraction) ? std::clamp(m.fraction, 0.0f, 1.0f) : 0.0f;
  e.rate = std::isfinite(m.rate) ? m.rate : 0.0f;
  std::memcpy(e.values, m.values, sizeof(e.values));
  e.content = IMissionCoded(m.id, m.content, MISSIONMSG_PROGRESS_CHARS);
  e.tooltip = IMissionCoded(m.id, m.tooltip, MISSIONMSG_PROGRESS_CHARS);
  if (added)
    e.fade = 0;
  IMissionBroadcast(added ? UI_MSG_MISSION_PROGRESS_ADDED : UI_MSG_MISSION_PROGRESS_CHANGED,
                    &payload);
}

void IOnClock(const MissionMsgClock& m) {
  MissionState* state = IMissionGetState();
  if (m.kind > 2) {
    LogPrintfAnsi(2, "Mission message %u: clock kind %u out of range, dropped", m.id, m.kind);
    return;
  }
  state->clockKind = m.kind;
  state->clockDuration = m.durationMs;
  // The start is on the server's agent clock; the clock runs on ours.
  state->clockStart = m.startTime - IAgentGetWorld()->clockOffset;
  if (m.kind == 0) {
    IMissionBroadcast(UI_MSG_MISSION_CLOCK_CLEARED, nullptr);
    return;
  }
  const std::u16string text = IMissionCoded(m.id, m.text, MISSIONMSG_CLOCK_CHARS);
  const UiMsgMissionClock payload{m.tooltipFlag ? 1u : 0u, 0, text.c_str()};
  IMissionBroadcast(UI_MSG_MISSION_CLOCK_SET, &payload);
}

int IDispatch(const void* msg, void* param) {
  return IMissionMsgDispatch(msg, param);
}

MsgDispatchProc IDispatchFor(u32) {
  return &IDispatch;
}

}  // namespace

// ---- the module ----

namespace {
const MissionNet* s_net = nullptr;
}  // namespace

const MissionNet& IMissionNetReal() {
  static const MissionNet s_real{&NetCliRequestMapTransfer, &NetCliRequestDefaultMapTransfer,
                                 &NetCliConnectGameServer, &NetCliCancelGameRequests,
                                 &NetCliGetGameConn, &NetCliGetAccountFeature};
  return s_real;
}

const MissionNet& IMissionNet() {
  return s_net ? *s_net : IMissionNetReal();
}

void IMissionSetNet(const MissionNet* net) {
  s_net = net;
}

MissionState* IMissionGetState() {
  auto* state = static_cast<MissionState*>(PropGetSlot(PROP_SLOT_MISSION));
  if (!state) {
    state = static_cast<MissionState*>(ICreateState());
    PropContextSetSlot(PROP_SLOT_MISSION, state);
  }
  return state;
}

void IMissionBroadcast(u32 id, const void* payload) {
  FrameBroadcastMessage(id, const_cast<void*>(payload), nullptr);
}

void IMissionSend(u32 bytes, const void* image) {
  MsgConn* conn = IMissionNet().GetGameConn();
  if (!conn) {
    u32 id;
    std::memcpy(&id, image, sizeof(id));
    LogPrintfAnsi(0, "Mission message %u not sent: no game connection", id);
    return;
  }
  MsgConnSend(conn, bytes, image);
}

std::u16string IMissionCoded(u32 msgId, const char16_t* text, u32 chars) {
  u32 length = 0;
  while (length < chars && text[length])
    ++length;
  std::u16string out(text, length);
  if (length && (length == chars || !TextValidateCoded(out.c_str()))) {
    LogPrintfAnsi(2, "Mission message %u: a text is not valid coded text, kept empty", msgId);
    out.clear();
  }
  return out;
}

void IMissionResetGame() {
  AgentDestroyAll(0);
  CharCliReset();
  CinematicCliReset();
  GadgetCliReset();
  // The item, account and social clients keep nothing of the map either:
  // the sent-chat ring numbers from 0 again as the new server's does, and
  // a trade or request under way ends with the map.
  ItemCliReset();
  AccountCliClear();
  CommCliReset();
  PartyCliReset();
  GuildCliReset();
  TradeCliReset();
  MissionState* state = IMissionGetState();
  state->mapLoaded = false;
  state->teams.clear();
  for (MissionProgressEntry& e : state->progress)
    e = MissionProgressEntry();
  state->clockKind = 0;
  state->scoreMs.fill(0);
  state->scoreAt.fill(0);
  state->scoreDown.fill(0);
}

void IMissionOnPost(u32 code, const void* data, u32 bytes) {
  const u8* r = static_cast<const u8*>(data);
  if (code == NET_EVENT_MAP_TRANSFER)
    IOnMapTransfer(r, bytes);
  else if (code == NET_EVENT_GAME_CONNECT)
    IOnGameConnect(r, bytes);
  else if (code == NET_EVENT_GAME_CLOSED)
    IOnGameClosed(r, bytes);
  else if (code == NET_EVENT_ACCOUNT_UPDATE)
    MissionCliResetChapterMasks();
}

int IMissionMsgDispatch(const void* msg, void*) {
  u32 id;
  std::memcpy(&id, msg, sizeof(id));
  MissionState* state = IMissionGetState();
  switch (id) {
    case MISSIONMSG_MAP_ENTER:
      IOnMapEnter(GameMsgCopy<MissionMsgMapEnter>(msg));
      break;
    case MISSIONMSG_MAP_LOAD:
      IOnMapLoad(GameMsgCopy<MissionMsgMapLoad>(msg));
      break;
    case MISSIONMSG_PLAYER_FLAGS:
      state->playerFlags = GameMsgCopy<GameMsgWord>(msg).value;
      IMissionBroadcast(UI_MSG_PLAYER_FLAGS_CHANGED, nullptr);
      break;
    case MISSIONMSG_CONFIG:
      IOnConfig(GameMsgCopy<MissionMsgConfig>(msg));
      break;
    case MISSIONMSG_CREATE_START:
      IMissionBroadcast(UI_MSG_CHAR_CREATE_PREPARE, nullptr);
      break;
    case MISSIONMSG_CREATE_RESULT:
      IOnCreateResult(GameMsgCopy<MissionMsgCreateResult>(msg));
      break;
    case MISSIONMSG_MESSAGE: {
      const auto m = GameMsgCopy<MissionMsgMessage>(msg);
      const std::u16string text = IMissionCoded(id, m.text, MISSIONMSG_TEXT_CHARS);
      const UiMsgMessageBox payload{0, text.empty() ? nullptr : text.c_str()};
      IMissionBroadcast(UI_MSG_MESSAGE_BOX, &payload);
      break;
    }
    case MISSIONMSG_TRAVEL: {
      const auto m = GameMsgCopy<MissionMsgTravel>(msg);
      if (m.mission >= MISSION_NONE) {
        LogPrintfAnsi(2, "Mission message %u: mission %u out of range, dropped", id, m.mission);
        break;
      }
      MissionCliRedirectMission(m.gameType, m.mission, static_cast<s32>(m.territory), m.district,
                                static_cast<s32>(m.language));
      break;
    }
    case MISSIONMSG_PROGRESS:
      IOnProgress(GameMsgCopy<MissionMsgProgress>(msg));
      break;
    case MISSIONMSG_CLOCK:
      IOnClock(GameMsgCopy<MissionMsgClock>(msg));
      break;
    case MISSIONMSG_HINT: {
      const auto m = GameMsgCopy<MissionMsgHint>(msg);
      const std::u16string text = IMissionCoded(id, m.text, MISSIONMSG_TEXT_CHARS);
      const UiMsgHint payload{m.hint, text.c_str(), m.pictureFile, m.ms, m.kind};
      IMissionBroadcast(UI_MSG_HINT, &payload);
      break;
    }
    case MISSIONMSG_SCORE_TIMER: {
      const auto m = GameMsgCopy<MissionMsgScoreTimer>(msg);
      if (m.box >= MISSION_SCORE_BOXES) {
        LogPrintfAnsi(2, "Mission message %u: score box %u out of range, dropped", id, m.box);
        break;
      }
      state->scoreMs[m.box] = m.ms;
      state->scoreAt[m.box] = AgentGetTime();
      state->scoreDown[m.box] = m.countsDown ? 1 : 0;
      break;
    }
    default:
      IMissionOnTeamRow(id, msg);
      break;
  }
  return 1;
}

void MissionCliInitialize() {
  GameMsgRegister(MissionMsgRows(), &IDispatchFor);
  MissionState* state = IMissionGetState();
  if (state->textUnknown.empty()) {
    TextBuffer buffer;
    TextEncodeToBuffer(&buffer, 3);
    state->textUnknown.assign(buffer.Ptr(), buffer.words.size() - 1);
  }
}

void MissionCliShutdown() {
  IEndSession(IMissionGetState());
  MissionState* state = IMissionGetState();
  const std::u16string unknown = state->textUnknown;
  *state = MissionState();
  state->textUnknown = unknown;
}

void MissionCliInitializeMapClients() {
  ItemCliInitialize();
  AccountCliInitialize();
  CommCliInitialize();
  PartyCliInitialize();
  GuildCliInitialize();
  TradeCliInitialize();
}

void MissionCliShutdownMapClients() {
  TradeCliReset();
  GuildCliReset();
  PartyCliReset();
  CommCliReset();
  AccountCliReset();
  ItemCliShutdown();
}

void MissionCliRegisterEvents() {
  EventRegisterHandler(EVENT_POST, &IOnPostEvent);
}

void MissionCliUnregisterEvents() {
  EventUnregisterHandler(EVENT_POST, &IOnPostEvent);
}

// ---- map requests ----

void MissionCliRedirectMission(u32 gameType, u32 mission, s32 territory, u32 district,
                               s32 language) {
  MissionState* state = IMissionGetState();
  MissionRequest r;
  r.valid = true;
  r.gameType = gameType;
  r.map = mission;
  r.language = language < 0 ? state->textLanguage : static_cast<u32>(language);
  r.territory = territory;
  r.district = district;
  state->request = r;
  ISendRequest(state);
}

void MissionCliRequestDefaultMap(u32) {
  MissionState* state = IMissionGetState();
  MissionRequest r;
  r.valid = true;
  r.defaultMap = true;
  r.gameType = MISSION_GAME_TYPE_CREATE;
  state->request = r;
  ISendRequest(state);
}

void MissionCliRequestMapByType(u32 gameType, const u32 id[4]) {
  MissionState* state = IMissionGetState();
  MissionRequest r;
  r.valid = true;
  r.gameType = gameType;
  r.language = state->textLanguage;
  if (id)
    std::memcpy(r.targetId, id, 16);
  state->request = r;
  ISendRequest(state);
}

void MissionCliRetryMapRequest() {
  MissionState* state = IMissionGetState();
  if (!state->request.valid) {
    LogPrintfAnsi(0, "Mission: no map request to retry");
    return;
  }
  if (state->requestState == MISSION_REQUEST_CONNECT)
    IMissionNet().CancelGameRequests(true);
  ISendRequest(state);
}

void MissionCliCancelMapRequest() {
  MissionState* state = IMissionGetState();
  const u32 was = state->requestState;
  state->requestState = MISSION_REQUEST_NONE;
  if (was == MISSION_REQUEST_TRANSFER)
    IMissionNet().CancelGameRequests(false);
  else if (was == MISSION_REQUEST_CONNECT)
    IMissionNet().CancelGameRequests(true);  // the connection it started, never answered
}

void MissionCliCloseMapRequest() {
  MissionCliCancelMapRequest();
  IMissionGetState()->request = MissionRequest();
}

void MissionCliCloseGame() {
  MissionState* state = IMissionGetState();
  if (!state->connected)
    return;
  // Its end is news: the connection stays "connected" until event 31
  // reports it, and the interface leaves the game then.
  state->reconnect = MissionReconnect();
  IMissionNet().CancelGameRequests(true);
}

bool MissionCliIsMapRequestPending() {
  return IMissionGetState()->requestState != MISSION_REQUEST_NONE;
}

void MissionCliLeaveMap() {
  MissionState* state = IMissionGetState();
  const bool pending = state->requestState != MISSION_REQUEST_NONE;
  state->requestState = MISSION_REQUEST_NONE;
  ICloseGame(pending);
  IEndSession(state);
  state->reconnect = MissionReconnect();
  // The game ends: nothing of the guild stays for the next character.
  GuildCliClear();
}

// ---- the session ----

u32 MissionCliGetMap() {
  return IMissionGetState()->mapKind;
}

u32 MissionCliGetMissionId() {
  return IMissionGetState()->mission;
}

u32 MissionCliGetHomeMissionId() {
  return IMissionGetState()->homeMission;
}

u32 MissionCliGetMapType() {
  const ConstMissionData* record = IMissionRecord();
  return record ? record->type : 0;
}

u32 MissionCliGetMapFlags() {
  const ConstMissionData* record = IMissionRecord();
  return record ? record->flags : 0;
}

u32 MissionCliGetMapWorld() {
  const ConstMissionData* record = IMissionRecord();
  return record ? record->world : 0;
}

bool MissionCliIsMapChapter5() {
  const ConstMissionData* record = IMissionRecord();
  return record && record->chapter == 5;
}

u32 MissionCliGetMissionGameType(u32 mission, u32) {
  // A guild hall is asked for as the guild hall request asks; explorable
  // areas and every other map go as maps of the mission table.
  const ConstMissionData* record = mission < MISSIONS ? ConstMissionGetData(mission) : nullptr;
  return record && record->type == MISSION_TYPE_GUILD_HALL ? MISSION_GAME_TYPE_GUILD_HALL
                                                           : MISSION_GAME_TYPE_MAP;
}

s32 MissionCliGetDistrict() {
  return IMissionGetState()->district;
}

u32 MissionCliGetDistrictLanguage() {
  return IMissionGetState()->districtLanguage;
}

u32 MissionCliGetSummaryMapParam() {
  return IMissionGetState()->summaryMapParam;
}

u32 MissionCliGetPlayerId() {
  return IMissionGetState()->player;
}

bool MissionCliIsObserver() {
  return IMissionGetState()->playerFlags & (1u << 4);
}

bool MissionCliIsGameMaster() {
  return IMissionGetState()->playerFlags & (1u << 3);
}

bool MissionCliIsPlayerFlag1() {
  return IMissionGetState()->playerFlags & (1u << 1);
}

bool MissionCliIsPlayerFlag2() {
  return IMissionGetState()->playerFlags & (1u << 2);
}

bool MissionCliIsMapStateFlag() {
  return IMissionGetState()->mapStateFlag != 0;
}

bool MissionCliIsAlternateContentTerritory() {
  const u32 territory = NetCliGetHomeTerritory();
  return territory == 5 || territory == 6;
}

bool MissionCliIsChatRestricted() {
  const MissionState* state = IMissionGetState();
  if (state->mapKind >= MISSION_MAPS || state->districtLanguage >= MISSION_LANGUAGE_NONE)
    return true;
  return state->mapKind == MISSION_MAP_GAME && (MissionCliGetMapFlags() & MISSION_FLAG_TEAM_MATCH);
}

u32 MissionCliConfigGetValue(const char16_t* name, u32 defaultValue) {
  if (!name)
    return defaultValue;
  for (const auto& [key, value] : IMissionGetState()->config)
    if (key == name)
      return value;
  return defaultValue;
}

void MissionCliGetServerAddress(u8 out[MISSION_ADDRESS_BYTES]) {
  const MissionState* state = IMissionGetState();
  std::memset(out, 0, MISSION_ADDRESS_BYTES);
  if (state->hasServerAddress)
    std::memcpy(out, &state->serverAddress, MISSION_ADDRESS_BYTES);
}

u64 MissionCliGetServerTime() {
  const MissionState* state = IMissionGetState();
  return state->serverTime + u64(ExeTimeGetMs() - state->serverTimeAt) * 10000u;
}

// ---- the chosen character ----

void MissionCliSetCharacterId(const u8 id[16]) {
  std::memcpy(IMissionGetState()->characterId, id, 16);
}

void MissionCliGetCharacterId(u8 out[16]) {
  std::memcpy(out, IMissionGetState()->characterId, 16);
}

namespace {

void ICopyText(char16_t* dest, const char16_t* text, u32 chars) {
  std::memset(dest, 0, chars * sizeof(char16_t));
  for (u32 i = 0; text && i + 1 < chars && text[i]; ++i)
    dest[i] = text[i];
}

void ISendLanguage(u32 id, u32 language) {
  if (IMissionGetState()->mapKind == MISSION_MAPS)
    return;
  const GameMsgWord m{id, language};
  IMissionSend(sizeof(m), &m);
}

}  // namespace

void MissionCliSetCharacterName(const char16_t* name) {
  ICopyText(IMissionGetState()->characterName, name, MISSION_NAME_CHARS);
}

const char16_t* MissionCliGetCharacterName() {
  return IMissionGetState()->characterName;
}

void MissionCliSetAccountEmail(const char16_t* email) {
  ICopyText(IMissionGetState()->accountEmail, email, MISSION_EMAIL_CHARS);
}

const char16_t* MissionCliGetAccountEmail() {
  return IMissionGetState()->accountEmail;
}

void MissionCliSetTextLanguage(u32 language) {
  if (language > 10)
    return;
  IMissionGetState()->textLanguage = language;
  ISendLanguage(MISSIONMSG_SEND_TEXT_LANGUAGE, language);
}

void MissionCliSetLanguageUse1(u32 language) {
  if (language > 10)
    return;
  IMissionGetState()->audioLanguage = language;
  ISendLanguage(MISSIONMSG_SEND_AUDIO_LANGUAGE, language);
}

// ---- reconnecting ----

bool MissionCliReconnectRecordMatches(const u8 characterId[16]) {
  const MissionReconnect& rec = IMissionGetState()->reconnect;
  return rec.valid && std::memcmp(rec.characterId, characterId, 16) == 0;
}

u32 MissionCliReconnectFromRecord() {
  MissionState* state = IMissionGetState();
  const MissionReconnect rec = state->reconnect;
  if (!rec.valid)
    return 0;
  MissionRequest r;
  r.valid = true;
  r.gameType = rec.block[0];
  r.map = rec.block[1];
  r.language = rec.block[2];
  r.territory = static_cast<s32>(rec.block[3]);
  r.district = rec.block[4];
  state->request = r;
  state->requestState = MISSION_REQUEST_CONNECT;
  const UiMsgLoadingStart loading{0, rec.block[1], rec.block[5]};
  IMissionBroadcast(UI_MSG_LOADING_START, &loading);
  if (state->requestState != MISSION_REQUEST_CONNECT)
    return 1;
  if (state->connected)
    state->expectClose = true;
  state->connected = false;
  IMissionNet().ConnectGameServer(rec.block[0], rec.block[1], rec.address, rec.block[5], 0, 0);
  return 1;
}

void MissionCliDeleteReconnectRecord() {
  IMissionGetState()->reconnect = MissionReconnect();
}

void MissionCliGetReconnectRecordMap(u8 out[24]) {
  const MissionReconnect& rec = IMissionGetState()->reconnect;
  std::memset(out, 0, 24);
  if (rec.valid)
    std::memcpy(out, rec.block, 24);
}

bool MissionCliGetReconnectAddress(SockAddr* out) {
  const MissionReconnect& rec = IMissionGetState()->reconnect;
  if (!rec.valid)
    return false;
  *out = rec.address;
  return true;
}

// ---- character creation and the account ----

void MissionCliResetChapterMasks() {
  MissionState* state = IMissionGetState();
  bool changed = false;
  for (u32 i = 0; i < MISSION_CHAPTER_MASKS; ++i) {
    const u32 mask = IMissionNet().GetAccountFeature(u16(MISSION_CHAPTER_MASK_FEATURE + i));
    changed = changed || mask != state->chapterMasks[i];
    state->chapterMasks[i] = mask;
  }
  if (changed)
    IMissionBroadcast(UI_MSG_CHAPTERS_CHANGED, nullptr);
}

void MissionCliSendCharacterNameQuery(const char16_t* name, const u32 words[2]) {
  MissionMsgCreateCharacter m{};
  m.id = MISSIONMSG_SEND_CREATE_CHARACTER;
  ICopyText(m.name, name, MISSIONMSG_NAME_CHARS);
  m.appearance = words ? words[0] : 0;
  m.zero = 0;
  IMissionSend(sizeof(m), &m);
}

// ---- hooks ----

int MissionCliOnPartyMessageBox(const void* msg, void*) {
  struct {
    u32 id;
    char16_t text[MISSIONMSG_TEXT_CHARS];
  } m;
  std::memcpy(&m, msg, sizeof(m));
  const std::u16string text = IMissionCoded(m.id, m.text, MISSIONMSG_TEXT_CHARS);
  const UiMsgMessageBox payload{0, text.empty() ? nullptr : text.c_str()};
  IMissionBroadcast(UI_MSG_MESSAGE_BOX, &payload);
  return 1;
}

// ---- progress and clocks ----

void MissionCliAdvanceProgressFades(float seconds) {
  if (!std::isfinite(seconds))
    return;
  for (MissionProgressEntry& e : IMissionGetState()->progress)
    if (e.present)
      e.fade = std::clamp(e.fade + seconds * e.rate, 0.0f, 1.0f);
}

u32 MissionCliGetProgress(u32 id, MissionProgress* out) {
  *out = MissionProgress{};
  if (id >= MISSION_PROGRESS_ENTRIES)
    return 0;
  const MissionProgressEntry& e = IMissionGetState()->progress[id];
  if (!e.present)
    return 0;
  out->fraction = e.fraction;
  out->rate = e.rate;
  std::memcpy(out->values, e.values, sizeof(out->values));
  out->content = e.content.c_str();
  out->tooltip = e.tooltip.empty() ? nullptr : e.tooltip.c_str();
  out->fade = e.fade;
  return 1;
}

u32 MissionCliGetMissionTimer(u32* ms) {
  const MissionState* state = IMissionGetState();
  *ms = 0;
  if (state->clockKind == 0)
    return 0;
  const s32 since = s32(AgentGetTime() - state->clockStart);
  const u32 elapsed = since > 0 ? u32(since) : 0;
  if (state->clockKind == 1 && state->clockDuration)
    *ms = elapsed < state->clockDuration ? state->clockDuration - elapsed : 0;
  else
    *ms = elapsed;
  return 1;
}

u32 MissionCliGetScoreTimer(u32 box) {
  if (box >= MISSION_SCORE_BOXES)
    return 0;
  const MissionState* state = IMissionGetState();
  const s32 since = s32(AgentGetTime() - state->scoreAt[box]);
  const u32 elapsed = since > 0 ? u32(since) : 0;
  if (state->scoreDown[box])
    return elapsed < state->scoreMs[box] ? state->scoreMs[box] - elapsed : 0;
  return state->scoreMs[box] + elapsed;
}
