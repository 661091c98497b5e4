// The login service against a raw login client: friend requests
// 26, 12 and 27 stored and answered, the list at the log-in, the status
// friends see, the data file (archive file 10), and the create row (9)
// under the game service's creation checks.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

#include "base/compress/compress.h"
#include "base/rtl/bytes.h"
#include "base/rtl/crc.h"
#include "tools/server/qvserver.h"
#include "tools/server/srvgame.h"
#include "tools/server/srvgame_testutil.h"

namespace {

const std::string WORD_LIST = "[ChatFilter]\nnoob = Censor, Word\nbuy gold = Suppress\n";

class SrvLogin : public ::testing::Test {
 protected:
  struct Player {
    std::int64_t gameAccount = 0;
    std::uint8_t userId[16] = {};
    std::unique_ptr<CSrvTestClient> client;
  };

  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    char dir[] = "/tmp/qvsrvfriendXXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    m_dir = dir;
    ASSERT_TRUE(SrvTestWriteArchive(m_dir + "/qv.dat", {{10, SrvTestBytes(WORD_LIST)}}));
    std::ofstream(m_dir + "/qvserver.ini") << "PortMap = 6112=0, 80=0\nPwhashOpsLimit = 1\n"
                                              "PwhashMemLimit = 8192\nDemoAccountEmail =\n"
                                              "FileArchive = "
                                           << m_dir << "/qv.dat\n";
    std::string error;
    ASSERT_TRUE(SrvLoadSettings(m_dir, &m_settings, &error)) << error;
    std::uint8_t key[SRVDB_KEY_BYTES];
    sodium_hex2bin(key, sizeof(key), m_settings.serverKeyHex.c_str(),
                   m_settings.serverKeyHex.size(), nullptr, nullptr, nullptr);
    ASSERT_TRUE(m_db.Open(m_dir + "/qvserver.db", key, &error)) << error;
    Add(&m_ada, u"ada@example.org", u"Ada One");
    Add(&m_bo, u"bo@example.org", u"Bo Two");
    SrvRegisterRows(nullptr);
    m_loop = std::make_unique<CSrvLoop>(m_settings);
    std::FILE* out = std::tmpfile();
    ASSERT_TRUE(m_loop->Start(out, &error)) << error;
    std::fclose(out);
  }

  void TearDown() override {
    m_ada.client.reset();
    m_bo.client.reset();
    m_loop.reset();
    SrvUnregisterRows();
    m_db.Close();
    std::filesystem::remove_all(m_dir);
  }

  void Add(Player* p, const std::u16string& email, const std::u16string& name) {
    std::string error;
    ASSERT_TRUE(m_db.AddAccount(email, u"secret words", 0, 1, crypto_pwhash_OPSLIMIT_MIN,
                                crypto_pwhash_MEMLIMIT_MIN, &error))
        << error;
    SrvAccount account;
    ASSERT_TRUE(m_db.FindAccount(email, &account));
    std::memcpy(p->userId, account.userId, 16);
    p->gameAccount = m_db.FindGameAccount(account.id, m_db.GameAccounts(account.id).at(0));
    SrvCharacter ch;
    randombytes_buf(ch.id, sizeof(ch.id));
    ch.name = name;
    ASSERT_TRUE(m_db.AddCharacter(p->gameAccount, ch));
  }

  bool Until(const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
      for (Player* p : {&m_ada, &m_bo})
        if (p->client)
          p->client->Pump();
      if (done())
        return true;
      m_loop->Turn(4);
    }
    return false;
  }

  // The result of request `transId` on `p`'s connection, waiting for it.
  u32 Result(Player& p, u32 transId) {
    const SrvTestMsg* found = nullptr;
    Until([&] {
      for (const SrvTestMsg& m : p.client->Msgs())
        if (m.id == GCAUTH_RECV_RESULT && m.As<GcMsgTransValue>().transId == transId)
          found = &m;
      return found != nullptr;
    });
    return found ? found->As<GcMsgTransValue>().value : 0xFFFFFFFF;
  }

  // Logs `p` in as character `name` and, with a status, shows it to friends.
  void LogIn(Player& p, const char16_t* name, u32 status) {
    p.client = std::make_unique<CSrvTestClient>();
    ASSERT_TRUE(p.client->ConnectLogin(m_loop->Port()));
    ASSERT_TRUE(Until([&] { return p.client->Ready(); }));
    GcMsgLogin login{};
    login.id = GCAUTH_SEND_LOGIN;
    login.transId = 1;
    std::memcpy(login.userId, p.userId, 16);
    randombytes_buf(login.token, sizeof(login.token));
    m_db.AddToken(login.token, p.gameAccount, std::time(nullptr) + 300);
    std::copy_n(name, std::char_traits<char16_t>::length(name), login.characterName);
    p.client->Send(login);
    GcMsgSysInfo info{};
    info.id = GCAUTH_SEND_SYSINFO;
    p.client->Send(info);
    ASSERT_EQ(Result(p, 1), 0u);
    if (status)
      SetStatus(p, status);
  }
  void SetStatus(Player& p, u32 status) {
    const GcMsgValue m{GCAUTH_SEND_FRIEND_STATUS, status};
    p.client->Send(m);
    for (int i = 0; i < 4; ++i) {
      Until([] { return true; });
      m_loop->Turn(1);
    }
  }

  u32 AddFriend(Player& p, u32 transId, const char16_t* character, u32 category) {
    GcMsgFriendAdd m{};
    m.id = GCAUTH_SEND_FRIEND_ADD;
    m.transId = transId;
    m.category = category;
    std::copy_n(character, std::char_traits<char16_t>::length(character), m.characterName);
    p.client->Send(m);
    return Result(p, transId);
  }
  u32 Move(Player& p, u32 transId, std::int64_t friendAccount, u32 category) {
    GcMsgFriendRemove m{GCAUTH_SEND_FRIEND_REMOVE, transId, category, {}};
    SrvFriendId(friendAccount, m.friendId);
    p.client->Send(m);
    return Result(p, transId);
  }
  u32 Rename(Player& p, u32 transId, std::int64_t friendAccount, const char16_t* name) {
    GcMsgFriendRename m{};
    m.id = GCAUTH_SEND_FRIEND_RENAME;
    m.transId = transId;
    SrvFriendId(friendAccount, m.friendId);
    std::copy_n(name, std::char_traits<char16_t>::length(name), m.name);
    p.client->Send(m);
    return Result(p, transId);
  }

  u32 Create(Player& p, u32 transId, const std::u16string& name) {
    GcMsgCreateCharacter m{};
    m.id = GCAUTH_SEND_CREATE_CHARACTER;
    m.transId = transId;
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), NET_NAME_CHARS), m.name);
    m.summaryBytes = 3;
    p.client->Send(m);
    return Result(p, transId);
  }

  static std::u16string Name(const char16_t* s) { return std::u16string(s); }

  std::string m_dir;
  SrvSettings m_settings;
  CSrvDb m_db;
  std::unique_ptr<CSrvLoop> m_loop;
  Player m_ada, m_bo;
};

TEST_F(SrvLogin, AnAddIsStoredAndAnsweredWithTheNameTheFriendAndItsStatus) {
  LogIn(m_bo, u"Bo Two", 1);
  LogIn(m_ada, u"Ada One", 1);
  m_ada.client->Take();
  m_bo.client->Take();
  ASSERT_EQ(AddFriend(m_ada, 7, u"bo two", 1), 0u);

  const std::vector<u32> ids = m_ada.client->Ids();
  const std::vector<u32> expected = {GCAUTH_RECV_NAME, GCAUTH_RECV_FRIEND,
                                     GCAUTH_RECV_FRIEND_STATUS, GCAUTH_RECV_RESULT};
  EXPECT_EQ(ids, expected);
  u8 boId[16];
  SrvFriendId(m_bo.gameAccount, boId);
  const auto name = m_ada.client->Last(GCAUTH_RECV_NAME)->As<GcMsgName>();
  EXPECT_EQ(Name(name.text), u"Bo Two");  // as the character is spelled
  const auto f = m_ada.client->Last(GCAUTH_RECV_FRIEND)->As<GcMsgFriend>();
  EXPECT_EQ(f.transId, 7u);
  EXPECT_EQ(f.category, 1u);
  EXPECT_EQ(std::memcmp(f.friendId, boId, 16), 0);
  const auto st = m_ada.client->Last(GCAUTH_RECV_FRIEND_STATUS)->As<GcMsgFriendStatus>();
  EXPECT_EQ(st.status, 1u);
  EXPECT_EQ(Name(st.name1), u"Bo Two");
  EXPECT_EQ(Name(st.name2), u"Bo Two");

  // Bo hears who added him.
  ASSERT_TRUE(Until([&] { return m_bo.client->Count(GCAUTH_RECV_FRIEND_ADDED) == 1; }));
  EXPECT_EQ(Name(m_bo.client->Last(GCAUTH_RECV_FRIEND_ADDED)->As<GcMsgFriendEntry>().name1),
            u"Ada One");

  const std::vector<SrvFriend> rows = m_db.Friends(m_ada.gameAccount);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].gameAccountId, m_bo.gameAccount);
  EXPECT_EQ(rows[0].category, 1u);
  EXPECT_EQ(rows[0].name, u"Bo Two");

  // Adding again keeps one row.
  ASSERT_EQ(AddFriend(m_ada, 8, u"Bo Two", 1), 0u);
  EXPECT_EQ(m_db.Friends(m_ada.gameAccount).size(), 1u);
}

TEST_F(SrvLogin, BadAddsAreRefusedAndStoreNothing) {
  LogIn(m_ada, u"Ada One", 1);
  struct Case {
    const char16_t* character;
    u32 category;
    u32 result;
  };
  const Case cases[] = {
      {u"Nobody", 1, 23},   // no such character: the client names it
      {u"", 1, 23},         // no name at all
      {u"Ada One", 1, 23},  // oneself
      {u"Bo Two", 0, 16},   // list 0 is a removal, not an add
      {u"Bo Two", 3, 16},   // lists 3 and up stay on the client
  };
  u32 trans = 10;
  for (const Case& c : cases)
    EXPECT_EQ(AddFriend(m_ada, ++trans, c.character, c.category), c.result)
        << std::string(c.character, c.character + std::char_traits<char16_t>::length(c.character))
        << " " << c.category;
  EXPECT_TRUE(m_db.Friends(m_ada.gameAccount).empty());
}

TEST_F(SrvLogin, MovesRemovalsAndRenamesChangeTheStoredRow) {
  LogIn(m_ada, u"Ada One", 1);
  ASSERT_EQ(AddFriend(m_ada, 2, u"Bo Two", 1), 0u);
  EXPECT_EQ(Rename(m_ada, 3, m_bo.gameAccount, u"Bobby"), 0u);
  EXPECT_EQ(m_db.Friends(m_ada.gameAccount).at(0).name, u"Bobby");
  EXPECT_EQ(Rename(m_ada, 4, m_bo.gameAccount, u""), 13u);
  EXPECT_EQ(Rename(m_ada, 5, m_ada.gameAccount, u"Me"), 16u);  // not on the list

  EXPECT_EQ(Move(m_ada, 6, m_bo.gameAccount, 2), 0u);  // to the ignored list
  EXPECT_EQ(m_db.Friends(m_ada.gameAccount).at(0).category, 2u);
  EXPECT_EQ(m_db.Friends(m_ada.gameAccount).at(0).name, u"Bobby");
  // A new add moves it back and keeps the name the player gave.
  ASSERT_EQ(AddFriend(m_ada, 7, u"Bo Two", 1), 0u);
  EXPECT_EQ(m_db.Friends(m_ada.gameAccount).at(0).category, 1u);
  EXPECT_EQ(Name(m_ada.client->Last(GCAUTH_RECV_FRIEND)->As<GcMsgFriend>().name), u"Bobby");

  EXPECT_EQ(Move(m_ada, 8, m_bo.gameAccount, 9), 16u);
  EXPECT_EQ(Move(m_ada, 9, m_bo.gameAccount, 0), 0u);
  EXPECT_TRUE(m_db.Friends(m_ada.gameAccount).empty());
  EXPECT_EQ(Move(m_ada, 10, m_bo.gameAccount, 0), 16u);  // already gone
}

TEST_F(SrvLogin, TheLogInBringsTheListAndFriendsSeeTheStatus) {
  LogIn(m_ada, u"Ada One", 1);
  // The account's home is America (territory 0): English districts and
  // names, never another territory's rating notice or name modes.
  const SrvTestMsg* account = m_ada.client->Last(GCAUTH_RECV_ACCOUNT);
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(account->As<GcMsgAccount>().homeTerritory, 0u);

  ASSERT_EQ(AddFriend(m_ada, 2, u"Bo Two", 1), 0u);
  m_ada.client.reset();
  for (int i = 0; i < 4; ++i)
    m_loop->Turn(1);

  // Bo was added while he was away: his first status brings the notice.
  LogIn(m_bo, u"Bo Two", 0);
  EXPECT_EQ(m_bo.client->Count(GCAUTH_RECV_FRIEND_ENTRY), 0u);
  SetStatus(m_bo, 1);
  ASSERT_TRUE(Until([&] { return m_bo.client->Count(GCAUTH_RECV_FRIEND_LIST_DONE) == 1; }));
  ASSERT_EQ(m_bo.client->Count(GCAUTH_RECV_FRIEND_ENTRY), 1u);
  EXPECT_EQ(Name(m_bo.client->Last(GCAUTH_RECV_FRIEND_ENTRY)->As<GcMsgFriendEntry>().name1),
            u"Ada One");
  SetStatus(m_bo, 3);
  EXPECT_EQ(m_bo.client->Count(GCAUTH_RECV_FRIEND_ENTRY), 1u);  // once a log-in

  // Ada's log-in files Bo (message 10 of the log-in request) with his status.
  LogIn(m_ada, u"Ada One", 1);
  const SrvTestMsg* f = m_ada.client->Last(GCAUTH_RECV_FRIEND);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->As<GcMsgFriend>().transId, 1u);
  EXPECT_EQ(Name(f->As<GcMsgFriend>().name), u"Bo Two");
  EXPECT_EQ(m_ada.client->Last(GCAUTH_RECV_FRIEND_STATUS)->As<GcMsgFriendStatus>().status, 3u);

  // Bo's changes reach Ada; his going away shows him offline.
  m_ada.client->Take();
  SetStatus(m_bo, 2);
  ASSERT_TRUE(Until([&] { return m_ada.client->Count(GCAUTH_RECV_FRIEND_STATUS) == 1; }));
  EXPECT_EQ(m_ada.client->Last(GCAUTH_RECV_FRIEND_STATUS)->As<GcMsgFriendStatus>().status, 2u);
  m_bo.client.reset();
  ASSERT_TRUE(Until([&] { return m_ada.client->Count(GCAUTH_RECV_FRIEND_STATUS) == 2; }));
  EXPECT_EQ(m_ada.client->Last(GCAUTH_RECV_FRIEND_STATUS)->As<GcMsgFriendStatus>().status, 0u);
}

TEST_F(SrvLogin, TheDataFileGoesOutWhenTheClientsCopyDiffers) {
  m_ada.client = std::make_unique<CSrvTestClient>();
  ASSERT_TRUE(m_ada.client->ConnectLogin(m_loop->Port()));
  ASSERT_TRUE(Until([&] { return m_ada.client->Ready(); }));
  auto transfer = [&](u32 crc) {
    m_ada.client->Take();
    const GcMsgValue m{GCAUTH_SEND_DATA_FILE_CRC, crc};
    m_ada.client->Send(m);
    std::vector<u8> bytes;
    EXPECT_TRUE(Until([&] {
      const SrvTestMsg* last = m_ada.client->Last(GCAUTH_RECV_DATA_FILE);
      return last && last->As<GcMsgDataFile>().bytes == 0;
    }));
    for (const SrvTestMsg& msg : m_ada.client->Msgs())
      if (msg.id == GCAUTH_RECV_DATA_FILE) {
        const auto chunk = msg.As<GcMsgDataFile>();
        bytes.insert(bytes.end(), chunk.data, chunk.data + std::min<u32>(chunk.bytes, 4096));
      }
    return bytes;
  };
  // A client without the file gets it: size, CRC, the compressed list.
  const std::vector<u8> sent = transfer(0);
  ASSERT_GE(sent.size(), 8u);
  const u32 size = ByteGet32(sent.data()), crc = ByteGet32(sent.data() + 4);
  ASSERT_EQ(size, WORD_LIST.size());
  std::vector<u8> plain(size);
  ASSERT_TRUE(CmpDecompress(plain.data(), size, sent.data() + 8, u32(sent.size() - 8), nullptr, 0));
  EXPECT_EQ(std::string(plain.begin(), plain.end()), WORD_LIST);
  EXPECT_EQ(crc, Crc32(0, WORD_LIST.data(), WORD_LIST.size()));
  // A client with the same copy gets only the closing chunk.
  EXPECT_TRUE(transfer(crc).empty());
  EXPECT_EQ(m_ada.client->Count(GCAUTH_RECV_DATA_FILE), 1u);
}

// The login service's create row makes the game service's checks: a name
// that breaks a rule, one a character of any account has,
// and a game account whose slots are full are refused with the creation's
// codes, and nothing is stored; good names are stored until the slots
// are full.
TEST_F(SrvLogin, TheCreateRowChecksNamesAndFreeSlotsAsTheCreationDoes) {
  LogIn(m_ada, u"Ada One", 0);
  struct Case {
    const char* what;
    std::u16string name;
    u32 result;
  };
  const Case cases[] = {
      {"no name", u"", SRV_CREATE_BAD_NAME},
      {"one word", u"Cy", SRV_CREATE_BAD_NAME},
      {"a digit", u"Cy 3", SRV_CREATE_BAD_NAME},
      {"a sign", u"C#y Four", SRV_CREATE_BAD_NAME},
      {"a space at the end", u"Cy Four ", SRV_CREATE_BAD_NAME},
      // A name the account already has is its character's summary sent
      // again; this one carries no summary that decodes (16).
      {"the account's own character", u"Ada One", 16},
      {"another account's", u"Bo Two", SRV_CREATE_NAME_TAKEN},
      {"a free name", u"Cy Three", 0},
      {"made just now", u"Cy Three", 16},
      {"another free name", u"Di Four", 0},
      {"the last free slot", u"Ed Five", 0},
      {"the slots are full", u"Fay Six", SRV_CREATE_REFUSED},
  };
  u32 trans = 10;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::size_t before = m_db.Characters(m_ada.gameAccount).size();
    EXPECT_EQ(Create(m_ada, ++trans, k.name), k.result);
    EXPECT_EQ(m_db.Characters(m_ada.gameAccount).size(), before + (k.result ? 0 : 1));
  }
  EXPECT_EQ(m_db.Characters(m_ada.gameAccount).size(), SRV_CHARACTER_SLOTS);
  EXPECT_EQ(m_db.Characters(m_bo.gameAccount).size(), 1u);
}

}  // namespace
