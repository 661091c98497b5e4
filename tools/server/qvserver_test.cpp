// qvserver's settings and the demo account made on a first start.
#include "tools/server/qvserver.h"

#include <sodium.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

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

  // One start of the server as far as the demo account: the store opened,
  // the account made when none exists. Returns what it printed.
  std::string Start(bool* ok = nullptr) {
    CSrvDb db;
    std::string error;
    EXPECT_TRUE(db.Open(m_dir + "/qvserver.db", m_key, &error)) << error;
    std::FILE* out = std::tmpfile();
    const bool made = SrvEnsureDemoAccount(&db, m_settings, out, &error);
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

TEST_F(SrvDemoAccount, TheEMailIsASetting) {
  struct Case {
    const char* line;
    const char* email;
  };
  const Case cases[] = {
      {"", "demo@vardenholm.example"},
      {"DemoAccountEmail = me@example.org\n", "me@example.org"},
      {"DemoAccountEmail =\n", ""},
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
  }
}

// The settings for test runs (the test control, the game service's seed,
// still NPCs) are off unless set, and take only the values they name.
TEST_F(SrvDemoAccount, TheTestSettingsAreOffUnlessSet) {
  struct Case {
    const char* line;
    bool loads, testControl, npcsStill;
    std::uint64_t seed;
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
  }
}

}  // namespace
