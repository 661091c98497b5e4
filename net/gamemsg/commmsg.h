// The comm client's rows of channel 0 (send 98, receive 261) and their
// struct images: a chat line the player typed, with the agent it refers to,
// and the server's answer naming the ring slot whose text goes on to the
// login server.
#pragma once

#include "net/gamemsg/gamemsg.h"

enum ECommMsg : u32 {
  COMMMSG_SEND_CHAT = 98,
  COMMMSG_FORWARD = 261,  // GameMsgWord: the ring slot
};

// At most 137 units on the wire.
constexpr u32 COMMMSG_CHAT_CHARS = 138;
constexpr u32 COMMMSG_RING_SLOTS = 16;

#pragma pack(push, 1)
struct CommMsgChat {  // send 98
  u32 id;
  u32 target;
  char16_t text[COMMMSG_CHAT_CHARS];
};
#pragma pack(pop)
