#include "base/os/errdump/crashmail.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/os/errdump/errreport.h"
#include "platform/net/net.h"
#include "tools/testing/qvtest.h"

namespace {

// A listening socket on 127.0.0.1 at a port of the system's choice.
int ListenOnLoopback(int flags, std::uint16_t* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(0x7F000001);
  bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
  listen(fd, 4);
  socklen_t len = sizeof(sa);
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  *port = ntohs(sa.sin_port);
  return fd;
}

// A stand-in mail server on 127.0.0.1: it greets, answers each command line
// with the next reply of its script, and records everything it receives.
class StandInSmtp {
 public:
  // Replies to send: the greeting first, then one per command; after the
  // message body (ended by a line holding only ".") the next reply follows.
  // "CLOSE" closes the connection when its turn comes; "NOW" right after the
  // reply before it. Out of replies, the server only listens.
  explicit StandInSmtp(std::vector<std::string> replies) : m_replies(std::move(replies)) {
    m_listen = ListenOnLoopback(0, &port);
    m_thread = std::thread([this] { Serve(); });
  }
  ~StandInSmtp() {
    m_thread.join();
    ::close(m_listen);
  }
  std::string Transcript() {
    m_thread.join();
    m_thread = std::thread([] {});
    return m_received;
  }
  // Waits until at least `bytes` bytes have arrived; false after ten seconds.
  bool AwaitReceived(size_t bytes) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_arrived.wait_for(lock, std::chrono::seconds(10),
                              [&] { return m_received.size() >= bytes; });
  }
  // Ends the server at once: a waiting accept or receive returns.
  void HangUp() {
    ::shutdown(m_listen, SHUT_RDWR);
    if (const int fd = m_connection.load(); fd >= 0)
      ::shutdown(fd, SHUT_RDWR);
  }
  std::uint16_t port;

 private:
  void Serve() {
    const int fd = ::accept(m_listen, nullptr, nullptr);
    if (fd < 0)
      return;
    m_connection = fd;
    size_t next = 0;
    // False when the connection is to close.
    auto reply = [&] {
      if (next >= m_replies.size())
        return true;
      const std::string& r = m_replies[next++];
      if (r == "CLOSE")
        return false;
      ::send(fd, r.data(), r.size(), MSG_NOSIGNAL);
      if (next < m_replies.size() && m_replies[next] == "NOW")
        return false;
      return true;
    };
    std::string pending;
    bool inData = false;
    char buffer[4096];
    bool open = reply();
    while (open) {
      const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
      if (n <= 0)
        break;
      {
        std::lock_guard<std::mutex> lock(m_lock);
        m_received.append(buffer, static_cast<size_t>(n));
      }
      m_arrived.notify_all();
      pending.append(buffer, static_cast<size_t>(n));
      size_t eol;
      while ((eol = pending.find("\r\n")) != std::string::npos) {
        const std::string line = pending.substr(0, eol);
        pending.erase(0, eol + 2);
        if (inData) {
          if (line == ".") {
            inData = false;
            open = reply();
          }
          continue;
        }
        if (line.find("data") != std::string::npos)
          inData = true;
        open = reply() && line.find("quit") == std::string::npos;
        if (!open)
          break;
      }
    }
    m_connection = -1;
    ::close(fd);
  }

  std::vector<std::string> m_replies;
  int m_listen;
  std::atomic<int> m_connection{-1};
  std::thread m_thread;
  std::mutex m_lock;
  std::condition_variable m_arrived;
  std::string m_received;
};

const std::vector<std::string> HAPPY_REPLIES = {
    "220 stand-in ready\r\n", "250-hello\r\n250-SIZE\r\n250 OK\r\n",
    "250 sender ok\r\n",      "250 first ok\r\n",
    "250 second ok\r\n",      "354 go ahead\r\n",
    "250 queued\r\n",         "221 bye\r\n"};

class CrashMail : public testing::Test {
 protected:
  void SetUp() override {
    report = static_cast<char*>(std::calloc(1, ERROR_REPORT_BYTES));
    std::strcpy(report, "*--> Crash <--*\r\nAssertion: x\r\n.hidden line\r\n");
    CrashMailSettings settings = CrashMailDefaultSettings();
    std::strcpy(settings.recipients, "first@test.invalid; second@test.invalid");
    std::strcpy(settings.sender, "client@test.invalid");
    std::strcpy(settings.senderDomain, "test.invalid");
    CrashMailSetSettings(settings);
    ErrorSetMailSender(u"player@test.invalid");
  }
  void TearDown() override {
    CrashMailSetSettings(CrashMailDefaultSettings());
    std::free(report);
  }
  u32 SendInline(const std::string& server, const char* notes, bool includeReply = true) {
    u32 result = 99;
    CrashMailSend("Qv", server.c_str(), "Assertion", "engine/gr/grdevice.cpp", 812, notes,
                  ERROR_REPORT_BYTES, report, true, includeReply, &result);
    return result;
  }
  char* report = nullptr;
};

TEST_F(CrashMail, FullExchangeOnAnotherPort) {
  StandInSmtp server(HAPPY_REPLIES);
  EXPECT_EQ(SendInline("127.0.0.1:" + std::to_string(server.port), "it broke\n.\nquit"), 0u);
  const std::string t = server.Transcript();
  // A port other than 25 gets the byte 0x08 first.
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t[0], '\x08');
  const char* expected[] = {
      "helo test.invalid\r\n",
      "mail from:<client@test.invalid>\r\n",
      "rcpt to:<first@test.invalid>\r\n",
      "rcpt to:<second@test.invalid>\r\n",
      "data\r\n",
      "From: client@test.invalid <client@test.invalid>\r\nTo: first@test.invalid; "
      "second@test.invalid\r\nSubject: Error:Assertion Qv (grdevice.cpp:812) (notes)\r\n"
      "Content-Type: text/plain; charset=\"utf-8\"\r\n\r\n",
      "*--> Crash <--*\r\nAssertion: x\r\n..hidden line\r\n",
      "\r\n*--> Email from <--*\r\nplayer@test.invalid\r\n\r\n",
      "User notes:\r\nit broke\n..\nquit\r\n",
      "\r\n.\r\nquit\r\n",
  };
  size_t at = 0;
  for (const char* part : expected) {
    const size_t found = t.find(part, at);
    ASSERT_NE(found, std::string::npos) << part << "\n--- transcript:\n" << t;
    at = found + std::strlen(part);
  }
  EXPECT_EQ(at, t.size());
}

TEST_F(CrashMail, PortTwentyFiveSendsNoLeadingByte) {
  StandInSmtp server(HAPPY_REPLIES);
  NetSetPortMap(25, server.port);
  EXPECT_EQ(SendInline("127.0.0.1", ""), 0u);
  NetSetPortMap(25, 0);
  const std::string t = server.Transcript();
  EXPECT_EQ(t.rfind("helo ", 0), 0u) << t;
  // No notes: no " (notes)" and no notes block; without the reply flag the
  // sender address is the reply address.
  EXPECT_NE(t.find("Subject: Error:Assertion Qv (grdevice.cpp:812)\r\n"), std::string::npos);
  EXPECT_EQ(t.find("User notes:"), std::string::npos);
}

TEST_F(CrashMail, ReplyAddressOnlyWhenAsked) {
  StandInSmtp server(HAPPY_REPLIES);
  EXPECT_EQ(SendInline("127.0.0.1:" + std::to_string(server.port), "", false), 0u);
  EXPECT_NE(server.Transcript().find("*--> Email from <--*\r\nclient@test.invalid\r\n"),
            std::string::npos);
}

TEST_F(CrashMail, RejectionsAndEarlyCloseFail) {
  struct Case {
    std::vector<std::string> replies;
    const char* lastCommand;
  } cases[] = {
      // The server closes before the message was taken.
      {{"220 ready\r\n", "250 hi\r\n", "CLOSE"}, "mail from:"},
      // A recipient is refused: no reply matches, the server gives up.
      {{"220 ready\r\n", "250 hi\r\n", "250 ok\r\n", "550 no such user\r\n", "NOW"}, "rcpt to:"},
  };
  for (const Case& c : cases) {
    StandInSmtp server(c.replies);
    EXPECT_EQ(SendInline("127.0.0.1:" + std::to_string(server.port), ""), 1u);
    const std::string t = server.Transcript();
    EXPECT_NE(t.find(c.lastCommand), std::string::npos) << t;
    EXPECT_EQ(t.find("data\r\n"), std::string::npos) << t;
  }
}

TEST_F(CrashMail, NoServerFails) {
  std::uint16_t port;
  {
    StandInSmtp closed({});
    port = closed.port;
    int error = 0;
    NetSocket s = NetConnectBlocking({0x7F000001, port}, 5000, &error);
    NetClose(s);
  }
  EXPECT_EQ(SendInline("127.0.0.1:" + std::to_string(port), ""), 1u);
}

TEST(CrashMailSettingsDefaults, NameNoRelayAndNoAddress) {
  const CrashMailSettings settings = CrashMailDefaultSettings();
  EXPECT_STREQ(settings.relayHost, "");
  EXPECT_STREQ(settings.recipients, "");
  EXPECT_STREQ(settings.sender, "");
  EXPECT_STREQ(settings.senderDomain, "");
  EXPECT_EQ(settings.relayPort, 6112u);
  EXPECT_FALSE(CrashMailIsConfigured(settings));
}

// A listening socket that nobody should connect to.
class QuietListener {
 public:
  QuietListener() { m_fd = ListenOnLoopback(SOCK_NONBLOCK, &port); }
  ~QuietListener() { ::close(m_fd); }
  bool Connected() {
    const int fd = ::accept(m_fd, nullptr, nullptr);
    if (fd < 0)
      return false;
    ::close(fd);
    return true;
  }
  std::uint16_t port;

 private:
  int m_fd;
};

TEST_F(CrashMail, MissingAddressesSendNothing) {
  struct Case {
    const char* name;
    void (*clear)(CrashMailSettings*);
    bool noHost;
  } cases[] = {
      {"no recipients", [](CrashMailSettings* s) { s->recipients[0] = 0; }, false},
      {"no sender", [](CrashMailSettings* s) { s->sender[0] = 0; }, false},
      {"no sender domain", [](CrashMailSettings* s) { s->senderDomain[0] = 0; }, false},
      {"no relay", [](CrashMailSettings*) {}, true},
  };
  for (const Case& c : cases) {
    CrashMailSettings settings;
    CrashMailGetSettings(&settings);
    const CrashMailSettings kept = settings;
    c.clear(&settings);
    CrashMailSetSettings(settings);
    QuietListener listener;
    const std::string server = c.noHost ? ":" + std::to_string(listener.port)
                                        : "127.0.0.1:" + std::to_string(listener.port);
    EXPECT_EQ(SendInline(server, "notes"), 1u) << c.name;
    EXPECT_FALSE(listener.Connected()) << c.name;
    CrashMailSetSettings(kept);
  }
}

TEST_F(CrashMail, ThreadReportsItsExitCode) {
  StandInSmtp server(HAPPY_REPLIES);
  const std::string name = "127.0.0.1:0x" + [&] {
    char hex[8];
    std::snprintf(hex, sizeof(hex), "%x", server.port);
    return std::string(hex);
  }();
  HCrashMail thread = CrashMailSend("Qv", name.c_str(), "Exception", "base/os/errdump/ederror",
                                    1085, "", ERROR_REPORT_BYTES, report, false, true);
  ASSERT_NE(thread, nullptr);
  while (!CrashMailWait(thread, 1000)) {
  }
  u32 code = 7;
  EXPECT_TRUE(CrashMailIsDone(thread, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(CrashMailStop(thread));
  EXPECT_NE(server.Transcript().find("Subject: Error:Exception Qv (ederror:1085)\r\n"),
            std::string::npos);
  EXPECT_TRUE(CrashMailIsDone(nullptr, &code));
  EXPECT_EQ(code, 0u);
}

TEST_F(CrashMail, StopEndsAWaitingExchange) {
  // A server that greets with something that never matches and never
  // closes: once it holds the client's first byte, the exchange can only
  // wait for a reply.
  StandInSmtp server({"199 wait\r\n"});
  HCrashMail thread =
      CrashMailSend("Qv", ("127.0.0.1:" + std::to_string(server.port)).c_str(), "Assertion",
                    "a.cpp", 1, "", ERROR_REPORT_BYTES, report, false, true);
  const bool connected = server.AwaitReceived(1);
  EXPECT_TRUE(connected) << "the client never reached the server";
  u32 code = 0;
  EXPECT_FALSE(CrashMailIsDone(thread, &code));
  EXPECT_EQ(code, CRASHMAIL_STILL_ACTIVE);
  const bool stopped = CrashMailStop(thread);
  EXPECT_TRUE(stopped) << "the waiting exchange did not end";
  if (!connected || !stopped)
    server.HangUp();  // lets the server's thread (and the exchange) end
}

TEST_F(CrashMail, BlockTakesTheTailOfTheBuffer) {
  std::memset(report, 'r', ERROR_REPORT_BYTES);
  StandInSmtp server({"554 go away\r\n", "NOW"});
  EXPECT_EQ(SendInline("127.0.0.1:" + std::to_string(server.port), ""), 1u);
  const size_t length = std::strlen(report);
  // Cut before a block of pointer-sized layout, aligned to 8.
  EXPECT_GE(ERROR_REPORT_BYTES - length, 2332u);
  EXPECT_LE(ERROR_REPORT_BYTES - length, 2332u + 16u);
  EXPECT_EQ((reinterpret_cast<uintptr_t>(report) + length + 1) % 8, 0u);
}

// The crash dialog without a window: "don't send" unless a setting says send.
[[noreturn]] void AssertWithDialogAnswer(bool send) {
  ErrorSetAssertHook(nullptr);
  // Nothing may be written beside the test program: a folder that cannot be
  // written is passed over.
  ErrorSetLogFolder("/nonexistent/qv-crash-test");
  StandInSmtp* server = new StandInSmtp(HAPPY_REPLIES);
  CrashMailSettings settings = CrashMailDefaultSettings();
  std::strcpy(settings.relayHost, "127.0.0.1");
  settings.relayPort = server->port;
  std::strcpy(settings.recipients, "first@test.invalid;second@test.invalid");
  std::strcpy(settings.sender, "client@test.invalid");
  std::strcpy(settings.senderDomain, "test.invalid");
  CrashMailSetSettings(settings);
  ErrorSetHeadlessDialogAnswer(send, "notes", true);
  ErrorAssert("dialog test", "a.cpp", 5);
}

// The player chooses to send, but no relay or address is set.
[[noreturn]] void AssertWithoutMailSettings() {
  ErrorSetAssertHook(nullptr);
  ErrorSetLogFolder("/nonexistent/qv-crash-test");
  CrashMailSetSettings(CrashMailDefaultSettings());
  ErrorSetHeadlessDialogAnswer(true, "notes", true);
  ErrorAssert("unconfigured", "a.cpp", 6);
}

TEST(CrashDialog, HeadlessAnswerDecidesTheSend) {
  EXPECT_EXIT(AssertWithDialogAnswer(true), testing::ExitedWithCode(1),
              "Your error log has been sent to Kestrava");
  EXPECT_EXIT({ AssertWithDialogAnswer(false); }, testing::ExitedWithCode(1),
              "Assertion failed: dialog test\n  at "
              R"(a\.cpp\(5\))"
              "\n$");
  // Neither "sent" nor "prevented": no send is attempted.
  EXPECT_EXIT(AssertWithoutMailSettings(), testing::ExitedWithCode(1),
              "Assertion failed: unconfigured\n  at "
              R"(a\.cpp\(6\))"
              "\n$");
}

TEST(CrashDialog, TextsCanBeReplaced) {
  EXPECT_STREQ(ErrorGetDialogText(1), "Don't send");
  EXPECT_STREQ(ErrorGetDialogText(8), "Cancel send:%u");
  static const char replaced[] = "Nicht senden";
  ErrorSetDialogText(1, replaced);
  EXPECT_EQ(ErrorGetDialogText(1), replaced);  // kept, not copied
  ErrorSetDialogText(10, replaced);            // ignored
  EXPECT_STREQ(ErrorGetDialogText(10), "");
  ErrorSetDialogText(1, "Don't send");
}

}  // namespace
