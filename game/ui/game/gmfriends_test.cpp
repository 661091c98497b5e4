// The friends list's content over the real friend client, fed the network
// client's notifications as it posts them (records of its layouts): the
// groups records land in, the add boxes at the limits, empty groups,
// the order of names, the expanded set across windows, the add box's
// read, the actions, and the rename dialog's check and answers.
#include "game/ui/game/gmfriends.h"

#include <cstring>
#include <string>
#include <vector>

#include <memory>

#include "base/rtl/bytes.h"
#include "base/rtl/handle.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"
#include "base/rtl/propctx.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framepriv.h"
#include "engine/text/text.h"
#include "game/comm/commcli.h"
#include "game/friend/friend.h"
#include "game/ui/controls/uictlgroupheader.h"
#include "game/ui/controls/uictlskin.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"
#include "tools/testing/qvtest.h"

namespace gmfriends_test {

constexpr u32 UI_MSG_WHISPER_TO = 0x10000090;

std::vector<std::u16string>& Whispers() {
  static std::vector<std::u16string> s_whispers;
  return s_whispers;
}

u32 ParentProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_WHISPER_TO) {
    Whispers().push_back(msg ? static_cast<const char16_t*>(msg) : u"");
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

void PutName(u8* at, const std::u16string& name) {
  std::memcpy(at, name.data(), name.size() * 2);
}

class GmFriendsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(m_context);
    // A recording device for the dialogs' art; the close key's preference
    // answered here.
    m_recorder = std::make_unique<CGrRecorder>();
    m_device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    UiCtlSetPrefFlagProc([](u32) { return false; });
    FrameInitialize(1024, 768);
    FriendShutdown();
    GmFriendsResetExpanded();
    m_parent = FrameCreate(0, 0, 0, &ParentProc, nullptr, nullptr);
    FrameRegisterMessage(m_parent, UI_MSG_WHISPER_TO);
    const float pos[2] = {0, 0}, size[2] = {1024, 768};
    FrameSetRect(m_parent, pos, size);
    Whispers().clear();
  }
  void TearDown() override {
    FriendShutdown();
    FrameShutdown();
    UiCtlSetPrefFlagProc(nullptr);
    if (m_device)
      HandleClose(m_device);
    m_recorder.reset();
    PropContextSet(nullptr);
    PropContextDestroy(m_context);
  }

  u32 Open() {
    m_content = FrameCreate(m_parent, 0x80, 1, &GmFriendsListContentProc, nullptr, nullptr);
    const float pos[2] = {0, 0}, size[2] = {300, 600};
    FrameSetRect(m_content, pos, size);
    FrameLayoutPass();
    return m_content;
  }
  // A record the login server reports (kind 38) and its status (kind 44).
  void Server(u8 id, const std::u16string& name, u32 category, u32 status = 1,
              const std::u16string& character = {}) {
    std::vector<u8> r(104, 0);
    BytePut32(r.data() + 4, category);
    r[8] = id;
    PutName(r.data() + 24, character.empty() ? name : character);
    PutName(r.data() + 64, name);
    FriendOnNetEvent(NET_EVENT_FRIEND, r.data(), u32(r.size()));
    std::vector<u8> s(100, 0);
    s[0] = id;
    PutName(s.data() + 16, name);
    PutName(s.data() + 56, character.empty() ? name : character);
    BytePut32(s.data() + 96, status);
    FriendOnNetEvent(NET_EVENT_FRIEND_STATUS, s.data(), u32(s.size()));
  }
  // The login server removes a record (code 0).
  void ServerRemoves(const std::u16string& name) {
    std::vector<u8> r(104, 0);
    PutName(r.data() + 64, name);
    FriendOnNetEvent(NET_EVENT_FRIEND, r.data(), u32(r.size()));
  }
  u32 Group(u32 g) { return GmFriendsGetGroup(m_content, g); }
  u32 GroupList(u32 g) { return FrameGetChild(Group(g), GM_FRIEND_GROUP_CHILD_LIST); }
  u32 GroupItem(u32 g, u32 code) { return CtlFrameListGetItemFrameId(GroupList(g), code); }
  bool GroupShown(u32 g) {
    u32 shown = 0;
    FrameSendMessage(FrameGetParent(Group(g)), CTL_FRAMELIST_MSG_IS_SHOWN,
                     FrameMsgValue(GmFriendGetGroupInfo(g).itemCode), &shown);
    return shown != 0;
  }
  bool ItemShown(u32 g, u32 code) {
    u32 shown = 0;
    FrameSendMessage(GroupList(g), CTL_FRAMELIST_MSG_IS_SHOWN, FrameMsgValue(code), &shown);
    return shown != 0;
  }
  // The record indices of a group's entries, in list order.
  std::vector<u32> Entries(u32 g) {
    std::vector<u32> out;
    const u32 list = GroupItem(g, GM_FRIEND_GROUP_ITEM_ENTRIES);
    u32 frame = 0, code = 0;
    CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_FIRST, 0, &frame, &code);
    while (frame) {
      out.push_back(code);
      const u32 at = code;
      frame = 0;
      CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_AFTER, at, &frame, &code);
    }
    return out;
  }
  u32 Index(const std::u16string& name) {
    const FriendRecord* r = FriendFindByName(name.c_str());
    return r ? r->friendId : ~0u;
  }
  void Act(u32 g, const std::u16string& name, u32 action) {
    u32 words[2] = {Index(name), action};
    FrameSendMessage(Group(g), GM_FRIEND_GROUP_MSG_ACTION, words, nullptr);
  }

  PropContext* m_context = nullptr;
  std::unique_ptr<CGrRecorder> m_recorder;
  HGrDevice m_device = nullptr;
  u32 m_parent = 0;
  u32 m_content = 0;
};

TEST_F(GmFriendsTest, RecordsLandInTheGroupOfTheirCategoryAndStatus) {
  struct Case {
    u32 category;
    u32 status;
    u32 group;
  };
  const Case cases[] = {
      {1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {1, 0, 1}, {1, 4, 1}, {1, 9, 1},
      {2, 1, 2}, {3, 1, 3}, {4, 1, 4}, {0, 1, GM_FRIEND_GROUPS}, {7, 1, GM_FRIEND_GROUPS},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GmFriendGroupOf(c.category, c.status == 9 ? FRIEND_STATUS_UNKNOWN : c.status),
              c.group)
        << c.category << "/" << c.status;
  Server(1, u"Wren", 1, 1);
  Server(2, u"Ada", 1, 0);
  Server(3, u"Grim", 2, 0);
  FriendAdd(u"Local", u"Local", 3);
  Open();
  EXPECT_EQ(Entries(0), std::vector<u32>{Index(u"Wren")});
  EXPECT_EQ(Entries(1), std::vector<u32>{Index(u"Ada")});
  EXPECT_EQ(Entries(2), std::vector<u32>{Index(u"Grim")});
  EXPECT_EQ(Entries(3), std::vector<u32>{Index(u"Local")});
  EXPECT_FALSE(GroupShown(4)) << "empty, without an add box";
  // Wren goes offline: her entry moves from group 0 to group 1.
  Server(1, u"Wren", 1, 0);
  EXPECT_TRUE(Entries(0).empty());
  EXPECT_EQ(Entries(1), (std::vector<u32>{Index(u"Ada"), Index(u"Wren")}));
  EXPECT_TRUE(GroupShown(0)) << "its add box keeps group 0";
  // Removed by the server: gone everywhere; group 3's local entry by its
  // own removal.
  ServerRemoves(u"Ada");
  EXPECT_EQ(Entries(1), std::vector<u32>{Index(u"Wren")});
  Act(3, u"Local", 4);
  EXPECT_TRUE(Entries(3).empty());
  EXPECT_FALSE(GroupShown(3));
}

TEST_F(GmFriendsTest, TheAddBoxesFollowTheLimits) {
  struct Case {
    const char* what;
    u32 category;
    u32 limit;
    u32 group;
    u32 box;
  };
  const Case cases[] = {
      {"100 friends", 1, GM_FRIEND_CATEGORY_FRIENDS_MAX, 0, GM_FRIEND_GROUP_ITEM_ADD_FRIEND},
      {"20 ignored players", 2, GM_FRIEND_CATEGORY_IGNORED_MAX, 2, GM_FRIEND_GROUP_ITEM_ADD_IGNORED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FriendShutdown();
    Open();
    EXPECT_TRUE(FrameIsEnabled(GroupItem(c.group, c.box)));
    EXPECT_TRUE(ItemShown(c.group, c.box));
    for (u32 i = 0; i < c.limit; ++i) {
      std::u16string name = u"Pal ";
      name += char16_t(u'A' + i / 26);
      name += char16_t(u'a' + i % 26);
      Server(u8(i + 1), name, c.category, 0);
    }
    EXPECT_FALSE(FrameIsEnabled(GroupItem(c.group, c.box))) << "disabled at the limit";
    EXPECT_FALSE(ItemShown(c.group, c.box)) << "and hidden";
    ServerRemoves(u"Pal Aa");
    EXPECT_TRUE(FrameIsEnabled(GroupItem(c.group, c.box)));
    EXPECT_TRUE(ItemShown(c.group, c.box));
    FrameDestroy(m_content);
  }
}

TEST_F(GmFriendsTest, NamesSortByCodeUnitCapitalsFirst) {
  Server(1, u"aria", 1);
  Server(2, u"Bram", 1);
  Server(3, u"Aria", 1);
  Open();
  EXPECT_EQ(Entries(0), (std::vector<u32>{Index(u"Aria"), Index(u"Bram"), Index(u"aria")}));
  // A late arrival takes its place.
  Server(4, u"Ash", 1);
  EXPECT_EQ(Entries(0),
            (std::vector<u32>{Index(u"Aria"), Index(u"Ash"), Index(u"Bram"), Index(u"aria")}));
}

TEST_F(GmFriendsTest, ACollapsedGroupStaysCollapsedInTheNextWindow) {
  Server(1, u"Wren", 1);
  Open();
  const u32 header = GroupItem(0, GM_FRIEND_GROUP_ITEM_HEADER);
  FrameNotify(header, UI_GROUP_HEADER_NOTIFY_OPEN, 0, 0);
  EXPECT_FALSE(GmFriendsIsExpanded(0));
  EXPECT_FALSE(ItemShown(0, GM_FRIEND_GROUP_ITEM_ENTRIES));
  EXPECT_FALSE(ItemShown(0, GM_FRIEND_GROUP_ITEM_ADD_FRIEND));
  FrameDestroy(m_content);
  Open();
  u32 open = 1;
  FrameSendMessage(GroupItem(0, GM_FRIEND_GROUP_ITEM_HEADER), UI_GROUP_HEADER_MSG_IS_OPEN, nullptr,
                   &open);
  EXPECT_EQ(open, 0u);
  EXPECT_FALSE(ItemShown(0, GM_FRIEND_GROUP_ITEM_ENTRIES));
  EXPECT_TRUE(GmFriendsIsExpanded(2));
  FrameNotify(GroupItem(0, GM_FRIEND_GROUP_ITEM_HEADER), UI_GROUP_HEADER_NOTIFY_OPEN, 1, 0);
  EXPECT_TRUE(ItemShown(0, GM_FRIEND_GROUP_ITEM_ENTRIES));
}

TEST_F(GmFriendsTest, TheAddBoxReadsTwentyCharactersWholeAndEnded) {
  Open();
  const u32 box = GroupItem(0, GM_FRIEND_GROUP_ITEM_ADD_FRIEND);
  struct Case {
    std::u16string typed;
    std::u16string read;
  };
  const Case cases[] = {
      {u"Abcdefghij Klmnopqrs", u"Abcdefghij Klmnopqrs"},  // 20 characters
      {u"Wren", u"Wren"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    CtlEditSetText(box, c.typed.c_str());
    char16_t name[GM_FRIEND_ADD_CHARS + 1];
    std::fill(name, name + GM_FRIEND_ADD_CHARS + 1, u'x');
    GmFriendReadAddBox(box, name);
    EXPECT_EQ(std::u16string(name), c.read);
    EXPECT_EQ(name[GM_FRIEND_ADD_CHARS], u'\0');
  }
}

TEST_F(GmFriendsTest, ActionsWhisperMoveAndRemove) {
  Server(1, u"Wren", 1, 1, u"Wren Hale");
  Open();
  Act(0, u"Wren", 0);
  EXPECT_EQ(Whispers(), std::vector<std::u16string>{u"Wren Hale"}) << "the character's name";
  // A double click on an entry of a group whose action 0 is offered
  // whispers too; the name lights up under the mouse.
  const u32 entry = CtlFrameListGetItemFrameId(GroupItem(0, GM_FRIEND_GROUP_ITEM_ENTRIES),
                                               Index(u"Wren"));
  ASSERT_NE(entry, 0u);
  FrameMouseMsg click = {};
  click.doubleClick = 1;
  IFrame::Send(IFrame::FromId(entry), FRAME_MSG_MOUSE_DOWN, &click, nullptr);
  EXPECT_EQ(Whispers().size(), 2u);
  const u32 name = FrameGetChild(entry, GM_FRIEND_ENTRY_CHILD_NAME);
  for (auto [over, color] : {std::pair{1u, 0xFFFFF5DFu}, std::pair{0u, GmFriendGetGroupInfo(0).color}}) {
    IFrame::Send(IFrame::FromId(entry), FRAME_MSG_MOUSE_OVER, FrameMsgValue(over), nullptr);
    u32 shown = 0;
    FrameSendMessage(name, CTLTEXT_MSG_GET_COLOR, nullptr, &shown);
    EXPECT_EQ(shown, color) << over;
  }
  // An index the friend client no longer has is logged and ignored.
  u32 words[2] = {900, 0};
  FrameSendMessage(Group(0), GM_FRIEND_GROUP_MSG_ACTION, words, nullptr);
  EXPECT_EQ(Whispers().size(), 2u);
}

TEST_F(GmFriendsTest, TheRenameDialogChecksTheNameAndShowsTheAnswer) {
  Server(1, u"Wren", 1);
  Open();
  Act(0, u"Wren", 5);
  const u32 dialog = FrameGetChild(Group(0), GM_FRIEND_GROUP_CHILD_RENAME);
  ASSERT_NE(dialog, 0u);
  const u32 edit = FrameGetChild(dialog, GM_FRIEND_RENAME_CHILD_NEW);
  const u32 ok = FrameGetChild(dialog, GM_FRIEND_RENAME_CHILD_OK);
  const u32 warning = FrameGetChild(dialog, GM_FRIEND_RENAME_CHILD_WARNING);
  EXPECT_FALSE(FrameIsEnabled(ok));
  auto type = [&](const std::u16string& text) {
    CtlEditSetText(edit, text.c_str());
    FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
  };
  auto warned = [&]() -> std::u16string {
    if (!FrameIsShown(warning))
      return {};
    TArray<char16_t> stored;
    FrameSendMessage(warning, CTLTEXT_MSG_GET_TEXT, nullptr, &stored);
    return std::u16string(stored.Ptr(), stored.Count() && !stored.Ptr()[stored.Count() - 1]
                                            ? stored.Count() - 1
                                            : stored.Count());
  };
  struct Case {
    const char* what;
    std::u16string typed;
    bool okEnabled;
    u32 warningText;  // 0: none
  };
  const Case cases[] = {
      {"a clean name", u"Wren Vale", true, 0},
      {"a filtered word", u"Shitface", false, GM_FRIENDS_TEXT_FILTERED},
      {"a script the territory cannot type", u"Wren\uD55C", false, GM_FRIENDS_TEXT_NOT_ALLOWED},
      {"clean again", u"Wren", true, 0},
      {"nothing typed", u"", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    type(c.typed);
    EXPECT_EQ(FrameIsEnabled(ok), c.okEnabled);
    EXPECT_EQ(warned(), c.warningText ? std::u16string(TextEncodeParams(c.warningText, TEXT_PARAM_STR1,
                                                                         c.typed.c_str()))
                                      : std::u16string());
  }
  // A refusal keeps the dialog with the refusal's text (a code without a
  // text of its own says the name is not allowed); 0 closes it.
  struct Refusal {
    u32 result;
    u32 text;
  };
  for (const Refusal& r : {Refusal{23, CommCliChannelTextId(23)}, Refusal{13, GM_FRIENDS_TEXT_NOT_ALLOWED}}) {
    type(u"Grim");
    UiMsgFriendRename refused = {u"Grim", r.result};
    FrameBroadcastMessage(UI_MSG_FRIEND_RENAME_RESULT, &refused, nullptr);
    ASSERT_TRUE(FrameIsValid(dialog));
    EXPECT_EQ(warned(), std::u16string(TextEncodeParams(r.text, TEXT_PARAM_STR1, u"Grim")))
        << r.result;
    EXPECT_TRUE(FrameIsEnabled(edit));
  }
  UiMsgFriendRename done = {u"Grim", 0};
  FrameBroadcastMessage(UI_MSG_FRIEND_RENAME_RESULT, &done, nullptr);
  EXPECT_FALSE(FrameIsValid(dialog));
}

// The window follows the login connection: the panel while it is down,
// the content once it comes up, the panel again when it goes.
TEST_F(GmFriendsTest, TheWindowFollowsTheLoginConnection) {
  Server(1, u"Wren", 1);
  const u32 window = FrameCreate(m_parent, 0x20, 2, &GmFriendsListProc, nullptr, nullptr);
  ASSERT_NE(window, 0u);
  EXPECT_NE(FrameGetChild(window, GM_FRIENDS_CHILD_REAUTH), 0u) << "not logged in";
  EXPECT_EQ(FrameGetChild(window, GM_FRIENDS_CHILD_CONTENT), 0u);
  auto loginState = [&](u32 up) {
    FrameSystemEventMsg event = {0, 43, 4, &up};
    IFrame::Send(IFrame::FromId(window), FRAME_MSG_SYSTEM_EVENT, &event, nullptr);
  };
  loginState(1);
  const u32 content = FrameGetChild(window, GM_FRIENDS_CHILD_CONTENT);
  ASSERT_NE(content, 0u);
  EXPECT_EQ(FrameGetChild(window, GM_FRIENDS_CHILD_REAUTH), 0u);
  m_content = content;
  EXPECT_EQ(Entries(0), std::vector<u32>{Index(u"Wren")});
  loginState(0);
  EXPECT_EQ(FrameGetChild(window, GM_FRIENDS_CHILD_CONTENT), 0u);
  EXPECT_NE(FrameGetChild(window, GM_FRIENDS_CHILD_REAUTH), 0u);
}

}  // namespace gmfriends_test
