#include "game/friend/friend.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/log.h"
#include "engine/event/event.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "game/comm/commcli.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"

namespace {

// A friend's map: the network client's notice record of kind 40 {name (38
// bytes), value at byte 40 = the map, three more values}.
constexpr u32 FRIEND_EVENT_MAP = 40;

struct Table {
  std::vector<std::unique_ptr<FriendRecord>> records{1};  // id 0 reserved
  std::vector<u32> freeIds;
  u32 counts[FRIEND_CATEGORIES] = {};
  u32 ownStatus = FRIEND_STATUS_UNKNOWN;
};

Table& TheTable() {
  static Table s_table;
  return s_table;
}

bool Same(const char16_t* a, const char16_t* b) {
  for (u32 i = 0; i < FRIEND_NAME_CHARS; ++i) {
    if (a[i] != b[i])
      return false;
    if (!a[i])
      return true;
  }
  return true;
}

void CopyName(char16_t (&dst)[FRIEND_NAME_CHARS], const char16_t* src) {
  std::memset(dst, 0, sizeof(dst));
  for (u32 i = 0; src && src[i] && i + 1 < FRIEND_NAME_CHARS; ++i)
    dst[i] = src[i];
}

bool ZeroId(const u8* id) {
  static const u8 zero[16] = {};
  return std::memcmp(id, zero, 16) == 0;
}

FriendRecord* Find(const char16_t* friendName) {
  for (auto& r : TheTable().records)
    if (r && Same(r->friendName, friendName))
      return r.get();
  return nullptr;
}

void Announce(u32 id, u32 friendId) {
  UiMsgValue msg{friendId};
  FrameBroadcastMessage(id, &msg, nullptr);
}

void Changed(FriendRecord* r, u32 category, u32 status) {
  UiMsgFriendChanged msg{r, category, status};
  FrameBroadcastMessage(UI_MSG_FRIEND_CHANGED, &msg, nullptr);
}

void Remove(FriendRecord* r, bool announce) {
  Table& t = TheTable();
  const u32 id = r->friendId;
  if (r->category < FRIEND_CATEGORIES && t.counts[r->category])
    --t.counts[r->category];
  t.records[id].reset();
  t.freeIds.push_back(id);
  if (announce)
    Announce(UI_MSG_FRIEND_REMOVED, id);
}

FriendRecord* Create(u32 category, u32 status, const u8* accountId, const char16_t* friendName,
                     const char16_t* characterName) {
  Table& t = TheTable();
  if (FriendRecord* old = Find(friendName))
    Remove(old, false);
  if (t.records.size() - 1 - t.freeIds.size() >= FRIEND_RECORDS_MAX) {
    LogPrintfAnsi(2, "Friends: more than %u records, dropped", FRIEND_RECORDS_MAX);
    return nullptr;
  }
  u32 id;
  if (!t.freeIds.empty()) {
    id = t.freeIds.back();
    t.freeIds.pop_back();
  } else {
    id = u32(t.records.size());
    t.records.emplace_back();
  }
  auto r = std::make_unique<FriendRecord>();
  *r = FriendRecord{};
  r->category = category;
  r->status = status;
  if (accountId)
    std::memcpy(r->accountId, accountId, 16);
  CopyName(r->friendName, friendName);
  CopyName(r->characterName, characterName && *characterName ? characterName : friendName);
  r->friendId = id;
  ++t.counts[category];
  t.records[id] = std::move(r);
  return t.records[id].get();
}

void Clear() {
  Table& t = TheTable();
  t.records.clear();
  t.records.resize(1);
  t.freeIds.clear();
  std::memset(t.counts, 0, sizeof(t.counts));
  t.ownStatus = FRIEND_STATUS_UNKNOWN;
}

// A name field of a record: 20 units, cut at the terminator.
void Name(const u8* at, u32 bytes, char16_t (&out)[FRIEND_NAME_CHARS]) {
  std::memset(out, 0, sizeof(out));
  for (u32 i = 0; i + 1 < FRIEND_NAME_CHARS && 2 * i + 1 < bytes; ++i) {
    char16_t c;
    std::memcpy(&c, at + 2 * i, 2);
    if (!c)
      break;
    out[i] = c;
  }
}

void OnPosted(const EventHeader&, const void* record) {
  u32 words[3];
  std::memcpy(words, record, sizeof(words));
  FriendOnNetEvent(words[1], static_cast<const u8*>(record) + 12, words[2]);
}

}  // namespace

void FriendOnNetEvent(u32 kind, const void* data, u32 bytes) {
  const u8* r = static_cast<const u8*>(data);
  if (kind == NET_EVENT_FRIEND) {
    if (bytes < 104)
      return (void)LogPrintfAnsi(2, "Friends: a short friend record, dropped");
    const u32 result = ByteGet32(r);
    const u32 code = ByteGet32(r + 4);
    char16_t character[FRIEND_NAME_CHARS], name[FRIEND_NAME_CHARS];
    Name(r + 24, 40, character);
    Name(r + 64, 40, name);
    if (result) {
      const u32 text = CommCliChannelTextId(result);
      if (text) {
        const std::u16string line =
            TextEncodeParams(text, TEXT_PARAM_STR1, TextLiteral(name).c_str());
        CommCliPostText(COMM_TYPE_UNLOGGED, line.c_str());
      }
      FrameBroadcastMessage(UI_MSG_FRIEND_ADD_FAILED, nullptr, nullptr);
      return;
    }
    FriendRecord* rec = name[0] ? Find(name) : nullptr;
    if (!rec) {
      if (code == 1 || code == 2) {
        if (FriendRecord* made = Create(code, FRIEND_STATUS_UNKNOWN, r + 8, name, character))
          Announce(UI_MSG_FRIEND_ADDED, made->friendId);
      }
      return;
    }
    const u32 category = rec->category, status = rec->status;
    if (character[0] && !Same(character, rec->characterName))
      CopyName(rec->characterName, character);
    if (!ZeroId(r + 8))
      std::memcpy(rec->accountId, r + 8, 16);
    if (code == 0)
      return Remove(rec, true);
    if ((code == 1 || code == 2) && code != rec->category) {
      Table& t = TheTable();
      if (t.counts[rec->category])
        --t.counts[rec->category];
      rec->category = code;
      ++t.counts[code];
    }
    return Changed(rec, category, status);
  }
  if (kind == NET_EVENT_FRIEND_RENAME) {
    if (bytes < 60)
      return (void)LogPrintfAnsi(2, "Friends: a short rename record, dropped");
    const u32 result = ByteGet32(r);
    char16_t name[FRIEND_NAME_CHARS];
    Name(r + 20, 40, name);
    if (result == 0 && !ZeroId(r + 4))
      if (const FriendRecord* found = FriendFindByGuid(r + 4)) {
        auto* rec = const_cast<FriendRecord*>(found);
        const u32 category = rec->category, status = rec->status;
        CopyName(rec->friendName, name);
        Changed(rec, category, status);
      }
    UiMsgFriendRename msg{name, result};
    FrameBroadcastMessage(UI_MSG_FRIEND_RENAME_RESULT, &msg, nullptr);
    return;
  }
  if (kind == NET_EVENT_FRIEND_STATUS) {
    if (bytes < 100)
      return (void)LogPrintfAnsi(2, "Friends: a short status record, dropped");
    char16_t name[FRIEND_NAME_CHARS], character[FRIEND_NAME_CHARS];
    Name(r + 16, 38, name);
    Name(r + 56, 38, character);
    FriendRecord* rec = Find(name);
    if (!rec)
      return;
    const u32 category = rec->category, status = rec->status;
    const u32 code = ByteGet32(r + 96);
    rec->status = code < FRIEND_STATUSES ? code : FRIEND_STATUS_UNKNOWN;
    if (character[0] && !Same(character, rec->characterName))
      CopyName(rec->characterName, character);
    if (!ZeroId(r))
      std::memcpy(rec->accountId, r, 16);
    return Changed(rec, category, status);
  }
  if (kind == FRIEND_EVENT_MAP && bytes >= 44) {
    char16_t name[FRIEND_NAME_CHARS];
    Name(r, 38, name);
    FriendRecord* rec = Find(name);
    if (!rec)
      return;
    const u32 category = rec->category, status = rec->status;
    rec->map = ByteGet32(r + 40);
    return Changed(rec, category, status);
  }
}

void FriendInit() {
  Clear();
  EventRegisterHandler(EVENT_POST, &OnPosted);
}

void FriendDestroy() {
  TheTable().ownStatus = 0;
  NetCliSetFriendStatus(0);
  EventUnregisterHandler(EVENT_POST, &OnPosted);
  Clear();
}

void FriendShutdown() {
  Clear();
}

const FriendRecord* FriendAdd(const char16_t* characterName, const char16_t* friendName,
                              u32 category) {
  ASSERTMSG(characterName && *characterName, "characterName && *characterName");
  ASSERTMSG(friendName && *friendName, "friendName && *friendName");
  ASSERTMSG(category < FRIEND_CATEGORIES, "category < FRIEND_CATEGORIES");
  if (!characterName || !*characterName || !friendName || !*friendName ||
      category >= FRIEND_CATEGORIES)
    return nullptr;
  if (category <= FRIEND_CATEGORY_IGNORED) {
    NetCliFriendAdd(characterName, friendName, category);
    return nullptr;
  }
  if (FriendRecord* existing = Find(friendName))
    return existing;
  FriendRecord* r = Create(category, 1, nullptr, friendName, characterName);
  if (r)
    Announce(UI_MSG_FRIEND_ADDED, r->friendId);
  return r;
}

void FriendRemove(u32 friendId) {
  const FriendRecord* r = FriendGetByIndex(friendId);
  if (!r)
    return;
  if (r->category >= 3)
    return Remove(const_cast<FriendRecord*>(r), true);
  NetCliFriendRemove(r->accountId, r->friendName, 0);
}

void FriendMove(u32 friendId, u32 category) {
  auto* r = const_cast<FriendRecord*>(FriendGetByIndex(friendId));
  ASSERTMSG(category < FRIEND_CATEGORIES, "category < FRIEND_CATEGORIES");
  if (!r || category >= FRIEND_CATEGORIES)
    return;
  if (category == FRIEND_CATEGORY_IGNORED)
    r->map = 0;
  const u32 sent = category > 3 ? 3 : category;
  if (r->category >= 3) {
    NetCliFriendAdd(r->characterName, r->friendName, sent);
    return Remove(r, true);
  }
  NetCliFriendRemove(r->accountId, r->friendName, sent);
}

void FriendRename(u32 friendId, const char16_t* newName) {
  const FriendRecord* r = FriendGetByIndex(friendId);
  if (r && (r->category == 1 || r->category == 2))
    NetCliFriendRename(r->accountId, newName);
}

void FriendSetStatus(u32 status) {
  ASSERTMSG(status < FRIEND_STATUSES, "status < FRIEND_STATUSES");
  if (status >= FRIEND_STATUSES)
    return;
  TheTable().ownStatus = status;
  NetCliSetFriendStatus(status);
}

u32 FriendGetStatus() {
  return TheTable().ownStatus;
}

const FriendRecord* FriendGetByIndex(u32 friendId) {
  Table& t = TheTable();
  ASSERTMSG(friendId < t.records.size(), "friendId < m_array.Count()");
  const FriendRecord* r = friendId < t.records.size() ? t.records[friendId].get() : nullptr;
  ASSERTMSG(r, "data");
  return r;
}

const FriendRecord* FriendEnum(u32* index) {
  Table& t = TheTable();
  for (u32 i = *index; i < t.records.size(); ++i)
    if (t.records[i]) {
      *index = i + 1;
      return t.records[i].get();
    }
  *index = u32(t.records.size());
  return nullptr;
}

const FriendRecord* FriendFindByName(const char16_t* friendName) {
  return friendName ? Find(friendName) : nullptr;
}

const FriendRecord* FriendFindByCharacterName(const char16_t* characterName) {
  for (auto& r : TheTable().records)
    if (r && characterName && Same(r->characterName, characterName))
      return r.get();
  return nullptr;
}

const FriendRecord* FriendFindByGuid(const u8 accountId[16]) {
  if (ZeroId(accountId))
    return nullptr;
  for (auto& r : TheTable().records)
    if (r && std::memcmp(r->accountId, accountId, 16) == 0)
      return r.get();
  return nullptr;
}

u32 FriendGetCategoryCount(u32 category) {
  return category < FRIEND_CATEGORIES ? TheTable().counts[category] : 0;
}

bool FriendIsIgnored(const char16_t* characterName) {
  const FriendRecord* r = FriendFindByCharacterName(characterName);
  return r && r->category == FRIEND_CATEGORY_IGNORED;
}
