// Fuzz target of the file client's protocol: one server connection driven
// as the server table drives it, fed what a file server sends. The input is
// a run of actions, each a byte choosing it and its values:
// - a server packet: a sequence byte (the client's last request cycle, the
//   one before, or any), a type (the server's types or any), a length
//   (right, or any 16-bit value) and a body of that many input bytes (the
//   server info, a file header or file data are given their words, from the
//   input with values at the edges: 0, 1, the chunk and file-size limits);
// - raw bytes handed to the connection as they come;
// - the owner's calls: requests of 1..16 files, current or not, busy, the
//   mode, cancel, keep-alive, the file in progress forgotten;
// - time going by.
// A protocol fault ends the input, as the owner then drops the server.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "net/filecli/fcconn.h"
#include "net/filecli/fcwire.h"
#include "tools/testing/fuzzinput.h"

namespace {

constexpr u32 kEdges[] = {0,
                          1,
                          3,
                          4,
                          FC_CHUNK_MIN - 1,
                          FC_CHUNK_MIN,
                          FC_IN_PLACE_MAX - 4,
                          FC_IN_PLACE_MAX,
                          FC_IN_PLACE_MAX + 1,
                          FC_CHUNK_DEFAULT,
                          FC_CHUNK_MAX,
                          FC_CHUNK_MAX + 1,
                          FC_PACKET_MAX - 4,
                          FC_PACKET_MAX,
                          FC_FILE_SIZE_MAX,
                          FC_FILE_SIZE_MAX + 1,
                          0x7FFFFFFF,
                          0xFFFFFFFF};

u32 IValue(CFuzzInput& in) {
  const u8 pick = in.Byte();
  switch (pick % 4) {
    case 0:
      return kEdges[in.Byte() % std::size(kEdges)];
    case 1:
      return in.Byte();
    case 2:
      return 1 + pick / 4 % 8;  // the first file ids, which the requests ask for
    default:
      return in.Word();
  }
}

struct CHarness {
  std::vector<u8> sent;
  u8 lastSeq = FC_INITIAL_SEQ;
  bool known = true;
};

FcConnCallbacks ICallbacks(CHarness* h) {
  FcConnCallbacks cb;
  cb.user = h;
  cb.send = [](void* user, const void* data, u32 bytes) {
    auto* harness = static_cast<CHarness*>(user);
    if (bytes)
      harness->lastSeq = static_cast<const u8*>(data)[0];
    return true;
  };
  cb.onInfo = [](void*) {};
  cb.onFile = [](void* user, u32, u32, u32, std::vector<u8>*) {
    return static_cast<CHarness*>(user)->known;
  };
  cb.onCancelReply = [](void*, u32) {};
  return cb;
}

// A server packet built from the input.
std::vector<u8> IPacket(CFuzzInput& in, u8 lastSeq) {
  const u8 seqPick = in.Byte();
  const u8 seq = seqPick % 3 == 0   ? lastSeq
                 : seqPick % 3 == 1 ? static_cast<u8>(lastSeq + 1)
                                    : in.Byte();
  static constexpr u8 kTypes[] = {FC_TYPE_NOTICE,    FC_TYPE_SERVER_INFO,
                                  FC_TYPE_FILE_HEADER, FC_TYPE_FILE_DATA,
                                  FC_TYPE_KEEP_ALIVE_REPLY, FC_TYPE_CANCEL};
  const u8 typePick = in.Byte();
  const u8 type = typePick < 240 ? kTypes[typePick % std::size(kTypes)] : in.Byte();
  std::vector<u8> body;
  if (type == FC_TYPE_SERVER_INFO || type == FC_TYPE_FILE_HEADER || type == FC_TYPE_CANCEL) {
    const u32 words = type == FC_TYPE_SERVER_INFO ? FC_INFO_BYTES / 4 - 1
                      : type == FC_TYPE_FILE_HEADER ? 4
                                                    : 1;
    const u32 take = in.Byte() % 4 == 0 ? in.Byte() % (words + 2) : words;
    for (u32 i = 0; i < take; ++i) {
      u8 b[4];
      BytePut32(b, IValue(in));
      body.insert(body.end(), b, b + 4);
    }
  } else {
    const u8 sizePick = in.Byte();
    u32 bytes = sizePick % 4 == 0   ? kEdges[in.Byte() % std::size(kEdges)] % (FC_PACKET_MAX + 8)
                : sizePick % 4 == 1 ? in.Byte()
                                    : u32(in.Byte()) | u32(in.Byte() & 0x7F) << 8;
    if (bytes > FC_PACKET_MAX)
      bytes = FC_PACKET_MAX;
    body.resize(bytes, u8(sizePick));
  }
  u32 length = FC_HEADER_BYTES + u32(body.size());
  if (in.Byte() % 8 == 0)
    length = u32(in.Byte()) | u32(in.Byte()) << 8;
  std::vector<u8> packet(FC_HEADER_BYTES);
  FcPutHeader(packet.data(), seq, type, length);
  packet.insert(packet.end(), body.begin(), body.end());
  return packet;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_hooked = [] {
    ErrorSetAssertHook([](const char*, const char*, unsigned) { std::abort(); });
    return true;
  }();
  (void)s_hooked;
  CFuzzInput in(data, size);
  CHarness harness;
  CFcConnection conn(ICallbacks(&harness));
  u32 now = 1000;
  conn.OnConnected(now);
  // What the socket layer holds until more arrives.
  std::vector<u8> pending;
  while (in.More()) {
    const u8 op = in.Byte();
    bool ok = true;
    auto feed = [&](const std::vector<u8>& bytes) {
      pending.insert(pending.end(), bytes.begin(), bytes.end());
      u32 consumed = 0;
      ok = conn.OnData(pending.data(), u32(pending.size()), &consumed, now);
      if (consumed > pending.size())
        std::abort();  // more used than was given
      pending.erase(pending.begin(), pending.begin() + consumed);
    };
    switch (op % 12) {
      case 0:
      case 1:
      case 2:
      case 3:
        feed(IPacket(in, harness.lastSeq));
        break;
      case 4: {
        std::vector<u8> raw(in.Byte());
        for (u8& b : raw)
          b = in.Byte();
        feed(raw);
        break;
      }
      case 5: {
        FcRequestEntry entries[FC_REQUEST_MAX];
        const u32 count = 1 + in.Byte() % FC_REQUEST_MAX;
        for (u32 i = 0; i < count; ++i)
          entries[i] = {IValue(in), in.Byte() & 1 ? IValue(in) : 0};
        conn.RequestFiles(entries, count, now);
        break;
      }
      case 6:
        conn.SetCurrent(in.Byte() & 1, now);
        break;
      case 7:
        conn.SetBusy(in.Byte() & 1, now);
        break;
      case 8:
        conn.SetMode(in.Byte() % FC_MODE_COUNT);
        break;
      case 9: {
        const u8 which = in.Byte();
        if (which & 1)
          conn.SendCancel();
        else if (which & 2)
          conn.SendKeepAlive(now);
        else
          conn.ForgetFile();
        break;
      }
      case 10:
        harness.known = !harness.known;
        break;
      default:
        now += 1 + IValue(in) % 60000;
        break;
    }
    u32 received = 0, expected = 0;
    u64 total = 0;
    conn.GetProgress(&received, &expected, &total);
    if (!ok)
      break;
  }
  return 0;
}
