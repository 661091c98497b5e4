// The comm client's rows of channel 0: send 98 (a typed chat text with the
// agent it refers to), receive 261 (forward a sent text to the login
// server by its ring slot).
#pragma once

#include "net/gamemsg/gamemsg.h"

constexpr u32 COMMMSG_TEXT_CHARS = 138;  // at most 137 on the wire

enum ECommMsg : u32 {
  COMMMSG_SEND_CHAT = 98,
  COMMMSG_FORWARD = 261,
};

#pragma pack(push, 1)
struct CommMsgSendChat {  // send 98
  u32 id;
  u32 target;
  char16_t text[COMMMSG_TEXT_CHARS];
};
#pragma pack(pop)
