// The dye window: the rules that keep a mix from being applied (as a table
// over colour words), and the dialog over the real item and character
// clients against the scripted game server: what a slot's dye does to the
// warning line and the Apply button, a stack that fills no more slots than
// its quantity, and the dye request Apply sends.
#include "game/ui/game/gmdye.h"

#include <gtest/gtest.h>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framepriv.h"
#include "engine/text/text.h"
#include "game/ui/game/gmctltest_util.h"
#include "net/gamemsg/itemmsg.h"

namespace gmdye_test {

using namespace gmctltest;

// Colour indices of the cases.
constexpr u32 RED = 5, BLUE = 3, GREEN = 7;

TEST(GmDyeMix, ColourCountsAndMixes) {
  EXPECT_EQ(GmDyeColorCount(0), 0u);
  EXPECT_EQ(GmDyeColorCount(RED), 1u << (2 * RED));
  EXPECT_EQ(GmDyeColorCount(0x53), GmDyeColorCount(0x35)) << "order does not matter";
  EXPECT_NE(GmDyeColorCount(0x553), GmDyeColorCount(0x533)) << "how often does";
  struct Case {
    u32 words[GM_DYE_SLOTS];
    u32 mix;
  } cases[] = {
      {{0, 0, 0, 0}, 0},
      {{RED, 0, BLUE, 0}, 0x53},            // empty slots are skipped
      {{0x53, 0, 0, 0}, 0x35},              // a word's digits lowest first
      {{RED, BLUE, GREEN, RED}, 0x5375},
      {{0x53, 0x37, 0, 0}, 0x3573},
      {{0x753, 0x21, 0, 0}, 0x5712},        // cut to four digits
  };
  for (const Case& c : cases)
    EXPECT_EQ(GmDyeMix(c.words), c.mix) << std::hex << c.mix;
}

TEST(GmDyeMix, WarningsInOrder) {
  constexpr u32 ITEM = 44;
  struct Case {
    const char* what;
    u32 words[GM_DYE_SLOTS];
    u32 target;
    bool dyed;
    u32 targetWord;
    u32 text;
  } cases[] = {
      {"no target", {RED, 0, 0, 0}, 0, false, 0, GM_DYE_TEXT_NO_TARGET},
      {"no dye", {0, 0, 0, 0}, ITEM, false, 0, GM_DYE_TEXT_NO_COLOUR},
      {"one dye on an undyed item", {RED, 0, 0, 0}, ITEM, false, 0, GM_DYE_TEXT_NONE},
      {"red and blue", {RED, BLUE, 0, 0}, ITEM, false, 0, GM_DYE_TEXT_NONE},
      {"two equal dyes", {RED, RED, 0, 0}, ITEM, false, 0, GM_DYE_TEXT_ONE_COLOUR},
      {"two equal dyes apart", {0, RED, 0, RED}, ITEM, false, 0, GM_DYE_TEXT_ONE_COLOUR},
      {"red, blue, red", {RED, BLUE, RED, 0}, ITEM, false, 0, GM_DYE_TEXT_NONE},
      {"a two-colour dye alone", {0x53, 0, 0, 0}, ITEM, false, 0, GM_DYE_TEXT_NONE},
      {"a two-colour with a single dye", {0x53, GREEN, 0, 0}, ITEM, false, 0,
       GM_DYE_TEXT_MIXED_KINDS},
      {"a single with a two-colour dye", {0, GREEN, 0, 0x53}, ITEM, false, 0,
       GM_DYE_TEXT_MIXED_KINDS},
      {"red-blue on a blue-red item", {RED, BLUE, 0, 0}, ITEM, true, (BLUE << 4) | RED,
       GM_DYE_TEXT_SAME_COLOURS},
      {"red-blue on a red-green item", {RED, BLUE, 0, 0}, ITEM, true, (GREEN << 4) | RED,
       GM_DYE_TEXT_NONE},
      {"colours of an item not dyed", {RED, BLUE, 0, 0}, ITEM, false, (BLUE << 4) | RED,
       GM_DYE_TEXT_NONE},
      {"no target comes first", {0x53, GREEN, 0, 0}, 0, true, 0x53, GM_DYE_TEXT_NO_TARGET},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GmDyeMixWarning(c.words, c.target, c.dyed, c.targetWord), c.text) << c.what;
}

// The dialog with dyes in the backpack and a dyed chest piece.
class GmDyeDialogTest : public GmCtlTest {
 protected:
  static constexpr u32 RED_DYE = 61, BLUE_DYE = 62, RED_PAIR = 63, TWO_COLOUR = 64;
  static constexpr u32 GREEN_DYE = 65;
  static constexpr u32 CHEST = 70;
  static constexpr u32 CHEST_TYPE = 16;  // an item type with an equipment slot

  void SetUp() override {
    GmCtlTest::SetUp();
    if (HasFatalFailure())
      return;
    EnterWithInventory();
    Dye(RED_DYE, 1, 0, RED);
    Dye(BLUE_DYE, 1, 1, BLUE);
    Dye(RED_PAIR, 2, 2, RED);
    Dye(TWO_COLOUR, 1, 3, 0x53);
    Dye(GREEN_DYE, 1, 5, GREEN);
    // A chest piece dyed blue-red.
    Item(CHEST, 1, BACKPACK, 4, PLAYER, CHEST_TYPE);
    ASSERT_EQ(Send(ItemMsgGeneral{ITEMMSG_GENERAL, CHEST, 1000 + CHEST, CHEST_TYPE, 0,
                                  (BLUE << 4) | RED, 0, 0, ITEM_FLAG_CUSTOM_COLOR, 0}),
              1);
    Sent();
  }
  void TearDown() override {
    if (m_dialog && FrameIsValid(m_dialog))
      FrameDestroy(m_dialog);
    GmCtlTest::TearDown();
  }
  // A dye stack of one colour word in the backpack.
  void Dye(u32 item, u32 quantity, u32 slot, u32 word) {
    ASSERT_EQ(Send(ItemMsgGeneral{ITEMMSG_GENERAL, item, 1000 + item, GM_DYE_ITEM_TYPE, 0, word,
                                  0, 0, 0, 0}),
              1);
    ItemMsgDetails d{};
    d.id = ITEMMSG_DETAILS;
    d.item = item;
    d.defId = 77;
    d.quantity = quantity;
    const std::u16string name = TextEncode(56399);
    std::memcpy(d.baseName, name.data(), name.size() * 2);
    ASSERT_EQ(Send(d), 1);
    ASSERT_EQ(Send(ItemMsgAgentItemBag{ITEMMSG_PUT, PLAYER, item, BACKPACK, slot}), 1);
  }
  void Open(u32 dye, u32 target) {
    GmDyeCreate create{dye, target};
    m_dialog = FrameCreate(0, 0x20, 57, &GmDyeProc, &create, u"Dye");
    ASSERT_NE(m_dialog, 0u);
  }
  u32 Child(u32 id) const { return FrameGetChild(m_dialog, id); }
  // A dye dropped on slot k (0..3), as an item dragged from a bag.
  void Drop(u32 k, u32 dye) {
    const u32 slot = Child(GM_DYE_CHILD_SLOT_FIRST + k);
    s32 accept = 0;
    FrameDragMsg over{0, 0, GM_DYE_DRAG_ITEM, &dye, 0, &accept, 0, 0};
    IFrame::Send(IFrame::FromId(slot), FRAME_MSG_DRAG_TARGET_OVER, &over, nullptr);
    FrameDragMsg drop{0, 0, GM_DYE_DRAG_ITEM, &dye, accept, nullptr, 0, 0};
    IFrame::Send(IFrame::FromId(slot), FRAME_MSG_DRAG_TARGET, &drop, nullptr);
  }
  u32 SlotDye(u32 k) const {
    u32 dye = 99;
    FrameSendMessage(Child(GM_DYE_CHILD_SLOT_FIRST + k), GM_DYE_SLOT_MSG_GET_DYE, nullptr, &dye);
    return dye;
  }
  std::u16string Warning() const {
    TArray<char16_t> stored;
    FrameSendMessage(Child(GM_DYE_CHILD_WARNING), CTLTEXT_MSG_GET_TEXT, nullptr, &stored);
    return std::u16string(stored.Ptr(), stored.Count() ? stored.Count() - 1 : 0);
  }
  void ExpectWarning(u32 text, const char* what) {
    EXPECT_EQ(Warning(), std::u16string(TextEncode(text))) << what;
    EXPECT_EQ(FrameIsEnabled(Child(GM_DYE_CHILD_APPLY)), text == GM_DYE_TEXT_NONE) << what;
  }

  u32 m_dialog = 0;
};

TEST_F(GmDyeDialogTest, SlotsDecideTheWarningAndApply) {
  Open(0, 0);
  ExpectWarning(GM_DYE_TEXT_NO_TARGET, "nothing yet");
  FrameDestroy(m_dialog);
  Open(RED_DYE, CHEST);
  EXPECT_EQ(SlotDye(0), RED_DYE) << "the dye of the create parameter fills slot 1";
  ExpectWarning(GM_DYE_TEXT_NONE, "red on a blue-red item");
  Drop(1, BLUE_DYE);
  ExpectWarning(GM_DYE_TEXT_SAME_COLOURS, "red-blue on a blue-red item");
  Drop(1, TWO_COLOUR);
  EXPECT_EQ(SlotDye(1), TWO_COLOUR);
  ExpectWarning(GM_DYE_TEXT_MIXED_KINDS, "a two-colour with a single dye");
  Drop(1, RED_PAIR);
  ExpectWarning(GM_DYE_TEXT_ONE_COLOUR, "two equal dyes");
  FrameSendMessage(Child(GM_DYE_CHILD_SLOT_FIRST), GM_DYE_SLOT_MSG_EMPTY, nullptr, nullptr);
  EXPECT_EQ(SlotDye(0), 0u);
}

TEST_F(GmDyeDialogTest, AStackFillsNoMoreSlotsThanItsQuantity) {
  Open(0, CHEST);
  Drop(0, RED_DYE);
  Drop(1, RED_DYE);
  EXPECT_EQ(SlotDye(0), 0u) << "a stack of one moves to the new slot";
  EXPECT_EQ(SlotDye(1), RED_DYE);
  Drop(2, RED_PAIR);
  Drop(3, RED_PAIR);
  EXPECT_EQ(SlotDye(2), RED_PAIR) << "a stack of two fills two slots";
  EXPECT_EQ(SlotDye(3), RED_PAIR);
  // Neither a piece nor a colourless item goes into a slot.
  Drop(0, CHEST);
  EXPECT_EQ(SlotDye(0), 0u);
}

TEST_F(GmDyeDialogTest, ApplySendsTheFilledSlotsPackedToTheFront) {
  Open(0, CHEST);
  Drop(1, BLUE_DYE);
  Drop(3, GREEN_DYE);
  ExpectWarning(GM_DYE_TEXT_NONE, "blue and green on a blue-red item");
  Sent();
  FrameNotify(Child(GM_DYE_CHILD_APPLY), CTLBTN_NOTIFY_CLICK, 0, 0);
  const std::vector<std::vector<u32>> sent = SentWords();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (std::vector<u32>{ITEMMSG_SEND_DYE, CHEST, 2, BLUE_DYE, GREEN_DYE, 0, 0}));
  EXPECT_FALSE(FrameIsValid(m_dialog)) << "Apply closes the dialog";
}

TEST_F(GmDyeDialogTest, ATargetTakenAwayEmptiesThePreview) {
  Open(RED_DYE, CHEST);
  ExpectWarning(GM_DYE_TEXT_NONE, "red on the chest piece");
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_ADD_REMOVE, 0, CHEST}), 1);
  ExpectWarning(GM_DYE_TEXT_NO_TARGET, "the chest piece sold");
}

// Only the controlled character's own items, not dyes and not items
// flagged 0x200, go onto the preview; one dropped there becomes the item
// to dye.
TEST_F(GmDyeDialogTest, ThePreviewTakesOnlyThePlayersOwnItems) {
  constexpr u32 HERO_PIECE = 80, FLAGGED = 81;
  HeroJoins(HERO_PIECE);
  Item(FLAGGED, 1, BACKPACK, 6, PLAYER, CHEST_TYPE, 0x200);
  struct Case {
    u32 item;
    bool owned;
  } cases[] = {{0, false}, {77, false}, {RED_DYE, false}, {FLAGGED, false},
               {HERO_PIECE, false}, {CHEST, true}};
  for (const Case& c : cases)
    EXPECT_EQ(GmItemIsOwnedByPlayer(c.item), c.owned) << c.item;
  Open(RED_DYE, 0);
  ExpectWarning(GM_DYE_TEXT_NO_TARGET, "no item yet");
  const u32 preview = Child(GM_DYE_CHILD_PREVIEW);
  for (u32 item : {HERO_PIECE, CHEST}) {
    s32 accept = 0;
    FrameDragMsg over{0, 0, GM_DYE_DRAG_ITEM, &item, 0, &accept, 0, 0};
    IFrame::Send(IFrame::FromId(preview), FRAME_MSG_DRAG_TARGET_OVER, &over, nullptr);
    EXPECT_EQ(accept, item == CHEST ? 3 : 0) << item;
    FrameDragMsg drop{0, 0, GM_DYE_DRAG_ITEM, &item, accept, nullptr, 0, 0};
    IFrame::Send(IFrame::FromId(preview), FRAME_MSG_DRAG_TARGET, &drop, nullptr);
    ExpectWarning(item == CHEST ? GM_DYE_TEXT_NONE : GM_DYE_TEXT_NO_TARGET, "a piece dropped");
  }
}

}  // namespace gmdye_test
