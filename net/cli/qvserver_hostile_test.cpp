// The stand-in server against clients that misbehave: each bad connection is
// closed with a log line, and a well-behaved client is served meanwhile.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/rtl/bytes.h"
#include "net/cli/gcauthmsg.h"
#include "net/cli/netcli_testutil.h"
#include "net/msg/msgconn.h"
#include "net/msg/msgutil.h"
#include "platform/login/portal_wire.h"
#include "tools/testing/qvtest.h"

namespace {

int RawConnect(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void SendBytes(int fd, const std::vector<u8>& bytes) {
  (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// True when the server closes the connection within the time (bytes it
// sends before are skipped).
bool ClosedByServer(int fd, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  u8 buffer[4096];
  while (std::chrono::steady_clock::now() < end) {
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, 50) <= 0)
      continue;
    const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
    if (n <= 0)
      return true;
  }
  return false;
}

std::vector<u8> LoginHello() {
  std::vector<u8> hello(GCAUTH_HELLO_BYTES);
  GcAuthMsgBuildHello(1, hello.data());
  return hello;
}

// A login connection past its key exchange: the enciphering state of the
// client's direction.
struct RawSession {
  int fd = -1;
  MsgCipher send{};
};

bool OpenSession(std::uint16_t port, RawSession* s) {
  s->fd = RawConnect(port);
  if (s->fd < 0)
    return false;
  u32 blockBytes = 0;
  const u8* block = MsgGetKeyBlock(&blockBytes);
  u8 seed[MSG_KEY_MATERIAL_BYTES] = {7, 7, 7};
  u8 shared[MSG_KEY_NUMBER_BYTES], pub[MSG_KEY_NUMBER_BYTES];
  u32 sharedBytes = 0, pubBytes = 0;
  MsgKeyExchange(blockBytes, block, sizeof(seed), seed, shared, &sharedBytes, pub, &pubBytes);
  std::vector<u8> out = LoginHello();
  out.push_back(0);
  out.push_back(static_cast<u8>(pubBytes + 2));
  out.insert(out.end(), pub, pub + pubBytes);
  SendBytes(s->fd, out);
  u8 record[MSGCONN_SEED_RECORD_BYTES];
  size_t got = 0;
  while (got < sizeof(record)) {
    pollfd pfd{s->fd, POLLIN, 0};
    if (::poll(&pfd, 1, 5000) <= 0)
      return false;
    const ssize_t n = ::recv(s->fd, record + got, sizeof(record) - got, 0);
    if (n <= 0)
      return false;
    got += static_cast<size_t>(n);
  }
  u8 key[MSG_KEY_MATERIAL_BYTES];
  MsgMakeConnKey(shared, sharedBytes, record + 2, key);
  MsgCipherInit(&s->send, sizeof(key), key);
  return true;
}

void SendEnciphered(RawSession* s, std::vector<u8> plain) {
  MsgCipherProcess(&s->send, static_cast<u32>(plain.size()), plain.data(), plain.data());
  SendBytes(s->fd, plain);
}

// An account-service connection past its key exchange (the signature is
// not checked here: the test knows whom it talks to).
struct AccountSession {
  int fd = -1;
  PortalCipher rx{};
  PortalCipher tx{};
};

bool RecvExactly(int fd, u8* out, size_t bytes, int ms) {
  size_t got = 0;
  while (got < bytes) {
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, ms) <= 0)
      return false;
    const ssize_t n = ::recv(fd, out + got, bytes - got, 0);
    if (n <= 0)
      return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

bool OpenAccountSession(std::uint16_t port, AccountSession* s) {
  s->fd = RawConnect(port);
  if (s->fd < 0)
    return false;
  std::vector<u8> hello(PORTAL_HELLO_BYTES);
  BytePut32(hello.data(), PORTAL_HELLO_WORD);
  BytePut32(hello.data() + 4, PORTAL_WIRE_VERSION);
  u8 pk[crypto_kx_PUBLICKEYBYTES], sk[crypto_kx_SECRETKEYBYTES];
  crypto_kx_keypair(pk, sk);
  hello.insert(hello.end(), pk, pk + sizeof(pk));
  SendBytes(s->fd, hello);
  u8 answer[PORTAL_ANSWER_BYTES];
  return RecvExactly(s->fd, answer, sizeof(answer), 5000) &&
         crypto_kx_client_session_keys(s->rx.key, s->tx.key, pk, sk, answer) == 0;
}

void SendAccountLogin(AccountSession* s, const std::u16string& email,
                      const std::u16string& password) {
  std::vector<u8> plain;
  PortalPut16(&plain, PORTAL_FRAME_LOGIN);
  PortalPutText(&plain, email);
  PortalPutText(&plain, password);
  PortalPutText(&plain, u"en");
  SendBytes(s->fd, PortalSeal(&s->tx, plain));
}

void SendAccountList(AccountSession* s) {
  std::vector<u8> plain;
  PortalPut16(&plain, PORTAL_FRAME_LIST);
  PortalPutText(&plain, u"Qv1");
  SendBytes(s->fd, PortalSeal(&s->tx, plain));
}

// The result of the next answer, which must be of the type; -1 when none
// came or another did.
int AccountResult(AccountSession* s, u16 expectedType) {
  u8 length[4];
  if (!RecvExactly(s->fd, length, 4, 60000))
    return -1;
  std::vector<u8> box(ByteGet32(length));
  std::vector<u8> plain;
  if (box.size() > PORTAL_FRAME_MAX || !RecvExactly(s->fd, box.data(), box.size(), 5000) ||
      !PortalOpen(&s->rx, box.data(), static_cast<u32>(box.size()), &plain))
    return -1;
  CPortalReader r(plain.data(), plain.size());
  u16 type = 0, result = 0;
  if (!r.Get16(&type) || type != expectedType || !r.Get16(&result))
    return -1;
  return static_cast<s16>(result);
}

bool Readable(int fd) {
  pollfd pfd{fd, POLLIN, 0};
  return ::poll(&pfd, 1, 0) == 1;
}

}  // namespace

TEST(QvServerHostileTest, BadClientsAreClosedAndLoggedWhileAGoodOneIsServed) {
  CQvServerProcess server("HandshakeTimeoutMs = 1000\nIdleTimeoutMs = 2000\n");
  ASSERT_TRUE(server.Start());
  const std::uint16_t port = server.ServicesPort();

  // 200 connections that never say anything.
  std::vector<int> idle;
  for (int i = 0; i < 200; ++i) {
    const int fd = RawConnect(port);
    ASSERT_GE(fd, 0) << i;
    idle.push_back(fd);
  }

  struct Case {
    const char* name;
    std::vector<u8> bytes;
    const char* logged;
  };
  std::vector<u8> weakKey = LoginHello();
  weakKey.push_back(0);
  weakKey.push_back(2 + 64);
  weakKey.push_back(1);
  weakKey.resize(weakKey.size() + 63, 0);
  std::vector<u8> badLength = LoginHello();
  badLength.push_back(0);
  badLength.push_back(1);
  std::vector<u8> badGameHello(GCGAME_HELLO_BYTES, 0);
  BytePut32(badGameHello.data(), GCGAME_HELLO_WORD);
  BytePut32(badGameHello.data() + 8, 1);
  std::vector<u8> badLoginHello = LoginHello();
  BytePut32(badLoginHello.data() + 12, 9);
  const Case cases[] = {
      {"garbage hello", std::vector<u8>(64, 'G'), "unknown hello"},
      {"weak key-exchange value", weakKey, "refused by the message layer"},
      {"key record of bad length", badLength, "refused by the message layer"},
      {"login hello with wrong words", badLoginHello, "malformed login hello"},
      {"game hello with an unknown ticket", badGameHello, "unknown ticket"},
  };
  for (const Case& c : cases) {
    const int fd = RawConnect(port);
    ASSERT_GE(fd, 0);
    SendBytes(fd, c.bytes);
    EXPECT_TRUE(ClosedByServer(fd, 3000)) << c.name;
    ::close(fd);
    EXPECT_NE(server.Log().find(c.logged), std::string::npos) << c.name << "\n" << server.Log();
  }

  // Messages past the key exchange: an id without a row, a string longer
  // than its field, and a message cut off by the client's close.
  struct Message {
    const char* name;
    std::vector<u8> plain;
    bool closeAfter;
  };
  std::vector<u8> oversized = {17, 0x80, 0x00, 0x10};  // message 17, a 4096-unit string
  oversized.resize(oversized.size() + 600, 'x');
  const Message messages[] = {
      {"unknown message id", {99, 0x80, 0, 0, 0, 0}, false},
      {"oversized string", oversized, false},
      {"truncated message", {56, 0x80, 1, 0}, true},
  };
  for (const Message& m : messages) {
    RawSession s;
    ASSERT_TRUE(OpenSession(port, &s)) << m.name;
    SendEnciphered(&s, m.plain);
    if (m.closeAfter)
      ::shutdown(s.fd, SHUT_WR);
    EXPECT_TRUE(ClosedByServer(s.fd, 3000)) << m.name;
    ::close(s.fd);
  }

  // A well-behaved session still gets its hello answered.
  RawSession good;
  ASSERT_TRUE(OpenSession(port, &good));
  std::vector<u8> plain = {2, 0x80};
  plain.resize(2 + 4 + 16, 0);
  SendEnciphered(&good, plain);
  pollfd pfd{good.fd, POLLIN, 0};
  EXPECT_EQ(::poll(&pfd, 1, 3000), 1);
  u8 reply[64];
  EXPECT_GT(::recv(good.fd, reply, sizeof(reply), 0), 0);
  ::close(good.fd);

  // The silent ones time out.
  for (int fd : idle) {
    EXPECT_TRUE(ClosedByServer(fd, 5000));
    ::close(fd);
  }
  EXPECT_NE(server.Log().find("no hello in time"), std::string::npos);
}

// Password hashes run beside the server's loop: while several slow hashes
// are under way, a login session still gets its key exchange and hello
// answered; every log-in gets its right answer afterwards, a frame sent
// behind a log-in is answered after it, and a client gone before its
// answer harms nobody.
TEST(QvServerHashTest, AClientIsServedWhilePasswordsAreHashed) {
  // Hashes slow enough (tens of megabytes, several passes) that the
  // session below ends long before any of them.
  CQvServerProcess server("PwhashOpsLimit = 4\nPwhashMemLimit = 67108864\n");
  ASSERT_TRUE(server.AddAccount("slow@example.org", "a long passphrase"));
  ASSERT_TRUE(server.Start());
  const std::uint16_t port = server.ServicesPort();

  struct Login {
    const char16_t* password;
    bool listBehind;  // a list request follows at once
    bool leaves;      // the client closes before the answer
    int expected;
  };
  const Login logins[] = {
      {u"a long passphrase", true, false, PORTAL_RESULT_OK},
      {u"not the passphrase", true, false, PORTAL_RESULT_BAD_CREDENTIALS},
      {u"a long passphrase", false, true, PORTAL_RESULT_OK},
      {u"a long passphrase", false, false, PORTAL_RESULT_OK},
  };
  std::vector<AccountSession> sessions(std::size(logins));
  for (size_t i = 0; i < sessions.size(); ++i) {
    ASSERT_TRUE(OpenAccountSession(port, &sessions[i])) << i;
    SendAccountLogin(&sessions[i], u"slow@example.org", logins[i].password);
    if (logins[i].listBehind)
      SendAccountList(&sessions[i]);
    if (logins[i].leaves) {
      ::close(sessions[i].fd);
      sessions[i].fd = -1;
    }
  }

  RawSession good;
  ASSERT_TRUE(OpenSession(port, &good));
  std::vector<u8> plain = {2, 0x80};
  plain.resize(2 + 4 + 16, 0);
  SendEnciphered(&good, plain);
  u8 reply[64];
  ASSERT_TRUE(RecvExactly(good.fd, reply, 1, 5000));
  for (const AccountSession& s : sessions) {
    if (s.fd >= 0) {
      EXPECT_FALSE(Readable(s.fd)) << "a log-in was answered before the session";
    }
  }
  ::close(good.fd);

  for (size_t i = 0; i < sessions.size(); ++i) {
    if (logins[i].leaves)
      continue;
    EXPECT_EQ(AccountResult(&sessions[i], PORTAL_FRAME_LOGIN_RESULT), logins[i].expected) << i;
    // The list answers for the account the log-in proved, or refuses.
    if (logins[i].listBehind) {
      EXPECT_EQ(AccountResult(&sessions[i], PORTAL_FRAME_LIST_RESULT),
                logins[i].expected == PORTAL_RESULT_OK ? 0 : PORTAL_RESULT_NOT_LOGGED_IN)
          << i;
    }
    ::close(sessions[i].fd);
  }
}

namespace {

// A connection to the services from one of this machine's loopback
// addresses (127.0.0.N).
int ConnectFrom(u8 n, std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(0x7F000000u | n);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof(from)) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// How many of the connections the server closed, waiting up to `ms` for
// `expected` of them (and a little longer for any more).
u32 ClosedByTheServer(const std::vector<int>& fds, u32 expected, int ms) {
  std::vector<bool> closed(fds.size(), false);
  u32 count = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  auto grace = end;
  while (std::chrono::steady_clock::now() < std::min(end, grace)) {
    for (size_t i = 0; i < fds.size(); ++i) {
      u8 byte;
      if (!closed[i] && ::recv(fds[i], &byte, 1, MSG_DONTWAIT) == 0) {
        closed[i] = true;
        ++count;
      }
    }
    if (count >= expected && grace == end)
      grace = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return count;
}

// Whether the server closed the connection, waiting at most `ms`.
bool ClosedWithin(int fd, int ms) {
  pollfd pfd{fd, POLLIN, 0};
  if (::poll(&pfd, 1, ms) != 1)
    return false;
  u8 byte;
  return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// The CPU time (user and system, in clock ticks) a process has used.
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the command's closing parenthesis: state is field 3,
  // utime 14 and stime 15.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos)
    return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long utime = -1, stime = -1;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14)
      utime = std::stol(field);
    if (i == 15)
      stime = std::stol(field);
  }
  return utime < 0 || stime < 0 ? -1 : utime + stime;
}

}  // namespace

// A server at its open-file limit, filled with connections that say
// nothing, neither spins nor keeps an honest client waiting: it refuses
// what it cannot take at once, idles, and serves again as soon as a
// connection closes. Each address holds at most MaxConnectionsPerAddress.
TEST(QvServerHostileTest, AtItsOpenFileLimitTheServerIdlesAndRefusesAtOnce) {
  constexpr u32 PER_ADDRESS = 16;
  CQvServerProcess server("HandshakeTimeoutMs = 60000\nMaxConnectionsPerAddress = " +
                          std::to_string(PER_ADDRESS) + "\n");
  ASSERT_TRUE(server.Start());
  const std::uint16_t port = server.ServicesPort();
  const rlimit limit{64, 64};
  ASSERT_EQ(::prlimit(server.Pid(), RLIMIT_NOFILE, &limit, nullptr), 0) << std::strerror(errno);

  // One address: the connections past the cap are closed as they come, the
  // others stay open.
  std::vector<int> silent;
  for (u32 i = 0; i < PER_ADDRESS + 4; ++i) {
    const int fd = ConnectFrom(2, port);
    ASSERT_GE(fd, 0) << i;
    silent.push_back(fd);
  }
  EXPECT_EQ(ClosedByTheServer(silent, 4, 5000), 4u) << server.Log();

  // Eight more addresses fill the server's descriptors and then some.
  for (u8 n = 3; n < 11; ++n)
    for (u32 i = 0; i < PER_ADDRESS; ++i) {
      const int fd = ConnectFrom(n, port);
      ASSERT_GE(fd, 0);
      silent.push_back(fd);
    }
  const auto logged = [&] {
    return server.Log().find("out of file descriptors") != std::string::npos;
  };
  for (int i = 0; i < 100 && !logged(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(logged()) << server.Log();

  // Full, and nothing to read: the server uses next to no CPU time. A
  // server reported ready again and again would use most of a core.
  const long before = CpuTicks(server.Pid());
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const long used = CpuTicks(server.Pid()) - before;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_GE(before, 0);
  EXPECT_LT(double(used) / double(::sysconf(_SC_CLK_TCK)), 0.2 * seconds)
      << used << " ticks in " << seconds << " s";

  // An honest client is refused at once rather than left waiting.
  const int honest = ConnectFrom(1, port);
  ASSERT_GE(honest, 0);
  EXPECT_TRUE(ClosedWithin(honest, 3000));
  ::close(honest);
  // One log line for all of it.
  const std::string log = server.Log();
  EXPECT_EQ(log.find("out of file descriptors"), log.rfind("out of file descriptors")) << log;

  // Connections that close make room: a session is served again.
  for (int i = 0; i < 8; ++i)
    ::close(silent[i]);  // connections the server took
  silent.erase(silent.begin(), silent.begin() + 8);
  bool served = false;
  for (int attempt = 0; attempt < 20 && !served; ++attempt) {
    RawSession good;
    if (OpenSession(port, &good)) {
      std::vector<u8> plain = {2, 0x80};
      plain.resize(2 + 4 + 16, 0);
      SendEnciphered(&good, plain);
      u8 reply[64];
      served = RecvExactly(good.fd, reply, 1, 3000);
    }
    if (good.fd >= 0)
      ::close(good.fd);
    if (!served)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(served) << server.Log();
  for (int fd : silent)
    ::close(fd);
}
