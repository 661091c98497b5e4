// Test and fuzz support for the game service: a raw game client built from
// the message layer and the shared rows (the 64-byte hello, the key
// exchange, messages encoded by the send rows and decoded by the receive
// rows), and a small world on disk for the services to serve (a content
// archive with the mission, skill and skill-energy tables and scenes, and
// a store with accounts, characters and tickets).
//
// Everything runs in the test's thread: the client's socket is
// non-blocking and the caller turns the server's loop (CSrvLoop::Turn)
// between the client's sends and reads.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/rtl/exe/archsync.h"
#include "game/const/schema/consttables.h"
#include "net/cli/gcauthmsg.h"
#include "net/gamemsg/gamemsg.h"
#include "net/msg/msgchannel.h"
#include "net/msg/msgcodec.h"
#include "net/msg/msgconn.h"
#include "net/msg/msgutil.h"
#include "tools/constwrite/constwrite.h"
#include "tools/server/srvdb.h"
#include "tools/server/srvscene.h"

// Every game row of channel 0 by id, as the client sees them.
struct SrvTestRow {
  const u32* cmds = nullptr;
  u32 count = 0;
  u32 bytes = 0;
};

inline const std::map<u32, SrvTestRow>& SrvTestRows(bool send) {
  static std::map<u32, SrvTestRow> rows[2];
  std::map<u32, SrvTestRow>& r = rows[send ? 1 : 0];
  if (r.empty()) {
    for (const GameMsgRows& m : {AgentMsgRows(), CharMsgRows(), MissionMsgRows(), CineMsgRows(),
                                 GadgetMsgRows(), CommMsgRows(), ItemMsgRows(), AccountMsgRows(),
                                 PartyMsgRows(), TradeMsgRows(), GuildMsgRows()}) {
      const GameMsgDesc* d = send ? m.send : m.recv;
      const u32 n = send ? m.sendCount : m.recvCount;
      for (u32 i = 0; i < n; ++i)
        r[d[i].id] = {d[i].cmds, d[i].count, d[i].bytes};
    }
    u32 n = 0;
    const GcMsgDesc* d = send ? GcGameMsgSendDescs(&n) : GcGameMsgRecvDescs(&n);
    for (u32 i = 0; i < n; ++i)
      r[d[i].id] = {d[i].cmds, d[i].count,
                    MsgDescGetBytes(d[i].cmds, d[i].count,
                                    send ? MSG_FIELD_BYTES_SMALL : MSG_FIELD_BYTES_LARGE)};
  }
  return r;
}

// The login service's rows (channel 3) by id, as the client sees them.
inline const std::map<u32, SrvTestRow>& SrvTestLoginRows(bool send) {
  static std::map<u32, SrvTestRow> rows[2];
  std::map<u32, SrvTestRow>& r = rows[send ? 1 : 0];
  if (r.empty()) {
    u32 n = 0;
    const GcMsgDesc* d = send ? GcAuthMsgSendDescs(&n) : GcAuthMsgRecvDescs(&n);
    for (u32 i = 0; i < n; ++i)
      r[d[i].id] = {d[i].cmds, d[i].count,
                    MsgDescGetBytes(d[i].cmds, d[i].count,
                                    send ? MSG_FIELD_BYTES_SMALL : MSG_FIELD_BYTES_LARGE)};
  }
  return r;
}

// One received message: its id and struct image.
struct SrvTestMsg {
  u32 id = 0;
  std::vector<u8> bytes;
  template <class T>
  T As() const {
    T m{};
    std::memcpy(&m, bytes.data(), std::min(sizeof(T), bytes.size()));
    return m;
  }
};

class CSrvTestClient : public CMsgParseHost {
 public:
  CSrvTestClient() = default;
  ~CSrvTestClient() override { Close(); }
  CSrvTestClient(const CSrvTestClient&) = delete;
  CSrvTestClient& operator=(const CSrvTestClient&) = delete;

  // Connects and sends the hello and the key record; the key exchange ends
  // in a later Pump.
  bool Connect(std::uint16_t port, const GcMsgGameHello& hello) {
    return ConnectWith(port, &hello, sizeof(hello));
  }
  // The same on the login service (channel 3 and its rows).
  bool ConnectLogin(std::uint16_t port) {
    u8 hello[GCAUTH_HELLO_BYTES];
    GcAuthMsgBuildHello(1, hello);
    m_login = true;
    return ConnectWith(port, hello, sizeof(hello));
  }
  bool ConnectWith(std::uint16_t port, const void* hello, std::size_t helloBytes) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
      return false;
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    u32 blockBytes = 0;
    const u8* block = MsgGetKeyBlock(&blockBytes);
    const u8 seed[MSG_KEY_MATERIAL_BYTES] = {9, 8, 7, 6};
    u8 pub[MSG_KEY_NUMBER_BYTES];
    u32 pubBytes = 0;
    MsgKeyExchange(blockBytes, block, sizeof(seed), seed, m_shared, &m_sharedBytes, pub, &pubBytes);
    std::vector<u8> out(helloBytes);
    std::memcpy(out.data(), hello, helloBytes);
    out.push_back(MSGCONN_RECORD_KEY);
    out.push_back(static_cast<u8>(pubBytes + 2));
    out.insert(out.end(), pub, pub + pubBytes);
    Write(out.data(), out.size());
    return true;
  }

  bool Ready() const { return m_ready; }
  bool Closed() const { return m_closed; }
  u32 Refused() const { return m_refused; }

  // Sends a message by its send row (a struct image, id first).
  template <class T>
  void Send(const T& msg) {
    SendBytes(&msg, sizeof(T));
  }
  void SendBytes(const void* msg, u32 bytes) {
    if (!m_ready || m_closed)
      return;
    u32 id;
    std::memcpy(&id, msg, 4);
    const auto& rows = m_login ? SrvTestLoginRows(true) : SrvTestRows(true);
    auto it = rows.find(id);
    if (it == rows.end())
      return;
    MsgEncodeStruct(&m_send, it->second.cmds, it->second.count, id | MSG_WIRE_ID_CLIENT, msg,
                    bytes);
    MsgSendBufFlush(&m_send);
  }
  // Raw bytes after the key exchange, enciphered as the client would.
  void SendRawPlain(std::vector<u8> plain) {
    MsgCipherProcess(&m_send.cipher, static_cast<u32>(plain.size()), plain.data(), plain.data());
    Write(plain.data(), plain.size());
  }

  // Reads what arrived (never blocks).
  void Pump() {
    if (m_fd < 0 || m_closed)
      return;
    u8 buffer[8192];
    for (;;) {
      const ssize_t n = ::recv(m_fd, buffer, sizeof(buffer), MSG_DONTWAIT);
      if (n == 0) {
        m_closed = true;
        return;
      }
      if (n < 0)
        return;
      m_in.insert(m_in.end(), buffer, buffer + n);
      Consume();
    }
  }

  // The messages received so far, and taking them.
  const std::vector<SrvTestMsg>& Msgs() const { return m_msgs; }
  std::vector<SrvTestMsg> Take() {
    std::vector<SrvTestMsg> out;
    out.swap(m_msgs);
    return out;
  }
  std::vector<u32> Ids() const {
    std::vector<u32> ids;
    for (const SrvTestMsg& m : m_msgs)
      ids.push_back(m.id);
    return ids;
  }
  // The last message of an id, or null.
  const SrvTestMsg* Last(u32 id) const {
    for (auto it = m_msgs.rbegin(); it != m_msgs.rend(); ++it)
      if (it->id == id)
        return &*it;
    return nullptr;
  }
  std::size_t Count(u32 id) const {
    std::size_t n = 0;
    for (const SrvTestMsg& m : m_msgs)
      n += m.id == id;
    return n;
  }

  void Close() {
    if (m_fd >= 0)
      ::close(m_fd);
    m_fd = -1;
  }

  // CMsgParseHost
  bool Find(u32 wireId, const u32** cmds, u32* count, const void** row) override {
    const auto& rows = m_login ? SrvTestLoginRows(false) : SrvTestRows(false);
    auto it = rows.find(wireId);
    if (it == rows.end())
      return false;
    *cmds = it->second.cmds;
    *count = it->second.count;
    *row = &it->second;
    return true;
  }
  int Dispatch(const void* row, const void* msg, void*) override {
    const auto* r = static_cast<const SrvTestRow*>(row);
    SrvTestMsg m;
    std::memcpy(&m.id, msg, 4);
    const u8* p = static_cast<const u8*>(msg);
    m.bytes.assign(p, p + r->bytes);
    m_msgs.push_back(std::move(m));
    return 1;
  }

 private:
  void Write(const u8* data, std::size_t bytes) {
    std::size_t done = 0;
    while (done < bytes) {
      const ssize_t n = ::send(m_fd, data + done, bytes - done, MSG_NOSIGNAL);
      if (n <= 0)
        return;
      done += static_cast<std::size_t>(n);
    }
  }
  static void WriteProc(void* ctx, const u8* data, u32 bytes) {
    static_cast<CSrvTestClient*>(ctx)->Write(data, bytes);
  }
  void Consume() {
    if (!m_ready) {
      if (m_in.size() < 2 || m_in.size() < m_in[1])
        return;
      if (m_in[0] == MSGCONN_RECORD_ERROR && m_in[1] >= MSGCONN_ERROR_RECORD_MIN_BYTES) {
        std::memcpy(&m_refused, m_in.data() + 2, 4);
        m_in.clear();
        return;
      }
      if (m_in[0] != MSGCONN_RECORD_SEED || m_in[1] != MSGCONN_SEED_RECORD_BYTES)
        return;
      u8 key[MSG_KEY_MATERIAL_BYTES];
      MsgMakeConnKey(m_shared, m_sharedBytes, m_in.data() + 2, key);
      MsgSendBufInit(&m_send, &WriteProc, this);
      MsgCipherInit(&m_send.cipher, sizeof(key), key);
      m_recvCipher = m_send.cipher;
      m_recvStruct.assign(MSG_MAX_BUFFER_SIZE, 0);
      MsgParserInit(&m_parser, m_recvStruct.data(), MSG_MAX_BUFFER_SIZE, "test client");
      m_in.erase(m_in.begin(), m_in.begin() + MSGCONN_SEED_RECORD_BYTES);
      m_ready = true;
    }
    if (m_in.empty())
      return;
    std::vector<u8> bytes;
    bytes.swap(m_in);
    if (!MsgParserRunEnciphered(&m_parser, &m_recvCipher, this, bytes.data(),
                                bytes.data() + bytes.size(), nullptr))
      m_closed = true;
  }

  int m_fd = -1;
  bool m_ready = false;
  bool m_login = false;  // talks to the login service
  bool m_closed = false;
  u32 m_refused = 0;
  u8 m_shared[MSG_KEY_NUMBER_BYTES] = {};
  u32 m_sharedBytes = 0;
  std::vector<u8> m_in;
  MsgSendBuf m_send{};
  MsgCipher m_recvCipher{};
  MsgParser m_parser{};
  std::vector<u8> m_recvStruct;
  std::vector<SrvTestMsg> m_msgs;
};

// ---- the world ----

inline std::vector<u8> SrvTestTable(const char* name, const std::string& tsv) {
  const ConstTableSchema* schema = ConstTableFindSchema(name);
  ConstWriteTable table;
  std::string error;
  if (!schema || !ConstWriteParse(*schema, tsv, name, &table, &error))
    return {};
  return ConstWriteBytes(table);
}

// Writes an archive of files by id (each id its own file).
inline bool SrvTestWriteArchive(const std::string& path,
                                const std::map<u32, std::vector<u8>>& files) {
  CArchiveFileDevice device;
  if (device.Open(path.c_str(), true, SYS_CREATE_NEW))
    return false;
  CArchiveSync sync;
  ArchiveOpenStatus status;
  if (!sync.Open(&device, true, nullptr, &status))
    return false;
  for (const auto& [id, data] : files) {
    sync.WriteData(id, 0, data.data(), static_cast<u32>(data.size()), false);
    sync.Pump();
  }
  sync.Close();
  return !sync.IoFailed() && device.Sync();
}

inline std::vector<u8> SrvTestBytes(const std::string& text) {
  return std::vector<u8>(text.begin(), text.end());
}

// A character summary naming a profession (version 6, no items).
inline std::vector<u8> SrvTestSummary(u32 profession) {
  std::vector<u8> b(37, 0);
  b[0] = 6;
  const u32 appearance = profession << 20;
  std::memcpy(b.data() + 2, &appearance, 4);
  return b;
}
