// Fuzz target of the login-server message handlers: a login connection is
// made as the router makes it (no socket; the in-memory network for the
// rest of the client), the server's seed record and hello arrive, then the
// requests the first input byte selects are sent, and the rest of the input
// is what the server sends next, enciphered here as the server would, in
// two deliveries split at the second byte. Every four bytes {k, FF, FF, FF}
// (k < 16) in it become the id of the k-th request sent (modulo their
// number), so replies can find their requests. The connection is then lost,
// the account logged out and the client's posted events handled, so each
// input starts from the same state.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/rtl/bytes.h"
#include "base/rtl/propctx.h"
#include "engine/event/event_internal.h"
#include "engine/event/eventenv.h"
#include "engine/event/eventsimclock.h"
#include "net/cli/gcauthmsg.h"
#include "net/cli/gcinternal.h"
#include "net/cli/netcli.h"
#include "net/cli/netcli_fuzzkey.h"
#include "net/msg/msgcodec.h"
#include "net/msg/msgconn.h"
#include "platform/login/portal.h"
#include "platform/net/net.h"

namespace {

EventContext* s_context = nullptr;
u32 s_transCounter = 0;  // the client's request ids, followed here
u32 s_attemptId = 0;
u8 s_seed[GC_SEED_BYTES];
u8 s_seedRecord[MSGCONN_SEED_RECORD_BYTES];
u8 s_key[MSG_KEY_MATERIAL_BYTES];

void OnStart(const EventHeader&, const void*) {
  NetCliInitialize(6112);
}

// The client shut down at exit as the program does: the login library's
// worker must be ended before the process.
void Teardown() {
  PropContextSet(s_context->prop);
  NetCliShutdown();
  PropContextSet(nullptr);
}

bool Setup() {
  EventSetEnv(EventSimClock::Env());
  EventPumpResetForTests();
  NetUseMemoryNetwork(true);
  NetCliSetAuthServer(u"127.0.0.1");
  s_context = EventContextCreate(&OnStart, 0, nullptr, nullptr);
  if (!s_context)
    return false;
  EventPumpStep(s_context, EventSimClock::RealMs());
  NetCliFuzzMakeKey(s_seed, s_seedRecord, s_key);
  std::atexit(&Teardown);
  return true;
}

void Collect(void* ctx, const u8* data, u32 bytes) {
  auto* out = static_cast<std::vector<u8>*>(ctx);
  out->insert(out->end(), data, data + bytes);
}

const GcMsgDesc* RecvDesc(u32 id) {
  u32 count = 0;
  const GcMsgDesc* descs = GcAuthMsgRecvDescs(&count);
  for (u32 i = 0; i < count; ++i)
    if (descs[i].id == id)
      return &descs[i];
  return nullptr;
}

void Deliver(void** slot, const std::vector<u8>& bytes) {
  if (*slot && !bytes.empty())
    GcAuthOnConnEvent(GC_CONN_DATA, nullptr, static_cast<u32>(bytes.size()), bytes.data(), slot);
}

// Sends the requests of the mask; the number sent.
u32 QueueRequests(u8 mask) {
  const u8 id[16] = {1, 2, 3};
  const u8 zero[16] = {};
  u32 made = 0;
  if (mask & 0x01) {
    u8 notice[PORTAL_NOTICE_BYTES] = {};
    for (u32 i = 8; i < 24; ++i)
      notice[i] = static_cast<u8>(i);
    GcApiOnPortalNotify(2, 0, notice);
    ++made;
  }
  if (mask & 0x02) {
    NetCliCreateCharacter(u"Ayla", id, 3, "abc");
    ++made;
  }
  if (mask & 0x04) {
    NetCliRequestMapTransfer(mask & 0x80 ? 2 : 11, 7, 0, -3, u"Ayla", id, zero, 1);
    ++made;
  }
  if (mask & 0x08) {
    NetCliRequestDefaultMapTransfer();
    ++made;
  }
  if (mask & 0x10) {
    NetCliFriendAdd(u"Ayla", u"Brin", 2);
    ++made;
  }
  if (mask & 0x20) {
    NetCliQueryDistrictCounts(11, 7, 0);
    ++made;
  }
  if (mask & 0x40) {
    NetCliPlayCharacter(u"Ayla");
    ++made;
  }
  if (mask & 0x80) {
    NetCliRenameCharacter(u"Ayla", u"Cato");
    ++made;
  }
  return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_ready = Setup();
  if (!s_ready || size < 2 || size > 0x10000)
    return 0;
  PropContextSet(s_context->prop);

  GcConnectedRecord record{};
  record.protocol = GC_PROTOCOL_AUTH;
  record.attemptId = ++s_attemptId;
  std::memcpy(record.seed, s_seed, sizeof(s_seed));
  void* slot = nullptr;
  if (!GcAuthOnConnEvent(GC_CONN_CONNECTED, nullptr, sizeof(record), &record, &slot)) {
    PropContextSet(nullptr);
    return 0;
  }

  // The seed record in the clear, then the server's hello enciphered.
  MsgSendBuf server;
  std::vector<u8> wire(s_seedRecord, s_seedRecord + sizeof(s_seedRecord));
  MsgSendBufInit(&server, &Collect, &wire);
  MsgCipherInit(&server.cipher, MSG_KEY_MATERIAL_BYTES, s_key);
  const GcMsgDesc* helloDesc = RecvDesc(GCAUTH_RECV_HELLO);
  GcMsgHello hello{GCAUTH_RECV_HELLO, 0x1234, 7, 0, 0};
  MsgEncodeStruct(&server, helloDesc->cmds, helloDesc->count, GCAUTH_RECV_HELLO, &hello,
                  sizeof(hello));
  MsgSendBufFlush(&server);
  Deliver(&slot, wire);

  const u32 first = s_transCounter + 1;
  const u32 made = slot ? QueueRequests(data[0]) : 0;
  s_transCounter += made;

  std::vector<u8> stream(data + 2, data + size);
  for (size_t i = 0; made && i + 4 <= stream.size(); ++i) {
    if (stream[i] < 16 && stream[i + 1] == 0xFF && stream[i + 2] == 0xFF && stream[i + 3] == 0xFF) {
      BytePut32(&stream[i], first + stream[i] % made);
      i += 3;
    }
  }
  const size_t split = data[1] % (stream.size() + 1);
  for (const auto& [from, count] :
       {std::pair{size_t{0}, split}, std::pair{split, stream.size() - split}}) {
    wire.clear();
    MsgSendBufAppend(&server, stream.data() + from, static_cast<u32>(count));
    MsgSendBufFlush(&server);
    Deliver(&slot, wire);
  }

  if (slot) {
    GcAuthOnConnEvent(GC_CONN_DISCONNECTING, nullptr, 0, nullptr, &slot);
    GcAuthOnConnEvent(GC_CONN_DESTROYED, nullptr, 0, nullptr, &slot);
  }
  NetCliLogout();
  PropContextSet(nullptr);
  EventSimClock::us += 20000;
  EventPumpStep(s_context, EventSimClock::RealMs());
  return 0;
}
