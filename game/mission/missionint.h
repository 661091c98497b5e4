// Inside the mission client: its state in the context slot and what its
// files tell each other.
#pragma once

#include <array>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/os/net/addr.h"
#include "game/mission/missioncli.h"

struct MsgConn;

// Where a map request stands.
enum EMissionRequest : u32 {
  MISSION_REQUEST_NONE = 0,      // nothing pending
  MISSION_REQUEST_TRANSFER = 1,  // waiting for the map transfer (event 29)
  MISSION_REQUEST_CONNECT = 2,   // waiting for the game connection (event 30)
};

// A map request's arguments, kept for a retry.
struct MissionRequest {
  bool valid = false;
  bool defaultMap = false;  // the character-creation map
  u32 gameType = 0;
  u32 map = 0;
  u32 language = 0;
  s32 territory = -3;
  u32 district = 0;
  u8 targetId[16] = {};
};

struct MissionReconnect {
  bool valid = false;
  u8 characterId[16] = {};
  SockAddr address{};
  u32 block[6] = {};  // game type, map, language, territory, district, value
};

struct MissionProgressEntry {
  bool present = false;
  float fraction = 0;
  float rate = 0;
  u32 values[3] = {};
  std::u16string content;
  std::u16string tooltip;
  float fade = 0;
};

struct MissionTeam {
  MissionTeamGuild record{};
  std::u16string name;  // coded
};

struct MissionObserveEntry {
  ObservableGame game{};
  std::u16string names[2];
};

struct MissionTournamentEntry {
  MissionTournament record{};
  std::map<u32, std::vector<MissionTournamentParty>> rounds;  // by round
};

struct MissionFeatList {
  u32 arrived = 0;  // ExeTimeGetMs
  std::vector<MissionFeat> entries;
  std::vector<std::u16string> names;
  // Per entry the players' names of its details (rx 383), literal.
  std::vector<std::vector<std::u16string>> playerNames;
};

struct MissionState {
  // The session of the current map.
  bool inSession = false;
  u32 mission = MISSION_NONE;
  u32 homeMission = MISSION_NONE;
  u32 mapKind = MISSION_MAPS;
  s32 district = -1;
  u32 districtLanguage = MISSION_LANGUAGE_NONE;
  u32 player = 0;
  u32 playerFlags = 0;
  u32 mapStateFlag = 0;
  u64 serverTime = 0;     // file time at entry
  u32 serverTimeAt = 0;   // ExeTimeGetMs at entry
  u32 summaryMapParam = 0;
  bool mapLoaded = false;
  std::vector<std::pair<std::u16string, u32>> config;

  // The chosen character.
  u8 characterId[16] = {};
  char16_t characterName[MISSION_NAME_CHARS] = {};
  char16_t accountEmail[MISSION_EMAIL_CHARS] = {};
  u32 textLanguage = 0;
  u32 audioLanguage = 0;

  // The way in.
  u32 requestState = MISSION_REQUEST_NONE;
  MissionRequest request;
  SockAddr serverAddress{};
  bool hasServerAddress = false;
  bool connected = false;    // the game connection answered (event 30 ok)
  bool expectClose = false;  // the next event 31 is the old connection's
  MissionReconnect reconnect;
  std::array<u32, MISSION_CHAPTER_MASKS> chapterMasks{};  // as last read

  // Progress and clocks.
  std::array<MissionProgressEntry, MISSION_PROGRESS_ENTRIES> progress;
  u32 clockKind = 0;
  u32 clockDuration = 0;
  u32 clockStart = 0;
  std::array<u32, MISSION_SCORE_BOXES> scoreMs{};
  std::array<u32, MISSION_SCORE_BOXES> scoreAt{};
  std::array<u32, MISSION_SCORE_BOXES> scoreDown{};

  // Teams, observing, tournaments, feats.
  std::vector<MissionTeam> teams;
  std::vector<MissionObserveEntry> observe;
  bool observeAsked = false;
  u32 observeAskedAt = 0;
  std::vector<MissionTournamentEntry> tournaments;
  // The tournament notice: the party can enter a tournament now (one is
  // known, this player leads the party, which neither travels nor is busy).
  bool tournamentNotice = false;
  std::vector<std::pair<u64, u32>> roundRequests;  // (id << 32 | round, ExeTimeGetMs)
  std::map<u64, MissionFeatList> feats;            // by feat << 32 | category
  std::u16string textUnknown;                      // coded text 3
};

// The network client as the mission client calls it. The program always
// uses the network client itself (IMissionNetReal); the tests install a
// table that records the calls and answers with a connection of their own.
struct MissionNet {
  void (*RequestMapTransfer)(u32 gameType, u32 map, u32 language, s32 territory,
                             const char16_t* characterName, const u8 characterId[16],
                             const u8 targetId[16], u32 district);
  void (*RequestDefaultMapTransfer)();
  void (*ConnectGameServer)(u32 gameType, u32 map, const SockAddr& address, u32 value1,
                            u32 value2, u32 value3);
  void (*CancelGameRequests)(bool closeGame);
  MsgConn* (*GetGameConn)();
  u32 (*GetAccountFeature)(u16 id);
};
const MissionNet& IMissionNetReal();
const MissionNet& IMissionNet();
// Null restores the network client.
void IMissionSetNet(const MissionNet* net);

MissionState* IMissionGetState();
void IMissionBroadcast(u32 id, const void* payload);
// Sends a struct image on the game connection; nothing without one.
void IMissionSend(u32 bytes, const void* image);
// A received coded text, the empty text (logged) when it is not valid.
std::u16string IMissionCoded(u32 msgId, const char16_t* text, u32 chars);
// Forgets the map state of every game module (agents, characters,
// cut-scenes, gadgets, the session's teams, progress and clocks).
void IMissionResetGame();

// The dispatch of every received mission row; answers 1.
int IMissionMsgDispatch(const void* msg, void* param);
// The network events (the EVENT_POST record: flags, code, bytes, data).
void IMissionOnPost(u32 code, const void* data, u32 bytes);
// Rows of teams, observing, tournaments and feats (missionteam.cpp).
void IMissionOnTeamRow(u32 id, const void* msg);
