#include "tools/server/srvdb.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <iterator>

#include "base/rtl/str.h"
#include "net/gamelib/gmlogin.h"

namespace {

// One prepared statement, finalised when it goes out of scope.
class CStmt {
 public:
  CStmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
  ~CStmt() { sqlite3_finalize(m_stmt); }
  CStmt(const CStmt&) = delete;
  CStmt& operator=(const CStmt&) = delete;
  bool Ok() const { return m_stmt != nullptr; }
  CStmt& Bind(int i, std::int64_t v) {
    sqlite3_bind_int64(m_stmt, i, v);
    return *this;
  }
  CStmt& Bind(int i, const std::string& v) {
    sqlite3_bind_text(m_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  CStmt& Bind(int i, const void* data, std::size_t bytes) {
    sqlite3_bind_blob(m_stmt, i, data, static_cast<int>(bytes), SQLITE_TRANSIENT);
    return *this;
  }
  bool Row() { return m_stmt && sqlite3_step(m_stmt) == SQLITE_ROW; }
  bool Done() { return m_stmt && sqlite3_step(m_stmt) == SQLITE_DONE; }
  std::int64_t Int(int col) { return sqlite3_column_int64(m_stmt, col); }
  std::string Text(int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, col)))
             : std::string();
  }
  std::vector<std::uint8_t> Blob(int col) {
    const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_stmt, col));
    return p ? std::vector<std::uint8_t>(p, p + sqlite3_column_bytes(m_stmt, col))
             : std::vector<std::uint8_t>();
  }
  bool BlobInto(int col, std::uint8_t* out, std::size_t bytes) {
    std::vector<std::uint8_t> b = Blob(col);
    if (b.size() != bytes)
      return false;
    std::memcpy(out, b.data(), bytes);
    return true;
  }

 private:
  sqlite3_stmt* m_stmt = nullptr;
};

constexpr const char* SCHEMA =
    "CREATE TABLE accounts(id INTEGER PRIMARY KEY, email TEXT NOT NULL UNIQUE,"
    " pwhash TEXT NOT NULL, digest BLOB NOT NULL, user_id BLOB NOT NULL,"
    " flags INTEGER NOT NULL DEFAULT 0, email_status INTEGER NOT NULL DEFAULT 0,"
    " account_data BLOB, eula_version INTEGER NOT NULL DEFAULT 0, matrix_card BLOB,"
    " security_code BLOB);"
    "CREATE TABLE game_accounts(id INTEGER PRIMARY KEY, account_id INTEGER NOT NULL"
    " REFERENCES accounts(id), name TEXT NOT NULL);"
    "CREATE TABLE characters(id BLOB PRIMARY KEY, game_account_id INTEGER NOT NULL"
    " REFERENCES game_accounts(id), name TEXT NOT NULL UNIQUE COLLATE NOCASE,"
    " summary BLOB, value INTEGER NOT NULL DEFAULT 0, prefs BLOB);"
    "CREATE TABLE tokens(token BLOB PRIMARY KEY, game_account_id INTEGER NOT NULL,"
    " expires INTEGER NOT NULL);"
    "CREATE TABLE tickets(ticket BLOB PRIMARY KEY, game_account_id INTEGER NOT NULL,"
    " expires INTEGER NOT NULL);"
    "CREATE TABLE friends(owner INTEGER NOT NULL, friend INTEGER NOT NULL,"
    " category INTEGER NOT NULL, name TEXT NOT NULL, character TEXT NOT NULL,"
    " added INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(owner, friend));";

// What each older schema needs to become the next one: UPGRADES[v - 1]
// turns version v into v + 1.
constexpr const char* UPGRADES[] = {
    // 2: the characters' preference blobs.
    "ALTER TABLE characters ADD COLUMN prefs BLOB;",
    // 3: the friend lists.
    "CREATE TABLE friends(owner INTEGER NOT NULL, friend INTEGER NOT NULL,"
    " category INTEGER NOT NULL, name TEXT NOT NULL, character TEXT NOT NULL,"
    " added INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(owner, friend));",
    // 4: the log-in steps of an account.
    "ALTER TABLE accounts ADD COLUMN eula_version INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE accounts ADD COLUMN matrix_card BLOB;"
    "ALTER TABLE accounts ADD COLUMN security_code BLOB;",
};
static_assert(std::size(UPGRADES) == SRVDB_SCHEMA_VERSION - 1);

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

std::string SrvToUtf8(const std::u16string& text) {
  std::vector<char> out(StrUtf8Bytes(text.c_str()));
  StrToUtf8(out.data(), text.c_str(), static_cast<unsigned>(out.size()));
  return std::string(out.data());
}

std::u16string SrvFromUtf8(const std::string& text) {
  std::vector<char16_t> out(text.size() + 1);
  const unsigned chars = StrFromUtf8(out.data(), text.c_str(), static_cast<unsigned>(out.size()));
  return std::u16string(out.data(), chars);
}

CSrvDb::~CSrvDb() {
  Close();
}

bool CSrvDb::Exec(const char* sql, std::string* error) {
  char* message = nullptr;
  if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
    return true;
  if (error)
    *error = message ? message : "SQLite error";
  sqlite3_free(message);
  return false;
}

bool CSrvDb::Open(const std::string& path, const std::uint8_t key[SRVDB_KEY_BYTES],
                  std::string* error) {
  Close();
  std::memcpy(m_key, key, SRVDB_KEY_BYTES);
  if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) {
    *error = "cannot open database " + path;
    Close();
    return false;
  }
  sqlite3_busy_timeout(m_db, 5000);
  if (!Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;", error))
    return false;
  int version = 0;
  {
    CStmt s(m_db, "PRAGMA user_version");
    if (s.Row())
      version = static_cast<int>(s.Int(0));
  }
  if (version > SRVDB_SCHEMA_VERSION) {
    *error = "database schema " + std::to_string(version) + " is newer than this program's " +
             std::to_string(SRVDB_SCHEMA_VERSION);
    Close();
    return false;
  }
  if (version < SRVDB_SCHEMA_VERSION) {
    std::string change = "BEGIN;";
    if (version == 0) {
      change += SCHEMA;
    } else {
      for (int v = version; v < SRVDB_SCHEMA_VERSION; ++v)
        change += UPGRADES[v - 1];
    }
    change += "PRAGMA user_version=" + std::to_string(SRVDB_SCHEMA_VERSION) + "; COMMIT;";
    if (!Exec(change.c_str(), error)) {
      Exec("ROLLBACK", nullptr);
      Close();
      return false;
    }
  }
  return true;
}

void CSrvDb::Close() {
  if (m_db)
    sqlite3_close(m_db);
  m_db = nullptr;
  sodium_memzero(m_key, sizeof(m_key));
}

bool CSrvDb::AddAccount(const std::u16string& email, const char16_t* password,
                        std::uint32_t flags, unsigned gameAccounts, unsigned long long opsLimit,
                        std::size_t memLimit, std::string* error) {
  const std::string mail = LowerAscii(SrvToUtf8(email));
  std::u16string mail16 = SrvFromUtf8(mail);
  std::string pw = SrvToUtf8(password);
  char hash[crypto_pwhash_STRBYTES];
  const int hashed = crypto_pwhash_str(hash, pw.data(), pw.size(), opsLimit, memLimit);
  sodium_memzero(pw.data(), pw.size());
  if (hashed != 0) {
    *error = "password hashing failed (out of memory?)";
    return false;
  }
  std::uint8_t digest[SRVDB_DIGEST_BYTES];
  GmHashPassword(mail16.c_str(), password, digest);
  const bool added = InsertAccount(mail, hash, digest, flags, gameAccounts, error);
  sodium_memzero(digest, sizeof(digest));
  sodium_memzero(hash, sizeof(hash));
  return added;
}

bool CSrvDb::AddAccountWithDigest(const std::u16string& email,
                                  const std::uint8_t digest[SRVDB_DIGEST_BYTES],
                                  unsigned gameAccounts, std::string* error) {
  // No slow hash yet: it is stale from the start, and the first log-in
  // checks the password against the digest and makes it.
  return InsertAccount(LowerAscii(SrvToUtf8(email)), "", digest, 0, gameAccounts, error);
}

bool CSrvDb::InsertAccount(const std::string& mail, const std::string& hash,
                           const std::uint8_t digest[SRVDB_DIGEST_BYTES], std::uint32_t flags,
                           unsigned gameAccounts, std::string* error) {
  std::uint8_t box[crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + SRVDB_DIGEST_BYTES];
  randombytes_buf(box, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(box + crypto_secretbox_NONCEBYTES, digest, SRVDB_DIGEST_BYTES, box, m_key);
  std::uint8_t userId[SRVDB_ID_BYTES];
  randombytes_buf(userId, sizeof(userId));
  Exec("BEGIN", nullptr);
  CStmt ins(m_db, "INSERT INTO accounts(email, pwhash, digest, user_id, flags) VALUES(?,?,?,?,?)");
  ins.Bind(1, mail).Bind(2, hash).Bind(3, box, sizeof(box)).Bind(4, userId, 16);
  ins.Bind(5, static_cast<std::int64_t>(flags));
  if (!ins.Done()) {
    Exec("ROLLBACK", nullptr);
    *error = "an account with that e-mail exists";
    return false;
  }
  const std::int64_t id = sqlite3_last_insert_rowid(m_db);
  const std::string base = mail.substr(0, mail.find('@'));
  for (unsigned i = 0; i < gameAccounts; ++i) {
    CStmt g(m_db, "INSERT INTO game_accounts(account_id, name) VALUES(?,?)");
    g.Bind(1, id).Bind(2, i ? base + " " + std::to_string(i + 1) : base);
    g.Done();
  }
  Exec("COMMIT", nullptr);
  return true;
}

namespace {
bool IReadAccount(CStmt& s, SrvAccount* a) {
  if (!s.Row())
    return false;
  a->id = s.Int(0);
  a->email = SrvFromUtf8(s.Text(1));
  s.BlobInto(2, a->userId, SRVDB_ID_BYTES);
  a->flags = static_cast<std::uint32_t>(s.Int(3));
  a->emailStatus = static_cast<std::uint32_t>(s.Int(4));
  a->accountData = s.Blob(5);
  a->eulaVersion = static_cast<std::uint32_t>(s.Int(6));
  a->hasMatrixCard = !s.Blob(7).empty();
  a->hasSecurityCode = !s.Blob(8).empty();
  return true;
}
}  // namespace

bool CSrvDb::FindAccount(const std::u16string& email, SrvAccount* account) {
  CStmt s(m_db,
          "SELECT id, email, user_id, flags, email_status, account_data, eula_version,"
          " matrix_card, security_code FROM accounts WHERE email=?");
  s.Bind(1, LowerAscii(SrvToUtf8(email)));
  return IReadAccount(s, account);
}

bool CSrvDb::HasAccounts() {
  CStmt s(m_db, "SELECT 1 FROM accounts LIMIT 1");
  return s.Row();
}

bool CSrvDb::FindAccountById(std::int64_t id, SrvAccount* account) {
  CStmt s(m_db,
          "SELECT id, email, user_id, flags, email_status, account_data, eula_version,"
          " matrix_card, security_code FROM accounts WHERE id=?");
  s.Bind(1, id);
  return IReadAccount(s, account);
}

bool CSrvDb::CheckPassword(std::int64_t accountId, const char16_t* password,
                           unsigned long long opsLimit, std::size_t memLimit) {
  SrvPasswordCheck check;
  check.opsLimit = opsLimit;
  check.memLimit = memLimit;
  if (!ReadPasswordCheck(accountId, &check))
    return false;
  SrvRunPasswordCheck(&check, password);
  FinishPasswordCheck(check);
  return check.ok;
}

bool CSrvDb::ReadPasswordCheck(std::int64_t accountId, SrvPasswordCheck* check) {
  CStmt s(m_db, "SELECT pwhash, email, digest FROM accounts WHERE id=?");
  s.Bind(1, accountId);
  if (!s.Row())
    return false;
  check->accountId = accountId;
  check->hash = s.Text(0);
  check->email = SrvFromUtf8(s.Text(1));
  check->digestBox = s.Blob(2);
  if (check->hash.empty())
    check->haveDigest = OpenDigest(check->digestBox, check->digest);
  return true;
}

void CSrvDb::FinishPasswordCheck(const SrvPasswordCheck& check) {
  if (check.freshHash.empty())
    return;
  // Only while the hash is still stale under the digest the check used: a
  // change of password meanwhile must not bring the old one back.
  CStmt u(m_db, "UPDATE accounts SET pwhash=? WHERE id=? AND pwhash='' AND digest=?");
  u.Bind(1, check.freshHash).Bind(2, check.accountId);
  u.Bind(3, check.digestBox.data(), check.digestBox.size());
  u.Done();
}

SrvPasswordCheck::~SrvPasswordCheck() {
  sodium_memzero(digest, sizeof(digest));
}

void SrvRunPasswordCheck(SrvPasswordCheck* check, const char16_t* password) {
  std::string pw = SrvToUtf8(password);
  if (!check->hash.empty()) {
    check->ok = crypto_pwhash_str_verify(check->hash.c_str(), pw.data(), pw.size()) == 0;
  } else {
    // Stale after a change: the digest holds the current password.
    std::uint8_t given[SRVDB_DIGEST_BYTES];
    GmHashPassword(check->email.c_str(), password, given);
    check->ok = check->haveDigest && sodium_memcmp(check->digest, given, sizeof(given)) == 0;
    sodium_memzero(given, sizeof(given));
    char fresh[crypto_pwhash_STRBYTES];
    if (check->ok &&
        crypto_pwhash_str(fresh, pw.data(), pw.size(), check->opsLimit, check->memLimit) == 0)
      check->freshHash = fresh;
  }
  sodium_memzero(pw.data(), pw.size());
}

bool CSrvDb::GetDigest(std::int64_t accountId, std::uint8_t digest[SRVDB_DIGEST_BYTES]) {
  CStmt s(m_db, "SELECT digest FROM accounts WHERE id=?");
  s.Bind(1, accountId);
  return s.Row() && OpenDigest(s.Blob(0), digest);
}

bool CSrvDb::OpenDigest(const std::vector<std::uint8_t>& box,
                        std::uint8_t digest[SRVDB_DIGEST_BYTES]) {
  if (box.size() != crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + SRVDB_DIGEST_BYTES)
    return false;
  return crypto_secretbox_open_easy(digest, box.data() + crypto_secretbox_NONCEBYTES,
                                    box.size() - crypto_secretbox_NONCEBYTES, box.data(),
                                    m_key) == 0;
}

bool SrvParseMatrixCard(const std::string& text, std::vector<std::u16string>* cells,
                        std::string* error) {
  cells->clear();
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(" \t\r\n", at);
    if (start == std::string::npos)
      break;
    std::size_t end = text.find_first_of(" \t\r\n", start);
    if (end == std::string::npos)
      end = text.size();
    const std::string cell = text.substr(start, end - start);
    at = end;
    bool ok = cell.size() <= SRVDB_MATRIX_CELL_CHARS;
    for (char c : cell)
      ok = ok && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
    if (!ok) {
      *error = "matrix card cell " + std::to_string(cells->size() + 1) + " \"" + cell +
               "\" is not 1 to 3 letters or digits";
      return false;
    }
    cells->push_back(std::u16string(cell.begin(), cell.end()));
  }
  if (cells->size() != SRVDB_MATRIX_CELLS) {
    *error = "a matrix card has " + std::to_string(SRVDB_MATRIX_CELLS) + " cells, not " +
             std::to_string(cells->size());
    return false;
  }
  return true;
}

void CSrvDb::SecurityCodeHash(const std::u16string& code, std::uint8_t hash[32]) {
  std::string text = SrvToUtf8(code);
  crypto_generichash(hash, 32, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                     m_key, sizeof(m_key));
  sodium_memzero(text.data(), text.size());
}

bool CSrvDb::SetLoginSteps(std::int64_t accountId, const SrvLoginSteps& steps) {
  std::vector<std::uint8_t> card;
  if (!steps.matrixCard.empty()) {
    std::string plain;
    for (const std::u16string& cell : steps.matrixCard)
      plain += SrvToUtf8(cell) + " ";
    card.resize(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    randombytes_buf(card.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(card.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                          card.data(), m_key);
    sodium_memzero(plain.data(), plain.size());
  }
  std::vector<std::uint8_t> code;
  if (!steps.securityCode.empty()) {
    code.resize(32);
    SecurityCodeHash(steps.securityCode, code.data());
  }
  CStmt u(m_db,
          "UPDATE accounts SET email_status=?, eula_version=?, matrix_card=?, security_code=? "
          "WHERE id=?");
  u.Bind(1, static_cast<std::int64_t>(steps.emailStatus));
  u.Bind(2, static_cast<std::int64_t>(steps.eulaVersion));
  // An empty blob binds as null: no card, no code.
  if (!card.empty())
    u.Bind(3, card.data(), card.size());
  if (!code.empty())
    u.Bind(4, code.data(), code.size());
  u.Bind(5, accountId);
  return u.Done() && sqlite3_changes(m_db) == 1;
}

bool CSrvDb::SetEulaVersion(std::int64_t accountId, std::uint32_t version) {
  CStmt u(m_db, "UPDATE accounts SET eula_version=? WHERE id=?");
  u.Bind(1, static_cast<std::int64_t>(version)).Bind(2, accountId);
  return u.Done() && sqlite3_changes(m_db) == 1;
}

bool CSrvDb::MatrixCard(std::int64_t accountId, std::vector<std::u16string>* cells) {
  cells->clear();
  CStmt s(m_db, "SELECT matrix_card FROM accounts WHERE id=?");
  s.Bind(1, accountId);
  if (!s.Row())
    return false;
  const std::vector<std::uint8_t> box = s.Blob(0);
  if (box.size() <= crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
    return false;
  std::string plain(box.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                 box.data() + crypto_secretbox_NONCEBYTES,
                                 box.size() - crypto_secretbox_NONCEBYTES, box.data(),
                                 m_key) != 0)
    return false;
  std::string error;
  const bool ok = SrvParseMatrixCard(plain, cells, &error);
  sodium_memzero(plain.data(), plain.size());
  return ok;
}

bool CSrvDb::CheckSecurityCode(std::int64_t accountId, const std::u16string& code) {
  CStmt s(m_db, "SELECT security_code FROM accounts WHERE id=?");
  s.Bind(1, accountId);
  if (!s.Row())
    return false;
  const std::vector<std::uint8_t> stored = s.Blob(0);
  if (stored.size() != 32)
    return false;
  std::uint8_t given[32];
  SecurityCodeHash(code, given);
  return sodium_memcmp(given, stored.data(), 32) == 0;
}

bool CSrvDb::ChangeCredentials(std::int64_t accountId, const std::u16string* email,
                               const std::uint8_t digest[SRVDB_DIGEST_BYTES]) {
  std::uint8_t box[crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + SRVDB_DIGEST_BYTES];
  randombytes_buf(box, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(box + crypto_secretbox_NONCEBYTES, digest, SRVDB_DIGEST_BYTES, box, m_key);
  if (!Exec("BEGIN IMMEDIATE", nullptr))
    return false;
  bool ok = true;
  if (email) {
    CStmt s(m_db, "UPDATE accounts SET email=? WHERE id=?");
    s.Bind(1, LowerAscii(SrvToUtf8(*email))).Bind(2, accountId);
    ok = s.Done() && sqlite3_changes(m_db) == 1;
  }
  if (ok) {
    // The slow hash is rebuilt from the password at the next log-in.
    CStmt s(m_db, "UPDATE accounts SET digest=?, pwhash='' WHERE id=?");
    s.Bind(1, box, sizeof(box)).Bind(2, accountId);
    ok = s.Done() && sqlite3_changes(m_db) == 1;
  }
  return Exec(ok ? "COMMIT" : "ROLLBACK", nullptr) && ok;
}

bool CSrvDb::SetAccountData(std::int64_t accountId, const std::vector<std::uint8_t>& data) {
  CStmt s(m_db, "UPDATE accounts SET account_data=? WHERE id=?");
  s.Bind(1, data.data(), data.size()).Bind(2, accountId);
  return s.Done();
}

std::vector<std::u16string> CSrvDb::GameAccounts(std::int64_t accountId) {
  std::vector<std::u16string> out;
  CStmt s(m_db, "SELECT name FROM game_accounts WHERE account_id=? ORDER BY id");
  s.Bind(1, accountId);
  while (s.Row())
    out.push_back(SrvFromUtf8(s.Text(0)));
  return out;
}

std::int64_t CSrvDb::FindGameAccount(std::int64_t accountId, const std::u16string& name) {
  CStmt s(m_db, "SELECT id FROM game_accounts WHERE account_id=? AND name=?");
  s.Bind(1, accountId).Bind(2, SrvToUtf8(name));
  return s.Row() ? s.Int(0) : 0;
}

std::int64_t CSrvDb::GameAccountOwner(std::int64_t gameAccountId) {
  CStmt s(m_db, "SELECT account_id FROM game_accounts WHERE id=?");
  s.Bind(1, gameAccountId);
  return s.Row() ? s.Int(0) : 0;
}

void CSrvDb::AddToken(const std::uint8_t token[SRVDB_ID_BYTES], std::int64_t gameAccountId,
                      std::int64_t expires) {
  CStmt s(m_db, "INSERT OR REPLACE INTO tokens(token, game_account_id, expires) VALUES(?,?,?)");
  s.Bind(1, token, SRVDB_ID_BYTES).Bind(2, gameAccountId).Bind(3, expires);
  s.Done();
}

std::int64_t CSrvDb::TakeToken(const std::uint8_t token[SRVDB_ID_BYTES], std::int64_t now) {
  std::int64_t id = 0;
  {
    CStmt s(m_db, "SELECT game_account_id, expires FROM tokens WHERE token=?");
    s.Bind(1, token, SRVDB_ID_BYTES);
    if (s.Row() && s.Int(1) >= now)
      id = s.Int(0);
  }
  CStmt d(m_db, "DELETE FROM tokens WHERE token=? OR expires<?");
  d.Bind(1, token, SRVDB_ID_BYTES).Bind(2, now);
  d.Done();
  return id;
}

void CSrvDb::AddTicket(const std::uint8_t ticket[SRVDB_ID_BYTES], std::int64_t gameAccountId,
                       std::int64_t expires) {
  CStmt s(m_db, "INSERT OR REPLACE INTO tickets(ticket, game_account_id, expires) VALUES(?,?,?)");
  s.Bind(1, ticket, SRVDB_ID_BYTES).Bind(2, gameAccountId).Bind(3, expires);
  s.Done();
}

std::int64_t CSrvDb::FindTicket(const std::uint8_t ticket[SRVDB_ID_BYTES], std::int64_t now) {
  CStmt s(m_db, "SELECT game_account_id, expires FROM tickets WHERE ticket=?");
  s.Bind(1, ticket, SRVDB_ID_BYTES);
  return s.Row() && s.Int(1) >= now ? s.Int(0) : 0;
}

void CSrvDb::DropTicket(const std::uint8_t ticket[SRVDB_ID_BYTES]) {
  CStmt s(m_db, "DELETE FROM tickets WHERE ticket=?");
  s.Bind(1, ticket, SRVDB_ID_BYTES);
  s.Done();
}

std::vector<SrvCharacter> CSrvDb::Characters(std::int64_t gameAccountId) {
  std::vector<SrvCharacter> out;
  CStmt s(m_db,
          "SELECT id, name, summary, value FROM characters WHERE game_account_id=? ORDER BY rowid");
  s.Bind(1, gameAccountId);
  while (s.Row()) {
    SrvCharacter c;
    s.BlobInto(0, c.id, SRVDB_ID_BYTES);
    c.name = SrvFromUtf8(s.Text(1));
    c.summary = s.Blob(2);
    c.value = static_cast<std::uint32_t>(s.Int(3));
    out.push_back(std::move(c));
  }
  return out;
}

bool CSrvDb::FindCharacter(std::int64_t gameAccountId, const std::u16string& name,
                           SrvCharacter* out) {
  CStmt s(m_db, "SELECT id, name, summary, value FROM characters WHERE game_account_id=? AND name=?");
  s.Bind(1, gameAccountId).Bind(2, SrvToUtf8(name));
  if (!s.Row())
    return false;
  s.BlobInto(0, out->id, SRVDB_ID_BYTES);
  out->name = SrvFromUtf8(s.Text(1));
  out->summary = s.Blob(2);
  out->value = static_cast<std::uint32_t>(s.Int(3));
  return true;
}

bool CSrvDb::AddCharacter(std::int64_t gameAccountId, const SrvCharacter& c) {
  CStmt s(m_db, "INSERT INTO characters(id, game_account_id, name, summary, value) VALUES(?,?,?,?,?)");
  s.Bind(1, c.id, SRVDB_ID_BYTES).Bind(2, gameAccountId).Bind(3, SrvToUtf8(c.name));
  s.Bind(4, c.summary.data(), c.summary.size()).Bind(5, static_cast<std::int64_t>(c.value));
  return s.Done();
}

bool CSrvDb::CharacterPrefs(const std::uint8_t id[SRVDB_ID_BYTES],
                            std::vector<std::uint8_t>* out) {
  CStmt s(m_db, "SELECT prefs FROM characters WHERE id=?");
  s.Bind(1, id, SRVDB_ID_BYTES);
  if (!s.Row())
    return false;
  *out = s.Blob(0);
  return true;
}

bool CSrvDb::SetCharacterPrefs(const std::uint8_t id[SRVDB_ID_BYTES],
                               const std::vector<std::uint8_t>& prefs) {
  CStmt s(m_db, "UPDATE characters SET prefs=? WHERE id=?");
  s.Bind(1, prefs.data(), prefs.size()).Bind(2, id, SRVDB_ID_BYTES);
  return s.Done() && sqlite3_changes(m_db) == 1;
}

bool CSrvDb::SetCharacterSummary(std::int64_t gameAccountId, const std::uint8_t id[SRVDB_ID_BYTES],
                                 const std::vector<std::uint8_t>& summary) {
  CStmt s(m_db, "UPDATE characters SET summary=? WHERE id=? AND game_account_id=?");
  s.Bind(1, summary.data(), summary.size()).Bind(2, id, SRVDB_ID_BYTES).Bind(3, gameAccountId);
  return s.Done() && sqlite3_changes(m_db) == 1;
}

bool CSrvDb::DeleteCharacter(std::int64_t gameAccountId, const std::u16string& name) {
  CStmt s(m_db, "DELETE FROM characters WHERE game_account_id=? AND name=?");
  s.Bind(1, gameAccountId).Bind(2, SrvToUtf8(name));
  return s.Done() && sqlite3_changes(m_db) == 1;
}

bool CSrvDb::RenameCharacter(std::int64_t gameAccountId, const std::u16string& oldName,
                             const std::u16string& newName) {
  CStmt s(m_db, "UPDATE characters SET name=? WHERE game_account_id=? AND name=?");
  s.Bind(1, SrvToUtf8(newName)).Bind(2, gameAccountId).Bind(3, SrvToUtf8(oldName));
  return s.Done() && sqlite3_changes(m_db) == 1;
}

void SrvFriendId(std::int64_t gameAccountId, std::uint8_t id[SRVDB_ID_BYTES]) {
  std::memset(id, 0, SRVDB_ID_BYTES);
  for (int i = 0; i < 8; ++i)
    id[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(gameAccountId) >> (8 * i));
}

std::int64_t SrvFriendAccount(const std::uint8_t id[SRVDB_ID_BYTES]) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i)
    v |= static_cast<std::uint64_t>(id[i]) << (8 * i);
  for (std::size_t i = 8; i < SRVDB_ID_BYTES; ++i)
    if (id[i])
      return 0;
  return v > static_cast<std::uint64_t>(INT64_MAX) ? 0 : static_cast<std::int64_t>(v);
}

std::int64_t CSrvDb::CharacterAccount(const std::u16string& name) {
  CStmt s(m_db, "SELECT game_account_id FROM characters WHERE name=?");
  s.Bind(1, SrvToUtf8(name));
  return s.Row() ? s.Int(0) : 0;
}

std::vector<SrvFriend> CSrvDb::Friends(std::int64_t owner) {
  std::vector<SrvFriend> out;
  CStmt s(m_db,
          "SELECT friend, category, name, character, added FROM friends WHERE owner=? ORDER BY rowid");
  s.Bind(1, owner);
  while (s.Row()) {
    SrvFriend f;
    f.gameAccountId = s.Int(0);
    f.category = static_cast<std::uint32_t>(s.Int(1));
    f.name = SrvFromUtf8(s.Text(2));
    f.characterName = SrvFromUtf8(s.Text(3));
    f.added = s.Int(4);
    out.push_back(std::move(f));
  }
  return out;
}

bool CSrvDb::SetFriend(std::int64_t owner, const SrvFriend& row) {
  {
    CStmt s(m_db, "UPDATE friends SET category=?, name=?, character=? WHERE owner=? AND friend=?");
    s.Bind(1, static_cast<std::int64_t>(row.category)).Bind(2, SrvToUtf8(row.name));
    s.Bind(3, SrvToUtf8(row.characterName)).Bind(4, owner).Bind(5, row.gameAccountId);
    if (!s.Done())
      return false;
    if (sqlite3_changes(m_db) == 1)
      return true;
  }
  {
    CStmt s(m_db, "SELECT COUNT(*) FROM friends WHERE owner=?");
    s.Bind(1, owner);
    if (!s.Row() || s.Int(0) >= static_cast<std::int64_t>(SRVDB_FRIENDS_MAX))
      return false;
  }
  CStmt s(m_db,
          "INSERT INTO friends(owner, friend, category, name, character, added) VALUES(?,?,?,?,?,?)");
  s.Bind(1, owner).Bind(2, row.gameAccountId).Bind(3, static_cast<std::int64_t>(row.category));
  s.Bind(4, SrvToUtf8(row.name)).Bind(5, SrvToUtf8(row.characterName)).Bind(6, row.added);
  return s.Done();
}

bool CSrvDb::DropFriend(std::int64_t owner, std::int64_t friendAccount) {
  CStmt s(m_db, "DELETE FROM friends WHERE owner=? AND friend=?");
  s.Bind(1, owner).Bind(2, friendAccount);
  return s.Done() && sqlite3_changes(m_db) == 1;
}

bool CSrvDb::RenameFriend(std::int64_t owner, std::int64_t friendAccount,
                          const std::u16string& name) {
  CStmt s(m_db, "UPDATE friends SET name=? WHERE owner=? AND friend=?");
  s.Bind(1, SrvToUtf8(name)).Bind(2, owner).Bind(3, friendAccount);
  return s.Done() && sqlite3_changes(m_db) == 1;
}

std::vector<SrvFriendOf> CSrvDb::FriendOf(std::int64_t gameAccountId) {
  std::vector<SrvFriendOf> out;
  CStmt s(m_db, "SELECT owner, added FROM friends WHERE friend=? AND category=1 ORDER BY rowid");
  s.Bind(1, gameAccountId);
  while (s.Row())
    out.push_back({s.Int(0), s.Int(1)});
  return out;
}
