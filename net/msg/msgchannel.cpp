#include "net/msg/msgchannel.h"

#include <algorithm>
#include <cstdlib>

#include "base/os/critsect.h"
#include "base/os/errdump/ederror.h"

namespace {

using wchar = char16_t;
using dword = u32;

// The lock and the list are built on first use, so registrations from static
// initialisers in any order find them ready. Neither is ever destroyed: the
// list is emptied by MsgChannelShutdown, which runs at exit.
CritSect& IChannelLock() {
  static CritSect* s_lock = new CritSect;
  return *s_lock;
}

std::vector<MsgChannel*>& IChannelList() {
  static std::vector<MsgChannel*>* s_channels = new std::vector<MsgChannel*>;
  return *s_channels;
}

struct IChannelExit {
  IChannelExit() { std::atexit(MsgChannelShutdown); }
} s_channelExit;

MsgChannel* IChannelFind(u32 channelId, unsigned_ptr key) {
  for (MsgChannel* channel : IChannelList())
    if (channel->channelId == channelId && channel->key == key)
      return channel;
  return nullptr;
}

void IChannelDrop(MsgChannel* channel) {
  if (--channel->m_refCount == 0)
    delete channel;
}

// Grows a table to hold every id of the rows, checks each row's description
// and copies it into its empty slot. Returns the largest struct size.
template <typename Row>
u32 ITableAdd(std::vector<Row>* table, const Row* msgs, u32 rows, u32 maxFieldBytes) {
  u32 maxId = 0;
  for (u32 i = 0; i < rows; ++i) {
    ASSERT(msgs[i].count);
    ASSERT(msgs[i].cmds);
    ASSERT(msgs[i].cmds[0] < MSG_MAX_ID);
    maxId = std::max(maxId, msgs[i].cmds[0]);
  }
  if (table->size() < maxId + 1)
    table->resize(maxId + 1, Row{});
  u32 maxBytes = 0;
  for (u32 i = 0; i < rows; ++i) {
    const Row* src = &msgs[i];
    Row* dst = &(*table)[src->cmds[0]];
    ASSERT(!dst->count);
    *dst = *src;
    const u32 bytes = MsgDescGetBytes(src->cmds, src->count, maxFieldBytes);
    ASSERT(bytes <= MSG_MAX_BUFFER_SIZE);
    maxBytes = std::max(maxBytes, bytes);
  }
  return maxBytes;
}

}  // namespace

MsgChannel::~MsgChannel() {
  ASSERT(!m_refCount);
}

u32 MsgChannelMaxFieldBytes(u32 channelId, unsigned_ptr key, bool sendTable) {
  // The side that receives large fields is the one facing the server: a
  // channel with a key is the server's view of a channel and swaps the rules.
  const bool limited = key ? !sendTable : sendTable;
  if (!limited)
    return MSG_FIELD_BYTES_LARGE;
  return (channelId & 0x80) ? MSG_FIELD_BYTES_LARGE : MSG_FIELD_BYTES_SMALL;
}

u32 MsgDescGetBytes(const u32* cmds, u32 count, u32 maxFieldBytes) {
  ASSERT(count);
  ASSERT(cmds);
  u32 size = sizeof(dword);
  u32 lastFieldMaxVarBytes = 0;
  u32 structCmdStartBytes = 0;
  u32 structMaxCount = 0;
  for (u32 i = 1; i < count; ++i) {
    const u32 type = MSG_FIELD_TYPE_GET(cmds[i]);
    const u32 cmdBytes = MSG_FIELD_COUNT_GET(cmds[i]);
    bool countField = false;
    switch (type) {
      case MSG_FIELD_DWORD:
      case MSG_FIELD_DWORD1:
        size += 4;
        break;
      case MSG_FIELD_DWORD2:
        size += 8;
        break;
      case MSG_FIELD_DWORD3:
        size += 12;
        break;
      case MSG_FIELD_INT:
      case MSG_FIELD_INT_B:
        ASSERT(cmdBytes && (cmdBytes <= maxFieldBytes));
        ASSERT(cmdBytes <= sizeof(dword));
        size += 4;
        break;
      case MSG_FIELD_DATA:
      case MSG_FIELD_DATA_B:
        ASSERT(cmdBytes && (cmdBytes <= maxFieldBytes));
        size += cmdBytes;
        break;
      case MSG_FIELD_COUNT: {
        ASSERT(!lastFieldMaxVarBytes);
        const u32 currFieldMaxVarBytes = cmdBytes << MSG_FIELD_INDEX_GET(cmds[i]);
        ASSERT(currFieldMaxVarBytes && (currFieldMaxVarBytes <= maxFieldBytes));
        size += 4;
        lastFieldMaxVarBytes = currFieldMaxVarBytes;
        countField = true;
        break;
      }
      case MSG_FIELD_VARDATA:
      case MSG_FIELD_VARDATA_B:
        ASSERT(lastFieldMaxVarBytes && (lastFieldMaxVarBytes <= maxFieldBytes));
        size += lastFieldMaxVarBytes;
        lastFieldMaxVarBytes = 0;
        break;
      case MSG_FIELD_STRING: {
        const u32 strChars = cmdBytes;
        ASSERT(strChars && (strChars <= maxFieldBytes / sizeof(wchar)));
        ASSERT(!(strChars & (sizeof(dword) / sizeof(wchar) - 1)));
        ASSERT(1 << MSG_FIELD_INDEX_GET(cmds[i]) == sizeof(wchar));
        size += strChars * 2;
        break;
      }
      case MSG_FIELD_STRUCT_ARRAY:
        ASSERT(!structCmdStartBytes);
        structMaxCount = cmdBytes;
        ASSERT(structMaxCount && (structMaxCount <= MSG_FIELD_MAX_STRUCT_COUNT));
        size += 4;
        structCmdStartBytes = size;
        break;
      default:
        ASSERTMSG(false, "No valid case for switch variable 'cmds[i]'");
    }
    if (!countField)
      ASSERT(!lastFieldMaxVarBytes);
  }
  ASSERT(!lastFieldMaxVarBytes);
  if (structCmdStartBytes) {
    const u32 structItemBytes = size - structCmdStartBytes;
    ASSERT(structItemBytes);
    size = structCmdStartBytes + structMaxCount * structItemBytes;
  }
  return size;
}

void MsgChannelRegister(u32 channelId, unsigned_ptr key, const MsgSendRow* sendRows, u32 sendCount,
                        const MsgRecvRow* recvRows, u32 recvCount) {
  CritSectScope lock(&IChannelLock());
  MsgChannel* channel = IChannelFind(channelId, key);
  if (!channel) {
    channel = new MsgChannel(channelId, key);
    IChannelList().push_back(channel);
  }
  ASSERT(channel->GetRefCount() == 1);
  if (sendCount)
    ITableAdd(&channel->m_sendMsgs, sendRows, sendCount,
              MsgChannelMaxFieldBytes(channelId, key, true));
  if (recvCount) {
    for (u32 i = 0; i < recvCount; ++i) {
      const MsgRecvRow* src = &recvRows[i];
      ASSERT(src->dispatch);
    }
    const u32 bytes = ITableAdd(&channel->m_recvMsgs, recvRows, recvCount,
                                MsgChannelMaxFieldBytes(channelId, key, false));
    channel->maxRecvBytes = std::max(channel->maxRecvBytes, bytes);
  }
}

void MsgChannelUnregister(u32 channelId, unsigned_ptr key) {
  CritSectScope lock(&IChannelLock());
  MsgChannel* channel = IChannelFind(channelId, key);
  if (!channel)
    return;
  auto& list = IChannelList();
  list.erase(std::find(list.begin(), list.end(), channel));
  IChannelDrop(channel);
}

MsgChannel* MsgChannelAcquire(u32 channelId, unsigned_ptr key, u32* maxRecvBytes) {
  CritSectScope lock(&IChannelLock());
  MsgChannel* channel = IChannelFind(channelId, key);
  if (!channel) {
    if (maxRecvBytes)
      *maxRecvBytes = 0;
    return nullptr;
  }
  ++channel->m_refCount;
  if (maxRecvBytes)
    *maxRecvBytes = channel->maxRecvBytes;
  return channel;
}

void MsgChannelRelease(MsgChannel* channel) {
  CritSectScope lock(&IChannelLock());
  IChannelDrop(channel);
}

const MsgSendRow* MsgChannelFindSendMsg(const MsgChannel* channel, u32 messageId) {
  if (messageId >= channel->m_sendMsgs.size())
    return nullptr;
  const MsgSendRow* row = &channel->m_sendMsgs[messageId];
  return row->count ? row : nullptr;
}

const MsgSendRow* MsgChannelGetSendMsg(const MsgChannel* channel, u32 messageId) {
  ASSERT(messageId < channel->m_sendMsgs.size());
  const MsgSendRow* sendMsg = &channel->m_sendMsgs[messageId];
  ASSERT(sendMsg->count);
  return sendMsg;
}

const MsgRecvRow* MsgChannelGetRecvMsg(const MsgChannel* channel, u32 messageId) {
  if (messageId >= channel->m_recvMsgs.size())
    return nullptr;
  const MsgRecvRow* row = &channel->m_recvMsgs[messageId];
  return row->count ? row : nullptr;
}

void MsgChannelShutdown() {
  CritSectScope lock(&IChannelLock());
  auto& list = IChannelList();
  while (!list.empty()) {
    MsgChannel* channel = list.back();
    list.pop_back();
    IChannelDrop(channel);
  }
  list.shrink_to_fit();
}
