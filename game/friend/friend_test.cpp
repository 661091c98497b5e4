// The friend client: the network notifications as the network client posts
// them (hand-built records of its layouts) into the table and the UI
// messages; the entries kept only here; lookups.
#include "game/friend/friend.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "base/rtl/propctx.h"
#include "engine/frame/frame.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"
#include "tools/testing/qvlog.h"
#include "tools/testing/qvtest.h"

namespace {

std::vector<std::vector<u32>> s_ui;

u32 Proc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 id = hdr->msgId;
  if (id < UI_MSG_FRIEND_ADDED || id > UI_MSG_FRIEND_CHANGED)
    return FrameCallBaseProc(hdr, msg, param);
  std::vector<u32> row{id};
  if (id == UI_MSG_FRIEND_ADDED || id == UI_MSG_FRIEND_REMOVED)
    row.push_back(static_cast<const UiMsgValue*>(msg)->value);
  if (id == UI_MSG_FRIEND_CHANGED) {
    const auto* m = static_cast<const UiMsgFriendChanged*>(msg);
    row.push_back(static_cast<const FriendRecord*>(m->record)->friendId);
    row.push_back(m->category);
  }
  s_ui.push_back(row);
  return 0;
}

void PutName(u8* at, const std::u16string& name) {
  std::memcpy(at, name.data(), name.size() * 2);
}

// Kind 38: result, category code, account id, character name, friend name.
std::vector<u8> FriendRecord38(u32 result, u32 code, u8 idByte, const std::u16string& character,
                               const std::u16string& name) {
  std::vector<u8> r(104, 0);
  BytePut32(r.data(), result);
  BytePut32(r.data() + 4, code);
  r[8] = idByte;
  PutName(r.data() + 24, character);
  PutName(r.data() + 64, name);
  return r;
}

// Kind 44: account id, friend name, character name, status.
std::vector<u8> StatusRecord44(u8 idByte, const std::u16string& name,
                               const std::u16string& character, u32 status) {
  std::vector<u8> r(100, 0);
  r[0] = idByte;
  PutName(r.data() + 16, name);
  PutName(r.data() + 56, character);
  BytePut32(r.data() + 96, status);
  return r;
}

class FriendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(m_context);
    FrameInitialize(640, 480);
    const u32 frame = FrameCreate(0, 0, 0, &Proc, nullptr, nullptr);
    for (u32 id = UI_MSG_FRIEND_ADDED; id <= UI_MSG_FRIEND_CHANGED; ++id)
      FrameRegisterMessage(frame, id);
    FriendShutdown();
    s_ui.clear();
  }
  void TearDown() override {
    FriendShutdown();
    FrameShutdown();
    PropContextSet(nullptr);
    PropContextDestroy(m_context);
  }
  void Post(u32 kind, const std::vector<u8>& record) {
    FriendOnNetEvent(kind, record.data(), u32(record.size()));
  }
  PropContext* m_context = nullptr;
};

TEST_F(FriendTest, ServerRecordsFollowTheNotifications) {
  Post(NET_EVENT_FRIEND, FriendRecord38(0, 1, 9, u"Char", u"Pal"));
  Post(NET_EVENT_FRIEND, FriendRecord38(0, 7, 0, u"", u"Stranger"));  // unknown, code 7
  Post(NET_EVENT_FRIEND_STATUS, StatusRecord44(9, u"Pal", u"NewChar", 9));
  Post(NET_EVENT_FRIEND, FriendRecord38(0, 7, 0, u"", u"Pal"));  // keeps category 1
  Post(NET_EVENT_FRIEND, FriendRecord38(0, 2, 0, u"", u"Pal"));
  EXPECT_EQ(s_ui, (std::vector<std::vector<u32>>{{UI_MSG_FRIEND_ADDED, 1},
                                                 {UI_MSG_FRIEND_CHANGED, 1, 1},
                                                 {UI_MSG_FRIEND_CHANGED, 1, 1},
                                                 {UI_MSG_FRIEND_CHANGED, 1, 1}}));
  const FriendRecord* r = FriendFindByName(u"Pal");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->status, FRIEND_STATUS_UNKNOWN);  // status 9 stores 4
  EXPECT_EQ(std::u16string(r->characterName), u"NewChar");
  EXPECT_EQ(r->category, FRIEND_CATEGORY_IGNORED);
  EXPECT_TRUE(FriendIsIgnored(u"NewChar"));
  EXPECT_FALSE(FriendIsIgnored(u"Pal"));
  EXPECT_EQ(FriendFindByName(u"Stranger"), nullptr);
  EXPECT_EQ(FriendGetCategoryCount(1), 0u);
  EXPECT_EQ(FriendGetCategoryCount(2), 1u);
  // Code 0 removes; a failed add changes nothing.
  s_ui.clear();
  Post(NET_EVENT_FRIEND, FriendRecord38(0, 0, 0, u"", u"Pal"));
  Post(NET_EVENT_FRIEND, FriendRecord38(5, 1, 0, u"", u"Other"));
  EXPECT_EQ(s_ui, (std::vector<std::vector<u32>>{{UI_MSG_FRIEND_REMOVED, 1},
                                                 {UI_MSG_FRIEND_ADD_FAILED}}));
}

// A record one byte short of its kind's size is dropped with a line,
// though whole it would change the table.
TEST_F(FriendTest, ARecordOneByteShortIsDropped) {
  std::vector<u8> rename(60, 0);
  rename[4] = 9;
  PutName(rename.data() + 20, u"Mate");
  struct Case {
    const char* what;
    u32 kind;
    std::vector<u8> record;
    std::string line;
    bool (*changed)();
  };
  const Case cases[] = {
      {"friend", NET_EVENT_FRIEND, FriendRecord38(0, 1, 0, u"", u"Other"),
       "Friends: a short friend record, dropped",
       [] { return FriendFindByName(u"Other") != nullptr; }},
      {"rename", NET_EVENT_FRIEND_RENAME, rename, "Friends: a short rename record, dropped",
       [] { return FriendFindByName(u"Mate") != nullptr; }},
      {"status", NET_EVENT_FRIEND_STATUS, StatusRecord44(9, u"Pal", u"NewChar", 1),
       "Friends: a short status record, dropped",
       [] { return std::u16string(FriendFindByName(u"Pal")->characterName) == u"NewChar"; }},
  };
  for (const Case& c : cases) {
    FriendShutdown();
    Post(NET_EVENT_FRIEND, FriendRecord38(0, 1, 9, u"Char", u"Pal"));
    ASSERT_NE(FriendFindByName(u"Pal"), nullptr);
    s_ui.clear();
    QvLogCapture log;
    Post(c.kind, std::vector<u8>(c.record.begin(), c.record.end() - 1));
    EXPECT_EQ(log.Take(), std::vector<std::string>{c.line}) << c.what;
    EXPECT_TRUE(s_ui.empty()) << c.what;
    EXPECT_FALSE(c.changed()) << c.what;
    Post(c.kind, c.record);
    EXPECT_TRUE(c.changed()) << c.what << ": the whole record counts";
  }
}

TEST_F(FriendTest, LocalEntriesAndIdReuse) {
  const FriendRecord* a = FriendAdd(u"Me", u"Buddy", 3);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(FriendAdd(u"Me", u"Buddy", 3), a);  // one record
  EXPECT_EQ(FriendGetCategoryCount(3), 1u);
  const FriendRecord* b = FriendAdd(u"Me", u"Second", 4);
  const u32 freed = a->friendId;
  FriendRemove(freed);
  const FriendRecord* c = FriendAdd(u"Me", u"Third", 3);
  EXPECT_EQ(c->friendId, freed);
  u32 cursor = 0, count = 0;
  while (FriendEnum(&cursor))
    ++count;
  EXPECT_EQ(count, 2u);
  (void)b;
}

TEST_F(FriendTest, RenameResultAndBound) {
  Post(NET_EVENT_FRIEND, FriendRecord38(0, 1, 9, u"Char", u"Pal"));
  std::vector<u8> rename(60, 0);
  rename[4] = 9;
  PutName(rename.data() + 20, u"Mate");
  Post(NET_EVENT_FRIEND_RENAME, rename);
  EXPECT_NE(FriendFindByName(u"Mate"), nullptr);
  std::vector<u8> map(56, 0);  // kind 40: name, then the map at byte 40
  PutName(map.data(), u"Mate");
  BytePut32(map.data() + 40, 12);
  Post(40, map);
  EXPECT_EQ(FriendFindByName(u"Mate")->map, 12u);
  for (u32 i = 0; i < FRIEND_RECORDS_MAX + 20; ++i)
    Post(NET_EVENT_FRIEND, FriendRecord38(0, 1, 0, u"", u"F" + std::u16string(1, char16_t(0x100 + i))));
  u32 cursor = 0, count = 0;
  while (FriendEnum(&cursor))
    ++count;
  EXPECT_EQ(count, FRIEND_RECORDS_MAX);
}

}  // namespace
