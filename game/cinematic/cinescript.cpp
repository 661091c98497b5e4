#include "game/cinematic/cinescript.h"

#include <cmath>
#include <cstring>

#include "base/rtl/bytes.h"

namespace {

float IFloat(const u8* p) {
  const u32 bits = ByteGet32(p);
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

bool IFail(const char** reason, const char* text) {
  if (reason)
    *reason = text;
  return false;
}

}  // namespace

bool CineScriptRead(const void* data, u32 bytes, CineScript* out, const char** reason) {
  const u8* p = static_cast<const u8*>(data);
  if (!p || bytes < CINE_SCRIPT_HEADER_BYTES)
    return IFail(reason, "shorter than its header");
  if (ByteGet32(p) != CINE_SCRIPT_MAGIC)
    return IFail(reason, "not a QCS1 script");
  if (ByteGet16(p + 4) != CINE_SCRIPT_VERSION)
    return IFail(reason, "unknown version");
  const u32 keys = ByteGet32(p + 12);
  const u32 events = ByteGet32(p + 16);
  // Both counts are bounded by the size, so nothing is allocated for a
  // count the bytes do not hold.
  const u64 want = u64(CINE_SCRIPT_HEADER_BYTES) + u64(keys) * CINE_SCRIPT_KEY_BYTES +
                   u64(events) * CINE_SCRIPT_EVENT_BYTES;
  if (want != bytes)
    return IFail(reason, "size does not match its counts");
  if (keys == 0)
    return IFail(reason, "no camera key");

  CineScript script;
  script.flags = ByteGet16(p + 6);
  script.duration = ByteGet32(p + 8);
  script.keys.resize(keys);
  const u8* at = p + CINE_SCRIPT_HEADER_BYTES;
  for (u32 i = 0; i < keys; ++i, at += CINE_SCRIPT_KEY_BYTES) {
    CineKey& k = script.keys[i];
    k.time = ByteGet32(at);
    for (u32 c = 0; c < 3; ++c) {
      k.eye[c] = IFloat(at + 4 + 4 * c);
      k.look[c] = IFloat(at + 16 + 4 * c);
      if (!std::isfinite(k.eye[c]) || !std::isfinite(k.look[c]))
        return IFail(reason, "a camera point is not finite");
    }
    k.fov = IFloat(at + 28);
    k.flags = ByteGet32(at + 32);
    if (k.fov == 0.0f || !std::isfinite(k.fov))
      return IFail(reason, "a field of view is 0");
    if (i > 0 && k.time <= script.keys[i - 1].time)
      return IFail(reason, "key times not ascending");
    if (k.time > script.duration)
      return IFail(reason, "a key lies past the end");
  }
  script.events.resize(events);
  for (u32 i = 0; i < events; ++i, at += CINE_SCRIPT_EVENT_BYTES) {
    CineEvent& e = script.events[i];
    e.time = ByteGet32(at);
    e.type = ByteGet16(at + 4);
    for (u32 w = 0; w < 4; ++w)
      e.p[w] = ByteGet32(at + 8 + 4 * w);
    if (e.type < CINE_EVENT_SUBTITLE || e.type > CINE_EVENT_SEQUENCE || ByteGet16(at + 6))
      return IFail(reason, "unknown event type");
    if (i > 0 && e.time < script.events[i - 1].time)
      return IFail(reason, "event times not ascending");
    if (e.time > script.duration)
      return IFail(reason, "an event lies past the end");
  }
  *out = std::move(script);
  return true;
}
