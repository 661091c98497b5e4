// The music plug-in: generates a slow arpeggio over a chord chosen by the
// mood word of the start record, as 22 050 Hz mono 16-bit PCM, for a piece
// of 60 seconds. Plain C exports; calls may come from two threads, which the
// sound system serialises.

#include <cmath>
#include <cstdint>
#include <cstring>

#define MUSICGEN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr std::uint32_t RATE = 22050;
constexpr std::uint32_t PIECE_SAMPLES = RATE * 60;
constexpr std::uint32_t NOTE_SAMPLES = RATE / 4;

struct WaveFormat {  // the 18-byte PCM format record, unpacked
  std::uint16_t formatTag, channels;
  std::uint32_t samplesPerSec, avgBytesPerSec;
  std::uint16_t blockAlign, bitsPerSample, extraSize;
};

bool s_ready = false;
bool s_playing = false;
std::uint32_t s_sample = 0;
std::uint32_t s_mood = 0;

float NoteHz(std::uint32_t index) {
  static const int CHORDS[4][4] = {{0, 4, 7, 12}, {0, 3, 7, 10}, {0, 5, 9, 12}, {0, 4, 9, 11}};
  const int semitone = CHORDS[s_mood % 4][index % 4] + 12 * static_cast<int>((index / 8) % 2);
  return 220.0f * std::pow(2.0f, static_cast<float>(semitone) / 12.0f);
}

}  // namespace

MUSICGEN_EXPORT std::int32_t MusicGenInitialize() {
  s_ready = true;
  return 1;
}

MUSICGEN_EXPORT void MusicGenDestroy() {
  s_ready = false;
  s_playing = false;
}

MUSICGEN_EXPORT void MusicGenSetLogging(std::int32_t) {}

MUSICGEN_EXPORT std::int32_t MusicGenStart(const std::uint32_t* record) {
  if (!s_ready || !record)
    return 0;
  s_mood = record[1];
  s_sample = 0;
  s_playing = true;
  return 1;
}

MUSICGEN_EXPORT void MusicGenStop() {
  s_playing = false;
}

MUSICGEN_EXPORT std::int32_t MusicGenGetFormat(WaveFormat* format) {
  if (!format)
    return 0;
  std::memset(format, 0, sizeof(*format));
  format->formatTag = 1;
  format->channels = 1;
  format->samplesPerSec = RATE;
  format->avgBytesPerSec = RATE * 2;
  format->blockAlign = 2;
  format->bitsPerSample = 16;
  return 1;
}

MUSICGEN_EXPORT std::uint32_t MusicGenGetData(void* dst, std::uint32_t bytes) {
  if (!s_playing || !dst)
    return 0;
  auto* out = static_cast<std::int16_t*>(dst);
  std::uint32_t n = 0;
  for (; n < bytes / 2 && s_sample < PIECE_SAMPLES; ++n, ++s_sample) {
    const std::uint32_t note = s_sample / NOTE_SAMPLES;
    const float t = static_cast<float>(s_sample % NOTE_SAMPLES) / RATE;
    const float envelope = std::exp(-4.0f * t);
    const float phase = 2.0f * 3.14159265f * NoteHz(note) * static_cast<float>(s_sample) / RATE;
    out[n] = static_cast<std::int16_t>(8000.0f * envelope * std::sin(phase));
  }
  return n * 2;
}

MUSICGEN_EXPORT std::int32_t MusicGenGetVolume(std::uint32_t) {
  return -300;
}
