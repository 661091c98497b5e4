// Fuzz target of the server side's receive path: the client's key record,
// then client messages. The first byte splits the input in two deliveries.
#include "net/msg/msgfuzz.h"
#include "net/msg/peer/msgpeer.h"

namespace {

void IWrite(void*, const u8*, u32) {}

int IHandle(void*, const void*) {
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 0x100000)
    return 0;
  MsgFuzzRegister();
  MsgPeer* peer = MsgPeerCreate(MSG_FUZZ_CHANNEL, IWrite, nullptr, IHandle, nullptr);
  const size_t split = data[0] % size;
  std::vector<u8> wire(data + 1, data + size);
  const size_t first = split < wire.size() ? split : wire.size();
  if (MsgPeerReceive(peer, wire.data(), u32(first)) == 1 && first < wire.size())
    MsgPeerReceive(peer, wire.data() + first, u32(wire.size() - first));
  MsgPeerDestroy(peer);
  return 0;
}
