// Golden picture of the friends list over the content's words, art and
// forms on the headless software device (testdata/, QV_GPU_WRITE_GOLDEN=1
// rewrites it): the window brought to its content by the login state's
// event, three groups (two friends online, one of them away and on a map
// of its own name, one offline, one ignored player) and the action menu of
// the ignored player open (stop ignoring, remove, rename).
#include <cstring>

#include "base/rtl/bytes.h"
#include "engine/frame/framepriv.h"
#include "engine/controls/ctlframelist.h"
#include "game/friend/friend.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmfriends.h"
#include "game/ui/game/gmgoldentest_util.h"
#include "net/cli/netcli.h"

namespace gmfriends_golden {

void PutName(u8* at, const std::u16string& name) {
  std::memcpy(at, name.data(), name.size() * 2);
}

class GmFriendsGoldenTest : public gmgoldentest::GmGoldenTest {
 protected:
  void SetUp() override {
    GmGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    StartPrefs();
    FriendShutdown();
    GmFriendsResetExpanded();
  }
  void TearDown() override {
    FriendShutdown();
    GmGoldenTest::TearDown();
    StopPrefs();
  }
  void Server(u8 id, const std::u16string& name, u32 category, u32 status,
              const std::u16string& character) {
    std::vector<u8> r(104, 0);
    BytePut32(r.data() + 4, category);
    r[8] = id;
    PutName(r.data() + 24, character);
    PutName(r.data() + 64, name);
    FriendOnNetEvent(NET_EVENT_FRIEND, r.data(), u32(r.size()));
    std::vector<u8> s(100, 0);
    s[0] = id;
    PutName(s.data() + 16, name);
    PutName(s.data() + 56, character);
    BytePut32(s.data() + 96, status);
    FriendOnNetEvent(NET_EVENT_FRIEND_STATUS, s.data(), u32(s.size()));
  }
  static void Deliver(u32 frame, u32 msgId, void* msg) {
    IFrame::Send(IFrame::FromId(frame), msgId, msg, nullptr);
  }
};

TEST_F(GmFriendsGoldenTest, ThreeGroupsWithTheActionMenuOpen) {
  if (IsSkipped())
    return;
  Server(1, u"Wren", 1, 1, u"Wren Hale");
  Server(2, u"Bram", 1, 2, u"Bram");
  Server(3, u"Ada Vale", 1, 0, u"Ada Vale");
  Server(4, u"Grim", 2, 0, u"Grim");
  const u32 window = FrameCreate(root, 0x20, 90, &GmFriendsListProc, nullptr, u"Friends");
  ASSERT_NE(window, 0u);
  FrameAddClass(window, &UiCtlDlgProc, 0x59);
  FrameSetTitle(window, TextEncode(GM_FRIENDS_TEXT_TITLE));
  Place(window, 40, 40, 320, 420);
  // The login connection comes up: the content replaces the panel.
  const u32 up = 1;
  FrameSystemEventMsg event = {0, 43, 4, &up};
  Deliver(window, FRAME_MSG_SYSTEM_EVENT, &event);
  const u32 content = FrameGetChild(window, GM_FRIENDS_CHILD_CONTENT);
  ASSERT_NE(content, 0u);
  Settle();
  FrameLayoutPass();
  const u32 entries = CtlFrameListGetItemFrameId(
      FrameGetChild(GmFriendsGetGroup(content, 2), GM_FRIEND_GROUP_CHILD_LIST),
      GM_FRIEND_GROUP_ITEM_ENTRIES);
  const FriendRecord* grim = FriendFindByName(u"Grim");
  ASSERT_NE(grim, nullptr);
  const u32 entry = CtlFrameListGetItemFrameId(entries, grim->friendId);
  ASSERT_NE(entry, 0u);
  const u32 button = FrameGetChild(entry, GM_FRIEND_ENTRY_CHILD_ACTIONS);
  FrameMouseMsg m = {};
  m.x = 6;
  m.y = 6;
  m.over = 1;
  Deliver(button, FRAME_MSG_MOUSE_DOWN, &m);
  Settle();
  ASSERT_NE(FrameGetChild(button, 0), 0u) << "the menu is open";
  ExpectFrame(window, "friends_list");
}

}  // namespace gmfriends_golden
