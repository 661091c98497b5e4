// Golden pictures of the guild window over the content's words, art and
// forms on the headless software device (testdata/, QV_GPU_WRITE_GOLDEN=1
// rewrites them): the roster of a guild with its leader, two officers and
// three members (online and offline) with a member's menu open, the member
// tooltip, the invited category's invitation asked to be confirmed, the
// status page with the message of the day and the history, the invitations
// page with two guest invitations and the alliance page with its buttons.
#include <cstring>
#include <string>

#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctlview.h"
#include "game/const/consttest_util.h"
#include "engine/frame/framepriv.h"
#include "game/guild/cli/guildcli.h"
#include "game/guild/cli/guildint.h"
#include "game/item/cli/itemtest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/controls/uictldropmenu.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/context/gmmodulectx.h"
#include "game/ui/game/guild/guild.h"
#include "game/ui/uigolden_util.h"
#include "net/gamemsg/guildmsg.h"
#include "net/gamemsg/itemmsg.h"

namespace guild_golden {

template <std::size_t N>
void Put(char16_t (&out)[N], const std::u16string& text) {
  std::memset(out, 0, sizeof(out));
  std::memcpy(out, text.data(), std::min(N - 1, text.size()) * 2);
}

class GuildGoldenTest : public uigolden::UiGoldenTest {
 protected:
  void SetUp() override {
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (!PrefIsInitialized()) {
      ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
      PrefInitialize();
    }
    GuildContextCreate();
    GuildCliSetCharacterNameProc([] { return u"Gil Warden"; });
    // The factions' names of the status line.
    ConstTestLoad("texts", uigolden::ReadContent("const/texts.tsv"));
    // The player's purse: the invitations cost gold.
    m_items.Open();
    ASSERT_EQ(m_items.link.Send(GameMsgTwoWords{ITEMMSG_INVENTORY_CREATE, PLAYER, 0}), 1);
    ASSERT_EQ(m_items.link.Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_ADD, PLAYER, 1234}), 1);
  }
  void TearDown() override {
    m_items.Close();
    ConstTablesReset();
    GuildCliSetCharacterNameProc(nullptr);
    GuildCliClear();
    GuildContextDestroy();
    uigolden::UiGoldenTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }
  template <class T>
  static void Row(const T& row) {
    IGuildMsgDispatch(&row, nullptr);
  }
  static void Member(const std::u16string& name, u32 rank, u32 status, u32 minutes) {
    GuildMsgMember m{};
    m.id = GUILDMSG_MEMBER_ADD;
    Put(m.name, name);
    Put(m.displayName, name);
    m.rank = rank;
    m.c = status;
    m.a = minutes;
    m.b = 46000;  // a day of 2025
    Row(m);
  }
  // A guild of six, the player an officer.
  static void Guild() {
    GuildMsgInfo info{};
    info.id = GUILDMSG_INFO;
    info.guild = 3;
    info.key[0] = 3;
    Put(info.name, u"Lantern Keepers");
    Put(info.tag, u"LK");
    info.features = 20;
    info.side = 4;
    Row(info);
    Row(GuildMsgOwnGuild{GUILDMSG_OWN_GUILD, 3, {3}, 4});
    Member(u"Wren", 5, 1, 0);
    Member(u"Gil Warden", 4, 1, 0);
    Member(u"Bram Holt", 4, 0, 90);
    Member(u"Ada Vale", 3, 2, 0);
    Member(u"Tove Marr", 3, 0, 45);
    Member(u"Odo Fenn", 3, 0, 3 * 24 * 60);
    Row(GameMsgEmpty{GUILDMSG_ROSTER_LOADED});
  }
  u32 Window() {
    const u32 window = FrameCreate(root, 0x20, 90, &GuildFrameProc, nullptr, u"Guild");
    FrameAddClass(window, &UiCtlDlgProc, 0x59);
    FrameSetTitle(window, TextEncode(1344));
    Place(window, 30, 30, 460, 500);
    return window;
  }
  // The page of the navigation with that index.
  static u32 Page(u32 window, u32 index) {
    u32 page = 0;
    FrameSendMessage(GuildNavPages(FrameGetChild(window, GUILD_CHILD_CONTENT)), CTL_PAGE_MSG_GET_PAGE,
                     FrameMsgValue(index), &page);
    return page;
  }
  // The roster's category of a rank and its entry of a member.
  static u32 Category(u32 window, u32 rank) {
    const u32 list = FrameGetChild(Page(window, 0), GUILD_ROSTER_CHILD_MEMBERS);
    return CtlFrameListGetItemFrameId(CtlViewGetPage(FrameGetChild(list, GUILD_LIST_CHILD_VIEW)), rank);
  }
  static u32 Entry(u32 window, u32 rank, const std::u16string& name) {
    const u32 entries = FrameGetChild(Category(window, rank), GUILD_CATEGORY_CHILD_ENTRIES);
    for (u32 e = FrameGetRelative(entries, FRAME_RELATION_FIRST_CHILD, 0); e;
         e = FrameGetRelative(entries, FRAME_RELATION_NEXT_SIBLING, e))
      if (const GuildMember* m = GuildMemberById(FrameGetChildId(e)); m && m->displayName == name)
        return e;
    return 0;
  }
  static constexpr u32 PLAYER = 10;
  ItemTest::LinkedClient m_items;
};

TEST_F(GuildGoldenTest, TheRosterByRankWithAMembersMenuOpen) {
  if (IsSkipped())
    return;
  Guild();
  const u32 window = Window();
  ASSERT_NE(FrameGetChild(window, GUILD_CHILD_CONTENT), 0u);
  Settle();
  // The officer opens the menu of a member: promote and kick.
  const u32 tove = Entry(window, 3, u"Tove Marr");
  ASSERT_NE(tove, 0u);
  const u32 menu = FrameGetChild(tove, GUILD_MEMBER_CHILD_MENU);
  FrameNotify(FrameGetChild(menu, UI_DROP_MENU_CHILD_BUTTON), 7, 0, 0);
  ASSERT_NE(FrameGetChild(menu, UI_DROP_MENU_CHILD_LIST), 0u);
  Settle();
  ExpectFrame(window, "guild_roster");
}

TEST_F(GuildGoldenTest, TheMemberTooltip) {
  if (IsSkipped())
    return;
  Guild();
  const u32 window = Window();
  Settle();
  const u32 bram = Entry(window, 4, u"Bram Holt");
  ASSERT_NE(bram, 0u);
  // The first hover decodes the texts; the tooltip measures them the next
  // time it is built.
  const u32 tip = ShowTooltip(bram);
  ASSERT_NE(tip, 0u);
  ExpectFrame(tip, "guild_member_tip");
  FrameSetActiveTooltipFrame(0);
}

TEST_F(GuildGoldenTest, TheInvitedCategoryAsksBeforeInviting) {
  if (IsSkipped())
    return;
  Guild();
  const u32 window = Window();
  Settle();
  const u32 edit = FrameGetChild(Category(window, 1), GUILD_CATEGORY_CHILD_EDIT);
  ASSERT_NE(edit, 0u);
  const u32 box = FrameGetChild(edit, GUILD_INVITE_EDIT_CHILD_EDIT);
  CtlEditSetText(box, u"Cora Vint");
  FrameNotify(box, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
  FrameSendMessage(FrameGetChild(edit, GUILD_INVITE_EDIT_CHILD_BUTTON), 70, nullptr, nullptr);
  const u32 confirm = FrameGetChild(edit, GUILD_INVITE_EDIT_CHILD_CONFIRM);
  ASSERT_NE(confirm, 0u) << "100 gold of 1234: asked first";
  Settle();
  ExpectFrame(confirm, "guild_invite_confirm");
}

TEST_F(GuildGoldenTest, TheStatusPageWithItsHistory) {
  if (IsSkipped())
    return;
  Guild();
  GuildMsgAnnouncement a{};
  a.id = GUILDMSG_ANNOUNCEMENT;
  Put(a.text, u"Lanterns at dusk by the north gate.");
  Put(a.author, u"Wren");
  Row(a);
  for (const char16_t* line : {u"Ada Vale joined", u"Bram Holt is now an officer"}) {
    GuildMsgText e{GUILDMSG_EVENT, 46000 | (600u << 16), {}};
    Put(e.text, line);
    Row(e);
  }
  GuildContextGet()->selectedPage = 1;
  const u32 window = Window();
  ASSERT_NE(FrameGetChild(window, GUILD_CHILD_CONTENT), 0u);
  Settle();
  ExpectFrame(window, "guild_status");
}

TEST_F(GuildGoldenTest, TheInvitationsPageWithTwoGuestInvitations) {
  if (IsSkipped())
    return;
  Guild();
  for (u8 k : {u8(7), u8(8)}) {
    GuildMsgInvite invite{};
    invite.id = GUILDMSG_INVITE_ADD;
    invite.key[0] = k;
    Put(invite.guildName, k == 7 ? u"Hall Wardens" : u"Stone Circle");
    Put(invite.tag, k == 7 ? u"HW" : u"SC");
    Put(invite.inviter, k == 7 ? u"Dain Ash" : u"Edda Quill");
    invite.valueA = 46000;               // the day it was sent
    invite.valueB = k == 7 ? 90 : 400;  // minutes old
    invite.kind = 1;
    Row(invite);
  }
  GuildContextGet()->selectedPage = 2;
  const u32 window = Window();
  ASSERT_NE(FrameGetChild(window, GUILD_CHILD_CONTENT), 0u);
  Settle();
  ExpectFrame(window, "guild_invitations");
}

// The player leads a guild that leads an alliance of one more guild and
// has invited a third; the guild the list selects first is its own.
TEST_F(GuildGoldenTest, TheAlliancePageWithItsButtons) {
  if (IsSkipped())
    return;
  GuildMsgInfo info{};
  info.id = GUILDMSG_INFO;
  info.features = 40;
  info.side = 0;
  const struct {
    u32 guild;
    const char16_t *name, *tag;
    u32 rank, points;
  } guilds[] = {{3, u"Lantern Keepers", u"LK", 3, 5000},
                {5, u"Hall Wardens", u"HW", 2, 15000},
                {6, u"Stone Circle", u"SC", 1, 0}};
  for (const auto& g : guilds) {
    info.guild = g.guild;
    info.key[0] = u8(g.guild);
    Put(info.name, g.name);
    Put(info.tag, g.tag);
    info.points = g.points;
    Row(info);
  }
  Row(GuildMsgOwnGuild{GUILDMSG_OWN_GUILD, 3, {3}, 5});
  for (const auto& g : guilds) {
    GuildMsgAllianceAdd row{GUILDMSG_ALLIANCE_ADD, g.guild, {u8(g.guild)}, g.rank, 0};
    Row(row);
  }
  Member(u"Gil Warden", 5, 1, 0);
  Row(GameMsgEmpty{GUILDMSG_ROSTER_LOADED});
  GuildContextGet()->selectedPage = 3;
  const u32 window = Window();
  ASSERT_NE(FrameGetChild(window, GUILD_CHILD_CONTENT), 0u);
  Settle();
  const u32 alliance = Page(window, 3);
  ASSERT_NE(alliance, 0u);
  EXPECT_TRUE(FrameIsShown(FrameGetChild(alliance, GUILD_ALLIANCE_CHILD_LEAVE)));
  ExpectFrame(window, "guild_alliance");
}

}  // namespace guild_golden
