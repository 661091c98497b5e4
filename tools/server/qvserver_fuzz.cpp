// Fuzz target of qvserver's request handling: the services run in this
// process on loopback, and each input is one client connection. The first
// byte chooses what comes before the rest of the input: 0 a login hello and
// key exchange, after which the rest is enciphered as the client would; 1
// the account service's hello and key exchange, after which the rest is cut
// into frames (a 2-byte length each) and sealed; 2 the file service's
// hello; otherwise nothing (the rest is the hello). The client then closes
// its side and reads until the server closes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/rtl/bytes.h"
#include "net/cli/gcauthmsg.h"
#include "net/filecli/fcwire.h"
#include "net/msg/msgconn.h"
#include "net/msg/msgutil.h"
#include "platform/login/portal_wire.h"
#include "tools/server/qvserver.h"

namespace {

std::uint16_t s_port = 0;
std::thread* s_server = nullptr;
std::string s_dir;

void StopServer() {
  std::raise(SIGTERM);  // the loop ends at its next turn
  if (s_server && s_server->joinable())
    s_server->join();
  std::filesystem::remove_all(s_dir);
}

bool StartServer() {
  char dir[] = "/tmp/qvserverfuzzXXXXXX";
  if (!::mkdtemp(dir))
    return false;
  s_dir = dir;
  std::ofstream(s_dir + "/qvserver.ini")
      << "PortMap = 6112=0, 80=0\nPwhashOpsLimit = 1\nPwhashMemLimit = 8192\n"
         "HandshakeTimeoutMs = 2000\nDemoAccountEmail =\n";
  static SrvSettings s_settings;
  std::string error;
  if (!SrvLoadSettings(s_dir, &s_settings, &error))
    return false;
  s_settings.dataDir = s_dir;
  int fds[2];
  if (::pipe(fds) != 0)
    return false;
  std::FILE* out = ::fdopen(fds[1], "w");
  std::setvbuf(out, nullptr, _IOLBF, 0);
  s_server = new std::thread([out] { SrvRun(s_settings, out); });
  std::FILE* in = ::fdopen(fds[0], "r");
  char line[256];
  while (std::fgets(line, sizeof(line), in)) {
    unsigned fixed = 0, actual = 0;
    if (std::sscanf(line, "qvserver: listening %u -> %*[^:]:%u", &fixed, &actual) == 2 &&
        fixed == 6112) {
      s_port = static_cast<std::uint16_t>(actual);
      break;
    }
  }
  std::atexit(&StopServer);
  return s_port != 0;
}

int Connect() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(s_port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void Send(int fd, const std::vector<u8>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0)
      return;
    done += static_cast<size_t>(n);
  }
}

bool Receive(int fd, u8* out, size_t bytes) {
  size_t got = 0;
  while (got < bytes) {
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, 2000) <= 0)
      return false;
    const ssize_t n = ::recv(fd, out + got, bytes - got, 0);
    if (n <= 0)
      return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// The login hello and key exchange; false when the server refused them.
bool StartLogin(int fd, MsgCipher* cipher) {
  std::vector<u8> out(GCAUTH_HELLO_BYTES);
  GcAuthMsgBuildHello(1, out.data());
  u32 blockBytes = 0;
  const u8* block = MsgGetKeyBlock(&blockBytes);
  u8 seed[MSG_KEY_MATERIAL_BYTES] = {7, 7, 7};
  u8 shared[MSG_KEY_NUMBER_BYTES], pub[MSG_KEY_NUMBER_BYTES];
  u32 sharedBytes = 0, pubBytes = 0;
  MsgKeyExchange(blockBytes, block, sizeof(seed), seed, shared, &sharedBytes, pub, &pubBytes);
  out.push_back(MSGCONN_RECORD_KEY);
  out.push_back(static_cast<u8>(pubBytes + 2));
  out.insert(out.end(), pub, pub + pubBytes);
  Send(fd, out);
  u8 record[MSGCONN_SEED_RECORD_BYTES];
  if (!Receive(fd, record, sizeof(record)))
    return false;
  u8 key[MSG_KEY_MATERIAL_BYTES];
  MsgMakeConnKey(shared, sharedBytes, record + 2, key);
  MsgCipherInit(cipher, sizeof(key), key);
  return true;
}

bool StartAccount(int fd, PortalCipher* tx) {
  std::vector<u8> hello(PORTAL_HELLO_BYTES);
  BytePut32(hello.data(), PORTAL_HELLO_WORD);
  BytePut32(hello.data() + 4, PORTAL_WIRE_VERSION);
  u8 pk[crypto_kx_PUBLICKEYBYTES], sk[crypto_kx_SECRETKEYBYTES];
  crypto_kx_keypair(pk, sk);
  hello.insert(hello.end(), pk, pk + sizeof(pk));
  Send(fd, hello);
  u8 answer[PORTAL_ANSWER_BYTES];
  PortalCipher rx{};
  return Receive(fd, answer, sizeof(answer)) &&
         crypto_kx_client_session_keys(rx.key, tx->key, pk, sk, answer) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_ready = StartServer();
  if (!s_ready || size < 1 || size > 0x10000)
    return 0;
  const int fd = Connect();
  if (fd < 0)
    return 0;
  std::vector<u8> rest(data + 1, data + size);
  bool ok = true;
  switch (data[0]) {
    case 0: {
      MsgCipher cipher{};
      ok = StartLogin(fd, &cipher);
      if (ok && !rest.empty())
        MsgCipherProcess(&cipher, static_cast<u32>(rest.size()), rest.data(), rest.data());
      break;
    }
    case 1: {
      PortalCipher tx{};
      ok = StartAccount(fd, &tx);
      std::vector<u8> frames;
      for (size_t at = 0; ok && at + 2 <= rest.size();) {
        const size_t bytes = std::min<size_t>(ByteGet16(&rest[at]), rest.size() - at - 2);
        const std::vector<u8> plain(rest.begin() + at + 2, rest.begin() + at + 2 + bytes);
        const std::vector<u8> box = PortalSeal(&tx, plain);
        frames.insert(frames.end(), box.begin(), box.end());
        at += 2 + bytes;
      }
      rest = std::move(frames);
      break;
    }
    case 2: {
      std::vector<u8> hello(FC_HELLO_BYTES);
      FcHelloBuild(hello.data());
      rest.insert(rest.begin(), hello.begin(), hello.end());
      break;
    }
    default:
      break;
  }
  if (ok)
    Send(fd, rest);
  ::shutdown(fd, SHUT_WR);
  // Whatever the server answers, until it closes.
  u8 buffer[65536];
  for (;;) {
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, 3000) <= 0 || ::recv(fd, buffer, sizeof(buffer), 0) <= 0)
      break;
  }
  ::close(fd);
  return 0;
}
