// The guild client over a real channel-0 connection: the server's usual
// sequence into state and UI messages, the rank checks of the requests,
// members replaced and updated, the hall list, hostile rows.
#include "game/guild/cli/guildcli.h"

#include <string>

#include "base/rtl/propctx.h"
#include "engine/frame/frame.h"
#include "game/guild/cli/guildint.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/gamemsgtest_util.h"
#include "net/gamemsg/guildmsg.h"
#include "tools/testing/qvlog.h"
#include "tools/testing/qvtest.h"

namespace {

using Log = std::vector<std::vector<u32>>;
Log s_ui;
MsgConn* s_conn = nullptr;

u32 Proc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 id = hdr->msgId;
  if (id < UI_MSG_GUILD_ALLIANCE_ENTRY || id > UI_MSG_GUILD_REFRESH)
    return FrameCallBaseProc(hdr, msg, param);
  std::vector<u32> row{id};
  switch (id) {
    case UI_MSG_GUILD_ALLIANCE_ENTRY:
      row.push_back(static_cast<const GuildAllianceEntry*>(
                        static_cast<const UiMsgRecord*>(msg)->record)->guild);
      break;
    case UI_MSG_GUILD_MEMBER_ADD: {
      const auto* m = static_cast<const GuildMember*>(static_cast<const UiMsgRecord*>(msg)->record);
      row.push_back(m->slot);
      row.push_back(m->rank);
      break;
    }
    case UI_MSG_GUILD_MEMBER_UPDATE:
      row.push_back(reinterpret_cast<const GuildMember*>(
                        static_cast<const UiMsgGuildMemberUpdate*>(msg)->member)->rank);
      break;
    case UI_MSG_GUILD_INFO:
    case UI_MSG_GUILD_INFO_FULL:
      row.push_back(static_cast<const UiMsgPartyRecord*>(msg)->party);
      break;
    case UI_MSG_GUILD_ALLIANCE_REMOVE:
    case UI_MSG_GUILD_RANK:
    case UI_MSG_GUILD_MEMBER_REMOVE:
    case UI_MSG_GUILD_INVITE_REMOVE: {
      u32 w;
      std::memcpy(&w, msg, 4);
      row.push_back(w);
      break;
    }
    case UI_MSG_GUILD_TRANSACTION:
    case UI_MSG_GUILD_FEATURES: {
      u32 w[2];
      std::memcpy(w, msg, 8);
      row.insert(row.end(), w, w + 2);
      break;
    }
    default: break;
  }
  s_ui.push_back(row);
  return 0;
}

template <size_t N>
void Put(char16_t (&dst)[N], const std::u16string& text) {
  std::memset(dst, 0, sizeof(dst));
  std::memcpy(dst, text.data(), std::min(N - 1, text.size()) * 2);
}

class GuildCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(m_context);
    FrameInitialize(640, 480);
    const u32 frame = FrameCreate(0, 0, 0, &Proc, nullptr, nullptr);
    for (u32 id = UI_MSG_GUILD_ALLIANCE_ENTRY; id <= UI_MSG_GUILD_REFRESH; ++id)
      FrameRegisterMessage(frame, id);
    GameMsgTest::RegisterGameConnRows();
    GuildCliInitialize();
    GuildCliClear();
    m_link.Open();
    s_conn = m_link.Conn();
    IGuildSetConnProc([] { return s_conn; });
    s_ui.clear();
  }
  void TearDown() override {
    IGuildSetConnProc(nullptr);
    m_link.Close();
    GuildCliClear();
    MsgChannelUnregister(GAMEMSG_CHANNEL, 0);
    FrameShutdown();
    PropContextSet(nullptr);
    PropContextDestroy(m_context);
  }
  template <typename T>
  void Rx(const T& m) {
    ASSERT_EQ(m_link.Send(m), 1);
  }
  void Info(u32 guild, u8 keyByte, u32 features) {
    GuildMsgInfo m{};
    m.id = GUILDMSG_INFO;
    m.guild = guild;
    m.key[0] = keyByte;
    Put(m.name, u"Demo Guild");
    Put(m.tag, u"DEMO");
    m.features = features;
    m.side = 1;
    m.points = 30;
    Rx(m);
  }
  void Member(const std::u16string& name, u32 rank) {
    GuildMsgMember m{};
    m.id = GUILDMSG_MEMBER_ADD;
    Put(m.name, name);
    m.rank = rank;
    Rx(m);
  }
  void OwnGuild(u32 rank) {
    GuildMsgOwnGuild own{GUILDMSG_OWN_GUILD, 3, {7}, rank};
    Rx(own);
    Info(3, 7, 45);
    s_ui.clear();
  }
  PropContext* m_context = nullptr;
  GameMsgTest::Link m_link{GuildMsgRows()};
};

TEST_F(GuildCliTest, ServerSequenceGivesStateAndUiLog) {
  Rx(GuildMsgOwnGuild{GUILDMSG_OWN_GUILD, 3, {7}, 5});
  Info(3, 7, 39);
  Info(4, 8, 20);
  Rx(GuildMsgAllianceAdd{GUILDMSG_ALLIANCE_ADD, 4, {8}, 1, 0});
  Member(u"Ada", 5);
  Member(u"Bo", 2);
  GuildMsgName stage{GUILDMSG_STAGE_NAME, {}};
  Put(stage.name, u"Bee");
  Rx(stage);
  Rx(GameMsgTwoWords{GUILDMSG_STAGE_VALUES, 1, 2});
  Rx(GameMsgWord{GUILDMSG_STAGE_RANK, 4});
  GuildMsgName commit{GUILDMSG_COMMIT, {}};
  Put(commit.name, u"Bo");
  Rx(commit);
  Rx(GameMsgEmpty{GUILDMSG_ROSTER_LOADED});
  EXPECT_EQ(s_ui, (Log{{UI_MSG_GUILD_OWN_GUILD},
                       {UI_MSG_GUILD_INFO, 3},
                       {UI_MSG_GUILD_INFO, 4},
                       {UI_MSG_GUILD_ALLIANCE_ENTRY, 4},
                       {UI_MSG_GUILD_MEMBER_ADD, 1, 5},
                       {UI_MSG_GUILD_MEMBER_ADD, 2, 2},
                       {UI_MSG_GUILD_MEMBER_UPDATE, 4},
                       {UI_MSG_GUILD_ROSTER_LOADED}}));
  EXPECT_EQ(GuildCliGetGuildId(), 3u);
  EXPECT_EQ(GuildCliGetMemberOnlineCount(), 3u) << "the map title's query of the own guild";
  EXPECT_EQ(std::u16string(GuildCliGetName(0)), u"Demo Guild");
  EXPECT_EQ(std::u16string(GuildCliGetTag(0)), u"DEMO");
  EXPECT_EQ(GuildCliGetRankCount(), 2u);
  EXPECT_TRUE(GuildCliIsGuildInfoKnown(3));
  EXPECT_TRUE(GuildCliIsGuildInfoKnown(4));
  EXPECT_EQ(GuildCliGetAllianceLeader(), 3u);
  EXPECT_TRUE(GuildCliIsRosterLoaded());
  // Feature level 39: no hall map even when one is known.
  Rx(GameMsgWord{GUILDMSG_HALL_MAP, 12});
  EXPECT_EQ(GuildCliGetOwnHallMap(), GUILD_MAP_NONE);
  Rx(GameMsgTwoWords{GUILDMSG_FEATURES, 3, 40});
  EXPECT_EQ(GuildCliGetOwnHallMap(), 12u);
  EXPECT_EQ(GuildCliGetTabard(4)[0], 0u);
  u32 side = 0, points = 0;
  GuildCliGetFactionInfo(99, &side, &points);
  EXPECT_EQ(side, GUILD_SIDE_NONE);
}

TEST_F(GuildCliTest, RankChecksOfRequests) {
  OwnGuild(4);
  GuildCliInviteGuestByName(u"Guest", 1);
  GuildCliInviteGuildByName(u"Other Guild", 2);
  GuildCliRequestTransferLeader(u"Ada", 3);
  GuildCliAcceptInvite(5, 4);
  EXPECT_EQ(s_ui, (Log{{UI_MSG_GUILD_TRANSACTION, 2, GUILD_RESULT_RANK},
                       {UI_MSG_GUILD_TRANSACTION, 3, GUILD_RESULT_RANK},
                       {UI_MSG_GUILD_TRANSACTION, 4, GUILD_RESULT_NO_INVITE}}));
  const Log sent = m_link.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][0], GUILDMSG_SEND_INVITE);
  EXPECT_EQ(sent[0][1], 1u);
  EXPECT_EQ(sent[0].back(), 1u);  // kind 1: a guest
}

TEST_F(GuildCliTest, MembersTransferAndHallList) {
  OwnGuild(5);
  Member(u"Ada", 3);
  Member(u"Ada", 4);
  EXPECT_EQ(s_ui, (Log{{UI_MSG_GUILD_MEMBER_ADD, 1, 3},
                       {UI_MSG_GUILD_MEMBER_REMOVE, 1},
                       {UI_MSG_GUILD_MEMBER_ADD, 1, 4}}));
  EXPECT_EQ(GuildCliGetRankCount(), 1u);
  Rx(GameMsgWord{GUILDMSG_TRANSFER, 9});
  Rx(GameMsgWord{GUILDMSG_TRANSFER, 4});
  EXPECT_EQ(GuildCliGetTransferValue(), 9u);
  Rx(GameMsgWord{GUILDMSG_TRANSFER, 0});
  EXPECT_EQ(GuildCliGetTransferValue(), 0u);
  for (u32 key : {30u, 10u, 20u}) {
    GuildMsgHallEntry e{};
    e.id = GUILDMSG_HALL_ENTRY;
    e.key = key;
    Rx(e);
  }
  EXPECT_EQ(GuildCliGetGuildHallMap(), 0u);  // no list end yet
  Rx(GameMsgTwoWords{GUILDMSG_HALL_END, 1, 2});
  // The list end's word and byte go to their own queries.
  EXPECT_EQ(GuildCliGetGuildHallMap(), 1u);
  EXPECT_EQ(GuildCliGetHallListValue(), 2u);
  ASSERT_NE(GuildCliFindGuildHall(20), nullptr);
  EXPECT_EQ(GuildCliFindGuildHall(25), nullptr);
  GuildMsgHallEntry e{};
  e.id = GUILDMSG_HALL_ENTRY;
  e.key = 5;
  Rx(e);  // a new list starts
  EXPECT_EQ(GuildCliFindGuildHall(20), nullptr);
}

TEST_F(GuildCliTest, HostileRowsAreRefused) {
  OwnGuild(5);
  Rx(GuildMsgOwnGuild{GUILDMSG_OWN_GUILD, 3, {7}, 6});
  Rx(GameMsgWord{GUILDMSG_RANK, 9});
  Member(u"Cy", 6);
  Rx(GameMsgWord{GUILDMSG_STAGE_RANK, 200});
  Rx(GameMsgTwoWords{GUILDMSG_STATUS, 77, 1});
  GuildMsgName commit{GUILDMSG_COMMIT, {}};
  Put(commit.name, u"Nobody");
  Rx(commit);
  EXPECT_TRUE(s_ui.empty());
  EXPECT_EQ(GuildCliGetRank(), 5u);
  EXPECT_EQ(GuildCliGetMember(1), nullptr);
  // The event log keeps the newest 1000 events.
  GuildMsgText event{GUILDMSG_EVENT, 0, {}};
  for (u32 i = 0; i < 1005; ++i) {
    event.value = i;
    Rx(event);
  }
  EXPECT_EQ(IGuildState()->events.size(), size_t(GUILD_EVENTS_MAX));
  EXPECT_EQ(GuildCliGetEvent(4), nullptr);
  ASSERT_NE(GuildCliGetEvent(1004), nullptr);
  EXPECT_EQ(GuildCliGetEvent(1004)->value, 1004u);
}

// The alliance list stops at its bound: an entry of a new key past it is
// logged and changes nothing (not even the invitations a rank of 2 drops);
// an entry of a key already listed still replaces its own.
TEST_F(GuildCliTest, TheAllianceListIsBounded) {
  OwnGuild(5);
  Info(4, 8, 20);
  for (u32 i = 0; i < GUILD_ALLIANCE_MAX; ++i)
    Rx(GuildMsgAllianceAdd{GUILDMSG_ALLIANCE_ADD, 4, {u8(i), 1}, 1, i});
  GuildMsgInvite invite{};
  invite.id = GUILDMSG_INVITE_ADD;
  invite.key[0] = 9;
  invite.kind = 0;  // into an alliance
  Put(invite.guildName, u"Far Guild");
  Rx(invite);
  s_ui.clear();
  struct Case {
    const char* what;
    u8 key;
    u32 rank;
    u32 logLines;
    Log ui;
  };
  const Case cases[] = {
      {"a new key past the bound", 200, 1, 1, {}},
      {"a new key of rank 2 past the bound", 201, 2, 1, {}},
      {"a listed key again", 5, 1, 0,
       {{UI_MSG_GUILD_ALLIANCE_REMOVE, 4}, {UI_MSG_GUILD_ALLIANCE_ENTRY, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QvLogCapture log;
    Rx(GuildMsgAllianceAdd{GUILDMSG_ALLIANCE_ADD, 4, {c.key, 1}, c.rank, 99});
    EXPECT_EQ(log.Take().size(), c.logLines);
    EXPECT_EQ(s_ui, c.ui);
    s_ui.clear();
    EXPECT_EQ(IGuildState()->alliance.size(), size_t(GUILD_ALLIANCE_MAX));
    EXPECT_EQ(IGuildState()->inviteCounts[0], 1u) << "the invitation stays";
  }
}

// Server texts with control characters: the announcement goes into the
// chat notice as a literal, where a word of 1 would end the coded string
// early and stopped the client on an assertion. A tab becomes a space, the
// other control characters are left out.
TEST_F(GuildCliTest, ControlWordsInServerTextsAreLeftOut) {
  GuildMsgAnnouncement m{GUILDMSG_ANNOUNCEMENT, {}, {}};
  const char16_t text[] = {1, u'H', 9, u'i', 2, 27};
  const char16_t author[] = {u'C', 3, u'y'};
  std::memcpy(m.text, text, sizeof(text));
  std::memcpy(m.author, author, sizeof(author));
  Rx(m);
  EXPECT_EQ(std::u16string(IGuildState()->announcement), u"H i");
  EXPECT_EQ(std::u16string(IGuildState()->author), u"Cy");
}

// Every row at exactly its own size, in a buffer of that size: handlers that
// read a wide shape (the full record for the brief guild record, three
// words for any short row) read nothing past the message.
TEST_F(GuildCliTest, EveryRowAtItsOwnSize) {
  const GameMsgRows rows = GuildMsgRows();
  for (u32 i = 0; i < rows.recvCount; ++i) {
    std::vector<u8> msg(rows.recv[i].bytes, 0);
    std::memcpy(msg.data(), &rows.recv[i].id, 4);
    if (msg.size() >= 8)
      msg[4] = 1;  // the first guild, member or entry
    EXPECT_EQ(IGuildMsgDispatch(msg.data(), nullptr), 1) << rows.recv[i].id;
  }
}

}  // namespace
