// The compact district chooser with the content's words and art: unknown
// counts offer any district and district 1, an open request waits for the
// counts and opens the list when they arrive, a choice is reported to the
// parent outside the game; and its golden picture with the list open.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/rtl/bytes.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "game/ui/uidistrict.h"
#include "game/ui/uidistrictcounts.h"
#include "game/ui/uigolden_util.h"
#include "net/cli/netcli.h"

namespace uidistrict_chooser_test {
namespace {

using namespace uigolden;

constexpr u32 MISSION = 1;

struct Asked {
  u32 map, territory;
};
std::vector<Asked> s_asked;

class DistrictChooserTest : public UiGoldenTest {
 protected:
  void SetUp() override {
    UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    s_asked.clear();
    static const DistrictCountsNet net = {
        [] { return true; },
        [](u32, u32 map, u32 territory) { s_asked.push_back({map, territory}); }};
    DistrictCountsSetNetForTests(&net);
    DistrictCountsCreate();
    m_created = true;
  }
  void TearDown() override {
    if (m_created) {
      DistrictCountsDestroy();
      DistrictCountsSetNetForTests(nullptr);
    }
    UiGoldenTest::TearDown();
  }
  u32 Chooser(const UiDistrict& current) {
    const u32 chooser = FrameCreate(game, 0, 40, &UiCtlDistrictProc, nullptr, u"District");
    EXPECT_TRUE(chooser);
    Place(chooser, 40, 196, 220, 30);
    FrameSendMessage(chooser, UI_DISTRICT_MSG_SET, const_cast<UiDistrict*>(&current), nullptr);
    Settle();
    return chooser;
  }
  static u32 List(u32 chooser) { return FrameGetChild(chooser, UI_DISTRICT_CHILD_LIST); }
  // The player opens the list: it opens and tells its parent.
  void UserOpens(u32 chooser) {
    FrameSendMessage(List(chooser), CTL_DROPLIST_MSG_OPEN, nullptr, nullptr);
    FrameNotify(List(chooser), CTL_DROPLIST_NOTIFY_OPENED, 0, 0);
    Settle();
  }
  static std::vector<u32> Items(u32 chooser) {
    u32 count = 0;
    FrameSendMessage(List(chooser), CTL_DROPLIST_MSG_GET_COUNT, &count, nullptr);
    std::vector<u32> items;
    for (u32 i = 0; i < count; ++i)
      items.push_back(CtlDropListGetItemData(List(chooser), i));
    return items;
  }
  static void Answer(u32 map, s32 territory, std::vector<u32> counts) {
    u8 r[64] = {};
    BytePut32(r + 8, map);
    BytePut32(r + 12, u32(territory));
    for (u32 i = 0; i < counts.size(); ++i)
      BytePut32(r + 20 + 4 * i, counts[i]);
    DistrictCountsOnNetEvent(NET_EVENT_DISTRICT_COUNTS, r, sizeof(r));
  }
  static u32 Num(u32 n) { return UiDistrictItem(0, 0, UI_DISTRICT_KIND_NUMBER, n); }
  bool m_created = false;
};

TEST_F(DistrictChooserTest, UnknownCountsOfferAnyAndOneUntilTheAnswerOpensTheList) {
  if (IsSkipped())
    return;
  const u32 chooser = Chooser({MISSION, 0, 0, 1});
  const std::vector<u32> before = Items(chooser);
  ASSERT_GE(before.size(), 2u);
  EXPECT_EQ(before[0], UiDistrictItem(0, 0, UI_DISTRICT_KIND_ANY, 0));
  EXPECT_EQ(before[1], Num(1));
  EXPECT_TRUE(before.size() == 2 || UiDistrictItemKind(before[2]) == UI_DISTRICT_KIND_ANY);
  // Opening asks for the counts and stays closed while they come.
  UserOpens(chooser);
  ASSERT_EQ(s_asked.size(), 1u);
  EXPECT_EQ(s_asked[0].map, MISSION);
  EXPECT_FALSE(CtlDropListIsOpen(List(chooser)));
  EXPECT_FALSE(FrameIsEnabled(List(chooser)));
  Answer(MISSION, 0, {3});
  Settle();
  EXPECT_TRUE(FrameIsEnabled(List(chooser)));
  EXPECT_TRUE(CtlDropListIsOpen(List(chooser)));
  const std::vector<u32> after = Items(chooser);
  ASSERT_GE(after.size(), 4u);
  EXPECT_EQ(std::vector<u32>(after.begin() + 1, after.begin() + 4),
            (std::vector<u32>{Num(1), Num(2), Num(3)}));
  // Fresh counts are not asked again.
  FrameSendMessage(List(chooser), CTL_DROPLIST_MSG_CLOSE, nullptr, nullptr);
  UserOpens(chooser);
  EXPECT_TRUE(CtlDropListIsOpen(List(chooser)));
  EXPECT_EQ(s_asked.size(), 1u);
}

TEST_F(DistrictChooserTest, AChoiceOutsideTheGameIsReportedToTheParent) {
  if (IsSkipped())
    return;
  Answer(MISSION, 0, {2});  // unasked: dropped
  DistrictCountsRequest(MISSION, 0);
  Answer(MISSION, 0, {2});
  const u32 chooser = FrameCreate(desk, 0, 40, &UiCtlDistrictProc, nullptr, u"District");
  Place(chooser, 40, 196, 220, 30);
  const UiDistrict current = {MISSION, 0, 0, 1};
  FrameSendMessage(chooser, UI_DISTRICT_MSG_SET, const_cast<UiDistrict*>(&current), nullptr);
  Settle();
  static UiDistrict s_chosen;
  s_chosen = {};
  Handlers()[FRAME_MSG_NOTIFY] = [](const FrameMsgHeader*, void* msg, void*) {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (n->notifyId == UI_DISTRICT_NOTIFY_CHOSEN && n->param)
      s_chosen = *reinterpret_cast<const UiDistrict*>(n->param);
    return std::optional<u32>(0);
  };
  FrameSendMessage(List(chooser), CTL_DROPLIST_MSG_SELECT, FrameMsgValue(2), nullptr);
  FrameNotify(List(chooser), CTL_DROPLIST_NOTIFY_SELECTION, 2, 0);
  EXPECT_EQ(s_chosen, (UiDistrict{MISSION, 0, 0, 2}));
}

// The player picks an item of a list.
void Pick(u32 list, u32 index) {
  FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, FrameMsgValue(index), nullptr);
  FrameNotify(list, CTL_DROPLIST_NOTIFY_SELECTION, index, 0);
}

std::vector<u32> Data(u32 list) {
  u32 count = 0;
  FrameSendMessage(list, CTL_DROPLIST_MSG_GET_COUNT, &count, nullptr);
  std::vector<u32> data;
  for (u32 i = 0; i < count; ++i)
    data.push_back(CtlDropListGetItemData(list, i));
  return data;
}

u32 IndexOf(const std::vector<u32>& data, u32 value) {
  for (u32 i = 0; i < data.size(); ++i)
    if (data[i] == value)
      return i;
  ADD_FAILURE() << "no item " << value;
  return 0;
}

// More regions opens the selection dialog over the chooser: its region
// list in the order 0, 4, 3, 5 for a home territory of 0, the language list
// of the region, the district numbers; every change becomes the chooser's
// pending district, OK reports the district and Cancel shows the current
// one again. The dialog closes itself either way.
TEST_F(DistrictChooserTest, MoreRegionsOpensTheSelectionDialog) {
  if (IsSkipped())
    return;
  const u32 chooser = FrameCreate(desk, 0, 40, &UiCtlDistrictProc, nullptr, u"District");
  Place(chooser, 40, 300, 220, 30);
  const UiDistrict current = {MISSION, 0, 0, 1};
  FrameSendMessage(chooser, UI_DISTRICT_MSG_SET, const_cast<UiDistrict*>(&current), nullptr);
  Settle();
  static std::vector<UiDistrict> s_chosen;
  s_chosen.clear();
  Handlers()[FRAME_MSG_NOTIFY] = [](const FrameMsgHeader*, void* msg, void*) {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (n->notifyId == UI_DISTRICT_NOTIFY_CHOSEN && n->param)
      s_chosen.push_back(*reinterpret_cast<const UiDistrict*>(n->param));
    return std::optional<u32>(0);
  };
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    s_chosen.clear();
    Pick(List(chooser), IndexOf(Items(chooser), UI_DISTRICT_ITEM_MORE));
    const u32 dialog = FrameGetChild(chooser, UI_DISTRICT_CHILD_DIALOG);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(FrameIsEnabled(List(chooser))) << "the chooser waits for the dialog";
    const u32 regions = FrameGetChild(dialog, UI_DISTRICT_DLG_CHILD_REGION);
    const u32 languages = FrameGetChild(dialog, UI_DISTRICT_DLG_CHILD_LANGUAGE);
    const u32 numbers = FrameGetChild(dialog, UI_DISTRICT_DLG_CHILD_DISTRICT);
    EXPECT_EQ(Data(regions), (std::vector<u32>{0, 4, 3, 5}));
    u32 selected = 9;
    FrameSendMessage(regions, CTL_DROPLIST_MSG_GET_SELECTION, &selected, nullptr);
    EXPECT_EQ(selected, 0u) << "the region of the current district";
    EXPECT_EQ(Data(languages), std::vector<u32>{0});
    EXPECT_FALSE(FrameIsEnabled(languages)) << "a list of one item";
    EXPECT_EQ(Data(numbers), (std::vector<u32>{0, 1}));
    // Region 4 (territory 2) has the languages of its districts.
    Pick(regions, 1);
    EXPECT_EQ(Data(languages), (std::vector<u32>{0, 2, 3, 4, 5, 9, 10}));
    EXPECT_TRUE(FrameIsVisible(languages));
    EXPECT_TRUE(FrameIsEnabled(languages));
    Pick(languages, 2);
    const std::vector<u32> pending = Items(chooser);
    EXPECT_NE(std::find(pending.begin(), pending.end(), UiDistrictItem(2, 3, UI_DISTRICT_KIND_ANY, 0)),
              pending.end())
        << "the dialog's choice is the chooser's pending district";
    // The international region hides the language list.
    Pick(regions, 3);
    EXPECT_FALSE(FrameIsVisible(languages));
    Pick(regions, 1);
    Pick(languages, 2);
    Settle();
    if (ok) {
      ExpectFrame(dialog, "ui_district_dialog");
      FrameSendMessage(FrameGetChild(dialog, UI_DISTRICT_DLG_CHILD_OK), CTLBTN_MSG_CLICK, nullptr,
                       nullptr);
      EXPECT_EQ(s_chosen, (std::vector<UiDistrict>{{MISSION, 2, 3, 0}}));
    } else {
      FrameSendMessage(FrameGetChild(dialog, UI_DISTRICT_DLG_CHILD_CANCEL), CTLBTN_MSG_CLICK,
                       nullptr, nullptr);
      EXPECT_TRUE(s_chosen.empty());
      const std::vector<u32> after = Items(chooser);
      EXPECT_EQ(std::find(after.begin(), after.end(), UiDistrictItem(2, 3, UI_DISTRICT_KIND_ANY, 0)),
                after.end())
          << "the current district is shown again";
    }
    Settle();
    EXPECT_FALSE(FrameGetChild(chooser, UI_DISTRICT_CHILD_DIALOG));
    EXPECT_TRUE(FrameIsEnabled(List(chooser)));
  }
  Handlers().erase(FRAME_MSG_NOTIFY);
}

TEST_F(DistrictChooserTest, GoldenTheListWithTheServersCounts) {
  if (IsSkipped())
    return;
  const u32 chooser = Chooser({MISSION, 0, 0, 2});
  DistrictCountsRequest(MISSION, 0);
  Answer(MISSION, 0, {3});
  UserOpens(chooser);
  ASSERT_TRUE(CtlDropListIsOpen(List(chooser)));
  ExpectPicture("ui_district_list", 320, 240, 0, 0);
}

}  // namespace
}  // namespace uidistrict_chooser_test
