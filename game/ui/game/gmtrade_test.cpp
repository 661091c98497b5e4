// The trade window over the real trade, item and character clients inside
// the network client against the scripted game server: what each click
// and each answer sends (the trade rows' words as the server receives
// them), the states it passes, the withdrawals that take several requests
// in turn, the lines it writes to the chat, and the partner's changes.
#include "game/ui/game/gmtrade.h"

#include "engine/controls/ctlbtn.h"
#include "engine/dialog/dlgmsg.h"
#include "game/comm/commcli.h"
#include "game/trade/cli/tradecli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmctltest_util.h"
#include "game/ui/game/gmgoldedit.h"
#include "game/ui/game/gmtradecart.h"
#include "net/gamemsg/trademsg.h"

namespace gmtrade_test {

using namespace gmctltest;

constexpr u32 PARTNER = 2;
constexpr u32 PARTNER_AGENT = 40;
constexpr u32 SWORD = 61, SHIELD = 62, BOW = 63;
constexpr u32 PARTNER_ITEM = 70;
constexpr u32 FLAG_VALUABLE = 0x40000000;

std::vector<std::pair<u32, std::u16string>>& ChatLines() {
  static std::vector<std::pair<u32, std::u16string>> s_lines;
  return s_lines;
}
std::vector<u32>& PlayedSounds() {
  static std::vector<u32> s_sounds;
  return s_sounds;
}

u32 ParentProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_CHAT_TEXT) {
    const auto* m = static_cast<const UiMsgChatText*>(msg);
    ChatLines().push_back({m->commType, m->text ? m->text : u""});
    return 0;
  }
  return RecordingParentProc(hdr, msg, param);
}

class GmTradeTest : public GmCtlTest {
 protected:
  void InitializeModules() override {
    GmCtlTest::InitializeModules();
    TradeCliInitialize();
    TradeCliReset();
  }
  void ShutdownModules() override {
    TradeCliReset();
    GmCtlTest::ShutdownModules();
  }
  void SetUp() override {
    GmCtlTest::SetUp();
    if (HasFatalFailure())
      return;
    EnterWithInventory();
    AddPlayer(PARTNER, PARTNER_AGENT, u"Wren Hale");
    Item(SWORD, 1, BACKPACK, 0);
    Item(SHIELD, 1, BACKPACK, 1);
    Item(BOW, 1, BACKPACK, 2);
    ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_ADD, PLAYER, 500}), 1);
    m_parent = FrameCreate(0, 0, 50, &ParentProc, nullptr, nullptr);
    FrameRegisterMessage(m_parent, UI_MSG_CHAT_TEXT);
    GmTradeSetSoundProc([](u32 file) { PlayedSounds().push_back(file); });
    ChatLines().clear();
    PlayedSounds().clear();
    TakeNotices();
    Sent();
  }
  void TearDown() override {
    GmTradeSetSoundProc(nullptr);
    GmCtlTest::TearDown();
  }

  // The trade opened by the server and its window, with or without the
  // prompt.
  u32 Open(bool prompt) {
    EXPECT_EQ(Send(GameMsgWord{prompt ? TRADEMSG_OPENED_BY_PARTNER : TRADEMSG_OPENED, PARTNER}), 1);
    GmTradeCreate create = {prompt ? 1u : 0u, PARTNER};
    m_window = FrameCreate(m_parent, 0x20, 53, &GmTradeProc, &create, u"DlgTrade");
    FrameAddClass(m_window, &UiCtlDlgProc, 0x41);
    FrameLayoutPass();
    Sent();
    return m_window;
  }
  u32 Child(u32 id) const { return FrameGetChild(m_window, id); }
  void Click(u32 id) { FrameNotify(Child(id), CTLBTN_NOTIFY_CLICK, 0, 0); }
  // What the trade rows the window sent carried: {id, words...}.
  std::vector<std::vector<u32>> TradeSent() {
    std::vector<std::vector<u32>> out;
    for (const std::vector<u32>& w : SentWords())
      if (!w.empty() && w[0] <= TRADEMSG_SEND_SUBMIT)
        out.push_back(w);
    return out;
  }
  void Result(u32 result) { ASSERT_EQ(Send(GameMsgWord{TRADEMSG_RESULT, result}), 1); }
  // The player's cart reports an item put in, as its drop does.
  void PutIn(u32 item) {
    u32 words[2] = {item, 1};
    FrameNotify(Child(GM_TRADE_CHILD_CART_PLAYER), GM_TRADE_CART_NOTIFY_ADDED, item,
                reinterpret_cast<unsigned_ptr>(words));
  }
  void TakeOut(u32 item) {
    u32 words[2] = {item, 1};
    FrameNotify(Child(GM_TRADE_CHILD_CART_PLAYER), GM_TRADE_CART_NOTIFY_REMOVED, item,
                reinterpret_cast<unsigned_ptr>(words));
  }
  void SetGold(u32 amount) {
    const u32 edit = Child(GM_TRADE_CHILD_GOLD_EDIT_PLAYER);
    FrameSendMessage(edit, GM_GOLD_EDIT_MSG_SET_VALUE, FrameMsgValue(amount), nullptr);
    FrameNotify(edit, GM_GOLD_EDIT_NOTIFY_VALUE, amount, 0);
  }
  // Composing to OFFERED with `gold`, the items put in first.
  void Offer(std::initializer_list<u32> items, u32 gold) {
    for (u32 item : items) {
      PutIn(item);
      Result(0);
    }
    SetGold(gold);
    Click(GM_TRADE_CHILD_BTN_MODIFY);
    Result(0);
    Sent();
    ASSERT_EQ(GmTradeGetState(m_window), GM_TRADE_STATE_OFFERED);
  }
  // The partner submits an offer of the items (whole first) and gold.
  void PartnerOffers(u32 gold, std::initializer_list<u32> items, u32 flags = 0) {
    for (u32 item : items) {
      ASSERT_EQ(Send(ItemMsgGeneral{ITEMMSG_GENERAL, item, 1000 + item, ITEM_TYPE_PLAIN, 0, 0, 0, 0,
                                    flags, 0}),
                1);
      ItemMsgDetails d{};
      d.id = ITEMMSG_DETAILS;
      d.item = item;
      d.defId = 77;
      d.quantity = 1;
      const std::u16string name = TextEncode(25);
      std::memcpy(d.baseName, name.data(), name.size() * 2);
      ASSERT_EQ(Send(d), 1);
      ASSERT_EQ(Send(GameMsgTwoWords{TRADEMSG_PARTNER_ITEM, item, 1}), 1);
    }
    ASSERT_EQ(Send(GameMsgWord{TRADEMSG_PARTNER_GOLD, gold}), 1);
  }
  bool Enabled(u32 id) { return FrameIsEnabled(Child(id)); }

  u32 m_parent = 0;
  u32 m_window = 0;
};

TEST_F(GmTradeTest, DeclineSendsTheCancelAndClosesOnTheServersAnswer) {
  Open(true);
  EXPECT_EQ(GmTradeGetState(m_window), GM_TRADE_STATE_NONE);
  u32 open = 7;
  FrameSendMessage(m_window, GM_TRADE_MSG_IS_OFFER_OPEN, nullptr, &open);
  EXPECT_EQ(open, 0u);
  Click(GM_TRADE_CHILD_BTN_DECLINE);
  EXPECT_EQ(TradeSent(), (std::vector<std::vector<u32>>{{TRADEMSG_SEND_CANCEL}}));
  ASSERT_TRUE(FrameIsValid(m_window)) << "the window waits for the server";
  EXPECT_FALSE(Enabled(GM_TRADE_CHILD_BTN_VIEW));
  EXPECT_FALSE(Enabled(GM_TRADE_CHILD_BTN_DECLINE));
  Result(0);
  EXPECT_FALSE(FrameIsValid(m_window));
  ASSERT_EQ(ChatLines().size(), 1u);
  EXPECT_EQ(ChatLines()[0].first, 10u);
  EXPECT_EQ(ChatLines()[0].second, std::u16string(TextEncode(GM_TRADE_TEXT_CANCELLED)));
  EXPECT_EQ(PlayedSounds(), std::vector<u32>{GM_TRADE_SOUND_CANCELLED});
  EXPECT_TRUE(TakeNotices().empty()) << "a prompt never told the view it opened an offer";
}

TEST_F(GmTradeTest, ViewOpensTheOfferAndTellsTheView) {
  Open(true);
  FrameSendMessage(m_window, GM_TRADE_MSG_VIEW, nullptr, nullptr);
  EXPECT_EQ(GmTradeGetState(m_window), GM_TRADE_STATE_COMPOSING);
  EXPECT_EQ(Child(GM_TRADE_CHILD_BTN_VIEW), 0u);
  EXPECT_NE(Child(GM_TRADE_CHILD_CART_PLAYER), 0u);
  const std::vector<Notice> notices = TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].id, 7u);
  EXPECT_TRUE(TradeCliIsPartnerName(CharCliPlayerGetSecondName(PARTNER)));
  u32 partner = 0;
  FrameSendMessage(m_window, GM_TRADE_MSG_GET_PARTNER, nullptr, &partner);
  EXPECT_EQ(partner, PARTNER);
}

TEST_F(GmTradeTest, LoweringTheGoldWhenOfferedRetractsThenDropsTheEntry) {
  Open(false);
  Offer({}, 300);
  SetGold(200);
  EXPECT_EQ(TradeSent(), (std::vector<std::vector<u32>>{{TRADEMSG_SEND_RETRACT_GOLD}}));
  EXPECT_EQ(GmTradeGetTransaction(m_window), GM_TRADE_TRANSACT_RETRACT);
  Result(0);
  EXPECT_EQ(GmTradeGetState(m_window), GM_TRADE_STATE_COMPOSING);
  EXPECT_EQ(GmTradeGetRevokeQueueSize(m_window), 0u);
  EXPECT_TRUE(TradeSent().empty()) << "a lower amount while composing needs no request";
  EXPECT_TRUE(Enabled(GM_TRADE_CHILD_GOLD_EDIT_PLAYER));
  // The lowered amount goes out with the next offer.
  Click(GM_TRADE_CHILD_BTN_MODIFY);
  EXPECT_EQ(TradeSent(), (std::vector<std::vector<u32>>{{TRADEMSG_SEND_GOLD, 200}}));
}

TEST_F(GmTradeTest, TakingAnItemOutWhenAcceptedReopensThenRemovesIt) {
  Open(false);
  Offer({SWORD}, 100);
  PartnerOffers(50, {});
  Click(GM_TRADE_CHILD_BTN_ACCEPT);
  EXPECT_EQ(TradeSent(), (std::vector<std::vector<u32>>{{TRADEMSG_SEND_SUBMIT}}));
  Result(0);
  ASSERT_EQ(GmTradeGetState(m_window), GM_TRADE_STATE_ACCEPTED);
  TakeOut(SWORD);
  EXPECT_EQ(TradeSent(), (std::vector<std::vector<u32>>{{TRADEMSG_SEND_ACCEPT}}));
  Result(0);
  EXPECT_EQ(GmTradeGetState(m_window), GM_TRADE_STATE_COMPOSING);
  EXPECT_EQ(TradeSent(), (std::vector<std::vector<u32>>{{TRADEMSG_SEND_REMOVE_ITEM, SWORD, 1}}));
  EXPECT_FALSE(Enabled(GM_TRADE_CHILD_BTN_MODIFY)) << "the withdrawal is still under way";
  Result(0);
  EXPECT_EQ(GmTradeGetRevokeQueueSize(m_window), 0u);
  EXPECT_TRUE(Enabled(GM_TRADE_CHILD_BTN_MODIFY));
  EXPECT_TRUE(Enabled(GM_TRADE_CHILD_GOLD_EDIT_PLAYER));
}

TEST_F(GmTradeTest, TwoRemovalsWhileComposingGoOneAfterTheOther) {
  Open(false);
  for (u32 item : {SWORD, SHIELD}) {
    PutIn(item);
    Result(0);
  }
  Sent();
  TakeOut(SWORD);
  TakeOut(SHIELD);
  EXPECT_EQ(TradeSent(), (std::vector<std::vector<u32>>{{TRADEMSG_SEND_REMOVE_ITEM, SWORD, 1}}));
  EXPECT_EQ(GmTradeGetRevokeQueueSize(m_window), 2u);
  Result(0);
  EXPECT_EQ(TradeSent(), (std::vector<std::vector<u32>>{{TRADEMSG_SEND_REMOVE_ITEM, SHIELD, 1}}));
  Result(0);
  EXPECT_TRUE(TradeSent().empty());
  EXPECT_EQ(GmTradeGetRevokeQueueSize(m_window), 0u);
  EXPECT_TRUE(Enabled(GM_TRADE_CHILD_BTN_MODIFY));
}

TEST_F(GmTradeTest, APartnerChangeAfterAcceptingFallsBackAndClosesTheConfirmation) {
  Open(false);
  Offer({}, 100);
  PartnerOffers(50, {PARTNER_ITEM}, FLAG_VALUABLE);
  Click(GM_TRADE_CHILD_BTN_ACCEPT);
  ASSERT_NE(Child(GM_TRADE_CHILD_CONFIRM), 0u) << "a valuable item asks first";
  EXPECT_TRUE(TradeSent().empty());
  // The partner changes the offer while the question is open: the question
  // was about the old offer.
  ASSERT_EQ(Send(GameMsgEmpty{TRADEMSG_PARTNER_RESET}), 1);
  EXPECT_EQ(Child(GM_TRADE_CHILD_CONFIRM), 0u);
  EXPECT_FALSE(Enabled(GM_TRADE_CHILD_BTN_ACCEPT));
  EXPECT_EQ(GmTradeGetPartnerFlags(m_window), GM_TRADE_PARTNER_MODIFIED);
  // Submitted again, accepted, then changed once more.
  PartnerOffers(60, {});
  EXPECT_TRUE(FrameIsShown(Child(GM_TRADE_CHILD_TXT_WARN_MODIFIED)));
  Click(GM_TRADE_CHILD_BTN_ACCEPT);
  Result(0);
  ASSERT_EQ(GmTradeGetState(m_window), GM_TRADE_STATE_ACCEPTED);
  ASSERT_EQ(Send(GameMsgEmpty{TRADEMSG_PARTNER_WITHDRAWN}), 1);
  EXPECT_EQ(GmTradeGetState(m_window), GM_TRADE_STATE_OFFERED);
  EXPECT_FALSE(Enabled(GM_TRADE_CHILD_BTN_ACCEPT)) << "until the partner submits again";
  EXPECT_TRUE(FrameIsShown(Child(GM_TRADE_CHILD_TXT_PARTNER_MODIFYING)));
  EXPECT_FALSE(FrameIsShown(Child(GM_TRADE_CHILD_CART_PARTNER)));
}

TEST_F(GmTradeTest, TheConfirmationsYesAcceptsAndItsNoDoesNothing) {
  Open(false);
  Offer({}, 100);
  PartnerOffers(0, {PARTNER_ITEM}, FLAG_VALUABLE);
  Click(GM_TRADE_CHILD_BTN_ACCEPT);
  FrameNotify(Child(GM_TRADE_CHILD_CONFIRM), DLG_MSG_NOTIFY_BTN_4, 0, 0);
  EXPECT_TRUE(TradeSent().empty());
  if (const u32 confirm = Child(GM_TRADE_CHILD_CONFIRM))
    FrameDestroy(confirm);
  Click(GM_TRADE_CHILD_BTN_ACCEPT);
  FrameNotify(Child(GM_TRADE_CHILD_CONFIRM), DLG_MSG_NOTIFY_BTN_6, 0, 0);
  EXPECT_EQ(TradeSent(), (std::vector<std::vector<u32>>{{TRADEMSG_SEND_SUBMIT}}));
}

TEST_F(GmTradeTest, OrdinaryItemsAcceptWithoutADialog) {
  Open(false);
  Offer({}, 100);
  PartnerOffers(50, {PARTNER_ITEM});
  EXPECT_TRUE(Enabled(GM_TRADE_CHILD_BTN_ACCEPT));
  Click(GM_TRADE_CHILD_BTN_ACCEPT);
  EXPECT_EQ(Child(GM_TRADE_CHILD_CONFIRM), 0u);
  EXPECT_EQ(TradeSent(), (std::vector<std::vector<u32>>{{TRADEMSG_SEND_SUBMIT}}));
}

TEST_F(GmTradeTest, ACompletedTradeWithOneEmptySideWritesOneLine) {
  struct Case {
    const char* what;
    u32 ownGold;
    u32 partnerGold;
    bool partnerItem;
    u32 lines;
  };
  const Case cases[] = {
      {"the player gave nothing", 0, 50, false, 1},
      {"the partner gave nothing", 100, 0, false, 1},
      {"both gave", 100, 50, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(false);
    Offer({}, c.ownGold);
    if (c.partnerItem)
      PartnerOffers(c.partnerGold, {PARTNER_ITEM});
    else
      PartnerOffers(c.partnerGold, {});
    ChatLines().clear();
    PlayedSounds().clear();
    TakeNotices();
    ASSERT_EQ(Send(GameMsgEmpty{TRADEMSG_CLOSED}), 1);
    EXPECT_FALSE(FrameIsValid(m_window));
    EXPECT_EQ(ChatLines().size(), c.lines);
    EXPECT_EQ(PlayedSounds(), std::vector<u32>{GM_TRADE_SOUND_COMPLETED});
    const std::vector<Notice> notices = TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].id, 6u);
  }
}

TEST_F(GmTradeTest, FrozenWithQueuedRemovalsLeavesTheWindowUsable) {
  Open(false);
  for (u32 item : {SWORD, SHIELD, BOW}) {
    PutIn(item);
    Result(0);
  }
  Sent();
  TakeOut(SWORD);
  TakeOut(SHIELD);
  TakeOut(BOW);
  ASSERT_EQ(GmTradeGetRevokeQueueSize(m_window), 3u);
  // The server freezes the trade while the first removal is under way.
  Result(3);
  EXPECT_EQ(GmTradeGetState(m_window), GM_TRADE_STATE_FROZEN);
  EXPECT_EQ(GmTradeGetRevokeQueueSize(m_window), 0u);
  Result(0);
  EXPECT_TRUE(TradeSent() ==
              (std::vector<std::vector<u32>>{{TRADEMSG_SEND_REMOVE_ITEM, SWORD, 1}}))
      << "nothing more is sent";
  EXPECT_EQ(GmTradeGetTransaction(m_window), GM_TRADE_TRANSACT_NONE);
  EXPECT_TRUE(Enabled(GM_TRADE_CHILD_BTN_CANCEL));
  EXPECT_TRUE(Enabled(GM_TRADE_CHILD_BTN_MODIFY));
  // Frozen with nothing under way: the controls come back at once.
  FrameDestroy(m_window);
  Open(false);
  Result(3);
  EXPECT_TRUE(Enabled(GM_TRADE_CHILD_BTN_CANCEL));
  EXPECT_FALSE(Enabled(GM_TRADE_CHILD_GOLD_EDIT_PLAYER));
}

TEST_F(GmTradeTest, ARequestTheTradeClientRefusesIsLoggedAndFails) {
  Open(false);
  // An item the offer does not hold leaves the cart: the client refuses
  // the removal, the entry is dropped and the window stays usable.
  TakeOut(BOW);
  EXPECT_TRUE(TradeSent().empty());
  EXPECT_EQ(GmTradeGetRevokeQueueSize(m_window), 0u);
  EXPECT_EQ(GmTradeGetTransaction(m_window), GM_TRADE_TRANSACT_NONE);
  EXPECT_TRUE(Enabled(GM_TRADE_CHILD_BTN_MODIFY));
  // A request the server refuses leaves the state as it was.
  Click(GM_TRADE_CHILD_BTN_MODIFY);
  Result(1);
  EXPECT_EQ(GmTradeGetState(m_window), GM_TRADE_STATE_COMPOSING);
  EXPECT_TRUE(Enabled(GM_TRADE_CHILD_BTN_MODIFY));
  // Clicks while a request is pending are ignored; an item put in then is
  // taken back at once.
  Click(GM_TRADE_CHILD_BTN_MODIFY);
  Sent();
  Click(GM_TRADE_CHILD_BTN_MODIFY);
  PutIn(SWORD);
  EXPECT_TRUE(TradeSent().empty());
}

TEST_F(GmTradeTest, ClosingAskedWhilePendingIsVetoedWithoutSending) {
  Open(false);
  Click(GM_TRADE_CHILD_BTN_MODIFY);
  Sent();
  Click(GM_TRADE_CHILD_BTN_CANCEL);
  EXPECT_TRUE(TradeSent().empty());
  EXPECT_TRUE(FrameIsValid(m_window));
  Result(0);
  Click(GM_TRADE_CHILD_BTN_CANCEL);
  EXPECT_EQ(TradeSent(), (std::vector<std::vector<u32>>{{TRADEMSG_SEND_CANCEL}}));
  // The server cancels the trade itself.
  Result(2);
  EXPECT_FALSE(FrameIsValid(m_window));
  EXPECT_EQ(TakeNotices().size(), 1u);
}

TEST_F(GmTradeTest, ThePartnersComposingCountShowsUntilItSubmits) {
  Open(false);
  ASSERT_EQ(Send(GameMsgTwoWords{TRADEMSG_STATUS, 0, 3}), 1);
  const u32 status = Child(GM_TRADE_CHILD_TXT_PARTNER_MODIFYING);
  EXPECT_TRUE(FrameIsShown(status));
  EXPECT_EQ(StoredText(status),
            std::u16string(TextEncodeParams(GM_TRADE_TEXT_COMPOSING, TEXT_PARAM_CODED1,
                                            CharCliPlayerGetName(PARTNER), TEXT_PARAM_NUM1, 3u)));
  PartnerOffers(10, {});
  EXPECT_FALSE(FrameIsShown(status));
  EXPECT_TRUE(FrameIsShown(Child(GM_TRADE_CHILD_CART_PARTNER)));
}

}  // namespace gmtrade_test
