#include "net/gamemsg/gamemsg.h"

#include <initializer_list>
#include <vector>

void GameMsgRegister(const GameMsgRows& rows, GameMsgDispatchLookup lookup) {
  std::vector<MsgSendRow> send;
  send.reserve(rows.sendCount);
  for (u32 i = 0; i < rows.sendCount; ++i)
    send.push_back(MsgSendRow{rows.send[i].cmds, rows.send[i].count});
  std::vector<MsgRecvRow> recv;
  recv.reserve(rows.recvCount);
  for (u32 i = 0; i < rows.recvCount; ++i)
    recv.push_back(MsgRecvRow{rows.recv[i].cmds, rows.recv[i].count, lookup(rows.recv[i].id)});
  MsgChannelRegister(GAMEMSG_CHANNEL, 0, send.data(), rows.sendCount, recv.data(), rows.recvCount);
}

void GameMsgRegisterAll(GameMsgDispatchLookup lookup) {
  for (const GameMsgRows& rows :
       {AgentMsgRows(), CharMsgRows(), MissionMsgRows(), CineMsgRows(), GadgetMsgRows(),
        ItemMsgRows(), CommMsgRows(), PartyMsgRows(),
        GuildMsgRows(), TradeMsgRows(), AccountMsgRows()})
    GameMsgRegister(rows, lookup);
}
