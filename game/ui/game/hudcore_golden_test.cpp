// Golden pictures of the combat HUD's core pieces over the content's words,
// art and forms (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites them): the weapon
// bar with its third set active, the damage monitor with two entries (one
// hit twice, their icons landed), and the core-action menu of a target that
// offers nothing and of a gadget.
#include <gtest/gtest.h>

#include "engine/frame/framecontent.h"
#include "engine/frame/framepriv.h"
#include "game/agent/agenttest_util.h"
#include "game/agentview/av.h"
#include "game/agentview/avtest_util.h"
#include "game/char/charint.h"
#include "game/item/cli/itemtest_util.h"
#include "game/const/consttest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/controls/uictldropmenu.h"
#include "game/ui/game/controls/gmctlskimage.h"
#include "game/ui/game/gmcoreaction.h"
#include "game/ui/game/gmdmgmonitor.h"
#include "game/ui/game/gmgoldentest_util.h"
#include "game/ui/game/gmskbar.h"
#include "game/ui/game/gmweaponbar.h"
#include "game/ui/game/gmxpbar.h"
#include "game/ui/uidistrict.h"
#include "game/ui/uidistrictcounts.h"
#include "game/ui/uiicon.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/gamemsg.h"

namespace hudcore_golden {

class HudGoldenTest : public gmgoldentest::GmGoldenTest {
 protected:
  void SetUp() override {
    LoadConst({"skill"});
    GmGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    StartPrefs();
    for (u32 s = 0; s < WEAPON_BAR_SETS; ++s)
      IPref::SetFlag(WEAPON_BAR_PREF_FIRST + s, 1, false);
    UiIconInitSkillOverlays();
    Settle();  // the overlays' art arrives
  }
  void TearDown() override {
    if (m_window && FrameIsValid(m_window))
      FrameDestroy(m_window);
    GmGoldenTest::TearDown();
    StopIconsAndTables();
  }
  u32 Make(FrameProc proc, float x, float y, float w, float h) {
    m_window = FrameCreate(root, 0, 200, proc, nullptr, nullptr);
    const float pos[2] = {x, y}, size[2] = {w, h};
    FrameSetRect(m_window, pos, size);
    FrameLayoutPass();
    return m_window;
  }
  u32 m_window = 0;
};

TEST_F(HudGoldenTest, WeaponBarWithTheActiveSet) {
  if (IsSkipped())
    return;
  const u32 bar = Make(&GmWeaponBarProc, 100, 100, 208, 52);
  GmWeaponBarSelectSet(bar, 2);
  u32 answer[2] = {1, 2};
  FrameBroadcastMessage(UI_MSG_ITEM_WEAPON_SET_SELECTED, answer, nullptr);
  ASSERT_EQ(GmWeaponBarCurrentSet(bar), 2u);
  for (int i = 0; i < 10; ++i)
    FrameTick(50);  // the highlights grow and shrink in 0.125 s
  EXPECT_FLOAT_EQ(GmWeaponSlotHighlight(FrameGetChild(bar, WEAPON_SLOT_CHILD_FIRST + 2)), 1.0f);
  EXPECT_FLOAT_EQ(GmWeaponSlotHighlight(FrameGetChild(bar, WEAPON_SLOT_CHILD_FIRST + 0)), 0.75f);
  ExpectFrame(bar, "weapon_bar");
}

// The player's sword and shield in the second set: the slot shows the
// shield's picture under the sword's, as their models carry them.
TEST_F(HudGoldenTest, WeaponBarShowsTheItemsOfEachSet) {
  if (IsSkipped())
    return;
  constexpr u32 PLAYER = 1, SWORD = 1, SHIELD = 2;
  constexpr u32 SWORD_FILE = 20490, SHIELD_FILE = 20491;
  content.StoreModel(SWORD_FILE, "sword.mdl");
  content.StoreModel(SHIELD_FILE, "shield.mdl");
  ItemTest::LinkedClient items;
  items.Open();
  GameMsgTest::Link& link = items.link;
  ASSERT_EQ(link.Send(GameMsgTwoWords{ITEMMSG_INVENTORY_CREATE, PLAYER, 0}), 1);
  ASSERT_EQ(link.Send(ItemMsgGeneral{ITEMMSG_GENERAL, SWORD, SWORD_FILE, 27, 0, 0, 0, 0,
                                     0x2000000, 10}),
            1);
  ASSERT_EQ(link.Send(ItemMsgGeneral{ITEMMSG_GENERAL, SHIELD, SHIELD_FILE, 24, 0, 0, 0, 0, 0, 10}),
            1);
  ASSERT_EQ(link.Send(ItemMsgWeaponSet{ITEMMSG_WEAPON_SET, PLAYER, 0, SWORD, SHIELD}), 1);
  const u32 bar = Make(&GmWeaponBarProc, 100, 100, 208, 52);
  for (int i = 0; i < 10; ++i)
    FrameTick(50);
  u32 shown[2] = {};
  ItemCliGetWeaponSetItems(0, shown);
  EXPECT_EQ(shown[0], SWORD);
  EXPECT_EQ(shown[1], SHIELD);
  ExpectFrame(bar, "weapon_bar_items");
  FrameDestroy(m_window);
  m_window = 0;
  UiIconShutdown();
  items.Close();
}

TEST_F(HudGoldenTest, DamageMonitorWithTwoEntries) {
  if (IsSkipped())
    return;
  // The two skills' icons loaded first, as the skill icon cache holds
  // them in play.
  SkillImageIconCacheAddRef();
  const u32 icons[2] = {ConstSkillGetData(1)->icon, ConstSkillGetData(3)->icon};
  SkillImagePreloadIcons(2, icons);
  for (int i = 0; i < 4; ++i)
    Settle();
  const u32 monitor = Make(&GmDmgMonitorProc, 100, 100, 300, 120);
  for (GmDmgMessage hit : {GmDmgMessage{12, 1}, GmDmgMessage{30, 3}, GmDmgMessage{8, 1}})
    FrameBroadcastMessage(UI_MSG_DAMAGE, &hit, nullptr);
  for (int i = 0; i < 4; ++i)
    Settle();
  for (int i = 0; i < 20; ++i)
    FrameTick(50);  // the icons' floaters land in 0.4 s (the tick smoothed)
  ExpectFrame(monitor, "damage_monitor");
  FrameDestroy(monitor);
  SkillImageIconCacheRelease();
}

TEST_F(HudGoldenTest, CoreActionMenuOfATargetWithoutActions) {
  if (IsSkipped())
    return;
  const u32 control = Make(&GmCoreActionProc, 100, 300, 140, 18);
  FrameSendMessage(control, CORE_ACTION_MSG_SET_NAME, const_cast<char16_t*>(u"Someone"), nullptr);
  const u32 menu = FrameGetChild(control, CORE_ACTION_CHILD_MENU);
  u32 button = 0;
  FrameSendMessage(menu, UI_DROP_MENU_MSG_GET_BUTTON, nullptr, &button);
  FrameNotify(button, 7, 0, 0);
  Settle();
  const u32 list = FrameGetChild(menu, UI_DROP_MENU_CHILD_LIST);
  ASSERT_NE(list, 0u);
  ExpectFrame(list, "core_action_menu");
}

// A gadget before the controlled character: its menu opens it, approaches
// it or calls it to the party.
TEST_F(HudGoldenTest, CoreActionMenuOfAGadget) {
  if (IsSkipped())
    return;
  constexpr u32 OWN = 1, GADGET = 5;
  IAgentWorldReset();
  AgentTest::Register();
  AvInit();
  AgentTest::Add(GADGET, AGENT_KIND_GADGET, 0, {100, 0, 0});
  AvTest::Place(GADGET, 100, 0);
  ManagerAddAgent(new AvTest::CTestView(GADGET, AV_KIND_GADGET));
  AvUpdate(0.001f);
  GameMsgWord controlled{CHARMSG_CONTROLLED, OWN};
  ICharMsgDispatch(&controlled, nullptr);
  const u32 control = Make(&GmCoreActionProc, 100, 300, 140, 18);
  FrameSendMessage(control, CORE_ACTION_MSG_SET_AGENT, FrameMsgValue(GADGET), nullptr);
  const u32 menu = FrameGetChild(control, CORE_ACTION_CHILD_MENU);
  u32 button = 0;
  FrameSendMessage(menu, UI_DROP_MENU_MSG_GET_BUTTON, nullptr, &button);
  FrameNotify(button, 7, 0, 0);
  Settle();
  const u32 list = FrameGetChild(menu, UI_DROP_MENU_CHILD_LIST);
  ASSERT_NE(list, 0u);
  u32 entries = 0;
  for (u32 c = FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0); c;
       c = FrameGetRelative(list, FRAME_RELATION_NEXT_SIBLING, c))
    ++entries;
  EXPECT_EQ(entries, 3u) << "open, approach, call";
  ExpectFrame(list, "core_action_menu_gadget");
  FrameDestroy(m_window);
  m_window = 0;
  AvShutdown();
  for (u32 kind : {AGENT_KIND_CHARACTER, AGENT_KIND_GADGET, AGENT_KIND_ITEM})
    AgentRegisterDef(kind, nullptr);
  IAgentWorldReset();
  *ICharGetState() = CharState{};
}

// The game view's HUD rows on a player's 640 x 480 screen in an outpost of
// district 1, placed by the view's form: the skill bar with the experience
// bar under it and the level on the bar, the district chooser under the
// compass's corner. Nothing of them lies in the
// bottom left corner, where the chat's state button and edit line are.
class HudScreenTest : public HudGoldenTest {
 protected:
  HudScreenTest() {
    m_width = 640;
    m_height = 480;
  }
};

TEST_F(HudScreenTest, TheBottomRowsOfAnOutpost) {
  if (IsSkipped())
    return;
  ConstTestLoad("xp", "row\texperience\n0\t0\n1\t600\n2\t1400\n");
  static const DistrictCountsNet net = {[] { return true; }, [](u32, u32, u32) {}};
  DistrictCountsSetNetForTests(&net);
  DistrictCountsCreate();
  for (GameMsgTwoWords stat : {GameMsgTwoWords{CHARMSG_CHAR_VALUE, 9, 1},
                               GameMsgTwoWords{CHARMSG_CHAR_VALUE, 0, 240}})
    ICharMsgDispatch(&stat, nullptr);
  // The interface covers the screen, as the program's root does.
  float screen[2];
  FrameGetScreenDims(screen);
  const float origin[2] = {0, 0};
  FrameSetRect(root, origin, screen);
  // As the state frame makes the game view: no place of its own.
  const u32 view = FrameCreate(game, 0x80, 6, &FrameBaseProc, nullptr, nullptr);
  FrameCreate(view, 0xe000, 101, &GmSkillBarProc, nullptr, u"SkillBar");
  const u32 xp = FrameCreate(view, 0, 79, &GmLevelProgressProc, nullptr, u"LevelProgress");
  const u32 district = FrameCreate(view, 0x2000, 76, &UiCtlDistrictProc, nullptr, u"District");
  UiDistrict here = {1, 2, 0, 1};
  FrameSendMessage(district, UI_DISTRICT_MSG_SET, &here, nullptr);
  FrameSetForm(view, u"GmView");
  m_window = view;
  for (int i = 0; i < 3; ++i)
    Settle();
  // The experience bar lies under the skill bar, the chooser in the upper
  // right (frame y grows upward).
  float skills[4], bar[4], chooser[4];
  FrameGetRect(skills, FrameGetChild(view, 101));
  FrameGetRect(bar, xp);
  FrameGetRect(chooser, district);
  EXPECT_LE(bar[3], skills[1]) << "under the skill bar";
  EXPECT_FLOAT_EQ(bar[0], skills[0]) << "as wide as the skill bar's row";
  EXPECT_FLOAT_EQ(bar[2], skills[2]) << "as wide as the skill bar's row";
  EXPECT_GT(chooser[1], screen[1] / 2) << "in the upper half";
  EXPECT_GT(chooser[0], screen[0] / 2) << "on the right";
  ExpectPicture("hud_outpost_640", m_width, m_height);
  FrameDestroy(view);
  m_window = 0;
  DistrictCountsDestroy();
  DistrictCountsSetNetForTests(nullptr);
}

}  // namespace hudcore_golden
