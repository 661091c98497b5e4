// The message tables of the login-server channel (3) and the game rows of
// channel 0 that the network client owns, with the struct image of every
// message. Both the client and the stand-in servers build their channels
// from these tables, so a message has one layout everywhere.
//
// Struct images are packed little-endian: INT fields take 4 bytes whatever
// their wire width, DATA n takes n bytes, STRING n takes n UTF-16 units,
// COUNT n takes a u32 count followed by n bytes, STRUCT n of m fields takes a
// u32 count followed by n items. Copy a received message into its struct with
// memcpy before reading it.
#pragma once

#include "base/rtl/types.h"
#include "net/msg/msgchannel.h"

constexpr u32 GCAUTH_CHANNEL = 3;
constexpr u32 GCGAME_CHANNEL = 0;

// Sizes shared by the tables and the API.
constexpr u32 NET_NAME_CHARS = 20;
constexpr u32 NET_EMAIL_CHARS = 64;
constexpr u32 NET_TEXT_CHARS = 256;
constexpr u32 NET_CHARACTER_SUMMARY_MAX = 64;
constexpr u32 NET_FEATURE_BYTES_MAX = 200;
constexpr u32 NET_ACCOUNT_DATA_MAX = 2048;
constexpr u32 NET_ACCOUNT_DATA_CHUNK = 512;
constexpr u32 NET_TRANSFER_CHUNK_MAX = 4096;
constexpr u32 NET_DISTRICTS = 11;
constexpr u32 NET_ID_BYTES = 16;
// The matrix-card answer's field: at most 9 characters and the terminator.
constexpr u32 NET_MATRIX_ANSWER_CHARS = 10;
// A password field: at most 100 characters, the terminator and one unit
// that keeps the field a whole number of words.
constexpr u32 NET_PASSWORD_MAX = 100;
constexpr u32 NET_PASSWORD_CHARS = 102;

// Hello words of the first bytes of a login or game socket.
constexpr u32 GCAUTH_HELLO_WORD = 0x000C0400;
constexpr u32 GCAUTH_HELLO_BYTES = 16;
constexpr u32 GCGAME_HELLO_WORD = 0x000C0500;
constexpr u32 GCGAME_HELLO_BYTES = 64;

// Messages the client sends on channel 3.
enum EGcAuthSend : u32 {
  GCAUTH_SEND_KEEPALIVE = 0,
  GCAUTH_SEND_HELLO_NAMES = 1,
  GCAUTH_SEND_HELLO_BUILD = 2,
  GCAUTH_SEND_CHANGE_EMAIL = 5,
  GCAUTH_SEND_DELETE_CHARACTER = 7,
  GCAUTH_SEND_CREATE_CHARACTER = 9,
  GCAUTH_SEND_PLAY_CHARACTER = 10,
  GCAUTH_SEND_DISTRICT_COUNTS = 11,
  GCAUTH_SEND_FRIEND_REMOVE = 12,
  GCAUTH_SEND_LOGOUT = 13,
  GCAUTH_SEND_FRIEND_STATUS = 14,
  GCAUTH_SEND_SYSINFO = 15,
  GCAUTH_SEND_COMM = 17,
  GCAUTH_SEND_LANGUAGE = 22,
  GCAUTH_SEND_RESEND_VALIDATION = 23,
  GCAUTH_SEND_PASSWORD_RESET = 24,
  GCAUTH_SEND_CHANGE_PASSWORD = 25,
  GCAUTH_SEND_FRIEND_ADD = 26,
  GCAUTH_SEND_FRIEND_RENAME = 27,
  GCAUTH_SEND_ACCOUNT_DATA_CHUNK = 32,
  GCAUTH_SEND_ACCOUNT_DATA_START = 33,
  GCAUTH_SEND_DATA_FILE_CRC = 35,
  GCAUTH_SEND_MAP_TRANSFER_2 = 37,
  GCAUTH_SEND_MATRIX_ANSWER = 38,
  GCAUTH_SEND_ACCEPT_EULA = 39,
  GCAUTH_SEND_MATRIX_CARD = 40,
  GCAUTH_SEND_MAP_TRANSFER = 41,
  GCAUTH_SEND_RENAME_CHARACTER = 42,
  GCAUTH_SEND_EMAIL_CODE = 50,
  GCAUTH_SEND_RENAME_CHARACTER_2 = 55,
  GCAUTH_SEND_LOGIN = 56,
  GCAUTH_SEND_CREATE_ACCOUNT = 57,
};

// Messages the client receives on channel 3.
enum EGcAuthRecv : u32 {
  GCAUTH_RECV_KEEPALIVE = 0,
  GCAUTH_RECV_HELLO = 1,
  GCAUTH_RECV_VALUE = 2,
  GCAUTH_RECV_RESULT = 3,
  GCAUTH_RECV_NAME = 4,
  GCAUTH_RECV_CHARACTER = 7,
  GCAUTH_RECV_ADDRESS = 8,
  GCAUTH_RECV_MAP_TRANSFER = 9,
  GCAUTH_RECV_FRIEND = 10,
  GCAUTH_RECV_FRIEND_STATUS = 11,
  GCAUTH_RECV_WHISPER = 12,
  GCAUTH_RECV_TEXTS = 13,
  GCAUTH_RECV_FRIEND_ENTRY = 16,
  GCAUTH_RECV_ACCOUNT = 17,
  GCAUTH_RECV_FRIEND_ADDED = 18,
  GCAUTH_RECV_FRIEND_LIST_DONE = 19,
  GCAUTH_RECV_EMAIL_STATUS = 20,
  GCAUTH_RECV_ACCOUNT_DATA = 22,
  GCAUTH_RECV_DATA_FILE = 23,
  GCAUTH_RECV_ACCOUNT_UPDATE = 24,
  GCAUTH_RECV_DISTRICT_COUNTS = 26,
  GCAUTH_RECV_ERROR_VALUES = 27,
  // Received notices with a name and four values (events 40 and 41).
  GCAUTH_RECV_NOTICE_A = 32,
  GCAUTH_RECV_NOTICE_B = 33,
  GCAUTH_RECV_LOGIN_EXTRA = 34,
};

// Game rows of channel 0.
enum EGcGameMsg : u32 {
  GCGAME_SEND_GOODBYE = 8,
  GCGAME_SEND_FRAME_PERIOD = 9,
  GCGAME_RECV_RESULT = 10,
  GCGAME_RECV_DISCONNECT = 11,
  GCGAME_RECV_FRAME_QUERY = 12,
  GCGAME_RECV_LATENCY = 13,
  GCGAME_RECV_TEXT = 14,
};

#pragma pack(push, 1)
struct GcMsgValue {  // send 0, 13, 14, 22, 23, 35; recv 0, 19
  u32 id;
  u32 value;
};
struct GcMsgHelloNames {  // send 1
  u32 id;
  char16_t user[32];
  char16_t computer[32];
};
struct GcMsgHelloBuild {  // send 2
  u32 id;
  u32 build;
  u8 machineId[NET_ID_BYTES];
};
struct GcMsgChangeEmail {  // send 5
  u32 id;
  u32 transId;
  u32 clientNonce;
  u8 answer[20];
  u8 newDigest[20];
  char16_t newEmail[NET_EMAIL_CHARS];
};
struct GcMsgTransName {  // send 7, 10
  u32 id;
  u32 transId;
  char16_t name[NET_NAME_CHARS];
};
struct GcMsgCreateCharacter {  // send 9
  u32 id;
  u32 transId;
  char16_t name[NET_NAME_CHARS];
  u32 summaryBytes;
  u8 summary[NET_CHARACTER_SUMMARY_MAX];
};
struct GcMsgDistrictQuery {  // send 11
  u32 id;
  u32 transId;
  u32 gameType;
  u32 territory;
  u32 map;
};
struct GcMsgFriendRemove {  // send 12
  u32 id;
  u32 transId;
  u32 category;
  u8 friendId[NET_ID_BYTES];
};
struct GcMsgSysInfo {  // send 15
  u32 id;
  u32 infoBytes;
  u8 info[92];
  u8 machineId[NET_ID_BYTES];
};
struct GcMsgComm {  // send 17
  u32 id;
  char16_t text[NET_TEXT_CHARS];
};
struct GcMsgTransEmail {  // send 24
  u32 id;
  u32 transId;
  char16_t email[NET_EMAIL_CHARS];
};
struct GcMsgChangePassword {  // send 25
  u32 id;
  u32 transId;
  u32 clientNonce;
  u8 answer[20];
  u8 newDigest[20];
};
struct GcMsgFriendAdd {  // send 26
  u32 id;
  u32 transId;
  u32 category;
  char16_t characterName[NET_NAME_CHARS];
  char16_t friendName[NET_NAME_CHARS];
};
struct GcMsgFriendRename {  // send 27
  u32 id;
  u32 transId;
  u8 friendId[NET_ID_BYTES];
  char16_t name[NET_NAME_CHARS];
};
struct GcMsgAccountDataChunk {  // send 32
  u32 id;
  u32 transId;
  u32 bytes;
  u8 data[NET_ACCOUNT_DATA_CHUNK];
};
struct GcMsgTransValue {  // send 33; recv 2, 3, 20
  u32 id;
  u32 transId;
  u32 value;
};
struct GcMsgMapTransfer2 {  // send 37
  u32 id;
  u32 transId;
  u32 gameType;
  u32 map;
  u32 language;
  u32 territory;
  u8 targetId[NET_ID_BYTES];
};
struct GcMsgByte {  // send 38, 39
  u32 id;
  u32 value;
};
struct GcMsgMatrixCard {  // send 40
  u32 id;
  u32 transId;
  char16_t answer[NET_MATRIX_ANSWER_CHARS];
};
struct GcMsgMapTransfer {  // send 41
  u32 id;
  u32 transId;
  u32 gameType;
  u32 map;
  u32 language;
  u32 territory;
  u32 district;
};
struct GcMsgRename {  // send 42, 55
  u32 id;
  u32 transId;
  char16_t oldName[NET_NAME_CHARS];
  char16_t newName[NET_NAME_CHARS];
};
struct GcMsgEmailCode {  // send 50
  u32 id;
  u32 transId;
  char16_t code[10];
};
// A new login: the e-mail address and the password (a secret: the sender
// registers and wipes its image, the server keeps only hashes).
struct GcMsgCreateAccount {  // send 57
  u32 id;
  u32 transId;
  char16_t email[NET_EMAIL_CHARS];
  char16_t password[NET_PASSWORD_CHARS];
};
struct GcMsgLogin {  // send 56
  u32 id;
  u32 transId;
  u8 userId[NET_ID_BYTES];
  u8 token[NET_ID_BYTES];
  char16_t characterName[NET_NAME_CHARS];
};

struct GcMsgHello {  // recv 1
  u32 id;
  u32 serverValue;
  u32 eventValue;
  u32 unused3;
  u32 unused4;
};
struct GcMsgName {  // recv 4
  u32 id;
  u32 transId;
  char16_t text[2048];
};
struct GcMsgCharacter {  // recv 7
  u32 id;
  u32 transId;
  u8 characterId[NET_ID_BYTES];
  u32 value;
  char16_t name[NET_NAME_CHARS];
  u32 summaryBytes;
  u8 summary[NET_CHARACTER_SUMMARY_MAX];
};
struct GcMsgAddress {  // recv 8
  u32 id;
  u32 transId;
  u32 value;
  u8 address[24];
  u32 error;
};
struct GcMsgMapResult {  // recv 9
  u32 id;
  u32 transId;
  u32 gameType;
  u32 map;
  u8 address[24];
  u32 value;
};
struct GcMsgFriend {  // recv 10
  u32 id;
  u32 transId;
  u32 category;
  u8 friendId[NET_ID_BYTES];
  char16_t name[NET_NAME_CHARS];
};
struct GcMsgFriendStatus {  // recv 11
  u32 id;
  u32 status;
  u8 friendId[NET_ID_BYTES];
  char16_t name1[NET_NAME_CHARS];
  char16_t name2[NET_NAME_CHARS];
};
struct GcMsgWhisper {  // recv 12
  u32 id;
  u32 value;
  char16_t name[NET_NAME_CHARS];
  char16_t text[NET_TEXT_CHARS];
};
struct GcMsgTexts {  // recv 13; game recv 14
  u32 id;
  u32 value1;
  u32 value2;
  char16_t text1[NET_TEXT_CHARS];
  char16_t text2[NET_TEXT_CHARS];
};
struct GcMsgFriendEntry {  // recv 16, 18
  u32 id;
  u32 value;
  u32 date;
  u8 friendId[NET_ID_BYTES];
  char16_t name1[NET_NAME_CHARS];
  char16_t name2[NET_NAME_CHARS];
  char16_t text[NET_TEXT_CHARS];
};
struct GcMsgAccount {  // recv 17
  u32 id;
  u32 transId;
  u32 homeTerritory;
  u32 value3;
  u8 values[16];  // two 8-byte values
  u8 ticket[NET_ID_BYTES];
  u8 characterId[NET_ID_BYTES];
  u32 accountFlags;
  u32 featureBytes;
  u8 features[NET_FEATURE_BYTES_MAX];
  u32 byteValue;
  u32 renamesUsed;
};
struct GcMsgAccountData {  // recv 22
  u32 id;
  u32 transId;
  u32 bytes;
  u8 data[NET_ACCOUNT_DATA_MAX];
};
struct GcMsgDataFile {  // recv 23
  u32 id;
  u32 bytes;
  u8 data[NET_TRANSFER_CHUNK_MAX];
};
struct GcMsgAccountUpdate {  // recv 24
  u32 id;
  u32 value;
  u8 values[16];
  u32 featureBytes;
  u8 features[NET_FEATURE_BYTES_MAX];
};
struct GcMsgDistrictCounts {  // recv 26
  u32 id;
  u32 transId;
  u32 items;
  struct {
    u32 district;
    u32 count;
  } item[NET_DISTRICTS];
};
struct GcMsgErrorValues {  // recv 27
  u32 id;
  u32 transId;
  u32 value1;
  u32 value2;
  u32 error;
};
struct GcMsgNotice {  // recv 32, 33
  u32 id;
  char16_t name[NET_NAME_CHARS];
  u32 value1;
  u32 value2;  // 2 bytes on the wire
  u32 value3;  // 1 byte on the wire
  u32 value4;  // 1 byte on the wire
};
// The matrix-card challenge of a log-in: three cells of the 9 x 9 card.
struct GcMsgLoginExtra {  // recv 34
  u32 id;
  u32 transId;
  u8 data[12];
};
struct GcMsgGameHello {  // the 64 bytes before a game socket's key exchange
  u32 word;
  u32 build;
  u32 one;
  u32 gameType;
  u32 map;
  u32 value1;
  u8 ticket[NET_ID_BYTES];
  u8 characterId[NET_ID_BYTES];
  u32 value2;
  u32 value3;
};
struct GcMsgGameResult {  // game recv 10
  u32 id;
  u32 transId;
  u32 error;
};
#pragma pack(pop)
static_assert(sizeof(GcMsgGameHello) == GCGAME_HELLO_BYTES);

// A message's description: its words (id first) and their count.
struct GcMsgDesc {
  u32 id;
  const u32* cmds;
  u32 count;
};

// The rows of channel 3 as the client sends and receives them.
const GcMsgDesc* GcAuthMsgSendDescs(u32* count);
const GcMsgDesc* GcAuthMsgRecvDescs(u32* count);
// The game rows of channel 0 (send: 8, 9; receive: 10..14).
const GcMsgDesc* GcGameMsgSendDescs(u32* count);
const GcMsgDesc* GcGameMsgRecvDescs(u32* count);

// Registers a channel from description lists; every receive row gets the
// dispatch procedure the lookup returns for its id (the stand-in servers,
// which decode with the send rows, give one that accepts everything).
using GcMsgDispatchLookup = MsgDispatchProc (*)(u32 id);
void GcMsgRegister(u32 channelId, const GcMsgDesc* send, u32 sendCount, const GcMsgDesc* recv,
                   u32 recvCount, GcMsgDispatchLookup lookup);

// The 16-byte login hello.
void GcAuthMsgBuildHello(u32 build, u8 hello[GCAUTH_HELLO_BYTES]);
