// The game client's network API: start and stop, log-in and log-out through
// the login library, character, account and map requests on the login
// server, and the game-server connection. Every call runs on the thread
// that pumps the client's event context; results come back as events posted
// to that context (EVENT_POST records whose code is the NET_EVENT_* type).
#pragma once

#include <vector>

#include "base/os/net/addr.h"
#include "base/rtl/types.h"
#include "net/cli/gcauthmsg.h"

struct MsgConn;

// Result events.
enum : u32 {
  NET_EVENT_SERVER_HELLO = 10,
  NET_EVENT_LOGIN = 14,
  NET_EVENT_EMAIL_STATUS = 15,
  NET_EVENT_CHANGE_EMAIL = 16,
  NET_EVENT_RESEND_VALIDATION = 17,
  NET_EVENT_PASSWORD_RESET = 18,
  NET_EVENT_CHANGE_PASSWORD = 19,
  NET_EVENT_CREATE_ACCOUNT = 20,
  NET_EVENT_ACCOUNT_DATA = 21,
  NET_EVENT_ACCOUNT_UPDATE = 26,
  NET_EVENT_DISTRICT_COUNTS = 27,
  NET_EVENT_MAP_TRANSFER = 29,
  NET_EVENT_GAME_CONNECT = 30,
  NET_EVENT_GAME_CLOSED = 31,
  NET_EVENT_DELETE_CHARACTER = 33,
  NET_EVENT_PLAY_CHARACTER = 35,
  NET_EVENT_CREATE_CHARACTER = 36,
  NET_EVENT_RENAME_CHARACTER = 37,
  NET_EVENT_FRIEND = 38,
  NET_EVENT_FRIEND_RENAME = 39,
  NET_EVENT_NOTICE_A = 40,
  NET_EVENT_NOTICE_B = 41,
  NET_EVENT_CONNECTION_STATE = 43,
  NET_EVENT_FRIEND_STATUS = 44,
  NET_EVENT_WHISPER = 45,
  NET_EVENT_TEXTS = 46,
  NET_EVENT_FRIEND_ADDED = 48,
  NET_EVENT_FRIEND_LIST = 50,
  NET_EVENT_DATA_FILE_DONE = 51,
  NET_EVENT_LATENCY = 162,
  NET_EVENT_EMAIL_CODE = 191,
  NET_EVENT_MATRIX_CARD = 192,
  NET_EVENT_RENAME_CHARACTER_2 = 203,
  NET_EVENT_CHOOSE_GAME_ACCOUNT = 204,
  NET_EVENT_SECONDARY_AUTH = 205,
};

constexpr s32 NET_PENDING = -1;
constexpr u32 NET_MAIL_VALIDATION_REJECTED = 2;
constexpr u32 NET_MAIL_VALIDATION_RETURNED = 3;
constexpr u32 NET_LOGIN_EVENT_BYTES = 304;
constexpr u32 NET_CHARACTER_RECORD_BYTES = 132;

// Log-in failures found by the client.
enum : s32 {
  NET_ERR_CANCELLED = 1,
  NET_ERR_GAME_CONNECT = 5,
  NET_ERR_CONNECTION_LOST = 7,
  NET_ERR_NO_LOGIN_SERVER = 26,
  NET_ERR_LOGIN_SERVER_UNREACHABLE = 58,
  NET_ERR_PORTAL_CREDENTIALS = 242,
  NET_ERR_PORTAL_UNKNOWN_NOTICE = 243,
  NET_ERR_PORTAL_NO_GAME_ACCOUNT = 244,
  NET_ERR_PORTAL_GAME_ACCOUNTS = 245,
  NET_ERR_PORTAL_NOT_LOADED = 248,
  NET_ERR_PORTAL_LIST_FAILED = 249,
};

// Start-up: a fixed login-server address ("a.b.c.d[:port]") instead of the
// lookup; call before NetCliInitialize.
void NetCliSetAuthServer(const char16_t* text);
// The size and CRC (Crc32FileVersion over the data and file id 376457) that
// the download of the login library in the data archive named, recorded in
// the data archive (the default archive) for this and every later start;
// 0 bytes forgets it. An archived library that does not match the record
// is never loaded (log-ins then fail with 248); without one in the archive
// the built-in library serves.
void NetCliSetLoginLibraryVersion(u32 bytes, u32 crc);
// False when the login library could not be written and start-up must end.
bool NetCliInitialize(u32 port, const char16_t* portalText = nullptr);
void NetCliShutdown();
void NetCliSetMsgQueueFlushMs(u32 ms);

// The password is copied only into the login library's call and wiped; it
// is never kept by the client.
void NetCliLogin(const char16_t* email, const char16_t* password, const char16_t* character);
// With several game accounts on the login the client posts
// NET_EVENT_CHOOSE_GAME_ACCOUNT (no payload) instead of a login result; the
// choice goes on with the same log-in, whose result is event 14 as ever.
void NetCliChooseGameAccount(const char16_t* name);
void NetCliSendSecondaryAuth(const char16_t* code, u32 remember);
void NetCliCancel(u32 kind);
void NetCliLogout();
bool NetCliIsLoggedIn();
s32 NetCliCheckConnection();

// Account requests. The passwords are turned into digests at once.
void NetCliChangeEmail(const char16_t* newEmail, const char16_t* password);
void NetCliChangePassword(const char16_t* oldPassword, const char16_t* newPassword);
void NetCliResendValidationEmail();
void NetCliRequestPasswordReset(const char16_t* email);
// A new login (an account of one game account) with the e-mail address
// and password, before any log-in; the result is NET_EVENT_CREATE_ACCOUNT
// {u32 result}: 0 made, 1 cancelled, else the service's error code. The
// password is kept as a secret until the request is sent, then wiped.
void NetCliCreateAccount(const char16_t* email, const char16_t* password);
void NetCliSendEmailValidationCode(const char16_t* code);
// False while the account data are still pending.
bool NetCliUploadAccountData(u32 bytes, const void* data);
void NetCliGetAccountData(std::vector<u8>* data);
void NetCliGetEmail(char16_t* buffer, u32 chars);

void NetCliPlayCharacter(const char16_t* name);
void NetCliRenameCharacter(const char16_t* oldName, const char16_t* newName);
void NetCliRenameCharacterPaid(const char16_t* oldName, const char16_t* newName);
void NetCliQueryDistrictCounts(u32 gameType, u32 map, u32 territory);
void NetCliCreateCharacter(const char16_t* name, const u8 id[16], u32 summaryBytes,
                           const void* summary);
void NetCliDeleteCharacter(const char16_t* name);
void NetCliRequestMapTransfer(u32 gameType, u32 map, u32 language, s32 territory,
                              const char16_t* characterName, const u8 characterId[16],
                              const u8 targetId[16], u32 district);
// The same request for the default map: game type 11, map 0, language 0,
// the current territory, district 0 and zero ids; the current character
// stays as it is.
constexpr u32 NET_DEFAULT_MAP_GAME_TYPE = 11;
void NetCliRequestDefaultMapTransfer();
void NetCliConnectGameServer(u32 gameType, u32 map, const SockAddr& address, u32 value1,
                             u32 value2, u32 value3);
void NetCliSetLanguage(u32 language);
// Cancels waiting map transfers and game connections (their events report
// NET_ERR_CANCELLED); with closeGame also closes the game connection, which
// then reports event 31 as any closed connection does.
void NetCliCancelGameRequests(bool closeGame);

// Friends: the list comes from the login server after the log-in.
struct NetFriendInfo {
  u8 id[16];
  u32 value;
  char16_t name1[NET_NAME_CHARS];
  char16_t name2[NET_NAME_CHARS];
  u64 date;  // file time
  char16_t text[NET_TEXT_CHARS];
};
void NetCliFriendAdd(const char16_t* characterName, const char16_t* friendName, u32 category);
void NetCliFriendRemove(const u8 friendId[16], const char16_t* friendName, u32 category);
void NetCliFriendRename(const u8 friendId[16], const char16_t* newName);
bool NetCliGetFriendInfo(const u8 friendId[16], NetFriendInfo* info);

// Direct messages, sent only while the login connection is up.
void NetCliSetFriendStatus(u32 status);
s32 NetCliSendCommMessage(const char16_t* text);
void NetCliSendMatrixCardAnswer(u32 value);
// The user agreement of this version accepted (its low byte is sent);
// nothing when the login connection is down.
void NetCliAcceptEula(u32 version);
// The answer to the log-in's matrix-card challenge (at most
// NET_MATRIX_ANSWER_CHARS - 1 characters are sent): a request whose result
// is NET_EVENT_MATRIX_CARD with one 32-bit error word (0 accepted).
void NetCliSubmitMatrixCard(const char16_t* answer);

// Account state.
u32 NetCliGetAccountFeature(u16 id);
u32 NetCliGetHomeTerritory();
void NetCliSetTerritory(s32 territory);  // -3 leaves it unchanged
u32 NetCliGetRenamesUsed();
void NetCliIncrementRenamesUsed();
void NetCliGetClientGuid(u8 guid[16]);
s32 NetCliGetLoginServerStatus(u32* value);
void NetCliSetGameStats(float value, u32 count);
void NetCliGetGameStats(float* value, u32* count);
// {names pointer, u32 count} of the login library's game accounts.
void NetCliGetGameAccountList(void* record16);
// Null name: the current character. Never appends.
bool NetCliGetCharacterByName(const char16_t* name, u8 record[NET_CHARACTER_RECORD_BYTES]);

MsgConn* NetCliGetGameConn();
// Where the agent movement tracker learns of the game connection: called
// with the connection when its key exchange completes and with null when
// it is destroyed. AgentInitialize installs the tracker; null removes it.
using NetCliAgentTrackProc = void (*)(MsgConn* conn);
void NetCliSetAgentTrackHook(NetCliAgentTrackProc proc);
u32 NetCliGetAccountFlags();
u32 NetCliGetTerritory();
// False and a zeroed record past the end.
bool NetCliGetCharacterByIndex(u32 index, u8 record[NET_CHARACTER_RECORD_BYTES]);
void NetCliGetLatency(u32* last, u32* average);
bool NetCliIsServerFileUpdating();
