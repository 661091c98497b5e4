#include "platform/login/portal.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/login/portal_wire.h"
#include "platform/net/net.h"
#include "platform/sys/crash.h"

namespace {

constexpr std::uint32_t IO_TIMEOUT_MS = 10000;
constexpr std::int16_t RESULT_NO_SERVICE = PORTAL_RESULT_NO_SERVICE;
constexpr std::uint32_t MAX_GAME_ACCOUNTS = 256;

struct State {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;
  std::thread worker;
  bool stop = false;
  bool started = false;
  PortalNotifyProc notify = nullptr;
  std::uint32_t address = 0x7F000001;
  std::uint16_t port = 6112;
  std::uint32_t generation = 0;  // a cancel drops the notices of older jobs
  bool serviceKeySet = false;    // PortalSetAccountServiceKey; else login.ini
  std::uint8_t serviceKey[PORTAL_SERVICE_KEY_BYTES] = {};
  // Worker-side.
  int fd = -1;
  PortalCipher rx{};
  PortalCipher tx{};
  std::uint8_t userId[16] = {};
  std::vector<std::u16string> names;
  std::vector<const char16_t*> namePointers;
};

State& S() {
  static State s;
  return s;
}

void Notify(std::uint32_t generation, std::uint32_t code, std::int16_t result,
            const void* data = nullptr, std::size_t bytes = 0) {
  State& s = S();
  PortalNotifyProc proc;
  {
    std::lock_guard<std::mutex> lock(s.lock);
    if (generation != s.generation)
      return;
    proc = s.notify;
  }
  std::uint8_t notice[PORTAL_NOTICE_BYTES] = {};
  notice[0] = static_cast<std::uint8_t>(result);
  notice[1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(result) >> 8);
  if (data)
    std::memcpy(notice + 8, data, bytes);
  if (proc)
    proc(code, 0, notice);
}

void Disconnect() {
  State& s = S();
  if (s.fd >= 0)
    ::close(s.fd);
  s.fd = -1;
}

bool SendAll(int fd, const void* data, std::size_t bytes) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (bytes) {
    const ssize_t n = ::send(fd, p, bytes, MSG_NOSIGNAL);
    if (n <= 0)
      return false;
    p += n;
    bytes -= static_cast<std::size_t>(n);
  }
  return true;
}

bool RecvAll(int fd, void* data, std::size_t bytes) {
  auto* p = static_cast<std::uint8_t*>(data);
  while (bytes) {
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, IO_TIMEOUT_MS) <= 0)
      return false;
    const ssize_t n = ::recv(fd, p, bytes, 0);
    if (n <= 0)
      return false;
    p += n;
    bytes -= static_cast<std::size_t>(n);
  }
  return true;
}

// The account service's key from login.ini beside the program; false when
// the file or a well-formed `AccountServiceKey` line is missing.
bool ReadServiceKeyFile(std::uint8_t key[PORTAL_SERVICE_KEY_BYTES]) {
  char program[4096];
  if (!SysGetProgramPath(program, sizeof(program)))
    return false;
  std::string path(program);
  path = path.substr(0, path.rfind('/') + 1) + "login.ini";
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos)
      continue;
    auto trim = [](const std::string& t) {
      const std::size_t a = t.find_first_not_of(" \t\r");
      const std::size_t b = t.find_last_not_of(" \t\r");
      return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
    };
    if (trim(line.substr(0, eq)) != "AccountServiceKey")
      continue;
    const std::string hex = trim(line.substr(eq + 1));
    std::size_t bytes = 0;
    return hex.size() == 2 * PORTAL_SERVICE_KEY_BYTES &&
           sodium_hex2bin(key, PORTAL_SERVICE_KEY_BYTES, hex.c_str(), hex.size(), nullptr, &bytes,
                          nullptr) == 0 &&
           bytes == PORTAL_SERVICE_KEY_BYTES;
  }
  return false;
}

bool ExpectedServiceKey(std::uint8_t key[PORTAL_SERVICE_KEY_BYTES]) {
  State& s = S();
  {
    std::lock_guard<std::mutex> lock(s.lock);
    if (s.serviceKeySet) {
      std::memcpy(key, s.serviceKey, PORTAL_SERVICE_KEY_BYTES);
      return true;
    }
  }
  return ReadServiceKeyFile(key);
}

bool Connect() {
  State& s = S();
  if (s.fd >= 0)
    return true;
  std::uint8_t serviceKey[PORTAL_SERVICE_KEY_BYTES];
  if (!ExpectedServiceKey(serviceKey))
    return false;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(s.address);
  addr.sin_port = htons(NetMapPort(s.port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    ::close(fd);
    return false;
  }
  std::uint8_t hello[PORTAL_HELLO_BYTES + PORTAL_KEY_BYTES] = {};
  const std::uint32_t words[4] = {PORTAL_HELLO_WORD, PORTAL_WIRE_VERSION, 0, 0};
  for (int i = 0; i < 16; ++i)
    hello[i] = static_cast<std::uint8_t>(words[i / 4] >> (8 * (i % 4)));
  std::uint8_t pk[crypto_kx_PUBLICKEYBYTES], sk[crypto_kx_SECRETKEYBYTES];
  crypto_kx_keypair(pk, sk);
  std::memcpy(hello + PORTAL_HELLO_BYTES, pk, sizeof(pk));
  // The answer: the server's value and its signature over both values.
  std::uint8_t answer[PORTAL_ANSWER_BYTES];
  const std::uint8_t* serverPk = answer;
  bool ok = SendAll(fd, hello, sizeof(hello)) && RecvAll(fd, answer, sizeof(answer));
  std::uint8_t transcript[2 * PORTAL_KEY_BYTES];
  PortalKeyTranscript(pk, serverPk, transcript);
  ok = ok && crypto_sign_verify_detached(answer + PORTAL_KEY_BYTES, transcript, sizeof(transcript),
                                         serviceKey) == 0;
  s.rx = PortalCipher{};
  s.tx = PortalCipher{};
  ok = ok && crypto_kx_client_session_keys(s.rx.key, s.tx.key, pk, sk, serverPk) == 0;
  sodium_memzero(sk, sizeof(sk));
  if (!ok) {
    ::close(fd);
    return false;
  }
  s.fd = fd;
  return true;
}

// One request and its reply frame; false when the service is unreachable
// or answers what does not open.
bool Exchange(const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>* reply) {
  State& s = S();
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!Connect())
      return false;
    const std::vector<std::uint8_t> frame = PortalSeal(&s.tx, request);
    std::uint8_t len[4];
    if (SendAll(s.fd, frame.data(), frame.size()) && RecvAll(s.fd, len, 4)) {
      const std::uint32_t bytes = len[0] | (len[1] << 8) | (len[2] << 16) |
                                  (static_cast<std::uint32_t>(len[3]) << 24);
      std::vector<std::uint8_t> box(bytes <= PORTAL_FRAME_MAX ? bytes : 0);
      if (!box.empty() && RecvAll(s.fd, box.data(), box.size()) &&
          PortalOpen(&s.rx, box.data(), bytes, reply))
        return true;
    }
    Disconnect();
    if (!request.empty() && request[0] != PORTAL_FRAME_LIST && request[0] != PORTAL_FRAME_TOKEN)
      return false;  // a log-in is not sent twice
  }
  return false;
}

// Reads a notice the log-in result announced.
void ReadNotice(std::uint32_t generation) {
  State& s = S();
  std::uint8_t len[4];
  if (!RecvAll(s.fd, len, 4))
    return;
  const std::uint32_t bytes = len[0] | (len[1] << 8) | (len[2] << 16) |
                              (static_cast<std::uint32_t>(len[3]) << 24);
  std::vector<std::uint8_t> box(bytes <= PORTAL_FRAME_MAX ? bytes : 0), plain;
  if (box.empty() || !RecvAll(s.fd, box.data(), box.size()) ||
      !PortalOpen(&s.rx, box.data(), bytes, &plain)) {
    Disconnect();
    return;
  }
  CPortalReader r(plain.data(), plain.size());
  std::uint16_t type = 0, code = 0, result = 0;
  if (r.Get16(&type) && type == PORTAL_FRAME_NOTICE && r.Get16(&code) && r.Get16(&result))
    Notify(generation, code, static_cast<std::int16_t>(result));
}

// The log-in result frame (after the password or the security code) and
// the notices it announces.
void ReadLoginResult(std::uint32_t generation, bool ok, const std::vector<std::uint8_t>& reply) {
  State& s = S();
  CPortalReader r(reply.data(), reply.size());
  std::uint16_t type = 0, result = 0, notice = 0;
  if (!ok || !r.Get16(&type) || type != PORTAL_FRAME_LOGIN_RESULT || !r.Get16(&result) ||
      !r.GetBytes(s.userId, 16) || !r.Get16(&notice)) {
    Notify(generation, PORTAL_NOTIFY_LOGIN, RESULT_NO_SERVICE);
    return;
  }
  Notify(generation, PORTAL_NOTIFY_LOGIN, static_cast<std::int16_t>(result));
  for (std::uint16_t i = 0; i < notice && i < 4; ++i)
    ReadNotice(generation);
}

void Post(std::function<void(std::uint32_t)> job) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.lock);
  if (!s.started)
    return;
  const std::uint32_t generation = s.generation;
  s.jobs.push_back([job = std::move(job), generation] { job(generation); });
  s.wake.notify_one();
}

void WorkerLoop() {
  State& s = S();
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(s.lock);
      s.wake.wait(lock, [&] { return s.stop || !s.jobs.empty(); });
      if (s.jobs.empty())
        break;
      job = std::move(s.jobs.front());
      s.jobs.pop_front();
    }
    job();
  }
  Disconnect();
}

void Start(std::uint32_t address, std::uint32_t port) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.lock);
  if (s.started || sodium_init() < 0)
    return;
  s.address = address;
  s.port = static_cast<std::uint16_t>(port);
  s.stop = false;
  s.started = true;
  s.worker = std::thread(&WorkerLoop);
}

std::uint32_t ApiInitialize(std::uint32_t port) {
  Start(0x7F000001, port ? port : 6112);
  return 1;
}

std::uint32_t ApiInitializeWithParams(std::uint32_t, std::uint32_t, const void* addr24,
                                      std::uint32_t port, const char16_t*) {
  std::uint32_t address = 0x7F000001;
  if (addr24) {
    std::uint8_t a[24];
    std::memcpy(a, addr24, 24);
    std::uint32_t net = 0;
    std::memcpy(&net, a + 4, 4);
    if (net)
      address = ntohl(net);
  }
  Start(address, port ? port : 6600);
  return 1;
}

void ApiStartCleanup() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.lock);
  ++s.generation;
  s.jobs.clear();
}

void ApiDestroy() {
  State& s = S();
  {
    std::lock_guard<std::mutex> lock(s.lock);
    if (!s.started)
      return;
    s.stop = true;
    s.jobs.clear();
    ++s.generation;
    s.wake.notify_one();
  }
  s.worker.join();
  std::lock_guard<std::mutex> lock(s.lock);
  s.started = false;
  s.notify = nullptr;
}

void ApiRegisterNotify(PortalNotifyProc proc, std::uint32_t) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.lock);
  s.notify = proc;
}

void ApiLogin(const char16_t* email, const char16_t* password, const char16_t* tag) {
  // The request is built here, so that the caller's password can be wiped
  // as soon as this returns; the built frame is wiped after sending.
  auto request = std::make_shared<std::vector<std::uint8_t>>();
  // Room for the whole frame up front: a reallocation would leave a copy of
  // the password in freed memory.
  request->reserve(2 + 2 * (3 + 64 + 256 + 16));
  PortalPut16(request.get(), PORTAL_FRAME_LOGIN);
  PortalPutText(request.get(), email ? std::u16string(email).substr(0, 64) : u"");
  std::u16string pw = password ? std::u16string(password).substr(0, 256) : u"";
  PortalPutText(request.get(), pw);
  sodium_memzero(pw.data(), pw.size() * 2);
  PortalPutText(request.get(), tag ? std::u16string(tag).substr(0, 16) : u"");
  SysRegisterSecret(request->data(), request->size());
  Post([request](std::uint32_t generation) {
    Disconnect();  // every log-in starts a new session
    std::vector<std::uint8_t> reply;
    const bool ok = Exchange(*request, &reply);
    SysUnregisterSecret(request->data());
    sodium_memzero(request->data(), request->size());
    CPortalReader r(reply.data(), reply.size());
    std::uint16_t type = 0;
    std::uint32_t kind = 0;
    if (ok && r.Get16(&type) && type == PORTAL_FRAME_SECONDARY_DEMAND && r.Get32(&kind) &&
        r.AtEnd()) {
      Notify(generation, PORTAL_NOTIFY_SECONDARY_AUTH, 0, &kind, sizeof(kind));
      return;
    }
    ReadLoginResult(generation, ok, reply);
  });
}

void ApiLoginSecondaryAuth(const char16_t* code, std::uint32_t remember) {
  std::vector<std::uint8_t> request;
  // Room up front, as for the password: no copy of the code left behind.
  request.reserve(2 + 2 + 2 * 64 + 4);
  PortalPut16(&request, PORTAL_FRAME_SECONDARY);
  std::u16string text = code ? std::u16string(code).substr(0, 64) : u"";
  PortalPutText(&request, text);
  sodium_memzero(text.data(), text.size() * 2);
  PortalPut32(&request, remember);
  SysRegisterSecret(request.data(), request.size());
  Post([request](std::uint32_t generation) mutable {
    std::vector<std::uint8_t> reply;
    const bool ok = Exchange(request, &reply);
    SysUnregisterSecret(request.data());
    sodium_memzero(request.data(), request.size());
    ReadLoginResult(generation, ok, reply);
  });
}

const std::uint8_t* ApiGetUserId() {
  return S().userId;
}

void ApiListGameAccounts(const char16_t* product) {
  std::vector<std::uint8_t> request;
  PortalPut16(&request, PORTAL_FRAME_LIST);
  PortalPutText(&request, product ? product : u"");
  Post([request](std::uint32_t generation) {
    State& s = S();
    std::vector<std::uint8_t> reply;
    std::uint16_t type = 0, result = 0;
    std::uint32_t count = 0;
    bool ok = Exchange(request, &reply);
    CPortalReader r(reply.data(), reply.size());
    ok = ok && r.Get16(&type) && type == PORTAL_FRAME_LIST_RESULT && r.Get16(&result) &&
         r.Get32(&count) && count <= MAX_GAME_ACCOUNTS;
    s.names.clear();
    for (std::uint32_t i = 0; ok && i < count; ++i) {
      std::u16string name;
      ok = r.GetText(&name, 64);
      s.names.push_back(name);
    }
    if (!ok) {
      s.names.clear();
      result = static_cast<std::uint16_t>(RESULT_NO_SERVICE);
    }
    s.namePointers.clear();
    for (const auto& n : s.names)
      s.namePointers.push_back(n.c_str());
    std::uint8_t data[12] = {};
    const char16_t* const* names = s.namePointers.data();
    const std::uint32_t n = static_cast<std::uint32_t>(s.names.size());
    std::memcpy(data, &names, sizeof(names));
    std::memcpy(data + 8, &n, 4);
    Notify(generation, PORTAL_NOTIFY_GAME_ACCOUNTS, static_cast<std::int16_t>(result), data,
           sizeof(data));
  });
}

void ApiRequestGameToken(const char16_t* product, const char16_t* account) {
  std::vector<std::uint8_t> request;
  PortalPut16(&request, PORTAL_FRAME_TOKEN);
  PortalPutText(&request, product ? product : u"");
  PortalPutText(&request, account ? std::u16string(account).substr(0, 64) : u"");
  Post([request](std::uint32_t generation) {
    std::vector<std::uint8_t> reply;
    std::uint16_t type = 0, result = 0;
    std::uint8_t token[16] = {};
    bool ok = Exchange(request, &reply);
    CPortalReader r(reply.data(), reply.size());
    ok = ok && r.Get16(&type) && type == PORTAL_FRAME_TOKEN_RESULT && r.Get16(&result) &&
         r.GetBytes(token, 16);
    Notify(generation, PORTAL_NOTIFY_GAME_TOKEN,
           ok ? static_cast<std::int16_t>(result) : RESULT_NO_SERVICE, token, sizeof(token));
    sodium_memzero(token, sizeof(token));
  });
}

void ApiCancelLogin() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.lock);
  ++s.generation;
  s.jobs.clear();
}

void ApiGetGameAccountList(void* record16) {
  State& s = S();
  std::uint8_t rec[16] = {};
  const char16_t* const* names = s.namePointers.data();
  const std::uint32_t n = static_cast<std::uint32_t>(s.namePointers.size());
  // 64-bit: the pointer takes bytes 0..7, the count 8..11.
  std::memcpy(rec, &names, sizeof(names));
  std::memcpy(rec + 8, &n, 4);
  std::memcpy(record16, rec, sizeof(rec));
}

const PortalApi s_api = {&ApiInitialize,     &ApiInitializeWithParams, &ApiStartCleanup,
                         &ApiDestroy,        &ApiRegisterNotify,       &ApiLogin,
                         &ApiLoginSecondaryAuth, &ApiGetUserId,        &ApiListGameAccounts,
                         &ApiRequestGameToken, &ApiCancelLogin,        &ApiGetGameAccountList};

}  // namespace

void PortalSetAccountServiceKey(const std::uint8_t* key) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.lock);
  s.serviceKeySet = key != nullptr;
  if (key)
    std::memcpy(s.serviceKey, key, PORTAL_SERVICE_KEY_BYTES);
}

const PortalApi* PortalGetApi() {
  return &s_api;
}
