// Golden picture of a PvP equipment window category page over the
// content's words, art and forms on the headless software device
// (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites it): the item list of the
// swords (the worn-item entry hidden: nothing is worn) and all three
// upgrade lists of the chosen sword, the account's one upgrade unlocked and
// chosen, the others greyed; the third list in the left column.
#include "game/account/cli/accountint.h"
#include "game/const/consttest_util.h"
#include "game/ui/game/pvpitem/pvpitem.h"
#include "game/ui/game/pvpitem/pvpitemlist.h"
#include "game/ui/uigolden_util.h"

namespace pvpitem_golden {

class PvpGoldenTest : public uigolden::UiGoldenTest {
 protected:
  void SetUp() override {
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    ConstTestLoad("pvpitem", uigolden::ReadContent("const/pvpitem.tsv"));
    ConstTestLoad("pvpunlock", uigolden::ReadContent("const/pvpunlock.tsv"));
    IAccountState()->unlockSet = {1u << 1};
  }
  void TearDown() override {
    IAccountState()->unlockSet.clear();
    ConstTablesReset();
    uigolden::UiGoldenTest::TearDown();
  }
};

TEST_F(PvpGoldenTest, TheSwordsPageWithThreeUpgradeLists) {
  if (IsSkipped())
    return;
  // The swords are of category 1 in the demo: its page, as the window
  // opens it for a character wearing a sword.
  PvpItemPageCreate create = {0, 1};
  const u32 page = FrameCreate(root, 0, 90, &PvpItemPageProc, &create, nullptr);
  ASSERT_NE(page, 0u);
  Place(page, 20, 20, 620, 420);
  const PvpItemFilter items = {0, 1, PVP_ITEM_TYPE_ANY, 1, 0};
  FrameSendMessage(FrameGetChild(page, PVP_PAGE_CHILD_ITEMS), PVP_LIST_MSG_FILTER,
                   const_cast<PvpItemFilter*>(&items), nullptr);
  FrameSendMessage(FrameGetChild(page, PVP_PAGE_CHILD_ITEMS), PVP_LIST_MSG_SELECT, FrameMsgValue(1),
                   nullptr);
  const PvpItemFilter upgrades = {0, 1, 27, 1, 0};
  for (u32 child : {PVP_PAGE_CHILD_UPGRADE_A, PVP_PAGE_CHILD_UPGRADE_B, PVP_PAGE_CHILD_UPGRADE_C}) {
    const u32 list = FrameGetChild(page, child);
    FrameShow(list, true);
    FrameSendMessage(list, PVP_LIST_MSG_FILTER, const_cast<PvpItemFilter*>(&upgrades), nullptr);
    FrameSendMessage(list, PVP_LIST_MSG_SELECT,
                     FrameMsgValue(child == PVP_PAGE_CHILD_UPGRADE_A ? 1 : 0), nullptr);
  }
  FrameInvalidateLayout(page);
  Settle();
  FrameLayoutPass();
  Settle();
  ExpectFrame(page, "pvp_page");
}

}  // namespace pvpitem_golden
