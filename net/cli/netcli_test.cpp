#include "net/cli/netcli.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "base/os/net/addr.h"
#include "base/rtl/bytes.h"
#include "base/rtl/log.h"
#include "net/cli/gcinternal.h"
#include "net/cli/netcli_roadtest.h"
#include "net/cli/netcli_testutil.h"
#include "platform/login/portal_wire.h"
#include "platform/sys/crash.h"

namespace {

using Posted = NetPosted;

class NetCliTest : public NetCliRoadTest {
 protected:
  void TearDown() override {
    NetCliRoadTest::TearDown();
    GcPortalSetMissingForTests(false);
    NetUseMemoryNetwork(false);
  }

  void StartClient(const char16_t* authServer = u"127.0.0.1") {
    NetCliEventTest::StartClient(authServer);
  }

  const Posted* Find(u32 code, size_t from = 0) const {
    for (size_t i = from; i < s_posted.size(); ++i)
      if (s_posted[i].code == code)
        return &s_posted[i];
    return nullptr;
  }
};

TEST_F(NetCliTest, LogsInCreatesListsPlaysAndConnectsToTheGameService) {
  CQvServerProcess server;
  ASSERT_TRUE(server.AddAccount("ayla@example.org", "correct horse battery"));
  ASSERT_TRUE(server.Start());
  StartClient();
  ASSERT_NE(Await(NET_EVENT_SERVER_HELLO), nullptr);
  EXPECT_EQ(LoginError(u"ayla@example.org", u"correct horse battery"), 0);

  ASSERT_NO_FATAL_FAILURE(CreateCharacter(u"Ayla Storm", {1, 2, 3}));

  // A new log-in lists the character.
  EXPECT_EQ(LoginError(u"ayla@example.org", u"correct horse battery"), 0);
  u8 record[NET_CHARACTER_RECORD_BYTES];
  ASSERT_TRUE(NetCliGetCharacterByIndex(0, record));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(record + 24)), u"Ayla Storm");
  EXPECT_EQ(ByteGet32(record + 4), 3u);

  u8 charId[16];
  ASSERT_NO_FATAL_FAILURE(PlayCharacter(u"Ayla Storm", charId));
  const u8 zero[16] = {};
  Within([&] { NetCliRequestMapTransfer(11, 7, 0, -3, u"Ayla Storm", charId, zero, 0); });
  const Posted* transfer = Await(NET_EVENT_MAP_TRANSFER);
  ASSERT_NE(transfer, nullptr);
  EXPECT_EQ(transfer->Error(), 0);
  SockAddr address;
  std::memcpy(&address, transfer->data.data() + 56, 24);
  EXPECT_EQ(AddrGetIpv4(&address), 0x7F000001u);
  Within([&] { NetCliConnectGameServer(11, 7, address, 0, 0, 0); });
  const Posted* game = Await(NET_EVENT_GAME_CONNECT);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->Error(), 0);
  EXPECT_NE(NetCliGetGameConn(), nullptr);

  // Events 10, 14, 35, 29 and 30 came in that order.
  std::vector<u32> order;
  for (const Posted& p : s_posted)
    if (p.code == 10 || p.code == 14 || p.code == 35 || p.code == 29 || p.code == 30)
      order.push_back(p.code);
  EXPECT_EQ(order, (std::vector<u32>{10, 14, 14, 35, 29, 30}));

  // After a log-out, a log-in without credentials asks the login library
  // for a new token: the client kept no password.
  Within([] {
    NetCliLogout();
    NetCliLogin(nullptr, nullptr, u"Ayla Storm");
  });
  const Posted* again = Await(NET_EVENT_LOGIN);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Error(), 0);
  EXPECT_TRUE(NetCliIsLoggedIn());
}

// The mission client's request for the default map: the fixed fields, the
// current territory, and the character the player plays stays the current
// one, so the game connection that follows still names it.
TEST_F(NetCliTest, DefaultMapTransferKeepsTheCurrentCharacter) {
  CQvServerProcess server;
  ASSERT_TRUE(server.AddAccount("brin@example.org", "staple gun ledger"));
  ASSERT_TRUE(server.Start());
  StartClient();
  ASSERT_NE(Await(NET_EVENT_SERVER_HELLO), nullptr);
  EXPECT_EQ(LoginError(u"brin@example.org", u"staple gun ledger"), 0);
  const u8 zero[16] = {};
  const u8 id[16] = {5, 6, 7};
  Within([&] { NetCliCreateCharacter(u"Brin Vale", id, 0, nullptr); });
  const Posted* created = Await(NET_EVENT_CREATE_CHARACTER);
  ASSERT_NE(created, nullptr);
  ASSERT_EQ(created->Error(), 0);
  Within([&] { NetCliRequestMapTransfer(11, 7, 2, 4, u"Brin Vale", id, zero, 3); });
  const Posted* first = Await(NET_EVENT_MAP_TRANSFER);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->Error(), 0);
  EXPECT_EQ(NetCliGetTerritory(), 4u) << "the transfer's territory";
  Within([] {
    NetCliSetTerritory(6);
    NetCliRequestDefaultMapTransfer();
  });
  const Posted* transfer = Await(NET_EVENT_MAP_TRANSFER);
  ASSERT_NE(transfer, nullptr);
  const u8* r = transfer->data.data();
  EXPECT_EQ(ByteGet32(r), 0u);
  struct Field {
    const char* name;
    u32 offset;
    u32 value;
  } fields[] = {{"game type", 4, 11}, {"map", 8, 0},      {"language", 12, 0},
                {"territory", 16, 6}, {"district", 20, 0}};
  for (const Field& f : fields)
    EXPECT_EQ(ByteGet32(r + f.offset), f.value) << f.name;
  EXPECT_EQ(0, std::memcmp(r + 24, zero, 16)) << "character id";
  EXPECT_EQ(0, std::memcmp(r + 40, zero, 16)) << "target id";
  SockAddr address;
  std::memcpy(&address, r + 56, 24);
  EXPECT_EQ(AddrGetIpv4(&address), 0x7F000001u);
  EXPECT_EQ(NetCliGetTerritory(), 6u);
  EXPECT_TRUE(NetCliIsLoggedIn()) << "the current character is still set";
  u8 current[NET_CHARACTER_RECORD_BYTES];
  ASSERT_TRUE(NetCliGetCharacterByName(nullptr, current));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(current + 24)), u"Brin Vale");
}

TEST_F(NetCliTest, LoginLibraryFailuresBecomeLoginErrors) {
  CQvServerProcess server;
  struct Case {
    const char* email;
    std::vector<std::string> args;
    const char16_t* password;
    s32 error;
  } cases[] = {
      {"one@example.org", {}, u"wrong password", NET_ERR_PORTAL_CREDENTIALS},
      {"none@example.org", {"--game-accounts", "0"}, u"password one", NET_ERR_PORTAL_NO_GAME_ACCOUNT},
      {"off@example.org", {"--disabled"}, u"password one", NET_ERR_PORTAL_LIST_FAILED},
      {"move@example.org", {"--migrate"}, u"password one", NET_ERR_PORTAL_UNKNOWN_NOTICE},
  };
  for (const Case& c : cases)
    ASSERT_TRUE(server.AddAccount(c.email, "password one", c.args)) << c.email;
  ASSERT_TRUE(server.Start());
  LogQueue* log = LogQueueCreate(0);
  StartClient();
  for (const Case& c : cases) {
    char16_t email[64] = {};
    for (size_t i = 0; c.email[i]; ++i)
      email[i] = static_cast<char16_t>(c.email[i]);
    EXPECT_EQ(LoginError(email, c.password), c.error) << c.email;
  }
  // The failures were logged; no password was, nor was one kept by the
  // server's log.
  u32 severity = 0;
  u32 lines = 0;
  while (const char16_t* line = LogQueueGet(log, &severity)) {
    ++lines;
    const std::u16string text(line);
    EXPECT_EQ(text.find(u"password"), std::u16string::npos) << lines;
  }
  EXPECT_GT(lines, 0u);
  LogQueueDestroy(log);
  EXPECT_EQ(server.Log().find("password"), std::string::npos) << server.Log();
}

// A matrix card whose cell c reads "c" followed by the column's letter.
std::string MatrixCardText() {
  std::string text;
  for (u32 c = 0; c < 81; ++c)
    text += std::to_string(c) + char('a' + c % 9) + (c % 9 == 8 ? "\n" : " ");
  return text;
}
std::u16string MatrixCell(u32 c) {
  const std::string cell = std::to_string(c) + char('a' + c % 9);
  return std::u16string(cell.begin(), cell.end());
}

// The steps a log-in may ask for, each an account setting of the server:
// the e-mail status and the accepted agreement version in the result, the
// matrix-card challenge and its answer, the choice among game accounts and
// the security code.
TEST_F(NetCliTest, LoginStepsComeFromTheAccountsSettings) {
  CQvServerProcess server;
  const std::string card = server.WriteFile("card.txt", MatrixCardText());
  const std::string code = server.WriteFile("code.txt", "4711\n");
  ASSERT_TRUE(server.AddAccount("plain@example.org", "password one"));
  ASSERT_TRUE(server.AddAccount("steps@example.org", "password one",
                                {"--email-status", "3", "--eula-version", "7"}));
  ASSERT_TRUE(server.AddAccount("card@example.org", "password one", {"--matrix-card", card}));
  ASSERT_TRUE(server.AddAccount("two@example.org", "password one", {"--game-accounts", "2"}));
  ASSERT_TRUE(server.AddAccount("code@example.org", "password one", {"--security-code", code}));
  ASSERT_TRUE(server.Start());
  StartClient();
  ASSERT_NE(Await(NET_EVENT_SERVER_HELLO), nullptr);

  struct Case {
    const char16_t* email;
    u32 emailStatus, eulaVersion, matrix;
  } cases[] = {{u"plain@example.org", 0, 0, 0}, {u"steps@example.org", 3, 7, 0},
               {u"card@example.org", 0, 0, 1}};
  for (const Case& c : cases) {
    Within([&] { NetCliLogin(c.email, u"password one", u""); });
    const Posted* login = Await(NET_EVENT_LOGIN);
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->Error(), 0);
    const u8* r = login->data.data();
    EXPECT_EQ(ByteGet32(r + 208), c.emailStatus) << "e-mail status";
    EXPECT_EQ(ByteGet32(r + 272), c.eulaVersion) << "accepted agreement";
    EXPECT_EQ(ByteGet32(r + 288), c.matrix) << "matrix card demanded";
    if (c.matrix) {
      std::set<u32> cells;
      for (u32 i = 0; i < 3; ++i)
        cells.insert(ByteGet32(r + 292 + 4 * i));
      EXPECT_EQ(cells.size(), 3u) << "three different cells";
      EXPECT_LT(*cells.rbegin(), 81u);
    }
    Within([] { NetCliLogout(); });
  }

  // Accepting an agreement is kept for the account's next log-in.
  Within([] { NetCliLogin(u"steps@example.org", u"password one", u""); });
  ASSERT_NE(Await(NET_EVENT_LOGIN), nullptr);
  Within([] { NetCliAcceptEula(0x109); });
  Within([] { NetCliLogout(); });
  Within([] { NetCliLogin(u"steps@example.org", u"password one", u""); });
  const Posted* again = Await(NET_EVENT_LOGIN);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(ByteGet32(again->data.data() + 272), 9u) << "the version's low byte";
  Within([] { NetCliLogout(); });

  // The matrix card: a wrong answer is refused and ends the log-in; the
  // right one (in any case) lets the account play; nothing is served
  // before it.
  struct Answer {
    const char* name;
    bool right, upper;
    u32 error;
  } answers[] = {{"wrong", false, false, 15}, {"right", true, false, 0}, {"upper case", true, true, 0}};
  for (const Answer& a : answers) {
    Within([] { NetCliLogin(u"card@example.org", u"password one", u""); });
    const Posted* login = Await(NET_EVENT_LOGIN);
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->Error(), 0);
    std::u16string answer;
    for (u32 i = 0; i < 3; ++i)
      answer += MatrixCell(ByteGet32(login->data.data() + 292 + 4 * i));
    if (!a.right)
      answer[0] = answer[0] == u'1' ? u'2' : u'1';
    if (a.upper)
      for (char16_t& ch : answer)
        ch = ch >= u'a' && ch <= u'z' ? char16_t(ch - 32) : ch;
    Within([] { NetCliQueryDistrictCounts(11, 7, 1); });
    const Posted* early = Await(NET_EVENT_DISTRICT_COUNTS);
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->Error(), 6) << a.name << ": served before the answer";
    Within([&] { NetCliSubmitMatrixCard(answer.c_str()); });
    const Posted* result = Await(NET_EVENT_MATRIX_CARD);
    ASSERT_NE(result, nullptr) << a.name;
    EXPECT_EQ(result->Error(), s32(a.error)) << a.name;
    Within([] { NetCliQueryDistrictCounts(11, 7, 1); });
    const Posted* later = Await(NET_EVENT_DISTRICT_COUNTS);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->Error(), a.right ? 0 : 6) << a.name << ": after the answer";
    Within([] { NetCliLogout(); });
  }

  // Two game accounts: the choice is asked, and the log-in goes on with the
  // one chosen.
  Within([] { NetCliLogin(u"two@example.org", u"password one", u""); });
  ASSERT_NE(Await(NET_EVENT_CHOOSE_GAME_ACCOUNT), nullptr);
  EXPECT_EQ(Find(NET_EVENT_LOGIN, m_seen), nullptr) << "no result before the choice";
  u8 list[16] = {};
  Within([&] { NetCliGetGameAccountList(list); });
  u32 count = 0;
  std::memcpy(&count, list + 8, 4);
  ASSERT_EQ(count, 2u);
  const char16_t* const* names = nullptr;
  std::memcpy(&names, list, sizeof(names));
  EXPECT_EQ(std::u16string(names[1]), u"two 2");
  Within([&] { NetCliChooseGameAccount(names[1]); });
  const Posted* chosen = Await(NET_EVENT_LOGIN);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->Error(), 0);
  Within([] { NetCliLogout(); });

  // The security code: asked after the password; a wrong code fails the
  // log-in, the right one completes it.
  struct CodeCase {
    const char16_t* code;
    s32 error;
  } codes[] = {{u"1234", PORTAL_RESULT_BAD_CODE}, {u"4711", 0}};
  for (const CodeCase& c : codes) {
    Within([] { NetCliLogin(u"code@example.org", u"password one", u""); });
    const Posted* demand = Await(NET_EVENT_SECONDARY_AUTH);
    ASSERT_NE(demand, nullptr);
    EXPECT_EQ(ByteGet32(demand->data.data()), 1u) << "the kind of code";
    Within([&] { NetCliSendSecondaryAuth(c.code, 0); });
    const Posted* login = Await(NET_EVENT_LOGIN);
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->Error(), c.error);
    Within([] { NetCliLogout(); });
  }
  // Neither the card nor the code reached the server's log.
  EXPECT_EQ(server.Log().find("4711"), std::string::npos) << server.Log();
}

// A log-in to an account with a matrix card brings the characters and a
// game ticket only with the right answer: a client that ignores the card,
// or answers it wrongly, holds no ticket the game service takes and lists
// no character.
TEST_F(NetCliTest, AMatrixCardAccountGetsItsTicketAndCharactersOnlyWithTheRightAnswer) {
  CQvServerProcess server;
  const std::string card = server.WriteFile("card.txt", MatrixCardText());
  ASSERT_TRUE(server.AddAccount("card@example.org", "password one", {"--matrix-card", card}));
  ASSERT_TRUE(server.Start());
  StartClient();
  ASSERT_NE(Await(NET_EVENT_SERVER_HELLO), nullptr);
  // The answer of a log-in's challenge, right or (first cell changed) wrong.
  auto answerOf = [](const Posted& login, bool right) {
    std::u16string answer;
    for (u32 i = 0; i < 3; ++i)
      answer += MatrixCell(ByteGet32(login.data.data() + 292 + 4 * i));
    if (!right)
      answer[0] = answer[0] == u'1' ? u'2' : u'1';
    return answer;
  };
  // A first log-in, answered, stores a character.
  Within([] { NetCliLogin(u"card@example.org", u"password one", u""); });
  const Posted* first = Await(NET_EVENT_LOGIN);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->Error(), 0);
  const std::u16string right = answerOf(*first, true);
  Within([&] { NetCliSubmitMatrixCard(right.c_str()); });
  const Posted* accepted = Await(NET_EVENT_MATRIX_CARD);
  ASSERT_NE(accepted, nullptr);
  ASSERT_EQ(accepted->Error(), 0);
  ASSERT_NO_FATAL_FAILURE(CreateCharacter(u"Cara Vell", {}));
  Within([] { NetCliLogout(); });

  SockAddr gameAddress;
  AddrFromIpv4(&gameAddress, 0x7F000001u, 6112);
  struct Case {
    const char* what;
    bool answers, right;
    s32 answerError;
  } cases[] = {{"the card ignored", false, false, 0},
               {"a wrong answer", true, false, 15},
               {"the right answer", true, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Within([] { NetCliLogin(u"card@example.org", u"password one", u""); });
    const Posted* login = Await(NET_EVENT_LOGIN);
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->Error(), 0);
    const u8 zero[16] = {};
    EXPECT_EQ(std::memcmp(login->data.data() + 220, zero, 16), 0) << "a ticket before the card";
    u8 record[NET_CHARACTER_RECORD_BYTES];
    EXPECT_FALSE(NetCliGetCharacterByIndex(0, record)) << "a character before the card";
    if (c.answers) {
      const std::u16string answer = answerOf(*login, c.right);
      Within([&] { NetCliSubmitMatrixCard(answer.c_str()); });
      const Posted* result = Await(NET_EVENT_MATRIX_CARD);
      ASSERT_NE(result, nullptr);
      EXPECT_EQ(result->Error(), c.answerError);
    }
    EXPECT_EQ(NetCliGetCharacterByIndex(0, record), c.right);
    // The game service takes the ticket the client holds only after the
    // right answer.
    Within([&] { NetCliConnectGameServer(11, 7, gameAddress, 0, 0, 0); });
    const Posted* game = Await(NET_EVENT_GAME_CONNECT);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->Error() == 0, c.right) << game->Error();
    Within([] {
      NetCliCancelGameRequests(true);
      NetCliLogout();
    });
  }
}

TEST_F(NetCliTest, TheLoginLibrarySendsPasswordsOnlyToTheAccountServiceItExpects) {
  // Two servers with the same account: the genuine one and an impostor
  // listening where the library connects. A password reaching the impostor
  // would log in.
  CQvServerProcess genuine, impostor;
  ASSERT_TRUE(genuine.AddAccount("dara@example.org", "dara password"));
  ASSERT_TRUE(impostor.AddAccount("dara@example.org", "dara password"));
  ASSERT_TRUE(genuine.Start(false));
  std::uint8_t genuineKey[32];
  std::memcpy(genuineKey, genuine.AccountServiceKey(), sizeof(genuineKey));
  genuine.Stop();
  ASSERT_TRUE(impostor.Start(false));
  StartClient();
  struct Case {
    const char* name;
    const std::uint8_t* expected;  // null: the default (no login.ini beside the tests)
    s32 error;
  } cases[] = {
      {"another service's key", genuineKey, PORTAL_RESULT_NO_SERVICE},
      {"no key known", nullptr, PORTAL_RESULT_NO_SERVICE},
      {"this service's key", impostor.AccountServiceKey(), 0},
  };
  for (const Case& c : cases) {
    PortalSetAccountServiceKey(c.expected);
    EXPECT_EQ(LoginError(u"dara@example.org", u"dara password"), c.error) << c.name;
  }
  // The default comes from login.ini beside the program.
  char program[4096];
  ASSERT_TRUE(SysGetProgramPath(program, sizeof(program)));
  const std::string programPath(program);
  const std::string ini = programPath.substr(0, programPath.rfind('/') + 1) + "login.ini";
  char hex[65];
  sodium_bin2hex(hex, sizeof(hex), impostor.AccountServiceKey(), 32);
  struct FileCase {
    const char* name;
    std::string text;
    s32 error;
  } fileCases[] = {
      {"the key", std::string("# trusted\nAccountServiceKey = ") + hex + "\n", 0},
      {"a short key", std::string("AccountServiceKey = ") + std::string(hex, 62) + "\n",
       PORTAL_RESULT_NO_SERVICE},
      {"another key", "AccountServiceKey = " + std::string(64, '7') + "\n", PORTAL_RESULT_NO_SERVICE},
  };
  PortalSetAccountServiceKey(nullptr);
  for (const FileCase& c : fileCases) {
    {
      std::ofstream out(ini, std::ios::trunc);
      out << c.text;
    }
    EXPECT_EQ(LoginError(u"dara@example.org", u"dara password"), c.error) << c.name;
  }
  std::remove(ini.c_str());
}

TEST_F(NetCliTest, LoginWithoutTheLibraryFailsAtOnce) {
  GcPortalSetMissingForTests(true);
  StartClient();
  EXPECT_EQ(LoginError(u"a@b.c", u"whatever"), NET_ERR_PORTAL_NOT_LOADED);
}

TEST_F(NetCliTest, RequestsFailWhenTheLoginServerCannotBeFoundOrReached) {
  // Nothing listens on a port that was just free.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  socklen_t len = sizeof(addr);
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(probe);
  const std::string port = std::to_string(ntohs(addr.sin_port));
  const std::u16string closed = u"127.0.0.1:" + std::u16string(port.begin(), port.end());
  StartClient(closed.c_str());
  Within([] { NetCliPlayCharacter(u"Nobody"); });
  const Posted* played = Await(NET_EVENT_PLAY_CHARACTER);
  ASSERT_NE(played, nullptr);
  EXPECT_EQ(played->Error(), NET_ERR_LOGIN_SERVER_UNREACHABLE);
}

TEST_F(NetCliTest, RequestsFailWhenTheLoginServerNameDoesNotResolve) {
  // The in-memory network's resolver knows no login server.
  NetUseMemoryNetwork(true);
  StartClient(nullptr);
  Within([] { NetCliPlayCharacter(u"Nobody"); });
  const Posted* played = Await(NET_EVENT_PLAY_CHARACTER);
  ASSERT_NE(played, nullptr);
  EXPECT_EQ(played->Error(), NET_ERR_NO_LOGIN_SERVER);
}

}  // namespace

namespace {

TEST_F(NetCliTest, AccountRequestsProveThePasswordAndChangeTheAccount) {
  CQvServerProcess server;
  ASSERT_TRUE(server.AddAccount("brin@example.org", "first password"));
  ASSERT_TRUE(server.Start());
  StartClient();
  ASSERT_EQ(LoginError(u"brin@example.org", u"first password"), 0);
  struct Case {
    const char* name;
    std::function<void()> call;
    u32 event;
    s32 error;
  } cases[] = {
      {"wrong current password", [] { NetCliChangePassword(u"not it", u"second password"); },
       NET_EVENT_CHANGE_PASSWORD, 15},
      {"right current password", [] { NetCliChangePassword(u"first password", u"second password"); },
       NET_EVENT_CHANGE_PASSWORD, 0},
      // The digest on the server is now the new password's.
      {"old password after the change", [] { NetCliChangeEmail(u"b@example.org", u"first password"); },
       NET_EVENT_CHANGE_EMAIL, 15},
      {"e-mail with the new password", [] { NetCliChangeEmail(u"B@Example.org", u"second password"); },
       NET_EVENT_CHANGE_EMAIL, 0},
      {"district counts", [] { NetCliQueryDistrictCounts(11, 7, 1); }, NET_EVENT_DISTRICT_COUNTS, 0},
      {"account data", [] { EXPECT_TRUE(NetCliUploadAccountData(3, "abc")); }, NET_EVENT_ACCOUNT_DATA, 0},
      {"rename of a missing character", [] { NetCliRenameCharacter(u"Nobody", u"Somebody"); },
       NET_EVENT_RENAME_CHARACTER, 26},
  };
  for (const Case& c : cases) {
    Within(c.call);
    const Posted* done = Await(c.event);
    ASSERT_NE(done, nullptr) << c.name;
    EXPECT_EQ(done->Error(), c.error) << c.name;
  }
  // The same account data again makes no request: the next request's
  // event comes with no upload event before it.
  const size_t uploads = Count(NET_EVENT_ACCOUNT_DATA);
  Within([] {
    EXPECT_TRUE(NetCliUploadAccountData(3, "abc"));
    NetCliResendValidationEmail();
  });
  ASSERT_NE(Await(NET_EVENT_RESEND_VALIDATION), nullptr);
  EXPECT_EQ(Count(NET_EVENT_ACCOUNT_DATA), uploads);
  // The e-mail change waits for the validation of the new address.
  char16_t email[64];
  NetCliGetEmail(email, 64);
  EXPECT_EQ(std::u16string(email), u"brin@example.org");
}

TEST_F(NetCliTest, ANewLoginIsCheckedMadeOnceAndLogsIn) {
  CQvServerProcess server;
  ASSERT_TRUE(server.AddAccount("dara@example.org", "first password"));
  ASSERT_TRUE(server.Start());
  StartClient();
  struct Case {
    const char* name;
    const char16_t* email;
    const char16_t* password;
    s32 error;
  } cases[] = {
      {"no dot after the at", u"eli@example", u"seven77", 16},
      {"no at", u"eli.example.org", u"seven77", 16},
      {"empty e-mail", u"", u"seven77", 16},
      {"six characters", u"eli@example.org", u"six666", 16},
      {"empty password", u"eli@example.org", u"", 16},
      {"an e-mail with an account, in other case", u"Dara@Example.org", u"seven77", 13},
      {"seven characters", u"Eli@Example.org", u"seven77", 0},
      // One new login a connection.
      {"a second one", u"fay@example.org", u"seven77", 16},
  };
  for (const Case& c : cases) {
    const Case* p = &c;
    Within([p] { NetCliCreateAccount(p->email, p->password); });
    const Posted* done = Await(NET_EVENT_CREATE_ACCOUNT);
    ASSERT_NE(done, nullptr) << c.name;
    EXPECT_EQ(done->Error(), c.error) << c.name;
  }
  EXPECT_EQ(LoginError(u"eli@example.org", u"seven7"), NET_ERR_PORTAL_CREDENTIALS);
  EXPECT_EQ(LoginError(u"eli@example.org", u"seven77"), 0);
  // Again, against the slow hash the first log-in made.
  EXPECT_EQ(LoginError(u"ELI@example.org", u"seven77"), 0);
  EXPECT_EQ(LoginError(u"fay@example.org", u"seven77"), NET_ERR_PORTAL_CREDENTIALS);
}

TEST_F(NetCliTest, AChangedPasswordIsTheOneTheLoginLibraryAccepts) {
  CQvServerProcess server;
  ASSERT_TRUE(server.AddAccount("cade@example.org", "first password"));
  ASSERT_TRUE(server.Start());
  StartClient();
  ASSERT_EQ(LoginError(u"cade@example.org", u"first password"), 0);
  Within([] { NetCliChangePassword(u"first password", u"second password"); });
  const Posted* changed = Await(NET_EVENT_CHANGE_PASSWORD);
  ASSERT_NE(changed, nullptr);
  ASSERT_EQ(changed->Error(), 0);
  struct Case {
    const char16_t* password;
    s32 error;
  } cases[] = {
      {u"first password", NET_ERR_PORTAL_CREDENTIALS},
      {u"second password", 0},
      {u"second password", 0},  // now against the rebuilt slow hash
      {u"first password", NET_ERR_PORTAL_CREDENTIALS},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(LoginError(u"cade@example.org", cases[i].password), cases[i].error) << "log-in " << i;
}

}  // namespace
