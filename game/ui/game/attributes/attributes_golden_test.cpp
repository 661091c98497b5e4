// Golden pictures of the character sheet over the content's words, art and
// forms on the headless software device (testdata/, QV_GPU_WRITE_GOLDEN=1
// rewrites them), the character client fed the server's rows directly: the
// attributes window on its faction page (all four factions), its title page
// with one title displayed and its account page, and the attribute list of
// two attributes, one raised by a bonus.
#include "engine/controls/ctlpage.h"
#include "game/agent/agent.h"
#include "game/char/charint.h"
#include "game/const/consttest_util.h"
#include "game/item/cli/itemtest_util.h"
#include "game/mission/missionint.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/attributes/attributes.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/uigolden_util.h"
#include "net/gamemsg/charmsg.h"

namespace attributes_golden {

constexpr u32 PLAYER = 10;

template <typename T>
void Row(const T& msg) {
  ICharMsgDispatch(&msg, nullptr);
}

class AttribGoldenTest : public uigolden::UiGoldenTest {
 protected:
  void SetUp() override {
    ConstTablesReset();
    for (const char* table : {"title", "xp", "skill", "texts"})
      ConstTestLoad(table, uigolden::ReadContent(std::string("const/") + table + ".tsv"));
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (!PrefIsInitialized()) {
      ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
      PrefInitialize();
    }
    GmContextCreate();
    // The doll asks the item client for the character's inventory.
    m_items.Open();
    ASSERT_EQ(m_items.link.Send(GameMsgTwoWords{ITEMMSG_INVENTORY_CREATE, PLAYER, 0}), 1);
    CharCliReset();
    IMissionGetState()->player = 1;
    IMissionGetState()->mapKind = MISSION_MAP_OUTPOST;
    IMissionGetState()->mission = 0;
    CharMsgPlayer player{};
    player.id = CHARMSG_PLAYER;
    player.player = 1;
    player.agent = PLAYER;
    player.primary = 1;
    player.titleTier = 1;
    const std::u16string name = u"Ayla Storm";
    std::copy(name.begin(), name.end(), player.name);
    Row(player);
    Row(GameMsgWord{CHARMSG_CONTROLLED, PLAYER});
    for (auto [key, value] : {std::pair<u32, u32>{0, 2600}, {9, 3}, {13, 3}, {14, 12}, {1, 1200},
                              {2, 4100}, {3, 300}, {4, 900}, {11, 2500}, {12, 7200}, {20, 5000},
                              {21, 10000}, {22, 5000}, {23, 5000}})
      Row(GameMsgTwoWords{CHARMSG_CHAR_VALUE, key, value});
    Row(CharMsgTitle{CHARMSG_TITLE, 0, 0, 600, 1, 500, 2, 2000, 0, 0});
    Row(CharMsgTitle{CHARMSG_TITLE, 1, 1, 30, 3, 10, 4, 50, 0, 4});
    CharMsgAccountHead head{};
    head.id = CHARMSG_ACCOUNT_HEAD;
    std::copy(name.begin(), name.end(), head.name);
    const u32 values[6] = {5, 12, 3, 0, 41, 2};
    std::copy(values, values + 6, head.values);
    Row(head);
    CharMsgAttributes attributes{};
    attributes.id = CHARMSG_ATTRIBUTES;
    attributes.agent = PLAYER;
    attributes.avail = 9;
    attributes.total = 100;
    attributes.count = 2;
    attributes.item[0] = {17, 9, 9, 9, 10};
    attributes.item[1] = {20, 8, 10, 8, 9};
    Row(attributes);
    Settle();
  }
  void TearDown() override {
    if (m_window && FrameIsValid(m_window))
      FrameDestroy(m_window);
    uigolden::UiGoldenTest::TearDown();
    m_items.Close();
    CharCliReset();
    IMissionGetState()->player = 0;
    GmContextDestroy();
    ConstTablesReset();
    IPref::ResetForTests();
    ParamReset();
  }
  u32 Window() {
    m_window = FrameCreate(root, 0x20, 200, &AttribFrameProc, nullptr, u"Attributes");
    FrameAddClass(m_window, &UiCtlDlgProc, 0x59);
    FrameSetTitle(m_window, TextEncode(706));
    Place(m_window, 40, 40, 360, 440);
    return m_window;
  }
  void ShowPage(u32 page) {
    FrameSendMessage(FrameGetChild(m_window, ATTRIB_FRAME_CHILD_PAGES), 77, FrameMsgValue(page),
                     nullptr);
  }
  u32 m_window = 0;
  ItemTest::LinkedClient m_items;
};

TEST_F(AttribGoldenTest, TheWindowOnEachPage) {
  if (IsSkipped())
    return;
  AttribFrameSetLastPage(ATTRIB_PAGE_FACTION);
  ASSERT_NE(Window(), 0u);
  ExpectFrame(m_window, "attributes_faction");
  ShowPage(ATTRIB_PAGE_TITLES);
  ExpectFrame(m_window, "attributes_titles");
  ShowPage(ATTRIB_PAGE_ACCOUNT);
  ExpectFrame(m_window, "attributes_account");
}

// The account page laid out before its words have arrived (a busy machine
// decodes them frames later) widens to the window once they come.
TEST_F(AttribGoldenTest, TheAccountPageLaidOutBeforeItsWordsArrive) {
  if (IsSkipped())
    return;
  AttribFrameSetLastPage(ATTRIB_PAGE_ACCOUNT);
  ASSERT_NE(Window(), 0u);
  FrameLayoutPass();
  ExpectFrame(m_window, "attributes_account");
}

TEST_F(AttribGoldenTest, TheAttributeList) {
  if (IsSkipped())
    return;
  m_window = FrameCreate(root, 0, 200, &AttribListProc, nullptr, nullptr);
  FrameSendMessage(m_window, ATTRIB_LIST_MSG_SET_AGENT, FrameMsgValue(PLAYER), nullptr);
  Place(m_window, 40, 40, 300, 120);
  ExpectFrame(m_window, "attributes_list");
}

}  // namespace attributes_golden
