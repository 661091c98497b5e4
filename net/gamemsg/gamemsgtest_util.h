// Test support for modules with rows on channel 0: a client MsgConn wired
// to an in-memory server peer, both over the channel as registered at the
// time of Open (the game connection's rows plus whatever the test's module
// registered). The server sends rows with Send; what the client sent comes
// back decoded, as struct words from Sent or as struct images from Images.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "net/cli/gcauthmsg.h"
#include "net/gamemsg/gamemsg.h"
#include "net/msg/msgconn.h"
#include "net/msg/msgutil.h"
#include "net/msg/peer/msgpeer.h"

namespace GameMsgTest {

// Registers the game connection's own rows first, as the network client does.
inline void RegisterGameConnRows() {
  MsgChannelUnregister(GAMEMSG_CHANNEL, 0);
  u32 sendCount = 0, recvCount = 0;
  const GcMsgDesc* send = GcGameMsgSendDescs(&sendCount);
  const GcMsgDesc* recv = GcGameMsgRecvDescs(&recvCount);
  GcMsgRegister(GCGAME_CHANNEL, send, sendCount, recv, recvCount,
                [](u32) -> MsgDispatchProc { return [](const void*, void*) { return 1; }; });
}

// A message the client sent, as the server decoded it (its struct image).
struct SentImage {
  u32 id;
  std::vector<u8> image;
  template <typename T>
  T As() const {
    T value{};
    std::memcpy(&value, image.data(), std::min(image.size(), sizeof(T)));
    return value;
  }
};

class Link {
 public:
  // `rows` give the sizes of the client's sent rows.
  explicit Link(GameMsgRows rows) : m_rows{rows} {}
  explicit Link(std::initializer_list<GameMsgRows> rows) : m_rows(rows) {}
  ~Link() { Close(); }

  void Open() {
    u8 seed[20];
    for (u8 i = 0; i < 20; ++i)
      seed[i] = static_cast<u8>(i * 7 + 1);
    u32 blockBytes = 0;
    const u8* block = MsgGetKeyBlock(&blockBytes);
    m_conn = MsgConnCreate(nullptr, GAMEMSG_CHANNEL, [](void*, u32) { return 1; }, blockBytes,
                           block, 20, seed);
    ASSERT_NE(m_conn, nullptr);
    m_peer = MsgPeerCreate(GAMEMSG_CHANNEL, &ToClient, this, &OnPeerMsg, this);
    ASSERT_NE(m_peer, nullptr);
    u8 shared[64], pub[64];
    u32 sharedBytes = 0, pubBytes = 0;
    MsgKeyExchange(blockBytes, block, 20, seed, shared, &sharedBytes, pub, &pubBytes);
    std::vector<u8> key(pubBytes + 2);
    key[0] = MSGCONN_RECORD_KEY;
    key[1] = static_cast<u8>(pubBytes + 2);
    std::memcpy(key.data() + 2, pub, pubBytes);
    ASSERT_EQ(MsgPeerReceive(m_peer, key.data(), u32(key.size())), 1);
    ASSERT_EQ(MsgConnReceive(m_conn, m_toClient.data(), u32(m_toClient.size()), nullptr), 1);
    m_toClient.clear();
    m_conn->send.write = &ToPeer;
    m_conn->send.ctx = this;
  }

  void Close() {
    if (m_peer)
      MsgPeerDestroy(m_peer);
    if (m_conn)
      MsgConnDestroy(m_conn, 0, 0);
    m_peer = nullptr;
    m_conn = nullptr;
  }

  MsgConn* Conn() const { return m_conn; }

  template <typename T>
  int Send(const T& msg) {
    MsgPeerSend(m_peer, sizeof(msg), &msg);
    MsgPeerFlush(m_peer);
    const int ok = MsgConnReceive(m_conn, m_toClient.data(), u32(m_toClient.size()), nullptr);
    m_toClient.clear();
    return ok;
  }

  // The client's rows since the last look, as the server decoded them.
  std::vector<SentImage> Images() {
    MsgConnFlush(m_conn);
    if (!m_toPeer.empty()) {
      EXPECT_EQ(MsgPeerReceive(m_peer, m_toPeer.data(), u32(m_toPeer.size())), 1);
    }
    m_toPeer.clear();
    std::vector<SentImage> out;
    out.swap(m_sent);
    return out;
  }
  // The same, as struct words (the image's whole words).
  std::vector<std::vector<u32>> Sent() {
    std::vector<std::vector<u32>> out;
    for (const SentImage& sent : Images()) {
      std::vector<u32> words(sent.image.size() / 4);
      std::memcpy(words.data(), sent.image.data(), words.size() * 4);
      out.push_back(std::move(words));
    }
    return out;
  }

 private:
  static void ToPeer(void* ctx, const u8* data, u32 bytes) {
    auto* v = &static_cast<Link*>(ctx)->m_toPeer;
    v->insert(v->end(), data, data + bytes);
  }
  static void ToClient(void* ctx, const u8* data, u32 bytes) {
    auto* v = &static_cast<Link*>(ctx)->m_toClient;
    v->insert(v->end(), data, data + bytes);
  }
  static int OnPeerMsg(void* param, const void* msg) {
    auto* self = static_cast<Link*>(param);
    u32 id;
    std::memcpy(&id, msg, 4);
    u32 bytes = 4;
    for (const GameMsgRows& rows : self->m_rows)
      for (u32 i = 0; i < rows.sendCount; ++i)
        if (rows.send[i].id == id)
          bytes = rows.send[i].bytes;
    const u8* p = static_cast<const u8*>(msg);
    self->m_sent.push_back({id, std::vector<u8>(p, p + bytes)});
    return 1;
  }

  std::vector<GameMsgRows> m_rows;
  MsgConn* m_conn = nullptr;
  MsgPeer* m_peer = nullptr;
  std::vector<u8> m_toPeer, m_toClient;
  std::vector<SentImage> m_sent;
};

}  // namespace GameMsgTest
