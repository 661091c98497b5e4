// Test support: the item client over a real channel-0 connection
// (GameMsgTest::Link with the game connection's and the item rows), a frame that records every item UI message with its
// words, and an agent view that records the calls the client makes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/rtl/propctx.h"
#include "game/agent/agent.h"
#include "game/agent/agentint.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "game/download/download.h"
#include "game/item/cli/itemint.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/gcauthmsg.h"
#include "net/gamemsg/gamemsgtest_util.h"
#include "net/gamemsg/itemmsg.h"
#include "net/msg/msgconn.h"
#include "net/msg/msgutil.h"
#include "net/msg/peer/msgpeer.h"

namespace ItemTest {

inline std::vector<std::string> s_avCalls;
inline std::vector<std::vector<u32>> s_ui;  // id, then the payload words
inline MsgConn* s_conn = nullptr;

// Payload words of each item UI message.
inline u32 Words(u32 id) {
  switch (id) {
    case UI_MSG_ITEM_355: case UI_MSG_ITEM_356: case UI_MSG_ITEM_357:
    case UI_MSG_ITEM_362: case UI_MSG_ITEM_363: return 0;
    case UI_MSG_ITEM_309: case UI_MSG_ITEM_TRADER_LIST: case UI_MSG_ITEM_346:
    case UI_MSG_ITEM_ADDED: case UI_MSG_ITEM_REMOVED: case UI_MSG_ITEM_PVP_TEMPLATE:
    case UI_MSG_ITEM_ADDED_REMOVED: case UI_MSG_ITEM_358: case UI_MSG_ITEM_CHANGED:
    case UI_MSG_ITEM_FILES_READY: case UI_MSG_ITEM_364: case UI_MSG_ITEM_PICKED_UP: return 1;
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
    DownloadEnable(false);

    GameMsgTest::RegisterGameConnRows();
    AgentInitialize();
    ItemCliInitialize();
    ItemCliReset();
    CharCliSetAvDriver(&RecordingDriver());

    m_link.Open();
    m_conn = m_link.Conn();
    ASSERT_NE(m_conn, nullptr);
    s_conn = m_conn;
    IItemSetConnProc([] { return s_conn; });
  }
  void TearDown() override {
    IItemSetConnProc(nullptr);
    CharCliSetAvDriver(nullptr);
    AgentDestroyAll(0);
    ItemCliShutdown();
    AgentShutdown();
    m_link.Close();
    m_conn = nullptr;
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
    return m_link.Send(msg);
  }

  // What the client sent since the last look, as decoded struct words.
  std::vector<std::vector<u32>> Sent() { return m_link.Sent(); }

  PropContext* m_context = nullptr;
  GameMsgTest::Link m_link{ItemMsgRows()};
  MsgConn* m_conn = nullptr;  // the link's client connection while it is open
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

// The item client and its agents on a channel-0 link of their own, for
// tests outside the item client whose controls show real items. Close undoes
// Open and does nothing when it did not run.
struct LinkedClient {
  GameMsgTest::Link link{ItemMsgRows()};
  bool open = false;

  // `beforeLink`, when given, registers more rows (another client's) once
  // the item client is reset and before the link holds the channel.
  void Open(const std::function<void()>& beforeLink = nullptr) {
    IAgentWorldReset();
    DownloadEnable(false);
    GameMsgTest::RegisterGameConnRows();
    AgentInitialize();
    ItemCliInitialize();
    ItemCliReset();
    if (beforeLink)
      beforeLink();
    CharCliSetAvDriver(&RecordingDriver());
    link.Open();
    s_conn = link.Conn();
    IItemSetConnProc([] { return s_conn; });
    open = true;
  }
  void Close() {
    if (!open)
      return;
    IItemSetConnProc(nullptr);
    CharCliSetAvDriver(nullptr);
    AgentDestroyAll(0);
    ItemCliShutdown();
    AgentShutdown();
    link.Close();
    s_conn = nullptr;
    MsgChannelUnregister(GAMEMSG_CHANNEL, 0);
    IAgentWorldReset();
    DownloadEnable(true);
    open = false;
  }
};

}  // namespace ItemTest
