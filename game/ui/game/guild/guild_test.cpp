// The guild window against the real guild client inside the real network
// client: the scripted game server's rows build the guild, what the window
// asks arrives there as the bytes the guild client sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/time.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/dialog/dlgmsg.h"
#include "engine/frame/framepriv.h"
#include "engine/text/text.h"
#include "game/comm/commcli.h"
#include "game/const/const.h"
#include "game/const/consttest_util.h"
#include "game/mission/missionint.h"
#include "game/guild/cli/guildcli.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictldropmenu.h"
#include "game/ui/controls/uictlgroupheader.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/context/gmmodulectx.h"
#include "game/ui/game/gmctltest_util.h"
#include "game/ui/game/controls/gmctlskcard.h"
#include "game/ui/game/gmagentdoll.h"
#include "game/ui/game/controls/gmdoll.h"
#include "game/ui/game/guild/guild.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/ui/uinamecreator.h"
#include "engine/controls/ctlslider.h"
#include "game/char/charcli.h"
#include "net/gamemsg/charmsg.h"
#include "game/ui/uierror.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/guildmsg.h"
#include "net/gamemsg/itemmsg.h"

namespace {

using namespace gmctltest;

constexpr u32 OWN_GUILD = 3;
constexpr u32 OTHER_GUILD = 4;
constexpr char16_t OWN_NAME[] = u"Ayla Storm";

struct Chat {
  u32 type;
  std::u16string text;
};
std::vector<Chat> s_chat;
std::vector<u32> s_sounds;
std::vector<u32> s_hallRequests;  // the hall travel and leave broadcasts

std::vector<u32> s_dollViews;  // the views a doll was told

u32 DollViewRecorderProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == AGENT_DOLL_MSG_VIEW && msg)
    s_dollViews.push_back(static_cast<const GmDollView*>(msg)->viewMode);
  return FrameCallBaseProc(hdr, msg, param);
}

std::vector<u32> s_hovers;  // what a selection highlight was told of the mouse

u32 HoverRecorderProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == GM_CTL_SELECTION_MSG_HOVER)
    s_hovers.push_back(FrameMsgValueOf(msg));
  return FrameCallBaseProc(hdr, msg, param);
}

u32 HallRecorderProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_GUILD_HALL_TRAVEL || hdr->msgId == UI_MSG_GUILD_HALL_LEAVE) {
    s_hallRequests.push_back(hdr->msgId);
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 ChatRecorderProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_CHAT_TEXT) {
    if (const auto* m = static_cast<const UiMsgChatText*>(msg))
      s_chat.push_back({m->commType, m->text ? m->text : u""});
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// The coded text a message dialog shows.
std::u16string DialogText(u32 dialog) {
  TArray<char16_t> text;
  const u32 inner = FrameHasClass(dialog, &UiMessageDialogProc) ? FrameGetChild(dialog, 0) : dialog;
  FrameSendMessage(FrameGetChild(inner, DLG_MSG_CHILD_TEXT), CTL_TEXTML_MSG_GET_CODED, nullptr,
                   &text);
  return text.Count() ? std::u16string(text.Ptr()) : std::u16string();
}

u32 s_root = 0;  // the root frame

// The message dialogs of the root, oldest first.
std::vector<u32> RootDialogs() {
  std::vector<u32> out;
  for (u32 f = FrameGetRelative(s_root, FRAME_RELATION_FIRST_CHILD, 0); f;
       f = FrameGetRelative(s_root, FRAME_RELATION_NEXT_SIBLING, f))
    if (FrameHasClass(f, &UiMessageDialogProc))
      out.push_back(f);
  return out;
}

std::u16string Text(u32 text, const char16_t* name) {
  return TextEncodeParams(text, TEXT_PARAM_STR1, name);
}

class GuildTest : public GmCtlTest {
 protected:
  void InitializeModules() override {
    GmCtlTest::InitializeModules();
    GuildCliInitialize();
    GuildCliSetCharacterNameProc([] { return OWN_NAME; });
  }
  void ShutdownModules() override {
    GuildCliSetCharacterNameProc(nullptr);
    GuildCliClear();
    GmCtlTest::ShutdownModules();
  }
  void SetUp() override {
    GmCtlTest::SetUp();
    if (HasFatalFailure())
      return;
    GmContextCreate();
    // A recording device: an edit taking the focus reaches it.
    m_recorder = std::make_unique<CGrRecorder>();
    m_device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    EnterWithInventory();
    GuildSetSoundProc([](u32 file) { s_sounds.push_back(file); });
    m_chat = FrameCreate(0, 0, 77, &ChatRecorderProc, nullptr, nullptr);
    FrameRegisterMessage(m_chat, UI_MSG_CHAT_TEXT);
    s_root = FrameGetParent(m_chat);
    s_chat.clear();
    s_sounds.clear();
  }
  void TearDown() override {
    for (u32 d : RootDialogs())
      FrameDestroy(d);
    for (u32 f : m_made)
      if (FrameIsValid(f))
        FrameDestroy(f);
    if (FrameIsValid(m_chat))
      FrameDestroy(m_chat);
    if (GuildTransactionMgrExists())
      GuildTransactionMgrDestroy();
    GuildSetSoundProc(nullptr);
    GmCtlTest::TearDown();
    GmContextDestroy();
    if (m_device)
      HandleClose(m_device);
    m_recorder.reset();
  }

  void Guild(u32 index, const std::u16string& name, const std::u16string& tag, u32 features = 1) {
    GuildMsgInfo info{};
    info.id = GUILDMSG_INFO;
    info.guild = index;
    info.key[0] = u8(index);
    Put(info.name, name);
    Put(info.tag, tag);
    info.features = features;
    info.side = 4;
    ASSERT_EQ(Send(info), 1);
  }
  void Own(u32 rank) {
    GuildMsgOwnGuild own{GUILDMSG_OWN_GUILD, OWN_GUILD, {u8(OWN_GUILD)}, rank};
    ASSERT_EQ(Send(own), 1);
  }
  void Member(const std::u16string& name, u32 rank, u32 status, u32 minutesOffline = 0) {
    GuildMsgMember m{};
    m.id = GUILDMSG_MEMBER_ADD;
    Put(m.name, name);
    Put(m.displayName, name);
    m.a = minutesOffline;
    m.c = status;
    m.rank = rank;
    ASSERT_EQ(Send(m), 1);
  }
  void Rank(const std::u16string& name, u32 rank) {
    ASSERT_EQ(Send(GameMsgWord{GUILDMSG_STAGE_RANK, rank}), 1);
    GuildMsgName c{GUILDMSG_COMMIT, {}};
    Put(c.name, name);
    ASSERT_EQ(Send(c), 1);
  }
  void Status(const std::u16string& name, u32 minutes, u32 status) {
    ASSERT_EQ(Send(GameMsgTwoWords{GUILDMSG_STAGE_VALUES, minutes, status}), 1);
    GuildMsgName c{GUILDMSG_COMMIT, {}};
    Put(c.name, name);
    ASSERT_EQ(Send(c), 1);
  }
  void RosterLoaded() { ASSERT_EQ(Send(GameMsgEmpty{GUILDMSG_ROSTER_LOADED}), 1); }
  void Result(u32 transaction, u32 result) {
    ASSERT_EQ(Send(GameMsgTwoWords{GUILDMSG_RESULT, transaction, result}), 1);
  }
  // The player's own guild with its rank and these members (the player
  // first, online).
  void OwnGuild(u32 rank, u32 features = 1) {
    Guild(OWN_GUILD, u"Lantern Keepers", u"LK", features);
    Own(rank);
    Member(OWN_NAME, rank, 1);
  }

  u32 Make(FrameProc proc, void* createParam = nullptr, float w = 460, float h = 520) {
    const u32 parent =
        FrameCreate(0, 0, 30 + u32(m_made.size()), &RecordingParentProc, nullptr, nullptr);
    const u32 f = FrameCreate(parent, 0, 1, proc, createParam, nullptr);
    const float pos[2] = {0, 0}, size[2] = {w, h};
    FrameSetRect(parent, pos, size);
    FrameSetRect(f, pos, size);
    FrameLayoutPass();
    m_made.push_back(parent);
    return f;
  }
  // A frame that stands for the window: the manager lives with it.
  u32 Window() { return Make(&GuildFrameProc); }

  // A member of the guild client's table by name.
  static const GuildMember* Find(const std::u16string& wanted) {
    u32 cursor = 0;
    while (const char16_t* name = GuildCliEnumMembers(&cursor))
      if (std::u16string(name) == wanted)
        return reinterpret_cast<const GuildMember*>(name);
    return nullptr;
  }
  // The member ids of a category in order.
  static std::vector<std::u16string> Names(u32 category) {
    std::vector<std::u16string> out;
    const u32 entries = FrameGetChild(category, GUILD_CATEGORY_CHILD_ENTRIES);
    for (u32 c = FrameGetRelative(entries, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(entries, FRAME_RELATION_NEXT_SIBLING, c))
      if (const GuildMember* m = GuildMemberById(FrameGetChildId(c)))
        out.push_back(m->displayName);
    return out;
  }
  static u32 Page(u32 roster) {
    return CtlViewGetPageOf(FrameGetChild(roster, GUILD_ROSTER_CHILD_MEMBERS));
  }
  static u32 CtlViewGetPageOf(u32 list) { return ViewPage(FrameGetChild(list, GUILD_LIST_CHILD_VIEW)); }
  // The page a scroll view scrolls (its message 0x7FFFFFFC answers it).
  static u32 ViewPage(u32 view) {
    u32 page = 0;
    FrameSendMessage(view, 0x7FFFFFFC, nullptr, &page);
    return page;
  }
  // The child ids of a frame in order.
  static std::vector<u32> ChildIds(u32 parent) {
    std::vector<u32> out;
    for (u32 c = FrameGetRelative(parent, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(parent, FRAME_RELATION_NEXT_SIBLING, c))
      out.push_back(FrameGetChildId(c));
    return out;
  }
  static std::vector<u32> Categories(u32 roster) { return ChildIds(Page(roster)); }
  static u32 Category(u32 roster, u32 rank) {
    return CtlFrameListGetItemFrameId(Page(roster), rank);
  }
  // The guild "Hall Wardens" invites the own guild into its alliance.
  void AllianceInvitation() {
    GuildMsgInvite invite{};
    invite.id = GUILDMSG_INVITE_ADD;
    invite.key[0] = 9;
    Put(invite.guildName, u"Hall Wardens");
    invite.kind = 0;
    ASSERT_EQ(Send(invite), 1);
  }
  // A roster showing officer Cora, offline for 59 minutes: her entry, and
  // her record in *member (to move her time back).
  u32 RosterWithCoraOffline(GuildMember** member) {
    OwnGuild(4);
    Member(u"Cora", 3, 0, 59);
    RosterLoaded();
    const u32 roster = Make(&GuildRosterProc);
    *member = const_cast<GuildMember*>(Find(u"Cora"));
    if (!*member)
      return 0;
    return CtlFrameListGetItemFrameId(
        FrameGetChild(Category(roster, 3), GUILD_CATEGORY_CHILD_ENTRIES), (*member)->slot);
  }
  // {online, total} of a category.
  static std::vector<u32> Counts(u32 category) {
    u32 counts[2] = {};
    FrameSendMessage(category, GUILD_CATEGORY_MSG_GET_COUNTS, nullptr, counts);
    return {counts[0], counts[1]};
  }

  u32 m_chat = 0;
  std::vector<u32> m_made;
  std::unique_ptr<CGrRecorder> m_recorder;
  HGrDevice m_device = nullptr;
};

// ---- transactions ----

TEST_F(GuildTest, EveryFailureOfTheTableHasItsText) {
  struct Row {
    u32 type, result, text;
  } rows[] = {
      {1, 25, 619},    {1, 26, 620},    {1, 29, 621},    {2, 25, 622},    {2, 26, 623},
      {3, 10, 1852},   {3, 19, 643},    {3, 11, 641},    {3, 99, 641},    {4, 3, 34372},
      {4, 17, 642},    {7, 3, 34372},   {7, 17, 642},    {5, 17, 1835},   {8, 17, 1835},
      {6, 3, 1842},    {6, 4, 32230},   {6, 5, 1843},    {6, 6, 32926},   {6, 7, 28236},
      {6, 13, 28234},  {6, 15, 28235},  {6, 22, 31698},  {6, 23, 28237},  {6, 25, 632},
      {9, 12, 629},    {9, 14, 625},    {9, 15, 626},    {9, 16, 628},    {9, 18, 627},
      {9, 21, 630},    {9, 23, 631},    {9, 25, 632},    {9, 26, 633},    {10, 12, 629},
      {10, 26, 633},   {11, 19, 643},   {11, 25, 634},   {11, 26, 635},   {13, 19, 643},
      {13, 25, 634},   {13, 26, 635},   {12, 13, 28239}, {12, 25, 28238}, {14, 20, 28240},
      {15, 19, 643},   {15, 20, 28241}, {16, 25, 637},   {16, 26, 638},   {16, 29, 639},
      {17, 17, 1838},  {17, 25, 1839},  {18, 17, 27928}, {18, 25, 27929},
      // Any other pair: result 11 has its own text, the rest the generic one.
      {1, 11, 71292},  {13, 11, 71292}, {1, 3, 617},     {5, 25, 617},    {14, 25, 617},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "type " << r.type << " result " << r.result);
    EXPECT_EQ(GuildTransactionFailureText(r.type, r.result), r.text);
  }
}

TEST_F(GuildTest, ARefusalInsideTheStartReturnsNoIdAndShowsItsDialogOnce) {
  OwnGuild(3);
  RosterLoaded();
  Window();
  Sent();
  for (u32 type : {6u, 9u, 10u}) {
    SCOPED_TRACE(type);
    const u32 before = u32(RootDialogs().size());
    EXPECT_EQ(GuildTransactionStart(type, reinterpret_cast<unsigned_ptr>(u"Bran"), u"Bran"), 0u);
    EXPECT_EQ(GuildTransactionPendingCount(), 0u);
    const std::vector<u32> dialogs = RootDialogs();
    ASSERT_EQ(dialogs.size(), before + 1);
    EXPECT_EQ(DialogText(dialogs.back()), Text(632, u"Bran"));
  }
  EXPECT_TRUE(SentIds().empty()) << "nothing reaches the server";
}

TEST_F(GuildTest, TransactionsAreNumberedAndReportedInAnyOrder) {
  OwnGuild(5);
  RosterLoaded();
  Window();
  Sent();
  const u32 a = GuildTransactionStart(13, reinterpret_cast<unsigned_ptr>(u"Bran"), u"Bran");
  const std::u16string longName = u"A name of forty characters, far too long";
  ASSERT_EQ(longName.size(), 40u);
  const u32 b = GuildTransactionStart(16, reinterpret_cast<unsigned_ptr>(u"Cora"), longName.c_str());
  EXPECT_NE(a, 0u);
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(SentIds(), (std::vector<u32>{GUILDMSG_SEND_KICK, GUILDMSG_SEND_ALLIANCE_INVITE}));
  Result(b, 0);
  Result(a, 26);
  Result(a, 0);  // answered already: ignored
  Result(77, 0);  // never started: ignored
  ASSERT_EQ(s_chat.size(), 1u);
  EXPECT_EQ(s_chat[0].type, COMM_TYPE_NOTICE);
  EXPECT_EQ(s_chat[0].text, Text(1851, longName.substr(0, 31).c_str())) << "cut to 31 characters";
  ASSERT_EQ(RootDialogs().size(), 1u);
  EXPECT_EQ(DialogText(RootDialogs()[0]), Text(635, u"Bran"));
  EXPECT_EQ(GuildTransactionPendingCount(), 0u);
  // Ids go on counting.
  const u32 c = GuildTransactionStart(13, reinterpret_cast<unsigned_ptr>(u"Bran"), u"Bran");
  EXPECT_EQ(c, b + 1);
}

TEST_F(GuildTest, JoiningThroughAnInvitationPlaysItsSoundAcceptingAnotherDoesNot) {
  ASSERT_EQ(Send(GameMsgEmpty{GUILDMSG_ROSTER_LOADED}), 1);
  GuildMsgInvite invite{};
  invite.id = GUILDMSG_INVITE_ADD;
  invite.key[0] = 9;
  Put(invite.guildName, u"Lantern Keepers");
  invite.kind = 2;
  ASSERT_EQ(Send(invite), 1);
  invite.key[0] = 10;
  invite.kind = 1;
  Put(invite.guildName, u"Hall Wardens");
  ASSERT_EQ(Send(invite), 1);
  Window();
  u32 cursor = 0;
  const GuildInvite* member = GuildCliEnumInvites(&cursor);
  const GuildInvite* guest = GuildCliEnumInvites(&cursor);
  ASSERT_TRUE(member && guest);
  const u32 joined = GuildTransactionStart(5, member->slot, member->guildName);
  const u32 accepted = GuildTransactionStart(4, guest->slot, guest->guildName);
  Result(joined, 0);
  Result(accepted, 0);
  ASSERT_EQ(s_chat.size(), 2u);
  EXPECT_EQ(s_chat[0].text, Text(1845, u"Lantern Keepers"));
  EXPECT_EQ(s_chat[1].text, Text(1846, u"Hall Wardens"));
  EXPECT_EQ(s_sounds, (std::vector<u32>{GUILD_SOUND_JOINED})) << "only joining sounds";
}

TEST_F(GuildTest, LeavingAsLeaderFailsWithTheTextOfItsResult) {
  OwnGuild(5);
  RosterLoaded();
  Window();
  struct Case {
    u32 result, text;
  } cases[] = {{10, 1852}, {19, 643}, {20, 641}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    for (u32 d : RootDialogs())
      FrameDestroy(d);
    const u32 id = GuildTransactionStart(3, 0, GuildCliGetName(0));
    ASSERT_NE(id, 0u);
    Result(id, c.result);
    ASSERT_EQ(RootDialogs().size(), 1u);
    EXPECT_EQ(DialogText(RootDialogs()[0]), Text(c.text, u"Lantern Keepers"));
  }
  EXPECT_EQ(SentIds(), (std::vector<u32>{GUILDMSG_SEND_TRANSACTION, GUILDMSG_SEND_TRANSACTION,
                                         GUILDMSG_SEND_TRANSACTION}));
}

TEST_F(GuildTest, PendingTransactionsDieWithTheWindow) {
  OwnGuild(5);
  RosterLoaded();
  const u32 window = Window();
  const u32 id = GuildTransactionStart(13, reinterpret_cast<unsigned_ptr>(u"Bran"), u"Bran");
  ASSERT_NE(id, 0u);
  FrameDestroy(FrameGetParent(window));
  EXPECT_FALSE(GuildTransactionMgrExists());
  Result(id, 26);
  EXPECT_TRUE(RootDialogs().empty());
  EXPECT_TRUE(s_chat.empty());
}

// ---- the roster ----

TEST_F(GuildTest, TheWindowStaysEmptyUntilTheRosterArrives) {
  OwnGuild(4);
  const u32 window = Window();
  EXPECT_EQ(FrameGetChild(window, GUILD_CHILD_CONTENT), 0u);
  RosterLoaded();
  const u32 nav = FrameGetChild(window, GUILD_CHILD_CONTENT);
  ASSERT_NE(nav, 0u);
  EXPECT_TRUE(FrameHasClass(nav, &GuildNavProc));
  // Leaving the guild turns it into the incoming invitations with the
  // founding texts.
  ASSERT_EQ(Send(GameMsgEmpty{GUILDMSG_LEFT}), 1);
  const u32 incoming = FrameGetChild(window, GUILD_CHILD_CONTENT);
  ASSERT_NE(incoming, 0u);
  EXPECT_TRUE(FrameHasClass(incoming, &GuildInviteIncomingProc));
  EXPECT_NE(FrameGetChild(incoming, GUILD_INCOMING_CHILD_CREATE_TITLE), 0u);
  EXPECT_NE(FrameGetChild(incoming, GUILD_INCOMING_CHILD_MEMBER), 0u);
}

TEST_F(GuildTest, MembersSortOnlineFirstThenByTimeOfflineThenByName) {
  OwnGuild(5);
  Member(u"Zed Online", 3, 1);
  Member(u"Abe Online", 3, 2);
  Member(u"Two Hours", 3, 0, 120);
  Member(u"Fifty Nine", 3, 0, 59);
  Member(u"Unknown Time", 3, 0, 0);
  RosterLoaded();
  const u32 roster = Make(&GuildRosterProc);
  const u32 members = Category(roster, 3);
  ASSERT_NE(members, 0u);
  EXPECT_EQ(Names(members), (std::vector<std::u16string>{u"Abe Online", u"Zed Online", u"Fifty Nine",
                                                         u"Two Hours", u"Unknown Time"}));
  EXPECT_EQ(Counts(members), (std::vector<u32>{2, 5}));
  // A member going online moves first and raises the count.
  Status(u"Two Hours", 0, 1);
  EXPECT_EQ(Names(members), (std::vector<std::u16string>{u"Abe Online", u"Two Hours", u"Zed Online",
                                                         u"Fifty Nine", u"Unknown Time"}));
  EXPECT_EQ(Counts(members), (std::vector<u32>{3, 5}));
}

TEST_F(GuildTest, ARankChangeMovesTheMemberAndEmptiedCategoriesGo) {
  OwnGuild(3);
  Member(u"Bran", 4, 1);
  RosterLoaded();
  const u32 roster = Make(&GuildRosterProc);
  EXPECT_EQ(Categories(roster), (std::vector<u32>{4, 3}));
  Rank(u"Bran", 3);
  EXPECT_EQ(Categories(roster), (std::vector<u32>{3})) << "the officers' category emptied";
  EXPECT_EQ(Names(Category(roster, 3)), (std::vector<std::u16string>{OWN_NAME, u"Bran"}));
  // Promoted to officer, the player sees the invited and guest categories,
  // empty, with their notices; the member invite edit at once, the guest
  // one only with a hall.
  ASSERT_EQ(Send(GameMsgWord{GUILDMSG_RANK, 4}), 1);
  EXPECT_EQ(Categories(roster), (std::vector<u32>{3, 1, 2}));
  const u32 invited = Category(roster, 1), guests = Category(roster, 2);
  EXPECT_NE(FrameGetChild(invited, GUILD_CATEGORY_CHILD_EDIT), 0u);
  EXPECT_NE(FrameGetChild(invited, GUILD_CATEGORY_CHILD_NOTICE), 0u);
  EXPECT_EQ(FrameGetChild(guests, GUILD_CATEGORY_CHILD_EDIT), 0u) << "feature level 1";
  ASSERT_EQ(Send(GameMsgTwoWords{GUILDMSG_FEATURES, OWN_GUILD, 40}), 1);
  EXPECT_NE(FrameGetChild(guests, GUILD_CATEGORY_CHILD_EDIT), 0u) << "feature level 40";
  // Demoted again, the empty ones go.
  ASSERT_EQ(Send(GameMsgWord{GUILDMSG_RANK, 3}), 1);
  EXPECT_EQ(Categories(roster), (std::vector<u32>{3}));
}

TEST_F(GuildTest, TheMenuOffersWhatTheRanksAllow) {
  struct Case {
    const char* what;
    u32 own, member, status;
    std::vector<u32> texts;
  } cases[] = {
      {"an officer on a member", 4, 3, 0, {568, 562}},
      {"an officer on a guest", 4, 2, 0, {563}},
      {"an officer on another officer", 4, 4, 0, {}},
      {"an officer on the leader, online", 4, 5, 1, {443}},
      {"the leader on a member", 5, 3, 0, {568, 562, 561}},
      {"the leader on an officer", 5, 4, 0, {562, 561, 560}},
      {"the leader on an invited character", 5, 1, 0, {548}},
      {"a member on a member", 3, 3, 1, {443}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwnGuild(c.own);
    Member(u"Bran", c.member, c.status);
    const GuildMember* bran = Find(u"Bran");
    ASSERT_TRUE(bran);
    std::vector<u32> texts;
    for (const GuildMenuItem& i : GuildMemberMenu(*bran))
      texts.push_back(i.text);
    EXPECT_EQ(texts, c.texts);
    ASSERT_EQ(Send(GameMsgEmpty{GUILDMSG_LEFT}), 1);
  }
  // The leader's own entry: disbanding, disabled while others of rank remain.
  OwnGuild(5);
  const GuildMember* self = Find(OWN_NAME);
  ASSERT_TRUE(self);
  std::vector<GuildMenuItem> items = GuildMemberMenu(*self);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, 567u);
  EXPECT_TRUE(items[0].enabled);
  Member(u"Bran", 3, 0);
  items = GuildMemberMenu(*self);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, 641u);
  EXPECT_FALSE(items[0].enabled);
}

TEST_F(GuildTest, OfflineTimesAreReckonedIn64BitsAndShownByUnit) {
  GuildMember m{};
  m.a = 0;
  u64 seconds = 0;
  EXPECT_FALSE(GuildMemberOfflineSeconds(m, 5000, &seconds)) << "unknown";
  m.a = 0xFFFFFFFF;  // a server's absurd minutes
  m.time = 1000;
  ASSERT_TRUE(GuildMemberOfflineSeconds(m, 3000, &seconds));
  EXPECT_EQ(seconds, u64(0xFFFFFFFF) * 60 + 2);
  m.a = 2;
  m.time = 0xFFFFF000;  // the clock wrapped since
  ASSERT_TRUE(GuildMemberOfflineSeconds(m, 0x1000, &seconds));
  EXPECT_EQ(seconds, 8u + 120u);
  EXPECT_EQ(GuildMemberStatusText(0), 493u);
  EXPECT_EQ(GuildMemberStatusText(3), 491u);
}

TEST_F(GuildTest, AMemberNoteIsShownLiterally) {
  OwnGuild(5);
  GuildMsgMember m{};
  m.id = GUILDMSG_MEMBER_ADD;
  Put(m.name, u"Bran");
  Put(m.displayName, u"Bran");
  // A note that looks like coded text stays the player's characters.
  const std::u16string note = TextEncode(1849);
  Put(m.text, note);
  m.rank = 3;
  ASSERT_EQ(Send(m), 1);
  const GuildMember* bran = Find(u"Bran");
  ASSERT_TRUE(bran);
  const std::u16string tip = GuildMemberTipText(*bran, TimeGetMs());
  EXPECT_NE(tip.find(TextEncodeParams(8, TEXT_PARAM_STR1, note.c_str())), std::u16string::npos);
}

// ---- invitations ----

TEST_F(GuildTest, GuestInvitationsCountDownInWholeHoursThenMinutes) {
  struct Case {
    u32 minutesOld;
    u32 hours, minutes;
  } cases[] = {
      {7 * 60 + 30, 0, 30}, {6 * 60 + 59, 2, 0}, {8 * 60 + 1, 0, 0}, {0, 8, 0}, {7 * 60 + 1, 0, 59},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minutesOld);
    u32 h = 99, m = 99;
    GuildInviteRemaining(c.minutesOld, 1000, 1000, &h, &m);
    EXPECT_EQ(h, c.hours);
    EXPECT_EQ(m, c.minutes);
  }
  u32 h = 0, m = 0;
  GuildInviteRemaining(470, 0, 11 * 60000, &h, &m);  // ten minutes left, eleven later
  EXPECT_EQ(m, 0u);
}

TEST_F(GuildTest, TooLittleGoldForAnInvitationSaysHowMuchIsMissing) {
  OwnGuild(5, 20);
  RosterLoaded();
  Window();
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_ADD, PLAYER, 999}), 1);
  u32 type = 0;
  const u32 edit = Make(&GuildInviteEditProc, &type, 360, 26);
  const u32 box = FrameGetChild(edit, GUILD_INVITE_EDIT_CHILD_EDIT);
  CtlEditSetText(box, u"Hall Wardens");
  FrameNotify(box, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
  FrameSendMessage(FrameGetChild(edit, GUILD_INVITE_EDIT_CHILD_BUTTON), 70, nullptr, nullptr);
  const u32 notice = FrameGetChild(edit, GUILD_INVITE_EDIT_CHILD_NOTICE);
  ASSERT_NE(notice, 0u);
  const std::u16string missing = ItemCliFormatGold(1, 0);
  EXPECT_EQ(DialogText(notice), std::u16string(TextEncodeParams(28231, TEXT_PARAM_CODED1,
                                                                missing.c_str(), TEXT_PARAM_STR1 + 1,
                                                                u"Hall Wardens")));
  EXPECT_TRUE(SentIds().empty());
  // With the gold: the confirmation, and on Yes the invitation goes out.
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_ADD, PLAYER, 1}), 1);
  FrameSendMessage(FrameGetChild(edit, GUILD_INVITE_EDIT_CHILD_BUTTON), 70, nullptr, nullptr);
  const u32 confirm = FrameGetChild(edit, GUILD_INVITE_EDIT_CHILD_CONFIRM);
  ASSERT_NE(confirm, 0u);
  EXPECT_EQ(FrameGetChild(edit, GUILD_INVITE_EDIT_CHILD_NOTICE), 0u) << "the old notice goes";
  FrameNotify(confirm, DLG_MSG_NOTIFY_BTN_6, 0, 0);
  const std::vector<GameSentMsg> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, GUILDMSG_SEND_INVITE);
  const auto invite = sent[0].As<GuildMsgSendInvite>();
  EXPECT_EQ(std::u16string(invite.name), u"Hall Wardens");
  EXPECT_EQ(invite.kind, 0u);
}

TEST_F(GuildTest, APendingAcceptBlocksEveryAcceptButNotOtherDeclines) {
  RosterLoaded();
  for (u8 k : {u8(5), u8(6)}) {
    GuildMsgInvite invite{};
    invite.id = GUILDMSG_INVITE_ADD;
    invite.key[0] = k;
    Put(invite.guildName, k == 5 ? u"First" : u"Second");
    invite.kind = 2;
    ASSERT_EQ(Send(invite), 1);
  }
  const u32 window = Window();
  const u32 incoming = FrameGetChild(window, GUILD_CHILD_CONTENT);
  const u32 list = FrameGetChild(incoming, GUILD_INCOMING_CHILD_MEMBER);
  ASSERT_NE(list, 0u);
  const u32 page = ViewPage(FrameGetChild(list, GUILD_INVLIST_CHILD_LIST));
  const u32 first = FrameGetRelative(page, FRAME_RELATION_FIRST_CHILD, 0);
  ASSERT_NE(first, 0u);
  const u32 second = FrameGetRelative(page, FRAME_RELATION_NEXT_SIBLING, first);
  ASSERT_NE(second, 0u);
  const u32 accept = FrameGetChild(list, GUILD_INVLIST_CHILD_ACCEPT);
  const u32 decline = FrameGetChild(list, GUILD_INVLIST_CHILD_DECLINE);
  FrameSendMessage(page, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(FrameGetChildId(first)), nullptr);
  EXPECT_TRUE(FrameIsEnabled(accept));
  FrameSendMessage(accept, 70, nullptr, nullptr);
  ASSERT_EQ(SentIds(), (std::vector<u32>{GUILDMSG_SEND_ACCEPT_INVITE}));
  FrameSendMessage(page, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(FrameGetChildId(second)), nullptr);
  EXPECT_FALSE(FrameIsEnabled(accept)) << "an accept is pending";
  EXPECT_TRUE(FrameIsEnabled(decline));
  // A refusal frees the buttons.
  Result(1, 17);
  EXPECT_TRUE(FrameIsEnabled(accept));
}

// A double click on an invitation answers it only as a click on Accept
// would: not while Accept is hidden from an officer, and not again while
// the leader's accept is pending.
TEST_F(GuildTest, DoubleClickingAnInvitationAcceptsOnlyWhereAcceptWould) {
  OwnGuild(4, 20);
  RosterLoaded();
  Window();
  ASSERT_NO_FATAL_FAILURE(AllianceInvitation());
  u32 type = 0;
  const u32 list = Make(&GuildInvitationListProc, &type, 440, 180);
  const u32 entry = FrameGetRelative(ViewPage(FrameGetChild(list, GUILD_INVLIST_CHILD_LIST)),
                                     FRAME_RELATION_FIRST_CHILD, 0);
  ASSERT_NE(entry, 0u);
  auto doubleClick = [&] {
    FrameNotify(entry, 7, 0, 0);
    FrameNotify(entry, 8, 0, 0);
    return SentIds();
  };
  const std::vector<u32> none, accepted = {GUILDMSG_SEND_ACCEPT_INVITE};
  EXPECT_EQ(doubleClick(), none) << "an officer has no Accept";
  ASSERT_EQ(Send(GameMsgWord{GUILDMSG_RANK, 5}), 1);
  EXPECT_EQ(doubleClick(), accepted) << "the leader";
  EXPECT_EQ(doubleClick(), none) << "the accept is pending";
}

// ---- the status page ----

TEST_F(GuildTest, TheMessageOfTheDayIsEditedByOfficersAndNewestEventsComeFirst) {
  OwnGuild(4);
  ASSERT_EQ(Send(GuildMsgText{GUILDMSG_EVENT, 0, {u'o', u'l', u'd'}}), 1);
  ASSERT_EQ(Send(GuildMsgText{GUILDMSG_EVENT, 0, {u'n', u'e', u'w'}}), 1);
  RosterLoaded();
  const u32 status = Make(&GuildStatusProc);
  const u32 motd = FrameGetChild(status, GUILD_STATUS_CHILD_MOTD);
  const u32 edit = FrameGetChild(motd, GUILD_MOTD_CHILD_EDIT_BUTTON);
  ASSERT_TRUE(FrameIsShown(edit));
  FrameSendMessage(edit, 70, nullptr, nullptr);
  EXPECT_TRUE(FrameIsEnabled(FrameGetChild(motd, GUILD_MOTD_CHILD_SUBMIT)));
  // Another officer's message does not overwrite the edit.
  GuildMsgAnnouncement a{};
  a.id = GUILDMSG_ANNOUNCEMENT;
  Put(a.text, u"theirs");
  Put(a.author, u"Bran");
  ASSERT_EQ(Send(a), 1);
  char16_t typed[64] = {};
  CtlEditGetText(FrameGetChild(motd, GUILD_MOTD_CHILD_EDIT), 64, typed);
  EXPECT_EQ(std::u16string(typed), u"");
  CtlEditSetText(FrameGetChild(motd, GUILD_MOTD_CHILD_EDIT), u"Meet at noon");
  Sent();
  FrameSendMessage(FrameGetChild(motd, GUILD_MOTD_CHILD_SUBMIT), 70, nullptr, nullptr);
  const std::vector<GameSentMsg> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::u16string(sent[0].As<GuildMsgSendAnnouncement>().text), u"Meet at noon");
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(motd, GUILD_MOTD_CHILD_SUBMIT)));
  // Demoted while editing: the edit is cancelled and the buttons go.
  FrameSendMessage(edit, 70, nullptr, nullptr);
  ASSERT_EQ(Send(GameMsgWord{GUILDMSG_RANK, 3}), 1);
  EXPECT_FALSE(FrameIsShown(edit));
  CtlEditGetText(FrameGetChild(motd, GUILD_MOTD_CHILD_EDIT), 64, typed);
  EXPECT_EQ(std::u16string(typed), u"theirs") << "the stored message again";
  // History: newest first.
  const u32 history = FrameGetChild(status, GUILD_STATUS_CHILD_HISTORY);
  const u32 page = ViewPage(FrameGetChild(history, GUILD_HISTORY_CHILD_LIST));
  const u32 top = FrameGetRelative(page, FRAME_RELATION_FIRST_CHILD, 0);
  ASSERT_NE(top, 0u);
  TArray<char16_t> text;
  FrameSendMessage(top, CTLTEXT_MSG_GET_TEXT, nullptr, &text);
  ASSERT_TRUE(text.Count());
  EXPECT_EQ(std::u16string(text.Ptr()), GuildHistoryLineText(*GuildCliGetEvent(1)));
}

// ---- the registrar's page ----

// A member sees the notice; leaving shows the form, whose Accept needs the
// gold and a valid name and tag, stays disabled while the request is out,
// shows a refusal's reason and closes the page when the guild is founded.
TEST_F(GuildTest, TheRegistrationPageFoundsAGuildOnceItsConditionsHold) {
  OwnGuild(4);
  RosterLoaded();
  VnTransaction offer{VN_SERVICE_GUILD_REGISTER, 7, 500, 1, 0, 0, nullptr, 0, nullptr};
  const u32 page = Make(&VnGuildRegisterProc, &offer, 400, 300);
  EXPECT_NE(FrameGetChild(page, VN_GUILD_REGISTER_CHILD_NOTICE), 0u);
  EXPECT_EQ(FrameGetChild(page, VN_GUILD_REGISTER_CHILD_ACCEPT), 0u);
  ASSERT_EQ(Send(GameMsgEmpty{GUILDMSG_LEFT}), 1);
  EXPECT_EQ(FrameGetChild(page, VN_GUILD_REGISTER_CHILD_NOTICE), 0u) << "the form instead";
  const u32 accept = FrameGetChild(page, VN_GUILD_REGISTER_CHILD_ACCEPT);
  ASSERT_NE(accept, 0u);
  EXPECT_FALSE(FrameIsEnabled(accept)) << "no name yet";
  const u32 names = ViewPage(FrameGetChild(page, VN_GUILD_REGISTER_CHILD_NAMES));
  auto type = [&](u32 creator, const char16_t* text) {
    const u32 edit = FrameGetChild(FrameGetChild(names, creator), NAME_CREATOR_CHILD_EDIT);
    CtlEditSetText(edit, text);
    FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
  };
  type(VN_GUILD_REGISTER_NAME, u"Lantern Keepers");
  type(VN_GUILD_REGISTER_TAG, u"LK");
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_ADD, PLAYER, 499}), 1);
  EXPECT_FALSE(FrameIsEnabled(accept)) << "one gold short";
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_ADD, PLAYER, 1}), 1);
  ASSERT_TRUE(FrameIsEnabled(accept));
  Sent();
  FrameSendMessage(accept, 70, nullptr, nullptr);
  std::vector<GameSentMsg> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  const auto request = sent[0].As<CharMsgGuildRegister>();
  EXPECT_EQ(request.price, 500u);
  EXPECT_EQ(std::u16string(request.name), u"Lantern Keepers");
  EXPECT_EQ(std::u16string(request.tag), u"LK");
  // In flight: neither gold nor typing frees Accept for a second request.
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_ADD, PLAYER, 5}), 1);
  type(VN_GUILD_REGISTER_TAG, u"LKX");
  EXPECT_FALSE(FrameIsEnabled(accept));
  // Refused: the reason, and Accept free again.
  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_VENDOR_RESULT, VN_SERVICE_GUILD_REGISTER, 14}), 1);
  const u32 failure = FrameGetChild(page, VN_GUILD_REGISTER_CHILD_FAILURE);
  ASSERT_NE(failure, 0u);
  EXPECT_EQ(DialogText(failure), Text(VnTransactionErrorText(VN_SERVICE_GUILD_REGISTER, 14),
                                      u"Lantern Keepers"));
  EXPECT_TRUE(FrameIsEnabled(accept));
  FrameSendMessage(accept, 70, nullptr, nullptr);
  TakeNotices();
  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_VENDOR_RESULT, VN_SERVICE_GUILD_REGISTER, 0}), 1);
  const std::vector<Notice> notices = TakeNotices();
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().id, VN_PAGE_NOTIFY_CLOSE) << "founded: the page closes";
}

// ---- the tabard page and its pickers ----

TEST_F(GuildTest, PatternAndShapeWrapAroundBothWays) {
  struct Case {
    u32 button, pattern, shape, toPattern, toShape;
  } cases[] = {
      {VN_TABARD_PATTERN_CHILD_RIGHT, 8, 31, 0, 0},       {VN_TABARD_PATTERN_CHILD_LEFT, 0, 0, 8, 31},
      {VN_TABARD_PATTERN_CHILD_RIGHT, 3, 5, 3, 6},        {VN_TABARD_PATTERN_CHILD_LEFT, 3, 5, 3, 4},
      {VN_TABARD_PATTERN_CHILD_RIGHT_LARGE, 8, 7, 0, 7},  {VN_TABARD_PATTERN_CHILD_LEFT_LARGE, 0, 7, 8, 7},
  };
  ASSERT_EQ(VnTabardPatternCount(), 9u);
  ASSERT_EQ(VnTabardShapeCount(), 32u);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.button << " from " << c.pattern << "/" << c.shape);
    u32 pattern = c.pattern, shape = c.shape;
    VnTabardPatternStep(c.button, &pattern, &shape);
    EXPECT_EQ(pattern, c.toPattern);
    EXPECT_EQ(shape, c.toShape);
  }
}

TEST_F(GuildTest, TheTabardPageBuysOnlyANewDesignForTheLeader) {
  OwnGuild(4, 20);
  RosterLoaded();
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_ADD, PLAYER, 1000}), 1);
  RandomSeed(7, 11);
  VnTransaction offer{VN_SERVICE_GUILD_TABARD, 7, 100, 1, 0, 0, nullptr, 0, nullptr};
  const u32 page = Make(&VnGuildTabardProc, &offer, 512, 440);
  const u32 accept = FrameGetChild(page, VN_TABARD_CHILD_ACCEPT);
  ASSERT_NE(accept, 0u);
  EXPECT_FALSE(FrameIsEnabled(accept)) << "an officer designs but does not buy";
  ASSERT_EQ(Send(GameMsgWord{GUILDMSG_RANK, 5}), 1);
  EXPECT_TRUE(FrameIsEnabled(accept)) << "a new design for the leader";
  // The colour picker: another pair's button moves the slider to its
  // brightness without telling the page.
  const u32 colors = FrameGetChild(page, VN_TABARD_CHILD_COLOR);
  u32 pair[3] = {};
  FrameSendMessage(colors, VN_TABARD_COLOR_MSG_GET_PAIR, FrameMsgValue(0), pair);
  TakeNotices();
  FrameNotify(FrameGetChild(colors, VN_TABARD_COLOR_CHILD_BACKGROUND), 6, 0, 0);
  FrameSendMessage(colors, VN_TABARD_COLOR_MSG_GET_PAIR, FrameMsgValue(0), pair);
  EXPECT_EQ(pair[2], 0u) << "the background is edited now";
  s32 slider = -1;
  FrameSendMessage(FrameGetChild(colors, VN_TABARD_COLOR_CHILD_BRIGHTNESS), CTL_SLIDER_MSG_GET_VALUE,
                   nullptr, &slider);
  EXPECT_EQ(u32(slider), pair[1]);
  // Buying: the design as it stands goes out, Accept waits for the answer.
  u32 design[VN_TABARD_WORDS] = {};
  FrameSendMessage(page, VN_TABARD_MSG_GET, nullptr, design);
  Sent();
  FrameSendMessage(accept, 70, nullptr, nullptr);
  std::vector<GameSentMsg> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  const auto bought = sent[0].As<CharMsgGuildTabard>();
  EXPECT_EQ(bought.price, 100u);
  EXPECT_TRUE(std::equal(design, design + VN_TABARD_WORDS, bought.tabard));
  EXPECT_FALSE(FrameIsEnabled(accept));
  // Refused twice: one dialog at a time, under its own child id.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_VENDOR_RESULT, VN_SERVICE_GUILD_TABARD, 1}), 1);
    EXPECT_NE(FrameGetChild(page, VN_TABARD_CHILD_FAILURE), 0u);
    EXPECT_NE(FrameGetChild(page, VN_TABARD_CHILD_HELP), 0u) << "the help text stays";
    FrameSendMessage(accept, 70, nullptr, nullptr);
  }
  // The guild now wears exactly this design: Accept is off.
  GuildMsgInfo info{};
  info.id = GUILDMSG_INFO;
  info.guild = OWN_GUILD;
  info.key[0] = u8(OWN_GUILD);
  Put(info.name, u"Lantern Keepers");
  Put(info.tag, u"LK");
  info.features = 20;
  info.side = 4;
  std::copy(design, design + VN_TABARD_WORDS, info.tabard);
  ASSERT_EQ(Send(info), 1);
  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_VENDOR_RESULT, VN_SERVICE_GUILD_TABARD, 1}), 1);
  EXPECT_FALSE(FrameIsEnabled(accept)) << "the guild's own tabard";
  // Leaving the guild turns the designer into the notice.
  ASSERT_EQ(Send(GameMsgEmpty{GUILDMSG_LEFT}), 1);
  EXPECT_EQ(FrameGetChild(page, VN_TABARD_CHILD_ACCEPT), 0u);
  EXPECT_NE(FrameGetChild(page, VN_TABARD_CHILD_CANCEL), 0u);
}

// ---- the guild services page ----

TEST_F(GuildTest, TheBuyButtonSaysWhyAServiceCannotBeBought) {
  const std::u16string name = TextEncode(VnGuildServiceName(1));
  struct Case {
    const char* what;
    u32 service;
    bool owned, pending;
    u32 gold;
    bool enabled;
    std::u16string tooltip;
  } cases[] = {
      {"nothing selected", VN_GUILD_SERVICES, false, false, 100000, false, u""},
      {"a purchase out", 1, false, true, 100000, false, u""},
      {"owned", 1, true, false, 100000, false,
       TextEncodeParams(984, TEXT_PARAM_CODED1, name.c_str())},
      {"1000 gold short", 1, false, false, 9000, false,
       TextEncodeParams(983, TEXT_PARAM_CODED1, name.c_str(), TEXT_PARAM_CODED1 + 1,
                        std::u16string(ItemCliFormatGold(1000, 0)).c_str())},
      {"the price exactly", 1, false, false, 10000, true, u""},
  };
  ASSERT_EQ(VnGuildServicePrice(1), 10000u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const VnGuildBuyState state = VnGuildServiceBuyState(c.service, c.owned, c.pending, c.gold);
    EXPECT_EQ(state.enabled, c.enabled);
    EXPECT_EQ(state.tooltip, c.tooltip);
  }
}

TEST_F(GuildTest, ABoughtServiceIsMarkedOwnedAndNamedInTheChat) {
  OwnGuild(5, 20);
  RosterLoaded();
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_ADD, PLAYER, 60000}), 1);
  // Offered: 1, 2 and 9; the guild owns 9.
  VnTransaction offer{VN_SERVICE_GUILD_ADD_SERVICE, 7, 0, 1, 0x206, 0x200, nullptr, 0, nullptr};
  const u32 page = Make(&VnGuildAddServiceProc, &offer, 420, 500);
  const u32 list = ViewPage(FrameGetChild(page, VN_GUILD_ADD_SERVICE_CHILD_LIST));
  EXPECT_EQ(ChildIds(list), (std::vector<u32>{1, 2, 9}));
  const u32 owned = CtlFrameListGetItemFrameId(list, 9);
  EXPECT_TRUE(FrameIsShown(FrameGetChild(owned, VN_GUILD_SERVICE_CHILD_OWNED)));
  const u32 buy = FrameGetChild(page, VN_GUILD_ADD_SERVICE_CHILD_BUY);
  FrameSendMessage(list, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(2), nullptr);
  EXPECT_FALSE(FrameIsEnabled(buy)) << "100000 gold for service 2";
  const IFrame::Tooltip* tip = IFrame::FromId(buy)->tooltip;
  ASSERT_TRUE(tip && FrameHasTooltip(buy)) << "the reason";
  EXPECT_EQ(tip->ownerPointFlags, 8u);
  EXPECT_EQ(tip->tipAlignFlags, 1u);
  FrameSendMessage(list, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(1), nullptr);
  ASSERT_TRUE(FrameIsEnabled(buy));
  Sent();
  FrameSendMessage(buy, 70, nullptr, nullptr);
  const std::vector<GameSentMsg> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].As<CharMsgGuildBuy>().service, 1u);
  EXPECT_EQ(sent[0].As<CharMsgGuildBuy>().gold, 10000u);
  EXPECT_FALSE(FrameIsEnabled(buy)) << "one purchase at a time";
  // Completed while another is selected: the entry owned, the detail kept.
  FrameSendMessage(list, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(2), nullptr);
  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_VENDOR_RESULT, VN_SERVICE_GUILD_ADD_SERVICE, 0}), 1);
  EXPECT_TRUE(FrameIsShown(FrameGetChild(CtlFrameListGetItemFrameId(list, 1),
                                         VN_GUILD_SERVICE_CHILD_OWNED)));
  const u32 detail = FrameGetChild(page, VN_GUILD_ADD_SERVICE_CHILD_DETAIL);
  EXPECT_EQ(FrameGetData(FrameGetChild(detail, VN_GUILD_SERVICE_CHILD_NAME)), 2u);
  ASSERT_FALSE(s_chat.empty());
  const std::u16string name = TextEncode(VnGuildServiceName(1));
  EXPECT_EQ(s_chat.back().text, std::u16string(TextEncodeParams(1834, TEXT_PARAM_CODED1, name.c_str())));
}

// Every offered service shows its own icon (service 0 has none) in its
// entry and, once chosen, in the detail panel; an entry lights up under the
// mouse.
TEST_F(GuildTest, AServiceEntryShowsItsIconAndLightsUpUnderTheMouse) {
  OwnGuild(5, 20);
  RosterLoaded();
  VnTransaction offer{VN_SERVICE_GUILD_ADD_SERVICE, 7, 0, 1, 0x7FFF, 0, nullptr, 0, nullptr};
  const u32 page = Make(&VnGuildAddServiceProc, &offer, 420, 500);
  const u32 list = ViewPage(FrameGetChild(page, VN_GUILD_ADD_SERVICE_CHILD_LIST));
  constexpr u32 NONE = ~0u;
  const u32 cells[VN_GUILD_SERVICES] = {NONE, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 11, 12};
  auto iconOf = [](u32 frame) {
    const u32 icon = FrameGetChild(frame, VN_GUILD_SERVICE_CHILD_ICON);
    u32 index = NONE;
    if (icon && FrameIsShown(icon))
      FrameSendMessage(icon, CTLIMAGELIST_MSG_GET_INDEX, nullptr, &index);
    return index;
  };
  for (u32 s = 0; s < VN_GUILD_SERVICES; ++s) {
    SCOPED_TRACE(s);
    const u32 entry = CtlFrameListGetItemFrameId(list, s);
    ASSERT_NE(entry, 0u);
    EXPECT_EQ(iconOf(entry), cells[s]);
  }
  const u32 detail = FrameGetChild(page, VN_GUILD_ADD_SERVICE_CHILD_DETAIL);
  FrameSendMessage(list, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(12), nullptr);
  EXPECT_EQ(iconOf(detail), 13u);
  FrameSendMessage(list, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(0), nullptr);
  EXPECT_EQ(iconOf(detail), NONE) << "service 0 has no icon";
  // The mouse over an entry and off it again; the highlight lies behind the
  // entry's texts.
  const u32 entry = CtlFrameListGetItemFrameId(list, 1);
  const u32 select = FrameGetChild(entry, VN_GUILD_SERVICE_CHILD_SELECT);
  EXPECT_EQ(IFrame::FromId(select)->rel.layer, -1);
  FrameAddClass(select, &HoverRecorderProc, 0);
  s_hovers.clear();
  IFrame::Send(IFrame::FromId(entry), FRAME_MSG_MOUSE_OVER, FrameMsgValue(1), nullptr);
  IFrame::Send(IFrame::FromId(entry), FRAME_MSG_MOUSE_OVER, FrameMsgValue(0), nullptr);
  EXPECT_EQ(s_hovers, (std::vector<u32>{1, 0}));
}

// ---- the faction adjustment page ----

TEST_F(GuildTest, TheFactionStandingDecidesTheStatusAndTheConfirmation) {
  constexpr u32 ALLEGIANCE = 24;  // the character value of the allegiance
  auto standing = [&](u32 allegiance, u32 guildSide, u32 points) {
    EXPECT_EQ(Send(GameMsgTwoWords{CHARMSG_CHAR_VALUE, ALLEGIANCE, allegiance}), 1);
    EXPECT_EQ(Send(GameMsgThreeWords{GUILDMSG_FACTION, OWN_GUILD, guildSide, 0}), 1);
    return VnGuildFactionState(0, points);
  };
  OwnGuild(4, 20);
  struct Case {
    const char* what;
    u32 allegiance, side, points;
    bool basic, full;
    u32 text;
  } cases[] = {
      {"2499 points", 0, 0, 2499, true, false, 1014},
      {"2500 points", 0, 0, 2500, true, false, 1016},
      {"5000 points", 0, 0, 5000, true, true, 1011},
      {"allegiance 4 counts for either", 4, 0, 5000, true, true, 1011},
      {"allegiance with the other", 1, 0, 5000, false, false, 1013},
      {"a guild of the other faction", 0, 1, 5000, false, false, 1015},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const VnFactionState s = standing(c.allegiance, c.side, c.points);
    EXPECT_EQ(s.basic, c.basic);
    EXPECT_EQ(s.full, c.full);
    EXPECT_EQ(s.statusText, c.text);
  }
  ASSERT_EQ(Send(GameMsgEmpty{GUILDMSG_LEFT}), 1);
  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_CHAR_VALUE, ALLEGIANCE, 4}), 1);
  EXPECT_EQ(VnGuildFactionState(0, 5000).statusText, 1017u) << "no guild";
  EXPECT_EQ(VnGuildFactionState(1, 5000).statusText, 31195u);
}


// ---- the navigation's travel button ----

// Shown from feature level 40 on a world with halls; in a hall the player's
// guild does not own it reads "leave" and asks to leave, elsewhere
// "travel" and asks for the own hall; one use disables it.
TEST_F(GuildTest, TheTravelButtonNeedsAHallAndAWorldWithHalls) {
  // Mission 0 of world 0, 1 of world 1 (no halls), 2 a hall (type 4).
  ConstTestLoad("mission", "row\tworld\ttype\n0\t0\t0\n1\t1\t0\n2\t0\t4\n");
  const u32 recorder = FrameCreate(0, 0, 78, &HallRecorderProc, nullptr, nullptr);
  FrameRegisterMessage(recorder, UI_MSG_GUILD_HALL_TRAVEL);
  FrameRegisterMessage(recorder, UI_MSG_GUILD_HALL_LEAVE);
  struct Case {
    const char* what;
    u32 features, mission;
    bool shown;
    u32 asks;
  } cases[] = {
      {"feature level 39", 39, 0, false, 0},
      {"feature level 40", 40, 0, true, UI_MSG_GUILD_HALL_TRAVEL},
      {"a world without halls", 40, 1, false, 0},
      {"in another guild's hall", 40, 2, true, UI_MSG_GUILD_HALL_LEAVE},
  };
  const u32 before = IMissionGetState()->mission;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IMissionGetState()->mission = c.mission;
    OwnGuild(4, c.features);
    RosterLoaded();
    EXPECT_EQ(GuildCanLeaveHall(), c.asks == UI_MSG_GUILD_HALL_LEAVE);
    const u32 nav = Make(&GuildNavProc);
    const u32 travel = FrameGetChild(nav, GUILD_NAV_CHILD_TRAVEL);
    EXPECT_EQ(FrameIsShown(travel), c.shown);
    s_hallRequests.clear();
    if (c.shown) {
      FrameSendMessage(travel, CTLBTN_MSG_CLICK, nullptr, nullptr);
      EXPECT_EQ(s_hallRequests, (std::vector<u32>{c.asks}));
      EXPECT_FALSE(FrameIsEnabled(travel)) << "once";
    }
    ASSERT_EQ(Send(GameMsgEmpty{GUILDMSG_LEFT}), 1);
  }
  IMissionGetState()->mission = before;
  FrameDestroy(recorder);
  ConstTablesReset();
}

// ---- an offline member's line ----

TEST_F(GuildTest, AnOfflineMemberOfUnknownTimeShowsTheOfflineText) {
  OwnGuild(4);
  Member(u"Bran", 3, 0, 0);
  Member(u"Cora", 3, 0, 90);
  RosterLoaded();
  const u32 roster = Make(&GuildRosterProc);
  auto status = [&](const std::u16string& name) {
    const u32 entries = FrameGetChild(Category(roster, 3), GUILD_CATEGORY_CHILD_ENTRIES);
    for (u32 e = FrameGetRelative(entries, FRAME_RELATION_FIRST_CHILD, 0); e;
         e = FrameGetRelative(entries, FRAME_RELATION_NEXT_SIBLING, e))
      if (const GuildMember* m = GuildMemberById(FrameGetChildId(e)); m && m->displayName == name) {
        TArray<char16_t> text;
        FrameSendMessage(FrameGetChild(e, GUILD_MEMBER_CHILD_STATUS), CTLTEXT_MSG_GET_TEXT, nullptr,
                         &text);
        return text.Count() ? std::u16string(text.Ptr()) : std::u16string();
      }
    return std::u16string(u"(none)");
  };
  EXPECT_EQ(status(u"Bran"), std::u16string(TextEncode(493))) << "0 minutes: unknown";
  EXPECT_NE(status(u"Cora"), std::u16string(TextEncode(493))) << "an hour and a half";
}

// The roster's minute timer re-reckons every offline time: a member 59
// minutes away reads an hour once a minute has passed.
TEST_F(GuildTest, TheRosterRefreshesOfflineTimesEveryMinute) {
  GuildMember* cora = nullptr;
  const u32 entry = RosterWithCoraOffline(&cora);
  ASSERT_TRUE(cora);
  ASSERT_NE(entry, 0u);
  auto shown = [&] {
    TArray<char16_t> text;
    FrameSendMessage(FrameGetChild(entry, GUILD_MEMBER_CHILD_STATUS), CTLTEXT_MSG_GET_TEXT, nullptr,
                     &text);
    return text.Count() ? std::u16string(text.Ptr()) : std::u16string();
  };
  auto elapsed = [](u32 seconds) {
    TimeUnit unit;
    u32 count = 0;
    TimeSplitSeconds(seconds, &unit, &count);
    return std::u16string(ConstTimeFormatElapsedDesc({unit, count}));
  };
  EXPECT_EQ(shown(), elapsed(59 * 60));
  // A minute passes: the record was received 61 seconds earlier.
  cora->time -= 61000;
  FrameRunTimers(61);
  EXPECT_EQ(shown(), elapsed(60 * 60)) << "a minute later";
}

// A member's tooltip left open follows his time offline every 30 seconds.
TEST_F(GuildTest, AnOpenMemberTooltipFollowsTheTimeOffline) {
  GuildMember* cora = nullptr;
  const u32 entry = RosterWithCoraOffline(&cora);
  ASSERT_TRUE(cora);
  ASSERT_NE(entry, 0u);
  FrameSetActiveTooltipFrame(entry);
  const u32 tip = FrameGetChild(0, FRAME_CHILD_TOOLTIP);
  ASSERT_NE(tip, 0u);
  auto shown = [&] {
    TArray<char16_t> text;
    FrameSendMessage(FrameGetChild(tip, 0), CTL_TEXTML_MSG_GET_CODED, nullptr, &text);
    return text.Count() ? std::u16string(text.Ptr()) : std::u16string();
  };
  const std::u16string before = shown();
  EXPECT_EQ(before, GuildMemberTipText(*cora, TimeGetMs()));
  // A minute passes: the record was received 61 seconds earlier.
  cora->time -= 61000;
  FrameRunTimers(31);
  EXPECT_NE(shown(), before);
  EXPECT_EQ(shown(), GuildMemberTipText(*cora, TimeGetMs())) << "an hour away";
  FrameSetActiveTooltipFrame(0);
}

// ---- the alliance page ----

// Which alliance buttons show and work for the guild selected, by the
// player's rank and the alliance ranks (3 leads, 2 member, 1 invited).
TEST_F(GuildTest, TheAllianceButtonsFollowTheSelectionAndTheRanks) {
  constexpr u32 KICK = GUILD_ALLIANCE_CHILD_KICK, LEAVE = GUILD_ALLIANCE_CHILD_LEAVE,
                HALL = GUILD_ALLIANCE_CHILD_LEAVE_HALL, WITHDRAW = GUILD_ALLIANCE_CHILD_WITHDRAW,
                VISIT = GUILD_ALLIANCE_CHILD_VISIT;
  struct Case {
    const char* what;
    u32 ownAlliance, otherAlliance, rank, selected;
    bool hallButton;  // the page has the leave-the-hall button
    std::vector<u32> shown, enabled;
  } cases[] = {
      {"the own guild leading, its leader", 3, 2, 5, OWN_GUILD, false, {LEAVE, HALL, VISIT},
       {HALL, VISIT}},
      {"the own guild a member, its leader", 2, 3, 5, OWN_GUILD, false, {LEAVE, HALL, VISIT},
       {LEAVE, HALL, VISIT}},
      {"the own guild in its hall", 2, 3, 5, OWN_GUILD, true, {LEAVE, HALL}, {LEAVE, HALL}},
      {"a member guild, by the alliance's leader", 3, 2, 5, OTHER_GUILD, false, {KICK, VISIT},
       {KICK, VISIT}},
      {"an invited guild, by the alliance's leader", 3, 1, 5, OTHER_GUILD, false,
       {WITHDRAW, VISIT}, {WITHDRAW}},
      {"a member guild, by an officer", 3, 2, 4, OTHER_GUILD, false, {VISIT}, {VISIT}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Guild(OWN_GUILD, u"Lantern Keepers", u"LK", 40);
    Guild(OTHER_GUILD, u"Hall Wardens", u"HW", 40);
    Own(c.rank);
    for (auto [guild, rank] : {std::pair{OWN_GUILD, c.ownAlliance}, std::pair{OTHER_GUILD, c.otherAlliance}})
      ASSERT_EQ(Send(GuildMsgAllianceAdd{GUILDMSG_ALLIANCE_ADD, guild, {u8(guild)}, rank, 0}), 1);
    const GuildAllianceButtons b = GuildAllianceButtonState(c.selected, false, c.hallButton);
    std::vector<u32> shown, enabled;
    for (u32 id = GUILD_ALLIANCE_CHILD_KICK; id <= GUILD_ALLIANCE_CHILD_VISIT; ++id) {
      if (b.shown[id])
        shown.push_back(id);
      if (b.enabled[id])
        enabled.push_back(id);
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(enabled, c.enabled);
    const GuildAllianceButtons pending = GuildAllianceButtonState(c.selected, true, c.hallButton);
    for (u32 id = 0; id < 9; ++id)
      EXPECT_FALSE(pending.enabled[id]) << "a transaction pending: " << id;
    ASSERT_EQ(Send(GameMsgEmpty{GUILDMSG_LEFT}), 1);
  }
  EXPECT_EQ(GuildAllianceCategoryTitle(2, 1), std::u16string(TextEncode(505))) << "one guild";
  EXPECT_EQ(GuildAllianceCategoryTitle(2, 2),
            std::u16string(TextEncodeParams(33692, TEXT_PARAM_CODED1, TextEncode(505),
                                            TEXT_PARAM_NUM1, 2)))
      << "two guilds";
}

// The guild server may name the player's guild before sending its record:
// the alliance page lists the guild without a name meanwhile and names it
// when the record arrives.
TEST_F(GuildTest, TheOwnGuildIsListedBeforeItsRecordArrives) {
  Own(5);
  RosterLoaded();
  const u32 page = Make(&GuildAllianceProc);
  const u32 categories = ViewPage(
      FrameGetChild(FrameGetChild(page, GUILD_ALLIANCE_CHILD_LIST), GUILD_LIST_CHILD_VIEW));
  const u32 leaders = CtlFrameListGetItemFrameId(categories, 3);
  ASSERT_NE(leaders, 0u);
  const u32 entry =
      CtlFrameListGetItemFrameId(FrameGetChild(leaders, GUILD_CATEGORY_CHILD_ENTRIES), OWN_GUILD);
  ASSERT_NE(entry, 0u);
  auto title = [&] {
    TArray<char16_t> text;
    FrameSendMessage(FrameGetChild(entry, 3), CTLTEXT_MSG_GET_TEXT, nullptr, &text);
    return text.Count() ? std::u16string(text.Ptr()) : std::u16string();
  };
  EXPECT_EQ(title(),
            std::u16string(TextEncodeParams(510, TEXT_PARAM_STR1, u"", TEXT_PARAM_STR1 + 1, u"")));
  Guild(OWN_GUILD, u"Lantern Keepers", u"LK");
  EXPECT_EQ(title(), std::u16string(TextEncodeParams(510, TEXT_PARAM_STR1, u"Lantern Keepers",
                                                     TEXT_PARAM_STR1 + 1, u"LK")));
}

// The leader of a guild that leads its alliance sees the invited guilds'
// category even empty, with the invite edit from feature level 20 once the
// guild stands with a faction.
TEST_F(GuildTest, TheInvitedGuildsCategoryOffersItsEditWithAFaction) {
  struct Case {
    const char* what;
    u32 features, side;
    bool edit;
    u32 notice;
  } cases[] = {
      {"feature level 1", 1, 0, false, 33165},
      {"feature level 20, no faction", 20, 4, false, 33162},
      {"feature level 20 and a faction", 20, 0, true, 514},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwnGuild(5, c.features);
    ASSERT_EQ(Send(GameMsgThreeWords{GUILDMSG_FACTION, OWN_GUILD, c.side, 0}), 1);
    RosterLoaded();
    const u32 page = Make(&GuildAllianceProc);
    const u32 list = FrameGetChild(page, GUILD_ALLIANCE_CHILD_LIST);
    const u32 invited = CtlFrameListGetItemFrameId(CtlViewGetPageOf(list), 1);
    ASSERT_NE(invited, 0u) << "shown while empty";
    EXPECT_EQ(FrameGetChild(invited, GUILD_CATEGORY_CHILD_EDIT) != 0, c.edit);
    TArray<char16_t> notice;
    FrameSendMessage(FrameGetChild(invited, GUILD_CATEGORY_CHILD_NOTICE), CTL_TEXTML_MSG_GET_CODED,
                     nullptr, &notice);
    ASSERT_TRUE(notice.Count());
    EXPECT_EQ(std::u16string(notice.Ptr()), std::u16string(TextEncode(c.notice)));
    ASSERT_EQ(Send(GameMsgEmpty{GUILDMSG_LEFT}), 1);
  }
}

// A category closed by its header stays closed, its entries hidden, when
// its page is made again; the roster and the alliance page remember theirs
// apart (both have a category 3), and the others stay open.
TEST_F(GuildTest, AClosedCategoryStaysClosedWhenItsPageIsMadeAgain) {
  struct Case {
    const char* what;
    FrameProc page;
    u32 list, closed, open;
  } cases[] = {
      {"the roster's members", &GuildRosterProc, GUILD_ROSTER_CHILD_MEMBERS, 3, 5},
      {"the alliance's leader", &GuildAllianceProc, GUILD_ALLIANCE_CHILD_LIST, 3, 1},
  };
  OwnGuild(5, 20);
  Member(u"Bran", 3, 1);
  ASSERT_EQ(Send(GuildMsgAllianceAdd{GUILDMSG_ALLIANCE_ADD, OWN_GUILD, {u8(OWN_GUILD)}, 3, 0}), 1);
  RosterLoaded();
  auto category = [](u32 page, u32 list, u32 key) {
    return CtlFrameListGetItemFrameId(CtlViewGetPageOf(FrameGetChild(page, list)), key);
  };
  auto isOpen = [](u32 category) {
    u32 open = 0;
    FrameSendMessage(FrameGetChild(category, GUILD_CATEGORY_CHILD_HEADER), UI_GROUP_HEADER_MSG_IS_OPEN,
                     nullptr, &open);
    return open != 0;
  };
  auto entriesShown = [](u32 category) {
    return FrameIsShown(FrameGetChild(category, GUILD_CATEGORY_CHILD_ENTRIES));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const u32 first = category(Make(c.page), c.list, c.closed);
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(isOpen(first)) << "the other page's closed category is not this one's";
    FrameSendMessage(FrameGetChild(FrameGetChild(first, GUILD_CATEGORY_CHILD_HEADER),
                                   UI_GROUP_HEADER_CHILD_OPEN),
                     CTLBTN_MSG_CLICK, nullptr, nullptr);
    EXPECT_FALSE(isOpen(first));
    EXPECT_FALSE(entriesShown(first));
    const u32 page = Make(c.page);
    const u32 again = category(page, c.list, c.closed), other = category(page, c.list, c.open);
    ASSERT_NE(again, 0u);
    ASSERT_NE(other, 0u);
    EXPECT_FALSE(isOpen(again));
    EXPECT_FALSE(entriesShown(again));
    EXPECT_TRUE(isOpen(other));
    EXPECT_TRUE(entriesShown(other));
  }
}

// The alliance invitations a guild received: Accept and Decline for its
// leader only.
TEST_F(GuildTest, OnlyTheLeaderAnswersAllianceInvitations) {
  for (u32 rank : {4u, 5u}) {
    SCOPED_TRACE(rank);
    OwnGuild(rank, 20);
    RosterLoaded();
    ASSERT_NO_FATAL_FAILURE(AllianceInvitation());
    u32 type = 0;
    const u32 list = Make(&GuildInvitationListProc, &type, 440, 180);
    const bool leader = rank == 5;
    EXPECT_EQ(FrameIsShown(FrameGetChild(list, GUILD_INVLIST_CHILD_ACCEPT)), leader);
    EXPECT_EQ(FrameIsShown(FrameGetChild(list, GUILD_INVLIST_CHILD_DECLINE)), leader);
    ASSERT_EQ(Send(GameMsgEmpty{GUILDMSG_CLEARED}), 1);
  }
}

// ---- the registrar's and the representative's pages, further ----

TEST_F(GuildTest, NoServicesOfferedLeaveAnEmptyListAndNoReason) {
  OwnGuild(5, 20);
  RosterLoaded();
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_ADD, PLAYER, 60000}), 1);
  VnTransaction offer{VN_SERVICE_GUILD_ADD_SERVICE, 7, 0, 1, 0, 0, nullptr, 0, nullptr};
  const u32 page = Make(&VnGuildAddServiceProc, &offer, 420, 500);
  const u32 list = ViewPage(FrameGetChild(page, VN_GUILD_ADD_SERVICE_CHILD_LIST));
  EXPECT_EQ(FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0), 0u);
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(page, VN_GUILD_ADD_SERVICE_CHILD_BUY)));
  const VnGuildBuyState state = VnGuildServiceBuyState(VN_GUILD_SERVICES, false, false, 60000);
  EXPECT_TRUE(state.tooltip.empty());
}

// The name typed to confirm a faction adjustment: exactly the player's, and
// the edit holds at most 20 characters of what is typed.
TEST_F(GuildTest, TheFactionConfirmationTakesTwentyCharactersOfTheName) {
  constexpr char16_t NAME[] = u"Aurelia Stormwright";
  ASSERT_EQ(std::u16string(NAME).size(), 19u);
  char16_t saved[MISSION_NAME_CHARS] = {};
  std::copy_n(IMissionGetState()->characterName, MISSION_NAME_CHARS, saved);
  std::fill_n(IMissionGetState()->characterName, MISSION_NAME_CHARS, u'\0');
  std::copy_n(NAME, 19, IMissionGetState()->characterName);
  OwnGuild(4, 20);
  ASSERT_EQ(Send(GameMsgThreeWords{GUILDMSG_FACTION, OWN_GUILD, 0, 0}), 1);
  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_CHAR_VALUE, 1, 5000}), 1);
  RosterLoaded();
  struct Case {
    std::u16string typed;
    bool accept;
  } cases[] = {
      {u"Aurelia Stormwrigh", false},
      {u"Aurelia Stormwright", true},
      {u"Aurelia Stormwrights of the Vale", false},
      // The name edit writes each word capitalised.
      {u"aurelia stormwright", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
    VnTransaction offer{VN_SERVICE_GUILD_ADJUST_FACTION, 7, 0, 1, 0, 0, nullptr, 0, nullptr};
    const u32 page = Make(&VnGuildAdjustFactionProc, &offer, 400, 300);
    const u32 confirm = FrameGetChild(page, VN_FACTION_CHILD_CONFIRM);
    ASSERT_TRUE(FrameIsShown(confirm)) << "5000 points: eligible";
    const u32 accept = FrameGetChild(page, VN_FACTION_CHILD_ACCEPT);
    EXPECT_FALSE(FrameIsEnabled(accept)) << "nothing typed";
    const u32 edit = FrameGetChild(confirm, VN_FACTION_CONFIRM_CHILD_EDIT);
    FrameSetFocus(edit);
    for (char16_t ch : c.typed) {
      const u32 key[3] = {100, 0, 0};
      const u32 record[3] = {ch, 0, 0};
      IFrame::KeyDown(key);
      IFrame::KeyChar(record);
      IFrame::KeyUp(key);
    }
    char16_t held[40] = {};
    CtlEditGetText(edit, 40, held);
    EXPECT_LE(std::u16string(held).size(), 20u) << "the edit holds at most 20";
    EXPECT_EQ(FrameIsEnabled(accept), c.accept);
    FrameSetFocus(0);
    FrameDestroy(FrameGetParent(page));
  }
  std::copy_n(saved, MISSION_NAME_CHARS, IMissionGetState()->characterName);
}

// A representative's offer naming neither faction 0 nor 1 opens a page
// that offers nothing, where Cancel still closes it.
TEST_F(GuildTest, AFactionOfferOfAnUnknownFactionOffersNothing) {
  OwnGuild(4, 20);
  ASSERT_EQ(Send(GameMsgThreeWords{GUILDMSG_FACTION, OWN_GUILD, 0, 0}), 1);
  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_CHAR_VALUE, 1, 5000}), 1);
  RosterLoaded();
  for (u32 faction : {2u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(faction);
    VnTransaction offer{VN_SERVICE_GUILD_ADJUST_FACTION, 7, 0, 1, faction, 0, nullptr, 0, nullptr};
    const u32 page = Make(&VnGuildAdjustFactionProc, &offer, 400, 300);
    for (u32 child : {VN_FACTION_CHILD_HEADING, VN_FACTION_CHILD_CONFIRM, VN_FACTION_CHILD_ACCEPT})
      EXPECT_FALSE(FrameIsShown(FrameGetChild(page, child))) << child;
    ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_CHAR_VALUE, 1, 6000}), 1);
    EXPECT_FALSE(FrameIsShown(FrameGetChild(page, VN_FACTION_CHILD_ACCEPT)));
    TakeNotices();
    FrameSendMessage(FrameGetChild(page, VN_FACTION_CHILD_CANCEL), CTLBTN_MSG_CLICK, nullptr, nullptr);
    const std::vector<Notice> notices = TakeNotices();
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back().id, VN_PAGE_NOTIFY_CLOSE);
  }
}

// The tabard page follows the guild: the notice without one, the designer
// once the player joins; its zoom button alternates the doll's two views,
// the close one first.
TEST_F(GuildTest, TheTabardPageTurnsIntoTheDesignerOnJoining) {
  RosterLoaded();
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_ADD, PLAYER, 1000}), 1);
  RandomSeed(7, 11);
  VnTransaction offer{VN_SERVICE_GUILD_TABARD, 7, 100, 1, 0, 0, nullptr, 0, nullptr};
  const u32 page = Make(&VnGuildTabardProc, &offer, 512, 440);
  EXPECT_EQ(FrameGetChild(page, VN_TABARD_CHILD_ACCEPT), 0u) << "no guild: the notice";
  EXPECT_NE(FrameGetChild(page, VN_TABARD_CHILD_HELP), 0u);
  OwnGuild(5, 20);
  ASSERT_NE(FrameGetChild(page, VN_TABARD_CHILD_ACCEPT), 0u) << "joined: the designer";
  EXPECT_NE(FrameGetChild(page, VN_TABARD_CHILD_COLOR), 0u);
  EXPECT_NE(FrameGetChild(page, VN_TABARD_CHILD_DOLL), 0u);
  FrameAddClass(FrameGetChild(page, VN_TABARD_CHILD_DOLL), &DollViewRecorderProc, 0);
  s_dollViews.clear();
  for (int i = 0; i < 3; ++i)
    FrameSendMessage(FrameGetChild(page, VN_TABARD_CHILD_ZOOM), CTLBTN_MSG_CLICK, nullptr, nullptr);
  EXPECT_EQ(s_dollViews, (std::vector<u32>{6, 1, 6}));
}

// The registration form closes its page when the player joins a guild
// some other way.
TEST_F(GuildTest, JoiningAGuildClosesTheRegistrationForm) {
  RosterLoaded();
  VnTransaction offer{VN_SERVICE_GUILD_REGISTER, 7, 500, 1, 0, 0, nullptr, 0, nullptr};
  const u32 page = Make(&VnGuildRegisterProc, &offer, 400, 300);
  ASSERT_NE(FrameGetChild(page, VN_GUILD_REGISTER_CHILD_ACCEPT), 0u) << "no guild: the form";
  TakeNotices();
  OwnGuild(4);
  const std::vector<Notice> notices = TakeNotices();
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().id, VN_PAGE_NOTIFY_CLOSE);
}

}  // namespace
