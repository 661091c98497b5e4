// libFuzzer target: blobs of any bytes for both locations and every stored
// version. The first byte picks the location (bit 0) and, unless bit 7 is
// set, the version written in front of the rest (bits 1 to 4: 0 to 15, so
// every converter, the current versions and newer ones are reached); with
// bit 7 the rest is the blob as it is. Decoding must read inside the buffer
// and raise no assertion.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/rtl/propctx.h"
#include "engine/frame/frame.h"
#include "game/param/param.h"
#include "game/pref/pref.h"

namespace {

// The store lives in a context of its own, current only during a run, so
// the program ends on the default context.
PropContext* Setup() {
  PropContext* context = PropContextCreate(PROP_FLAG_INTERACTIVE);
  PropContextSet(context);
  FrameInitialize(1024, 768);
  ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
  PrefInitialize();
  PropContextSet(nullptr);
  return context;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PropContext* const s_context = Setup();
  if (!size)
    return 0;
  PropContextSet(s_context);
  const u32 location = (data[0] & 1) ? PREF_LOCATION_CHAR : PREF_LOCATION_ACCT;
  std::vector<u8> blob;
  if (!(data[0] & 0x80)) {
    const u32 version = (data[0] >> 1) & 0xF;
    blob.push_back(u8(version));
    blob.push_back(0);
  }
  blob.insert(blob.end(), data + 1, data + size);
  PrefDecodeBlob(location, u32(blob.size()), blob.empty() ? nullptr : blob.data());
  PropContextSet(nullptr);
  return 0;
}
