// A music plug-in for tests: silent PCM in pieces of at most 1000 bytes;
// TestPluginRequests tells the byte counts it was asked for.

#include <cstdint>
#include <cstring>
#include <vector>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::vector<std::uint32_t> s_requests;
}

EXPORT std::int32_t MusicGenInitialize() {
  return 1;
}
EXPORT void MusicGenDestroy() {}
EXPORT void MusicGenSetLogging(std::int32_t) {}
EXPORT std::int32_t MusicGenStart(const std::uint32_t*) {
  s_requests.clear();
  return 1;
}
EXPORT void MusicGenStop() {}
EXPORT std::int32_t MusicGenGetFormat(void* format) {
  const std::uint16_t head[2] = {1, 1};
  const std::uint32_t rates[2] = {22050, 44100};
  const std::uint16_t tail[3] = {2, 16, 0};
  std::memcpy(format, head, 4);
  std::memcpy(static_cast<char*>(format) + 4, rates, 8);
  std::memcpy(static_cast<char*>(format) + 12, tail, 6);
  return 1;
}
EXPORT std::uint32_t MusicGenGetData(void* dst, std::uint32_t bytes) {
  s_requests.push_back(bytes);
  const std::uint32_t n = bytes < 1000 ? bytes : 1000;
  std::memset(dst, 0, n);
  return n;
}
#ifndef TEST_PLUGIN_PARTIAL
EXPORT std::int32_t MusicGenGetVolume(std::uint32_t) {
  return 0;
}
#endif
EXPORT std::uint32_t TestPluginRequests(std::uint32_t* out, std::uint32_t most) {
  std::uint32_t n = 0;
  for (; n < most && n < s_requests.size(); ++n)
    out[n] = s_requests[n];
  return n;
}
