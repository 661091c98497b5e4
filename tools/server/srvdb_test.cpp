#include "tools/server/srvdb.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "net/gamelib/gmlogin.h"
#include "tools/testing/qvtest.h"

namespace {

class SrvDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    char dir[] = "/tmp/qvsrvdbXXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    m_dir = dir;
    m_path = m_dir + "/qvserver.db";
    randombytes_buf(m_key, sizeof(m_key));
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }

  bool Add(CSrvDb* db, const char16_t* email, unsigned games = 1) {
    std::string error;
    return db->AddAccount(email, u"correct horse", 0, games, crypto_pwhash_OPSLIMIT_MIN,
                          crypto_pwhash_MEMLIMIT_MIN, &error);
  }

  std::string m_dir;
  std::string m_path;
  std::uint8_t m_key[SRVDB_KEY_BYTES];
};

TEST_F(SrvDbTest, NewFileGetsTheSchemaAndANewerSchemaIsRefused) {
  std::string error;
  {
    CSrvDb db;
    ASSERT_TRUE(db.Open(m_path, m_key, &error)) << error;
  }
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(m_path.c_str(), &raw), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(raw, "PRAGMA user_version", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), SRVDB_SCHEMA_VERSION);
  sqlite3_finalize(st);
  sqlite3_exec(raw, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
  CSrvDb db;
  EXPECT_FALSE(db.Open(m_path, m_key, &error));
  EXPECT_NE(error.find("newer"), std::string::npos) << error;
}

// A store of the first schema (no preference blobs, no friend table) is
// brought up to date and keeps its rows.
TEST_F(SrvDbTest, AFirstSchemaStoreGetsTheFriendTableAndKeepsItsAccounts) {
  std::string error;
  {
    CSrvDb db;
    ASSERT_TRUE(db.Open(m_path, m_key, &error)) << error;
    ASSERT_TRUE(Add(&db, u"old@example.org"));
  }
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(m_path.c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw,
                         "DROP TABLE friends; ALTER TABLE characters DROP COLUMN prefs;"
                         " ALTER TABLE accounts DROP COLUMN eula_version;"
                         " ALTER TABLE accounts DROP COLUMN matrix_card;"
                         " ALTER TABLE accounts DROP COLUMN security_code;"
                         " PRAGMA user_version=1",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);
  CSrvDb db;
  ASSERT_TRUE(db.Open(m_path, m_key, &error)) << error;
  SrvAccount a;
  EXPECT_TRUE(db.FindAccount(u"old@example.org", &a));
  EXPECT_EQ(a.eulaVersion, 0u);
  EXPECT_FALSE(a.hasMatrixCard);
  EXPECT_FALSE(a.hasSecurityCode);
  SrvFriend row;
  row.gameAccountId = 7;
  row.category = 1;
  row.name = u"Bo";
  EXPECT_TRUE(db.SetFriend(1, row));
  EXPECT_EQ(db.Friends(1).size(), 1u);
}

// The log-in steps of an account: the card comes back whole from its
// sealed box, the code is only checked, a card file with a fault is refused
// with the cell it names.
TEST_F(SrvDbTest, LoginStepsAreKeptSealedAndChecked) {
  std::string error;
  CSrvDb db;
  ASSERT_TRUE(db.Open(m_path, m_key, &error)) << error;
  ASSERT_TRUE(Add(&db, u"steps@example.org"));
  SrvAccount a;
  ASSERT_TRUE(db.FindAccount(u"steps@example.org", &a));
  std::string cardText;
  for (int c = 0; c < 81; ++c)
    cardText += std::to_string(c) + (c % 9 == 8 ? "\n" : "\t");
  SrvLoginSteps steps;
  ASSERT_TRUE(SrvParseMatrixCard(cardText, &steps.matrixCard, &error)) << error;
  steps.emailStatus = 2;
  steps.eulaVersion = 5;
  steps.securityCode = u"4711";
  ASSERT_TRUE(db.SetLoginSteps(a.id, steps));
  ASSERT_TRUE(db.FindAccountById(a.id, &a));
  EXPECT_EQ(a.emailStatus, 2u);
  EXPECT_EQ(a.eulaVersion, 5u);
  EXPECT_TRUE(a.hasMatrixCard);
  EXPECT_TRUE(a.hasSecurityCode);
  std::vector<std::u16string> cells;
  ASSERT_TRUE(db.MatrixCard(a.id, &cells));
  EXPECT_EQ(cells, steps.matrixCard);
  EXPECT_TRUE(db.CheckSecurityCode(a.id, u"4711"));
  EXPECT_FALSE(db.CheckSecurityCode(a.id, u"4712"));
  EXPECT_FALSE(db.CheckSecurityCode(a.id + 1, u"4711")) << "no such account";
  ASSERT_TRUE(db.SetEulaVersion(a.id, 6));
  ASSERT_TRUE(db.FindAccountById(a.id, &a));
  EXPECT_EQ(a.eulaVersion, 6u);
  // The store keeps neither in the clear.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(m_path.c_str(), &raw), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(raw, "SELECT matrix_card, security_code FROM accounts", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  for (int col = 0; col < 2; ++col) {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(st, col));
    const std::string stored(p, static_cast<std::size_t>(sqlite3_column_bytes(st, col)));
    EXPECT_EQ(stored.find("4711"), std::string::npos) << col;
    EXPECT_EQ(stored.find("40\t41"), std::string::npos) << col;
  }
  sqlite3_finalize(st);
  sqlite3_close(raw);
  // No steps: nothing asked.
  ASSERT_TRUE(db.SetLoginSteps(a.id, SrvLoginSteps{}));
  ASSERT_TRUE(db.FindAccountById(a.id, &a));
  EXPECT_FALSE(a.hasMatrixCard);
  EXPECT_FALSE(a.hasSecurityCode);
  EXPECT_FALSE(db.MatrixCard(a.id, &cells));
  EXPECT_FALSE(db.CheckSecurityCode(a.id, u""));

  struct Case {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"80 cells", cardText.substr(0, cardText.rfind('8') - 1), "not 80"},
      {"82 cells", cardText + "x", "not 82"},
      {"a cell of four", "abcd " + cardText.substr(cardText.find('\t') + 1), "cell 1 "},
      {"a sign", cardText.substr(0, cardText.rfind('8')) + "8-", "cell 81 "},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(SrvParseMatrixCard(c.text, &cells, &error)) << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
  }
}

TEST_F(SrvDbTest, FriendListsAreBoundedAndTheirIdsRoundTrip) {
  std::string error;
  CSrvDb db;
  ASSERT_TRUE(db.Open(m_path, m_key, &error)) << error;
  SrvFriend row;
  row.category = 1;
  for (std::int64_t i = 1; i <= std::int64_t(SRVDB_FRIENDS_MAX); ++i) {
    row.gameAccountId = 100 + i;
    ASSERT_TRUE(db.SetFriend(1, row)) << i;
  }
  row.gameAccountId = 99;
  EXPECT_FALSE(db.SetFriend(1, row));  // full
  row.gameAccountId = 101;
  row.category = 2;
  EXPECT_TRUE(db.SetFriend(1, row));  // a move still works
  EXPECT_EQ(db.Friends(1).size(), SRVDB_FRIENDS_MAX);
  EXPECT_EQ(db.FriendOf(101).size(), 0u);  // ignored, not a friend
  EXPECT_EQ(db.FriendOf(102).size(), 1u);

  std::uint8_t id[SRVDB_ID_BYTES];
  SrvFriendId(0x0102030405, id);
  EXPECT_EQ(SrvFriendAccount(id), 0x0102030405);
  id[12] = 1;  // ids this store never gives out
  EXPECT_EQ(SrvFriendAccount(id), 0);
  std::memset(id, 0xFF, 8);
  std::memset(id + 8, 0, 8);
  EXPECT_EQ(SrvFriendAccount(id), 0);
}

TEST_F(SrvDbTest, PasswordsAreCheckedAgainstTheSlowHashAndTheDigestIsSealed) {
  std::string error;
  CSrvDb db;
  ASSERT_TRUE(db.Open(m_path, m_key, &error)) << error;
  ASSERT_TRUE(Add(&db, u"Player@Example.org", 2));
  EXPECT_FALSE(Add(&db, u"player@example.org"));  // e-mails are unique without case
  SrvAccount a;
  ASSERT_TRUE(db.FindAccount(u"PLAYER@example.org", &a));
  EXPECT_EQ(a.email, u"player@example.org");
  EXPECT_TRUE(db.CheckPassword(a.id, u"correct horse", crypto_pwhash_OPSLIMIT_MIN,
                               crypto_pwhash_MEMLIMIT_MIN));
  EXPECT_FALSE(db.CheckPassword(a.id, u"correct horsE", crypto_pwhash_OPSLIMIT_MIN,
                                crypto_pwhash_MEMLIMIT_MIN));
  EXPECT_EQ(db.GameAccounts(a.id), (std::vector<std::u16string>{u"player", u"player 2"}));

  std::uint8_t digest[20], expected[20];
  GmHashPassword(u"player@example.org", u"correct horse", expected);
  ASSERT_TRUE(db.GetDigest(a.id, digest));
  EXPECT_EQ(0, std::memcmp(digest, expected, 20));
  db.Close();

  // The file holds neither the password nor the digest in the clear.
  std::FILE* f = std::fopen(m_path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<std::uint8_t> bytes;
  int ch;
  while ((ch = std::fgetc(f)) != EOF)
    bytes.push_back(static_cast<std::uint8_t>(ch));
  std::fclose(f);
  auto contains = [&](const void* needle, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(needle);
    return std::search(bytes.begin(), bytes.end(), p, p + n) != bytes.end();
  };
  EXPECT_FALSE(contains(expected, 20));
  EXPECT_FALSE(contains("correct horse", 13));

  // Another server key does not open the digest.
  std::uint8_t other[SRVDB_KEY_BYTES];
  randombytes_buf(other, sizeof(other));
  ASSERT_TRUE(db.Open(m_path, other, &error));
  EXPECT_FALSE(db.GetDigest(a.id, digest));
}

TEST_F(SrvDbTest, ACredentialChangeMovesThePasswordCheckOrChangesNothing) {
  std::string error;
  CSrvDb db;
  ASSERT_TRUE(db.Open(m_path, m_key, &error)) << error;
  ASSERT_TRUE(Add(&db, u"a@b.c"));
  ASSERT_TRUE(Add(&db, u"taken@b.c"));
  SrvAccount a;
  ASSERT_TRUE(db.FindAccount(u"a@b.c", &a));
  auto check = [&](const char16_t* password) {
    return db.CheckPassword(a.id, password, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
  };
  auto digestIs = [&](const char16_t* email, const char16_t* password) {
    std::uint8_t stored[20], expected[20];
    GmHashPassword(email, password, expected);
    return db.GetDigest(a.id, stored) && std::memcmp(stored, expected, 20) == 0;
  };
  std::uint8_t digest[20];
  struct Case {
    const char* name;
    const char16_t* email;  // null keeps the e-mail
    const char16_t* digestEmail;
    const char16_t* password;
    bool changed;
    const char16_t* right;  // the password that works afterwards
    const char16_t* wrong;
  } cases[] = {
      {"new password", nullptr, u"a@b.c", u"second", true, u"second", u"correct horse"},
      // Checked twice: once against the digest, then against the new slow hash.
      {"same again", nullptr, u"a@b.c", u"second", true, u"second", u"correct horse"},
      {"taken e-mail", u"taken@b.c", u"taken@b.c", u"third", false, u"second", u"third"},
      {"new e-mail", u"New@B.c", u"new@b.c", u"second", true, u"second", u"correct horse"},
  };
  for (const Case& c : cases) {
    GmHashPassword(c.digestEmail, c.password, digest);
    const std::u16string email = c.email ? c.email : u"";
    EXPECT_EQ(db.ChangeCredentials(a.id, c.email ? &email : nullptr, digest), c.changed) << c.name;
    EXPECT_FALSE(check(c.wrong)) << c.name;
    EXPECT_TRUE(check(c.right)) << c.name;
    EXPECT_TRUE(check(c.right)) << c.name;
  }
  // The refused change left the e-mail and the digest as they were.
  SrvAccount now;
  ASSERT_TRUE(db.FindAccountById(a.id, &now));
  EXPECT_EQ(now.email, u"new@b.c");
  EXPECT_TRUE(digestIs(u"new@b.c", u"second"));
  EXPECT_FALSE(db.ChangeCredentials(a.id + 100, nullptr, digest));
}

TEST_F(SrvDbTest, TokensAreTakenOnceAndExpire) {
  std::string error;
  CSrvDb db;
  ASSERT_TRUE(db.Open(m_path, m_key, &error));
  ASSERT_TRUE(Add(&db, u"a@b.c"));
  SrvAccount a;
  ASSERT_TRUE(db.FindAccount(u"a@b.c", &a));
  const std::int64_t game = db.FindGameAccount(a.id, u"a");
  ASSERT_NE(game, 0);
  EXPECT_EQ(db.GameAccountOwner(game), a.id);
  const std::uint8_t t1[16] = {1}, t2[16] = {2}, t3[16] = {3};
  db.AddToken(t1, game, 1000);
  db.AddToken(t2, game, 1000);
  struct Case {
    const std::uint8_t* token;
    std::int64_t now;
    std::int64_t expected;
  } cases[] = {{t1, 1000, game}, {t1, 1000, 0}, {t2, 1001, 0}, {t3, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(db.TakeToken(c.token, c.now), c.expected) << int(c.token[0]) << " at " << c.now;
}

TEST_F(SrvDbTest, CharactersHaveUniqueNamesPerServer) {
  std::string error;
  CSrvDb db;
  ASSERT_TRUE(db.Open(m_path, m_key, &error));
  ASSERT_TRUE(Add(&db, u"a@b.c", 2));
  SrvAccount a;
  ASSERT_TRUE(db.FindAccount(u"a@b.c", &a));
  const std::int64_t g1 = db.FindGameAccount(a.id, u"a");
  const std::int64_t g2 = db.FindGameAccount(a.id, u"a 2");
  SrvCharacter c;
  c.id[0] = 7;
  c.name = u"Ayla Storm";
  ASSERT_TRUE(db.AddCharacter(g1, c));
  c.id[0] = 8;
  c.name = u"ayla storm";
  EXPECT_FALSE(db.AddCharacter(g2, c));
  EXPECT_FALSE(db.RenameCharacter(g2, u"Ayla Storm", u"Other"));
  EXPECT_TRUE(db.RenameCharacter(g1, u"Ayla Storm", u"Brin Vale"));
  ASSERT_EQ(db.Characters(g1).size(), 1u);
  EXPECT_EQ(db.Characters(g1)[0].name, u"Brin Vale");
  EXPECT_TRUE(db.DeleteCharacter(g1, u"Brin Vale"));
  EXPECT_FALSE(db.DeleteCharacter(g1, u"Brin Vale"));
}

TEST_F(SrvDbTest, CharacterPrefsOutliveTheConnectionAndAVersion1FileGainsThem) {
  // A file of the first schema, with one character and no preference column.
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TABLE accounts(id INTEGER PRIMARY KEY, email TEXT NOT NULL"
                           " UNIQUE, pwhash TEXT NOT NULL, digest BLOB NOT NULL, user_id BLOB"
                           " NOT NULL, flags INTEGER NOT NULL DEFAULT 0, email_status INTEGER"
                           " NOT NULL DEFAULT 0, account_data BLOB);"
                           "CREATE TABLE characters(id BLOB PRIMARY KEY, game_account_id INTEGER"
                           " NOT NULL, name TEXT NOT NULL UNIQUE COLLATE NOCASE, summary BLOB,"
                           " value INTEGER NOT NULL DEFAULT 0);"
                           "INSERT INTO characters(id, game_account_id, name)"
                           " VALUES(x'07000000000000000000000000000000', 1, 'Ayla Storm');"
                           "PRAGMA user_version=1;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
  }
  std::uint8_t ayla[SRVDB_ID_BYTES] = {7};
  std::uint8_t nobody[SRVDB_ID_BYTES] = {9};
  const std::vector<std::uint8_t> blob = {5, 0, 'f', 4, 0, 1, 2, 3, 4};
  std::string error;
  {
    CSrvDb db;
    ASSERT_TRUE(db.Open(m_path, m_key, &error)) << error;
    std::vector<std::uint8_t> prefs = {1};
    ASSERT_TRUE(db.CharacterPrefs(ayla, &prefs));
    EXPECT_TRUE(prefs.empty()) << "none stored yet";
    EXPECT_FALSE(db.CharacterPrefs(nobody, &prefs));
    EXPECT_FALSE(db.SetCharacterPrefs(nobody, blob));
    ASSERT_TRUE(db.SetCharacterPrefs(ayla, blob));
  }
  CSrvDb db;
  ASSERT_TRUE(db.Open(m_path, m_key, &error)) << error;
  std::vector<std::uint8_t> prefs;
  ASSERT_TRUE(db.CharacterPrefs(ayla, &prefs));
  EXPECT_EQ(prefs, blob);
  ASSERT_TRUE(db.SetCharacterPrefs(ayla, {}));
  ASSERT_TRUE(db.CharacterPrefs(ayla, &prefs));
  EXPECT_TRUE(prefs.empty());
}

}  // namespace
