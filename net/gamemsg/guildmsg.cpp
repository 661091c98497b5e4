#include "net/gamemsg/guildmsg.h"

#include "net/gamemsg/gamemsgdesc.h"

// Named after the file: a unity batch holds the other message tables too.
namespace guildmsg_rows {

using namespace GameMsgField;

constexpr u32 NAME = S(GUILDMSG_NAME_CHARS);
constexpr u32 GUILD_NAME = S(GUILDMSG_GUILD_NAME_CHARS);
constexpr u32 TAG = S(GUILDMSG_TAG_CHARS);
constexpr u32 TEXT = S(GUILDMSG_TEXT_CHARS);
constexpr u32 ANNOUNCEMENT = S(GUILDMSG_ANNOUNCEMENT_CHARS);

constexpr u32 kSend177[] = {GUILDMSG_SEND_LEADER_ACTION, U32, NAME};
constexpr u32 kSend178[] = {GUILDMSG_SEND_TRANSFER_LEADER, U32, NAME};
constexpr u32 kSend179[] = {GUILDMSG_SEND_INVITE, U32, GUILD_NAME, U8};
constexpr u32 kSend180[] = {GUILDMSG_SEND_ACCEPT_INVITE, U32, ID16, U8};
constexpr u32 kSend181[] = {GUILDMSG_SEND_DECLINE_INVITE, U32, ID16, U8};
constexpr u32 kSend182[] = {GUILDMSG_SEND_MEMBER_ACTION, U32, NAME};
constexpr u32 kSend183[] = {GUILDMSG_SEND_ALLIANCE_GUILD, U32, U16};
constexpr u32 kSend184[] = {GUILDMSG_SEND_KICK, U32, NAME};
constexpr u32 kSend186[] = {GUILDMSG_SEND_LEAVE_ALLIANCE, U32};
constexpr u32 kSend185[] = {GUILDMSG_SEND_TRANSACTION, U32};
constexpr u32 kSend187[] = {GUILDMSG_SEND_ALLIANCE_INVITE, U32, NAME};
constexpr u32 kSend188[] = {GUILDMSG_SEND_ANNOUNCEMENT, U32, ANNOUNCEMENT};
constexpr u32 kSend189[] = {GUILDMSG_SEND_ALLIANCE_CHANGE, U32, U8, GUILD_NAME};

constexpr u32 kRecv277[] = {GUILDMSG_ALLIANCE_ADD, U16, ID16, U8, U32};
constexpr u32 kRecv278[] = {GUILDMSG_ALLIANCE_REMOVE, ID16};
constexpr u32 kRecv281[] = {GUILDMSG_HALL_ENTRY, U16, U8, U8, U32, GUILD_NAME, TAG,
                            U8, U8, U8, U8, U8, U16, U8};
constexpr u32 kRecv282[] = {GUILDMSG_HALL_END, U32, U8};
constexpr u32 kRecv284[] = {GUILDMSG_RANK, U8};
constexpr u32 kRecv283[] = {GUILDMSG_ROSTER_LOADED};
constexpr u32 kRecv286[] = {GUILDMSG_EVENT, U32, TEXT};
constexpr u32 kRecv285[] = {GUILDMSG_STATUS, U16, U32};
constexpr u32 kRecv279[] = {GUILDMSG_OWN_GUILD, U16, ID16, U8};
constexpr u32 kRecv280[] = {GUILDMSG_LEFT};
constexpr u32 kRecv287[] = {GUILDMSG_INFO, U16, ID16, GUILD_NAME, TAG, U8,
                            U8, U8, U8, U8, U8, U16, U8, U8, U32, U8};
constexpr u32 kRecv288[] = {GUILDMSG_INFO_FULL, U16, ID16, GUILD_NAME, TAG, U8, U8,
                            U8, U8, U8, U8, U8, U16, U8, U8, U32, U32, U32, U32, U8};
constexpr u32 kRecv289[] = {GUILDMSG_FACTION, U16, U8, U32};
constexpr u32 kRecv292[] = {GUILDMSG_VALUE_A, U16, U32};
constexpr u32 kRecv293[] = {GUILDMSG_FEATURES, U16, U8};
constexpr u32 kRecv301[] = {GUILDMSG_HALL_MAP, U16};
constexpr u32 kRecv303[] = {GUILDMSG_VALUE_B, U16, U32};
constexpr u32 kRecv304[] = {GUILDMSG_CLEARED};
constexpr u32 kRecv307[] = {GUILDMSG_REFRESH};
constexpr u32 kRecv290[] = {GUILDMSG_INVITE_ADD, ID16, GUILD_NAME, TAG, NAME, U32, U32, U8};
constexpr u32 kRecv291[] = {GUILDMSG_INVITE_REMOVE, ID16, U8};
constexpr u32 kRecv294[] = {GUILDMSG_MEMBER_ADD, NAME, NAME, NAME, TEXT, U32, U32, U32, U32, U8};
constexpr u32 kRecv295[] = {GUILDMSG_MEMBER_REMOVE, NAME};
constexpr u32 kRecv296[] = {GUILDMSG_STAGE_NAME, NAME};
constexpr u32 kRecv297[] = {GUILDMSG_COMMIT, NAME};
constexpr u32 kRecv298[] = {GUILDMSG_STAGE_TEXT, U32, TEXT};
constexpr u32 kRecv299[] = {GUILDMSG_STAGE_VALUES, U32, U32};
constexpr u32 kRecv300[] = {GUILDMSG_STAGE_RANK, U8};
constexpr u32 kRecv302[] = {GUILDMSG_ANNOUNCEMENT, ANNOUNCEMENT, NAME};
constexpr u32 kRecv305[] = {GUILDMSG_RESULT, U32, U8};
constexpr u32 kRecv306[] = {GUILDMSG_TRANSFER, U32};

const GameMsgDesc kSend[] = {
    GAMEMSG_ROW(kSend177, GuildMsgSendName),     GAMEMSG_ROW(kSend178, GuildMsgSendName),
    GAMEMSG_ROW(kSend179, GuildMsgSendInvite),   GAMEMSG_ROW(kSend180, GuildMsgSendKey),
    GAMEMSG_ROW(kSend181, GuildMsgSendKey),      GAMEMSG_ROW(kSend182, GuildMsgSendName),
    GAMEMSG_ROW(kSend183, GameMsgTwoWords),      GAMEMSG_ROW(kSend184, GuildMsgSendName),
    GAMEMSG_ROW(kSend186, GameMsgWord),          GAMEMSG_ROW(kSend185, GameMsgWord),
    GAMEMSG_ROW(kSend187, GuildMsgSendName),     GAMEMSG_ROW(kSend188, GuildMsgSendAnnouncement),
    GAMEMSG_ROW(kSend189, GuildMsgSendAllianceChange),
};
static_assert(ArrSize(kSend) == 13);

const GameMsgDesc kRecv[] = {
    GAMEMSG_ROW(kRecv277, GuildMsgAllianceAdd), GAMEMSG_ROW(kRecv278, GuildMsgKey),
    GAMEMSG_ROW(kRecv281, GuildMsgHallEntry),   GAMEMSG_ROW(kRecv282, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv284, GameMsgWord),         GAMEMSG_ROW(kRecv283, GameMsgEmpty),
    GAMEMSG_ROW(kRecv286, GuildMsgText),        GAMEMSG_ROW(kRecv285, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv279, GuildMsgOwnGuild),    GAMEMSG_ROW(kRecv280, GameMsgEmpty),
    GAMEMSG_ROW(kRecv287, GuildMsgInfo),        GAMEMSG_ROW(kRecv288, GuildMsgInfoFull),
    GAMEMSG_ROW(kRecv289, GameMsgThreeWords),   GAMEMSG_ROW(kRecv292, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv293, GameMsgTwoWords),     GAMEMSG_ROW(kRecv301, GameMsgWord),
    GAMEMSG_ROW(kRecv303, GameMsgTwoWords),     GAMEMSG_ROW(kRecv304, GameMsgEmpty),
    GAMEMSG_ROW(kRecv307, GameMsgEmpty),        GAMEMSG_ROW(kRecv290, GuildMsgInvite),
    GAMEMSG_ROW(kRecv291, GuildMsgInviteRemove), GAMEMSG_ROW(kRecv294, GuildMsgMember),
    GAMEMSG_ROW(kRecv295, GuildMsgName),        GAMEMSG_ROW(kRecv296, GuildMsgName),
    GAMEMSG_ROW(kRecv297, GuildMsgName),        GAMEMSG_ROW(kRecv298, GuildMsgText),
    GAMEMSG_ROW(kRecv299, GameMsgTwoWords),     GAMEMSG_ROW(kRecv300, GameMsgWord),
    GAMEMSG_ROW(kRecv302, GuildMsgAnnouncement), GAMEMSG_ROW(kRecv305, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv306, GameMsgWord),
};
static_assert(ArrSize(kRecv) == 31);

}  // namespace guildmsg_rows

GameMsgRows GuildMsgRows() {
  using namespace guildmsg_rows;
  return GAMEMSG_ROWS(kSend, kRecv);
}
