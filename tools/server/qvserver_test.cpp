// qvserver's settings, the demo account made on a first start and the
// headless player's account given a fresh password on every start.
#include "tools/server/qvserver.h"

#include <sodium.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "net/gamelib/gmlogin.h"
#include "tools/server/srvdb.h"
#include "tools/testing/qvtest.h"

namespace {

class SrvDemoAccount : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    char dir[] = "/tmp/qvsrvdemoXXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    m_dir = dir;
    randombytes_buf(m_key, sizeof(m_key));
    m_settings.dataDir = m_dir;
    m_settings.pwhashOps = crypto_pwhash_OPSLIMIT_MIN;
    m_settings.pwhashMem = crypto_pwhash_MEMLIMIT_MIN;
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }

  // One start of the server as far as its accounts: the store opened, the
  // demo account made when none exists, then the player's account. Returns
  // what it printed.
  std::string Start(bool* ok = nullptr) {
    CSrvDb db;
    std::string error;
    EXPECT_TRUE(db.Open(m_dir + "/qvserver.db", m_key, &error)) << error;
    std::FILE* out = std::tmpfile();
    const bool made = SrvEnsureDemoAccount(&db, m_settings, out, &error) &&
                      SrvEnsurePlayerAccount(&db, m_settings, out, &error);
    EXPECT_TRUE(made || ok) << error;
    if (ok)
      *ok = made;
    std::rewind(out);
    std::string printed;
    for (int c; (c = std::fgetc(out)) != EOF;)
      printed += static_cast<char>(c);
    std::fclose(out);
    return printed;
  }

  std::string m_dir;
  std::uint8_t m_key[SRVDB_KEY_BYTES];
  SrvSettings m_settings;
};

TEST_F(SrvDemoAccount, FirstStartMakesItAndPrintsThePasswordOnce) {
  const std::string first = Start();
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      first, m,
      std::regex("qvserver: demo account demo@vardenholm\\.example password ([A-Za-z0-9]{16})\n")))
      << first;
  const std::string password = m[1];

  // The password logs in; the store keeps only its hashes.
  {
    CSrvDb db;
    std::string error;
    ASSERT_TRUE(db.Open(m_dir + "/qvserver.db", m_key, &error)) << error;
    SrvAccount account;
    ASSERT_TRUE(db.FindAccount(u"demo@vardenholm.example", &account));
    EXPECT_TRUE(db.CheckPassword(account.id, SrvFromUtf8(password).c_str(), m_settings.pwhashOps,
                                 m_settings.pwhashMem));
    EXPECT_FALSE(db.CheckPassword(account.id, u"not the password", m_settings.pwhashOps,
                                  m_settings.pwhashMem));
    EXPECT_EQ(db.GameAccounts(account.id).size(), 1u);
  }
  for (const auto& entry : std::filesystem::directory_iterator(m_dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(password), std::string::npos) << entry.path();
  }

  // A second start finds the account and prints nothing.
  EXPECT_EQ(Start(), "");
}

TEST_F(SrvDemoAccount, NoneWhereAnAccountExistsOrTheSettingIsEmpty) {
  {
    CSrvDb db;
    std::string error;
    ASSERT_TRUE(db.Open(m_dir + "/qvserver.db", m_key, &error)) << error;
    ASSERT_TRUE(db.AddAccount(u"ada@example.org", u"correct horse", 0, 1, m_settings.pwhashOps,
                              m_settings.pwhashMem, &error));
  }
  EXPECT_EQ(Start(), "");

  std::filesystem::remove(m_dir + "/qvserver.db");
  m_settings.demoEmail.clear();
  EXPECT_EQ(Start(), "");
  CSrvDb db;
  std::string error;
  ASSERT_TRUE(db.Open(m_dir + "/qvserver.db", m_key, &error)) << error;
  EXPECT_FALSE(db.HasAccounts());
}

TEST_F(SrvDemoAccount, EachStoreGetsAPasswordOfItsOwn) {
  m_settings.demoEmail = "Player@Example.org";
  const std::string first = Start();
  std::filesystem::remove(m_dir + "/qvserver.db");
  const std::string second = Start();
  EXPECT_EQ(first.rfind("qvserver: demo account Player@Example.org password ", 0), 0u) << first;
  EXPECT_NE(first, second);
}

TEST_F(SrvDemoAccount, TheEMailsAreSettings) {
  struct Case {
    const char* line;
    const char* email;
    const char* playerEmail;
  };
  const Case cases[] = {
      {"", "demo@vardenholm.example", ""},
      {"DemoAccountEmail = me@example.org\n", "me@example.org", ""},
      {"DemoAccountEmail =\n", "", ""},
      {"PlayerAccountEmail = player@vardenholm.example\n", "demo@vardenholm.example",
       "player@vardenholm.example"},
  };
  for (const Case& c : cases) {
    {
      std::ofstream ini(m_dir + "/qvserver.ini");
      ini << c.line;
    }
    SrvSettings settings;
    std::string error;
    ASSERT_TRUE(SrvLoadSettings(m_dir, &settings, &error)) << c.line << error;
    EXPECT_EQ(settings.demoEmail, c.email) << c.line;
    EXPECT_EQ(settings.playerEmail, c.playerEmail) << c.line;
  }
}

// The password a start printed for the player's account ("" when none).
std::string PlayerPassword(const std::string& printed) {
  std::smatch m;
  if (!std::regex_search(printed, m,
                         std::regex("(^|\n)qvserver: player account player@vardenholm\\.example "
                                    "password ([A-Za-z0-9]{16})\n")))
    return "";
  return m[2];
}

TEST_F(SrvDemoAccount, ThePlayersAccountGetsAFreshPasswordOnEveryStart) {
  m_settings.playerEmail = "player@vardenholm.example";
  const std::string first = Start();
  // The demo account first, as ever; then the player's.
  EXPECT_EQ(first.rfind("qvserver: demo account ", 0), 0u) << first;
  const std::string password1 = PlayerPassword(first);
  ASSERT_FALSE(password1.empty()) << first;
  std::int64_t gameAccount = 0;
  {
    CSrvDb db;
    std::string error;
    ASSERT_TRUE(db.Open(m_dir + "/qvserver.db", m_key, &error)) << error;
    SrvAccount account;
    ASSERT_TRUE(db.FindAccount(u"Player@Vardenholm.example", &account));
    EXPECT_TRUE(db.CheckPassword(account.id, SrvFromUtf8(password1).c_str(), m_settings.pwhashOps,
                                 m_settings.pwhashMem));
    ASSERT_EQ(db.GameAccounts(account.id).size(), 1u);
    gameAccount = db.FindGameAccount(account.id, db.GameAccounts(account.id)[0]);
    SrvCharacter character;
    character.name = u"Road Runner";
    ASSERT_TRUE(db.AddCharacter(gameAccount, character));
  }

  // The next start: no demo password again, a new one for the player; the
  // old one no longer logs in, the new one does (the login digest too),
  // and the account keeps its character.
  const std::string second = Start();
  EXPECT_EQ(second.find("demo account"), std::string::npos) << second;
  const std::string password2 = PlayerPassword(second);
  ASSERT_FALSE(password2.empty()) << second;
  EXPECT_NE(password1, password2);
  {
    CSrvDb db;
    std::string error;
    ASSERT_TRUE(db.Open(m_dir + "/qvserver.db", m_key, &error)) << error;
    SrvAccount account;
    ASSERT_TRUE(db.FindAccount(u"player@vardenholm.example", &account));
    EXPECT_FALSE(db.CheckPassword(account.id, SrvFromUtf8(password1).c_str(),
                                  m_settings.pwhashOps, m_settings.pwhashMem));
    std::uint8_t digest[SRVDB_DIGEST_BYTES], expected[SRVDB_DIGEST_BYTES];
    ASSERT_TRUE(db.GetDigest(account.id, digest));
    GmHashPassword(u"player@vardenholm.example", SrvFromUtf8(password2).c_str(), expected);
    EXPECT_EQ(std::memcmp(digest, expected, sizeof(digest)), 0);
    EXPECT_TRUE(db.CheckPassword(account.id, SrvFromUtf8(password2).c_str(), m_settings.pwhashOps,
                                 m_settings.pwhashMem));
    // Checked once against the digest, the slow hash is made again.
    EXPECT_TRUE(db.CheckPassword(account.id, SrvFromUtf8(password2).c_str(), m_settings.pwhashOps,
                                 m_settings.pwhashMem));
    EXPECT_EQ(db.Characters(gameAccount).size(), 1u);
    EXPECT_EQ(db.GameAccounts(account.id).size(), 1u);
  }
  for (const auto& entry : std::filesystem::directory_iterator(m_dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::string& password : {password1, password2})
      EXPECT_EQ(bytes.find(password), std::string::npos) << entry.path();
  }
}

TEST_F(SrvDemoAccount, ThePlayersAccountIsNeverTheDemoAccount) {
  // Off unless set: nothing printed but the demo account.
  EXPECT_EQ(PlayerPassword(Start()), "");
  // The demo account's e-mail in any case is refused, its password kept.
  m_settings.playerEmail = "Demo@Vardenholm.EXAMPLE";
  bool ok = true;
  EXPECT_EQ(Start(&ok), "");
  EXPECT_FALSE(ok);
}

// The settings for test runs (the test control, the game service's seed,
// still NPCs) are off unless set, and take only the values they name.
TEST_F(SrvDemoAccount, TheTestSettingsAreOffUnlessSet) {
  struct Case {
    const char* line;
    bool loads, testControl, npcsStill;
    std::uint64_t seed;
    bool demoItems = false;
  };
  const Case cases[] = {
      {"", true, false, false, 0},
      {"TestControl = 0\n", true, false, false, 0},
      {"TestControl = 1\n", true, true, false, 0},
      {"TestControl = 2\n", false, false, false, 0},
      {"TestControl = yes\n", false, false, false, 0},
      {"NpcsStill = 1\n", true, false, true, 0},
      {"NpcsStill = 0\n", true, false, false, 0},
      {"NpcsStill = 2\n", false, false, false, 0},
      {"GameSeed = 54\n", true, false, false, 54},
      {"GameSeed = 18446744073709551615\n", true, false, false, 18446744073709551615ull},
      {"GameSeed = -1\n", false, false, false, 0},
      {"GameSeed = 18446744073709551616\n", false, false, false, 0},
      {"GameSeed = \n", false, false, false, 0},
      {"DemoItems = 1\n", true, false, false, 0, true},
      {"DemoItems = 0\n", true, false, false, 0, false},
      {"DemoItems = 2\n", false, false, false, 0},
  };
  for (const Case& c : cases) {
    {
      std::ofstream ini(m_dir + "/qvserver.ini");
      ini << c.line;
    }
    SrvSettings settings;
    std::string error;
    EXPECT_EQ(SrvLoadSettings(m_dir, &settings, &error), c.loads) << c.line << error;
    if (!c.loads)
      continue;
    EXPECT_EQ(settings.testControl, c.testControl) << c.line;
    EXPECT_EQ(settings.npcsStill, c.npcsStill) << c.line;
    EXPECT_EQ(settings.gameSeed, c.seed) << c.line;
    EXPECT_EQ(settings.startGold, 1000u) << c.line;
    EXPECT_EQ(settings.demoItems, c.demoItems) << c.line;
  }
  // The gold characters enter with: up to what a character carries.
  struct Gold {
    const char* line;
    bool loads;
    std::uint32_t gold;
  };
  for (const Gold& g : {Gold{"StartGold = 25000\n", true, 25000}, Gold{"StartGold = 0\n", true, 0},
                        Gold{"StartGold = 100000\n", true, 100000},
                        Gold{"StartGold = 100001\n", false, 0}, Gold{"StartGold = -5\n", false, 0}}) {
    {
      std::ofstream ini(m_dir + "/qvserver.ini");
      ini << g.line;
    }
    SrvSettings settings;
    std::string error;
    EXPECT_EQ(SrvLoadSettings(m_dir, &settings, &error), g.loads) << g.line << error;
    if (g.loads) {
      EXPECT_EQ(settings.startGold, g.gold) << g.line;
    }
  }
}

}  // namespace
