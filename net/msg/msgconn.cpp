#include "net/msg/msgconn.h"

#include <cstring>
#include <limits>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/time.h"
#include "base/os/net/socket.h"
#include "base/rtl/log.h"
#include "base/rtl/propctx.h"
#include "net/gamelib/gmrandom.h"
#include "net/msg/msgperf.h"
#include "net/msg/msgprop.h"

namespace {

constexpr u32 MSGCONN_LOG_WARNING = 2;

class CConnHost : public CMsgParseHost {
 public:
  explicit CConnHost(MsgConn* mc) : m_mc(mc) {}
  bool Find(u32 wireId, const u32** cmds, u32* count, const void** row) override {
    const MsgRecvRow* recv = MsgChannelGetRecvMsg(m_mc->channel, wireId);
    if (!recv)
      return false;
    *cmds = recv->cmds;
    *count = recv->count;
    *row = recv;
    return true;
  }
  int Dispatch(const void* row, const void* msg, void* param) override {
    return static_cast<const MsgRecvRow*>(row)->dispatch(msg, param);
  }

 private:
  MsgConn* m_mc;
};

void IConnWrite(void* ctx, const u8* data, u32 bytes) {
  MsgConn* mc = static_cast<MsgConn*>(ctx);
  ASSERT(mc->mode == MSGCONN_MODE_ENCRYPTED);
  if (mc->socket)
    SocketSend(mc->socket, data, bytes);
  if (PropIsInteractive())
    MsgPerfAdd(MSG_PERF_SENT, bytes + MSG_PACKET_OVERHEAD_BYTES);
}

int IKeyFail(const char* reason, u32 value) {
  LogPrintfAnsi(MSGCONN_LOG_WARNING, "MsgConn: key exchange failed: %s (%u)", reason, value);
  return 0;
}

// Handles one key-exchange record of `length` bytes (header included).
int IHandleRecord(MsgConn* mc, const u8* record, u32 length, void* param) {
  switch (record[0]) {
    case MSGCONN_RECORD_SEED: {
      if (mc->mode != MSGCONN_MODE_KEY_EXCHANGE || length != MSGCONN_SEED_RECORD_BYTES)
        return IKeyFail("seed record of wrong length", length);
      u8 key[MSG_KEY_MATERIAL_BYTES];
      for (u32 i = 0; i < MSG_KEY_MATERIAL_BYTES; ++i)
        key[i] = mc->keyMaterial[i] ^ record[2 + i];
      MsgCipherInit(&mc->recvCipher, MSG_KEY_MATERIAL_BYTES, key);
      std::memset(key, 0, sizeof(key));
      mc->mode = MSGCONN_MODE_ENCRYPTED;
      mc->send.cipher = mc->recvCipher;
      return mc->notify(param, 0);
    }
    case MSGCONN_RECORD_ERROR: {
      if (mc->mode != MSGCONN_MODE_KEY_EXCHANGE || length < MSGCONN_ERROR_RECORD_MIN_BYTES)
        return IKeyFail("error record too short", length);
      u32 code;
      std::memcpy(&code, record + 2, 4);
      LogPrintfAnsi(MSGCONN_LOG_WARNING, "MsgConn: refused by the server (%u)", code);
      mc->notify(param, code);
      return 0;
    }
    default:
      return IKeyFail("key record from the server", record[0]);
  }
}

void IQueueUnlink(MsgConn* mc) {
  MsgQueue* q = mc->queue;
  if (!q || (!mc->queuePrev && q->head != mc))
    return;
  if (mc->queuePrev)
    mc->queuePrev->queueNext = mc->queueNext;
  else
    q->head = mc->queueNext;
  if (mc->queueNext)
    mc->queueNext->queuePrev = mc->queuePrev;
  else
    q->tail = mc->queuePrev;
  mc->queuePrev = nullptr;
  mc->queueNext = nullptr;
}

void IQueueAppend(MsgConn* mc) {
  MsgQueue* q = mc->queue;
  IQueueUnlink(mc);
  mc->queuePrev = q->tail;
  mc->queueNext = nullptr;
  if (q->tail)
    q->tail->queueNext = mc;
  else
    q->head = mc;
  q->tail = mc;
}

}  // namespace

MsgConn* MsgConnCreate(CSocket* socket, u32 channelId, MsgConnNotifyProc notify, u32 blockBytes,
                       const u8* block, u32 seedBytes, const u8* seed) {
  u32 maxRecvBytes = 0;
  MsgChannel* channel = MsgChannelAcquire(channelId, 0, &maxRecvBytes);
  if (!channel)
    return nullptr;
  MsgConn* mc = new MsgConn{};
  mc->recvStruct = new u8[maxRecvBytes ? maxRecvBytes : 4]();
  mc->socket = socket;
  mc->channelId = channelId;
  mc->channel = channel;
  mc->mode = MSGCONN_MODE_KEY_EXCHANGE;
  mc->receiving = 1;
  mc->notify = notify;
  MsgParserInit(&mc->parser, mc->recvStruct, maxRecvBytes, "MsgConn");
  MsgSendBufInit(&mc->send, IConnWrite, mc);

  if (seedBytes) {
    std::memcpy(mc->keyMaterial, seed,
                seedBytes < MSG_KEY_MATERIAL_BYTES ? seedBytes : MSG_KEY_MATERIAL_BYTES);
  } else {
    GmRandomFill(MSG_KEY_MATERIAL_BYTES, mc->keyMaterial);
  }
  u8 shared[MSG_KEY_NUMBER_BYTES];
  u8 record[2 + MSG_KEY_NUMBER_BYTES];
  u32 sharedBytes = 0;
  u32 publicBytes = 0;
  MsgKeyExchange(blockBytes, block, MSG_KEY_MATERIAL_BYTES, mc->keyMaterial, shared, &sharedBytes,
                 record + 2, &publicBytes);
  std::memset(mc->keyMaterial, 0, sizeof(mc->keyMaterial));
  std::memcpy(mc->keyMaterial, shared,
              sharedBytes < MSG_KEY_MATERIAL_BYTES ? sharedBytes : MSG_KEY_MATERIAL_BYTES);
  std::memset(shared, 0, sizeof(shared));
  if (socket) {
    ASSERT(publicBytes <= MSG_KEY_NUMBER_BYTES);
    record[0] = MSGCONN_RECORD_KEY;
    record[1] = static_cast<u8>(publicBytes + 2);
    SocketSend(socket, record, publicBytes + 2);
  }
  return mc;
}

int MsgConnReceive(MsgConn* mc, const void* data, u32 bytes, void* param) {
  if (PropIsInteractive())
    MsgPerfAdd(MSG_PERF_RECEIVED, bytes + MSG_PACKET_OVERHEAD_BYTES);
  if (!mc->receiving)
    return 0;
  const u8* in = static_cast<const u8*>(data);
  const u8* end = in + bytes;
  while (mc->mode == MSGCONN_MODE_KEY_EXCHANGE) {
    const u32 left = static_cast<u32>(end - in);
    if (left < 2)
      return IKeyFail("record header cut short", left);
    if (in[1] > left)
      return IKeyFail("record cut short", in[1]);
    if (in[0] > MSGCONN_RECORD_ERROR)
      return IKeyFail("unknown record type", in[0]);
    if (!IHandleRecord(mc, in, in[1], param))
      return 0;
    if (!in[1])
      return IKeyFail("record of length 0", 0);
    if (in[1] == left)
      return 1;
    in += in[1];
  }
  CConnHost host(mc);
  if (!MsgParserRunEnciphered(&mc->parser, &mc->recvCipher, &host, in, end, param)) {
    mc->receiving = 0;
    return 0;
  }
  return 1;
}

void MsgConnDestroy(MsgConn* mc, int destroySocket, u32 playerId) {
  MsgChannelRelease(mc->channel);
  if (destroySocket && mc->socket)
    SocketDestroy(mc->socket);
  if (playerId)
    MsgPropUnregisterConn(mc, playerId);
  IQueueUnlink(mc);
  std::memset(mc->keyMaterial, 0, sizeof(mc->keyMaterial));
  delete[] mc->recvStruct;
  delete mc;
}

void MsgConnSetNoDelay(MsgConn* mc, bool on) {
  if (mc->socket)
    SocketSetNoDelay(mc->socket, on);
}

void MsgConnSend(MsgConn* mc, u32 bytes, const void* data) {
  ASSERT(mc);
  ASSERT(data);
  ASSERT(bytes >= sizeof(u32));
  if (mc->mode != MSGCONN_MODE_ENCRYPTED)
    return;
  u32 id;
  std::memcpy(&id, data, 4);
  const MsgSendRow* row = MsgChannelGetSendMsg(mc->channel, id);
  MsgEncodeStruct(&mc->send, row->cmds, row->count, id | MSG_WIRE_ID_CLIENT, data, bytes);
  if (mc->queue)
    IQueueAppend(mc);
}

void MsgConnSendArgs(MsgConn* mc, const unsigned_ptr* msg, u32 count) {
  ASSERT(mc);
  ASSERT(msg);
  ASSERT(count);
  if (mc->mode != MSGCONN_MODE_ENCRYPTED)
    return;
  const u32 id = static_cast<u32>(msg[0]);
  const MsgSendRow* row = MsgChannelGetSendMsg(mc->channel, id);
  MsgEncodeArgs(&mc->send, row->cmds, row->count, id | MSG_WIRE_ID_CLIENT, msg, count);
  if (mc->queue)
    IQueueAppend(mc);
}

void MsgConnFlush(MsgConn* mc) {
  if (mc->send.used)
    MsgSendBufFlush(&mc->send);
}

void MsgConnSetQueue(MsgConn* mc, MsgQueue* queue) {
  IQueueUnlink(mc);
  mc->queue = queue;
}

MsgQueue* MsgQueueCreate(u32 flushMs) {
  MsgQueue* q = new MsgQueue{};
  q->flushMs = flushMs;
  q->lastFlushMs = ExeTimeGetMs() - flushMs - 1;
  return q;
}

void MsgQueueDestroy(MsgQueue* queue) {
  while (queue->head) {
    MsgConn* mc = queue->head;
    IQueueUnlink(mc);
    mc->queue = nullptr;
  }
  delete queue;
}

void MsgQueueFlush(MsgQueue* msgQ) {
  ASSERT(msgQ);
  if (!msgQ->head)
    return;
  msgQ->lastFlushMs = ExeTimeGetMs();
  while (MsgConn* mc = msgQ->head) {
    MsgConnFlush(mc);
    IQueueUnlink(mc);
  }
}

float MsgQueueGetSecondsUntilFlush(const MsgQueue* queue) {
  if (!queue->head)
    return std::numeric_limits<float>::infinity();
  const s32 ms = static_cast<s32>(queue->flushMs + queue->lastFlushMs - ExeTimeGetMs());
  return static_cast<float>(ms) * 0.001f;
}

void MsgQueueSetFlushMs(MsgQueue* queue, u32 flushMs) {
  queue->flushMs = flushMs;
}
