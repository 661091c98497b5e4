// Golden pictures of the trade window over the content's words, art and
// forms on the headless software device (testdata/, QV_GPU_WRITE_GOLDEN=1
// rewrites them), with the item, character and trade clients on channel-0
// links: the prompt, the offer view while composing (the partner still
// choosing), and the own offer submitted while the partner re-submitted a
// changed offer (the warning over the partner's cart).
#include "game/char/charcli.h"
#include "game/item/cli/itemtest_util.h"
#include "game/trade/cli/tradecli.h"
#include "game/trade/cli/tradeint.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmgoldedit.h"
#include "game/ui/game/gmgoldentest_util.h"
#include "game/ui/game/gmtrade.h"
#include "game/ui/game/gmtradecart.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/trademsg.h"

namespace gmtrade_golden {

constexpr u32 PLAYER = 10;
constexpr u32 PARTNER = 2;
constexpr u32 BACKPACK = 1;
// The kit's name texts: sword, shield, jerkin, iron ingots.
constexpr u32 NAMES[4] = {30101, 30102, 30103, 30106};

MsgConn* s_tradeConn = nullptr;

class GmTradeGoldenTest : public gmgoldentest::GmGoldenTest {
 protected:
  void SetUp() override {
    GmGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    // The trade client's rows too are registered before the links hold
    // the channel.
    OpenWithCharClient(m_items, [] {
      TradeCliInitialize();
      TradeCliReset();
    });
    m_trade.Open();
    s_tradeConn = m_trade.Conn();
    ITradeSetConnProc([] { return s_tradeConn; });
    ASSERT_EQ(m_link.Send(GameMsgTwoWords{ITEMMSG_INVENTORY_CREATE, PLAYER, 0}), 1);
    ASSERT_EQ(m_link.Send(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, PLAYER, ITEM_BAG_BASIC, 0, BACKPACK,
                                           20, 0}),
              1);
    for (u32 i = 0; i < 8; ++i) {
      const u32 item = 60 + i;
      ASSERT_EQ(m_link.Send(ItemTest::General(item, 2)), 1);
      ItemMsgDetails details = ItemTest::Details(item, {}, i % 4 == 3 ? 12 : 1);
      std::memset(details.baseName, 0, sizeof details.baseName);
      const std::u16string name = TextEncode(NAMES[i % 4]);
      std::memcpy(details.baseName, name.data(), name.size() * 2);
      ASSERT_EQ(m_link.Send(details), 1);
      if (i < 4) {
        ASSERT_EQ(m_link.Send(ItemMsgAgentItemBag{ITEMMSG_PUT, PLAYER, item, BACKPACK, i}), 1);
      }
    }
    ASSERT_EQ(m_link.Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_ADD, PLAYER, 2345}), 1);
    CharMsgPlayer p{};
    p.id = CHARMSG_PLAYER;
    p.player = PARTNER;
    p.agent = 40;
    const std::u16string name = u"Wren Hale";
    std::memcpy(p.name, name.data(), name.size() * 2);
    std::memcpy(p.secondName, name.data(), name.size() * 2);
    ASSERT_EQ(m_link.Send(p), 1);
  }
  void TearDown() override {
    if (m_items.open) {
      ITradeSetConnProc(nullptr);
      TradeCliReset();
      m_trade.Close();
      CharCliShutdown();
    }
    m_items.Close();
    GmGoldenTest::TearDown();
  }
  u32 Window(bool prompt, float w, float h) {
    EXPECT_EQ(m_trade.Send(GameMsgWord{prompt ? TRADEMSG_OPENED_BY_PARTNER : TRADEMSG_OPENED,
                                       PARTNER}),
              1);
    GmTradeCreate create = {prompt ? 1u : 0u, PARTNER};
    const u32 window = FrameCreate(root, 0x20, 90, &GmTradeProc, &create, u"DlgTrade");
    if (window) {
      FrameAddClass(window, &UiCtlDlgProc, 0x41);
      Place(window, 40, 40, w, h);
    }
    return window;
  }
  ItemTest::LinkedClient m_items;
  GameMsgTest::Link& m_link = m_items.link;
  GameMsgTest::Link m_trade{TradeMsgRows()};
};

TEST_F(GmTradeGoldenTest, Prompt) {
  if (IsSkipped())
    return;
  const u32 window = Window(true, 360, 110);
  ASSERT_TRUE(window);
  ExpectFrame(window, "trade_prompt");
}

TEST_F(GmTradeGoldenTest, Composing) {
  if (IsSkipped())
    return;
  const u32 window = Window(false, 420, 330);
  ASSERT_TRUE(window);
  ASSERT_EQ(m_trade.Send(GameMsgTwoWords{TRADEMSG_STATUS, 0, 2}), 1);
  const u32 cart = FrameGetChild(window, GM_TRADE_CHILD_CART_PLAYER);
  for (u32 item : {60u, 63u}) {
    const u32 words[2] = {item, item == 63 ? 12u : 1u};
    FrameSendMessage(cart, GM_TRADE_CART_MSG_ADD, const_cast<u32*>(words), nullptr);
  }
  FrameSendMessage(FrameGetChild(window, GM_TRADE_CHILD_GOLD_EDIT_PLAYER),
                   GM_GOLD_EDIT_MSG_SET_VALUE, FrameMsgValue(1500), nullptr);
  ExpectFrame(window, "trade_composing");
}

TEST_F(GmTradeGoldenTest, OfferedWithTheWarning) {
  if (IsSkipped())
    return;
  const u32 window = Window(false, 420, 330);
  ASSERT_TRUE(window);
  const u32 cart = FrameGetChild(window, GM_TRADE_CHILD_CART_PLAYER);
  const u32 own[2] = {61, 1};
  FrameSendMessage(cart, GM_TRADE_CART_MSG_ADD, const_cast<u32*>(own), nullptr);
  FrameSendMessage(FrameGetChild(window, GM_TRADE_CHILD_GOLD_EDIT_PLAYER),
                   GM_GOLD_EDIT_MSG_SET_VALUE, FrameMsgValue(250), nullptr);
  FrameNotify(FrameGetChild(window, GM_TRADE_CHILD_BTN_MODIFY), 6, 0, 0);
  ASSERT_EQ(m_trade.Send(GameMsgWord{TRADEMSG_RESULT, 0}), 1);
  ASSERT_EQ(GmTradeGetState(window), GM_TRADE_STATE_OFFERED);
  // The partner submits, changes its offer and submits it again.
  auto partnerOffers = [&](std::initializer_list<u32> items, u32 gold) {
    for (u32 item : items)
      ASSERT_EQ(m_trade.Send(GameMsgTwoWords{TRADEMSG_PARTNER_ITEM, item, item == 67 ? 12u : 1u}), 1);
    ASSERT_EQ(m_trade.Send(GameMsgWord{TRADEMSG_PARTNER_GOLD, gold}), 1);
  };
  partnerOffers({64}, 1200);
  ASSERT_EQ(m_trade.Send(GameMsgEmpty{TRADEMSG_PARTNER_RESET}), 1);
  partnerOffers({64, 65, 67}, 1000);
  ASSERT_EQ(GmTradeGetPartnerFlags(window), GM_TRADE_PARTNER_SUBMITTED | GM_TRADE_PARTNER_MODIFIED);
  ExpectFrame(window, "trade_offered_warning");
}

}  // namespace gmtrade_golden
