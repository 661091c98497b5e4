// The game modules' rows of channel 0: one table of descriptions per module
// (agents, characters, missions, cut-scenes, gadgets), each row with the
// size of its struct image, shared by the client modules and by qvserver so
// that both ends build every message from one description. This library
// holds no state; each client module registers its own rows with its own
// dispatch procedures in its ...Initialize (after NetCliInitialize, which
// creates channel 0, and before the first game connect), and the server
// registers the same rows with a dispatch that accepts everything.
//
// Struct images follow net/cli/gcauthmsg.h: id first; INT fields take 4
// bytes whatever their wire width (floats travel as their bits); DWORD2 and
// DWORD3 take 8 and 12 bytes; DATA n takes n bytes; STRING n takes n UTF-16
// units and carries at most n - 1 on the wire; COUNT takes a u32 element
// count then its bytes; STRUCT takes a u32 item count then room for every
// item. Copy a received message into its struct with memcpy before reading
// it; never cast the buffer.
#pragma once

#include <cstring>
#include <vector>

#include "base/rtl/types.h"
#include "net/msg/msgchannel.h"

// Revision of the game rows: a row never changes within a revision. The map
// entry (received 365) carries it first, the map-ready answer (sent 134)
// second; a mismatch ends the session with reason 9001.
constexpr u32 QV_GAME_PROTO = 2;
constexpr u32 QV_GAME_PROTO_MISMATCH = 9001;
constexpr u32 GAMEMSG_CHANNEL = 0;

// One row: its id, its description words (id first) and the size of its
// struct image.
struct GameMsgDesc {
  u32 id;
  const u32* cmds;
  u32 count;
  u32 bytes;
};

// What a module sends and what it receives.
struct GameMsgRows {
  const GameMsgDesc* send;
  u32 sendCount;
  const GameMsgDesc* recv;
  u32 recvCount;
};

GameMsgRows AgentMsgRows();
GameMsgRows CharMsgRows();
GameMsgRows MissionMsgRows();
GameMsgRows CineMsgRows();
GameMsgRows GadgetMsgRows();
GameMsgRows ItemMsgRows();
GameMsgRows CommMsgRows();
GameMsgRows PartyMsgRows();
GameMsgRows GuildMsgRows();
GameMsgRows TradeMsgRows();
GameMsgRows AccountMsgRows();

// Registers a module's rows into channel 0; every receive row gets the
// dispatch procedure the lookup returns for its id. Registering while a
// connection holds the channel is a programming error.
using GameMsgDispatchLookup = MsgDispatchProc (*)(u32 id);
void GameMsgRegister(const GameMsgRows& rows, GameMsgDispatchLookup lookup);
// Every module's rows at once, as the stand-in server registers them.
void GameMsgRegisterAll(GameMsgDispatchLookup lookup);

// A received message's struct image, copied out of the message buffer (the
// buffer has no alignment to rely on).
template <typename T>
T GameMsgCopy(const void* msg) {
  T m;
  std::memcpy(&m, msg, sizeof(T));
  return m;
}

// A received row of `rows` copied over zeros into a buffer as long as the
// longest receive row there and never shorter than three words. Handlers
// that read one wide shape for several rows (three words for any short row,
// the full record for its brief form) then never read past the message;
// what the row does not carry reads as zero. An id not among the rows
// keeps only its id.
std::vector<u8> GameMsgWiden(const GameMsgRows& rows, const void* msg);

#pragma pack(push, 1)
// Shapes many rows share.
struct GameMsgPoint {  // a point on the walkable surface (pt): x, y, path plane
  float x;
  float y;
  u32 plane;
};
struct GameMsgEmpty {
  u32 id;
};
struct GameMsgWord {
  u32 id;
  u32 value;
};
struct GameMsgTwoWords {
  u32 id;
  u32 value1;
  u32 value2;
};
struct GameMsgThreeWords {
  u32 id;
  u32 value1;
  u32 value2;
  u32 value3;
};
#pragma pack(pop)
