// The trade client over a real channel-0 connection: a trade opened by the
// partner and answered, offers of items and gold through their results,
// the one pending request, the partner's offer bounded, the trade ending.
#include "game/trade/cli/tradecli.h"

#include "base/rtl/propctx.h"
#include "engine/frame/frame.h"
#include "game/trade/cli/tradeint.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/gamemsgtest_util.h"
#include "net/gamemsg/trademsg.h"
#include "tools/testing/qvtest.h"

namespace {

using Log = std::vector<std::vector<u32>>;
Log s_ui;
MsgConn* s_conn = nullptr;

u32 Proc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 id = hdr->msgId;
  std::vector<u32> row{id};
  if (id == UI_MSG_TRADE_ITEM_ADDED || id == UI_MSG_TRADE_OPENED) {
    u32 w[2];
    std::memcpy(w, msg, 8);
    row.insert(row.end(), w, w + 2);
  } else if (id == UI_MSG_TRADE_ITEM_REMOVED || id == UI_MSG_TRADE_STATUS) {
    u32 w;
    std::memcpy(&w, msg, 4);
    row.push_back(w);
  } else if (id < UI_MSG_TRADE_ENDED_BY_RESULT || id > UI_MSG_TRADE_DONE) {
    return FrameCallBaseProc(hdr, msg, param);
  }
  s_ui.push_back(row);
  return 0;
}

class TradeCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(m_context);
    FrameInitialize(640, 480);
    const u32 frame = FrameCreate(0, 0, 0, &Proc, nullptr, nullptr);
    for (u32 id : {UI_MSG_TRADE_ITEM_ADDED, UI_MSG_TRADE_ITEM_REMOVED})
      FrameRegisterMessage(frame, id);
    for (u32 id = UI_MSG_TRADE_ENDED_BY_RESULT; id <= UI_MSG_TRADE_DONE; ++id)
      FrameRegisterMessage(frame, id);
    GameMsgTest::RegisterGameConnRows();
    TradeCliInitialize();
    TradeCliReset();
    m_link.Open();
    s_conn = m_link.Conn();
    ITradeSetConnProc([] { return s_conn; });
    s_ui.clear();
  }
  void TearDown() override {
    ITradeSetConnProc(nullptr);
    m_link.Close();
    TradeCliReset();
    MsgChannelUnregister(GAMEMSG_CHANNEL, 0);
    FrameShutdown();
    PropContextSet(nullptr);
    PropContextDestroy(m_context);
  }
  template <typename T>
  void Rx(const T& m) {
    ASSERT_EQ(m_link.Send(m), 1);
  }
  PropContext* m_context = nullptr;
  GameMsgTest::Link m_link{TradeMsgRows()};
};

TEST_F(TradeCliTest, TradeOfGoldAndAnItem) {
  EXPECT_TRUE(TradeCliCancel());  // no trade: nothing sent, done
  Rx(GameMsgWord{TRADEMSG_OPENED_BY_PARTNER, 4});
  Rx(GameMsgWord{TRADEMSG_PARTNER_GOLD, 100});
  Rx(GameMsgTwoWords{TRADEMSG_PARTNER_ITEM, 55, 1});
  EXPECT_TRUE(TradeCliOfferGold(100));
  EXPECT_FALSE(TradeCliAddItem(9, 1));  // one request at a time
  Rx(GameMsgWord{TRADEMSG_RESULT, 0});
  EXPECT_FALSE(TradeCliOfferGold(50));  // gold offered already
  EXPECT_TRUE(TradeCliAddItem(9, 1));
  Rx(GameMsgWord{TRADEMSG_RESULT, 3});  // a notice: still pending
  EXPECT_TRUE(TradeCliIsRequestPending());
  EXPECT_FALSE(TradeCliAccept());
  Rx(GameMsgWord{TRADEMSG_RESULT, 0});
  EXPECT_FALSE(TradeCliAccept());  // not submitted yet
  EXPECT_TRUE(TradeCliSubmitOffer());
  Rx(GameMsgWord{TRADEMSG_RESULT, 0});
  EXPECT_TRUE(TradeCliAccept());
  Rx(GameMsgWord{TRADEMSG_RESULT, 0});
  u32 gold = 0, count = 0;
  const TradeItem* items = nullptr;
  TradeCliGetOwnOffer(&gold, &count, &items);
  EXPECT_EQ(gold, 100u);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(items[0].item, 9u);
  Rx(GameMsgEmpty{TRADEMSG_CLOSED});
  EXPECT_FALSE(TradeCliIsOpen());
  EXPECT_EQ(s_ui, (Log{{UI_MSG_TRADE_OPENED, 1, 4},
                       {UI_MSG_TRADE_PARTNER_GOLD},
                       {UI_MSG_TRADE_DONE},
                       {UI_MSG_TRADE_RESULT_NOTICE},
                       {UI_MSG_TRADE_ITEM_ADDED, 9, 0},
                       {UI_MSG_TRADE_DONE},
                       {UI_MSG_TRADE_DONE},
                       {UI_MSG_TRADE_DONE},
                       {UI_MSG_TRADE_ITEM_REMOVED, 9},
                       {UI_MSG_TRADE_CLOSED}}));
  EXPECT_EQ(m_link.Sent(), (Log{{TRADEMSG_SEND_ANSWER, 4},
                                {TRADEMSG_SEND_GOLD, 100},
                                {TRADEMSG_SEND_ADD_ITEM, 9, 1},
                                {TRADEMSG_SEND_SUBMIT},
                                {TRADEMSG_SEND_ACCEPT}}));
}

TEST_F(TradeCliTest, RefusalsAndRemovals) {
  Rx(GameMsgWord{TRADEMSG_OPENED, 2});
  EXPECT_FALSE(TradeCliRemoveItem(9));  // not offered
  EXPECT_TRUE(TradeCliOfferGold(10));
  Rx(GameMsgWord{TRADEMSG_RESULT, 1});  // refused: gold may be offered again
  EXPECT_TRUE(TradeCliOfferGold(20));
  Rx(GameMsgWord{TRADEMSG_RESULT, 0});
  EXPECT_TRUE(TradeCliAddItem(9, 2));
  Rx(GameMsgWord{TRADEMSG_RESULT, 0});
  EXPECT_TRUE(TradeCliRemoveItem(9));
  Rx(GameMsgWord{TRADEMSG_RESULT, 0});
  u32 gold = 0, count = 0;
  const TradeItem* items = nullptr;
  TradeCliGetOwnOffer(&gold, &count, &items);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(gold, 20u);
}

TEST_F(TradeCliTest, HostileRows) {
  Rx(GameMsgWord{TRADEMSG_RESULT, 0});  // no trade open: ignored
  Rx(GameMsgWord{TRADEMSG_OPENED, 2});
  for (u32 i = 0; i < 100; ++i)
    Rx(GameMsgTwoWords{TRADEMSG_PARTNER_ITEM, i, 1});
  u32 gold = 0, count = 0;
  const TradeItem* items = nullptr;
  TradeCliGetPartnerOffer(&gold, &count, &items);
  EXPECT_EQ(count, TRADE_PARTNER_ITEMS_MAX);
  Rx(GameMsgWord{TRADEMSG_RESULT, 200});
  Rx(GameMsgTwoWords{TRADEMSG_STATUS, 5, 1});  // logged, announced all the same
  EXPECT_EQ(s_ui.back(), (std::vector<u32>{UI_MSG_TRADE_STATUS, 1}));
}

TEST(TradePartnerName, ComparesTheStoredName) {
  PropContext* context = PropContextCreate(PROP_FLAG_INTERACTIVE);
  PropContextSet(context);
  EXPECT_FALSE(TradeCliIsPartnerName(u"Ada"));
  TradeCliSetPartnerName(u"Ada");
  EXPECT_TRUE(TradeCliIsPartnerName(u"Ada"));
  EXPECT_FALSE(TradeCliIsPartnerName(nullptr));
  TradeCliSetPartnerName(nullptr);
  EXPECT_FALSE(TradeCliIsPartnerName(u"Ada"));
  PropContextSet(nullptr);
  PropContextDestroy(context);
}

}  // namespace
