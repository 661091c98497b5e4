// Every row of channel 0 together: the game connection's own rows and the
// game modules' rows. Ids are disjoint, each lies in its module's range of
// the message layer's registration table, each description is accepted
// with its side's field limit and decodes into exactly its struct image,
// and all of them register into one channel.
#include "net/gamemsg/gamemsg.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "net/cli/gcauthmsg.h"
#include "net/gamemsg/agentmsg.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/commmsg.h"
#include "net/gamemsg/cinemsg.h"
#include "net/gamemsg/gadgetmsg.h"
#include "net/gamemsg/itemmsg.h"
#include "net/gamemsg/commmsg.h"
#include "net/gamemsg/partymsg.h"
#include "net/gamemsg/guildmsg.h"
#include "net/gamemsg/trademsg.h"
#include "net/gamemsg/accountmsg.h"
#include "net/gamemsg/missionmsg.h"
#include "tools/testing/qvtest.h"

namespace {

struct Span {
  u32 lo, hi;  // lo > hi: none
  bool Holds(u32 id) const { return lo <= id && id <= hi; }
  u32 Size() const { return lo > hi ? 0 : hi - lo + 1; }
};
constexpr Span NONE{1, 0};

// The registration table of channel 0: the modules that have rows today
// and those whose ranges are kept free for them.
struct Registrant {
  const char* name;
  Span send, recv;
  std::vector<GameMsgDesc> sendRows, recvRows;
};

std::vector<GameMsgDesc> Rows(const GameMsgDesc* rows, u32 count) {
  return std::vector<GameMsgDesc>(rows, rows + count);
}

std::vector<GameMsgDesc> GameConnRows(bool send) {
  u32 count = 0;
  const GcMsgDesc* rows = send ? GcGameMsgSendDescs(&count) : GcGameMsgRecvDescs(&count);
  std::vector<GameMsgDesc> out;
  for (u32 i = 0; i < count; ++i)
    out.push_back({rows[i].id, rows[i].cmds, rows[i].count, 0});
  return out;
}

std::vector<Registrant> Registrants() {
  std::vector<Registrant> r = {
      {"trade", {0, 7}, {0, 9}, {}, {}},
      {"game connection", {8, 9}, {10, 14}, GameConnRows(true), GameConnRows(false)},
      {"agents", {10, 11}, {30, 47}, {}, {}},
      {"account", NONE, {15, 29}, {}, {}},
      {"characters", {12, 191}, {48, 252}, {}, {}},
      {"cut-scenes", {97, 97}, {253, 260}, {}, {}},
      {"chat", {98, 98}, {261, 261}, {}, {}},
      {"gadgets", NONE, {262, 276}, {}, {}},
      {"guilds", {177, 189}, {277, 307}, {}, {}},
      {"items", {99, 133}, {308, 364}, {}, {}},
      {"missions", {134, 148}, {365, 432}, {}, {}},
      {"parties", {150, 176}, {433, 484}, {}, {}},
  };
  const std::map<std::string, GameMsgRows> modules = {
      {"agents", AgentMsgRows()},  {"characters", CharMsgRows()}, {"cut-scenes", CineMsgRows()},
      {"gadgets", GadgetMsgRows()}, {"missions", MissionMsgRows()},
      {"items", ItemMsgRows()}, {"chat", CommMsgRows()},
      {"parties", PartyMsgRows()}, {"guilds", GuildMsgRows()},
      {"trade", TradeMsgRows()}, {"account", AccountMsgRows()},
  };
  for (Registrant& reg : r) {
    auto it = modules.find(reg.name);
    if (it == modules.end())
      continue;
    reg.sendRows = Rows(it->second.send, it->second.sendCount);
    reg.recvRows = Rows(it->second.recv, it->second.recvCount);
  }
  return r;
}

TEST(GameMsgRows, IdsAreDisjointAndInsideTheirModulesRanges) {
  const std::vector<Registrant> regs = Registrants();
  for (bool send : {true, false}) {
    std::map<u32, std::string> owner;
    for (const Registrant& reg : regs) {
      const Span own = send ? reg.send : reg.recv;
      for (const GameMsgDesc& row : send ? reg.sendRows : reg.recvRows) {
        SCOPED_TRACE(std::string(reg.name) + (send ? " send " : " recv ") + std::to_string(row.id));
        EXPECT_EQ(row.cmds[0], row.id);
        EXPECT_TRUE(own.Holds(row.id)) << "outside the module's range";
        // Inside a wider range another module's narrower range stays free.
        for (const Registrant& other : regs) {
          const Span span = send ? other.send : other.recv;
          if (&other != &reg && span.Holds(row.id)) {
            EXPECT_GT(span.Size(), own.Size()) << "inside the range of " << other.name;
          }
        }
        const auto [it, added] = owner.emplace(row.id, reg.name);
        EXPECT_TRUE(added) << "also a row of " << it->second;
      }
    }
  }
}

TEST(GameMsgRows, DescriptionsFitTheirSidesLimitsAndTheirStructImages) {
  for (const Registrant& reg : Registrants()) {
    for (bool send : {true, false}) {
      const u32 limit = send ? MSG_FIELD_BYTES_SMALL : MSG_FIELD_BYTES_LARGE;
      EXPECT_EQ(MsgChannelMaxFieldBytes(GAMEMSG_CHANNEL, 0, send), limit);
      for (const GameMsgDesc& row : send ? reg.sendRows : reg.recvRows) {
        SCOPED_TRACE(std::string(reg.name) + (send ? " send " : " recv ") + std::to_string(row.id));
        u32 bytes = 0;
        EXPECT_NO_THROW(bytes = MsgDescGetBytes(row.cmds, row.count, limit));
        EXPECT_LE(bytes, MSG_MAX_BUFFER_SIZE);
        if (row.bytes) {  // the game connection's rows are checked beside their structs
          EXPECT_EQ(bytes, row.bytes) << "struct image and description disagree";
        }
      }
    }
  }
}

// The sizes the rows' callers and the server rely on.
TEST(GameMsgRows, FixedImageSizes) {
  struct Case {
    GameMsgRows rows;
    bool send;
    u32 id;
    u32 bytes;
  } cases[] = {
      {CharMsgRows(), true, CHARMSG_SEND_CREATE_PREVIEW, 12},
      {MissionMsgRows(), true, MISSIONMSG_SEND_CREATE_CHARACTER, 52},
      {MissionMsgRows(), false, MISSIONMSG_OBSERVE_LIST, 4 + 4 + 32 * 232},
      {CharMsgRows(), false, CHARMSG_EXPLORE, 4 + 3 * 4 + 4 + 4096},
      {AgentMsgRows(), true, AGENT_TRACK, 4 + 4 + 12 + 8 + 4 + 4 + 4},
      {ItemMsgRows(), false, ITEMMSG_FULL, 4 + 11 * 4 + 128 + 4 + 64 * 4},
      {ItemMsgRows(), true, ITEMMSG_SEND_CREATE_PVP_ITEM, 4 + 2 * 4 + 4 + 8 + 3 * 4},
  };
  for (const Case& c : cases) {
    const GameMsgDesc* rows = c.send ? c.rows.send : c.rows.recv;
    const u32 count = c.send ? c.rows.sendCount : c.rows.recvCount;
    u32 bytes = 0;
    for (u32 i = 0; i < count; ++i)
      if (rows[i].id == c.id)
        bytes = MsgDescGetBytes(rows[i].cmds, rows[i].count,
                                c.send ? MSG_FIELD_BYTES_SMALL : MSG_FIELD_BYTES_LARGE);
    EXPECT_EQ(bytes, c.bytes) << c.id;
  }
}

MsgDispatchProc AcceptAll(u32) {
  return [](const void*, void*) { return 1; };
}

// Every registrant's rows go into one channel, as the client and qvserver
// register them; a second registration of a row fails.
TEST(GameMsgRows, AllRegistrantsShareOneChannel) {
  u32 sendCount = 0, recvCount = 0;
  const GcMsgDesc* send = GcGameMsgSendDescs(&sendCount);
  const GcMsgDesc* recv = GcGameMsgRecvDescs(&recvCount);
  GcMsgRegister(GAMEMSG_CHANNEL, send, sendCount, recv, recvCount, &AcceptAll);
  EXPECT_NO_THROW(GameMsgRegisterAll(&AcceptAll));
  MsgChannel* channel = MsgChannelAcquire(GAMEMSG_CHANNEL, 0, nullptr);
  ASSERT_NE(channel, nullptr);
  EXPECT_NE(MsgChannelFindSendMsg(channel, AGENT_TRACK), nullptr);
  EXPECT_NE(MsgChannelGetRecvMsg(channel, MISSIONMSG_FEAT_LIST), nullptr);
  EXPECT_NE(MsgChannelGetRecvMsg(channel, ACCOUNTMSG_FEATURE_COUNT), nullptr);
  EXPECT_EQ(MsgChannelGetRecvMsg(channel, 19), nullptr);  // a free id of the account span
  MsgChannelRelease(channel);
  EXPECT_ASSERT(GameMsgRegister(AgentMsgRows(), &AcceptAll), "!dst->count");
  MsgChannelUnregister(GAMEMSG_CHANNEL, 0);
}

}  // namespace

// A received row widened for its handler: the row's own bytes, then zeros
// where the message buffer goes on with other data, in a buffer as long as
// the module's longest row and never shorter than three words. An id the
// module does not receive keeps only its id.
TEST(GameMsgRows, WidenedRowsCarryTheirOwnBytesOverZeros) {
  for (const GameMsgRows& rows :
       {ItemMsgRows(), PartyMsgRows(), GuildMsgRows(), TradeMsgRows(), AccountMsgRows()}) {
    u32 longest = 16;
    for (u32 i = 0; i < rows.recvCount; ++i)
      longest = std::max(longest, rows.recv[i].bytes);
    for (u32 i = 0; i < rows.recvCount; ++i) {
      const GameMsgDesc& desc = rows.recv[i];
      std::vector<u8> buffer(longest + 8, 0xAB);
      std::memcpy(buffer.data(), &desc.id, 4);
      const std::vector<u8> row = GameMsgWiden(rows, buffer.data());
      ASSERT_EQ(row.size(), longest) << desc.id;
      for (u32 at = 0; at < longest; ++at)
        ASSERT_EQ(row[at], at < desc.bytes ? buffer[at] : 0) << desc.id << " byte " << at;
    }
    std::vector<u8> stranger(longest, 0xAB);
    const u32 id = 0xFFFF;
    std::memcpy(stranger.data(), &id, 4);
    const std::vector<u8> row = GameMsgWiden(rows, stranger.data());
    u32 back;
    std::memcpy(&back, row.data(), 4);
    EXPECT_EQ(back, id);
    EXPECT_EQ(std::count(row.begin() + 4, row.end(), 0), std::ptrdiff_t(longest - 4));
  }
}
