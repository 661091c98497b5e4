#include "net/msg/peer/msgpeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/services/bignum.h"
#include "net/gamelib/gmrandom.h"
#include "net/msg/msgchannel.h"
#include "net/msg/msgconn.h"

namespace {

constexpr u32 LOG_SEVERITY_WARNING = 2;
constexpr u32 KEY_RECORD_MAX_BYTES = 2 + MSG_KEY_NUMBER_BYTES;
constexpr u32 SOCKET_READ_BYTES = 2920;

// The stand-in servers' default private value, little-endian.
constexpr u8 DEFAULT_PRIVATE[MSG_KEY_NUMBER_BYTES] = {
    0x89, 0xb0, 0xd9, 0xe1, 0x3f, 0xae, 0x26, 0x44, 0xb4, 0xbe, 0x8f, 0x82, 0x5e, 0x18, 0x27, 0xa2,
    0x3c, 0xac, 0x82, 0x22, 0x5f, 0x6e, 0x1f, 0x21, 0x72, 0x13, 0x56, 0xcc, 0xd0, 0x45, 0xc7, 0x22,
    0x2c, 0xd4, 0xf6, 0x8d, 0x18, 0xa1, 0x7d, 0xc1, 0xea, 0x7b, 0xa0, 0xe0, 0x88, 0xe5, 0xe6, 0xe7,
    0x5a, 0x8d, 0xa2, 0x64, 0xe5, 0x0c, 0x8d, 0x78, 0x01, 0xbb, 0x56, 0x22, 0xf4, 0x4f, 0x13, 0x30};

u8 s_private[MSG_KEY_NUMBER_BYTES] = {
    0x89, 0xb0, 0xd9, 0xe1, 0x3f, 0xae, 0x26, 0x44, 0xb4, 0xbe, 0x8f, 0x82, 0x5e, 0x18, 0x27, 0xa2,
    0x3c, 0xac, 0x82, 0x22, 0x5f, 0x6e, 0x1f, 0x21, 0x72, 0x13, 0x56, 0xcc, 0xd0, 0x45, 0xc7, 0x22,
    0x2c, 0xd4, 0xf6, 0x8d, 0x18, 0xa1, 0x7d, 0xc1, 0xea, 0x7b, 0xa0, 0xe0, 0x88, 0xe5, 0xe6, 0xe7,
    0x5a, 0x8d, 0xa2, 0x64, 0xe5, 0x0c, 0x8d, 0x78, 0x01, 0xbb, 0x56, 0x22, 0xf4, 0x4f, 0x13, 0x30};

}  // namespace

struct MsgPeer {
  MsgChannel* channel;
  MsgPeerHandler handler;
  void* param;
  u32 encrypted;
  u32 receiving;
  u32 recordFill;
  u8 record[KEY_RECORD_MAX_BYTES];
  MsgCipher recvCipher;
  MsgSendBuf send;
  MsgParser parser;
  std::vector<u8> structBuffer;
};

namespace {

class CPeerHost : public CMsgParseHost {
 public:
  explicit CPeerHost(MsgPeer* peer) : m_peer(peer) {}
  bool Find(u32 wireId, const u32** cmds, u32* count, const void** row) override {
    if (!(wireId & MSG_WIRE_ID_CLIENT))
      return false;
    const MsgSendRow* send = MsgChannelFindSendMsg(m_peer->channel, wireId & ~MSG_WIRE_ID_CLIENT);
    if (!send)
      return false;
    *cmds = send->cmds;
    *count = send->count;
    *row = send;
    return true;
  }
  int Dispatch(const void*, const void* msg, void*) override {
    return m_peer->handler(m_peer->param, msg);
  }

 private:
  MsgPeer* m_peer;
};

int IPeerFail(const char* reason, u32 value) {
  LogPrintfAnsi(LOG_SEVERITY_WARNING, "MsgPeer: connection dropped: %s (%u)", reason, value);
  return 0;
}

// Answers a complete key record: the shared value from the client's public
// value, a fresh seed to the client, both ciphers from the resulting key.
int IPeerAnswerKey(MsgPeer* peer) {
  const u8* rec = peer->record;
  if (rec[0] != MSGCONN_RECORD_KEY)
    return IPeerFail("first record is not a key", rec[0]);
  u32 blockBytes = 0;
  const u8* block = MsgGetKeyBlock(&blockBytes);
  CBigNum prime, clientPublic, privateValue, shared;
  BignumInitBytes(&prime, MSG_KEY_NUMBER_BYTES, block + 8);
  BignumInitBytes(&clientPublic, rec[1] - 2u, rec + 2);
  // A public value of 0, 1, p - 1 or not below p gives a shared value that
  // anyone can tell: refuse it.
  u8 primeLessOne[MSG_KEY_NUMBER_BYTES];
  std::memcpy(primeLessOne, block + 8, sizeof(primeLessOne));
  primeLessOne[0] &= 0xFE;  // the prime is odd; its bytes are little-endian
  CBigNum one, highest;
  BignumInitInt(&one, 1);
  BignumInitBytes(&highest, sizeof(primeLessOne), primeLessOne);
  if (BignumCompare(clientPublic, one) <= 0 || BignumCompare(clientPublic, highest) >= 0)
    return IPeerFail("weak public value in the key record", rec[1]);
  BignumInitBytes(&privateValue, MSG_KEY_NUMBER_BYTES, s_private);
  BignumModExp(&shared, clientPublic, privateValue, prime);
  u32 sharedBytes = 0;
  const u8* sharedData = WordArrayData(shared, &sharedBytes);

  u8 answer[MSGCONN_SEED_RECORD_BYTES];
  answer[0] = MSGCONN_RECORD_SEED;
  answer[1] = MSGCONN_SEED_RECORD_BYTES;
  GmRandomFill(MSG_KEY_MATERIAL_BYTES, answer + 2);
  u8 key[MSG_KEY_MATERIAL_BYTES];
  MsgMakeConnKey(sharedData, sharedBytes, answer + 2, key);
  MsgCipherInit(&peer->recvCipher, MSG_KEY_MATERIAL_BYTES, key);
  std::memset(key, 0, sizeof(key));
  peer->send.cipher = peer->recvCipher;
  peer->encrypted = 1;
  peer->send.write(peer->send.ctx, answer, sizeof(answer));
  return 1;
}

}  // namespace

void MsgPeerSetPrivateValue(const u8* privateValue) {
  std::memcpy(s_private, privateValue ? privateValue : DEFAULT_PRIVATE, MSG_KEY_NUMBER_BYTES);
}

MsgPeer* MsgPeerCreate(u32 channelId, MsgWriteProc write, void* writeCtx, MsgPeerHandler handler,
                       void* param) {
  MsgChannel* channel = MsgChannelAcquire(channelId, 0, nullptr);
  if (!channel)
    return nullptr;
  MsgPeer* peer = new MsgPeer{};
  peer->channel = channel;
  peer->handler = handler;
  peer->param = param;
  peer->receiving = 1;
  u32 maxBytes = 4;
  const u32 fieldBytes = MsgChannelMaxFieldBytes(channelId, 0, true);
  for (const MsgSendRow& row : channel->m_sendMsgs)
    if (row.count)
      maxBytes = std::max(maxBytes, MsgDescGetBytes(row.cmds, row.count, fieldBytes));
  peer->structBuffer.assign(maxBytes, 0);
  MsgParserInit(&peer->parser, peer->structBuffer.data(), maxBytes, "MsgPeer");
  MsgSendBufInit(&peer->send, write, writeCtx);
  return peer;
}

void MsgPeerDestroy(MsgPeer* peer) {
  MsgChannelRelease(peer->channel);
  delete peer;
}

bool MsgPeerIsEncrypted(const MsgPeer* peer) {
  return peer->encrypted != 0;
}

int MsgPeerReceive(MsgPeer* peer, const void* data, u32 bytes) {
  if (!peer->receiving)
    return 0;
  const u8* in = static_cast<const u8*>(data);
  const u8* end = in + bytes;
  // The key record may arrive in pieces: collect it.
  while (!peer->encrypted && in < end) {
    peer->record[peer->recordFill++] = *in++;
    if (peer->recordFill < 2)
      continue;
    const u32 length = peer->record[1];
    if (length < 2 || length > KEY_RECORD_MAX_BYTES) {
      peer->receiving = 0;
      return IPeerFail("key record of bad length", length);
    }
    if (peer->recordFill == length && !IPeerAnswerKey(peer)) {
      peer->receiving = 0;
      return 0;
    }
  }
  CPeerHost host(peer);
  if (!MsgParserRunEnciphered(&peer->parser, &peer->recvCipher, &host, in, end, nullptr)) {
    peer->receiving = 0;
    return 0;
  }
  return 1;
}

void MsgPeerSend(MsgPeer* peer, u32 bytes, const void* msg) {
  ASSERT(bytes >= sizeof(u32));
  if (!peer->encrypted)
    return;
  u32 id;
  std::memcpy(&id, msg, 4);
  const MsgRecvRow* row = MsgChannelGetRecvMsg(peer->channel, id);
  ASSERT(row);
  MsgEncodeStruct(&peer->send, row->cmds, row->count, id, msg, bytes);
}

void MsgPeerFlush(MsgPeer* peer) {
  if (peer->encrypted)
    MsgSendBufFlush(&peer->send);
}

void MsgPeerRefuse(MsgPeer* peer, u32 code) {
  u8 record[MSGCONN_ERROR_RECORD_MIN_BYTES] = {MSGCONN_RECORD_ERROR,
                                               MSGCONN_ERROR_RECORD_MIN_BYTES};
  std::memcpy(record + 2, &code, 4);
  peer->receiving = 0;
  peer->send.write(peer->send.ctx, record, sizeof(record));
}

// ---- loopback listener ----

struct CMsgPeerListener::Conn {
  int fd = -1;
  MsgPeer* peer = nullptr;
  std::thread reader;
  std::atomic<bool>* stop = nullptr;
};

CMsgPeerListener::CMsgPeerListener(u16 port, Factory factory) : m_factory(std::move(factory)) {
  m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT(m_fd >= 0);
  const int on = 1;
  ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  const int bound = ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  ASSERT(bound == 0);
  ::listen(m_fd, 8);
  socklen_t len = sizeof(addr);
  ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
  m_port = ntohs(addr.sin_port);
  m_acceptThread = std::thread([this] { AcceptLoop(); });
}

CMsgPeerListener::~CMsgPeerListener() {
  m_stop = true;
  m_acceptThread.join();
  for (Conn* conn : m_conns) {
    ::shutdown(conn->fd, SHUT_RDWR);
    conn->reader.join();
    ::close(conn->fd);
    if (conn->peer)
      MsgPeerDestroy(conn->peer);
    delete conn;
  }
  ::close(m_fd);
}

void CMsgPeerListener::Write(void* ctx, const u8* data, u32 bytes) {
  const int fd = static_cast<Conn*>(ctx)->fd;
  while (bytes) {
    const ssize_t n = ::send(fd, data, bytes, MSG_NOSIGNAL);
    if (n <= 0)
      return;
    data += n;
    bytes -= static_cast<u32>(n);
  }
}

void CMsgPeerListener::AcceptLoop() {
  pollfd pfd{m_fd, POLLIN, 0};
  while (!m_stop) {
    if (::poll(&pfd, 1, 50) <= 0)
      continue;
    const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
      continue;
    Conn* conn = new Conn;
    conn->fd = fd;
    conn->stop = &m_stop;
    conn->peer = m_factory(&CMsgPeerListener::Write, conn);
    if (!conn->peer) {
      ::close(fd);
      delete conn;
      continue;
    }
    conn->reader = std::thread(&CMsgPeerListener::ReadLoop, conn);
    m_conns.push_back(conn);
  }
}

void CMsgPeerListener::ReadLoop(Conn* conn) {
  u8 buffer[SOCKET_READ_BYTES];
  for (;;) {
    const ssize_t n = ::recv(conn->fd, buffer, sizeof(buffer), 0);
    if (n <= 0)
      return;
    const int healthy = MsgPeerReceive(conn->peer, buffer, static_cast<u32>(n));
    MsgPeerFlush(conn->peer);
    if (!healthy) {
      ::shutdown(conn->fd, SHUT_RDWR);
      return;
    }
  }
}
