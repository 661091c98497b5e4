// Fuzz target of the client connection's receive path. First byte even: the
// rest is fed as received, key-exchange records first. Odd: the key exchange
// completes with a fixed seed record and the rest is the deciphered stream,
// enciphered here as the server would. The second byte splits the input in
// two deliveries.
#include <cstring>
#include <vector>

#include "net/msg/msgconn.h"
#include "net/msg/msgfuzz.h"

namespace {

int INotify(void*, u32) {
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 0x100000)
    return 0;
  MsgFuzzRegister();
  const bool encrypted = data[0] & 1;
  const size_t split = data[1] % (size - 1);
  std::vector<u8> wire(data + 2, data + size);
  u8 seed[20];
  std::memset(seed, 1, sizeof(seed));
  u32 blockBytes = 0;
  const u8* block = MsgGetKeyBlock(&blockBytes);
  MsgConn* mc = MsgConnCreate(nullptr, MSG_FUZZ_CHANNEL, INotify, blockBytes, block, 20, seed);
  if (encrypted) {
    u8 record[MSGCONN_SEED_RECORD_BYTES] = {MSGCONN_RECORD_SEED, MSGCONN_SEED_RECORD_BYTES};
    for (u32 i = 2; i < sizeof(record); ++i)
      record[i] = u8(0xA0 + i);
    if (MsgConnReceive(mc, record, sizeof(record), nullptr) != 1) {
      MsgConnDestroy(mc, 0, 0);
      return 0;
    }
    MsgCipher server = mc->recvCipher;
    if (!wire.empty())
      MsgCipherProcess(&server, u32(wire.size()), wire.data(), wire.data());
  }
  const size_t first = split < wire.size() ? split : wire.size();
  if (MsgConnReceive(mc, wire.data(), u32(first), nullptr) == 1 && first < wire.size())
    MsgConnReceive(mc, wire.data() + first, u32(wire.size() - first), nullptr);
  MsgConnDestroy(mc, 0, 0);
  return 0;
}
