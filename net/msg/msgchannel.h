// Message descriptions and channels. A message description is an array of
// 32-bit words: the message id, then one field descriptor per field in wire
// order. Modules register tables of descriptions under a channel id, one
// table for the messages they send and one for those they receive; message
// connections acquire the channel and encode and decode by its tables.
#pragma once

#include <atomic>
#include <vector>

#include "base/rtl/types.h"

// Field types of a descriptor's bits 0-3.
enum MsgField : u32 {
  MSG_FIELD_DWORD = 0,
  MSG_FIELD_DWORD1 = 1,
  MSG_FIELD_DWORD2 = 2,
  MSG_FIELD_DWORD3 = 3,
  MSG_FIELD_INT = 4,
  MSG_FIELD_DATA = 5,
  MSG_FIELD_VARDATA = 6,
  MSG_FIELD_STRING = 7,
  MSG_FIELD_INT_B = 8,
  MSG_FIELD_DATA_B = 9,
  MSG_FIELD_VARDATA_B = 10,
  MSG_FIELD_COUNT = 11,
  MSG_FIELD_STRUCT_ARRAY = 12,
};

constexpr u32 MSG_FIELD_TYPES = 13;
constexpr u32 MSG_FIELD_MAX_STRUCT_COUNT = 128;
// The largest message struct any table may describe.
constexpr u32 MSG_MAX_BUFFER_SIZE = 8192;
// Message ids stay below this; the wire id's bit 15 marks the client's messages.
constexpr u32 MSG_MAX_ID = 0x8000;

constexpr u32 MSG_FIELD_TYPE_GET(u32 cmd) {
  return cmd & 0xF;
}
constexpr u32 MSG_FIELD_INDEX_GET(u32 cmd) {
  return (cmd >> 4) & 0xF;
}
constexpr u32 MSG_FIELD_COUNT_GET(u32 cmd) {
  return cmd >> 8;
}
// Builds a descriptor from its type, element-size shift and count part.
constexpr u32 MsgFieldMake(u32 type, u32 shift, u32 count) {
  return type | (shift << 4) | (count << 8);
}

// Called with each received message; nonzero goes on parsing, 0 fails the
// connection. The struct lives in the connection until the next message.
using MsgDispatchProc = int (*)(const void* msg, void* param);

struct MsgSendRow {
  const u32* cmds;
  u32 count;
};

struct MsgRecvRow {
  const u32* cmds;
  u32 count;
  MsgDispatchProc dispatch;
};

class MsgChannel {
 public:
  MsgChannel(u32 channelId, unsigned_ptr key) : channelId(channelId), key(key) {}
  virtual ~MsgChannel();
  MsgChannel(const MsgChannel&) = delete;
  MsgChannel& operator=(const MsgChannel&) = delete;

  s32 GetRefCount() const { return m_refCount.load(); }

  std::atomic<s32> m_refCount{1};
  u32 channelId;
  unsigned_ptr key;
  u32 maxRecvBytes = 0;
  std::vector<MsgSendRow> m_sendMsgs;  // indexed by message id; count 0 = empty
  std::vector<MsgRecvRow> m_recvMsgs;
};

// Size checks of descriptions: the largest byte count of one field.
constexpr u32 MSG_FIELD_BYTES_SMALL = 512;
constexpr u32 MSG_FIELD_BYTES_LARGE = 4096;
u32 MsgChannelMaxFieldBytes(u32 channelId, unsigned_ptr key, bool sendTable);

// Checks one description and returns the size of its message struct.
u32 MsgDescGetBytes(const u32* cmds, u32 count, u32 maxFieldBytes);

void MsgChannelRegister(u32 channelId, unsigned_ptr key, const MsgSendRow* sendRows, u32 sendCount,
                        const MsgRecvRow* recvRows, u32 recvCount);
void MsgChannelUnregister(u32 channelId, unsigned_ptr key);
MsgChannel* MsgChannelAcquire(u32 channelId, unsigned_ptr key, u32* maxRecvBytes);
void MsgChannelRelease(MsgChannel* channel);
const MsgSendRow* MsgChannelGetSendMsg(const MsgChannel* channel, u32 messageId);
const MsgRecvRow* MsgChannelGetRecvMsg(const MsgChannel* channel, u32 messageId);
// The send row of an id without asserting: null when unknown.
const MsgSendRow* MsgChannelFindSendMsg(const MsgChannel* channel, u32 messageId);
void MsgChannelShutdown();
