// The cut-scenes' rows of channel 0 (send 97, receive 253..260) and their
// struct images.
#pragma once

#include "net/gamemsg/gamemsg.h"

enum ECineMsg : u32 {
  CINEMSG_SEND_SKIP = 97,  // sent, no fields (GameMsgEmpty)
  CINEMSG_START = 253,
  CINEMSG_END = 254,  // no fields (GameMsgEmpty)
  CINEMSG_SKIPS = 255,
};

#pragma pack(push, 1)
struct CineMsgStart {  // recv 253
  u32 id;
  u32 scriptFileId;
  u32 flags;  // bit 0 started, bit 1 skip disabled
  u32 startTime;
};
struct CineMsgSkips {  // recv 255
  u32 id;
  u32 count;
  u32 total;
};
#pragma pack(pop)
