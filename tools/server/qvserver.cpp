#include "tools/server/qvserver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <iostream>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "base/os/net/addr.h"
#include "base/compress/compress.h"
#include "base/rtl/bytes.h"
#include "base/rtl/crc.h"
#include "base/rtl/str.h"
#include "net/gamelib/gmterritory.h"
#include "net/cli/gcauthmsg.h"
#include "net/cli/netportmap.h"
#include "net/filecli/fcapi.h"
#include "net/gamemsg/gamemsg.h"
#include "net/gamelib/gmlogin.h"
#include "net/gamelib/gmname.h"
#include "net/msg/peer/msgpeer.h"
#include "platform/login/portal_wire.h"
#include "tools/server/srvdb.h"
#include "tools/server/srvfile.h"
#include "tools/server/srvgame.h"
#include "tools/server/srvhash.h"

namespace {

constexpr std::uint16_t PORT_SERVICES = 6112;
constexpr std::uint16_t PORT_WEB = 80;
constexpr std::uint32_t WEB_REQUEST_MAX = 4096;
// The test control's requests on the web port.
constexpr const char* TEST_PATH = "/test/";
constexpr std::uint32_t READ_BYTES = 4096;

// Error codes of the login service's replies.
constexpr std::uint32_t SRV_ERR_NOT_LOGGED_IN = 6;
constexpr std::uint32_t SRV_ERR_BAD_TOKEN = 8;
constexpr std::uint32_t SRV_ERR_NO_CHARACTER = 12;
// A rename of a character the account does not have.
constexpr std::uint32_t SRV_ERR_UNKNOWN_CHARACTER = 26;
constexpr std::uint32_t SRV_ERR_NAME_TAKEN = 13;
constexpr std::uint32_t SRV_ERR_BAD_ANSWER = 15;
constexpr std::uint32_t SRV_ERR_BAD_REQUEST = 16;
// A request the service does not serve (resending the validation mail, a
// password reset, an e-mail code): the client shows it as a failure.
constexpr std::uint32_t SRV_ERR_NOT_SERVED = SRV_ERR_BAD_REQUEST;
constexpr std::uint32_t SRV_ERR_NO_PLAYER = 23;
// The kind of code the account service asks for as secondary
// authentication: the account's security code.
constexpr std::uint32_t SRV_SECURITY_CODE_KIND = 1;  // the client names the player it asked for
// Friend lists the client keeps itself (3 and up) never reach the server.
constexpr std::uint32_t SRV_FRIEND_CATEGORIES = 3;
// A companion is listed under an account id of her own, counted down from
// the largest id by her mission (no stored game account comes near).
constexpr std::int64_t SRV_COMPANION_ACCOUNT = INT64_MAX;
constexpr std::int64_t SRV_COMPANION_MISSIONS = 0x10000;
// What a whisper that reaches nobody is answered with (message 13).
constexpr std::uint32_t SRV_WHISPER_UNDELIVERED = 118;
constexpr std::uint32_t SRV_FRIEND_STATUSES = 4;
// The login service's data file: its archive id and the most a client takes.
constexpr std::uint32_t SRV_DATA_FILE_ID = 10;
constexpr std::uint32_t SRV_DATA_FILE_MAX_BYTES = 32768;
// Refusal code of a game hello whose ticket is unknown.
constexpr std::uint32_t SRV_REFUSE_TICKET = 3;

std::atomic<bool> s_stop{false};

std::uint64_t NowMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

std::int64_t NowUnix() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

void SrvLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SrvLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fputs("qvserver: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
}

enum EConnKind { KIND_HELLO, KIND_LOGIN, KIND_GAME, KIND_ACCOUNT, KIND_WEB, KIND_FILE };

// First word of the file service's hello.
constexpr std::uint32_t FILE_HELLO_WORD = 1;
// File data queued ahead of the socket per connection.
constexpr std::size_t FILE_OUT_LIMIT = 256u << 10;

struct SrvConn;

// A game connection as the game service sees it.
struct SrvGameConnLink : ISrvGameLink {
  SrvConn* conn = nullptr;
  void Send(std::uint32_t bytes, const void* msg) override;
  void Close(const char* reason) override;
  const char* Name() const override;
};

struct SrvConn {
  int fd = -1;
  EConnKind kind = KIND_HELLO;
  std::string peerText;
  std::uint32_t peerAddress = 0;  // IPv4, host order
  bool loopback = false;  // the peer's address is 127.x.x.x
  std::vector<std::uint8_t> in;
  std::vector<std::uint8_t> out;
  std::uint64_t deadlineMs = 0;
  bool closing = false;
  bool wantWrite = false;
  MsgPeer* peer = nullptr;
  // Login and game services.
  std::uint32_t serverValue = 0;
  std::int64_t accountId = 0;
  std::int64_t gameAccountId = 0;
  bool loggedIn = false;
  bool sysInfoSeen = false;
  std::uint32_t loginTransPending = 0;
  std::uint32_t friendStatus = 0;      // what the player shows friends (0 offline)
  std::u16string characterName;        // the character being played
  bool friendNoticesSent = false;      // who added the player, once a log-in
  std::uint32_t accountDataTrans = 0;
  std::uint32_t accountDataTotal = 0;
  std::vector<std::uint8_t> accountData;
  // The matrix-card challenge of the log-in, while it is open: the answer
  // the three cells make. Nothing but the answer is served meanwhile.
  bool matrixPending = false;
  std::u16string matrixAnswer;
  std::int64_t matrixGameAccount = 0;  // the game account the answer logs in
  std::u16string loginCharacter;       // the character the log-in asked for
  bool accountMade = false;            // a connection makes one new login at most
  // File service.
  std::unique_ptr<CSrvFileConn> file;
  // Account service.
  PortalCipher rx{};
  PortalCipher tx{};
  std::int64_t portalAccount = 0;
  // The account whose password was right and whose security code is asked.
  std::int64_t secondaryAccount = 0;
  // Set while the connection's password is checked on the hash workers: its
  // later frames wait in `in` until the result has been sent.
  bool hashPending = false;
  std::uint64_t serial = 0;  // finds the connection again when its check ends
  // Game service: the link it knows the connection by, and whether the
  // session has started (after the key exchange).
  std::unique_ptr<SrvGameConnLink> game;
  bool gameStarted = false;
};

class CServer {
 public:
  explicit CServer(const SrvSettings& settings)
      : m_settings(settings),
        m_game(&m_db, &m_files, settings.gameClock ? settings.gameClock : GameClock()) {}
  ~CServer();
  bool Start(std::FILE* out, std::string* error);
  void Run();
  // One turn of the loop: waits at most `maxWaitMs` (less when a game timer
  // is due sooner) and serves what came.
  void Turn(int maxWaitMs);
  void Close(SrvConn* c, const char* reason);
  std::uint16_t ServicesPort() const { return m_servicesPort; }
  std::uint16_t WebPort() const { return m_webPort; }
  CSrvGame& Game() { return m_game; }

 private:
  int Listen(std::uint16_t fixedPort, std::FILE* out, std::string* error);
  void Accept(int listenFd, bool web);
  // accept4 found no descriptor free: the connection waiting is taken on
  // the spare descriptor and closed at once (true: look for the next one),
  // or, without a spare, the listening sockets are no longer watched until
  // a connection closes (false).
  bool RefuseForDescriptors(int listenFd);
  void WatchListeners(bool on);
  void OnReadable(SrvConn* c);
  void Flush(SrvConn* c);
  void StartGame(SrvConn* c);
  void Touch(SrvConn* c, bool handshake);
  bool OnHello(SrvConn* c);
  bool OnAccountBytes(SrvConn* c);
  bool OnAccountFrame(SrvConn* c, const std::vector<std::uint8_t>& plain);
  void OnPasswordChecked(std::unique_ptr<SrvHashJob> job);
  void SendLoginResult(SrvConn* c, std::int16_t result, const SrvAccount& account);
  void SendAccountFrame(SrvConn* c, const std::vector<std::uint8_t>& plain);
  bool OnWebBytes(SrvConn* c);
  std::string TestControl(const SrvConn* c, const std::string& request);
  bool OnFileBytes(SrvConn* c);
  static void PeerWrite(void* ctx, const std::uint8_t* data, std::uint32_t bytes);
  static int OnLoginMsg(void* param, const void* msg);
  static int OnGameMsg(void* param, const void* msg);
  int LoginMsg(SrvConn* c, const std::uint8_t* msg);
  // The log-in's last steps: the account is logged in with what it brings
  // (Admit), or the log-in ends (EndLogin), the matrix challenge with it.
  void Admit(SrvConn* c, std::uint32_t transId, const SrvAccount& account, std::int64_t game,
             const GcMsgTransValue* status = nullptr);
  void EndLogin(SrvConn* c);
  void EndMatrixChallenge(SrvConn* c);
  void SendResult(SrvConn* c, std::uint32_t transId, std::uint32_t error);
  void SendAccount(SrvConn* c, std::uint32_t transId, std::uint32_t eulaVersion,
                   const std::uint8_t characterId[16],
                   const std::uint8_t ticket[16]);
  void GameAddress(std::uint8_t address[24]) const;
  // Districts: the value word of a map transfer's answer (the district the
  // request named, district 1 for "any") and the population query's answer.
  std::uint32_t TransferDistrict(const SrvConn* c, std::uint32_t id, const std::uint8_t* msg) const;
  void SendDistrictCounts(SrvConn* c, std::uint32_t transId, const GcMsgDistrictQuery& query);
  // The login service's data file (archive file 10: the chat word list).
  void SendDataFile(SrvConn* c, std::uint32_t clientCrc);
  // Friends: the list at log-in, the requests, and the status others see.
  int FriendMsg(SrvConn* c, std::uint32_t id, const std::uint8_t* msg);
  void SendFriendList(SrvConn* c, std::uint32_t transId);
  void SendFriendStatus(SrvConn* to, const SrvFriend& row);
  void AnnounceStatus(SrvConn* c);
  SrvConn* OnlineConn(std::int64_t gameAccountId);
  void AnnounceCompanion(std::uint32_t mission);
  // Whispers: a comm text ("name,text) delivered to the player named, or
  // answered by a companion whose map is up.
  void WhisperMsg(SrvConn* c, const std::uint8_t* msg);
  void CreateAccountMsg(SrvConn* c, const std::uint8_t* msg);

  const SrvSettings& m_settings;
  SrvFileSettings m_fileSettings;  // the settings' ids, else the archive's current ones
  CSrvDb m_db;
  std::uint8_t m_accountPublic[crypto_sign_PUBLICKEYBYTES] = {};
  std::uint8_t m_accountSecret[crypto_sign_SECRETKEYBYTES] = {};
  int m_epoll = -1;
  int m_servicesFd = -1;
  int m_webFd = -1;
  // Kept open so that a connection can still be taken (and closed) when
  // every other descriptor is in use.
  int m_spareFd = -1;
  bool m_listenersWatched = true;
  // The open connections of each peer address (MaxConnectionsPerAddress).
  std::unordered_map<std::uint32_t, std::uint32_t> m_perAddress;
  // Refusals are logged once, and then at most once a minute with their count.
  struct LogLimit {
    std::uint64_t lastMs = 0;
    std::uint64_t quiet = 0;  // refusals since the last line
    bool Due(std::uint64_t now) {
      if (lastMs && now - lastMs < 60000) {
        ++quiet;
        return false;
      }
      lastMs = now;
      return true;
    }
  };
  LogLimit m_descriptorLog;
  LogLimit m_perAddressLog;
  std::vector<std::unique_ptr<SrvConn>> m_conns;
  std::uint32_t m_servicesAddress = 0;
  CSrvFileStore m_files;
  CSrvHashPool m_hashes;
  std::uint64_t m_nextSerial = 0;
  std::uint16_t m_servicesPort = 0;
  std::uint16_t m_webPort = 0;
  CSrvGame m_game;

  static CSrvGame::Clock GameClock() {
    return [] { return NowMs(); };
  }
};

CServer* s_server = nullptr;

CServer::~CServer() {
  m_hashes.Stop();
  sodium_memzero(m_accountSecret, sizeof(m_accountSecret));
  for (auto& c : m_conns) {
    if (c->peer)
      MsgPeerDestroy(c->peer);
    ::close(c->fd);
  }
  if (m_servicesFd >= 0)
    ::close(m_servicesFd);
  if (m_webFd >= 0)
    ::close(m_webFd);
  if (m_spareFd >= 0)
    ::close(m_spareFd);
  if (m_epoll >= 0)
    ::close(m_epoll);
}

int CServer::Listen(std::uint16_t fixedPort, std::FILE* out, std::string* error) {
  auto it = m_settings.portMap.find(fixedPort);
  const std::uint16_t port = it == m_settings.portMap.end() ? fixedPort : it->second;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  if (::inet_pton(AF_INET, m_settings.listenAddress.c_str(), &addr.sin_addr) != 1) {
    *error = "ListenAddress is not an IPv4 address: " + m_settings.listenAddress;
    ::close(fd);
    return -1;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::listen(fd, 512) != 0) {
    *error = "cannot listen on port " + std::to_string(port) + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  socklen_t len = sizeof(addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  std::fprintf(out, "qvserver: listening %u -> %s:%u\n", fixedPort,
               m_settings.listenAddress.c_str(), ntohs(addr.sin_port));
  std::fflush(out);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.ptr = fixedPort == PORT_SERVICES ? &m_servicesFd : &m_webFd;
  ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev);
  if (fixedPort == PORT_SERVICES) {
    m_servicesAddress = ntohl(addr.sin_addr.s_addr);
    m_servicesPort = ntohs(addr.sin_port);
  } else {
    m_webPort = ntohs(addr.sin_port);
  }
  return fd;
}

bool CServer::Start(std::FILE* out, std::string* error) {
  std::uint8_t key[SRVDB_KEY_BYTES];
  if (sodium_hex2bin(key, sizeof(key), m_settings.serverKeyHex.c_str(),
                     m_settings.serverKeyHex.size(), nullptr, nullptr, nullptr) != 0) {
    *error = "ServerKey must be 64 hex digits";
    return false;
  }
  const bool opened = m_db.Open(m_settings.dataDir + "/qvserver.db", key, error);
  sodium_memzero(key, sizeof(key));
  if (!opened || !SrvEnsureDemoAccount(&m_db, m_settings, out, error) ||
      !SrvEnsurePlayerAccount(&m_db, m_settings, out, error))
    return false;
  std::uint8_t seed[crypto_sign_SEEDBYTES];
  std::size_t seedBytes = 0;
  if (m_settings.accountKeyHex.size() != 2 * sizeof(seed) ||
      sodium_hex2bin(seed, sizeof(seed), m_settings.accountKeyHex.c_str(),
                     m_settings.accountKeyHex.size(), nullptr, &seedBytes, nullptr) != 0 ||
      seedBytes != sizeof(seed)) {
    *error = "AccountKey must be 64 hex digits";
    return false;
  }
  crypto_sign_seed_keypair(m_accountPublic, m_accountSecret, seed);
  sodium_memzero(seed, sizeof(seed));
  char publicHex[sizeof(m_accountPublic) * 2 + 1];
  sodium_bin2hex(publicHex, sizeof(publicHex), m_accountPublic, sizeof(m_accountPublic));
  std::fprintf(out, "qvserver: account service key %s\n", publicHex);
  std::fflush(out);
  if (!m_settings.fileArchive.empty() && !m_files.Load(m_settings.fileArchive, error))
    return false;
  // Without ids in the settings, the file service announces the versions
  // the archive links the dependency table's and the program's base ids to.
  m_fileSettings = m_settings.file;
  if (!m_fileSettings.dependencyFileId)
    m_fileSettings.dependencyFileId = m_files.LinkedFileId(FILECLI_BASE_ID_DEPENDENCIES);
  if (!m_fileSettings.programFileId)
    m_fileSettings.programFileId = m_files.LinkedFileId(FILECLI_BASE_ID_PROGRAM);
  // The game service's tables (missions, skills) come from the same archive.
  if (!m_settings.fileArchive.empty())
    m_game.LoadTables();
  m_game.SetCompanionWatch([this](std::uint32_t mission, bool) { AnnounceCompanion(mission); });
  m_game.SetSeed(m_settings.gameSeed);
  m_game.SetNpcsStill(m_settings.npcsStill);
  m_game.SetStartGold(m_settings.startGold);
  m_game.SetDemoItems(m_settings.demoItems);
  m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
  m_spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  if (!m_hashes.Start(threads)) {
    *error = "no password-hash workers";
    return false;
  }
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.ptr = &m_hashes;
  ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_hashes.WakeFd(), &ev);
  m_servicesFd = Listen(PORT_SERVICES, out, error);
  if (m_servicesFd < 0)
    return false;
  m_webFd = Listen(PORT_WEB, out, error);
  return m_webFd >= 0;
}

void CServer::Touch(SrvConn* c, bool handshake) {
  c->deadlineMs =
      NowMs() + (handshake ? m_settings.handshakeTimeoutMs : m_settings.idleTimeoutMs);
}

void CServer::Accept(int listenFd, bool web) {
  for (;;) {
    sockaddr_in addr{};
    socklen_t len = sizeof(addr);
    const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&addr), &len,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED)
        continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        if (RefuseForDescriptors(listenFd))
          continue;
      } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
        SrvLog("accept failed: %s", std::strerror(errno));
      }
      return;
    }
    const std::uint32_t peer = ntohl(addr.sin_addr.s_addr);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof(text));
    std::uint32_t& open = m_perAddress[peer];
    if (m_settings.maxConnectionsPerAddress && open >= m_settings.maxConnectionsPerAddress) {
      ::close(fd);
      if (m_perAddressLog.Due(NowMs())) {
        SrvLog("%s: %u connections open from that address: more are refused until one closes "
               "(%llu refused from any address since the last line)",
               text, open, static_cast<unsigned long long>(m_perAddressLog.quiet));
        m_perAddressLog.quiet = 0;
      }
      continue;
    }
    ++open;
    auto c = std::make_unique<SrvConn>();
    c->fd = fd;
    c->kind = web ? KIND_WEB : KIND_HELLO;
    c->serial = ++m_nextSerial;
    c->peerText = std::string(text) + ":" + std::to_string(ntohs(addr.sin_port));
    c->peerAddress = peer;
    c->loopback = (peer >> 24) == 127;
    Touch(c.get(), true);
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP;
    ev.data.ptr = c.get();
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev);
    m_conns.push_back(std::move(c));
  }
}

bool CServer::RefuseForDescriptors(int listenFd) {
  if (m_descriptorLog.Due(NowMs())) {
    SrvLog("out of file descriptors with %zu connections open: new connections are refused "
           "until one closes (%llu refused since the last line)",
           m_conns.size(), static_cast<unsigned long long>(m_descriptorLog.quiet));
    m_descriptorLog.quiet = 0;
  }
  int fd = -1;
  if (m_spareFd >= 0) {
    ::close(m_spareFd);
    fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0)
      ::close(fd);
    m_spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  if (m_spareFd >= 0)
    return fd >= 0;
  // Nothing left to take a connection with: a level-triggered listening
  // socket would be reported ready at once, again and again.
  WatchListeners(false);
  return false;
}

void CServer::WatchListeners(bool on) {
  if (on == m_listenersWatched)
    return;
  m_listenersWatched = on;
  for (int* fd : {&m_servicesFd, &m_webFd}) {
    if (*fd < 0)
      continue;
    epoll_event ev{};
    ev.events = on ? EPOLLIN : 0u;
    ev.data.ptr = fd;
    ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, *fd, &ev);
  }
}

void CServer::Close(SrvConn* c, const char* reason) {
  if (c->closing)
    return;
  if (reason)
    SrvLog("%s: connection closed: %s", c->peerText.c_str(), reason);
  c->closing = true;
  if (c->kind == KIND_LOGIN && c->loggedIn && c->friendStatus) {
    c->friendStatus = 0;
    AnnounceStatus(c);
  }
}

void CServer::PeerWrite(void* ctx, const std::uint8_t* data, std::uint32_t bytes) {
  auto* c = static_cast<SrvConn*>(ctx);
  c->out.insert(c->out.end(), data, data + bytes);
}

void CServer::Flush(SrvConn* c) {
  if (c->peer)
    MsgPeerFlush(c->peer);
  std::size_t sent = 0;
  while (sent < c->out.size()) {
    const ssize_t n = ::send(c->fd, c->out.data() + sent, c->out.size() - sent, MSG_NOSIGNAL);
    if (n <= 0)
      break;
    sent += static_cast<std::size_t>(n);
  }
  c->out.erase(c->out.begin(), c->out.begin() + static_cast<std::ptrdiff_t>(sent));
  if (c->out.size() > m_settings.maxPendingBytes) {
    Close(c, "the client does not read its replies");
    return;
  }
  const bool want = !c->out.empty();
  if (want != c->wantWrite) {
    c->wantWrite = want;
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP | (want ? EPOLLOUT : 0u);
    ev.data.ptr = c;
    ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, c->fd, &ev);
  }
}

// A map transfer names the language and district it asks for (message 41;
// message 37 names no district): district 0 is any district, which is
// district 1; a language past 10 or a district past SRV_GAME_DISTRICTS is
// logged and taken as district 1 of language 0.
std::uint32_t CServer::TransferDistrict(const SrvConn* c, std::uint32_t id,
                                        const std::uint8_t* msg) const {
  std::uint32_t language = ByteGet32(msg + offsetof(GcMsgMapTransfer, language));
  std::uint32_t district = 0;
  if (id == GCAUTH_SEND_MAP_TRANSFER)
    district = ByteGet32(msg + offsetof(GcMsgMapTransfer, district));
  if (language >= SRV_GAME_DISTRICT_LANGUAGES || district > SRV_GAME_DISTRICTS) {
    SrvLog("%s: map transfer to district %u of language %u: district 1 of language 0 instead",
           c->peerText.c_str(), district, language);
    language = 0;
    district = 0;
  }
  return SrvGameDistrictValue(language, district ? district : 1);
}

// The demo's districts: a mission with a scene offers, in each language of
// the territory asked about, two districts in the territory's first
// language and one in each other, or as many as are up when more are.
void CServer::SendDistrictCounts(SrvConn* c, std::uint32_t transId,
                                 const GcMsgDistrictQuery& query) {
  GcMsgDistrictCounts r{};
  r.id = GCAUTH_RECV_DISTRICT_COUNTS;
  r.transId = transId;
  const s32 territory = s32(query.territory);
  u32 count = 0;
  const s32* languages = territory == TERRITORY_INTERNATIONAL || (territory >= 0 && territory < TERRITORIES)
                             ? GmTerritoryGetLanguages(territory, &count)
                             : nullptr;
  if (!languages || !m_game.HasMission(query.map)) {
    SrvLog("%s: district counts of map %u in territory %d: none", c->peerText.c_str(), query.map,
           territory);
    count = 0;
  }
  for (u32 i = 0; i < count && r.items < NET_DISTRICTS; ++i) {
    const std::uint32_t language = std::uint32_t(languages[i]);
    if (language >= SRV_GAME_DISTRICT_LANGUAGES)
      continue;
    const std::uint32_t offered = i == 0 ? 2 : 1;
    r.item[r.items].district = language;
    r.item[r.items].count = std::max(offered, m_game.HighestDistrictUp(query.map, language));
    ++r.items;
  }
  MsgPeerSend(c->peer, sizeof(r), &r);
}

void CServer::GameAddress(std::uint8_t address[24]) const {
  // The client connects to the game service on its default port; the port
  // map takes it to the shared services port.
  SockAddr a;
  AddrFromIpv4(&a, m_servicesAddress, PORT_SERVICES);
  std::memcpy(address, &a, 24);
}

// ---- hello and the services' first bytes ----

bool CServer::OnHello(SrvConn* c) {
  if (c->in.size() < 4)
    return true;
  const std::uint32_t word = ByteGet32(c->in.data());
  std::uint32_t need = 0;
  if (word == GCAUTH_HELLO_WORD)
    need = GCAUTH_HELLO_BYTES;
  else if (word == GCGAME_HELLO_WORD)
    need = GCGAME_HELLO_BYTES;
  else if (word == PORTAL_HELLO_WORD)
    need = PORTAL_HELLO_BYTES + PORTAL_KEY_BYTES;
  else if (ByteGet32(c->in.data()) == FILE_HELLO_WORD)
    need = CSrvFileConn::HELLO_BYTES;
  else {
    Close(c, "unknown hello");
    return false;
  }
  if (c->in.size() < need)
    return true;
  std::vector<std::uint8_t> rest(c->in.begin() + need, c->in.end());
  if (word == FILE_HELLO_WORD) {
    if (!CSrvFileConn::IsHello(c->in.data())) {
      Close(c, "malformed file hello");
      return false;
    }
    c->kind = KIND_FILE;
    // File data go out as soon as the window allows, not held for the
    // client's delayed acknowledgement.
    const int on = 1;
    ::setsockopt(c->fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    c->file = std::make_unique<CSrvFileConn>(&m_files, m_fileSettings);
    c->file->Start(&c->out);
    c->in = std::move(rest);
    Touch(c, false);
    return OnFileBytes(c);
  }
  if (word == GCAUTH_HELLO_WORD) {
    if (ByteGet32(c->in.data() + 8) != 1 || ByteGet32(c->in.data() + 12) != 4) {
      Close(c, "malformed login hello");
      return false;
    }
    c->kind = KIND_LOGIN;
    c->peer = MsgPeerCreate(GCAUTH_CHANNEL, &CServer::PeerWrite, c, &CServer::OnLoginMsg, c);
    randombytes_buf(&c->serverValue, sizeof(c->serverValue));
  } else if (word == GCGAME_HELLO_WORD) {
    GcMsgGameHello hello;
    std::memcpy(&hello, c->in.data(), sizeof(hello));
    c->kind = KIND_GAME;
    c->peer = MsgPeerCreate(GCGAME_CHANNEL, &CServer::PeerWrite, c, &CServer::OnGameMsg, c);
    // Game messages are small and answer what just happened: none waits
    // for the client's acknowledgement of the one before.
    const int on = 1;
    ::setsockopt(c->fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    c->gameAccountId = hello.one == 1 ? m_db.FindTicket(hello.ticket, NowUnix()) : 0;
    if (!c->gameAccountId) {
      SrvLog("%s: game hello with an unknown ticket refused", c->peerText.c_str());
      MsgPeerRefuse(c->peer, SRV_REFUSE_TICKET);
    } else {
      c->game = std::make_unique<SrvGameConnLink>();
      c->game->conn = c;
      SrvGameHello h;
      h.gameType = hello.gameType;
      h.mission = hello.map;
      // The district the map transfer named (SrvGameDistrictValue), else
      // district 1 of language 0.
      if (hello.value1 & SRV_GAME_DISTRICT_FLAG) {
        h.language = (hello.value1 >> 16) & 0xFF;
        h.district = hello.value1 & 0xFFFF;
      }
      std::memcpy(h.characterId, hello.characterId, sizeof(h.characterId));
      h.gameAccountId = c->gameAccountId;
      if (const std::uint32_t refused = m_game.Admit(c->game.get(), h)) {
        c->game.reset();
        MsgPeerRefuse(c->peer, refused);
      }
    }
  } else {
    if (ByteGet32(c->in.data() + 4) != PORTAL_WIRE_VERSION) {
      Close(c, "account hello of another version");
      return false;
    }
    c->kind = KIND_ACCOUNT;
    std::uint8_t pk[crypto_kx_PUBLICKEYBYTES], sk[crypto_kx_SECRETKEYBYTES];
    crypto_kx_keypair(pk, sk);
    const bool ok = crypto_kx_server_session_keys(c->rx.key, c->tx.key, pk, sk,
                                                  c->in.data() + PORTAL_HELLO_BYTES) == 0;
    sodium_memzero(sk, sizeof(sk));
    if (!ok) {
      Close(c, "unusable key-exchange value");
      return false;
    }
    // Signed with the long-term key so the client knows which service it
    // talks to before it sends a password.
    std::uint8_t transcript[2 * PORTAL_KEY_BYTES];
    PortalKeyTranscript(c->in.data() + PORTAL_HELLO_BYTES, pk, transcript);
    std::uint8_t signature[PORTAL_SIGNATURE_BYTES];
    crypto_sign_detached(signature, nullptr, transcript, sizeof(transcript), m_accountSecret);
    c->out.insert(c->out.end(), pk, pk + sizeof(pk));
    c->out.insert(c->out.end(), signature, signature + sizeof(signature));
  }
  c->in = std::move(rest);
  Touch(c, true);
  if (c->kind == KIND_ACCOUNT)
    return OnAccountBytes(c);
  if (!c->in.empty()) {
    std::vector<std::uint8_t> bytes;
    bytes.swap(c->in);
    if (!MsgPeerReceive(c->peer, bytes.data(), static_cast<std::uint32_t>(bytes.size()))) {
      Close(c, "refused by the message layer");
      return false;
    }
    StartGame(c);
  }
  return true;
}

void CServer::StartGame(SrvConn* c) {
  if (c->game && !c->gameStarted && !c->closing && MsgPeerIsEncrypted(c->peer)) {
    c->gameStarted = true;
    m_game.Start(c->game.get());
  }
}

void SrvGameConnLink::Send(std::uint32_t bytes, const void* msg) {
  if (!conn->closing)
    MsgPeerSend(conn->peer, bytes, msg);
}

void SrvGameConnLink::Close(const char* reason) {
  s_server->Close(conn, reason);
}

const char* SrvGameConnLink::Name() const {
  return conn->peerText.c_str();
}

void CServer::OnReadable(SrvConn* c) {
  std::uint8_t buffer[READ_BYTES];
  for (;;) {
    const ssize_t n = ::recv(c->fd, buffer, sizeof(buffer), 0);
    if (n == 0) {
      Close(c, nullptr);
      return;
    }
    if (n < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK)
        Close(c, nullptr);
      return;
    }
    bool ok = true;
    switch (c->kind) {
      case KIND_HELLO:
        c->in.insert(c->in.end(), buffer, buffer + n);
        ok = OnHello(c);
        break;
      case KIND_LOGIN:
      case KIND_GAME:
        ok = MsgPeerReceive(c->peer, buffer, static_cast<std::uint32_t>(n)) != 0;
        if (!ok)
          Close(c, "refused by the message layer");
        else if (MsgPeerIsEncrypted(c->peer))
          Touch(c, false);
        if (ok && c->kind == KIND_GAME)
          StartGame(c);
        break;
      case KIND_ACCOUNT:
        c->in.insert(c->in.end(), buffer, buffer + n);
        ok = OnAccountBytes(c);
        break;
      case KIND_WEB:
        c->in.insert(c->in.end(), buffer, buffer + n);
        ok = OnWebBytes(c);
        break;
      case KIND_FILE:
        c->in.insert(c->in.end(), buffer, buffer + n);
        Touch(c, false);
        ok = OnFileBytes(c);
        break;
    }
    if (!ok || c->closing)
      return;
  }
}

// ---- file service ----

bool CServer::OnFileBytes(SrvConn* c) {
  const char* reason = nullptr;
  if (!c->file->OnBytes(&c->in, &c->out, &reason)) {
    Close(c, reason);
    return false;
  }
  c->file->Pump(&c->out, FILE_OUT_LIMIT);
  return true;
}

// ---- web page ----

bool CServer::OnWebBytes(SrvConn* c) {
  if (c->in.size() > WEB_REQUEST_MAX) {
    Close(c, "oversized web request");
    return false;
  }
  const std::string text(c->in.begin(), c->in.end());
  if (text.find("\r\n\r\n") == std::string::npos)
    return true;
  std::string body;
  const std::string target = text.substr(0, text.find_first_of(" \r", 4)).substr(4);
  if (text.rfind("GET ", 0) == 0 && target.rfind(TEST_PATH, 0) == 0) {
    const std::string reply = TestControl(c, target.substr(std::strlen(TEST_PATH)));
    c->out.insert(c->out.end(), reply.begin(), reply.end());
  } else if (text.rfind("GET ", 0) == 0) {
    const std::string address = c->peerText.substr(0, c->peerText.find(':'));
    body = "<html><body>" + address + "</body></html>";
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    c->out.insert(c->out.end(), reply.begin(), reply.end());
  } else {
    const std::string reply = "HTTP/1.1 405 Method Not Allowed\r\nConnection: close\r\n\r\n";
    c->out.insert(c->out.end(), reply.begin(), reply.end());
  }
  Flush(c);
  ::shutdown(c->fd, SHUT_WR);
  c->in.clear();
  Touch(c, true);
  return true;
}

// The test control (setting TestControl, off by default; loopback peers
// only): "GET /test/disconnect?reason=N" ends every game session with the
// goodbye N, as a server dropping its players would.
std::string CServer::TestControl(const SrvConn* c, const std::string& request) {
  auto answer = [](const char* status, const std::string& body) {
    return std::string("HTTP/1.1 ") + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  };
  if (!m_settings.testControl || !c->loopback) {
    SrvLog("%s: test control refused", c->peerText.c_str());
    return answer("403 Forbidden", "");
  }
  constexpr const char* DISCONNECT = "disconnect?reason=";
  if (request.rfind(DISCONNECT, 0) != 0)
    return answer("404 Not Found", "");
  const std::string digits = request.substr(std::strlen(DISCONNECT));
  char* end = nullptr;
  const unsigned long long reason = std::strtoull(digits.c_str(), &end, 10);
  if (digits.empty() || digits.size() > 10 || !end || *end ||
      digits.find_first_not_of("0123456789") != std::string::npos || reason > 0xFFFFFFFFull)
    return answer("400 Bad Request", "");
  const std::size_t ended = m_game.DisconnectAll(static_cast<std::uint32_t>(reason));
  SrvLog("%s: test control ended %zu game sessions with reason %llu", c->peerText.c_str(), ended,
         reason);
  return answer("200 OK", std::to_string(ended) + "\n");
}

// ---- account service ----

void CServer::SendAccountFrame(SrvConn* c, const std::vector<std::uint8_t>& plain) {
  const std::vector<std::uint8_t> frame = PortalSeal(&c->tx, plain);
  c->out.insert(c->out.end(), frame.begin(), frame.end());
}

bool CServer::OnAccountBytes(SrvConn* c) {
  for (;;) {
    if (c->hashPending) {
      if (c->in.size() > 4 * (4 + PORTAL_FRAME_MAX)) {
        Close(c, "too many account frames while a password is checked");
        return false;
      }
      return true;
    }
    if (c->in.size() < 4)
      return true;
    const std::uint32_t bytes = ByteGet32(c->in.data());
    if (bytes > PORTAL_FRAME_MAX || bytes < crypto_secretbox_MACBYTES + 2) {
      Close(c, "account frame of bad length");
      return false;
    }
    if (c->in.size() < 4 + bytes)
      return true;
    std::vector<std::uint8_t> plain;
    if (!PortalOpen(&c->rx, c->in.data() + 4, bytes, &plain)) {
      Close(c, "account frame does not open");
      return false;
    }
    c->in.erase(c->in.begin(), c->in.begin() + 4 + bytes);
    Touch(c, false);
    const bool ok = OnAccountFrame(c, plain);
    sodium_memzero(plain.data(), plain.size());
    if (!ok) {
      Close(c, "malformed account request");
      return false;
    }
  }
}

bool CServer::OnAccountFrame(SrvConn* c, const std::vector<std::uint8_t>& plain) {
  CPortalReader r(plain.data(), plain.size());
  std::uint16_t type = 0;
  r.Get16(&type);
  std::vector<std::uint8_t> reply;
  switch (type) {
    case PORTAL_FRAME_LOGIN: {
      std::u16string email, password, tag;
      if (!r.GetText(&email, NET_EMAIL_CHARS) || !r.GetText(&password, 256) ||
          !r.GetText(&tag, 16) || !r.AtEnd())
        return false;
      SrvAccount account;
      auto job = std::make_unique<SrvHashJob>();
      job->check.opsLimit = m_settings.pwhashOps;
      job->check.memLimit = m_settings.pwhashMem;
      if (!m_db.FindAccount(email, &account) || !m_db.ReadPasswordCheck(account.id, &job->check)) {
        sodium_memzero(password.data(), password.size() * 2);
        SendLoginResult(c, PORTAL_RESULT_BAD_CREDENTIALS, account);
        return true;
      }
      // The slow hash runs on a worker; the answer goes out when it ends.
      job->connSerial = c->serial;
      job->password = password;
      sodium_memzero(password.data(), password.size() * 2);
      c->hashPending = true;
      m_hashes.Submit(std::move(job));
      return true;
    }
    case PORTAL_FRAME_LIST: {
      std::u16string product;
      if (!r.GetText(&product, 16) || !r.AtEnd())
        return false;
      SrvAccount account;
      std::vector<std::u16string> names;
      std::int16_t result = PORTAL_RESULT_NOT_LOGGED_IN;
      if (c->portalAccount && m_db.FindAccountById(c->portalAccount, &account)) {
        result = (account.flags & SRVDB_ACCOUNT_DISABLED) ? PORTAL_RESULT_DISABLED : 0;
        if (!result)
          names = m_db.GameAccounts(c->portalAccount);
      }
      PortalPut16(&reply, PORTAL_FRAME_LIST_RESULT);
      PortalPut16(&reply, static_cast<std::uint16_t>(result));
      PortalPut32(&reply, static_cast<std::uint32_t>(names.size()));
      for (const auto& n : names)
        PortalPutText(&reply, n);
      SendAccountFrame(c, reply);
      return true;
    }
    case PORTAL_FRAME_TOKEN: {
      std::u16string product, name;
      if (!r.GetText(&product, 16) || !r.GetText(&name, NET_EMAIL_CHARS) || !r.AtEnd())
        return false;
      std::uint8_t token[SRVDB_ID_BYTES] = {};
      std::int16_t result = PORTAL_RESULT_NOT_LOGGED_IN;
      if (c->portalAccount) {
        const std::int64_t game = m_db.FindGameAccount(c->portalAccount, name);
        result = game ? PORTAL_RESULT_OK : PORTAL_RESULT_BAD_REQUEST;
        if (game) {
          randombytes_buf(token, sizeof(token));
          m_db.AddToken(token, game, NowUnix() + m_settings.tokenSeconds);
        }
      }
      PortalPut16(&reply, PORTAL_FRAME_TOKEN_RESULT);
      PortalPut16(&reply, static_cast<std::uint16_t>(result));
      PortalPutBytes(&reply, token, sizeof(token));
      SendAccountFrame(c, reply);
      sodium_memzero(token, sizeof(token));
      return true;
    }
    case PORTAL_FRAME_SECONDARY: {
      std::u16string code;
      std::uint32_t remember = 0;
      if (!r.GetText(&code, 64) || !r.Get32(&remember) || !r.AtEnd())
        return false;
      // One try per password: a wrong code (or one nobody asked for) starts
      // the log-in again.
      const std::int64_t id = c->secondaryAccount;
      c->secondaryAccount = 0;
      SrvAccount account;
      const bool ok = id && m_db.CheckSecurityCode(id, code) && m_db.FindAccountById(id, &account);
      sodium_memzero(code.data(), code.size() * 2);
      if (ok)
        c->portalAccount = account.id;
      SendLoginResult(c, ok ? PORTAL_RESULT_OK : PORTAL_RESULT_BAD_CODE, account);
      return true;
    }
    default:
      return false;
  }
}

void CServer::SendLoginResult(SrvConn* c, std::int16_t result, const SrvAccount& account) {
  std::vector<std::uint8_t> reply;
  PortalPut16(&reply, PORTAL_FRAME_LOGIN_RESULT);
  PortalPut16(&reply, static_cast<std::uint16_t>(result));
  std::uint8_t userId[SRVDB_ID_BYTES] = {};
  if (result == PORTAL_RESULT_OK)
    std::memcpy(userId, account.userId, sizeof(userId));
  PortalPutBytes(&reply, userId, sizeof(userId));
  // The number of notices that follow the result.
  const bool migrate = result == PORTAL_RESULT_OK && (account.flags & SRVDB_ACCOUNT_MIGRATE);
  PortalPut16(&reply, migrate ? 1 : 0);
  SendAccountFrame(c, reply);
  if (migrate) {
    std::vector<std::uint8_t> notice;
    PortalPut16(&notice, PORTAL_FRAME_NOTICE);
    PortalPut16(&notice, 5);  // the library's "migrate account" notice
    PortalPut16(&notice, 0);
    SendAccountFrame(c, notice);
  }
}

void CServer::OnPasswordChecked(std::unique_ptr<SrvHashJob> job) {
  m_db.FinishPasswordCheck(job->check);
  SrvConn* c = nullptr;
  for (auto& conn : m_conns)
    if (conn->serial == job->connSerial)
      c = conn.get();
  if (!c || c->closing)
    return;
  c->hashPending = false;
  SrvAccount account;
  const bool ok = job->check.ok && m_db.FindAccountById(job->check.accountId, &account);
  if (ok && account.hasSecurityCode) {
    // The code is asked before the log-in counts.
    c->secondaryAccount = account.id;
    std::vector<std::uint8_t> demand;
    PortalPut16(&demand, PORTAL_FRAME_SECONDARY_DEMAND);
    PortalPut32(&demand, SRV_SECURITY_CODE_KIND);
    SendAccountFrame(c, demand);
  } else {
    if (ok)
      c->portalAccount = account.id;
    SendLoginResult(c, ok ? PORTAL_RESULT_OK : PORTAL_RESULT_BAD_CREDENTIALS, account);
  }
  Touch(c, false);
  // Frames that came while the check ran.
  if (OnAccountBytes(c))
    Flush(c);
}

// ---- login service ----

int CServer::OnLoginMsg(void* param, const void* msg) {
  return s_server->LoginMsg(static_cast<SrvConn*>(param), static_cast<const std::uint8_t*>(msg));
}

int CServer::OnGameMsg(void* param, const void* msg) {
  auto* c = static_cast<SrvConn*>(param);
  const std::uint32_t id = ByteGet32(static_cast<const std::uint8_t*>(msg));
  if (!c->game) {
    if (id == GCGAME_SEND_GOODBYE) {
      s_server->Close(c, nullptr);
      return 0;
    }
    return 1;
  }
  s_server->m_game.OnMessage(c->game.get(), msg);
  return c->closing ? 0 : 1;
}

void CServer::SendResult(SrvConn* c, std::uint32_t transId, std::uint32_t error) {
  GcMsgTransValue m{GCAUTH_RECV_RESULT, transId, error};
  MsgPeerSend(c->peer, sizeof(m), &m);
}

void CServer::SendAccount(SrvConn* c, std::uint32_t transId, std::uint32_t eulaVersion,
                          const std::uint8_t characterId[16],
                          const std::uint8_t ticket[16]) {
  GcMsgAccount m{};
  m.id = GCAUTH_RECV_ACCOUNT;
  m.transId = transId;
  // Every account's home is America (territory 0): English districts and
  // name rules, and no other territory's rating notice.
  m.homeTerritory = 0;
  m.byteValue = eulaVersion & 0xFF;  // the agreement version accepted last
  std::memcpy(m.ticket, ticket, 16);
  std::memcpy(m.characterId, characterId, 16);
  MsgPeerSend(c->peer, sizeof(m), &m);
}

namespace {
std::u16string Text(const char16_t* units, std::size_t chars) {
  std::u16string s;
  for (std::size_t i = 0; i < chars && units[i]; ++i)
    s.push_back(units[i]);
  return s;
}
template <class T>
T Read(const std::uint8_t* msg) {
  T m;
  std::memcpy(&m, msg, sizeof(T));
  return m;
}
}  // namespace

namespace {
void PutName(char16_t* out, std::size_t chars, const std::u16string& name) {
  std::copy_n(name.data(), std::min(name.size(), chars - 1), out);
}
std::int64_t CompanionAccount(std::uint32_t mission) {
  return SRV_COMPANION_ACCOUNT - mission;
}
// The mission of a companion's account id, or SRV_GAME_NO_COMPANION.
std::uint32_t CompanionMission(std::int64_t account) {
  return account > SRV_COMPANION_ACCOUNT - SRV_COMPANION_MISSIONS
             ? static_cast<std::uint32_t>(SRV_COMPANION_ACCOUNT - account)
             : SRV_GAME_NO_COMPANION;
}
bool SameNameI(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() && StrCmpI(a.c_str(), b.c_str()) == 0;
}
// Days since 1900-01-01 in the low 16 bits and minutes of the day above.
std::uint32_t FriendDate(std::int64_t unixSeconds) {
  constexpr std::int64_t DAYS_1900_TO_1970 = 25567;
  const std::int64_t days = unixSeconds / 86400 + DAYS_1900_TO_1970;
  const std::int64_t minutes = unixSeconds % 86400 / 60;
  return static_cast<std::uint32_t>(days & 0xFFFF) | static_cast<std::uint32_t>(minutes << 16);
}
}  // namespace

// The data file goes out when the client's copy differs: chunks of the
// expanded size, the CRC-32 of the expanded data and the compressed data,
// then an empty chunk, which alone tells a client with the same file (or a
// server without one) that nothing changes.
void CServer::SendDataFile(SrvConn* c, std::uint32_t clientCrc) {
  const std::uint32_t linked = m_files.LinkedFileId(SRV_DATA_FILE_ID);
  const std::vector<std::uint8_t>* file = m_files.Find(linked ? linked : SRV_DATA_FILE_ID);
  if (file && !file->empty() && file->size() <= SRV_DATA_FILE_MAX_BYTES) {
    const auto size = static_cast<std::uint32_t>(file->size());
    const std::uint32_t crc = Crc32(0, file->data(), size);
    if (crc != clientCrc) {
      std::vector<std::uint8_t> transfer(8 + size);
      BytePut32(transfer.data(), size);
      BytePut32(transfer.data() + 4, crc);
      std::uint32_t packed = size;
      CmpCompress(transfer.data() + 8, &packed, file->data(), size, nullptr, 0, 0);
      transfer.resize(8 + packed);
      for (std::size_t at = 0; at < transfer.size(); at += NET_TRANSFER_CHUNK_MAX) {
        GcMsgDataFile m{};
        m.id = GCAUTH_RECV_DATA_FILE;
        m.bytes = static_cast<std::uint32_t>(
            std::min<std::size_t>(NET_TRANSFER_CHUNK_MAX, transfer.size() - at));
        std::memcpy(m.data, transfer.data() + at, m.bytes);
        MsgPeerSend(c->peer, sizeof(m), &m);
      }
    }
  } else if (file) {
    SrvLog("archive file %u is empty or larger than %u bytes: not served", SRV_DATA_FILE_ID,
           SRV_DATA_FILE_MAX_BYTES);
  }
  GcMsgDataFile end{};
  end.id = GCAUTH_RECV_DATA_FILE;
  MsgPeerSend(c->peer, sizeof(end), &end);
}

SrvConn* CServer::OnlineConn(std::int64_t gameAccountId) {
  for (auto& o : m_conns)
    if (o->kind == KIND_LOGIN && !o->closing && o->loggedIn && o->friendStatus &&
        o->gameAccountId == gameAccountId)
      return o.get();
  return nullptr;
}

void CServer::SendFriendStatus(SrvConn* to, const SrvFriend& row) {
  const SrvConn* on = OnlineConn(row.gameAccountId);
  GcMsgFriendStatus m{};
  m.id = GCAUTH_RECV_FRIEND_STATUS;
  m.status = on ? on->friendStatus : 0;
  // A companion shows online (1) while her map is up.
  const std::uint32_t mission = CompanionMission(row.gameAccountId);
  if (mission != SRV_GAME_NO_COMPANION)
    m.status = m_game.MapUp(mission) ? 1 : 0;
  SrvFriendId(row.gameAccountId, m.friendId);
  PutName(m.name1, NET_NAME_CHARS, row.name);
  PutName(m.name2, NET_NAME_CHARS,
          on && !on->characterName.empty() ? on->characterName : row.characterName);
  MsgPeerSend(to->peer, sizeof(m), &m);
}

// The rows of the log-in's account, each as message 10 of the log-in request
// (the client files them) and, for friends, their status.
void CServer::SendFriendList(SrvConn* c, std::uint32_t transId) {
  for (const SrvFriend& row : m_db.Friends(c->gameAccountId)) {
    GcMsgFriend m{};
    m.id = GCAUTH_RECV_FRIEND;
    m.transId = transId;
    m.category = row.category;
    SrvFriendId(row.gameAccountId, m.friendId);
    PutName(m.name, NET_NAME_CHARS, row.name);
    MsgPeerSend(c->peer, sizeof(m), &m);
    if (row.category == 1)
      SendFriendStatus(c, row);
  }
}

// Tells every online player who lists this one as a friend how it shows now;
// the first status after the log-in also brings the players who added this
// one (messages 16, then 19).
void CServer::AnnounceStatus(SrvConn* c) {
  const std::vector<SrvFriendOf> owners = m_db.FriendOf(c->gameAccountId);
  for (const SrvFriendOf& o : owners) {
    SrvConn* to = OnlineConn(o.owner);
    if (!to || to == c)
      continue;
    for (const SrvFriend& row : m_db.Friends(o.owner))
      if (row.gameAccountId == c->gameAccountId)
        SendFriendStatus(to, row);
    Flush(to);
  }
  if (!c->friendStatus || c->friendNoticesSent || c->closing)
    return;
  c->friendNoticesSent = true;
  for (const SrvFriendOf& o : owners) {
    const std::vector<SrvCharacter> chars = m_db.Characters(o.owner);
    GcMsgFriendEntry e{};
    e.id = GCAUTH_RECV_FRIEND_ENTRY;
    e.date = FriendDate(o.added);
    SrvFriendId(o.owner, e.friendId);
    if (!chars.empty()) {
      PutName(e.name1, NET_NAME_CHARS, chars.front().name);
      PutName(e.name2, NET_NAME_CHARS, chars.front().name);
    }
    MsgPeerSend(c->peer, sizeof(e), &e);
  }
  const GcMsgValue done{GCAUTH_RECV_FRIEND_LIST_DONE, 0};
  MsgPeerSend(c->peer, sizeof(done), &done);
}

// A companion's map came up or went down: the online players who list her
// see her status.
void CServer::AnnounceCompanion(std::uint32_t mission) {
  const std::int64_t account = CompanionAccount(mission);
  for (const SrvFriendOf& o : m_db.FriendOf(account)) {
    SrvConn* to = OnlineConn(o.owner);
    if (!to)
      continue;
    for (const SrvFriend& row : m_db.Friends(o.owner))
      if (row.gameAccountId == account)
        SendFriendStatus(to, row);
    Flush(to);
  }
}

void CServer::WhisperMsg(SrvConn* c, const std::uint8_t* msg) {
  const GcMsgComm m = Read<GcMsgComm>(msg);
  const std::u16string line = Text(m.text, NET_TEXT_CHARS);
  if (line.empty() || line[0] != SRV_WHISPER_DESIGNATOR)
    return;  // the login service carries whispers only
  const std::size_t comma = line.find(u',');
  if (!c->loggedIn || c->characterName.empty() || comma == std::u16string::npos ||
      comma < 2 || comma > NET_NAME_CHARS) {
    SrvLog("%s: a whisper without a player playing, a name or a text: ignored",
           c->peerText.c_str());
    return;
  }
  const std::u16string name = line.substr(1, comma - 1);
  std::u16string text = line.substr(comma + 1);
  text.erase(0, std::min(text.find_first_not_of(u" \t"), text.size()));
  if (text.empty())
    return;
  GcMsgWhisper w{};
  w.id = GCAUTH_RECV_WHISPER;
  PutName(w.text, NET_TEXT_CHARS, text);
  for (auto& o : m_conns)
    if (o->kind == KIND_LOGIN && !o->closing && o->loggedIn && SameNameI(o->characterName, name)) {
      PutName(w.name, NET_NAME_CHARS, c->characterName);
      MsgPeerSend(o->peer, sizeof(w), &w);
      Flush(o.get());
      return;
    }
  // A companion answers with the words she heard.
  std::u16string companion;
  const std::uint32_t mission = m_game.FindCompanion(name, &companion);
  if (mission != SRV_GAME_NO_COMPANION && m_game.MapUp(mission)) {
    PutName(w.name, NET_NAME_CHARS, companion);
    MsgPeerSend(c->peer, sizeof(w), &w);
    return;
  }
  GcMsgTexts nobody{};
  nobody.id = GCAUTH_RECV_TEXTS;
  nobody.value1 = SRV_WHISPER_UNDELIVERED;
  PutName(nobody.text1, NET_NAME_CHARS, name);
  MsgPeerSend(c->peer, sizeof(nobody), &nobody);
}

// Message 26 adds a player (found by character name) to a list or moves it;
// 12 moves a listed player to another list, 0 removing it; 27 renames one.
// Each ends with the request's result, which the client reports.
int CServer::FriendMsg(SrvConn* c, std::uint32_t id, const std::uint8_t* msg) {
  const std::uint32_t transId = ByteGet32(msg + 4);
  if (id == GCAUTH_SEND_FRIEND_ADD) {
    const GcMsgFriendAdd m = Read<GcMsgFriendAdd>(msg);
    std::u16string wanted = Text(m.characterName, NET_NAME_CHARS);
    if (wanted.empty())
      wanted = Text(m.friendName, NET_NAME_CHARS);
    std::int64_t other = wanted.empty() ? 0 : m_db.CharacterAccount(wanted);
    // A companion is no stored character: her scene names her.
    std::u16string companion;
    if (!other && !wanted.empty()) {
      const std::uint32_t mission = m_game.FindCompanion(wanted, &companion);
      if (mission != SRV_GAME_NO_COMPANION)
        other = CompanionAccount(mission);
    }
    if (m.category == 0 || m.category >= SRV_FRIEND_CATEGORIES) {
      SendResult(c, transId, SRV_ERR_BAD_REQUEST);
      return 1;
    }
    if (!other || other == c->gameAccountId) {
      SendResult(c, transId, SRV_ERR_NO_PLAYER);
      return 1;
    }
    SrvFriend row;
    row.gameAccountId = other;
    row.category = m.category;
    for (const SrvCharacter& ch : m_db.Characters(other))
      if (ch.name.size() == wanted.size() && StrCmpI(ch.name.c_str(), wanted.c_str()) == 0)
        row.characterName = ch.name;  // as the player spelled it at creation
    if (!companion.empty())
      row.characterName = companion;
    row.name = row.characterName;
    for (const SrvFriend& old : m_db.Friends(c->gameAccountId))
      if (old.gameAccountId == other)
        row.name = old.name;  // a move keeps the name the player gave
    row.added = NowUnix();
    if (!m_db.SetFriend(c->gameAccountId, row)) {
      SrvLog("%s: friend list full or not stored", c->peerText.c_str());
      SendResult(c, transId, SRV_ERR_BAD_REQUEST);
      return 1;
    }
    GcMsgName name{};
    name.id = GCAUTH_RECV_NAME;
    name.transId = transId;
    PutName(name.text, std::size(name.text), row.name);
    MsgPeerSend(c->peer, sizeof(name), &name);
    GcMsgFriend f{};
    f.id = GCAUTH_RECV_FRIEND;
    f.transId = transId;
    f.category = row.category;
    SrvFriendId(other, f.friendId);
    PutName(f.name, NET_NAME_CHARS, row.name);
    MsgPeerSend(c->peer, sizeof(f), &f);
    if (row.category == 1) {
      SendFriendStatus(c, row);
      if (SrvConn* to = OnlineConn(other)) {
        GcMsgFriendEntry e{};
        e.id = GCAUTH_RECV_FRIEND_ADDED;
        e.date = FriendDate(row.added);
        SrvFriendId(c->gameAccountId, e.friendId);
        const std::vector<SrvCharacter> mine = m_db.Characters(c->gameAccountId);
        const std::u16string me = !c->characterName.empty() ? c->characterName
                                  : mine.empty()            ? std::u16string()
                                                            : mine.front().name;
        PutName(e.name1, NET_NAME_CHARS, me);
        PutName(e.name2, NET_NAME_CHARS, me);
        MsgPeerSend(to->peer, sizeof(e), &e);
        Flush(to);
      }
    }
    SendResult(c, transId, 0);
    return 1;
  }
  const std::int64_t other = SrvFriendAccount(msg + (id == GCAUTH_SEND_FRIEND_REMOVE ? 12 : 8));
  const std::vector<SrvFriend> rows = m_db.Friends(c->gameAccountId);
  const auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const SrvFriend& r) { return r.gameAccountId == other; });
  if (!other || row == rows.end()) {
    SendResult(c, transId, SRV_ERR_BAD_REQUEST);
    return 1;
  }
  if (id == GCAUTH_SEND_FRIEND_REMOVE) {
    const std::uint32_t category = ByteGet32(msg + 8);
    bool ok = false;
    if (category == 0) {
      ok = m_db.DropFriend(c->gameAccountId, other);
    } else if (category < SRV_FRIEND_CATEGORIES) {
      SrvFriend moved = *row;
      moved.category = category;
      ok = m_db.SetFriend(c->gameAccountId, moved);
    }
    SendResult(c, transId, ok ? 0 : SRV_ERR_BAD_REQUEST);
    return 1;
  }
  const GcMsgFriendRename m = Read<GcMsgFriendRename>(msg);
  const std::u16string name = Text(m.name, NET_NAME_CHARS);
  bool taken = false;
  for (const SrvFriend& r : rows)
    taken |= r.gameAccountId != other && r.name.size() == name.size() &&
             StrCmpI(r.name.c_str(), name.c_str()) == 0;
  const bool ok = !name.empty() && !taken && m_db.RenameFriend(c->gameAccountId, other, name);
  SendResult(c, transId, ok ? 0 : SRV_ERR_NAME_TAKEN);
  return 1;
}

int CServer::LoginMsg(SrvConn* c, const std::uint8_t* msg) {
  const std::uint32_t id = ByteGet32(msg);
  switch (id) {
    case GCAUTH_SEND_KEEPALIVE: {
      GcMsgValue m = Read<GcMsgValue>(msg);
      m.id = GCAUTH_RECV_KEEPALIVE;
      MsgPeerSend(c->peer, sizeof(m), &m);
      return 1;
    }
    case GCAUTH_SEND_HELLO_NAMES:  // the names are not kept
      return 1;
    case GCAUTH_SEND_HELLO_BUILD: {
      GcMsgHello m{GCAUTH_RECV_HELLO, c->serverValue, 0, 0, 0};
      MsgPeerSend(c->peer, sizeof(m), &m);
      return 1;
    }
    case GCAUTH_SEND_DATA_FILE_CRC:
      SendDataFile(c, ByteGet32(msg + 4));
      return 1;
    case GCAUTH_SEND_SYSINFO:
      c->sysInfoSeen = true;
      if (c->loginTransPending) {
        SendResult(c, c->loginTransPending, 0);
        c->loginTransPending = 0;
      }
      return 1;
    case GCAUTH_SEND_FRIEND_STATUS: {
      const std::uint32_t status = ByteGet32(msg + 4);
      if (!c->loggedIn || status >= SRV_FRIEND_STATUSES || status == c->friendStatus)
        return 1;
      c->friendStatus = status;
      AnnounceStatus(c);
      return 1;
    }
    case GCAUTH_SEND_COMM:
      WhisperMsg(c, msg);
      return 1;
    case GCAUTH_SEND_LANGUAGE:
    case GCAUTH_SEND_MATRIX_ANSWER:
      return 1;
    case GCAUTH_SEND_ACCEPT_EULA:
      // The agreement step comes before the matrix card.
      if (c->loggedIn || c->matrixPending)
        m_db.SetEulaVersion(c->accountId, ByteGet32(msg + 4) & 0xFF);
      return 1;
    case GCAUTH_SEND_LOGOUT:
      EndLogin(c);
      return 1;
    case GCAUTH_SEND_LOGIN: {
      const GcMsgLogin m = Read<GcMsgLogin>(msg);
      const std::int64_t game = m_db.TakeToken(m.token, NowUnix());
      SrvAccount account;
      if (!game || !m_db.FindAccountById(m_db.GameAccountOwner(game), &account) ||
          std::memcmp(account.userId, m.userId, 16) != 0) {
        SrvLog("%s: login with an unknown token refused", c->peerText.c_str());
        SendResult(c, m.transId, SRV_ERR_BAD_TOKEN);
        return 1;
      }
      EndLogin(c);
      c->accountId = account.id;
      c->loginCharacter = Text(m.characterName, NET_NAME_CHARS);
      // The matrix-card challenge: three different cells of the account's
      // card, whose characters answer it. Until the answer is right the
      // account is not logged in: it gets the steps before the card (the
      // e-mail status, the accepted agreement) and an account row without
      // a ticket or a character, and nothing else.
      GcMsgLoginExtra challenge{};
      if (account.hasMatrixCard) {
        std::vector<std::u16string> card;
        if (!m_db.MatrixCard(account.id, &card)) {
          SrvLog("%s: the matrix card of account %lld does not open; log-in refused",
                 c->peerText.c_str(), static_cast<long long>(account.id));
          c->accountId = 0;
          SendResult(c, m.transId, SRV_ERR_BAD_REQUEST);
          return 1;
        }
        std::uint32_t cells[3];
        for (int i = 0; i < 3; ++i) {
          bool repeated;
          do {
            cells[i] = randombytes_uniform(SRVDB_MATRIX_CELLS);
            repeated = false;
            for (int j = 0; j < i; ++j)
              repeated |= cells[j] == cells[i];
          } while (repeated);
          c->matrixAnswer += card[cells[i]];
          BytePut32(challenge.data + 4 * i, cells[i]);
        }
        for (std::u16string& cell : card)
          sodium_memzero(cell.data(), cell.size() * 2);
        challenge.id = GCAUTH_RECV_LOGIN_EXTRA;
        challenge.transId = m.transId;
        c->matrixPending = true;
        c->matrixGameAccount = game;
      }
      const GcMsgTransValue status{GCAUTH_RECV_EMAIL_STATUS, m.transId, account.emailStatus};
      if (c->matrixPending) {
        MsgPeerSend(c->peer, sizeof(status), &status);
        MsgPeerSend(c->peer, sizeof(challenge), &challenge);
        const std::uint8_t none[16] = {};
        SendAccount(c, m.transId, account.eulaVersion, none, none);
      } else {
        Admit(c, m.transId, account, game, &status);
      }
      if (c->sysInfoSeen)
        SendResult(c, m.transId, 0);
      else
        c->loginTransPending = m.transId;
      return 1;
    }
    case GCAUTH_SEND_CREATE_ACCOUNT:
      CreateAccountMsg(c, msg);
      return 1;
    case GCAUTH_SEND_RESEND_VALIDATION:
    case GCAUTH_SEND_PASSWORD_RESET:
    case GCAUTH_SEND_EMAIL_CODE:
      // No mail is sent from here: the client must not say one was.
      SrvLog("%s: request %u is not served", c->peerText.c_str(), id);
      SendResult(c, ByteGet32(msg + 4), SRV_ERR_NOT_SERVED);
      return 1;
    default:
      break;
  }
  // Every other request needs a login and carries its request id first.
  const std::uint32_t transId = ByteGet32(msg + 4);
  if (id == GCAUTH_SEND_MATRIX_CARD) {
    if (!c->matrixPending) {
      SendResult(c, transId, c->loggedIn ? SRV_ERR_BAD_REQUEST : SRV_ERR_NOT_LOGGED_IN);
      return 1;
    }
    // One answer per log-in: a right one logs the account in (its ticket,
    // characters and data go out with the answer's result), a wrong one
    // ends the log-in with nothing issued.
    GcMsgMatrixCard m = Read<GcMsgMatrixCard>(msg);
    std::u16string answer = Text(m.answer, NET_MATRIX_ANSWER_CHARS);
    const bool ok = answer.size() == c->matrixAnswer.size() &&
                    StrCmpI(answer.c_str(), c->matrixAnswer.c_str()) == 0;
    sodium_memzero(answer.data(), answer.size() * 2);
    sodium_memzero(&m, sizeof(m));
    const std::int64_t game = c->matrixGameAccount;
    EndMatrixChallenge(c);
    SrvAccount account;
    if (ok && m_db.FindAccountById(c->accountId, &account)) {
      Admit(c, transId, account, game);
      SendResult(c, transId, 0);
      return 1;
    }
    SrvLog("%s: a wrong matrix-card answer ends the log-in", c->peerText.c_str());
    EndLogin(c);
    SendResult(c, transId, SRV_ERR_BAD_ANSWER);
    return 1;
  }
  if (!c->loggedIn) {
    SendResult(c, transId, SRV_ERR_NOT_LOGGED_IN);
    return 1;
  }
  if (id == GCAUTH_SEND_FRIEND_ADD || id == GCAUTH_SEND_FRIEND_REMOVE ||
      id == GCAUTH_SEND_FRIEND_RENAME)
    return FriendMsg(c, id, msg);
  switch (id) {
    case GCAUTH_SEND_PLAY_CHARACTER: {
      const GcMsgTransName m = Read<GcMsgTransName>(msg);
      SrvCharacter ch;
      if (!m_db.FindCharacter(c->gameAccountId, Text(m.name, NET_NAME_CHARS), &ch)) {
        SendResult(c, transId, SRV_ERR_NO_CHARACTER);
        return 1;
      }
      std::uint8_t ticket[16];
      m_game.Draw(ticket, sizeof(ticket));
      m_db.AddTicket(ticket, c->gameAccountId, NowUnix() + 24 * 3600);
      c->characterName = ch.name;
      SrvAccount account;
      m_db.FindAccountById(c->accountId, &account);
      SendAccount(c, transId, account.eulaVersion, ch.id, ticket);
      SendResult(c, transId, 0);
      return 1;
    }
    case GCAUTH_SEND_CREATE_CHARACTER: {
      const GcMsgCreateCharacter m = Read<GcMsgCreateCharacter>(msg);
      SrvCharacter ch;
      ch.name = Text(m.name, NET_NAME_CHARS);
      const std::uint32_t summaryBytes = std::min<std::uint32_t>(m.summaryBytes, 64);
      // A name the game account already has: the client sends the summary
      // of its character in play again as it leaves a map or enters an
      // outpost. Only the place is taken.
      SrvCharacter stored;
      if (!ch.name.empty() && m_db.FindCharacter(c->gameAccountId, ch.name, &stored)) {
        std::vector<std::uint8_t> summary;
        std::string why;
        if (!m_game.TakeSummaryPlace(stored.summary, m.summary, summaryBytes, &summary, &why)) {
          SrvLog("%s: the summary of a character refused: %s", c->peerText.c_str(), why.c_str());
          SendResult(c, transId, SRV_ERR_BAD_REQUEST);
          return 1;
        }
        const bool ok = m_db.SetCharacterSummary(c->gameAccountId, stored.id, summary);
        SendResult(c, transId, ok ? 0 : SRV_ERR_NO_CHARACTER);
        return 1;
      }
      // A new character: the checks of the game service's creation (name
      // rules, a name no one has, a free slot), answered with its codes.
      const char* why = "";
      if (const std::uint32_t error = m_game.CheckNewCharacter(c->gameAccountId, ch.name, &why)) {
        SrvLog("%s: character creation refused (%u): %s", c->peerText.c_str(), error, why);
        SendResult(c, transId, error);
        return 1;
      }
      m_game.Draw(ch.id, sizeof(ch.id));
      ch.summary.assign(m.summary, m.summary + summaryBytes);
      SendResult(c, transId, m_db.AddCharacter(c->gameAccountId, ch) ? 0 : SRV_CREATE_TRY_AGAIN);
      return 1;
    }
    case GCAUTH_SEND_DELETE_CHARACTER: {
      const GcMsgTransName m = Read<GcMsgTransName>(msg);
      const bool ok = m_db.DeleteCharacter(c->gameAccountId, Text(m.name, NET_NAME_CHARS));
      SendResult(c, transId, ok ? 0 : SRV_ERR_NO_CHARACTER);
      return 1;
    }
    case GCAUTH_SEND_RENAME_CHARACTER:
    case GCAUTH_SEND_RENAME_CHARACTER_2: {
      // The new name passes the creation's checks; each refusal has the
      // code the client explains it by.
      const GcMsgRename m = Read<GcMsgRename>(msg);
      const std::u16string oldName = Text(m.oldName, NET_NAME_CHARS);
      const std::u16string newName = Text(m.newName, NET_NAME_CHARS);
      SrvCharacter ch;
      std::uint32_t error = 0;
      const char* why = "";
      if (!m_db.FindCharacter(c->gameAccountId, oldName, &ch)) {
        error = SRV_ERR_UNKNOWN_CHARACTER;
        why = "the account has no character of the old name";
      } else if ((error = m_game.CheckCharacterName(newName, &why)) == 0 &&
                 !m_db.RenameCharacter(c->gameAccountId, ch.name, newName)) {
        error = SRV_ERR_BAD_REQUEST;
        why = "the store did not keep the name";
      }
      if (error)
        SrvLog("%s: rename refused (%u): %s", c->peerText.c_str(), error, why);
      else if (c->characterName == ch.name)
        c->characterName = newName;
      SendResult(c, transId, error);
      return 1;
    }
    case GCAUTH_SEND_MAP_TRANSFER:
    case GCAUTH_SEND_MAP_TRANSFER_2: {
      GcMsgMapResult r{};
      r.id = GCAUTH_RECV_MAP_TRANSFER;
      r.transId = transId;
      r.gameType = ByteGet32(msg + 8);
      r.map = ByteGet32(msg + 12);
      GameAddress(r.address);
      r.value = TransferDistrict(c, id, msg);
      MsgPeerSend(c->peer, sizeof(r), &r);
      return 1;
    }
    case GCAUTH_SEND_DISTRICT_COUNTS:
      SendDistrictCounts(c, transId, Read<GcMsgDistrictQuery>(msg));
      return 1;
    case GCAUTH_SEND_CHANGE_EMAIL:
    case GCAUTH_SEND_CHANGE_PASSWORD: {
      // The answer proves the current password: SHA-1 over the client's
      // nonce, this connection's server value and the stored digest.
      const std::uint32_t nonce = ByteGet32(msg + 8);
      std::uint8_t digest[SRVDB_DIGEST_BYTES], expected[SRVDB_DIGEST_BYTES];
      bool ok = m_db.GetDigest(c->accountId, digest);
      if (ok) {
        GmHashChallenge(nonce, c->serverValue, digest, expected);
        ok = sodium_memcmp(expected, msg + 12, sizeof(expected)) == 0;
      }
      sodium_memzero(digest, sizeof(digest));
      if (ok && id == GCAUTH_SEND_CHANGE_EMAIL) {
        const GcMsgChangeEmail m = Read<GcMsgChangeEmail>(msg);
        const std::u16string email = Text(m.newEmail, NET_EMAIL_CHARS);
        ok = m_db.ChangeCredentials(c->accountId, email.empty() ? nullptr : &email, m.newDigest);
      } else if (ok) {
        ok = m_db.ChangeCredentials(c->accountId, nullptr, msg + 32);
      }
      SendResult(c, transId, ok ? 0 : SRV_ERR_BAD_ANSWER);
      return 1;
    }
    case GCAUTH_SEND_ACCOUNT_DATA_START: {
      const std::uint32_t total = ByteGet32(msg + 8);
      if (total > NET_ACCOUNT_DATA_MAX) {
        SendResult(c, transId, SRV_ERR_BAD_REQUEST);
        return 1;
      }
      c->accountDataTrans = transId;
      c->accountDataTotal = total;
      c->accountData.clear();
      if (!total) {
        m_db.SetAccountData(c->accountId, c->accountData);
        SendResult(c, transId, 0);
      }
      return 1;
    }
    case GCAUTH_SEND_ACCOUNT_DATA_CHUNK: {
      const GcMsgAccountDataChunk m = Read<GcMsgAccountDataChunk>(msg);
      if (transId != c->accountDataTrans ||
          c->accountData.size() + m.bytes > c->accountDataTotal) {
        SendResult(c, transId, SRV_ERR_BAD_REQUEST);
        return 1;
      }
      c->accountData.insert(c->accountData.end(), m.data, m.data + m.bytes);
      if (c->accountData.size() == c->accountDataTotal) {
        m_db.SetAccountData(c->accountId, c->accountData);
        SendResult(c, transId, 0);
      }
      return 1;
    }
    default:
      SrvLog("%s: request %u is not served", c->peerText.c_str(), id);
      SendResult(c, transId, SRV_ERR_NOT_SERVED);
      return 1;
  }
}

// A new login from the account-creation wizard, before any log-in: an
// e-mail address of the form "*@*.*" that no account has, and a password of
// 7 to 100 characters, each within its field. The store keeps the login
// digest (the slow hash follows at the first log-in, on the hash workers);
// the password's copies are wiped here.
void CServer::CreateAccountMsg(SrvConn* c, const std::uint8_t* msg) {
  GcMsgCreateAccount m = Read<GcMsgCreateAccount>(msg);
  std::size_t passwordChars = 0;
  while (passwordChars < NET_PASSWORD_CHARS && m.password[passwordChars])
    ++passwordChars;
  // The address as the store keeps it: ASCII letters in lower case.
  std::size_t emailChars = 0;
  char16_t email[NET_EMAIL_CHARS] = {};
  for (; emailChars < NET_EMAIL_CHARS && m.email[emailChars]; ++emailChars) {
    const char16_t ch = m.email[emailChars];
    email[emailChars] = ch >= u'A' && ch <= u'Z' ? char16_t(ch - u'A' + u'a') : ch;
  }
  char16_t checked[NET_EMAIL_CHARS] = {};
  std::uint32_t error = 0;
  SrvAccount existing;
  if (c->accountMade) {
    SrvLog("%s: a second new login on one connection refused", c->peerText.c_str());
    error = SRV_ERR_BAD_REQUEST;
  } else if (emailChars == 0 || emailChars == NET_EMAIL_CHARS ||
             GmNameValidateString(checked, email, NET_EMAIL_CHARS, 0) != NAME_RESULT_OK) {
    SrvLog("%s: new login refused: not an e-mail address", c->peerText.c_str());
    error = SRV_ERR_BAD_REQUEST;
  } else if (passwordChars > NET_PASSWORD_MAX || !GmPasswordIsLongEnough(m.password)) {
    SrvLog("%s: new login refused: a password too short or too long", c->peerText.c_str());
    error = SRV_ERR_BAD_REQUEST;
  } else if (m_db.FindAccount(email, &existing)) {
    SrvLog("%s: new login refused: the e-mail has an account", c->peerText.c_str());
    error = SRV_ERR_NAME_TAKEN;
  } else {
    std::uint8_t digest[SRVDB_DIGEST_BYTES];
    GmHashPassword(email, m.password, digest);
    std::string why;
    if (m_db.AddAccountWithDigest(email, digest, 1, &why)) {
      c->accountMade = true;
      SrvLog("%s: new login made", c->peerText.c_str());
    } else {
      SrvLog("%s: new login refused: %s", c->peerText.c_str(), why.c_str());
      error = SRV_ERR_NAME_TAKEN;
    }
    sodium_memzero(digest, sizeof(digest));
  }
  sodium_memzero(&m, sizeof(m));
  SendResult(c, ByteGet32(msg + 4), error);
}

void CServer::EndMatrixChallenge(SrvConn* c) {
  sodium_memzero(c->matrixAnswer.data(), c->matrixAnswer.size() * 2);
  c->matrixAnswer.clear();
  c->matrixPending = false;
  c->matrixGameAccount = 0;
}

void CServer::EndLogin(SrvConn* c) {
  if (c->loggedIn && c->friendStatus) {
    c->friendStatus = 0;
    AnnounceStatus(c);
  }
  EndMatrixChallenge(c);
  c->loggedIn = false;
  c->accountId = 0;
  c->gameAccountId = 0;
  c->characterName.clear();
}

// What a log-in brings once every step has passed: the characters, the
// account data, the friend list and the account row with a fresh game
// ticket (and the id of the character asked for, when the account has it).
// A log-in without a matrix card sends its e-mail status (`status`) after
// the characters, in the order its replies always came.
void CServer::Admit(SrvConn* c, std::uint32_t transId, const SrvAccount& account,
                    std::int64_t game, const GcMsgTransValue* status) {
  c->accountId = account.id;
  c->gameAccountId = game;
  c->loggedIn = true;
  const std::vector<SrvCharacter> chars = m_db.Characters(game);
  for (const SrvCharacter& ch : chars) {
    GcMsgCharacter e{};
    e.id = GCAUTH_RECV_CHARACTER;
    e.transId = transId;
    std::memcpy(e.characterId, ch.id, 16);
    e.value = ch.value;
    std::memcpy(e.name, ch.name.data(), std::min<std::size_t>(ch.name.size(), 19) * 2);
    e.summaryBytes = static_cast<std::uint32_t>(std::min<std::size_t>(ch.summary.size(), 64));
    // copy_n: an empty vector's data() may be null, which memcpy must not get.
    std::copy_n(ch.summary.data(), e.summaryBytes, e.summary);
    MsgPeerSend(c->peer, sizeof(e), &e);
  }
  if (status)
    MsgPeerSend(c->peer, sizeof(*status), status);
  GcMsgAccountData data{};
  data.id = GCAUTH_RECV_ACCOUNT_DATA;
  data.transId = transId;
  data.bytes = static_cast<std::uint32_t>(
      std::min<std::size_t>(account.accountData.size(), NET_ACCOUNT_DATA_MAX));
  std::copy_n(account.accountData.data(), data.bytes, data.data);
  MsgPeerSend(c->peer, sizeof(data), &data);
  std::uint8_t ticket[16];
  m_game.Draw(ticket, sizeof(ticket));
  m_db.AddTicket(ticket, game, NowUnix() + 24 * 3600);
  std::uint8_t characterId[16] = {};
  // Only a character of the account is played (whispers and friends
  // find the player by it).
  c->characterName.clear();
  for (const SrvCharacter& ch : chars)
    if (!c->loginCharacter.empty() && ch.name == c->loginCharacter) {
      std::memcpy(characterId, ch.id, 16);
      c->characterName = ch.name;
    }
  SendFriendList(c, transId);
  SendAccount(c, transId, account.eulaVersion, characterId, ticket);
}

// ---- loop ----

void CServer::Run() {
  while (!s_stop)
    Turn(200);
}

void CServer::Turn(int maxWaitMs) {
  epoll_event events[64];
  {
    const int wait = static_cast<int>(m_game.WaitMs(static_cast<std::uint32_t>(maxWaitMs)));
    const int n = ::epoll_wait(m_epoll, events, 64, wait);
    for (int i = 0; i < n; ++i) {
      void* data = events[i].data.ptr;
      if (data == &m_servicesFd || data == &m_webFd) {
        Accept(*static_cast<int*>(data), data == &m_webFd);
        continue;
      }
      if (data == &m_hashes) {
        for (std::unique_ptr<SrvHashJob>& job : m_hashes.TakeDone())
          OnPasswordChecked(std::move(job));
        continue;
      }
      auto* c = static_cast<SrvConn*>(events[i].data.ptr);
      if (events[i].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))
        OnReadable(c);
      if (!c->closing && c->file)
        c->file->Pump(&c->out, FILE_OUT_LIMIT);
      if (!c->closing)
        Flush(c);
    }
    // The game service's timers, then what it queued for any connection.
    m_game.Tick();
    for (auto& conn : m_conns)
      if (conn->game && !conn->closing)
        Flush(conn.get());
    const std::uint64_t now = NowMs();
    for (auto it = m_conns.begin(); it != m_conns.end();) {
      SrvConn* c = it->get();
      if (!c->closing && static_cast<std::int64_t>(now - c->deadlineMs) >= 0)
        Close(c, c->kind == KIND_HELLO ? "no hello in time" : "timed out");
      if (c->closing) {
        if (c->game)
          m_game.Leave(c->game.get());  // the others hear of it before this turn ends
        Flush(c);
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, c->fd, nullptr);
        ::close(c->fd);
        if (c->peer)
          MsgPeerDestroy(c->peer);
        auto open = m_perAddress.find(c->peerAddress);
        if (open != m_perAddress.end() && --open->second == 0)
          m_perAddress.erase(open);
        it = m_conns.erase(it);
        // A descriptor is free again.
        if (m_spareFd < 0)
          m_spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        WatchListeners(true);
      } else {
        ++it;
      }
    }
    // What the others heard of the connections that went.
    for (auto& conn : m_conns)
      if (conn->game && !conn->closing)
        Flush(conn.get());
  }
}

MsgDispatchProc AcceptAll(std::uint32_t) {
  return [](const void*, void*) { return 1; };
}

}  // namespace

bool SrvLoadSettings(const std::string& dataDir, SrvSettings* s, std::string* error) {
  s->dataDir = dataDir;
  const std::string path = dataDir + "/qvserver.ini";
  std::ifstream in(path);
  std::string line;
  unsigned number = 0;
  while (in && std::getline(in, line)) {
    ++number;
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos)
      line.erase(hash);
    const std::size_t eq = line.find('=');
    auto trim = [](std::string t) {
      const std::size_t a = t.find_first_not_of(" \t\r");
      const std::size_t b = t.find_last_not_of(" \t\r");
      return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
    };
    if (trim(line).empty())
      continue;
    if (eq == std::string::npos) {
      *error = path + ":" + std::to_string(number) + ": expected Key = Value";
      return false;
    }
    const std::string key = trim(line.substr(0, eq));
    const std::string value = trim(line.substr(eq + 1));
    // A number is digits alone: strtoull would take "-1" (or a value past
    // its range) as the largest number.
    char* end = nullptr;
    errno = 0;
    const unsigned long long number_value = std::strtoull(value.c_str(), &end, 10);
    const bool isNumber = !value.empty() && value[0] >= '0' && value[0] <= '9' && end &&
                          !*end && errno != ERANGE;
    if (key == "ServerKey") {
      s->serverKeyHex = value;
    } else if (key == "AccountKey") {
      s->accountKeyHex = value;
    } else if (key == "ListenAddress") {
      s->listenAddress = value;
    } else if (key == "PortMap") {
      if (!NetPortMapParse(value.c_str(), &s->portMap)) {
        *error = path + ": PortMap must read like 6112=16112, 80=16080";
        return false;
      }
    } else if (isNumber && key == "HandshakeTimeoutMs") {
      s->handshakeTimeoutMs = static_cast<std::uint32_t>(number_value);
    } else if (isNumber && key == "IdleTimeoutMs") {
      s->idleTimeoutMs = static_cast<std::uint32_t>(number_value);
    } else if (isNumber && key == "TokenSeconds") {
      s->tokenSeconds = static_cast<std::uint32_t>(number_value);
    } else if (isNumber && number_value <= UINT32_MAX && key == "MaxConnectionsPerAddress") {
      s->maxConnectionsPerAddress = static_cast<std::uint32_t>(number_value);
    } else if (isNumber && key == "MaxPendingBytes") {
      s->maxPendingBytes = static_cast<std::uint32_t>(number_value);
    } else if (isNumber && key == "PwhashOpsLimit") {
      s->pwhashOps = number_value;
    } else if (isNumber && number_value <= 1 && key == "TestControl") {
      s->testControl = number_value != 0;
    } else if (isNumber && key == "GameSeed") {
      s->gameSeed = number_value;
    } else if (isNumber && number_value <= 1 && key == "NpcsStill") {
      s->npcsStill = number_value != 0;
    } else if (isNumber && number_value <= 100000 && key == "StartGold") {
      s->startGold = static_cast<std::uint32_t>(number_value);
    } else if (isNumber && number_value <= 1 && key == "DemoItems") {
      s->demoItems = number_value != 0;
    } else if (key == "DemoAccountEmail") {
      s->demoEmail = value;
    } else if (key == "PlayerAccountEmail") {
      s->playerEmail = value;
    } else if (key == "FileArchive") {
      s->fileArchive = value;
    } else if (isNumber && key == "FileProgramId") {
      s->file.programFileId = static_cast<std::uint32_t>(number_value);
    } else if (isNumber && key == "FileDependencyId") {
      s->file.dependencyFileId = static_cast<std::uint32_t>(number_value);
    } else if (isNumber && key == "PwhashMemLimit") {
      s->pwhashMem = static_cast<std::size_t>(number_value);
    } else {
      *error = path + ":" + std::to_string(number) + ": unknown or malformed setting " + key;
      return false;
    }
  }
  // Missing keys are made once and appended to the file.
  const struct {
    const char* name;
    std::string* hex;
  } keys[] = {{"ServerKey", &s->serverKeyHex}, {"AccountKey", &s->accountKeyHex}};
  for (const auto& k : keys) {
    if (!k.hex->empty())
      continue;
    static_assert(SRVDB_KEY_BYTES == 32 && crypto_sign_SEEDBYTES == 32);
    std::uint8_t key[32];
    randombytes_buf(key, sizeof(key));
    char hex[sizeof(key) * 2 + 1];
    sodium_bin2hex(hex, sizeof(hex), key, sizeof(key));
    sodium_memzero(key, sizeof(key));
    *k.hex = hex;
    std::ofstream out(path, std::ios::app);
    out << k.name << " = " << hex << "\n";
    out.close();
    ::chmod(path.c_str(), 0600);
    sodium_memzero(hex, sizeof(hex));
    if (!out) {
      *error = "cannot write " + path;
      return false;
    }
    SrvLog("made a new %s in %s", k.name, path.c_str());
  }
  return true;
}

namespace qvserver_accounts {

// 16 of 56 letters and digits (about 93 bits), none that read alike.
constexpr std::size_t PASSWORD_CHARS = 16;
void MakePassword(char16_t password[PASSWORD_CHARS + 1]) {
  static constexpr char ALPHABET[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  for (std::size_t i = 0; i < PASSWORD_CHARS; ++i)
    password[i] = static_cast<char16_t>(ALPHABET[randombytes_uniform(sizeof(ALPHABET) - 1)]);
  password[PASSWORD_CHARS] = 0;
}

// "qvserver: KIND account EMAIL password PASSWORD" on `out`, for the one
// who started the server.
void PrintPassword(std::FILE* out, const char* kind, const std::string& email,
                   const char16_t password[PASSWORD_CHARS + 1]) {
  char text[PASSWORD_CHARS + 1] = {};
  for (std::size_t i = 0; i < PASSWORD_CHARS; ++i)
    text[i] = static_cast<char>(password[i]);
  std::fprintf(out, "qvserver: %s account %s password %s\n", kind, email.c_str(), text);
  std::fflush(out);
  sodium_memzero(text, sizeof(text));
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace qvserver_accounts

bool SrvEnsureDemoAccount(CSrvDb* db, const SrvSettings& settings, std::FILE* out,
                          std::string* error) {
  using namespace qvserver_accounts;
  if (settings.demoEmail.empty() || db->HasAccounts())
    return true;
  char16_t password[PASSWORD_CHARS + 1];
  MakePassword(password);
  const bool added = db->AddAccount(SrvFromUtf8(settings.demoEmail), password, 0, 1,
                                    settings.pwhashOps, settings.pwhashMem, error);
  if (added)
    PrintPassword(out, "demo", settings.demoEmail, password);
  else
    *error = "cannot make the demo account " + settings.demoEmail + ": " + *error;
  sodium_memzero(password, sizeof(password));
  return added;
}

bool SrvEnsurePlayerAccount(CSrvDb* db, const SrvSettings& settings, std::FILE* out,
                            std::string* error) {
  using namespace qvserver_accounts;
  if (settings.playerEmail.empty())
    return true;
  if (Lower(settings.playerEmail) == Lower(settings.demoEmail)) {
    *error = "PlayerAccountEmail names the demo account " + settings.demoEmail;
    return false;
  }
  char16_t password[PASSWORD_CHARS + 1];
  MakePassword(password);
  SrvAccount account;
  bool ok;
  if (db->FindAccount(SrvFromUtf8(settings.playerEmail), &account)) {
    // The login digest of the new password; the slow hash is made again
    // from it at the next log-in.
    std::uint8_t digest[SRVDB_DIGEST_BYTES];
    GmHashPassword(account.email.c_str(), password, digest);
    ok = db->ChangeCredentials(account.id, nullptr, digest);
    sodium_memzero(digest, sizeof(digest));
    if (!ok)
      *error = "cannot store the password";
  } else {
    ok = db->AddAccount(SrvFromUtf8(settings.playerEmail), password, 0, 1, settings.pwhashOps,
                        settings.pwhashMem, error);
  }
  if (ok)
    PrintPassword(out, "player", settings.playerEmail, password);
  else
    *error = "cannot make the player account " + settings.playerEmail + ": " + *error;
  sodium_memzero(password, sizeof(password));
  return ok;
}

void SrvRegisterRows(MsgDispatchProc (*lookup)(std::uint32_t id)) {
  if (!lookup)
    lookup = &AcceptAll;
  u32 count = 0;
  const GcMsgDesc* send = GcAuthMsgSendDescs(&count);
  u32 recvCount = 0;
  const GcMsgDesc* recv = GcAuthMsgRecvDescs(&recvCount);
  GcMsgRegister(GCAUTH_CHANNEL, send, count, recv, recvCount, lookup);
  send = GcGameMsgSendDescs(&count);
  recv = GcGameMsgRecvDescs(&recvCount);
  GcMsgRegister(GCGAME_CHANNEL, send, count, recv, recvCount, lookup);
  GameMsgRegisterAll(lookup);
}

void SrvUnregisterRows() {
  MsgChannelUnregister(GCAUTH_CHANNEL, 0);
  MsgChannelUnregister(GCGAME_CHANNEL, 0);
}

int SrvRun(const SrvSettings& settings, std::FILE* out) {
  if (sodium_init() < 0) {
    SrvLog("libsodium does not start");
    return 1;
  }
  SrvRegisterRows(nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGINT, [](int) { s_stop = true; });
  std::signal(SIGTERM, [](int) { s_stop = true; });
  CServer server(settings);
  s_server = &server;
  std::string error;
  if (!server.Start(out, &error)) {
    SrvLog("%s", error.c_str());
    s_server = nullptr;
    SrvUnregisterRows();
    return 1;
  }
  server.Run();
  s_server = nullptr;
  SrvUnregisterRows();
  return 0;
}

// ---- the services in the caller's thread ----

struct CSrvLoop::Impl {
  explicit Impl(const SrvSettings& settings) : server(settings) {}
  CServer server;
};

CSrvLoop::CSrvLoop(const SrvSettings& settings) : m_impl(std::make_unique<Impl>(settings)) {}

CSrvLoop::~CSrvLoop() {
  if (s_server == &m_impl->server)
    s_server = nullptr;
}

bool CSrvLoop::Start(std::FILE* out, std::string* error) {
  std::signal(SIGPIPE, SIG_IGN);
  s_server = &m_impl->server;
  return m_impl->server.Start(out, error);
}

void CSrvLoop::Turn(int maxWaitMs) {
  s_server = &m_impl->server;
  m_impl->server.Turn(maxWaitMs);
}

std::uint16_t CSrvLoop::Port() const {
  return m_impl->server.ServicesPort();
}

std::uint16_t CSrvLoop::WebPort() const {
  return m_impl->server.WebPort();
}

CSrvGame& CSrvLoop::Game() {
  return m_impl->server.Game();
}

namespace {

// Reads one line without echo when standard input is a terminal.
bool ReadPassword(std::string* password) {
  const bool tty = ::isatty(STDIN_FILENO);
  termios saved{};
  if (tty) {
    std::fputs("Password: ", stderr);
    ::tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  const bool ok = static_cast<bool>(std::getline(std::cin, *password));
  if (tty) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fputc('\n', stderr);
  }
  if (!password->empty() && password->back() == '\r')
    password->pop_back();
  return ok;
}

std::string DefaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::string base = xdg && *xdg ? xdg : std::string(home ? home : ".") + "/.local/share";
  return base + "/qvserver";
}

int Usage() {
  std::fputs(
      "usage: qvserver [--data DIR] [serve]\n"
      "       qvserver [--data DIR] account add EMAIL [--game-accounts N] [--disabled]"
      " [--migrate]\n"
      "                [--email-status N] [--eula-version N] [--matrix-card FILE]"
      " [--security-code FILE]\n"
      "The password of a new account is read from the terminal or standard input.\n",
      stderr);
  return 2;
}

}  // namespace

int SrvMain(int argc, char** argv) {
  std::string dataDir = DefaultDataDir();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--data" && i + 1 < argc)
      dataDir = argv[++i];
    else
      args.push_back(a);
  }
  ::mkdir(dataDir.c_str(), 0700);
  SrvSettings settings;
  std::string error;
  if (sodium_init() < 0 || !SrvLoadSettings(dataDir, &settings, &error)) {
    SrvLog("%s", error.c_str());
    return 1;
  }
  if (args.empty() || args[0] == "serve")
    return args.size() <= 1 ? SrvRun(settings, stdout) : Usage();
  if (args.size() < 3 || args[0] != "account" || args[1] != "add")
    return Usage();
  unsigned gameAccounts = 1;
  std::uint32_t flags = 0;
  SrvLoginSteps steps;
  for (std::size_t i = 3; i < args.size(); ++i) {
    if (args[i] == "--game-accounts" && i + 1 < args.size())
      gameAccounts = static_cast<unsigned>(std::strtoul(args[++i].c_str(), nullptr, 10));
    else if (args[i] == "--email-status" && i + 1 < args.size())
      steps.emailStatus = static_cast<std::uint32_t>(std::strtoul(args[++i].c_str(), nullptr, 10));
    else if (args[i] == "--eula-version" && i + 1 < args.size())
      steps.eulaVersion =
          static_cast<std::uint32_t>(std::strtoul(args[++i].c_str(), nullptr, 10)) & 0xFF;
    else if ((args[i] == "--matrix-card" || args[i] == "--security-code") && i + 1 < args.size()) {
      // Secrets come from a file, never from the command line.
      const std::string option = args[i];
      std::ifstream in(args[++i], std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      if (!in) {
        SrvLog("cannot read %s", args[i].c_str());
        return 1;
      }
      if (option == "--matrix-card") {
        if (!SrvParseMatrixCard(text.str(), &steps.matrixCard, &error)) {
          SrvLog("%s: %s", args[i].c_str(), error.c_str());
          return 1;
        }
      } else {
        std::string code = text.str();
        code = code.substr(0, code.find_first_of("\r\n"));
        if (code.empty() || code.size() > SRVDB_SECURITY_CODE_CHARS) {
          SrvLog("%s: a security code has 1 to %zu characters", args[i].c_str(),
                 SRVDB_SECURITY_CODE_CHARS);
          return 1;
        }
        steps.securityCode = SrvFromUtf8(code);
        sodium_memzero(code.data(), code.size());
      }
    }
    else if (args[i] == "--disabled")
      flags |= SRVDB_ACCOUNT_DISABLED;
    else if (args[i] == "--migrate")
      flags |= SRVDB_ACCOUNT_MIGRATE;
    else
      return Usage();
  }
  std::string password;
  if (!ReadPassword(&password) || password.empty()) {
    SrvLog("no password given");
    return 1;
  }
  const std::u16string password16 = SrvFromUtf8(password);
  sodium_memzero(password.data(), password.size());
  std::uint8_t key[SRVDB_KEY_BYTES];
  sodium_hex2bin(key, sizeof(key), settings.serverKeyHex.c_str(), settings.serverKeyHex.size(),
                 nullptr, nullptr, nullptr);
  CSrvDb db;
  const bool opened = db.Open(dataDir + "/qvserver.db", key, &error);
  sodium_memzero(key, sizeof(key));
  bool added =
      opened && db.AddAccount(SrvFromUtf8(args[2]), password16.c_str(), flags, gameAccounts,
                              settings.pwhashOps, settings.pwhashMem, &error);
  SrvAccount account;
  if (added && (!db.FindAccount(SrvFromUtf8(args[2]), &account) ||
                !db.SetLoginSteps(account.id, steps))) {
    error = "the account's log-in steps could not be stored";
    added = false;
  }
  sodium_memzero(steps.securityCode.data(), steps.securityCode.size() * 2);
  sodium_memzero(const_cast<char16_t*>(password16.data()), password16.size() * 2);
  if (!added) {
    SrvLog("%s", error.c_str());
    return 1;
  }
  std::fprintf(stdout, "qvserver: account %s added\n", args[2].c_str());
  return 0;
}
