// The skill list's picture over the content's words and art: three lists
// side by side in the large-icon, small-icon and detail views, each with
// the open group of the demo's ordinary skills above the closed group of
// its elite, a skill selected and shown in the card below.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/controls/ctlview.h"
#include "base/rtl/propctx.h"
#include "game/const/consttest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/game/controls/gmctlsklist.h"
#include "game/ui/game/controls/gmctlsklistcontext.h"
#include "game/ui/game/controls/gmctlsklistgroup.h"
#include "game/ui/game/gmgoldentest_util.h"
#include "game/uimsg/uimsg.h"

namespace gmsklist_golden {

using uigolden::ReadContent;

class GmSkListGoldenTest : public gmgoldentest::GmGoldenTest {
 protected:
  void SetUp() override {
    GmGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    // The card reads the description preference.
    StartPrefsOutside();
    ConstTestLoad("skill", ReadContent("const/skill.tsv"));
    ConstTestLoad("skillenergy", ReadContent("const/skillenergy.tsv"));
    SkillListContextConstruct();
  }
  void TearDown() override {
    GmGoldenTest::TearDown();
    SkillListContextReset();
    ConstTablesReset();
    PropContext* context = PropContextGet();
    PropContextSet(nullptr);
    IPref::ResetForTests();
    ParamReset();
    PropContextSet(context);
  }
  // The preference's value as the store tells it, to one list only.
  static void Tell(u32 list, u32 pref, u32 value) {
    UiMsgPref msg = {pref, value};
    FrameSendMessage(list, UI_MSG_PREF_VALUE_CHANGED, &msg, nullptr);
  }
  u32 List(u32 holder, u32 slot, u32 viewMode) {
    const u32 list = FrameCreate(holder, 0, slot, &GmCtlSkListProc, nullptr, nullptr);
    const float pos[2] = {4 + float(slot) * 244, 4};
    const float size[2] = {240, 392};
    FrameSetRect(list, pos, size);
    Tell(list, GM_SKLIST_PREF_SORT_METHOD, GM_SKLIST_SORT_ELITE);
    Tell(list, GM_SKLIST_PREF_VIEW_MODE, viewMode);
    for (u32 skill : {1u, 2u, 3u, 4u, 9u, 14u}) {
      GmSkListEntry entry = {skill, skill == 14 ? GM_SKLIST_ENTRY_DESATURATED : 0};
      FrameSendMessage(list, GM_SKLIST_MSG_ADD, &entry, nullptr);
    }
    // The elite group closed, as a player leaves it.
    u32 page = 0;
    FrameSendMessage(FrameGetChild(list, GM_SKLIST_CHILD_VIEW), CTL_VIEW_MSG_GET_PAGE, nullptr, &page);
    if (const u32 elite = FrameGetChild(page, 0))
      FrameSendMessage(elite, GM_SKLIST_GROUP_MSG_SET_OPEN, FrameMsgValue(0), nullptr);
    FrameSendMessage(list, GM_SKLIST_MSG_SELECT, FrameMsgValue(3), nullptr);
    return list;
  }
};

TEST_F(GmSkListGoldenTest, ThreeViewsWithAnOpenAndAClosedGroupAndTheCard) {
  if (IsSkipped())
    return;
  const u32 holder = FrameCreate(root, 0, 78, &ctltest::TestProc, nullptr, nullptr);
  const float pos[2] = {20, 40};
  const float size[2] = {736, 400};
  FrameSetRect(holder, pos, size);
  u32 lists[SKILL_LIST_VIEW_MODES];
  for (u32 mode = 0; mode < SKILL_LIST_VIEW_MODES; ++mode)
    lists[mode] = List(holder, mode, mode);
  Settle();
  // The names arrived after the entries were added: each moved to its
  // place by name.
  u32 page = 0;
  FrameSendMessage(FrameGetChild(lists[2], GM_SKLIST_CHILD_VIEW), CTL_VIEW_MSG_GET_PAGE, nullptr,
                   &page);
  const u32 entries = FrameGetChild(FrameGetChild(page, 1), GM_SKLIST_GROUP_CHILD_ENTRIES);
  std::vector<std::u16string> names;
  for (u32 e = FrameGetRelative(entries, FRAME_RELATION_FIRST_CHILD, 0); e;
       e = FrameGetRelative(entries, FRAME_RELATION_NEXT_SIBLING, e)) {
    std::u16string name;
    FrameSendMessage(e, GM_SKLIST_ENTRY_MSG_NAME, nullptr, &name);
    EXPECT_FALSE(name.empty());
    names.push_back(name);
  }
  EXPECT_EQ(names.size(), 5u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  ExpectFrame(holder, "skill_lists");
  FrameDestroy(holder);
}

}  // namespace gmsklist_golden
