// Helpers shared by the decoder's tests and benchmark: whole-stream decoding
// with this decoder and with libmpg123 as the reference.
#pragma once

#include <mpg123.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/sound/mp3/mp3api.h"

struct Mp3Pcm {
  int channels = 0;
  long rate = 0;
  std::vector<s16> samples;  // interleaved
};

// Decodes a whole stream with this decoder; false when it does not open.
inline bool Mp3DecodeAll(const std::vector<u8>& data, Mp3Pcm* pcm) {
  auto mp = std::make_unique<Mp3Decoder>();
  Mp3WaveFormat format{};
  pcm->samples.clear();
  if (!Mp3Open(mp.get(), data.data(), s32(data.size()), &format))
    return false;
  pcm->channels = format.channels;
  pcm->rate = long(format.samplesPerSec);
  u8 buffer[MP3_MAX_FRAME_BYTES];
  for (;;) {
    u8* dst = buffer;
    u32 free = sizeof(buffer);
    if (Mp3Decode(mp.get(), &dst, &free) != MP3_DECODE_OK)
      break;
    // Little-endian PCM, as the host keeps it.
    const size_t count = size_t(dst - buffer) / 2;
    const s16* first = reinterpret_cast<const s16*>(buffer);
    pcm->samples.insert(pcm->samples.end(), first, first + count);
  }
  return true;
}

// Decodes a whole stream with libmpg123, every frame included (no gapless
// trimming), as 16-bit PCM at the stream's own rate and channel count.
inline bool Mp3ReferenceDecodeAll(const std::vector<u8>& data, Mp3Pcm* pcm) {
#if MPG123_API_VERSION < 46
  mpg123_init();
#endif
  int err = 0;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (!mh)
    return false;
  mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  mpg123_format_none(mh);
  for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
    mpg123_format(mh, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  mpg123_open_feed(mh);
  pcm->samples.clear();
  std::vector<u8> out(1 << 16);
  size_t done = 0;
  int ret = mpg123_decode(mh, data.data(), data.size(), out.data(), out.size(), &done);
  for (;;) {
    if (ret == MPG123_NEW_FORMAT) {
      int encoding = 0;
      mpg123_getformat(mh, &pcm->rate, &pcm->channels, &encoding);
    }
    const s16* first = reinterpret_cast<const s16*>(out.data());
    pcm->samples.insert(pcm->samples.end(), first, first + done / 2);
    if (ret == MPG123_ERR || ret == MPG123_NEED_MORE)
      break;
    ret = mpg123_decode(mh, nullptr, 0, out.data(), out.size(), &done);
  }
  mpg123_delete(mh);
  return pcm->channels != 0;
}

// Signal-to-noise ratio of `test` against `reference` in dB over the common
// length (infinity when they are equal).
inline double Mp3Snr(const std::vector<s16>& reference, const std::vector<s16>& test) {
  const size_t n = reference.size() < test.size() ? reference.size() : test.size();
  double signal = 0.0, noise = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double d = double(reference[i]) - double(test[i]);
    signal += double(reference[i]) * double(reference[i]);
    noise += d * d;
  }
  if (noise == 0.0)
    return INFINITY;
  return 10.0 * std::log10(signal / noise);
}

inline std::vector<u8> Mp3ReadFile(const std::string& path) {
  std::vector<u8> data;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    u8 buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
      data.insert(data.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return data;
}
