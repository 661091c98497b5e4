// The PvP equipment window over the real character and item clients inside
// the network client against the scripted game server: empty for a
// character that is not PvP-only; for one, the template asked for on
// opening (131), the pages refreshed when it and the unlocks are known, the
// item list of page 0 and its three upgrade lists, the choice record, the
// create request (132) and its confirmation over a worn non-PvP item.
#include "game/ui/game/pvpitem/pvpitem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/rtl/handle.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctlview.h"
#include "engine/dialog/dlgmsg.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"
#include "game/account/cli/accountcli.h"
#include "game/account/cli/accountint.h"
#include "game/const/consttest_util.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/controls/gmctlcolorpick.h"
#include "game/ui/game/gmctltest_util.h"
#include "game/ui/game/gmposse.h"
#include "game/ui/game/pvpitem/pvpitemlist.h"
#include "game/ui/game/vendor/vendor.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/itemmsg.h"

namespace pvpitemcreate_test {

using namespace gmctltest;

// Profession-2 weapons of type 5 (one with a requirement), a category-1
// item, and upgrades of the three kinds that fit type 5.
const char* const ITEMS =
    "row\tenabled\titemType\tprofession\tprofessionMask\tcodes\n"
    "1\t1\t5\t2\t1\t0x27900309\n"
    "2\t1\t5\t11\t1\t-\n"
    "3\t1\t2\t2\t1\t-\n";
const char* const UNLOCKS =
    "row\tfile\titemType\tkindFlags\tflags\tprofession\tsortKey\n"
    "1\t1\t37\t0x10000\t0\t11\t1\n"
    "2\t1\t5\t0x100000\t0\t11\t1\n"
    "3\t1\t40\t0x4000000\t0\t11\t1\n"
    "4\t1\t5\t0x10000\t0\t11\t2\n";

class PvpWindowTest : public GmCtlTest {
 protected:
  void SetUp() override {
    GmCtlTest::SetUp();
    if (HasFatalFailure())
      return;
    m_recorder = std::make_unique<CGrRecorder>();
    m_device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    GmContextCreate();
    ConstTablesReset();
    ConstTestLoad("pvpitem", ITEMS);
    ConstTestLoad("pvpunlock", UNLOCKS);
    EnterWithInventory();
    IAccountState()->unlockSet = {0x1E};  // 1..4 unlocked
    VnSetSoundProc([](u32 file) { Sounds().push_back(file); });
  }
  void TearDown() override {
    for (u32 f : m_made)
      if (FrameIsValid(f))
        FrameDestroy(f);
    VnSetSoundProc(nullptr);
    IAccountState()->unlockSet.clear();
    ConstTablesReset();
    GmCtlTest::TearDown();
    GmContextDestroy();
    if (m_device)
      HandleClose(m_device);
    m_recorder.reset();
  }
  void PvpOnly() { AddPlayer(1, PLAYER, u"Ayla Storm", CHAR_PLAYER_FLAG_PVP); }
  void Template(u32 item, std::vector<u32> upgrades) {
    ItemMsgPvpTemplate t{};
    t.id = ITEMMSG_PVP_TEMPLATE;
    t.agent = PLAYER;
    t.count = 1;
    t.entries[0].equipSlot = 0;
    t.entries[0].pvpItem = item;
    t.entries[0].upgradeCount = u32(upgrades.size());
    for (u32 i = 0; i < upgrades.size(); ++i)
      t.entries[0].upgrades[i] = upgrades[i];
    ASSERT_EQ(Send(t), 1);
  }
  u32 Open() {
    const u32 parent =
        FrameCreate(0, 0, 40 + u32(m_made.size()), &RecordingParentProc, nullptr, nullptr);
    m_made.push_back(parent);
    const u32 w = FrameCreate(parent, 0, 57, &PvpItemCreateProc, nullptr, nullptr);
    const float pos[2] = {0, 0}, size[2] = {640, 480};
    FrameSetRect(w, pos, size);
    FrameLayoutPass();
    return w;
  }
  static u32 Page(u32 window, u32 category) {
    u32 page = 0;
    FrameSendMessage(FrameGetChild(window, PVP_CHILD_TABS), CTL_PAGE_MSG_GET_PAGE,
                     FrameMsgValue(category), &page);
    return page;
  }
  static std::vector<u32> Codes(u32 list) {
    std::vector<u32> out;
    const u32 page = CtlViewGetPage(FrameGetChild(list, PVP_LIST_CHILD_VIEW));
    for (u32 c = FrameGetRelative(page, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(page, FRAME_RELATION_NEXT_SIBLING, c))
      out.push_back(FrameGetChildId(c));
    return out;
  }
  static PvpItemChoice Choice(u32 page) {
    PvpItemChoice c{};
    FrameSendMessage(page, PVP_PAGE_MSG_CHOICE, nullptr, &c);
    return c;
  }

  std::vector<u32> m_made;
  std::unique_ptr<CGrRecorder> m_recorder;
  HHandle m_device = nullptr;
};

TEST_F(PvpWindowTest, EmptyForACharacterThatIsNotPvpOnly) {
  const u32 window = Open();
  EXPECT_EQ(FrameGetRelative(window, FRAME_RELATION_FIRST_CHILD, 0), 0u);
  EXPECT_TRUE(SentIds().empty());
}

TEST_F(PvpWindowTest, TheTemplateAskedForFillsThePagesAndCreateSendsTheChoice) {
  PvpOnly();
  Sent();
  const u32 window = Open();
  ASSERT_NE(FrameGetChild(window, PVP_CHILD_TABS), 0u);
  const std::vector<u32> asked = SentIds();
  EXPECT_NE(std::find(asked.begin(), asked.end(), u32(ITEMMSG_SEND_CLEAR_PVP_TEMPLATE)),
            asked.end())
      << "the template asked for";
  const u32 create = FrameGetChild(window, PVP_CHILD_CREATE);
  EXPECT_FALSE(FrameIsEnabled(create)) << "no template yet";
  // The account's unlocks are known (a committed set), then the template
  // arrives: page 0 lists the profession's weapons and the three upgrade
  // kinds of the template's item, its upgrades chosen.
  const GameMsgEmpty commit{0};
  (void)commit;
  FrameBroadcastMessage(UI_MSG_PVP_UNLOCKS_CHANGED, nullptr, nullptr);
  Template(2, {4, 2});
  EXPECT_TRUE(FrameIsEnabled(create));
  const u32 page = Page(window, 0);
  ASSERT_NE(page, 0u);
  EXPECT_EQ(Codes(FrameGetChild(page, PVP_PAGE_CHILD_ITEMS)), (std::vector<u32>{0, 1, 2}));
  for (u32 child : {PVP_PAGE_CHILD_UPGRADE_A, PVP_PAGE_CHILD_UPGRADE_B, PVP_PAGE_CHILD_UPGRADE_C})
    EXPECT_TRUE(FrameIsShown(FrameGetChild(page, child))) << child;
  EXPECT_EQ(Codes(FrameGetChild(page, PVP_PAGE_CHILD_UPGRADE_A)), (std::vector<u32>{0, 1, 4}));
  PvpItemChoice c = Choice(page);
  EXPECT_EQ(c.item, 2u) << "the template's item: nothing PvP is worn";
  EXPECT_EQ(c.upgrades[0], 4u);
  EXPECT_EQ(c.upgrades[1], 2u);
  EXPECT_EQ(c.upgrades[2], 0u) << "no upgrade of the third kind";
  // The player picks the other upgrade of the first kind.
  const u32 listA = FrameGetChild(page, PVP_PAGE_CHILD_UPGRADE_A);
  const u32 entry =
      CtlFrameListGetItemFrameId(CtlViewGetPage(FrameGetChild(listA, PVP_LIST_CHILD_VIEW)), 1);
  FrameMouseMsg m{};
  m.buttonState = 1;
  Deliver(entry, FRAME_MSG_MOUSE_DOWN, &m);
  EXPECT_EQ(Sounds(), (std::vector<u32>{PVP_ENTRY_SOUND}));
  EXPECT_EQ(Choice(page).upgrades[0], 1u);
  // With all three lists shown the third sits in the left column.
  FrameLayoutPass();
  float at[2], size[2], parent[2];
  u32 anchors = 0;
  FrameGetGeometry(FrameGetChild(page, PVP_PAGE_CHILD_UPGRADE_C), at, size, parent, &anchors);
  EXPECT_EQ(at[0], 0.0f);
  // Create: nothing worn in the weapon slot, so no question.
  Sent();
  FrameSendMessage(create, CTLBTN_MSG_CLICK, nullptr, nullptr);
  std::vector<std::vector<u32>> sent = SentWords();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][0], u32(ITEMMSG_SEND_CREATE_PVP_ITEM));
  EXPECT_FALSE(FrameIsEnabled(create)) << "until the rules enable it again";
}

// The template's upgrades come from the game service: one past the unlock
// table is passed over, the others still chosen.
TEST_F(PvpWindowTest, ATemplateUpgradePastTheTableIsPassedOver) {
  PvpOnly();
  const u32 window = Open();
  FrameBroadcastMessage(UI_MSG_PVP_UNLOCKS_CHANGED, nullptr, nullptr);
  Template(2, {PVP_UNLOCKS + 110, 4});
  const PvpItemChoice c = Choice(Page(window, 0));
  EXPECT_EQ(c.item, 2u);
  EXPECT_EQ(c.upgrades[0], 4u);
}

// Over a worn piece that is not PvP equipment the window asks first; the
// confirmed question sends the same request without asking again.
TEST_F(PvpWindowTest, CreatingOverAWornPieceAsksFirst) {
  PvpOnly();
  Item(70, 1, EQUIPMENT, 0, PLAYER, 5);
  const u32 window = Open();
  FrameBroadcastMessage(UI_MSG_PVP_UNLOCKS_CHANGED, nullptr, nullptr);
  Template(2, {});
  const u32 create = FrameGetChild(window, PVP_CHILD_CREATE);
  ASSERT_TRUE(FrameIsEnabled(create));
  Sent();
  FrameSendMessage(create, CTLBTN_MSG_CLICK, nullptr, nullptr);
  EXPECT_TRUE(SentIds().empty()) << "asked first";
  const u32 ask = FrameGetChild(window, PVP_CHILD_ASK_REPLACE);
  ASSERT_NE(ask, 0u);
  FrameNotifyRecord n = {ask, PVP_CHILD_ASK_REPLACE, DLG_MSG_NOTIFY_BTN_6, 0, 0};
  Deliver(window, FRAME_MSG_NOTIFY, &n);
  const std::vector<std::vector<u32>> sent = SentWords();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][0], u32(ITEMMSG_SEND_CREATE_PVP_ITEM));
}

// An upgrade entry shows the account's name of its unlock; the worn-item
// entry follows a newly worn piece; a hero as agent hides the equip check
// button and, on pages 3 to 7, the colour picker.
TEST_F(PvpWindowTest, EntriesShowNamesFollowTheWornPieceAndAHeroHidesItsChoices) {
  PvpOnly();
  HeroJoins(0);
  const u32 window = Open();
  FrameBroadcastMessage(UI_MSG_PVP_UNLOCKS_CHANGED, nullptr, nullptr);
  Template(2, {});
  const u32 page = Page(window, 0);
  const u32 listA = FrameGetChild(page, PVP_PAGE_CHILD_UPGRADE_A);
  const u32 upgrade =
      CtlFrameListGetItemFrameId(CtlViewGetPage(FrameGetChild(listA, PVP_LIST_CHILD_VIEW)), 4);
  ASSERT_NE(upgrade, 0u);
  const char16_t* name = nullptr;
  const char16_t* description = nullptr;
  AccountCliGetUnlockName(4, 1, &name, &description);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(StoredText(FrameGetChild(upgrade, PVP_ENTRY_CHILD_NAME)), std::u16string(name));
  // Nothing worn: the worn-item entry is hidden; a sword put on shows it.
  const u32 items = FrameGetChild(page, PVP_PAGE_CHILD_ITEMS);
  const u32 worn =
      CtlFrameListGetItemFrameId(CtlViewGetPage(FrameGetChild(items, PVP_LIST_CHILD_VIEW)), 0);
  ASSERT_NE(worn, 0u);
  EXPECT_FALSE(FrameIsShown(worn));
  Item(71, 1, EQUIPMENT, 0, PLAYER, 5);
  EXPECT_TRUE(FrameIsShown(worn)) << "the worn piece, not a PvP one";
  // The hero chosen: no equip check button; no picker on page 3.
  const u32 roster = FrameGetChild(window, PVP_CHILD_ROSTER);
  FrameSendMessage(roster, POSSE_MSG_SELECT, FrameMsgValue(HERO), nullptr);
  FrameNotifyRecord n = {roster, PVP_CHILD_ROSTER, 6, HERO, 0};
  Deliver(window, FRAME_MSG_NOTIFY, &n);
  EXPECT_FALSE(FrameIsShown(FrameGetChild(window, PVP_CHILD_EQUIP)));
  EXPECT_TRUE(FrameIsShown(FrameGetChild(window, PVP_CHILD_NO_EQUIP)));
  EXPECT_FALSE(FrameIsShown(FrameGetChild(Page(window, 3), PVP_PAGE_CHILD_COLORS)));
}

// A hero's worn-item entry follows a piece put on in the hero's own
// inventory, whose id the game service names apart from the hero's agent.
TEST_F(PvpWindowTest, AHerosWornItemEntryFollowsItsInventory) {
  constexpr u32 HERO_INVENTORY = 25;
  HeroJoins(0, HERO_INVENTORY);
  ASSERT_EQ(GmItemGetInventoryOfAgent(HERO), HERO_INVENTORY);
  const u32 parent = FrameCreate(0, 0, 40, &RecordingParentProc, nullptr, nullptr);
  m_made.push_back(parent);
  const PvpItemListCreate create = {HERO, PVP_MASK_ALL, 0};
  const u32 list =
      FrameCreate(parent, 0, 4, &PvpItemListProc, const_cast<PvpItemListCreate*>(&create), nullptr);
  const PvpItemFilter filter = {HERO, 0, PVP_ITEM_TYPE_ANY, 2, 0};
  FrameSendMessage(list, PVP_LIST_MSG_FILTER, const_cast<PvpItemFilter*>(&filter), nullptr);
  const u32 worn =
      CtlFrameListGetItemFrameId(CtlViewGetPage(FrameGetChild(list, PVP_LIST_CHILD_VIEW)), 0);
  ASSERT_NE(worn, 0u);
  EXPECT_FALSE(FrameIsShown(worn)) << "nothing worn";
  const u32 name = FrameGetChild(worn, PVP_ENTRY_CHILD_NAME);
  const std::u16string nothing = StoredText(name);
  Item(72, 1, HERO_EQUIPMENT, 0, HERO_INVENTORY, 5);
  EXPECT_TRUE(FrameIsShown(worn));
  EXPECT_NE(StoredText(name), nothing) << "the entry names the sword the hero put on";
}

// A rebuilt list whose chosen entry lies below the view scrolls to it once
// its entries have their texts.
TEST_F(PvpWindowTest, ARebuiltListScrollsItsChosenEntryIntoView) {
  std::string items = "row\tenabled\titemType\tprofession\tprofessionMask\tcodes\n";
  for (u32 i = 1; i <= 30; ++i)
    items += std::to_string(i) + "\t1\t5\t11\t1\t-\n";
  ConstTablesReset();
  ConstTestLoad("pvpitem", items.c_str());
  ConstTestLoad("pvpunlock", UNLOCKS);
  const u32 parent = FrameCreate(0, 0, 40, &RecordingParentProc, nullptr, nullptr);
  m_made.push_back(parent);
  const PvpItemListCreate create = {PLAYER, PVP_MASK_ALL, 0};
  const u32 list =
      FrameCreate(parent, 0, 4, &PvpItemListProc, const_cast<PvpItemListCreate*>(&create), nullptr);
  const float pos[2] = {0, 0}, size[2] = {300, 200};
  FrameSetRect(list, pos, size);
  const PvpItemFilter filter = {PLAYER, 0, PVP_ITEM_TYPE_ANY, 2, 0};
  FrameSendMessage(list, PVP_LIST_MSG_FILTER, const_cast<PvpItemFilter*>(&filter), nullptr);
  FrameSendMessage(list, PVP_LIST_MSG_SELECT, FrameMsgValue(30), nullptr);
  FrameLayoutPass();
  const u32 view = FrameGetChild(list, PVP_LIST_CHILD_VIEW);
  CtlViewScrollData before{};
  CtlViewGetScrollV(view, &before);
  ASSERT_GT(before.rangeMax - before.rangeMin, 0) << "thirty entries overflow the view";
  FrameRunTimers(PVP_LIST_SCROLL_DELAY / 2);
  CtlViewScrollData early{};
  CtlViewGetScrollV(view, &early);
  EXPECT_EQ(early.position, before.position) << "not before the delay";
  FrameRunTimers(PVP_LIST_SCROLL_DELAY);
  FrameLayoutPass();
  CtlViewScrollData after{};
  CtlViewGetScrollV(view, &after);
  EXPECT_NE(after.position, before.position) << "scrolled to the last entry";
}

// A colour picked on the shown page shows on every page.
TEST_F(PvpWindowTest, AColourPickedOnOnePageShowsOnAll) {
  PvpOnly();
  const u32 window = Open();
  s32 current = -1;
  FrameSendMessage(FrameGetChild(window, PVP_CHILD_TABS), CTL_PAGE_MSG_GET_CURRENT, nullptr,
                   &current);
  ASSERT_GE(current, 0);
  const u32 picker = FrameGetChild(Page(window, u32(current)), PVP_PAGE_CHILD_COLORS);
  FrameSendMessage(picker, GM_CTL_COLOR_PICK_MSG_SELECT, FrameMsgValue(3), nullptr);
  for (u32 c = 0; c < PVP_CATEGORIES; ++c) {
    s32 picked = -1;
    FrameSendMessage(FrameGetChild(Page(window, c), PVP_PAGE_CHILD_COLORS),
                     GM_CTL_COLOR_PICK_MSG_GET_SELECTED, nullptr, &picked);
    EXPECT_EQ(picked, 3) << "page " << c;
  }
}

}  // namespace pvpitemcreate_test
