#include "net/msg/msgcodec.h"

#include <cstdio>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "net/msg/msgchannel.h"

namespace {

constexpr u32 LOG_SEVERITY_WARNING = 2;
constexpr u32 DECIPHER_CHUNK_BYTES = 4096;

[[noreturn]] void IDefErr(u32 wireId) {
  char text[32];
  std::snprintf(text, sizeof(text), "MsgDefErr: %u", wireId & ~MSG_WIRE_ID_CLIENT);
  ErrorAssert(text, __FILE__, __LINE__);
}

inline void IAppendU16(MsgSendBuf* buf, u32 value) {
  const u8 bytes[2] = {static_cast<u8>(value), static_cast<u8>(value >> 8)};
  MsgSendBufAppend(buf, bytes, 2);
}

inline u32 IReadU32(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}

inline u32 IStrLen16(const u8* p) {
  u32 n = 0;
  for (;;) {
    u16 ch;
    std::memcpy(&ch, p + 2 * n, 2);
    if (!ch)
      return n;
    ++n;
  }
}

}  // namespace

void MsgSendBufInit(MsgSendBuf* buf, MsgWriteProc write, void* ctx) {
  buf->write = write;
  buf->ctx = ctx;
  buf->used = 0;
}

void MsgSendBufAppend(MsgSendBuf* buf, const void* data, u32 bytes) {
  const u8* src = static_cast<const u8*>(data);
  while (bytes) {
    u32 n = MSG_SEND_BUFFER_BYTES - buf->used;
    if (n > bytes)
      n = bytes;
    std::memcpy(buf->data + buf->used, src, n);
    buf->used += n;
    src += n;
    bytes -= n;
    if (buf->used == MSG_SEND_BUFFER_BYTES)
      MsgSendBufFlush(buf);
  }
}

void MsgSendBufFlush(MsgSendBuf* buf) {
  if (!buf->used)
    return;
  u8 out[MSG_SEND_BUFFER_BYTES];
  MsgCipherProcess(&buf->cipher, buf->used, buf->data, out);
  const u32 bytes = buf->used;
  buf->used = 0;
  buf->write(buf->ctx, out, bytes);
}

void MsgEncodeStruct(MsgSendBuf* buf, const u32* cmds, u32 count, u32 wireId, const void* msg,
                     u32 bytes) {
  const u8* base = static_cast<const u8*>(msg);
  const u8* end = base + bytes;
  const u8* p = base + 4;
  IAppendU16(buf, wireId);
  u32 pendingBytes = 0;
  u32 pendingMax = 0;
  const u32* cmd = cmds + 1;
  const u32* cmdEnd = cmds + count;
  const u32* itemStart = nullptr;
  const u8* itemPos = nullptr;
  u32 itemsLeft = 0;
  u32 itemsUnused = 0;
  while (cmd < cmdEnd) {
    if (p >= end)
      IDefErr(wireId);
    const u32 n = MSG_FIELD_COUNT_GET(*cmd);
    switch (MSG_FIELD_TYPE_GET(*cmd)) {
      case MSG_FIELD_DWORD:
      case MSG_FIELD_DWORD1:
        MsgSendBufAppend(buf, p, 4);
        p += 4;
        break;
      case MSG_FIELD_DWORD2:
        MsgSendBufAppend(buf, p, 8);
        p += 8;
        break;
      case MSG_FIELD_DWORD3:
        MsgSendBufAppend(buf, p, 12);
        p += 12;
        break;
      case MSG_FIELD_INT:
      case MSG_FIELD_INT_B:
        MsgSendBufAppend(buf, p, n);
        p += 4;
        break;
      case MSG_FIELD_DATA:
      case MSG_FIELD_DATA_B:
        MsgSendBufAppend(buf, p, n);
        p += n;
        break;
      case MSG_FIELD_COUNT: {
        const u32 varBytes = IReadU32(p);
        const u32 maxVarBytes = n;
        ASSERT(varBytes <= maxVarBytes);
        IAppendU16(buf, varBytes);
        p += 4;
        pendingBytes = varBytes << MSG_FIELD_INDEX_GET(*cmd);
        pendingMax = n << MSG_FIELD_INDEX_GET(*cmd);
        break;
      }
      case MSG_FIELD_VARDATA:
      case MSG_FIELD_VARDATA_B:
        MsgSendBufAppend(buf, p, pendingBytes);
        p += pendingMax;
        break;
      case MSG_FIELD_STRING: {
        const u32 strLen = IStrLen16(p) & 0xFFFF;
        ASSERT(strLen < MSG_FIELD_COUNT_GET(*cmd));
        IAppendU16(buf, strLen);
        MsgSendBufAppend(buf, p, strLen * 2);
        p += 2 * n;
        break;
      }
      case MSG_FIELD_STRUCT_ARRAY: {
        const u32 structCount = IReadU32(p);
        ASSERT(structCount <= MSG_FIELD_COUNT_GET(*cmd));
        const u8 countByte = static_cast<u8>(structCount);
        MsgSendBufAppend(buf, &countByte, 1);
        p += 4;
        if (!structCount) {
          p = end;
          cmd = cmdEnd;
          continue;
        }
        itemStart = cmd + 1;
        itemPos = p;
        itemsLeft = structCount - 1;
        itemsUnused = n - structCount;
        break;
      }
      default:
        ErrorAssert("No valid case for switch variable '*cmd'", __FILE__, __LINE__);
    }
    ++cmd;
    if (cmd == cmdEnd && itemStart) {
      const u32 itemBytes = static_cast<u32>(p - itemPos);
      if (itemsLeft) {
        --itemsLeft;
        cmd = itemStart;
        itemPos = p;
      } else {
        p += static_cast<size_t>(itemsUnused) * itemBytes;
      }
    }
  }
  if (p != end)
    IDefErr(wireId);
}

void MsgEncodeArgs(MsgSendBuf* buf, const u32* cmds, u32 count, u32 wireId,
                   const unsigned_ptr* words, u32 wordCount) {
  const unsigned_ptr* w = words + 1;
  const unsigned_ptr* end = words + wordCount;
  IAppendU16(buf, wireId);
  u32 pendingBytes = 0;
  const u32* cmd = cmds + 1;
  const u32* cmdEnd = cmds + count;
  const u32* itemStart = nullptr;
  u32 itemsLeft = 0;
  while (cmd < cmdEnd) {
    const u32 type = MSG_FIELD_TYPE_GET(*cmd);
    const u32 n = MSG_FIELD_COUNT_GET(*cmd);
    const u32 need = type == MSG_FIELD_DWORD2 ? 2 : type == MSG_FIELD_DWORD3 ? 3 : 1;
    if (end - w < static_cast<ptrdiff_t>(need))
      IDefErr(wireId);
    switch (type) {
      case MSG_FIELD_DWORD:
      case MSG_FIELD_DWORD1:
      case MSG_FIELD_DWORD2:
      case MSG_FIELD_DWORD3:
        for (u32 k = 0; k < need; ++k) {
          const u32 v = static_cast<u32>(w[k]);
          MsgSendBufAppend(buf, &v, 4);
        }
        break;
      case MSG_FIELD_INT:
      case MSG_FIELD_INT_B: {
        const u32 v = static_cast<u32>(*w);
        MsgSendBufAppend(buf, &v, n);
        break;
      }
      case MSG_FIELD_DATA:
      case MSG_FIELD_DATA_B:
        MsgSendBufAppend(buf, reinterpret_cast<const void*>(*w), n);
        break;
      case MSG_FIELD_COUNT: {
        const unsigned_ptr* msg = w;
        ASSERT(*msg <= MSG_FIELD_COUNT_GET(*cmd));
        IAppendU16(buf, static_cast<u32>(*w));
        pendingBytes = static_cast<u32>(*w) << MSG_FIELD_INDEX_GET(*cmd);
        break;
      }
      case MSG_FIELD_VARDATA:
      case MSG_FIELD_VARDATA_B:
        MsgSendBufAppend(buf, reinterpret_cast<const void*>(*w), pendingBytes);
        break;
      case MSG_FIELD_STRING: {
        const u8* str = reinterpret_cast<const u8*>(*w);
        const u32 strLen = IStrLen16(str) & 0xFFFF;
        ASSERT(strLen < MSG_FIELD_COUNT_GET(*cmd));
        IAppendU16(buf, strLen);
        MsgSendBufAppend(buf, str, strLen * 2);
        break;
      }
      case MSG_FIELD_STRUCT_ARRAY: {
        const unsigned_ptr structCount = *w;
        ASSERT(structCount <= MSG_FIELD_COUNT_GET(*cmd));
        const u8 countByte = static_cast<u8>(structCount);
        MsgSendBufAppend(buf, &countByte, 1);
        ++w;
        if (!structCount) {
          cmd = cmdEnd;
          continue;
        }
        itemStart = cmd + 1;
        itemsLeft = static_cast<u32>(structCount) - 1;
        ++cmd;
        continue;
      }
      default:
        ErrorAssert("No valid case for switch variable '*cmd'", __FILE__, __LINE__);
    }
    w += need;
    ++cmd;
    if (cmd == cmdEnd && itemStart && itemsLeft) {
      --itemsLeft;
      cmd = itemStart;
    }
  }
  if (w != end)
    IDefErr(wireId);
}

void MsgParserInit(MsgParser* parser, u8* structBuffer, u32 structBytes, const char* name) {
  std::memset(parser, 0, sizeof(*parser));
  parser->structBase = structBuffer;
  parser->structBytes = structBytes;
  parser->name = name;
}

namespace {

// Reads `bits` (8, 16 or 32) least-significant byte first; false when the
// input ran out, with the bytes taken kept for the next block.
inline bool IRead(MsgParser* p, u32 bits, u32* value) {
  while (p->bitCount < bits) {
    if (p->data == p->end)
      return false;
    p->bitBuf |= static_cast<u32>(*p->data++) << p->bitCount;
    p->bitCount += 8;
  }
  if (bits == 32) {
    *value = p->bitBuf;
    p->bitBuf = 0;
  } else {
    *value = p->bitBuf & ((1u << bits) - 1);
    p->bitBuf >>= bits;
  }
  p->bitCount -= bits;
  return true;
}

// Reads bytes into the struct while recvFieldOffset < recvFieldBytes.
inline bool IReadBytes(MsgParser* p) {
  while (p->recvFieldOffset < p->recvFieldBytes) {
    if (p->bitCount) {
      p->writePos[p->recvFieldOffset++] = static_cast<u8>(p->bitBuf);
      p->bitBuf >>= 8;
      p->bitCount -= 8;
      continue;
    }
    u32 n = static_cast<u32>(p->end - p->data);
    if (!n)
      return false;
    const u32 want = p->recvFieldBytes - p->recvFieldOffset;
    if (n > want)
      n = want;
    std::memcpy(p->writePos + p->recvFieldOffset, p->data, n);
    p->data += n;
    p->recvFieldOffset += n;
  }
  return true;
}

inline void IStore32(MsgParser* p, u32 value) {
  std::memcpy(p->writePos, &value, 4);
  p->writePos += 4;
}

int IFail(MsgParser* p, const char* reason, u32 value) {
  const u32 id = p->structBase ? IReadU32(p->structBase) : 0;
  LogPrintfAnsi(LOG_SEVERITY_WARNING, "%s: message %u rejected: %s (%u)",
                p->name ? p->name : "MsgConn", p->row ? id : value, reason, value);
  return 0;
}

// Decodes until the input is used up (1), or fails (0).
int IParse(MsgParser* p, CMsgParseHost* host, void* param) {
  while (p->data != p->end || p->bitCount) {
    if (!p->row) {
      u32 wireId;
      if (!IRead(p, 16, &wireId))
        return 1;
      const u32* cmds = nullptr;
      u32 count = 0;
      const void* row = nullptr;
      if (!host->Find(wireId, &cmds, &count, &row))
        return IFail(p, "unknown id", wireId);
      ASSERT(!p->recvFieldOffset);
      ASSERT(!p->recvFieldBytes);
      ASSERT(!p->recvFieldMaxBytes);
      ASSERT(!p->recvStructCount);
      p->row = row;
      p->cmds = cmds;
      p->cmdEnd = cmds + count;
      p->field = cmds + 1;
      p->itemStart = nullptr;
      p->writePos = p->structBase;
      IStore32(p, cmds[0]);
    }
    while (p->field < p->cmdEnd) {
      const u32 cmd = *p->field;
      const u32 n = MSG_FIELD_COUNT_GET(cmd);
      u32 v;
      switch (MSG_FIELD_TYPE_GET(cmd)) {
        case MSG_FIELD_DWORD:
          if (!IRead(p, 32, &v))
            return 1;
          IStore32(p, v);
          break;
        case MSG_FIELD_DWORD1:
        case MSG_FIELD_DWORD2:
        case MSG_FIELD_DWORD3:
          if (!p->recvFieldOffset)
            p->recvFieldOffset = MSG_FIELD_TYPE_GET(cmd);
          while (p->recvFieldOffset) {
            if (!IRead(p, 32, &v))
              return 1;
            IStore32(p, v);
            --p->recvFieldOffset;
          }
          break;
        case MSG_FIELD_INT:
        case MSG_FIELD_INT_B:
          if (!IRead(p, 8 * n, &v))
            return 1;
          IStore32(p, v);
          break;
        case MSG_FIELD_DATA:
        case MSG_FIELD_DATA_B:
          p->recvFieldBytes = n;
          if (!IReadBytes(p))
            return 1;
          p->writePos += n;
          p->recvFieldOffset = 0;
          p->recvFieldBytes = 0;
          break;
        case MSG_FIELD_COUNT:
          ASSERT(!p->recvFieldBytes);
          if (!IRead(p, 16, &v))
            return 1;
          if (v > n)
            return IFail(p, "element count above its maximum", v);
          IStore32(p, v);
          p->recvFieldBytes = v << MSG_FIELD_INDEX_GET(cmd);
          p->recvFieldMaxBytes = n << MSG_FIELD_INDEX_GET(cmd);
          break;
        case MSG_FIELD_VARDATA:
        case MSG_FIELD_VARDATA_B:
          if (!IReadBytes(p))
            return 1;
          p->writePos += p->recvFieldMaxBytes;
          p->recvFieldOffset = 0;
          p->recvFieldBytes = 0;
          p->recvFieldMaxBytes = 0;
          break;
        case MSG_FIELD_STRING:
          if (!p->recvFieldMaxBytes) {
            if (!IRead(p, 16, &v))
              return 1;
            if (v >= n)
              return IFail(p, "string without room for its terminator", v);
            p->recvFieldBytes = 2 * v;
            p->recvFieldMaxBytes = n << MSG_FIELD_INDEX_GET(cmd);
          }
          if (!IReadBytes(p))
            return 1;
          if (p->recvFieldOffset + sizeof(char16_t) > p->recvFieldMaxBytes)
            return IFail(p, "string without room for its terminator", p->recvFieldOffset);
          p->writePos[p->recvFieldOffset] = 0;
          p->writePos[p->recvFieldOffset + 1] = 0;
          p->writePos += p->recvFieldMaxBytes;
          p->recvFieldOffset = 0;
          p->recvFieldBytes = 0;
          p->recvFieldMaxBytes = 0;
          break;
        case MSG_FIELD_STRUCT_ARRAY:
          if (!IRead(p, 8, &v))
            return 1;
          if (v > n)
            return IFail(p, "item count above its maximum", v);
          IStore32(p, v);
          if (!v) {
            p->field = p->cmdEnd;
            continue;
          }
          p->recvStructCount = v - 1;
          p->itemStart = p->field + 1;
          break;
        default:
          ErrorAssert("No valid case for switch variable 'MsgField'", __FILE__, __LINE__);
      }
      ++p->field;
      if (p->field == p->cmdEnd && p->recvStructCount) {
        --p->recvStructCount;
        p->field = p->itemStart;
      }
    }
    const void* row = p->row;
    p->row = nullptr;
    p->cmds = nullptr;
    p->cmdEnd = nullptr;
    p->field = nullptr;
    p->itemStart = nullptr;
    if (!host->Dispatch(row, p->structBase, param))
      return IFail(p, "refused by its handler", IReadU32(p->structBase));
  }
  return 1;
}

}  // namespace

int MsgParserRun(MsgParser* parser, CMsgParseHost* host, const u8* data, const u8* end,
                 void* param) {
  parser->data = data;
  parser->end = end;
  const int result = IParse(parser, host, param);
  parser->data = nullptr;
  parser->end = nullptr;
  return result;
}

int MsgParserRunEnciphered(MsgParser* parser, MsgCipher* cipher, CMsgParseHost* host,
                           const u8* data, const u8* end, void* param) {
  u8 plain[DECIPHER_CHUNK_BYTES];
  while (data < end) {
    const u32 n = static_cast<u32>(end - data) < DECIPHER_CHUNK_BYTES ? static_cast<u32>(end - data)
                                                                      : DECIPHER_CHUNK_BYTES;
    MsgCipherProcess(cipher, n, data, plain);
    data += n;
    if (!MsgParserRun(parser, host, plain, plain + n, param))
      return 0;
  }
  return 1;
}
