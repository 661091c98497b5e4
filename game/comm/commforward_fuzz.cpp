// Fuzz target of the chat row 261: the comm client's ring of typed texts
// and the server's answer naming the slot whose text goes on to the login
// server. The comm rows are registered on channel 0 and a game connection
// on it is made (no socket: what it sends is encoded and dropped), so typed
// texts go out through the encoder of row 98, and every 261 is encoded as
// the server encodes it and decoded by the connection. The forwarded text
// goes to the network client's own comm message (no login connection runs:
// it is built and dropped). The input is a run of actions, each a byte
// choosing it:
// - a typed text (empty, at the row's limit, past it, with control
//   characters, lone surrogates or any units) with its target agent;
// - a 261 naming a slot (every slot, 16, and values far past it);
// - the ring cleared or reset.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "engine/frame/frame.h"
#include "game/comm/commcli.h"
#include "net/gamemsg/commmsg.h"
#include "net/gamemsg/gamemsgfuzz.h"
#include "net/msg/msgchannel.h"
#include "net/msg/msgcodec.h"
#include "net/msg/msgconn.h"
#include "tools/testing/fuzzinput.h"

namespace {

std::u16string IText(CFuzzInput& in) {
  const u8 pick = in.Byte();
  switch (pick % 6) {
    case 0:
      return u"";
    case 1:
      return std::u16string(COMM_SEND_CHARS, u'W');
    case 2:
      return std::u16string(COMM_SEND_CHARS + 1 + in.Byte() * 4, u'L');
    case 3:
      return std::u16string(u"a\tb\nc\x0001\x0002\x0108\x0107");
    case 4:
      return std::u16string({char16_t(0xD800), u'x', char16_t(0xDFFF), char16_t(0xFFFF)});
    default: {
      std::u16string s(in.Byte(), u' ');
      for (char16_t& c : s) {
        c = char16_t(in.Byte() | in.Byte() << 8);
        if (!c)
          c = u'0';
      }
      return s;
    }
  }
}

u32 ISlot(CFuzzInput& in) {
  const u8 pick = in.Byte();
  static constexpr u32 kFar[] = {COMMMSG_RING_SLOTS, COMMMSG_RING_SLOTS + 1, 0x7FFFFFFF,
                                 0x80000000, 0xFFFFFFFF};
  return pick < 200 ? pick % COMMMSG_RING_SLOTS : kFar[pick % std::size(kFar)];
}

MsgConn* s_conn = nullptr;
MsgSendBuf s_server{};
std::vector<u8> s_wire;

void ICollect(void*, const u8* data, u32 bytes) {
  s_wire.insert(s_wire.end(), data, data + bytes);
}

int INotify(void*, u32) {
  return 1;
}

// The game connection on channel 0, its key exchanged: what it sends is
// encoded, and what the server sends here is enciphered with its key.
void IConnect() {
  u8 seed[20];
  std::memset(seed, 1, sizeof(seed));
  u32 blockBytes = 0;
  const u8* block = MsgGetKeyBlock(&blockBytes);
  s_conn = MsgConnCreate(nullptr, GAMEMSG_CHANNEL, &INotify, blockBytes, block, 20, seed);
  u8 record[MSGCONN_SEED_RECORD_BYTES] = {MSGCONN_RECORD_SEED, MSGCONN_SEED_RECORD_BYTES};
  for (u32 i = 2; i < sizeof(record); ++i)
    record[i] = u8(0xA0 + i);
  if (MsgConnReceive(s_conn, record, sizeof(record), nullptr) != 1)
    std::abort();
  MsgSendBufInit(&s_server, &ICollect, nullptr);
  s_server.cipher = s_conn->recvCipher;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GameFuzzEnter([] {
    ErrorSetAssertHook([](const char*, const char*, unsigned) { std::abort(); });
    FrameInitialize(640, 480);
    CommCliInitialize();
    IConnect();
  });
  CommCliReset();
  const GameMsgRows rows = CommMsgRows();
  const GameMsgDesc* forward = nullptr;
  for (u32 i = 0; i < rows.recvCount; ++i)
    if (rows.recv[i].id == COMMMSG_FORWARD)
      forward = &rows.recv[i];
  CFuzzInput in(data, size);
  while (in.More()) {
    const u8 op = in.Byte();
    if (op < 96) {
      const std::u16string text = IText(in);
      CommCliSendChat(text.c_str(), in.Byte());
      CommCliGetSentText(op % COMM_RING_SLOTS);
    } else if (op < 224) {
      const GameMsgWord m{COMMMSG_FORWARD, ISlot(in)};
      s_wire.clear();
      MsgEncodeStruct(&s_server, forward->cmds, forward->count, COMMMSG_FORWARD, &m, sizeof(m));
      MsgSendBufFlush(&s_server);
      if (MsgConnReceive(s_conn, s_wire.data(), u32(s_wire.size()), nullptr) != 1)
        std::abort();  // the client dropped the game server over a slot number
    } else if (op < 240) {
      CommCliClear();
    } else {
      CommCliReset();
    }
  }
  MsgConnFlush(s_conn);
  GameFuzzLeave();
  return 0;
}
