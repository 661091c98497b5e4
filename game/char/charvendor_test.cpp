// Dialogues and vendors over the real rows: a dialogue in pieces with its
// buttons, the joined text and the emptied buffer, the services an offer
// announces, stock and quotes, results, refused rows and the bounds.
#include "game/char/chartest_util.h"
#include "tools/testing/qvtest.h"

namespace charvendor_test {

namespace {

using namespace CharTest;

constexpr u32 NPC = 21;

CharMsgDialog Dialog(u32 op, const std::u16string& coded, u32 type = 0, u32 value = 0,
                     u32 extra = 0, u32 agent = NPC) {
  CharMsgDialog m{};
  m.id = CHARMSG_DIALOG;
  m.op = op;
  m.agent = agent;
  m.buttonType = type;
  m.value = value;
  m.extra = extra;
  Put(m.text, coded);
  return m;
}

CharMsgVendorOffer Offer(u32 service, u32 isNew, std::vector<u32> words = {}, u32 agent = NPC) {
  CharMsgVendorOffer m{};
  m.id = CHARMSG_VENDOR_OFFER;
  m.service = service;
  m.agent = agent;
  m.price = 100 * service;
  m.isNew = isNew;
  m.a = 7;
  m.b = 8;
  Put(m.text, Literal(u"Wares"));
  m.count = u32(words.size());
  for (size_t i = 0; i < words.size(); ++i)
    m.word[i] = words[i];
  return m;
}

CharMsgVendorStock Stock(u32 service, u32 quote, std::vector<CharMsgStockItem> items) {
  CharMsgVendorStock m{};
  m.id = CHARMSG_VENDOR_STOCK;
  m.service = service;
  m.quote = quote;
  m.count = u32(items.size());
  for (size_t i = 0; i < items.size(); ++i)
    m.item[i] = items[i];
  return m;
}

std::vector<u32> Ids(const std::vector<UiMsg>& msgs) {
  std::vector<u32> ids;
  for (const UiMsg& m : msgs)
    ids.push_back(m.id);
  return ids;
}

using CharVendorTest = CharClientTest;

TEST_F(CharVendorTest, DialogueJoinsItsPiecesAndEmptiesTheBuffer) {
  // The longest label c(128) carries: 127 units of coded text.
  const std::u16string label = Literal(std::u16string(127 - Literal(u"").size(), u'k'));
  ASSERT_EQ(label.size(), 127u);
  const std::u16string pieces[] = {Literal(u"Well met. "), Literal(u"The wolves "),
                                   Literal(u"are back.")};
  for (const std::u16string& piece : pieces)
    ASSERT_EQ(Send(Dialog(0, piece)), 1);
  ASSERT_EQ(Send(Dialog(1, label, 3, 1, 5)), 1);
  ASSERT_EQ(Send(Dialog(1, Literal(u"Decline"), 3, 2, 6)), 1);
  ASSERT_EQ(Send(Dialog(2, u"")), 1);
  const std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(Ids(msgs), (std::vector<u32>{0x100000a1, 0x100000a1, 0x100000a4}));
  // The payloads point into the client while the broadcast runs; the
  // recorded copies hold the words.
  const UiMsgDialogButton first = msgs[0].As<UiMsgDialogButton>();
  EXPECT_EQ(first.type, 3u);
  EXPECT_EQ(first.value, 1u);
  EXPECT_EQ(first.extra, 5u);
  EXPECT_EQ(msgs[1].As<UiMsgDialogButton>().value, 2u);
  const UiMsgDialog dialog = msgs[2].As<UiMsgDialog>();
  EXPECT_EQ(dialog.kind, 1u);
  EXPECT_EQ(dialog.agent, NPC);
}

// The texts the broadcasts carry, read while they run.
struct Seen {
  static inline std::vector<std::u16string> texts;
  static u32 Proc(const FrameMsgHeader* hdr, void* msg, void* param) {
    if (hdr->msgId == UI_MSG_NPC_DIALOG)
      texts.push_back(static_cast<const UiMsgDialog*>(msg)->text);
    else if (hdr->msgId == UI_MSG_NPC_DIALOG_BUTTON)
      texts.push_back(static_cast<const UiMsgDialogButton*>(msg)->label);
    else if (hdr->msgId == UI_MSG_VENDOR_TRANSACTION)
      texts.push_back(static_cast<const VnTransaction*>(msg)->text);
    return FrameCallBaseProc(hdr, msg, param);
  }
};

class CharVendorTextTest : public CharClientTest {
 protected:
  void SetUp() override {
    CharClientTest::SetUp();
    const u32 frame = FrameCreate(0, 0, 0, &Seen::Proc, nullptr, nullptr);
    for (u32 id : {UI_MSG_NPC_DIALOG, UI_MSG_NPC_DIALOG_BUTTON, UI_MSG_VENDOR_TRANSACTION})
      FrameRegisterMessage(frame, id);
    Seen::texts.clear();
  }
};

TEST_F(CharVendorTextTest, TheDialogueTextIsThePiecesJoinedAndALabelKeepsItsUnits) {
  const std::u16string label = Literal(std::u16string(127 - Literal(u"").size(), u'k'));
  ASSERT_EQ(label.size(), 127u);
  ASSERT_EQ(Send(Dialog(0, Literal(u"One "))), 1);
  ASSERT_EQ(Send(Dialog(0, Literal(u"two "))), 1);
  ASSERT_EQ(Send(Dialog(0, Literal(u"three"))), 1);
  ASSERT_EQ(Send(Dialog(1, label, 0, 1)), 1);
  ASSERT_EQ(Send(Dialog(2, u"")), 1);
  TextBuffer joined;
  for (const char16_t* piece : {u"One ", u"two ", u"three"})
    TextConcatCoded(&joined, Literal(piece).c_str());
  ASSERT_EQ(Seen::texts.size(), 2u);
  EXPECT_EQ(Seen::texts[0], label);
  EXPECT_EQ(Seen::texts[1], std::u16string(joined.Ptr()));
  EXPECT_TRUE(TextValidateCoded(Seen::texts[1].c_str()));
  // The buffer was emptied: the next show carries the empty text.
  ASSERT_EQ(Send(Dialog(2, u"")), 1);
  ASSERT_EQ(Seen::texts.size(), 3u);
  EXPECT_EQ(Seen::texts[2], u"");
}

TEST_F(CharVendorTextTest, TheDialogueTextKeepsItsBound) {
  const std::u16string piece = Literal(std::u16string(100, u'p'));
  for (u32 i = 0; i < 20; ++i)
    ASSERT_EQ(Send(Dialog(0, piece)), 1);
  ASSERT_EQ(Send(Dialog(2, u"")), 1);
  ASSERT_EQ(Seen::texts.size(), 1u);
  EXPECT_LT(Seen::texts[0].size(), size_t(CHAR_DIALOG_CHARS));
  EXPECT_GT(Seen::texts[0].size(), size_t(CHAR_DIALOG_CHARS) - piece.size() - 2);
  EXPECT_TRUE(TextValidateCoded(Seen::texts[0].c_str()));
}

TEST_F(CharVendorTextTest, AnOfferCarriesItsText) {
  ASSERT_EQ(Send(Offer(1, 1)), 1);
  ASSERT_EQ(Seen::texts.size(), 1u);
  EXPECT_EQ(Seen::texts[0], Literal(u"Wares"));
}

TEST_F(CharVendorTest, OffersAnnounceOneTransactionPerService) {
  ASSERT_EQ(Send(Offer(1, 1)), 1);
  ASSERT_EQ(Send(Offer(11, 0)), 1);
  std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(Ids(msgs), (std::vector<u32>{0x100000b3, 0x100000b3}));
  const VnTransaction buy = msgs[0].As<VnTransaction>();
  EXPECT_EQ(buy.service, 1u);
  EXPECT_EQ(buy.agent, NPC);
  EXPECT_EQ(buy.price, 100u);
  EXPECT_EQ(buy.isNew, 1u);
  EXPECT_EQ(buy.a, 7u);
  EXPECT_EQ(buy.b, 8u);
  const VnTransaction sell = msgs[1].As<VnTransaction>();
  EXPECT_EQ(sell.service, 11u);
  EXPECT_EQ(sell.isNew, 0u);

  // Another character's offer starts a new conversation.
  ASSERT_EQ(Send(Offer(1, 0, {}, NPC + 1)), 1);
  msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].As<VnTransaction>().isNew, 1u);
}

CharMsgVendorList List(u32 service, u32 count, u32 split = 0) {
  CharMsgVendorList m{};
  m.id = CHARMSG_VENDOR_LIST;
  m.service = service;
  m.word = 9;
  m.split = split;
  m.count = count;
  for (u32 i = 0; i < count; ++i)
    m.words[i] = 100 + i;
  return m;
}

TEST_F(CharVendorTest, AnOfferOfHeroesItemsOrSkillsRaisesNoList) {
  // The lists come by their own row: a second offer would add a second tab.
  for (u32 service : {14u, 15u, 16u}) {
    ASSERT_EQ(Send(Offer(service, 0, {3, 4, 5})), 1);
    EXPECT_EQ(UiIds(), (std::vector<u32>{0x100000b3})) << service;
  }
}

TEST_F(CharVendorTest, VendorListsCarryHeroesItemsAndSkills) {
  // 61 words: two hero offers of 30 words, the last word logged and dropped.
  ASSERT_EQ(Send(List(14, 61)), 1);
  std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(Ids(msgs), (std::vector<u32>{0x100000b5}));
  UiMsgVendorList heroes = msgs[0].As<UiMsgVendorList>();
  EXPECT_EQ(heroes.word, 9u);
  EXPECT_EQ(heroes.count, 2u);

  ASSERT_EQ(Send(List(15, 3)), 1);
  msgs = UiMsgs();
  ASSERT_EQ(Ids(msgs), (std::vector<u32>{0x100000b6}));
  EXPECT_EQ(msgs[0].As<UiMsgVendorList>().word, 15u);
  EXPECT_EQ(msgs[0].As<UiMsgVendorList>().count, 3u);

  struct Case {
    u32 count, split;
    bool raised;
  };
  const Case cases[] = {{5, 2, true}, {5, 0, true}, {5, 5, true}, {5, 6, false}, {0, 0, true}};
  for (const Case& c : cases) {
    ASSERT_EQ(Send(List(16, c.count, c.split)), 1);
    msgs = UiMsgs();
    if (!c.raised) {
      EXPECT_TRUE(msgs.empty()) << c.split << " of " << c.count;
      continue;
    }
    ASSERT_EQ(Ids(msgs), (std::vector<u32>{0x100000b8}));
    const UiMsgVendorSkills skills = msgs[0].As<UiMsgVendorSkills>();
    EXPECT_EQ(skills.service, 16u);
    EXPECT_EQ(skills.unlockedCount, c.split);
    EXPECT_EQ(skills.lockedCount, c.count - c.split);
  }

  // Services without a list (a count past the row's bound never leaves the
  // decoder).
  ASSERT_EQ(Send(List(17, 3)), 1);
  ASSERT_EQ(Send(List(1, 3)), 1);
  EXPECT_TRUE(UiIds().empty());
}

TEST_F(CharVendorTest, OnlyAnUnlockedItemReplacesAnOfferedOne) {
  ASSERT_EQ(Send(GameMsgThreeWords{CHARMSG_VENDOR_REPLACE, 15, 7, 8}), 1);
  std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(Ids(msgs), (std::vector<u32>{0x100000ba}));
  const UiMsgVendorReplaced r = msgs[0].As<UiMsgVendorReplaced>();
  EXPECT_EQ(r.service, 15u);
  EXPECT_EQ(r.oldItem, 7u);
  EXPECT_EQ(r.newItem, 8u);
  ASSERT_EQ(Send(GameMsgThreeWords{CHARMSG_VENDOR_REPLACE, 14, 7, 8}), 1);
  EXPECT_TRUE(UiIds().empty());
}

TEST_F(CharVendorTest, StockQuotesAndResults) {
  ASSERT_EQ(Send(Stock(12, 1, {{0x4001, 250}})), 1);
  std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(Ids(msgs), (std::vector<u32>{0x100000bb}));
  EXPECT_EQ(msgs[0].As<UiMsgAgentWord>().agent, 0x4001u);
  EXPECT_EQ(msgs[0].As<UiMsgAgentWord>().value, 250u);

  ASSERT_EQ(Send(Stock(13, 1, {{1, 10}, {2, 20}})), 1);
  ASSERT_EQ(Send(Stock(12, 0, {{3, 30}})), 1);
  msgs = UiMsgs();
  ASSERT_EQ(Ids(msgs), (std::vector<u32>{0x100000b7, 0x100000b7}));
  const UiMsgVendorStock list = msgs[0].As<UiMsgVendorStock>();
  EXPECT_EQ(list.service, 13u);
  EXPECT_EQ(list.count, 2u);
  EXPECT_EQ(msgs[1].As<UiMsgVendorStock>().count, 1u);

  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_VENDOR_RESULT, 12, 0}), 1);
  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_VENDOR_RESULT, 12, 4}), 1);
  msgs = UiMsgs();
  ASSERT_EQ(Ids(msgs), (std::vector<u32>{0x100000b9, 0x100000b4}));
  EXPECT_EQ(msgs[0].As<UiMsgValue>().value, 12u);
  EXPECT_EQ(msgs[1].As<UiMsgAgentWord>().agent, 12u);
  EXPECT_EQ(msgs[1].As<UiMsgAgentWord>().value, 4u);
}

TEST_F(CharVendorTest, AFeatBoardOfAFeatInTheTable) {
  struct Case {
    u32 agent, feat;
    bool raised;
  };
  for (const Case& c : {Case{0x4001, 12, true}, {0, 1, true}, {0x4001, 13, false},
                        {0x4001, 0xFFFFFFFF, false}}) {
    ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_FEAT_BOARD, c.agent, c.feat}), 1);
    const std::vector<UiMsg> msgs = UiMsgs();
    ASSERT_EQ(msgs.size(), c.raised ? 1u : 0u) << c.feat;
    if (c.raised) {
      EXPECT_EQ(msgs[0].id, UI_MSG_FEAT_BOARD);
      EXPECT_EQ(msgs[0].As<UiMsgAgentWord>().agent, c.agent) << "agent 0 is allowed";
      EXPECT_EQ(msgs[0].As<UiMsgAgentWord>().value, c.feat);
    }
  }
}

TEST_F(CharVendorTest, RefusedRowsRaiseNothing) {
  ASSERT_EQ(Send(Dialog(3, Literal(u"?"))), 1);              // no such operation
  ASSERT_EQ(Send(Dialog(2, u"", 0, 0, 0, 0)), 1);            // show for no agent
  ASSERT_EQ(Send(Dialog(2, u"", 0, 0, 0, 0x10000)), 1);
  ASSERT_EQ(Send(Offer(1, 1, {}, 0)), 1);                     // offer of no agent
  EXPECT_TRUE(UiIds().empty());
  // A button whose label is no coded text keeps an empty label.
  std::u16string bad = u"\x0001\x0001";
  ASSERT_EQ(Send(Dialog(1, bad, 0, 1)), 1);
  EXPECT_EQ(UiIds(), (std::vector<u32>{0x100000a1}));
}

TEST_F(CharVendorTest, AConversationKeepsItsBoundOfServices) {
  ASSERT_EQ(Send(Offer(0, 1)), 1);
  for (u32 service = 1; service < CHAR_VENDOR_SERVICES + 5; ++service)
    ASSERT_EQ(Send(Offer(service, 0)), 1);
  EXPECT_EQ(UiIds().size(), size_t(CHAR_VENDOR_SERVICES));
  // A service already offered is renewed even in a full conversation.
  ASSERT_EQ(Send(Offer(2, 0)), 1);
  EXPECT_EQ(UiIds(), (std::vector<u32>{0x100000b3}));
}

TEST_F(CharVendorTextTest, ResetEndsTheConversationAndTheDialogue) {
  ASSERT_EQ(Send(Dialog(0, Literal(u"Half a sentence"))), 1);
  ASSERT_EQ(Send(Offer(1, 1)), 1);
  CharCliReset();
  UiMsgs();
  Seen::texts.clear();
  // The same character's next offer opens a new conversation, and a show
  // carries nothing of the old dialogue.
  ASSERT_EQ(Send(Offer(1, 0)), 1);
  std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].As<VnTransaction>().isNew, 1u);
  ASSERT_EQ(Send(Dialog(2, u"")), 1);
  ASSERT_EQ(Seen::texts.size(), 2u);
  EXPECT_EQ(Seen::texts[1], u"");
}

}  // namespace

}  // namespace charvendor_test
