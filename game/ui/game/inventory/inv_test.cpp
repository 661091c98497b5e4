// The inventory windows over the real item client: a slot's click and
// double click, a bag frame's requests and its life with its bag, the
// inventory window's bags and keys, the bags bar's drops, the trash's
// question, the equipment panel and the auxiliary bag.
#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/dialog/dlgmsg.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/gmctltest_util.h"
#include "game/ui/game/inventory/invequipment.h"
#include "game/ui/game/templates/templates.h"
#include "game/ui/game/inventory/inventory.h"
#include "game/uimsg/uimsg.h"
#include "tools/testing/qvtest.h"

namespace inv_test {

using namespace gmctltest;

constexpr u32 SWORD = 27;     // an item type with an equip slot (the weapon hand)
constexpr u32 MATERIAL = 11;  // an item type without an equip slot

struct Heard {
  u32 msg;
  std::vector<u32> words;
};
std::vector<Heard>& HeardMsgs() {
  static std::vector<Heard> s;
  return s;
}
u32 ListenerProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_INV_MOVE_ITEM || hdr->msgId == UI_MSG_INV_EQUIP_ITEM ||
      hdr->msgId == UI_MSG_INV_DYE_ITEM || hdr->msgId == UI_MSG_SALVAGE ||
      hdr->msgId == UI_MSG_INV_APPLY_ITEM) {
    const u32* w = static_cast<const u32*>(msg);
    const u32 n =
        hdr->msgId == UI_MSG_INV_MOVE_ITEM || hdr->msgId == UI_MSG_INV_APPLY_ITEM ? 4 : 2;
    HeardMsgs().push_back({hdr->msgId, std::vector<u32>(w, w + n)});
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class InvTest : public GmCtlTest {
 protected:
  void SetUp() override {
    GmCtlTest::SetUp();
    if (HasFatalFailure())
      return;
    parent = FrameCreate(0, 0, 400, &RecordingParentProc, nullptr, nullptr);
    listener = FrameCreate(0, 0, 401, &ListenerProc, nullptr, nullptr);
    for (u32 m : {UI_MSG_INV_MOVE_ITEM, UI_MSG_INV_EQUIP_ITEM, UI_MSG_INV_DYE_ITEM, UI_MSG_SALVAGE,
                  UI_MSG_INV_APPLY_ITEM})
      FrameRegisterMessage(listener, m);
    ParamWords() = 2;
    InvSetSoundProc([](u32 file) { Sounds().push_back(file); });
    GmContextCreate();
    EnterWithInventory();
    Notices().clear();
    HeardMsgs().clear();
  }
  void TearDown() override {
    if (FrameIsValid(parent))
      FrameDestroy(parent);
    if (FrameIsValid(listener))
      FrameDestroy(listener);
    GmContextDestroy();
    InvSetSoundProc(nullptr);
    GmCtlTest::TearDown();
  }
  void Press(u32 slot, float x, float y, bool doubleClick = false) {
    FrameMouseMsg m{};
    m.doubleClick = doubleClick;
    m.x = x;
    m.y = y;
    Deliver(slot, FRAME_MSG_MOUSE_DOWN, &m);
  }
  void Release(u32 slot, float x, float y) {
    FrameMouseMsg m{};
    m.x = x;
    m.y = y;
    m.over = 1;
    Deliver(slot, FRAME_MSG_CLICK, &m);
  }
  s32 Over(u32 slot, u32 kind, u32 item) {
    s32 accept = -1;
    FrameDragMsg d{};
    d.kind = kind;
    d.data = &item;
    d.acceptWord = &accept;
    Deliver(slot, FRAME_MSG_DRAG_TARGET_OVER, &d);
    return accept;
  }
  void Drop(u32 slot, u32 kind, u32 item, u32 modifiers = 0) {
    FrameDragMsg d{};
    d.kind = kind;
    d.data = &item;
    d.modifiers = modifiers;
    Deliver(slot, FRAME_MSG_DRAG_TARGET, &d);
  }
  u32 Bag(u32 bagSlot) {
    return FrameCreate(parent, 0x300, 1, &InvBagProc, reinterpret_cast<void*>(unsigned_ptr(bagSlot)),
                       nullptr);
  }
  static u32 SlotOf(u32 bag, u32 index) {
    return FrameGetChild(bag, index + INV_BAG_CHILD_FIRST_SLOT);
  }
  static u32 ItemOf(u32 slot) {
    u32 item = 0;
    FrameSendMessage(slot, 70, nullptr, &item);  // the item image's item
    return item;
  }
  u32 parent = 0;
  u32 listener = 0;
};

TEST_F(InvTest, APressUnderThreeUnitsIsAClick) {
  const u32 slot = FrameCreate(parent, 0x300, 2, &InvSlotProc, nullptr, nullptr);
  Item(50, 1, BACKPACK, 0);
  FrameSendMessage(slot, INV_SLOT_MSG_ITEM, FrameMsgValue(50), nullptr);
  Press(slot, 10, 10);
  FrameMouseMsg move{};
  move.x = 11.5f;
  move.y = 11.5f;  // 2.1 units away: no drag
  Deliver(slot, FRAME_MSG_MOUSE_MOVE, &move);
  Release(slot, 11.5f, 11.5f);
  auto notices = TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].id, INV_SLOT_NOTIFY_CLICK);
  Press(slot, 10, 10, true);
  notices = TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].id, INV_SLOT_NOTIFY_DOUBLE);
  FrameSendMessage(slot, INV_SLOT_MSG_ITEM, FrameMsgValue(0), nullptr);
  Press(slot, 10, 10, true);
  EXPECT_TRUE(TakeNotices().empty()) << "an empty slot has nothing to double-click";
}

// The empty-slot backgrounds come from the art of the player's sex.
TEST_F(InvTest, TheSlotBackgroundsFollowThePlayersSex) {
  struct Case {
    u32 sex, art;
  };
  for (const Case& c : {Case{0, 157728}, Case{1, 157726}}) {
    CharMsgCharAgent m{};
    m.id = CHARMSG_CHAR_AGENT;
    m.agent = PLAYER;
    m.classId = CHAR_CLASS_PLAYER + 1;
    m.player = 1;
    m.allegiance = 1;
    m.level = 1;
    m.primary = 2;
    m.appearance = CharCliAppearancePack(CHAR_LOOK_SEX, s32(c.sex));
    ASSERT_EQ(Send(m), 1);
    EXPECT_EQ(InvSlotBackgroundArt(), c.art) << "sex " << c.sex;
  }
}

// An item taken out of its bag while it is dragged ends the drag: the
// slot tells its parent the drag ended; another item's removal does not.
TEST_F(InvTest, ADraggedItemTakenFromItsBagEndsTheDrag) {
  const u32 slot = FrameCreate(parent, 0x300, 2, &InvSlotProc, nullptr, nullptr);
  Item(50, 1, BACKPACK, 0);
  Item(51, 1, BACKPACK, 1);
  FrameSendMessage(slot, INV_SLOT_MSG_ITEM, FrameMsgValue(50), nullptr);
  Press(slot, 10, 10);
  FrameMouseMsg move{};
  move.x = 20;
  move.y = 20;
  Deliver(slot, FRAME_MSG_MOUSE_MOVE, &move);
  TakeNotices();
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_REMOVE, PLAYER, 51}), 1);
  EXPECT_TRUE(TakeNotices().empty()) << "another item went";
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_REMOVE, PLAYER, 50}), 1);
  const auto notices = TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].id, INV_SLOT_NOTIFY_DRAG_END);
}

TEST_F(InvTest, DropsOnASlotAreToldOrRequested) {
  Item(50, 1, BACKPACK, 0, PLAYER, SWORD);
  Item(51, 3, BACKPACK, 1, PLAYER, MATERIAL);
  const u32 slot = FrameCreate(parent, 0x300, 2, &InvSlotProc, nullptr, nullptr);
  FrameSendMessage(slot, INV_SLOT_MSG_ITEM, FrameMsgValue(51), nullptr);
  FrameSendMessage(slot, INV_SLOT_MSG_FLAGS, FrameMsgValue(INV_SLOT_FLAG_MOVES), nullptr);
  EXPECT_EQ(Over(slot, INV_DRAG_ITEM, 50), INV_ACCEPT_MOVE);
  Drop(slot, INV_DRAG_ITEM, 50, 4);
  auto notices = TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].id, INV_SLOT_NOTIFY_MOVE);
  EXPECT_EQ(notices[0].words, (std::vector<u32>{50, 1})) << "shift asks for a split";
  // As an equipment slot of the weapon hand it equips instead.
  FrameSendMessage(slot, INV_SLOT_MSG_ACCEPT_MASK, FrameMsgValue(1), nullptr);
  EXPECT_EQ(Over(slot, INV_DRAG_ITEM, 50), INV_ACCEPT_EQUIP);
  Drop(slot, INV_DRAG_ITEM, 50);
  notices = TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].id, INV_SLOT_NOTIFY_EQUIP);
  EXPECT_EQ(notices[0].value, 50u);
  // Locked: nothing is taken.
  FrameSendMessage(slot, INV_SLOT_MSG_FLAGS, FrameMsgValue(INV_SLOT_FLAG_LOCKED), nullptr);
  EXPECT_EQ(Over(slot, INV_DRAG_ITEM, 50), INV_ACCEPT_NONE);
  // A combining tool: the request and its sound.
  Sent();
  Drop(slot, INV_DRAG_USE_COMBINE, 50);
  const auto sent = SentWords();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (std::vector<u32>{ITEMMSG_SEND_COMBINE, 50, 51}));
  EXPECT_EQ(Sounds(), (std::vector<u32>{91622}));
  // A dye on an item without an equip slot dyes it at once.
  Sounds().clear();
  Item(52, 1, BACKPACK, 2, PLAYER, ITEM_TYPE_DYE);
  Drop(slot, INV_DRAG_USE_DYE, 52);
  const auto dyed = SentWords();
  ASSERT_EQ(dyed.size(), 1u);
  EXPECT_EQ(dyed[0][0], u32(ITEMMSG_SEND_DYE));
  EXPECT_EQ(Sounds(), (std::vector<u32>{91632}));
  EXPECT_TRUE(HeardMsgs().empty());
  // On a sword only the game view is told.
  FrameSendMessage(slot, INV_SLOT_MSG_ITEM, FrameMsgValue(50), nullptr);
  Drop(slot, INV_DRAG_USE_DYE, 52);
  EXPECT_TRUE(SentWords().empty());
  ASSERT_EQ(HeardMsgs().size(), 1u);
  EXPECT_EQ(HeardMsgs()[0].msg, UI_MSG_INV_DYE_ITEM);
  EXPECT_EQ(HeardMsgs()[0].words, (std::vector<u32>{52, 50}));
}

// The drops of the other kinds: a bag item is told as a move, an upgrade
// asks the game view to apply it, a salvage kit tells the game view and
// asks the service, each with its sound; a drop answered 8 does nothing.
TEST_F(InvTest, DropsOfEachKindTellOrRequestWithTheirSound) {
  constexpr u32 TARGET = 51, BAG = 55, RUNE = 53, KIT = 54;
  Item(TARGET, 1, BACKPACK, 1, PLAYER, MATERIAL);
  Item(RUNE, 1, BACKPACK, 3, PLAYER, 8, 0x10000);
  Item(KIT, 1, BACKPACK, 4, PLAYER, 29);
  Item(BAG, 1, BACKPACK, 5, PLAYER, ITEM_TYPE_BAG);
  const u32 slot = FrameCreate(parent, 0x300, 2, &InvSlotProc, nullptr, nullptr);
  FrameSendMessage(slot, INV_SLOT_MSG_ITEM, FrameMsgValue(TARGET), nullptr);
  FrameSendMessage(slot, INV_SLOT_MSG_FLAGS, FrameMsgValue(INV_SLOT_FLAG_MOVES | 0x3), nullptr);
  struct Case {
    const char* what;
    u32 kind, dragged, modifiers;
    std::vector<u32> notice;  // id and words, empty for none
    std::vector<Heard> heard;
    std::vector<std::vector<u32>> sent;
    std::vector<u32> sounds;
  } cases[] = {
      {"a bag item", INV_DRAG_BAG_ITEM, BAG, 4, {INV_SLOT_NOTIFY_MOVE, BAG, 1}, {}, {}, {}},
      {"an upgrade", INV_DRAG_USE_UPGRADE, RUNE, 0, {},
       {{UI_MSG_INV_APPLY_ITEM, {0, 0, TARGET, RUNE}}}, {}, {144762}},
      {"a salvage kit", INV_DRAG_USE_TOOL, KIT, 0, {}, {{UI_MSG_SALVAGE, {TARGET, KIT}}},
       {{ITEMMSG_SEND_TRANSFER, PLAYER, KIT, TARGET}}, {91622}},
      {"an upgrade on itself", INV_DRAG_USE_UPGRADE, TARGET, 0, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TakeNotices();
    HeardMsgs().clear();
    Sounds().clear();
    Sent();
    Drop(slot, c.kind, c.dragged, c.modifiers);
    const auto notices = TakeNotices();
    if (c.notice.empty()) {
      EXPECT_TRUE(notices.empty());
    } else {
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0].id, c.notice[0]);
      EXPECT_EQ(notices[0].words, std::vector<u32>(c.notice.begin() + 1, c.notice.end()));
    }
    ASSERT_EQ(HeardMsgs().size(), c.heard.size());
    for (size_t i = 0; i < c.heard.size(); ++i) {
      EXPECT_EQ(HeardMsgs()[i].msg, c.heard[i].msg);
      EXPECT_EQ(HeardMsgs()[i].words, c.heard[i].words);
    }
    EXPECT_EQ(SentWords(), c.sent);
    EXPECT_EQ(Sounds(), c.sounds);
  }
}

TEST_F(InvTest, ABagFrameUsesMovesAndEquips) {
  Item(50, 1, BACKPACK, 0, PLAYER, SWORD);
  Item(51, 1, BACKPACK, 1, PLAYER, ITEM_TYPE_BAG);
  Item(52, 1, BACKPACK, 2, PLAYER, 9);
  Item(53, 1, BACKPACK, 3, PLAYER, MATERIAL);
  const u32 bag = Bag(0);
  ASSERT_TRUE(SlotOf(bag, 19));
  EXPECT_FALSE(SlotOf(bag, 20)) << "one slot a place of the bag";
  EXPECT_EQ(ItemOf(SlotOf(bag, 1)), 51u);
  Sent();
  // Double clicks: equip on the shown agent, equip a bag, use nothing.
  Press(SlotOf(bag, 0), 5, 5, true);
  ASSERT_EQ(HeardMsgs().size(), 1u);
  EXPECT_EQ(HeardMsgs()[0].msg, UI_MSG_INV_EQUIP_ITEM);
  EXPECT_EQ(HeardMsgs()[0].words, (std::vector<u32>{50, PLAYER}));
  Press(SlotOf(bag, 1), 5, 5, true);
  auto sent = SentWords();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][0], u32(ITEMMSG_SEND_EQUIP_BAG));
  EXPECT_EQ(sent[0][1], 51u);
  Press(SlotOf(bag, 3), 5, 5, true);
  EXPECT_TRUE(SentWords().empty()) << "a plain item does nothing";
  // A drop on slot 7 moves the whole stack of 1 even when split is asked.
  HeardMsgs().clear();
  InvMoveRecord r = {53, 1};
  FrameNotifyRecord n = {SlotOf(bag, 7), 7 + INV_BAG_CHILD_FIRST_SLOT, INV_SLOT_NOTIFY_MOVE, 0,
                         reinterpret_cast<unsigned_ptr>(&r)};
  Deliver(bag, FRAME_MSG_NOTIFY, &n);
  ASSERT_EQ(HeardMsgs().size(), 1u);
  EXPECT_EQ(HeardMsgs()[0].words, (std::vector<u32>{53, 0, 7, 0}));
  // The item moves and then leaves: the slots follow.
  ASSERT_EQ(Send(ItemMsgAgentItemBag{ITEMMSG_MOVE, PLAYER, 53, BACKPACK, 9}), 1);
  EXPECT_EQ(ItemOf(SlotOf(bag, 3)), 0u);
  EXPECT_EQ(ItemOf(SlotOf(bag, 9)), 53u);
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_REMOVE, PLAYER, 53}), 1);
  EXPECT_EQ(ItemOf(SlotOf(bag, 9)), 0u);
}

// A worn item dragged over a bag goes to an empty slot but is not swapped
// with a slot's item.
TEST_F(InvTest, ABagTakesAWornItemOnlyIntoAnEmptySlot) {
  Item(50, 1, EQUIPMENT, 0, PLAYER, SWORD);
  Item(53, 1, BACKPACK, 3, PLAYER, MATERIAL);
  Item(54, 1, BACKPACK, 4, PLAYER, MATERIAL);
  const u32 bag = Bag(0);
  EXPECT_EQ(Over(SlotOf(bag, 3), INV_DRAG_ITEM, 50), INV_ACCEPT_NONE);
  EXPECT_EQ(Over(SlotOf(bag, 5), INV_DRAG_ITEM, 50), INV_ACCEPT_MOVE);
  EXPECT_EQ(Over(SlotOf(bag, 3), INV_DRAG_ITEM, 54), INV_ACCEPT_MOVE)
      << "an item in a bag still swaps";
}

TEST_F(InvTest, TheAuxiliaryWindowClosesAfterItsLastItem) {
  ASSERT_EQ(Send(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, PLAYER, ITEM_BAG_AUX, ITEM_BAG_SLOT_AUX, 9, 4,
                                  0}),
            1);
  Item(60, 1, 9, 0);
  Item(61, 1, 9, 1);
  const u32 aux = FrameCreate(parent, 0x300, 2, &InvAuxiliaryProc, nullptr, nullptr);
  ASSERT_TRUE(FrameGetChild(aux, 1));
  ASSERT_TRUE(FrameGetChild(aux, 2));
  Sent();
  FrameNotifyRecord n = {FrameGetChild(aux, 0), 0, 6, 0, 0};
  Deliver(aux, FRAME_MSG_NOTIFY, &n);
  auto sent = SentWords();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][0], u32(ITEMMSG_SEND_ACCEPT_ALL_AUX));
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_REMOVE, PLAYER, 60}), 1);
  EXPECT_TRUE(FrameIsValid(aux));
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_REMOVE, PLAYER, 61}), 1);
  EXPECT_FALSE(FrameIsValid(aux));
}

TEST_F(InvTest, TheTrashAsksBeforeDestroying) {
  Item(50, 1, BACKPACK, 0);
  const u32 trash = FrameCreate(parent, 0x300, 3, &InvTrashProc, nullptr, nullptr);
  EXPECT_EQ(Over(trash, INV_DRAG_ITEM, 50), INV_ACCEPT_TRASH);
  EXPECT_EQ(Over(trash, INV_DRAG_GOLD_STORED, 50), INV_ACCEPT_NONE);
  Sent();
  Drop(trash, INV_DRAG_ITEM, 50);
  const u32 dialog = FrameGetChild(trash, 0);
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(SentWords().empty()) << "nothing before the answer";
  FrameNotifyRecord no = {dialog, 0, 9, 0, 0};
  Deliver(trash, FRAME_MSG_NOTIFY, &no);
  EXPECT_FALSE(FrameGetChild(trash, 0));
  EXPECT_TRUE(SentWords().empty()) << "cancelled: nothing";
  Drop(trash, INV_DRAG_ITEM, 50);
  FrameNotifyRecord yes = {FrameGetChild(trash, 0), 0, 10, 0, 0};
  Deliver(trash, FRAME_MSG_NOTIFY, &yes);
  const auto sent = SentWords();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (std::vector<u32>{ITEMMSG_SEND_DESTROY, 50}));
}

TEST_F(InvTest, TheWindowOpensBagsByKeyAndClosesTheSwappedOne) {
  const u32 PREF_INVENTORY_BAG = ValuePrefNamed(u"InventoryBag");
  PrefSetValue(PREF_INVENTORY_BAG, 0);
  BagInSlot(70, 0);  // bag slot 2
  const u32 window = FrameCreate(parent, 0x300, 5, &InvFrameProc, nullptr, nullptr);
  for (u32 b = 0; b < INV_BARS; ++b)
    EXPECT_FALSE(FrameGetChild(window, b)) << "no bag stored: none open";
  TakeNotices();
  FrameKeyMsg key{};
  key.key = INV_KEY_BAG_FIRST + 2;
  Deliver(window, FRAME_MSG_KEY_DOWN, &key);
  ASSERT_TRUE(FrameGetChild(window, 2));
  EXPECT_EQ(PrefGetValue(PREF_INVENTORY_BAG), 3u);
  auto notices = TakeNotices();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].id, INV_NOTIFY_RAISE);
  EXPECT_EQ(notices[1].id, INV_NOTIFY_OPENED);
  EXPECT_EQ(notices[1].value, 2u);
  // The key of the open bag only raises the window.
  Deliver(window, FRAME_MSG_KEY_DOWN, &key);
  EXPECT_TRUE(FrameGetChild(window, 2));
  notices = TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].id, INV_NOTIFY_RAISE);
  // The key of an empty bag slot does nothing.
  key.key = INV_KEY_BAG_FIRST + 3;
  Deliver(window, FRAME_MSG_KEY_DOWN, &key);
  EXPECT_TRUE(TakeNotices().empty());
  // Toggling the open bag closes it but keeps the preference.
  FrameSendMessage(window, INV_MSG_TOGGLE, FrameMsgValue(2), nullptr);
  EXPECT_FALSE(FrameGetChild(window, 2));
  EXPECT_EQ(PrefGetValue(PREF_INVENTORY_BAG), 3u);
  // Bags 1 and 2 swapped while 2 is open: it closes.
  FrameSendMessage(window, INV_MSG_OPEN, FrameMsgValue(2), nullptr);
  ASSERT_TRUE(FrameGetChild(window, 2));
  ASSERT_EQ(Send(GameMsgThreeWords{ITEMMSG_BAG_SLOTS_SWAP, PLAYER, 1, 2}), 1);
  EXPECT_FALSE(FrameGetChild(window, 2));
}

TEST_F(InvTest, AStoredBagIsReopenedButNotTheNoBagMark) {
  const u32 PREF_INVENTORY_BAG = ValuePrefNamed(u"InventoryBag");
  BagInSlot(70, 0);
  for (u32 stored : {0u, 22u, 3u}) {
    // As a profile carries it: the store keeps the value within its range.
    IPref::SetValue(PREF_INVENTORY_BAG, stored, false);
    const u32 window = FrameCreate(parent, 0x300, 5, &InvFrameProc, nullptr, nullptr);
    EXPECT_EQ(FrameGetChild(window, 2) != 0, stored == 3) << stored;
    FrameDestroy(window);
  }
}

TEST_F(InvTest, TheEquipmentPanelSendsNothingForTheItemAlreadyWorn) {
  Item(50, 1, EQUIPMENT, 0, PLAYER, SWORD);
  Item(51, 1, BACKPACK, 0, PLAYER, SWORD);
  const u32 panel = FrameCreate(parent, 0x300, 7, &InvEquipmentProc, nullptr, nullptr);
  FrameSendMessage(panel, INV_EQUIPMENT_MSG_SET_AGENT, FrameMsgValue(PLAYER), nullptr);
  const u32 hand = FrameGetChild(panel, INV_EQUIPMENT_CHILD_SLOT_FIRST);
  u32 agent = 0;
  FrameBroadcastMessage(UI_MSG_INV_QUERY_AGENT, nullptr, &agent);
  EXPECT_EQ(agent, PLAYER) << "the panel answers whom it shows";
  FrameNotifyRecord same = {hand, INV_EQUIPMENT_CHILD_SLOT_FIRST, INV_SLOT_NOTIFY_EQUIP, 0, 0};
  same.value = ItemOf(hand);
  Deliver(panel, FRAME_MSG_NOTIFY, &same);
  EXPECT_TRUE(HeardMsgs().empty());
  FrameNotifyRecord other = {hand, INV_EQUIPMENT_CHILD_SLOT_FIRST, INV_SLOT_NOTIFY_EQUIP, 51, 0};
  Deliver(panel, FRAME_MSG_NOTIFY, &other);
  ASSERT_EQ(HeardMsgs().size(), 1u);
  EXPECT_EQ(HeardMsgs()[0].words, (std::vector<u32>{51, PLAYER}));
}

// The cape names what the guild's cape needs in a tip beside the slot.
TEST_F(InvTest, TheCapesTipSitsBesideIt) {
  const u32 panel = FrameCreate(parent, 0x300, 7, &InvEquipmentProc, nullptr, nullptr);
  const u32 cape = FrameGetChild(panel, INV_EQUIPMENT_CHILD_CAPE);
  EXPECT_TRUE(FrameHasTooltip(cape));
  const IFrame::Tooltip* tip = IFrame::FromId(cape)->tooltip;
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->ownerPointFlags, 10u);
  EXPECT_EQ(tip->tipAlignFlags, 5u);
}

// A hero's panel: the player's own controls (equipment sets, gold, cape,
// costumes, visibility) hidden; its armour slots take nothing and its hands
// stay usable; the character's panel shows them again and takes armour.
TEST_F(InvTest, AHerosPanelHidesThePlayersControlsAndLocksItsArmour) {
  constexpr u32 CHEST = 7;  // an item type worn on the chest
  HeroJoins(0);
  Item(61, 1, HERO_EQUIPMENT, 2, HERO, CHEST);
  Item(62, 1, BACKPACK, 0, PLAYER, CHEST);
  Item(63, 1, BACKPACK, 1, PLAYER, SWORD);
  const u32 panel = FrameCreate(parent, 0x300, 7, &InvEquipmentProc, nullptr, nullptr);
  const u32 hidden[] = {INV_EQUIPMENT_CHILD_SETS,          INV_EQUIPMENT_CHILD_GOLD,
                        INV_EQUIPMENT_CHILD_CAPE,          INV_EQUIPMENT_CHILD_VIS_FIRST + 1,
                        INV_EQUIPMENT_CHILD_VIS_FIRST + 2, INV_EQUIPMENT_CHILD_VIS_FIRST + 3,
                        INV_EQUIPMENT_CHILD_SLOT_FIRST + 7, INV_EQUIPMENT_CHILD_SLOT_FIRST + 8};
  for (u32 agent : {HERO, PLAYER}) {
    SCOPED_TRACE(agent);
    FrameSendMessage(panel, INV_EQUIPMENT_MSG_SET_AGENT, FrameMsgValue(agent), nullptr);
    for (u32 child : hidden)
      EXPECT_EQ(FrameIsShown(FrameGetChild(panel, child)), agent == PLAYER) << "child " << child;
    const u32 chest = FrameGetChild(panel, INV_EQUIPMENT_CHILD_SLOT_FIRST + 2);
    const u32 hand = FrameGetChild(panel, INV_EQUIPMENT_CHILD_SLOT_FIRST);
    EXPECT_EQ(Over(chest, INV_DRAG_ITEM, 62), agent == HERO ? INV_ACCEPT_NONE : INV_ACCEPT_EQUIP);
    EXPECT_EQ(Over(hand, INV_DRAG_ITEM, 63), INV_ACCEPT_EQUIP) << "the hands stay usable";
    if (agent == HERO) {
      EXPECT_EQ(ItemOf(chest), 61u) << "the hero's own chest piece";
    }
  }
}

// The equipment templates' storage menu is an ordinary child of the panel
// in its own place: the window around it keeps its keys (a modal menu took
// the window's keys and pointer) and the panel's other children keep their
// ids.
TEST_F(InvTest, TheTemplatesMenuLeavesTheWindowItsInput) {
  const u32 panel = FrameCreate(parent, 0x300, 7, &InvEquipmentProc, nullptr, nullptr);
  FrameSendMessage(panel, INV_EQUIPMENT_MSG_SET_AGENT, FrameMsgValue(PLAYER), nullptr);
  FrameSetFocus(parent);
  EXPECT_EQ(FrameGetFocus(), parent) << "the window still takes its keys";
  FrameSetFocus(0);
  EXPECT_TRUE(FrameHasClass(FrameGetChild(panel, INV_EQUIPMENT_CHILD_SETS), &UiCtlBtnProc))
      << "the equipment-set button keeps its id";
  const u32 menu = FrameGetChild(panel, INV_EQUIPMENT_CHILD_SAVE_LOAD);
  ASSERT_NE(menu, 0u) << "the menu in its place";
  EXPECT_TRUE(FrameHasClass(menu, &TemplatesStorageMenuProc));
  EXPECT_FALSE(FrameIsShown(menu)) << "hidden for a character that is not PvP-only";
}

}  // namespace inv_test
