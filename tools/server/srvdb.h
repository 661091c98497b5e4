// The stand-in servers' store: accounts, game accounts, characters, login
// tokens and game tickets in one SQLite file, created on first open and
// versioned by the database's user_version (SRVDB_SCHEMA_VERSION).
//
// Passwords are kept as slow salted hashes (crypto_pwhash). The login
// server's password digest, which the change-e-mail and change-password
// challenges need, is kept encrypted under the server key (crypto_secretbox).
#pragma once

#include <sodium.h>

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

// 2: characters' preference blobs; 3: friend lists; 4: the login steps of
// an account (agreement version, matrix card, security code)
constexpr int SRVDB_SCHEMA_VERSION = 4;
constexpr std::size_t SRVDB_ID_BYTES = 16;
constexpr std::size_t SRVDB_FRIENDS_MAX = 200;
constexpr std::size_t SRVDB_DIGEST_BYTES = 20;
constexpr std::size_t SRVDB_KEY_BYTES = crypto_secretbox_KEYBYTES;

// Account flags.
constexpr std::uint32_t SRVDB_ACCOUNT_DISABLED = 0x1;  // game-account list fails
constexpr std::uint32_t SRVDB_ACCOUNT_MIGRATE = 0x2;   // the library is told to migrate

struct SrvAccount {
  std::int64_t id = 0;
  std::u16string email;
  std::uint8_t userId[SRVDB_ID_BYTES] = {};
  std::uint32_t flags = 0;
  std::uint32_t emailStatus = 0;
  std::vector<std::uint8_t> accountData;
  std::uint32_t eulaVersion = 0;  // the user agreement's version accepted last
  bool hasMatrixCard = false;     // a log-in answers three cells of the card
  bool hasSecurityCode = false;   // a log-in asks for the security code
};

// A matrix card: 9 columns (A to I) of 9 rows; cell c is column c % 9 and
// row c / 9. Each cell holds 1 to 3 characters; an answer is the three
// challenged cells' characters one after another.
constexpr std::uint32_t SRVDB_MATRIX_CELLS = 81;
constexpr std::size_t SRVDB_MATRIX_CELL_CHARS = 3;
constexpr std::size_t SRVDB_SECURITY_CODE_CHARS = 16;

// The steps a log-in of the account goes through besides the password,
// set with `qvserver account add` (each of them optional).
struct SrvLoginSteps {
  std::uint32_t emailStatus = 0;
  std::uint32_t eulaVersion = 0;
  std::vector<std::u16string> matrixCard;  // SRVDB_MATRIX_CELLS cells, or empty for none
  std::u16string securityCode;             // empty for none
};
// Reads a matrix card: SRVDB_MATRIX_CELLS cells separated by white space,
// each of 1 to SRVDB_MATRIX_CELL_CHARS letters or digits. False with a
// message otherwise.
bool SrvParseMatrixCard(const std::string& text, std::vector<std::u16string>* cells,
                        std::string* error);

struct SrvPasswordCheck;

struct SrvCharacter {
  std::uint8_t id[SRVDB_ID_BYTES] = {};
  std::u16string name;
  std::vector<std::uint8_t> summary;
  std::uint32_t value = 0;
};

// A row of a game account's friend list: the other game account, the list
// (1 friends, 2 ignored, 3 and up kept by the client), the name the owner
// gave it and the character it was added by.
struct SrvFriend {
  std::int64_t gameAccountId = 0;
  std::uint32_t category = 0;
  std::u16string name;
  std::u16string characterName;
  std::int64_t added = 0;  // Unix seconds
};
// A game account listing another one as a friend, and since when.
struct SrvFriendOf {
  std::int64_t owner = 0;
  std::int64_t added = 0;
};

// The 16-byte id a friend is known by on the wire: its game account id,
// little-endian, in the first 8 bytes.
void SrvFriendId(std::int64_t gameAccountId, std::uint8_t id[SRVDB_ID_BYTES]);
std::int64_t SrvFriendAccount(const std::uint8_t id[SRVDB_ID_BYTES]);

class CSrvDb {
 public:
  CSrvDb() = default;
  ~CSrvDb();
  CSrvDb(const CSrvDb&) = delete;
  CSrvDb& operator=(const CSrvDb&) = delete;

  // Opens or creates the file; false (with `error` set) on failure or when
  // the file has a newer schema than this program knows.
  bool Open(const std::string& path, const std::uint8_t key[SRVDB_KEY_BYTES], std::string* error);
  void Close();

  // Creates an account with `gameAccounts` game accounts named after the
  // e-mail ("name", "name 2", ...). False when the e-mail exists.
  bool AddAccount(const std::u16string& email, const char16_t* password, std::uint32_t flags,
                  unsigned gameAccounts, unsigned long long opsLimit, std::size_t memLimit,
                  std::string* error);
  // The same from the login digest of a new login the client sent: the
  // slow hash is made at the account's first log-in.
  bool AddAccountWithDigest(const std::u16string& email,
                            const std::uint8_t digest[SRVDB_DIGEST_BYTES], unsigned gameAccounts,
                            std::string* error);
  bool FindAccount(const std::u16string& email, SrvAccount* account);
  // True when the store holds at least one account.
  bool HasAccounts();
  bool FindAccountById(std::int64_t id, SrvAccount* account);
  // Checks the password against the slow hash. After a change of the login
  // digest the slow hash is stale (the change carries no password): the
  // password is then checked against the digest and, when right, hashed
  // again with the given limits.
  bool CheckPassword(std::int64_t accountId, const char16_t* password,
                     unsigned long long opsLimit, std::size_t memLimit);
  // The same check in three steps, so that the slow middle one can run on
  // another thread while the store stays on its own: read what the check
  // needs (false: no such account), run it (SrvRunPasswordCheck, touches
  // no store), then keep a fresh slow hash it made, unless the credentials
  // changed meanwhile.
  bool ReadPasswordCheck(std::int64_t accountId, SrvPasswordCheck* check);
  void FinishPasswordCheck(const SrvPasswordCheck& check);
  // The login server's password digest, decrypted; false when missing or
  // when the box does not open under the server key.
  bool GetDigest(std::int64_t accountId, std::uint8_t digest[SRVDB_DIGEST_BYTES]);
  // Replaces the login digest, and the e-mail when `email` is given, and
  // marks the slow hash stale, all in one transaction: false (nothing
  // changed) when the e-mail is taken or the account is gone.
  bool ChangeCredentials(std::int64_t accountId, const std::u16string* email,
                         const std::uint8_t digest[SRVDB_DIGEST_BYTES]);
  bool SetAccountData(std::int64_t accountId, const std::vector<std::uint8_t>& data);
  // The account's log-in steps. The matrix card is kept sealed under the
  // server key, the security code only as a keyed hash.
  bool SetLoginSteps(std::int64_t accountId, const SrvLoginSteps& steps);
  bool SetEulaVersion(std::int64_t accountId, std::uint32_t version);
  // The account's matrix card; false when it has none or the box does not
  // open.
  bool MatrixCard(std::int64_t accountId, std::vector<std::u16string>* cells);
  // False also when the account has no security code.
  bool CheckSecurityCode(std::int64_t accountId, const std::u16string& code);

  std::vector<std::u16string> GameAccounts(std::int64_t accountId);
  std::int64_t FindGameAccount(std::int64_t accountId, const std::u16string& name);

  // Login tokens: one-time, expiring.
  void AddToken(const std::uint8_t token[SRVDB_ID_BYTES], std::int64_t gameAccountId,
                std::int64_t expires);
  // Takes the token once: the game account, or 0 when unknown, used or old.
  std::int64_t TakeToken(const std::uint8_t token[SRVDB_ID_BYTES], std::int64_t now);

  // Game tickets: given at login, presented to the game service.
  void AddTicket(const std::uint8_t ticket[SRVDB_ID_BYTES], std::int64_t gameAccountId,
                 std::int64_t expires);
  std::int64_t FindTicket(const std::uint8_t ticket[SRVDB_ID_BYTES], std::int64_t now);
  void DropTicket(const std::uint8_t ticket[SRVDB_ID_BYTES]);

  std::vector<SrvCharacter> Characters(std::int64_t gameAccountId);
  bool FindCharacter(std::int64_t gameAccountId, const std::u16string& name, SrvCharacter* out);
  // False when the name is taken.
  bool AddCharacter(std::int64_t gameAccountId, const SrvCharacter& character);
  // Replaces the summary of the game account's character with this id;
  // false when it has none.
  bool SetCharacterSummary(std::int64_t gameAccountId, const std::uint8_t id[SRVDB_ID_BYTES],
                           const std::vector<std::uint8_t>& summary);
  bool DeleteCharacter(std::int64_t gameAccountId, const std::u16string& name);
  bool RenameCharacter(std::int64_t gameAccountId, const std::u16string& oldName,
                       const std::u16string& newName);
  std::int64_t GameAccountOwner(std::int64_t gameAccountId);
  // A character's preference blob (empty when none was stored); false when
  // no character has the id.
  bool CharacterPrefs(const std::uint8_t id[SRVDB_ID_BYTES], std::vector<std::uint8_t>* out);
  bool SetCharacterPrefs(const std::uint8_t id[SRVDB_ID_BYTES],
                         const std::vector<std::uint8_t>& prefs);
  // The game account holding the character of this name (any case), 0 for none.
  std::int64_t CharacterAccount(const std::u16string& name);

  // Friend lists: at most SRVDB_FRIENDS_MAX rows per owner.
  std::vector<SrvFriend> Friends(std::int64_t owner);
  // Adds the row or changes its list; false when the list is full.
  bool SetFriend(std::int64_t owner, const SrvFriend& row);
  bool DropFriend(std::int64_t owner, std::int64_t friendAccount);
  bool RenameFriend(std::int64_t owner, std::int64_t friendAccount, const std::u16string& name);
  // The game accounts that list this one as a friend (category 1).
  std::vector<SrvFriendOf> FriendOf(std::int64_t gameAccountId);

 private:
  // One account row and its game accounts; false when the e-mail exists.
  bool InsertAccount(const std::string& mail, const std::string& hash,
                     const std::uint8_t digest[SRVDB_DIGEST_BYTES], std::uint32_t flags,
                     unsigned gameAccounts, std::string* error);
  bool Exec(const char* sql, std::string* error);
  bool OpenDigest(const std::vector<std::uint8_t>& box, std::uint8_t digest[SRVDB_DIGEST_BYTES]);
  void SecurityCodeHash(const std::u16string& code, std::uint8_t hash[32]);
  sqlite3* m_db = nullptr;
  std::uint8_t m_key[SRVDB_KEY_BYTES] = {};
};

// What a password check needs and what it found. The stored digest is
// decrypted by the store before the check runs; every secret is wiped when
// the record goes.
struct SrvPasswordCheck {
  SrvPasswordCheck() = default;
  SrvPasswordCheck(const SrvPasswordCheck&) = delete;
  SrvPasswordCheck& operator=(const SrvPasswordCheck&) = delete;
  ~SrvPasswordCheck();

  std::int64_t accountId = 0;
  std::string hash;                  // the slow hash; empty when stale
  std::u16string email;              // the login digest is made over it
  std::vector<std::uint8_t> digestBox;  // the sealed digest as read (to see a change)
  bool haveDigest = false;
  std::uint8_t digest[SRVDB_DIGEST_BYTES] = {};
  unsigned long long opsLimit = 0;  // for a fresh hash
  std::size_t memLimit = 0;
  // Results.
  bool ok = false;
  std::string freshHash;  // made when the slow hash was stale and the password right
};

// The slow part of a password check; safe on any thread.
void SrvRunPasswordCheck(SrvPasswordCheck* check, const char16_t* password);

// UTF-8 of a UTF-16 text and back (the store keeps texts as UTF-8).
std::string SrvToUtf8(const std::u16string& text);
std::u16string SrvFromUtf8(const std::string& text);
