// Test support: the item client over a real channel-0 connection (a client
// MsgConn with the game connection's and the item rows, wired to an
// in-memory server peer that sends the real rows and decodes what the
// client sends), a frame that records every item UI message with its
// words, and an agent view that records the calls the client makes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/propctx.h"
#include "engine/agent/agent.h"
#include "engine/agent/agentint.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "game/download/download.h"
#include "game/item/cli/itemint.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/gcauthmsg.h"
#include "net/gamemsg/itemmsg.h"
#include "net/msg/msgconn.h"
#include "net/msg/msgutil.h"
#include "net/msg/peer/msgpeer.h"

namespace ItemTest {

inline std::vector<std::string> s_avCalls;
inline std::vector<std::vector<u32>> s_ui;  // id, then the payload words
inline std::vector<std::vector<u32>> s_sent;  // struct images the server decoded
inline MsgConn* s_conn = nullptr;

// Payload words of each item UI message.
inline u32 Words(u32 id) {
  switch (id) {
    case UI_MSG_ITEM_355: case UI_MSG_ITEM_356: case UI_MSG_ITEM_357:
    case UI_MSG_ITEM_362: case UI_MSG_ITEM_363: return 0;
    case UI_MSG_ITEM_309: case UI_MSG_ITEM_TRADER_LIST: case UI_MSG_ITEM_346:
    case UI_MSG_ITEM_ADDED: case UI_MSG_ITEM_REMOVED: case UI_MSG_ITEM_PVP_TEMPLATE:
    case UI_MSG_ITEM_ADDED_REMOVED: case UI_MSG_ITEM_358: case UI_MSG_ITEM_CHANGED:
    case UI_MSG_ITEM_FILES_READY: case UI_MSG_ITEM_364: return 1;
    case UI_MSG_ITEM_BAG_COMPACTED: case UI_MSG_ITEM_BAG_DETACHED:
    case UI_MSG_ITEM_WEAPON_SET_SELECTED: case UI_MSG_ITEM_VALUE_NOTICE:
    case UI_MSG_ITEM_WEAPON_SET_CHANGED: case UI_MSG_ITEM_GOLD_CARRIED:
    case UI_MSG_ITEM_GOLD_STORED: case UI_MSG_ITEM_310: case UI_MSG_ITEM_360: return 2;
    case UI_MSG_ITEM_BAG_ATTACHED: case UI_MSG_ITEM_BAG_SLOTS_SWAPPED:
    case UI_MSG_ITEM_BAG_RESIZED: case UI_MSG_ITEM_SET_MASK: case UI_MSG_ITEM_UNEQUIPPED:
    case UI_MSG_ITEM_339: return 3;
    case UI_MSG_ITEM_PUT: case UI_MSG_ITEM_EQUIPPED: case UI_MSG_ITEM_TAKEN: return 4;
    default: return 5;
  }
}

inline u32 RecordingFrameProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId >= UI_MSG_ITEM_BAG_ATTACHED && hdr->msgId <= UI_MSG_ITEM_364) {
    std::vector<u32> row{hdr->msgId};
    const u32 n = Words(hdr->msgId);
    for (u32 i = 0; i < n; ++i) {
      u32 w;
      std::memcpy(&w, static_cast<const u8*>(msg) + 4 * i, 4);
      row.push_back(w);
    }
    s_ui.push_back(row);
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

inline std::vector<std::vector<u32>> Ui() {
  std::vector<std::vector<u32>> out;
  out.swap(s_ui);
  return out;
}

inline std::vector<std::string> AvCalls() {
  std::vector<std::string> out;
  out.swap(s_avCalls);
  return out;
}

inline const AvDriver& RecordingDriver() {
  static const AvDriver driver = [] {
    AvDriver d{};
    d.AvItemRefresh = [](u32 a) { s_avCalls.push_back("AvItemRefresh(" + std::to_string(a) + ")"); };
    d.AvItemCreate = [](u32 a, u32 i) {
      s_avCalls.push_back("AvItemCreate(" + std::to_string(a) + ", " + std::to_string(i) + ")");
    };
    d.AvItemDestroy = [](u32 a) { s_avCalls.push_back("AvItemDestroy(" + std::to_string(a) + ")"); };
    d.AvItemSetOwner = [](u32 a, u32 o) {
      s_avCalls.push_back("AvItemSetOwner(" + std::to_string(a) + ", " + std::to_string(o) + ")");
    };
    d.AvItemLinkToChar = [](u32 a, u32 c) {
      s_avCalls.push_back("AvItemLinkToChar(" + std::to_string(a) + ", " + std::to_string(c) + ")");
    };
    d.CompositeOnItemChanged = [](u32 i) {
      s_avCalls.push_back("CompositeOnItemChanged(" + std::to_string(i) + ")");
    };
    return d;
  }();
  return driver;
}

struct Wire {
  std::vector<u8> toPeer, toClient;
  static void ToPeer(void* ctx, const u8* data, u32 bytes) {
    auto* v = &static_cast<Wire*>(ctx)->toPeer;
    v->insert(v->end(), data, data + bytes);
  }
  static void ToClient(void* ctx, const u8* data, u32 bytes) {
    auto* v = &static_cast<Wire*>(ctx)->toClient;
    v->insert(v->end(), data, data + bytes);
  }
};

inline u32 SendRowBytes(u32 id) {
  const GameMsgRows rows = ItemMsgRows();
  for (u32 i = 0; i < rows.sendCount; ++i)
    if (rows.send[i].id == id)
      return rows.send[i].bytes;
  return 4;
}

inline u32 RecvRowBytes(u32 id) {
  const GameMsgRows rows = ItemMsgRows();
  for (u32 i = 0; i < rows.recvCount; ++i)
    if (rows.recv[i].id == id)
      return rows.recv[i].bytes;
  return 0;
}

class ItemClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(m_context);
    IAgentWorldReset();
    FrameInitialize(1024, 768);
    m_frame = FrameCreate(0, 0, 0, &RecordingFrameProc, nullptr, nullptr);
    for (u32 id = UI_MSG_ITEM_BAG_ATTACHED; id <= UI_MSG_ITEM_364; ++id)
      FrameRegisterMessage(m_frame, id);
    s_ui.clear();
    s_avCalls.clear();
    s_sent.clear();
    DownloadEnable(false);

    MsgChannelUnregister(GAMEMSG_CHANNEL, 0);
    u32 sendCount = 0, recvCount = 0;
    const GcMsgDesc* send = GcGameMsgSendDescs(&sendCount);
    const GcMsgDesc* recv = GcGameMsgRecvDescs(&recvCount);
    GcMsgRegister(GCGAME_CHANNEL, send, sendCount, recv, recvCount,
                  [](u32) -> MsgDispatchProc { return [](const void*, void*) { return 1; }; });
    AgentInitialize();
    ItemCliInitialize();
    ItemCliReset();
    CharCliSetAvDriver(&RecordingDriver());

    u8 seed[20];
    for (u8 i = 0; i < 20; ++i)
      seed[i] = static_cast<u8>(i * 7 + 1);
    u32 blockBytes = 0;
    const u8* block = MsgGetKeyBlock(&blockBytes);
    m_conn = MsgConnCreate(nullptr, GAMEMSG_CHANNEL, [](void*, u32) { return 1; }, blockBytes,
                           block, 20, seed);
    ASSERT_NE(m_conn, nullptr);
    m_peer = MsgPeerCreate(
        GAMEMSG_CHANNEL, Wire::ToClient, &m_wire,
        [](void*, const void* msg) {
          u32 id;
          std::memcpy(&id, msg, 4);
          const u32 bytes = SendRowBytes(id);
          std::vector<u32> words(bytes / 4);
          std::memcpy(words.data(), msg, bytes / 4 * 4);
          s_sent.push_back(words);
          return 1;
        },
        this);
    ASSERT_NE(m_peer, nullptr);
    u8 shared[64], pub[64];
    u32 sharedBytes = 0, pubBytes = 0;
    MsgKeyExchange(blockBytes, block, 20, seed, shared, &sharedBytes, pub, &pubBytes);
    std::vector<u8> key(pubBytes + 2);
    key[0] = MSGCONN_RECORD_KEY;
    key[1] = static_cast<u8>(pubBytes + 2);
    std::memcpy(key.data() + 2, pub, pubBytes);
    ASSERT_EQ(MsgPeerReceive(m_peer, key.data(), u32(key.size())), 1);
    ASSERT_EQ(MsgConnReceive(m_conn, m_wire.toClient.data(), u32(m_wire.toClient.size()), nullptr),
              1);
    m_wire.toClient.clear();
    m_conn->send.write = Wire::ToPeer;
    m_conn->send.ctx = &m_wire;
    s_conn = m_conn;
    IItemSetConnProc([] { return s_conn; });
  }
  void TearDown() override {
    IItemSetConnProc(nullptr);
    CharCliSetAvDriver(nullptr);
    AgentDestroyAll(0);
    ItemCliShutdown();
    AgentShutdown();
    if (m_peer)
      MsgPeerDestroy(m_peer);
    if (m_conn)
      MsgConnDestroy(m_conn, 0, 0);
    MsgChannelUnregister(GAMEMSG_CHANNEL, 0);
    FrameShutdown();
    IAgentWorldReset();
    DownloadEnable(true);
    PropContextSet(nullptr);
    PropContextDestroy(m_context);
  }

  // The server sends a row; 1 while the connection stays up.
  template <typename T>
  int Send(const T& msg) {
    MsgPeerSend(m_peer, sizeof(msg), &msg);
    MsgPeerFlush(m_peer);
    const int ok =
        MsgConnReceive(m_conn, m_wire.toClient.data(), u32(m_wire.toClient.size()), nullptr);
    m_wire.toClient.clear();
    return ok;
  }

  // What the client sent since the last look, as decoded struct words.
  std::vector<std::vector<u32>> Sent() {
    MsgConnFlush(m_conn);
    if (!m_wire.toPeer.empty())
      EXPECT_EQ(MsgPeerReceive(m_peer, m_wire.toPeer.data(), u32(m_wire.toPeer.size())), 1);
    m_wire.toPeer.clear();
    std::vector<std::vector<u32>> out;
    out.swap(s_sent);
    return out;
  }

  PropContext* m_context = nullptr;
  Wire m_wire;
  MsgConn* m_conn = nullptr;
  MsgPeer* m_peer = nullptr;
  u32 m_frame = 0;
};

// Rows the tests send.
inline ItemMsgGeneral General(u32 item, u32 type, u32 flags = 0, u32 value = 0) {
  return {ITEMMSG_GENERAL, item, 1000 + item, type, 0, 0, 0, 0, flags, value};
}

inline ItemMsgDetails Details(u32 item, std::initializer_list<u32> codes, u32 quantity = 1,
                              u32 defId = 77) {
  ItemMsgDetails m{};
  m.id = ITEMMSG_DETAILS;
  m.item = item;
  m.defId = defId;
  m.quantity = quantity;
  const std::u16string name = TextEncode(24);  // a coded base name
  std::memcpy(m.baseName, name.data(), name.size() * 2);
  for (u32 c : codes)
    m.codes[m.codeCount++] = c;
  return m;
}

}  // namespace ItemTest
