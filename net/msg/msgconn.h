// Message connections: one TCP connection bound to one message channel. The
// connection starts with a key exchange; from then on every byte in both
// directions passes through the stream cipher and the connection carries
// messages encoded and decoded by the channel's tables.
#pragma once

#include "base/rtl/types.h"
#include "net/msg/msgchannel.h"
#include "net/msg/msgcodec.h"
#include "net/msg/msgutil.h"

struct CSocket;
struct MsgQueue;

constexpr u32 MSGCONN_MODE_KEY_EXCHANGE = 1;
constexpr u32 MSGCONN_MODE_ENCRYPTED = 2;

// Key-exchange records: type byte, length byte (header included), payload.
constexpr u8 MSGCONN_RECORD_KEY = 0;
constexpr u8 MSGCONN_RECORD_SEED = 1;
constexpr u8 MSGCONN_RECORD_ERROR = 2;
constexpr u32 MSGCONN_SEED_RECORD_BYTES = 2 + MSG_KEY_MATERIAL_BYTES;
constexpr u32 MSGCONN_ERROR_RECORD_MIN_BYTES = 6;

// Per-packet protocol overhead counted with every block of traffic.
constexpr u32 MSG_PACKET_OVERHEAD_BYTES = 52;

// Code 0: the key exchange completed (0 returned fails the connection);
// otherwise the error code of the server's refusal (the result is ignored).
using MsgConnNotifyProc = int (*)(void* param, u32 code);

struct MsgConn {
  CSocket* socket;
  u32 channelId;
  MsgChannel* channel;
  MsgConn* queuePrev;  // membership in the flush queue's list
  MsgConn* queueNext;
  MsgQueue* queue;
  MsgParser parser;
  u32 receiving;
  u32 mode;
  MsgConnNotifyProc notify;
  u8 keyMaterial[MSG_KEY_MATERIAL_BYTES];
  MsgCipher recvCipher;
  MsgSendBuf send;  // holds the send cipher
  u8* recvStruct;   // maxRecvBytes of room
};

MsgConn* MsgConnCreate(CSocket* socket, u32 channelId, MsgConnNotifyProc notify, u32 blockBytes,
                       const u8* block, u32 seedBytes, const u8* seed);
int MsgConnReceive(MsgConn* mc, const void* data, u32 bytes, void* param);
void MsgConnDestroy(MsgConn* mc, int destroySocket, u32 playerId);
void MsgConnSetNoDelay(MsgConn* mc, bool on);

void MsgConnSend(MsgConn* mc, u32 bytes, const void* data);
void MsgConnSendArgs(MsgConn* mc, const unsigned_ptr* msg, u32 count);
void MsgConnFlush(MsgConn* mc);
void MsgConnSetQueue(MsgConn* mc, MsgQueue* queue);

// The flush queue: connections with unsent bytes, flushed together once the
// interval has passed since the previous flush.
struct MsgQueue {
  MsgConn* head;
  MsgConn* tail;
  u32 lastFlushMs;
  u32 flushMs;
};

MsgQueue* MsgQueueCreate(u32 flushMs);
void MsgQueueDestroy(MsgQueue* queue);
void MsgQueueFlush(MsgQueue* msgQ);
float MsgQueueGetSecondsUntilFlush(const MsgQueue* queue);
void MsgQueueSetFlushMs(MsgQueue* queue, u32 flushMs);
