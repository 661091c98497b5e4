// The encoder and the resumable decoder that message connections and their
// server-side peers share. The encoder writes plain bytes into a send buffer
// that is enciphered and handed to a writer when it fills or is flushed; the
// decoder turns deciphered bytes into message structs, keeping its place
// inside a field between blocks.
#pragma once

#include "base/rtl/types.h"
#include "net/msg/msgutil.h"

// One TCP segment of payload.
constexpr u32 MSG_SEND_BUFFER_BYTES = 1460;
// Wire ids of the client's messages carry this bit.
constexpr u32 MSG_WIRE_ID_CLIENT = 0x8000;

using MsgWriteProc = void (*)(void* ctx, const u8* data, u32 bytes);

struct MsgSendBuf {
  MsgCipher cipher;
  MsgWriteProc write;  // receives the enciphered bytes
  void* ctx;
  u32 used;
  u8 data[MSG_SEND_BUFFER_BYTES];
};

void MsgSendBufInit(MsgSendBuf* buf, MsgWriteProc write, void* ctx);
void MsgSendBufAppend(MsgSendBuf* buf, const void* data, u32 bytes);
// Enciphers the buffered bytes and writes them; nothing when empty.
void MsgSendBufFlush(MsgSendBuf* buf);

// Encodes a message struct of `bytes` bytes by its description.
void MsgEncodeStruct(MsgSendBuf* buf, const u32* cmds, u32 count, u32 wireId, const void* msg,
                     u32 bytes);
// Encodes a message from a list of words: values, or pointers to blocks and
// strings, in description order.
void MsgEncodeArgs(MsgSendBuf* buf, const u32* cmds, u32 count, u32 wireId,
                   const unsigned_ptr* words, u32 wordCount);

// What the decoder asks of its owner.
class CMsgParseHost {
 public:
  virtual ~CMsgParseHost() = default;
  // The description of a wire id; false for an id the owner does not know.
  virtual bool Find(u32 wireId, const u32** cmds, u32* count, const void** row) = 0;
  // Hands over a complete message; 0 fails the connection.
  virtual int Dispatch(const void* row, const void* msg, void* param) = 0;
};

struct MsgParser {
  const void* row;  // current message, null between messages
  const u32* cmds;  // its description
  const u32* cmdEnd;
  const u32* field;      // descriptor being decoded
  const u32* itemStart;  // first descriptor of a struct-array item
  u32 recvStructCount;   // items still to decode after the one in progress
  u32 recvFieldOffset;
  u32 recvFieldBytes;
  u32 recvFieldMaxBytes;
  u8* writePos;
  u8* structBase;  // the message struct buffer
  u32 structBytes;
  // Bit reader over the current deciphered block.
  const u8* data;
  const u8* end;
  u32 bitBuf;
  u32 bitCount;
  const char* name;  // for the log
};

void MsgParserInit(MsgParser* parser, u8* structBuffer, u32 structBytes, const char* name);
// Decodes the bytes from data to end. 1 when they are used up (possibly
// inside a message), 0 on malformed input or a refusing dispatch; the reason
// is logged.
int MsgParserRun(MsgParser* parser, CMsgParseHost* host, const u8* data, const u8* end,
                 void* param);
// Deciphers enciphered bytes a stack buffer at a time and decodes them.
int MsgParserRunEnciphered(MsgParser* parser, MsgCipher* cipher, CMsgParseHost* host,
                           const u8* data, const u8* end, void* param);
