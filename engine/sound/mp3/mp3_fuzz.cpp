// Fuzz target of opening and decoding a stream of arbitrary bytes. Every
// decoded frame consumes input, so more calls than input bytes is a hang.
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/sound/mp3/mp3api.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int s_started = Mp3Startup();
  (void)s_started;
  if (size > 0x7FFFFFFF)
    return 0;
  std::vector<u8> stream(data, data + size);
  auto mp = std::make_unique<Mp3Decoder>();
  Mp3WaveFormat format;
  if (!Mp3Open(mp.get(), stream.data(), s32(size), &format))
    return 0;
  std::vector<u8> pcm(1152 * 2 * 2);
  for (size_t calls = 0;; ++calls) {
    if (calls > size + 2)
      std::abort();
    u8* dst = pcm.data();
    u32 room = u32(pcm.size());
    if (Mp3Decode(mp.get(), &dst, &room) == MP3_DECODE_END)
      break;
  }
  return 0;
}
