#include "net/gamemsg/gamemsg.h"

#include <algorithm>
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

std::vector<u8> GameMsgWiden(const GameMsgRows& rows, const void* msg) {
  u32 id;
  std::memcpy(&id, msg, sizeof(id));
  u32 longest = 16;
  u32 bytes = sizeof(id);
  for (u32 i = 0; i < rows.recvCount; ++i) {
    longest = std::max(longest, rows.recv[i].bytes);
    if (rows.recv[i].id == id)
      bytes = std::max<u32>(rows.recv[i].bytes, sizeof(id));
  }
  std::vector<u8> row(longest, 0);
  std::memcpy(row.data(), msg, bytes);
  return row;
}
