// The key bindings page over the real preference store: what assigning,
// removing, Defaults and Revert leave in the stored table, and the capture
// field's keys.
#include "game/ui/dialog/dlgkey.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctllist.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framepriv.h"
#include "game/const/const.h"
#include "game/pref/pref.h"
#include "game/ui/uipreftest_util.h"

namespace {

constexpr u32 KEY_A = 65;  // Left by default (162)
constexpr u32 KEY_W = 87;  // Up (173)
constexpr u32 KEY_Q = 81;  // 145
constexpr u32 KEY_BACKSPACE = 18;
constexpr u32 ACTION_FORWARD = 173;
constexpr u32 ACTION_LEFT = 162;

std::vector<u32>& Captured() {
  static std::vector<u32> s_captured;
  return s_captured;
}

// Records the capture field's notifications on their way to the page.
u32 PageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_NOTIFY && msg) {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (n->childId == DLG_KEY_CHILD_CAPTURE && n->notifyId == DLG_KEY_NOTIFY_CAPTURED)
      Captured().push_back(n->value);
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class DlgKeyTest : public uipreftest::PrefScreenTest {
 protected:
  DlgKeyTest() : PrefScreenTest(640, 480) {}
  void SetUp() override {
    PrefScreenTest::SetUp();
    Captured().clear();
  }
  void TearDown() override {
    if (page && FrameIsValid(page))
      FrameDestroy(page);
    PrefScreenTest::TearDown();
  }
  void Open() {
    page = FrameCreate(parent, 0, 3, &DlgKeyProc, nullptr, nullptr);
    FrameAddClass(page, &PageProc, 0);
    const float pos[2] = {0, 0}, size[2] = {600, 440};
    FrameSetRect(page, pos, size);
    FrameLayoutPass();
  }
  u32 Child(u32 id) { return FrameGetChild(page, id); }
  void Press(u32 key) {
    FrameKeyMsg k = {key, 0, 0};
    IFrame::Send(IFrame::FromId(Child(DLG_KEY_CHILD_CAPTURE)), FRAME_MSG_KEY_DOWN, &k, nullptr);
  }
  void Click(u32 id) { FrameSendMessage(Child(id), CTLBTN_MSG_CLICK, nullptr, nullptr); }
  bool Enabled(u32 id) { return FrameIsEnabled(Child(id)); }
  void SelectAction(u32 action) {
    const u32 list = CtlViewGetPage(Child(DLG_KEY_CHILD_ACTIONS));
    FrameSendMessage(list, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(action), nullptr);
  }
  // The keys the list shows under the selected action.
  std::vector<u32> ListedKeys() {
    const u32 list = Child(DLG_KEY_CHILD_KEYS);
    u32 count = 0;
    FrameSendMessage(list, CTL_LIST_MSG_GET_COUNT, nullptr, &count);
    std::vector<u32> keys;
    for (u32 row = 0; row < count; ++row) {
      CtlListItem item = {};
      item.fieldMask = FIELD_PARAM;
      item.index = row;
      FrameSendMessage(list, CTL_LIST_MSG_GET_ITEM, &item, nullptr);
      keys.push_back(item.param);
    }
    return keys;
  }
  static std::vector<u32> Stored() {
    const u32* keys = PrefGetKeys();
    return std::vector<u32>(keys, keys + CONST_KEYS);
  }
  u32 page = 0;
};

TEST_F(DlgKeyTest, TheTableHas117EntriesOfActionsOwnCodesOrTheReservedValue) {
  const u32* defaults = ConstPrefGetDefaults();
  for (u32 key = 0; key < CONST_KEYS; ++key) {
    const u32 v = defaults[key];
    EXPECT_TRUE(v == key || v == DLG_KEY_RESERVED || (v >= CONST_KEY_FIRST && v < CONST_KEY_TERM))
        << key << " holds " << v;
  }
  EXPECT_EQ(defaults[KEY_A], ACTION_LEFT);
  EXPECT_EQ(defaults[KEY_W], ACTION_FORWARD);
  EXPECT_EQ(defaults[44], DLG_KEY_RESERVED);
}

// Assigning a key bound to another action moves it there; the captured
// key's state decides whether Assign can be pressed.
TEST_F(DlgKeyTest, AssigningABoundKeyMovesItAndStoresAtOnce) {
  Open();
  SelectAction(ACTION_FORWARD);
  EXPECT_EQ(ListedKeys(), (std::vector<u32>{31, KEY_W}));
  struct Case {
    u32 key;
    bool assign;
  };
  const Case cases[] = {
      {KEY_W, false},             // already the selected action's
      {DLG_KEY_RESERVED, false},  // never captured
      {KEY_A, true},              // bound to Left
  };
  for (const Case& c : cases) {
    Press(c.key);
    EXPECT_EQ(Enabled(DLG_KEY_CHILD_ASSIGN), c.assign) << c.key;
  }
  Click(DLG_KEY_CHILD_ASSIGN);
  EXPECT_EQ(ListedKeys(), (std::vector<u32>{31, KEY_A, KEY_W}));
  EXPECT_EQ(Stored()[KEY_A], ACTION_FORWARD);
  EXPECT_FALSE(Enabled(DLG_KEY_CHILD_ASSIGN)) << "the field was emptied";
  EXPECT_TRUE(Enabled(DLG_KEY_CHILD_REVERT));
  EXPECT_TRUE(Enabled(DLG_KEY_CHILD_DEFAULTS));
  SelectAction(ACTION_LEFT);
  EXPECT_EQ(ListedKeys(), (std::vector<u32>{29})) << "A left the other action";
}

TEST_F(DlgKeyTest, RemovingEveryKeyLeavesThemUnbound) {
  Open();
  SelectAction(ACTION_FORWARD);
  const u32 list = Child(DLG_KEY_CHILD_KEYS);
  for (u32 key : ListedKeys()) {
    (void)key;
    FrameSendMessage(list, CTL_LIST_MSG_SELECT, FrameMsgValue(0), nullptr);
    FrameNotify(list, CTL_LIST_NOTIFY_SELECTION, 0, 0);
    ASSERT_TRUE(Enabled(DLG_KEY_CHILD_REMOVE));
    Click(DLG_KEY_CHILD_REMOVE);
  }
  EXPECT_TRUE(ListedKeys().empty());
  EXPECT_EQ(Stored()[31], 31u);
  EXPECT_EQ(Stored()[KEY_W], KEY_W);
}

// Defaults then Revert gives back exactly the table the page opened with.
TEST_F(DlgKeyTest, DefaultsThenRevertRestoresTheOpeningTable) {
  std::vector<u32> opening = Stored();
  opening[KEY_Q] = KEY_Q;
  opening[KEY_A] = ACTION_FORWARD;
  PrefSetKeys(CONST_KEYS, opening.data());
  Open();
  EXPECT_TRUE(Enabled(DLG_KEY_CHILD_DEFAULTS));
  EXPECT_FALSE(Enabled(DLG_KEY_CHILD_REVERT));
  Click(DLG_KEY_CHILD_DEFAULTS);
  EXPECT_EQ(Stored(), std::vector<u32>(ConstPrefGetDefaults(), ConstPrefGetDefaults() + CONST_KEYS));
  EXPECT_FALSE(Enabled(DLG_KEY_CHILD_DEFAULTS));
  EXPECT_TRUE(Enabled(DLG_KEY_CHILD_REVERT));
  Click(DLG_KEY_CHILD_REVERT);
  EXPECT_EQ(Stored(), opening);
  EXPECT_FALSE(Enabled(DLG_KEY_CHILD_REVERT));
  EXPECT_TRUE(Enabled(DLG_KEY_CHILD_DEFAULTS));
}

// The capture field: Backspace is captured, then empties the field; keys
// the dialog needs go to it only while a key is shown.
TEST_F(DlgKeyTest, CaptureFieldKeys) {
  Open();
  struct Step {
    u32 key;
    std::vector<u32> notified;  // by this press
  };
  const Step steps[] = {
      {KEY_BACKSPACE, {KEY_BACKSPACE}},
      {KEY_BACKSPACE, {DLG_KEY_NONE}},
      {DLG_KEY_RESERVED, {}},
      {9, {9}},    // Esc captured into an empty field
      {9, {}},     // and left to the dialog while one is shown
      {KEY_BACKSPACE, {DLG_KEY_NONE}},
      {22, {22}},  // Tab
      {KEY_Q, {KEY_Q}},
  };
  for (const Step& s : steps) {
    Captured().clear();
    Press(s.key);
    EXPECT_EQ(Captured(), s.notified) << s.key;
  }
}

}  // namespace
