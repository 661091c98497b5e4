// Requests (one at a time, in order of creation, across both servers) and
// the network client API with its account state.
#include <algorithm>
#include <cstring>
#include <strings.h>
#include <cstring>
#include <list>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "engine/event/event.h"
#include "net/cli/gcinternal.h"
#include "net/cli/netcli.h"
#include "net/gamelib/gmlogin.h"
#include "net/gamelib/gmrandom.h"
#include "net/msg/msgconn.h"
#include "platform/sys/crash.h"

namespace {

enum : u32 {
  KIND_LOGIN = 0x80000001,
  KIND_CHANGE_EMAIL = 0x80000002,
  KIND_RESEND_VALIDATION = 0x80000003,
  KIND_PASSWORD_RESET = 0x80000004,
  KIND_CHANGE_PASSWORD = 0x80000005,
  KIND_UPLOAD_ACCOUNT_DATA = 0x80000007,
  KIND_DELETE = 0x8000000C,
  KIND_PLAY = 0x80000011,
  KIND_CREATE = 0x80000012,
  KIND_RENAME = 0x80000013,
  KIND_FRIEND = 0x80000016,
  KIND_FRIEND_RENAME = 0x80000018,
  KIND_EMAIL_CODE = 0x80000026,
  KIND_MATRIX_CARD = 0x80000027,
  KIND_CREATE_ACCOUNT = 0x80000028,
  KIND_DISTRICT_COUNTS = 0xC000000E,
  KIND_MAP_TRANSFER = 0xC000000F,
  KIND_GAME_CONNECT = 0xC0000010,
  CODE_CONNECTION_STATE = 0x10000000,
};

enum : u32 { STATE_CONNECT = 0, STATE_COMPLETE = 1, STATE_SEND = 2, STATE_WAIT = 3 };

struct Trans {
  u32 code = 0;
  u32 protocol = GC_PROTOCOL_AUTH;
  u32 state = STATE_CONNECT;
  s32 error = 0;
  u32 connId = 0;
  u32 transId = 0;
  // Arguments.
  u8 userId[16] = {};
  u8 token[16] = {};
  char16_t name[NET_NAME_CHARS] = {};
  bool noCharacter = false;
  u32 gameType = 0, map = 0, language = 0, territory = 0, district = 0;
  u8 characterId[16] = {};
  u8 targetId[16] = {};
  SockAddr address{};
  u32 value = 0, value1 = 0, value2 = 0, value3 = 0;
  u32 summaryBytes = 0;
  u8 summary[NET_CHARACTER_SUMMARY_MAX] = {};
  char16_t email[NET_EMAIL_CHARS] = {};     // current or account e-mail
  char16_t newEmail[NET_EMAIL_CHARS] = {};
  char16_t newName[NET_NAME_CHARS] = {};
  char16_t validationCode[10] = {};
  char16_t matrixAnswer[NET_MATRIX_ANSWER_CHARS] = {};
  char16_t password[NET_PASSWORD_CHARS] = {};  // a new login's, registered while set
  // Two digests in one secret block: the first proves the current password,
  // the second is made with the new e-mail or password.
  u8 digest[GM_DIGEST_BYTES * 2] = {};
  u8* newDigest = digest + GM_DIGEST_BYTES;
  bool deferred = false;
  u32 category = 0;
  bool add = false;
  u8 friendId[16] = {};
  char16_t friendName[NET_NAME_CHARS] = {};
  bool secondForm = false;
  std::vector<u8> authData;
  u32 counts[NET_DISTRICTS] = {};
  u32 total = 0;

  // The digests stand for the password: kept out of crash reports, wiped.
  Trans() { SysRegisterSecret(digest, sizeof(digest)); }
  ~Trans() {
    explicit_bzero(digest, sizeof(digest));
    explicit_bzero(matrixAnswer, sizeof(matrixAnswer));
    explicit_bzero(password, sizeof(password));
    SysUnregisterSecret(password);
    SysUnregisterSecret(digest);
    SysUnregisterSecret(matrixAnswer);
  }
  Trans(const Trans&) = delete;
  Trans& operator=(const Trans&) = delete;
  // Results.
  GcMsgAccount account{};
  bool hasAccount = false;
  u32 errorValues[2] = {};
  u8 extra[12] = {};
  bool hasExtra = false;
  SockAddr replyAddress{};
};

struct Friend {
  u8 id[16];
  u32 value;
  char16_t name1[NET_NAME_CHARS];
  char16_t name2[NET_NAME_CHARS];
  u64 date;
  char16_t text[NET_TEXT_CHARS];
};

struct Character {
  u32 deletionMark;
  u32 summaryBytes;
  u8 id[16];
  char16_t name[NET_NAME_CHARS];
  u8 summary[NET_CHARACTER_SUMMARY_MAX];
  u32 value;
};
static_assert(sizeof(Character) == NET_CHARACTER_RECORD_BYTES);

EventContext* s_context = nullptr;
MsgQueue* s_queue = nullptr;
std::list<Trans*> s_list;
u32 s_transCounter = 0;

// Account state.
char16_t s_loginEmail[NET_EMAIL_CHARS];
char16_t s_loginCharacter[NET_NAME_CHARS];
bool s_noCharacter = false;
char16_t s_gameAccount[NET_EMAIL_CHARS];
char16_t s_accountEmail[NET_EMAIL_CHARS];
char16_t s_currentName[NET_NAME_CHARS];
u8 s_currentId[16];
u8 s_ticket[16];
u32 s_accountFlags = 0;
u32 s_homeTerritory = 0;
u32 s_territory = 0;
u32 s_renamesUsed = 0;
std::vector<std::pair<u16, u16>> s_features;
std::vector<u8> s_accountData;
s32 s_accountDataStatus = NET_PENDING;
u32 s_emailStatus = 0;
std::vector<Character> s_characters;
std::vector<Friend> s_friends;
float s_statValue = 0;
u32 s_statCount = 0;
s32 s_serverStatus = -1;
u32 s_helloValue = 0xFFFFFFFF;
s32 s_serverFileUpdating = -1;
u32 s_latency[10];

void CopyName(char16_t* dest, const char16_t* src, u32 chars) {
  std::memset(dest, 0, chars * 2);
  if (src)
    StrCopy(dest, src, chars);
}

bool SameName(const char16_t* a, const char16_t* b) {
  return std::u16string_view(a, StrLen(a)) == std::u16string_view(b, StrLen(b));
}

Trans* Create(u32 code, u32 protocol = GC_PROTOCOL_AUTH) {
  auto* t = new Trans;
  t->code = code;
  t->protocol = protocol;
  t->transId = ++s_transCounter ? s_transCounter : ++s_transCounter;
  s_list.push_back(t);
  return t;
}

Trans* FindWaiting(u32 transId) {
  for (Trans* t : s_list)
    if (t->transId == transId)
      return t->state == STATE_WAIT ? t : nullptr;
  return nullptr;
}

Character* FindCharacter(const char16_t* name, bool append) {
  for (Character& c : s_characters)
    if (SameName(c.name, name))
      return &c;
  if (!append)
    return nullptr;
  Character c{};
  CopyName(c.name, name, NET_NAME_CHARS);
  s_characters.push_back(c);
  return &s_characters.back();
}

// The requests whose replies bring the account's characters, data and
// ticket: the log-in, and the matrix-card answer of a log-in that asks for
// one (the service holds them back until the answer is right).
bool CompletesLogIn(const Trans* t) {
  const u32 kind = t->code & 0xFFFF;
  return kind == (KIND_LOGIN & 0xFFFF) || kind == (KIND_MATRIX_CARD & 0xFFFF);
}

void PostLoginEvent(s32 error, const void* status8, const char16_t* email) {
  u8 r[NET_LOGIN_EVENT_BYTES] = {};
  BytePut32(r, static_cast<u32>(error));
  if (email)
    std::memcpy(r + 4, email, StrLen(email) * 2);
  if (status8)
    std::memcpy(r + 200, status8, 8);
  GcApiPost(NET_EVENT_LOGIN, r, sizeof(r));
}

bool Connect(Trans* t) {
  switch (t->code) {
    case KIND_LOGIN:
      return GcAuthConnect(0);
    case KIND_GAME_CONNECT: {
      if (GcGameIsConnecting())
        return false;
      GcApiClearLatency();
      GcMsgGameHello hello{};
      hello.word = GCGAME_HELLO_WORD;
      hello.build = AppGetBuildNumber();
      hello.one = 1;
      hello.gameType = t->gameType;
      hello.map = t->map;
      hello.value1 = t->value1;
      std::memcpy(hello.ticket, s_ticket, 16);
      std::memcpy(hello.characterId, s_currentId, 16);
      hello.value2 = t->value2;
      hello.value3 = t->value3;
      GcGameConnect(t->transId, t->address, &hello, sizeof(hello));
      return true;
    }
    default:
      GcConnStart(1, GcAuthGetCachedAddress());
      return true;
  }
}

void Send(Trans* t) {
  switch (t->code) {
    case KIND_LOGIN: {
      t->code |= CODE_CONNECTION_STATE;
      s_accountDataStatus = NET_PENDING;
      GcMsgLogin m{};
      m.id = GCAUTH_SEND_LOGIN;
      m.transId = t->transId;
      std::memcpy(m.userId, t->userId, 16);
      std::memcpy(m.token, t->token, 16);
      std::memcpy(m.characterName, t->name, sizeof(m.characterName));
      GcAuthSend(sizeof(m), &m);
      return;
    }
    case KIND_PLAY:
    case KIND_DELETE: {
      if (t->code == KIND_PLAY || SameName(t->name, s_currentName)) {
        if (t->code == KIND_DELETE)
          t->code |= CODE_CONNECTION_STATE;
        std::memset(s_currentName, 0, sizeof(s_currentName));
        std::memset(s_currentId, 0, sizeof(s_currentId));
      }
      if (t->code == KIND_PLAY)
        t->code |= CODE_CONNECTION_STATE;
      GcMsgTransName m{};
      m.id = (t->code & 0xFFFF) == (KIND_PLAY & 0xFFFF) ? GCAUTH_SEND_PLAY_CHARACTER
                                                        : GCAUTH_SEND_DELETE_CHARACTER;
      m.transId = t->transId;
      std::memcpy(m.name, t->name, sizeof(m.name));
      GcAuthSend(sizeof(m), &m);
      return;
    }
    case KIND_CREATE: {
      GcMsgCreateCharacter m{};
      m.id = GCAUTH_SEND_CREATE_CHARACTER;
      m.transId = t->transId;
      std::memcpy(m.name, t->name, sizeof(m.name));
      m.summaryBytes = t->summaryBytes;
      std::memcpy(m.summary, t->summary, t->summaryBytes);
      GcAuthSend(sizeof(m), &m);
      return;
    }
    case KIND_MAP_TRANSFER: {
      if (static_cast<s32>(t->gameType) >= 0 && (t->gameType & 0x1F) == 2) {
        GcMsgMapTransfer2 m{GCAUTH_SEND_MAP_TRANSFER_2, t->transId, t->gameType, t->map,
                            t->language, t->territory, {}};
        std::memcpy(m.targetId, t->targetId, 16);
        GcAuthSend(sizeof(m), &m);
      } else {
        GcMsgMapTransfer m{GCAUTH_SEND_MAP_TRANSFER, t->transId, t->gameType, t->map,
                           t->language, t->territory, t->district};
        GcAuthSend(sizeof(m), &m);
      }
      return;
    }
    case KIND_CHANGE_EMAIL:
    case KIND_CHANGE_PASSWORD: {
      // The answer to the server's challenge proves the current password.
      u32 nonce = 0;
      GmRandomFill(sizeof(nonce), &nonce);
      u8 answer[GM_DIGEST_BYTES];
      GmHashChallenge(nonce, GcAuthGetServerValue(), t->digest, answer);
      if (t->code == KIND_CHANGE_EMAIL) {
        GcMsgChangeEmail m{};
        m.id = GCAUTH_SEND_CHANGE_EMAIL;
        m.transId = t->transId;
        m.clientNonce = nonce;
        std::memcpy(m.answer, answer, sizeof(answer));
        std::memcpy(m.newDigest, t->newDigest, sizeof(m.newDigest));
        if (!SameName(t->email, t->newEmail))
          std::memcpy(m.newEmail, t->newEmail, sizeof(m.newEmail));
        GcAuthSend(sizeof(m), &m);
      } else {
        GcMsgChangePassword m{};
        m.id = GCAUTH_SEND_CHANGE_PASSWORD;
        m.transId = t->transId;
        m.clientNonce = nonce;
        std::memcpy(m.answer, answer, sizeof(answer));
        std::memcpy(m.newDigest, t->newDigest, sizeof(m.newDigest));
        GcAuthSend(sizeof(m), &m);
      }
      return;
    }
    case KIND_RESEND_VALIDATION: {
      const GcMsgValue m{GCAUTH_SEND_RESEND_VALIDATION, t->transId};
      GcAuthSend(sizeof(m), &m);
      return;
    }
    case KIND_CREATE_ACCOUNT: {
      // The password leaves the request only inside the encrypted message;
      // its image is a secret while it lives and wiped once sent.
      GcMsgCreateAccount m{};
      SysRegisterSecret(&m, sizeof(m));
      m.id = GCAUTH_SEND_CREATE_ACCOUNT;
      m.transId = t->transId;
      std::memcpy(m.email, t->email, sizeof(m.email));
      std::memcpy(m.password, t->password, sizeof(m.password));
      GcAuthSend(sizeof(m), &m);
      explicit_bzero(&m, sizeof(m));
      SysUnregisterSecret(&m);
      explicit_bzero(t->password, sizeof(t->password));
      return;
    }
    case KIND_PASSWORD_RESET: {
      GcMsgTransEmail m{};
      m.id = GCAUTH_SEND_PASSWORD_RESET;
      m.transId = t->transId;
      std::memcpy(m.email, t->email, sizeof(m.email));
      GcAuthSend(sizeof(m), &m);
      return;
    }
    case KIND_EMAIL_CODE: {
      GcMsgEmailCode m{};
      m.id = GCAUTH_SEND_EMAIL_CODE;
      m.transId = t->transId;
      std::memcpy(m.code, t->validationCode, sizeof(m.code));
      GcAuthSend(sizeof(m), &m);
      return;
    }
    case KIND_MATRIX_CARD: {
      GcMsgMatrixCard m{};
      m.id = GCAUTH_SEND_MATRIX_CARD;
      m.transId = t->transId;
      std::memcpy(m.answer, t->matrixAnswer, sizeof(m.answer));
      GcAuthSend(sizeof(m), &m);
      explicit_bzero(&m, sizeof(m));
      return;
    }
    case KIND_UPLOAD_ACCOUNT_DATA: {
      const GcMsgTransValue start{GCAUTH_SEND_ACCOUNT_DATA_START, t->transId,
                                  static_cast<u32>(t->authData.size())};
      GcAuthSend(sizeof(start), &start);
      for (size_t at = 0; at < t->authData.size(); at += NET_ACCOUNT_DATA_CHUNK) {
        GcMsgAccountDataChunk chunk{};
        chunk.id = GCAUTH_SEND_ACCOUNT_DATA_CHUNK;
        chunk.transId = t->transId;
        chunk.bytes = static_cast<u32>(std::min<size_t>(NET_ACCOUNT_DATA_CHUNK,
                                                        t->authData.size() - at));
        std::memcpy(chunk.data, t->authData.data() + at, chunk.bytes);
        GcAuthSend(sizeof(chunk), &chunk);
      }
      return;
    }
    case KIND_RENAME: {
      GcMsgRename m{};
      m.id = t->secondForm ? GCAUTH_SEND_RENAME_CHARACTER_2 : GCAUTH_SEND_RENAME_CHARACTER;
      m.transId = t->transId;
      std::memcpy(m.oldName, t->name, sizeof(m.oldName));
      std::memcpy(m.newName, t->newName, sizeof(m.newName));
      GcAuthSend(sizeof(m), &m);
      return;
    }
    case KIND_FRIEND: {
      if (t->add) {
        GcMsgFriendAdd m{};
        m.id = GCAUTH_SEND_FRIEND_ADD;
        m.transId = t->transId;
        m.category = t->category;
        std::memcpy(m.characterName, t->name, sizeof(m.characterName));
        std::memcpy(m.friendName, t->friendName, sizeof(m.friendName));
        GcAuthSend(sizeof(m), &m);
      } else {
        GcMsgFriendRemove m{GCAUTH_SEND_FRIEND_REMOVE, t->transId, t->category, {}};
        std::memcpy(m.friendId, t->friendId, 16);
        GcAuthSend(sizeof(m), &m);
      }
      return;
    }
    case KIND_FRIEND_RENAME: {
      GcMsgFriendRename m{};
      m.id = GCAUTH_SEND_FRIEND_RENAME;
      m.transId = t->transId;
      std::memcpy(m.friendId, t->friendId, 16);
      std::memcpy(m.name, t->friendName, sizeof(m.name));
      GcAuthSend(sizeof(m), &m);
      return;
    }
    case KIND_DISTRICT_COUNTS: {
      const GcMsgDistrictQuery m{GCAUTH_SEND_DISTRICT_COUNTS, t->transId, t->gameType,
                                 t->territory, t->map};
      GcAuthSend(sizeof(m), &m);
      return;
    }
    default:
      return;  // the game connect sends nothing: its connection is its request
  }
}

// The account row of a log-in (or of the matrix-card answer that ends it).
void TakeAccount(const GcMsgAccount& a, const char16_t* character, bool noCharacter) {
  s_homeTerritory = s_territory = a.homeTerritory;
  std::memcpy(s_ticket, a.ticket, 16);
  std::memcpy(s_currentId, a.characterId, 16);
  s_accountFlags = a.accountFlags;
  s_renamesUsed = a.renamesUsed;
  s_features.clear();
  for (u32 i = 0; i + 4 <= std::min<u32>(a.featureBytes, NET_FEATURE_BYTES_MAX); i += 4)
    s_features.push_back({ByteGet16(a.features + i), ByteGet16(a.features + i + 2)});
  std::sort(s_features.begin(), s_features.end());
  CopyName(s_accountEmail, s_loginEmail, NET_EMAIL_CHARS);
  CopyName(s_currentName, character, NET_NAME_CHARS);
  if (!s_currentName[0] && !s_characters.empty())
    CopyName(s_currentName, s_characters[0].name, NET_NAME_CHARS);
  if (noCharacter && GcAuthHasConn()) {
    const GcMsgValue m{GCAUTH_SEND_FRIEND_STATUS, 1};
    GcAuthSend(sizeof(m), &m);
  }
}

void Complete(Trans* t) {
  const u32 kind = t->code & ~CODE_CONNECTION_STATE;
  switch (kind) {
    case KIND_LOGIN: {
      if (t->error == NET_ERR_CANCELLED)
        GcConnDisconnect(GC_PROTOCOL_AUTH);
      u8 r[NET_LOGIN_EVENT_BYTES] = {};
      if (!t->error && t->hasAccount) {
        const GcMsgAccount& a = t->account;
        TakeAccount(a, t->name, t->noCharacter);
        BytePut32(r + 196, a.homeTerritory);
        BytePut32(r + 212, a.value3);
        BytePut32(r + 216, a.accountFlags);
        std::memcpy(r + 220, a.ticket, 16);
        std::memcpy(r + 236, a.characterId, 16);
        std::memcpy(r + 256, a.values, 16);
        BytePut32(r + 272, a.byteValue);
        BytePut32(r + 276, a.renamesUsed);
      }
      BytePut32(r, static_cast<u32>(t->error));
      std::memcpy(r + 4, s_loginEmail, sizeof(s_loginEmail));
      std::memcpy(r + 132, s_currentName[0] ? s_currentName : t->name, 40);
      std::memcpy(r + 172, &t->replyAddress, 24);
      BytePut32(r + 208, s_emailStatus);
      BytePut32(r + 280, t->errorValues[0]);
      BytePut32(r + 284, t->errorValues[1]);
      BytePut32(r + 288, t->hasExtra ? 1 : 0);
      std::memcpy(r + 292, t->extra, 12);
      GcApiPost(NET_EVENT_LOGIN, r, sizeof(r));
      return;
    }
    case KIND_PLAY: {
      if (!t->error && t->hasAccount)
        std::memcpy(s_currentId, t->account.characterId, 16);
      u8 r[88] = {};
      BytePut32(r, static_cast<u32>(t->error));
      std::memcpy(r + 4, t->name, 40);
      std::memcpy(r + 44, t->hasAccount ? t->account.characterId : s_currentId, 16);
      std::memcpy(r + 60, &t->replyAddress, 24);
      BytePut32(r + 84, t->value);
      GcApiPost(NET_EVENT_PLAY_CHARACTER, r, sizeof(r));
      return;
    }
    case KIND_DELETE: {
      if (!t->error)
        FindCharacter(t->name, true)->deletionMark = 3600;
      u8 r[44] = {};
      BytePut32(r, static_cast<u32>(t->error));
      std::memcpy(r + 4, t->name, 40);
      GcApiPost(NET_EVENT_DELETE_CHARACTER, r, sizeof(r));
      return;
    }
    case KIND_CREATE: {
      if (!t->error) {
        Character* c = FindCharacter(t->name, true);
        c->deletionMark = 0;
        c->summaryBytes = t->summaryBytes;
        std::memcpy(c->id, t->characterId, 16);
        std::memcpy(c->summary, t->summary, sizeof(c->summary));
      }
      u8 r[112] = {};
      BytePut32(r, static_cast<u32>(t->error));
      BytePut32(r + 4, t->summaryBytes);
      std::memcpy(r + 8, t->name, 40);
      std::memcpy(r + 48, t->summary, 64);
      GcApiPost(NET_EVENT_CREATE_CHARACTER, r, sizeof(r));
      return;
    }
    case KIND_MAP_TRANSFER: {
      t->code |= CODE_CONNECTION_STATE;
      if (!t->error)
        s_territory = t->territory;
      u8 r[84] = {};
      BytePut32(r, static_cast<u32>(t->error));
      BytePut32(r + 4, t->gameType);
      BytePut32(r + 8, t->map);
      BytePut32(r + 12, t->language);
      BytePut32(r + 16, t->territory);
      BytePut32(r + 20, t->district);
      std::memcpy(r + 24, t->characterId, 16);
      std::memcpy(r + 40, t->targetId, 16);
      std::memcpy(r + 56, &t->address, 24);
      BytePut32(r + 80, t->value);
      GcApiPost(NET_EVENT_MAP_TRANSFER, r, sizeof(r));
      return;
    }
    case KIND_CHANGE_EMAIL: {
      if (!t->error && !t->deferred)
        CopyName(s_accountEmail, t->newEmail, NET_EMAIL_CHARS);
      u8 r[260] = {};
      BytePut32(r, static_cast<u32>(t->error));
      std::memcpy(r + 4, t->email, 128);
      std::memcpy(r + 132, t->newEmail, 128);
      GcApiPost(NET_EVENT_CHANGE_EMAIL, r, sizeof(r));
      return;
    }
    case KIND_CREATE_ACCOUNT: {
      const u32 error = static_cast<u32>(t->error);
      GcApiPost(NET_EVENT_CREATE_ACCOUNT, &error, sizeof(error));
      return;
    }
    case KIND_PASSWORD_RESET:
    case KIND_CHANGE_PASSWORD: {
      u8 r[132] = {};
      BytePut32(r, static_cast<u32>(t->error));
      std::memcpy(r + 4, t->email, 128);
      GcApiPost(kind == KIND_PASSWORD_RESET ? NET_EVENT_PASSWORD_RESET : NET_EVENT_CHANGE_PASSWORD,
                r, sizeof(r));
      return;
    }
    case KIND_MATRIX_CARD: {
      // A right answer brings what the log-in held back: the ticket, the
      // characters and the account data.
      if (!t->error && t->hasAccount)
        TakeAccount(t->account, s_loginCharacter, s_noCharacter);
      const u32 error = static_cast<u32>(t->error);
      GcApiPost(NET_EVENT_MATRIX_CARD, &error, sizeof(error));
      return;
    }
    case KIND_RESEND_VALIDATION:
    case KIND_EMAIL_CODE:
    case KIND_UPLOAD_ACCOUNT_DATA: {
      if (kind == KIND_UPLOAD_ACCOUNT_DATA)
        s_accountDataStatus = t->error;
      const u32 error = static_cast<u32>(t->error);
      GcApiPost(kind == KIND_RESEND_VALIDATION ? NET_EVENT_RESEND_VALIDATION
                : kind == KIND_EMAIL_CODE      ? NET_EVENT_EMAIL_CODE
                                               : NET_EVENT_ACCOUNT_DATA,
                &error, sizeof(error));
      return;
    }
    case KIND_RENAME: {
      if (!t->error) {
        Character* c = FindCharacter(t->name, true);
        CopyName(c->name, t->newName, NET_NAME_CHARS);
        c->value = 0;
      }
      u8 r[84] = {};
      BytePut32(r, static_cast<u32>(t->error));
      std::memcpy(r + 4, t->newName, 40);
      std::memcpy(r + 44, t->name, 40);
      GcApiPost(t->secondForm ? NET_EVENT_RENAME_CHARACTER_2 : NET_EVENT_RENAME_CHARACTER, r,
                sizeof(r));
      return;
    }
    case KIND_FRIEND: {
      u8 r[104] = {};
      BytePut32(r, static_cast<u32>(t->error));
      BytePut32(r + 4, t->category);
      std::memcpy(r + 8, t->friendId, 16);
      std::memcpy(r + 24, t->name, 40);
      std::memcpy(r + 64, t->friendName, 40);
      GcApiPost(NET_EVENT_FRIEND, r, sizeof(r));
      return;
    }
    case KIND_FRIEND_RENAME: {
      u8 r[60] = {};
      BytePut32(r, static_cast<u32>(t->error));
      std::memcpy(r + 4, t->friendId, 16);
      std::memcpy(r + 20, t->friendName, 40);
      GcApiPost(NET_EVENT_FRIEND_RENAME, r, sizeof(r));
      return;
    }
    case KIND_DISTRICT_COUNTS: {
      u8 r[64] = {};
      BytePut32(r, static_cast<u32>(t->error));
      BytePut32(r + 4, t->gameType);
      BytePut32(r + 8, t->map);
      BytePut32(r + 12, t->territory);
      BytePut32(r + 16, t->total);
      for (u32 i = 0; i < NET_DISTRICTS; ++i)
        BytePut32(r + 20 + 4 * i, t->counts[i]);
      GcApiPost(NET_EVENT_DISTRICT_COUNTS, r, sizeof(r));
      return;
    }
    case KIND_GAME_CONNECT: {
      u8 r[48] = {};
      BytePut32(r, static_cast<u32>(t->error));
      BytePut32(r + 4, t->gameType);
      BytePut32(r + 8, t->map);
      std::memcpy(r + 12, &t->address, 24);
      BytePut32(r + 36, t->value1);
      BytePut32(r + 40, t->value2);
      BytePut32(r + 44, t->value3);
      GcApiPost(NET_EVENT_GAME_CONNECT, r, sizeof(r));
      return;
    }
    default:
      return;
  }
}

void Step(Trans* t) {
  for (;;) {
    if (t->error)
      break;
    const u32 oldState = t->state;
    if (oldState == STATE_COMPLETE)
      break;
    if (oldState == STATE_CONNECT) {
      if (!Connect(t))
        return;
      t->state = STATE_SEND;
    } else {
      u32 connId = 0;
      s32 status;
      switch (t->protocol) {
        case GC_PROTOCOL_AUTH:
          status = GcAuthGetError(&connId);
          break;
        case GC_PROTOCOL_GAME:
          status = GcGameGetError();
          break;
        default:
          ASSERTMSG(false, "No valid case for switch variable 'protocol'");
          return;
      }
      if (oldState == STATE_SEND) {
        if (status == 0) {
          t->connId = connId;
          Send(t);
          t->state = STATE_WAIT;
        } else if (status == -1) {
          return;
        } else {
          t->error = status;
        }
      } else {
        if (status == 0 && connId == t->connId)
          return;
        // The connection that carried the request is gone or was replaced:
        // its reply cannot come any more.
        t->error = NET_ERR_CONNECTION_LOST;
      }
    }
    if (!t->error)
      ASSERTMSG(t->error || t->state != oldState, "m_error || (m_state != oldState)");
  }
  Complete(t);
  if (t->error == 14 || (t->code & CODE_CONNECTION_STATE))
    GcApiPostConnectionState();
  s_list.remove(t);
  delete t;
}

}  // namespace

// ---- internal interfaces ----

EventContext* GcApiGetContext() {
  return s_context;
}

MsgQueue* GcApiGetQueue() {
  return s_queue;
}

void GcApiPost(u32 type, const void* data, u32 bytes) {
  if (s_context)
    EventPost(s_context, 0, type, data, bytes);
}

void GcApiPump() {
  while (!s_list.empty()) {
    Trans* head = s_list.front();
    Step(head);
    if (!s_list.empty() && s_list.front() == head)
      return;
  }
}

void GcApiCancel(u32 mask) {
  for (Trans* t : s_list)
    if ((mask & 0xFFFF0000u & t->code) || (mask & 0xFFFF) == (t->code & 0xFFFF))
      t->error = NET_ERR_CANCELLED;
  if (mask & 0x20000000)
    GcGameClose();
}

bool GcApiCompleteRequest(u32 transId, s32 error) {
  Trans* t = FindWaiting(transId);
  if (!t)
    return false;
  t->state = STATE_COMPLETE;
  t->error = error;
  return error == 0;
}

void GcApiPostConnectionState() {
  const u32 state = s_currentName[0] && GcAuthIsLoggedIn() ? 1 : 0;
  GcApiPost(NET_EVENT_CONNECTION_STATE, &state, sizeof(state));
}

void GcApiOnServerHello(u32 value) {
  s_helloValue = value;
  s_serverStatus = 0;
  GcApiPost(NET_EVENT_SERVER_HELLO, &value, sizeof(value));
}

void GcApiOnDataFileDone() {
  s_serverFileUpdating = 0;
  GcApiPost(NET_EVENT_DATA_FILE_DONE, nullptr, 0);
}

void GcApiClearLatency() {
  std::memset(s_latency, 0, sizeof(s_latency));
}

void GcApiOnLatency(u32 ms) {
  if (ms <= 5000) {
    std::memmove(s_latency + 1, s_latency, sizeof(s_latency) - sizeof(s_latency[0]));
    s_latency[0] = ms;
  }
  GcApiPost(NET_EVENT_LATENCY, nullptr, 0);
}

int GcApiOnAuthMessage(u32 id, const void* msg) {
  const auto* b = static_cast<const u8*>(msg);
  // Messages whose first field is a request id.
  const bool hasTrans = id == GCAUTH_RECV_RESULT || id == GCAUTH_RECV_NAME ||
                        id == GCAUTH_RECV_CHARACTER || id == GCAUTH_RECV_ADDRESS ||
                        id == GCAUTH_RECV_MAP_TRANSFER || id == GCAUTH_RECV_FRIEND ||
                        id == GCAUTH_RECV_ACCOUNT || id == GCAUTH_RECV_EMAIL_STATUS ||
                        id == GCAUTH_RECV_ACCOUNT_DATA || id == GCAUTH_RECV_DISTRICT_COUNTS ||
                        id == GCAUTH_RECV_ERROR_VALUES || id == GCAUTH_RECV_LOGIN_EXTRA;
  const u32 transId = hasTrans ? ByteGet32(b + 4) : 0;
  switch (id) {
    case GCAUTH_RECV_RESULT:
      GcApiCompleteRequest(transId, static_cast<s32>(ByteGet32(b + 8)));
      return 1;
    case GCAUTH_RECV_CHARACTER: {
      Trans* t = FindWaiting(transId);
      if (!t || !CompletesLogIn(t))
        return 1;
      GcMsgCharacter m;
      std::memcpy(&m, msg, sizeof(m));
      m.name[NET_NAME_CHARS - 1] = 0;
      Character* c = FindCharacter(m.name, true);
      c->deletionMark = 0;
      c->summaryBytes = std::min<u32>(m.summaryBytes, NET_CHARACTER_SUMMARY_MAX);
      std::memcpy(c->id, m.characterId, 16);
      std::memcpy(c->summary, m.summary, c->summaryBytes);
      c->value = m.value;
      return 1;
    }
    case GCAUTH_RECV_ADDRESS: {
      Trans* t = FindWaiting(transId);
      if (!t)
        return 1;
      GcMsgAddress m;
      std::memcpy(&m, msg, sizeof(m));
      std::memcpy(&t->replyAddress, m.address, 24);
      t->value = m.value;
      if ((t->code & 0xFFFF) == (KIND_MAP_TRANSFER & 0xFFFF))
        std::memcpy(&t->address, m.address, 24);
      GcApiCompleteRequest(transId, static_cast<s32>(m.error));
      return 1;
    }
    case GCAUTH_RECV_MAP_TRANSFER: {
      Trans* t = FindWaiting(transId);
      if (!t || (t->code & 0xFFFF) != (KIND_MAP_TRANSFER & 0xFFFF))
        return 1;
      GcMsgMapResult m;
      std::memcpy(&m, msg, sizeof(m));
      t->gameType = m.gameType;
      t->map = m.map;
      std::memcpy(&t->address, m.address, 24);
      t->value = m.value;
      GcApiCompleteRequest(transId, 0);
      return 1;
    }
    case GCAUTH_RECV_ACCOUNT: {
      Trans* t = FindWaiting(transId);
      if (!t)
        return 1;
      const u32 kind = t->code & 0xFFFF;
      if (CompletesLogIn(t) || kind == (KIND_PLAY & 0xFFFF)) {
        std::memcpy(&t->account, msg, sizeof(t->account));
        t->hasAccount = true;
      }
      return 1;
    }
    case GCAUTH_RECV_NAME: {
      Trans* t = FindWaiting(transId);
      if (!t)
        return 1;
      GcMsgName m;
      std::memcpy(&m, msg, sizeof(m));
      m.text[2047] = 0;
      // Only the friend requests keep a name.
      if ((t->code == KIND_FRIEND || t->code == KIND_FRIEND_RENAME) && m.text[0])
        CopyName(t->friendName, m.text, NET_NAME_CHARS);
      return 1;
    }
    case GCAUTH_RECV_FRIEND: {
      if (!FindWaiting(transId))
        return 1;
      GcMsgFriend m;
      std::memcpy(&m, msg, sizeof(m));
      u8 r[104] = {};
      BytePut32(r + 4, m.category);
      std::memcpy(r + 8, m.friendId, 16);
      std::memcpy(r + 64, m.name, 38);
      GcApiPost(NET_EVENT_FRIEND, r, sizeof(r));
      return 1;
    }
    case GCAUTH_RECV_FRIEND_STATUS: {
      GcMsgFriendStatus m;
      std::memcpy(&m, msg, sizeof(m));
      u8 r[100] = {};
      std::memcpy(r, m.friendId, 16);
      std::memcpy(r + 16, m.name1, 38);
      std::memcpy(r + 56, m.name2, 38);
      BytePut32(r + 96, m.status);
      GcApiPost(NET_EVENT_FRIEND_STATUS, r, sizeof(r));
      return 1;
    }
    case GCAUTH_RECV_WHISPER: {
      GcMsgWhisper m;
      std::memcpy(&m, msg, sizeof(m));
      m.name[NET_NAME_CHARS - 1] = 0;
      m.text[NET_TEXT_CHARS - 1] = 0;
      const u32 textBytes = (StrLen(m.text) + 1) * 2;
      std::vector<u8> r(44 + textBytes, 0);
      BytePut32(r.data(), m.value);
      std::memcpy(r.data() + 4, m.name, 40);
      std::memcpy(r.data() + 44, m.text, textBytes);
      GcApiPost(NET_EVENT_WHISPER, r.data(), static_cast<u32>(r.size()));
      return 1;
    }
    case GCAUTH_RECV_FRIEND_ENTRY:
    case GCAUTH_RECV_FRIEND_ADDED: {
      GcMsgFriendEntry m;
      std::memcpy(&m, msg, sizeof(m));
      Friend f{};
      std::memcpy(f.id, m.friendId, 16);
      f.value = m.value;
      CopyName(f.name1, m.name1, NET_NAME_CHARS);
      CopyName(f.name2, m.name2, NET_NAME_CHARS);
      CopyName(f.text, m.text, NET_TEXT_CHARS);
      // Days since 1900-01-01 in the low 16 bits, minutes in the high 16.
      const u64 days = m.date & 0xFFFF, minutes = m.date >> 16;
      constexpr u64 FILETIME_1900 = 94354848000000000ull;
      f.date = FILETIME_1900 + (days * 1440 + minutes) * 600000000ull;
      s_friends.push_back(f);
      if (id == GCAUTH_RECV_FRIEND_ADDED)
        GcApiPost(NET_EVENT_FRIEND_ADDED, m.friendId, 16);
      return 1;
    }
    case GCAUTH_RECV_FRIEND_LIST_DONE: {
      const u32 value = ByteGet32(b + 4);
      if (value) {
        std::vector<u8> r(2056, 0);
        BytePut32(r.data(), value);
        GcApiPost(NET_EVENT_TEXTS, r.data(), static_cast<u32>(r.size()));
      } else if (!s_friends.empty()) {
        const u32 count = static_cast<u32>(s_friends.size());
        GcApiPost(NET_EVENT_FRIEND_LIST, &count, sizeof(count));
      }
      return 1;
    }
    case GCAUTH_RECV_ACCOUNT_UPDATE: {
      GcMsgAccountUpdate m;
      std::memcpy(&m, msg, sizeof(m));
      s_features.clear();
      for (u32 i = 0; i + 4 <= std::min<u32>(m.featureBytes, NET_FEATURE_BYTES_MAX); i += 4)
        s_features.push_back({ByteGet16(m.features + i), ByteGet16(m.features + i + 2)});
      std::sort(s_features.begin(), s_features.end());
      GcApiPost(NET_EVENT_ACCOUNT_UPDATE, nullptr, 0);
      return 1;
    }
    case GCAUTH_RECV_DISTRICT_COUNTS: {
      Trans* t = FindWaiting(transId);
      if (!t || t->code != KIND_DISTRICT_COUNTS)
        return 1;
      GcMsgDistrictCounts m;
      std::memcpy(&m, msg, sizeof(m));
      for (u32 i = 0; i < std::min<u32>(m.items, NET_DISTRICTS); ++i) {
        if (m.item[i].district < NET_DISTRICTS) {
          t->counts[m.item[i].district] = m.item[i].count;
          t->total += m.item[i].count;
        }
      }
      GcApiCompleteRequest(transId, 0);
      return 1;
    }
    case GCAUTH_RECV_EMAIL_STATUS: {
      Trans* t = FindWaiting(transId);
      if (t && (t->code & 0xFFFF) == (KIND_LOGIN & 0xFFFF)) {
        s_emailStatus = ByteGet32(b + 8);
        GcApiPost(NET_EVENT_EMAIL_STATUS, &s_emailStatus, 4);
      }
      return 1;
    }
    case GCAUTH_RECV_ACCOUNT_DATA: {
      Trans* t = FindWaiting(transId);
      if (t && CompletesLogIn(t)) {
        const u32 bytes = std::min<u32>(ByteGet32(b + 8), NET_ACCOUNT_DATA_MAX);
        s_accountData.assign(b + 12, b + 12 + bytes);
        s_accountDataStatus = 0;
      }
      return 1;
    }
    case GCAUTH_RECV_ERROR_VALUES: {
      Trans* t = FindWaiting(transId);
      if (!t)
        return 1;
      GcMsgErrorValues m;
      std::memcpy(&m, msg, sizeof(m));
      t->errorValues[0] = m.value1;
      t->errorValues[1] = m.value2;
      GcApiCompleteRequest(transId, static_cast<s32>(m.error));
      return 1;
    }
    case GCAUTH_RECV_LOGIN_EXTRA: {
      Trans* t = FindWaiting(transId);
      if (t && (t->code & 0xFFFF) == (KIND_LOGIN & 0xFFFF)) {
        std::memcpy(t->extra, b + 8, 12);
        t->hasExtra = true;
      }
      return 1;
    }
    case GCAUTH_RECV_NOTICE_A:
    case GCAUTH_RECV_NOTICE_B: {
      GcMsgNotice m;
      std::memcpy(&m, msg, sizeof(m));
      u8 r[56] = {};
      std::memcpy(r, m.name, 38);
      BytePut32(r + 40, m.value1);
      BytePut32(r + 44, m.value3);
      BytePut32(r + 48, m.value4);
      BytePut32(r + 52, m.value2);
      GcApiPost(id == GCAUTH_RECV_NOTICE_A ? NET_EVENT_NOTICE_A : NET_EVENT_NOTICE_B, r, sizeof(r));
      return 1;
    }
    case GCAUTH_RECV_TEXTS: {
      GcMsgTexts m;
      std::memcpy(&m, msg, sizeof(m));
      std::vector<u8> r(2056, 0);
      BytePut32(r.data(), m.value1);
      BytePut32(r.data() + 4, m.value2);
      std::memcpy(r.data() + 8, m.text1, sizeof(m.text1) - 2);
      std::memcpy(r.data() + 8 + 1024, m.text2, sizeof(m.text2) - 2);
      GcApiPost(NET_EVENT_TEXTS, r.data(), static_cast<u32>(r.size()));
      return 1;
    }
    default:
      return 1;
  }
}

void GcApiOnPortalNotify(u32 code, u32, const void* notice) {
  const auto* n = static_cast<const u8*>(notice);
  const s16 result = static_cast<s16>(ByteGet16(n));
  static const char* const NAMES[] = {
      "PORTAL_NOTIFY_MIGRATE_ACCOUNT",         nullptr,
      "PORTAL_NOTIFY_AUTH_ASSOCIATE_DEVICE",   "PORTAL_NOTIFY_AUTH_DISASSOCIATE_DEVICE",
      "PORTAL_NOTIFY_AUTH_PORTAL_ID",          "PORTAL_NOTIFY_REGISTER_PHONE",
      "PORTAL_NOTIFY_AUTHZ_REQUEST",           "PORTAL_NOTIFY_GRANT_AUTHZ",
      "PORTAL_NOTIFY_DENY_AUTHZ",              "PORTAL_NOTIFY_WHITELIST_IP",
      "PORTAL_NOTIFY_PRESENCE_WHISPER",        "PORTAL_NOTIFY_PRESENCE_CHANNEL_TALK"};
  switch (code) {
    case 0:
      if (!result)
        GcPortalListGameAccounts();
      else
        PostLoginEvent(result == 42 ? s32(NET_ERR_PORTAL_CREDENTIALS) : s32(result), n, nullptr);
      return;
    case 1:
      if (!result) {
        const u32 value = ByteGet32(n + 8);
        GcApiPost(NET_EVENT_SECONDARY_AUTH, &value, sizeof(value));
      } else {
        PostLoginEvent(result, n, nullptr);
      }
      return;
    case 2: {
      if (!result) {
        Trans* t = Create(KIND_LOGIN);
        std::memcpy(t->userId, GcPortalGetUserId(), 16);
        std::memcpy(t->token, n + 8, 16);
        CopyName(t->name, s_loginCharacter, NET_NAME_CHARS);
        t->noCharacter = s_noCharacter;
      } else {
        PostLoginEvent(result, n, nullptr);
        LogPrintfAnsi(1, "Portal login failure");
      }
      GcApiPump();
      return;
    }
    case 4: {
      u32 count = 0;
      const char16_t* const* names = nullptr;
      std::memcpy(&names, n + 8, sizeof(names));
      std::memcpy(&count, n + 16, 4);
      if (count == 0) {
        LogPrintfAnsi(2, "No Qv1 account associated with this portal account");
        PostLoginEvent(result ? NET_ERR_PORTAL_LIST_FAILED : NET_ERR_PORTAL_NO_GAME_ACCOUNT, n,
                       s_loginEmail);
      } else if (count == 1) {
        CopyName(s_gameAccount, names[0], NET_EMAIL_CHARS);
        GcPortalRequestGameToken(s_gameAccount);
      } else {
        // The player chooses (NetCliChooseGameAccount); the log-in goes on
        // with that account.
        GcApiPost(NET_EVENT_CHOOSE_GAME_ACCOUNT, nullptr, 0);
      }
      return;
    }
    case 6:
      return;
    default: {
      const char* name = code >= 5 && code <= 16 ? NAMES[code - 5] : nullptr;
      LogPrintfAnsi(2, "Unknown PortalNotify code = %s", name ? name : "PORTAL_NOTIFY_UNKNOWN_CODE");
      PostLoginEvent(NET_ERR_PORTAL_UNKNOWN_NOTICE, nullptr, nullptr);
      return;
    }
  }
}

// ---- the API ----

void NetCliSetAuthServer(const char16_t* text) {
  GcConnSetAuthServer(text);
}

bool NetCliInitialize(u32 port, const char16_t* portalText) {
  s_context = EventContextGetActive();
  s_queue = MsgQueueCreate(16);
  bool fatal = false;
  if (!GcPortalLoad(portalText, &fatal) && fatal)
    return false;
  if (!GcPortalIsLoaded())
    LogPrintfAnsi(1, "Portal initialize failed = %u", 0u);
  GcAuthRegisterMessages();
  GcGameRegisterMessages();
  GcConnInitialize(port, s_context);
  GcSrvRegister();
  GcConnStart(0, GcAuthGetCachedAddress());
  return true;
}

void NetCliShutdown() {
  for (Trans* t : s_list)
    delete t;
  s_list.clear();
  if (s_queue)
    MsgQueueFlush(s_queue);
  GcSrvShutdownSockets();
  GcConnShutdown();
  if (GcPortalIsLoaded())
    GcPortalStartCleanup();
  GcSrvDestroyAll();
  GcConnReleaseUnrouted();
  GcConnWaitIdle(5000);
  GcSrvUnregister();
  GcAuthUnregisterMessages();
  GcGameUnregisterMessages();
  if (GcPortalIsLoaded())
    GcPortalUnload();
  if (s_queue)
    MsgQueueDestroy(s_queue);
  s_queue = nullptr;
  s_context = nullptr;
  // The account's lists and state end with the session, as at a log-out.
  s_characters.clear();
  s_friends.clear();
  s_features.clear();
  std::memset(s_currentName, 0, sizeof(s_currentName));
  std::memset(s_currentId, 0, sizeof(s_currentId));
  s_accountDataStatus = NET_PENDING;
  s_serverStatus = -1;
  s_serverFileUpdating = -1;
  GcConnReset();
}

void NetCliSetMsgQueueFlushMs(u32 ms) {
  MsgQueueSetFlushMs(s_queue, ms);
  if (MsgQueueGetSecondsUntilFlush(s_queue) <= 0)
    MsgQueueFlush(s_queue);
}

void NetCliLogin(const char16_t* email, const char16_t* password, const char16_t* character) {
  GcApiCancel(0xDFFFFFFF);
  if (!GcPortalIsLoaded()) {
    PostLoginEvent(NET_ERR_PORTAL_NOT_LOADED, nullptr, nullptr);
    return;
  }
  CopyName(s_loginCharacter, character ? character : s_currentName, NET_NAME_CHARS);
  s_noCharacter = character == nullptr;
  if (email && password) {
    CopyName(s_loginEmail, email, NET_EMAIL_CHARS);
    CopyName(s_currentName, character, NET_NAME_CHARS);
    GcPortalLogin(email, password, GcAuthGetLanguage());
  } else {
    GcPortalRequestGameToken(s_gameAccount);
  }
}

void NetCliChooseGameAccount(const char16_t* name) {
  CopyName(s_gameAccount, name, NET_EMAIL_CHARS);
  GcPortalRequestGameToken(s_gameAccount);
}

void NetCliSendSecondaryAuth(const char16_t* code, u32 remember) {
  GcPortalLoginSecondaryAuth(code, remember);
}

void NetCliCancel(u32 kind) {
  if (kind == 1)
    GcPortalCancelLogin();
  GcApiCancel(kind & 0xFFFF);
  GcApiPump();
}

void NetCliLogout() {
  GcApiCancel(0xFFFFFFFF);
  GcApiPump();
  GcAuthLogout(0);
  std::memset(s_currentName, 0, sizeof(s_currentName));
  std::memset(s_currentId, 0, sizeof(s_currentId));
  s_features.clear();
  s_friends.clear();
  s_accountDataStatus = NET_PENDING;
  GcApiPostConnectionState();
  s_characters.clear();
}

bool NetCliIsLoggedIn() {
  return s_currentName[0] && GcAuthIsLoggedIn();
}

s32 NetCliCheckConnection() {
  u32 connId = 0;
  return GcAuthGetError(&connId);
}

void NetCliChangeEmail(const char16_t* newEmail, const char16_t* password) {
  Trans* t = Create(KIND_CHANGE_EMAIL);
  StrCopyLower(t->email, s_accountEmail, NET_EMAIL_CHARS);
  StrCopyLower(t->newEmail, newEmail ? newEmail : u"", NET_EMAIL_CHARS);
  GmHashPassword(t->email, password, t->digest);
  GmHashPassword(t->newEmail, password, t->newDigest);
  t->deferred = !(s_emailStatus == NET_MAIL_VALIDATION_REJECTED ||
                  s_emailStatus == NET_MAIL_VALIDATION_RETURNED);
  GcApiPump();
}

void NetCliChangePassword(const char16_t* oldPassword, const char16_t* newPassword) {
  Trans* t = Create(KIND_CHANGE_PASSWORD);
  StrCopyLower(t->email, s_accountEmail, NET_EMAIL_CHARS);
  GmHashPassword(t->email, oldPassword, t->digest);
  GmHashPassword(t->email, newPassword, t->newDigest);
  GcApiPump();
}

void NetCliResendValidationEmail() {
  Create(KIND_RESEND_VALIDATION);
  GcApiPump();
}

void NetCliCreateAccount(const char16_t* email, const char16_t* password) {
  Trans* t = Create(KIND_CREATE_ACCOUNT);
  SysRegisterSecret(t->password, sizeof(t->password));
  StrCopyLower(t->email, email ? email : u"", NET_EMAIL_CHARS);
  CopyName(t->password, password ? password : u"", NET_PASSWORD_CHARS);  // the server refuses past 100
  GcApiPump();
}

void NetCliRequestPasswordReset(const char16_t* email) {
  Trans* t = Create(KIND_PASSWORD_RESET);
  StrCopyLower(t->email, email ? email : u"", NET_EMAIL_CHARS);
  GcApiPump();
}

void NetCliSendEmailValidationCode(const char16_t* code) {
  Trans* t = Create(KIND_EMAIL_CODE);
  CopyName(t->validationCode, code, 10);
  GcApiPump();
}

bool NetCliUploadAccountData(u32 bytes, const void* data) {
  if (s_accountDataStatus == 0 && bytes == s_accountData.size() &&
      (!bytes || std::memcmp(data, s_accountData.data(), bytes) == 0))
    return true;
  if (s_accountDataStatus == NET_PENDING)
    return false;
  ASSERTMSG(bytes <= NET_ACCOUNT_DATA_MAX, "bytes <= sizeof(trans->m_authData)");
  bytes = std::min<u32>(bytes, NET_ACCOUNT_DATA_MAX);
  Trans* t = Create(KIND_UPLOAD_ACCOUNT_DATA);
  t->authData.assign(static_cast<const u8*>(data), static_cast<const u8*>(data) + bytes);
  s_accountData = t->authData;
  GcApiPump();
  return true;
}

void NetCliGetAccountData(std::vector<u8>* data) {
  ASSERTMSG(data, "data");
  ASSERTMSG(s_accountDataStatus != NET_PENDING, "s_authDataError != NET_PENDING");
  if (data)
    *data = s_accountData;
}

void NetCliRenameCharacter(const char16_t* oldName, const char16_t* newName) {
  Trans* t = Create(KIND_RENAME);
  CopyName(t->name, oldName, NET_NAME_CHARS);
  CopyName(t->newName, newName, NET_NAME_CHARS);
  GcApiPump();
}

void NetCliRenameCharacterPaid(const char16_t* oldName, const char16_t* newName) {
  Trans* t = Create(KIND_RENAME);
  t->secondForm = true;
  CopyName(t->name, oldName, NET_NAME_CHARS);
  CopyName(t->newName, newName, NET_NAME_CHARS);
  GcApiPump();
}

void NetCliQueryDistrictCounts(u32 gameType, u32 map, u32 territory) {
  Trans* t = Create(KIND_DISTRICT_COUNTS);
  t->gameType = gameType;
  t->map = map;
  t->territory = territory;
  GcApiPump();
}

void NetCliFriendAdd(const char16_t* characterName, const char16_t* friendName, u32 category) {
  Trans* t = Create(KIND_FRIEND);
  t->add = true;
  t->category = category;
  CopyName(t->name, characterName, NET_NAME_CHARS);
  CopyName(t->friendName, friendName, NET_NAME_CHARS);
  GcApiPump();
}

void NetCliFriendRemove(const u8 friendId[16], const char16_t* friendName, u32 category) {
  Trans* t = Create(KIND_FRIEND);
  t->category = category;
  std::memcpy(t->friendId, friendId, 16);
  CopyName(t->friendName, friendName, NET_NAME_CHARS);
  GcApiPump();
}

void NetCliFriendRename(const u8 friendId[16], const char16_t* newName) {
  Trans* t = Create(KIND_FRIEND_RENAME);
  std::memcpy(t->friendId, friendId, 16);
  CopyName(t->friendName, newName, NET_NAME_CHARS);
  GcApiPump();
}

bool NetCliGetFriendInfo(const u8 friendId[16], NetFriendInfo* info) {
  ASSERTMSG(info, "info");
  for (const Friend& f : s_friends) {
    if (std::memcmp(f.id, friendId, 16) != 0)
      continue;
    std::memcpy(info->id, f.id, 16);
    info->value = f.value;
    std::memcpy(info->name1, f.name1, sizeof(info->name1));
    std::memcpy(info->name2, f.name2, sizeof(info->name2));
    info->date = f.date;
    std::memcpy(info->text, f.text, sizeof(info->text));
    return true;
  }
  return false;
}

void NetCliSetFriendStatus(u32 status) {
  const GcMsgValue m{GCAUTH_SEND_FRIEND_STATUS, status};
  GcAuthSend(sizeof(m), &m);
}

s32 NetCliSendCommMessage(const char16_t* text) {
  GcMsgComm m{};
  m.id = GCAUTH_SEND_COMM;
  CopyName(m.text, text, NET_TEXT_CHARS);
  GcAuthSend(sizeof(m), &m);
  u32 connId = 0;
  return GcAuthGetError(&connId);
}

void NetCliSendMatrixCardAnswer(u32 value) {
  const GcMsgByte m{GCAUTH_SEND_MATRIX_ANSWER, value & 0xFF};
  GcAuthSend(sizeof(m), &m);
}

void NetCliAcceptEula(u32 version) {
  if (!GcAuthHasConn())
    return;
  const GcMsgByte m{GCAUTH_SEND_ACCEPT_EULA, version & 0xFF};
  GcAuthSend(sizeof(m), &m);
}

void NetCliSubmitMatrixCard(const char16_t* answer) {
  Trans* t = Create(KIND_MATRIX_CARD);
  CopyName(t->matrixAnswer, answer, NET_MATRIX_ANSWER_CHARS);
  SysRegisterSecret(t->matrixAnswer, sizeof(t->matrixAnswer));
  GcApiPump();
}

u32 NetCliGetAccountFeature(u16 id) {
  auto it = std::lower_bound(s_features.begin(), s_features.end(), std::pair<u16, u16>{id, 0});
  return it != s_features.end() && it->first == id ? it->second : 0;
}

void GcApiSetHomeTerritoryForTests(u32 territory) {
  s_homeTerritory = territory;
}

u32 NetCliGetHomeTerritory() {
  return s_homeTerritory;
}

void NetCliSetTerritory(s32 territory) {
  if (territory != -3)
    s_territory = static_cast<u32>(territory);
}

u32 NetCliGetRenamesUsed() {
  return s_renamesUsed;
}

void NetCliIncrementRenamesUsed() {
  ++s_renamesUsed;
}

void NetCliGetClientGuid(u8 guid[16]) {
  ASSERTMSG(guid, "guid");
  if (guid)
    std::memcpy(guid, GcAuthGetMachineGuid(), 16);
}

s32 NetCliGetLoginServerStatus(u32* value) {
  u32 connId = 0;
  const s32 error = GcAuthGetError(&connId);
  if (error) {
    *value = 0xFFFFFFFF;
    return error;
  }
  *value = s_helloValue;
  return s_serverStatus;
}

void NetCliSetGameStats(float value, u32 count) {
  s_statValue = value;
  s_statCount = count;
}

void NetCliGetGameStats(float* value, u32* count) {
  *value = s_statValue;
  *count = s_statCount;
}

void NetCliGetGameAccountList(void* record16) {
  GcPortalGetGameAccountList(record16);
}

bool NetCliGetCharacterByName(const char16_t* name, u8 record[NET_CHARACTER_RECORD_BYTES]) {
  std::memset(record, 0, NET_CHARACTER_RECORD_BYTES);
  const Character* c = FindCharacter(name ? name : s_currentName, false);
  if (c)
    std::memcpy(record, c, NET_CHARACTER_RECORD_BYTES);
  return c != nullptr;
}

void NetCliGetEmail(char16_t* buffer, u32 chars) {
  ASSERTMSG(buffer, "buffer");
  if (buffer)
    CopyName(buffer, s_accountEmail, std::min<u32>(chars, NET_EMAIL_CHARS));
}

void NetCliPlayCharacter(const char16_t* name) {
  Trans* t = Create(KIND_PLAY);
  CopyName(t->name, name, NET_NAME_CHARS);
  GcApiPump();
}

void NetCliCreateCharacter(const char16_t* name, const u8 id[16], u32 summaryBytes,
                           const void* summary) {
  ASSERTMSG(summaryBytes <= NET_CHARACTER_SUMMARY_MAX,
            "charSummaryBytes <= sizeof(trans->m_event.inCharacterData)");
  Trans* t = Create(KIND_CREATE);
  CopyName(t->name, name, NET_NAME_CHARS);
  std::memcpy(t->characterId, id, 16);
  t->summaryBytes = std::min<u32>(summaryBytes, NET_CHARACTER_SUMMARY_MAX);
  if (t->summaryBytes)
    std::memcpy(t->summary, summary, t->summaryBytes);
  GcApiPump();
}

void NetCliDeleteCharacter(const char16_t* name) {
  Trans* t = Create(KIND_DELETE);
  CopyName(t->name, name, NET_NAME_CHARS);
  GcApiPump();
}

namespace {

// Queues a map transfer in place of any waiting one; the caller pumps.
Trans* QueueMapTransfer(u32 gameType, u32 map, u32 language, u32 territory, u32 district) {
  GcApiCancel(0x40000000);
  Trans* t = Create(KIND_MAP_TRANSFER);
  t->gameType = gameType;
  t->map = map;
  t->language = language;
  t->territory = territory;
  t->district = district;
  return t;
}

}  // namespace

void NetCliRequestMapTransfer(u32 gameType, u32 map, u32 language, s32 territory,
                              const char16_t* characterName, const u8 characterId[16],
                              const u8 targetId[16], u32 district) {
  Trans* t = QueueMapTransfer(gameType, map, language,
                              territory == -3 ? s_territory : static_cast<u32>(territory),
                              district);
  CopyName(s_currentName, characterName, NET_NAME_CHARS);
  std::memcpy(s_currentId, characterId, 16);
  std::memcpy(t->characterId, characterId, 16);
  std::memcpy(t->targetId, targetId, 16);
  GcApiPump();
}

void NetCliRequestDefaultMapTransfer() {
  QueueMapTransfer(NET_DEFAULT_MAP_GAME_TYPE, 0, 0, s_territory, 0);
  GcApiPump();
}

void NetCliConnectGameServer(u32 gameType, u32 map, const SockAddr& address, u32 value1,
                             u32 value2, u32 value3) {
  GcApiCancel(0x60000000);
  Trans* t = Create(KIND_GAME_CONNECT, GC_PROTOCOL_GAME);
  t->gameType = gameType;
  t->map = map;
  t->address = address;
  t->value1 = value1;
  t->value2 = value2;
  t->value3 = value3;
  GcApiPump();
}

void NetCliCancelGameRequests(bool closeGame) {
  GcApiCancel(0x40000000u | (closeGame ? 0x20000000u : 0u));
  GcApiPump();
}

void NetCliSetLanguage(u32 language) {
  if (language > 10 || language == GcAuthGetLanguage())
    return;
  GcAuthSetLanguage(language);
}

MsgConn* NetCliGetGameConn() {
  return GcGameGetConn();
}

u32 NetCliGetAccountFlags() {
  return s_accountFlags;
}

u32 NetCliGetTerritory() {
  return s_territory;
}

bool NetCliGetCharacterByIndex(u32 index, u8 record[NET_CHARACTER_RECORD_BYTES]) {
  std::memset(record, 0, NET_CHARACTER_RECORD_BYTES);
  if (index >= s_characters.size())
    return false;
  std::memcpy(record, &s_characters[index], NET_CHARACTER_RECORD_BYTES);
  return true;
}

void NetCliGetLatency(u32* last, u32* average) {
  *last = s_latency[0];
  u32 sum = 0, n = 0;
  while (n < 10 && s_latency[n])
    sum += s_latency[n++];
  *average = n ? sum / n : 0;
}

bool NetCliIsServerFileUpdating() {
  return s_serverFileUpdating != 0;
}
