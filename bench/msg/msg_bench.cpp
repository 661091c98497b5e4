// Message-layer throughput: encode plus encipher on the client, decipher plus
// decode on the server side, for a typical mix of small and large messages.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "net/msg/msgchannel.h"
#include "net/msg/msgcodec.h"
#include "net/msg/msgconn.h"
#include "net/msg/peer/msgpeer.h"

namespace {

constexpr u32 CHANNEL = 90;

// The mix: a movement-like message of dwords, a short chat line, an item
// list of a few entries, a small block.
const u32 MOVE[] = {1, 0x000, 0x003, 0x104, 0x204};
const u32 CHAT[] = {2, 0x404, 0x8017};  // up to 128 units
const u32 ITEMS[] = {3, 0x404, 0x100c, 0x404, 0x204, 0x0805};
const u32 BLOCK[] = {4, 0x4005};

struct Move {
  u32 id = 1, a = 7, b[3] = {1, 2, 3}, c = 1, d = 2;
};
struct Chat {
  u32 id = 2, channel = 3;
  char16_t text[128] = u"Meet at the harbour gate after the bell, bring the map.";
};
struct Items {
  u32 id = 3, owner = 99, count = 6;
  struct {
    u32 item, slot;
    u8 mods[8];
  } items[16] = {};
};
struct Block {
  u32 id = 4;
  u8 data[64] = {};
};

int Count(void* param, const void*) {
  ++*static_cast<u64*>(param);
  return 1;
}

int NotifyOk(void*, u32) {
  return 1;
}

struct Sink {
  std::vector<u8> bytes;
  static void Write(void* ctx, const u8* data, u32 n) {
    auto* v = &static_cast<Sink*>(ctx)->bytes;
    const size_t at = v->size();
    v->resize(at + n);
    std::memcpy(v->data() + at, data, n);
  }
};

struct Fixture {
  Fixture() {
    static bool registered = false;
    if (!registered) {
      static const MsgSendRow send[] = {{MOVE, 5}, {CHAT, 3}, {ITEMS, 6}, {BLOCK, 2}};
      MsgChannelRegister(CHANNEL, 0, send, 4, nullptr, 0);
      registered = true;
    }
    u8 seed[20] = {1, 2, 3};
    u32 blockBytes = 0;
    const u8* block = MsgGetKeyBlock(&blockBytes);
    mc = MsgConnCreate(nullptr, CHANNEL, NotifyOk, blockBytes, block, 20, seed);
    peer = MsgPeerCreate(CHANNEL, Sink::Write, &toClient, Count, &received);
    u8 shared[64], pub[64];
    u32 sharedBytes, pubBytes;
    MsgKeyExchange(blockBytes, block, 20, seed, shared, &sharedBytes, pub, &pubBytes);
    u8 record[66] = {MSGCONN_RECORD_KEY, static_cast<u8>(pubBytes + 2)};
    std::memcpy(record + 2, pub, pubBytes);
    MsgPeerReceive(peer, record, pubBytes + 2);
    MsgConnReceive(mc, toClient.bytes.data(), static_cast<u32>(toClient.bytes.size()), nullptr);
    mc->send.write = Sink::Write;
    mc->send.ctx = &toPeer;
  }
  ~Fixture() {
    MsgPeerDestroy(peer);
    MsgConnDestroy(mc, 0, 0);
  }
  MsgConn* mc;
  MsgPeer* peer;
  Sink toClient, toPeer;
  u64 received = 0;
};

void BM_EncodeDecodeMix(benchmark::State& state) {
  Fixture f;
  const Move move;
  const Chat chat;
  const Items items;
  const Block block;
  u64 messages = 0;
  u64 wireBytes = 0;
  for (auto _ : state) {
    for (int k = 0; k < 8; ++k) {
      MsgConnSend(f.mc, sizeof(move), &move);
      MsgConnSend(f.mc, sizeof(move), &move);
      MsgConnSend(f.mc, sizeof(chat), &chat);
      MsgConnSend(f.mc, sizeof(items), &items);
      MsgConnSend(f.mc, sizeof(block), &block);
    }
    MsgConnFlush(f.mc);
    MsgPeerReceive(f.peer, f.toPeer.bytes.data(), static_cast<u32>(f.toPeer.bytes.size()));
    messages += 40;
    wireBytes += f.toPeer.bytes.size();
    f.toPeer.bytes.clear();
  }
  if (f.received != messages)
    state.SkipWithError("messages lost");
  state.counters["msgs/s"] =
      benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(wireBytes) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodeDecodeMix);

}  // namespace

BENCHMARK_MAIN();
