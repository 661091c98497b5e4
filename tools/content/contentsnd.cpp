// Sound sources: a small synthesis description mixed into 16-bit mono
// samples, then encoded to MP3 by the encoder program.
//
//   rate <hz>                             8000, 11025, 16000, 22050, 32000 or 44100
//   tempo <beats per minute>              for note lines (120 when absent)
//   tone <wave> <hz> <start s> <length s> <amplitude> [<decay per s>]
//   sweep <wave> <from hz> <to hz> <start s> <length s> <amplitude> [<decay per s>]
//   noise <start s> <length s> <amplitude> [<decay per s>]
//   note <wave> <note> <start beat> <beats> <amplitude>
//
// Waves: sine, square, saw, triangle. Notes: C4, F#3, Bb5 (A4 = 440 Hz).
// Every voice fades in and out over 5 ms so that it starts and ends without
// a click; the mix is clipped to the sample range.
//
// Bounds, so that a source cannot ask for hours of work: a sound ends by
// 120 s, and the lengths of all its voices add up to at most 1200 s. The
// rate comes before the first voice (frequencies are checked against it).
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/content/contentsrc.h"

extern char** environ;

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr float MAX_SECONDS = 120;
constexpr double MAX_VOICE_SECONDS = 1200;  // the sum of every voice's length

bool WaveOf(const std::string& word, u32* wave) {
  static const char* const NAMES[] = {"sine", "square", "saw", "triangle"};
  for (u32 i = 0; i < 4; ++i)
    if (word == NAMES[i]) {
      *wave = i;
      return true;
    }
  return false;
}

double Shape(u32 wave, double phase) {  // phase in cycles
  const double f = phase - std::floor(phase);
  switch (wave) {
    case 0: return std::sin(2 * PI * f);
    case 1: return f < 0.5 ? 1 : -1;
    case 2: return 2 * f - 1;
    default: return f < 0.5 ? 4 * f - 1 : 3 - 4 * f;
  }
}

// C4 = 261.63 Hz; false for anything else than a letter, an optional # or b
// and an octave 0..8.
bool NoteHz(const std::string& word, double* hz) {
  static const int SEMITONES[] = {9, 11, 0, 2, 4, 5, 7};  // A..G from C
  if (word.size() < 2 || word.size() > 3 || word[0] < 'A' || word[0] > 'G')
    return false;
  int semitone = SEMITONES[word[0] - 'A'];
  size_t i = 1;
  if (word.size() == 3) {
    if (word[1] == '#')
      ++semitone;
    else if (word[1] == 'b')
      --semitone;
    else
      return false;
    i = 2;
  }
  if (word[i] < '0' || word[i] > '8')
    return false;
  const int octave = word[i] - '0';
  const int fromA4 = (octave - 4) * 12 + semitone - 9;
  *hz = 440.0 * std::pow(2.0, fromA4 / 12.0);
  return true;
}

struct Voice {
  s32 wave;  // -1: noise
  double hz0, hz1, start, length, amp, decay;
};

}  // namespace

bool ContentSynthesize(const std::string& text, const std::string& name, ContentWave* wave,
                       std::string* error) {
  u32 rate = 22050;
  float tempo = 120;
  std::vector<Voice> voices;
  double voiceSeconds = 0;
  for (const ContentLine& line : ContentSplitLines(text)) {
    const std::string& op = line.words[0];
    const size_t args = line.words.size() - 1;
    auto fail = [&](const std::string& what) {
      *error = ContentErrorAt(name, line.number, what);
      return false;
    };
    float v[6] = {};
    auto floats = [&](size_t first, size_t count) {
      for (size_t i = 0; i < count; ++i)
        if (!ContentParseFloat(line.words[first + i], &v[i]))
          return false;
      return true;
    };
    // Times, lengths, amplitude and decay of a voice, in the order given.
    auto checkVoice = [&](const Voice& voice) {
      return voice.start >= 0 && voice.length > 0 && voice.start + voice.length <= MAX_SECONDS &&
             voice.amp >= 0 && voice.amp <= 1 && voice.decay >= 0;
    };
    // Every voice counts towards the bound on voice time.
    auto addVoice = [&](const Voice& voice) {
      voiceSeconds += voice.length;
      if (voiceSeconds > MAX_VOICE_SECONDS)
        return fail("the voices last more than 1200 s together");
      voices.push_back(voice);
      return true;
    };
    if (op == "rate") {
      if (!voices.empty())
        return fail("rate must come before the first voice");
      if (args != 1 || !ContentParseU32(line.words[1], 8000, 44100, &rate) ||
          (rate != 8000 && rate != 11025 && rate != 16000 && rate != 22050 && rate != 32000 &&
           rate != 44100))
        return fail("rate must be 8000, 11025, 16000, 22050, 32000 or 44100");
    } else if (op == "tempo") {
      if (args != 1 || !floats(1, 1) || v[0] < 10 || v[0] > 600)
        return fail("tempo needs beats per minute from 10 to 600");
      tempo = v[0];
    } else if (op == "tone" || op == "sweep") {
      const bool sweep = op == "sweep";
      const size_t need = sweep ? 6 : 5;
      u32 w = 0;
      if ((args != need && args != need + 1) || !WaveOf(line.words[1], &w) ||
          !floats(2, args - 1))
        return fail(sweep ? "sweep needs a wave, two frequencies, start, length, amplitude "
                            "[and decay]"
                          : "tone needs a wave, frequency, start, length, amplitude [and decay]");
      const size_t o = sweep ? 1 : 0;
      Voice voice{s32(w), v[0], v[o], v[o + 1], v[o + 2], v[o + 3], args > need ? v[o + 4] : 0};
      if (voice.hz0 <= 0 || voice.hz1 <= 0 || voice.hz0 > rate / 2.0 || voice.hz1 > rate / 2.0)
        return fail("frequencies must be above 0 and at most half the rate");
      if (!checkVoice(voice))
        return fail("bad time, length (the sound ends by 120 s), amplitude (0..1) or decay");
      if (!addVoice(voice))
        return false;
    } else if (op == "noise") {
      if ((args != 3 && args != 4) || !floats(1, args))
        return fail("noise needs start, length, amplitude [and decay]");
      Voice voice{-1, 0, 0, v[0], v[1], v[2], args == 4 ? v[3] : 0};
      if (!checkVoice(voice))
        return fail("bad time, length (the sound ends by 120 s), amplitude (0..1) or decay");
      if (!addVoice(voice))
        return false;
    } else if (op == "note") {
      u32 w = 0;
      double hz = 0;
      if (args != 5 || !WaveOf(line.words[1], &w) || !NoteHz(line.words[2], &hz) || !floats(3, 3))
        return fail("note needs a wave, a note (like C4 or F#3), start beat, beats and amplitude");
      const double beat = 60.0 / tempo;
      Voice voice{s32(w), hz, hz, v[0] * beat, v[1] * beat, v[2], 0};
      if (!checkVoice(voice))
        return fail("bad start, length (the sound ends by 120 s) or amplitude (0..1)");
      if (!addVoice(voice))
        return false;
    } else {
      return fail("unknown statement \"" + op + "\"");
    }
  }
  if (voices.empty()) {
    *error = ContentErrorAt(name, 0, "the sound has no voice");
    return false;
  }
  double end = 0;
  for (const Voice& voice : voices) end = std::max(end, voice.start + voice.length);
  std::vector<double> mix(size_t(std::ceil(end * rate)), 0.0);
  const double edge = 0.005;
  for (const Voice& voice : voices) {
    const size_t first = size_t(std::llround(voice.start * rate));
    const size_t count = size_t(std::llround(voice.length * rate));
    double phase = 0;
    u32 noise = 0x12345678u ^ u32(first);
    for (size_t i = 0; i < count && first + i < mix.size(); ++i) {
      const double t = double(i) / rate;
      double env = voice.amp * std::exp(-voice.decay * t);
      env *= std::min({1.0, t / edge, (voice.length - t) / edge});
      double s;
      if (voice.wave < 0) {
        noise = noise * 1664525u + 1013904223u;
        s = double(noise >> 8) / double(1u << 23) - 1.0;
      } else {
        s = Shape(u32(voice.wave), phase);
        const double hz = voice.hz0 + (voice.hz1 - voice.hz0) * (t / voice.length);
        phase += hz / rate;
      }
      mix[first + i] += env * s;
    }
  }
  wave->rate = rate;
  wave->samples.resize(mix.size());
  for (size_t i = 0; i < mix.size(); ++i)
    wave->samples[i] = s16(std::clamp(std::lround(mix[i] * 32767), -32768l, 32767l));
  return true;
}

namespace {

bool WriteWhole(const std::string& path, const void* data, size_t bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  const u8* p = static_cast<const u8*>(data);
  while (bytes) {
    const ssize_t put = write(fd, p, bytes);
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0) {
      close(fd);
      return false;
    }
    p += put;
    bytes -= size_t(put);
  }
  return close(fd) == 0;
}

bool ReadWhole(const std::string& path, std::vector<u8>* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f)
    return false;
  out->clear();
  u8 buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->insert(out->end(), buffer, buffer + got);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace

bool ContentEncodeMp3(const ContentWave& wave, const std::string& lame, u32 kbps,
                      std::vector<u8>* out, std::string* error) {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvcontent-XXXXXX";
  if (!mkdtemp(folder.data())) {
    *error = "cannot make a temporary folder: " + std::string(std::strerror(errno));
    return false;
  }
  const std::string in = folder + "/in.wav", mp3 = folder + "/out.mp3";
  // A plain 16-bit mono WAV file: the 44-byte header, then the samples.
  const u32 dataBytes = u32(wave.samples.size() * 2);
  std::vector<u8> file;
  auto put = [&](u32 v, u32 bytes) {
    for (u32 i = 0; i < bytes; ++i) file.push_back(u8(v >> (8 * i)));
  };
  file.insert(file.end(), {'R', 'I', 'F', 'F'});
  put(36 + dataBytes, 4);
  file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(wave.rate, 4);
  put(wave.rate * 2, 4);
  put(2, 2);
  put(16, 2);
  file.insert(file.end(), {'d', 'a', 't', 'a'});
  put(dataBytes, 4);
  for (s16 sample : wave.samples) put(u16(sample), 2);
  bool ok = WriteWhole(in, file.data(), file.size());
  if (!ok)
    *error = "cannot write " + in + ": " + std::strerror(errno);
  if (ok) {
    char rateText[16];
    std::snprintf(rateText, sizeof rateText, "%g", wave.rate / 1000.0);
    const std::string bitrate = std::to_string(kbps);
    // -t leaves out the informational first frame, so the file is frames
    // only; the output keeps the input's rate.
    const char* argv[] = {lame.c_str(), "--quiet", "-t", "-m", "m", "-b", bitrate.c_str(),
                          "--resample", rateText, in.c_str(), mp3.c_str(), nullptr};
    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, lame.c_str(), nullptr, nullptr, const_cast<char* const*>(argv), environ);
    int status = 0;
    if (spawned != 0) {
      ok = false;
      *error = "cannot run the MP3 encoder \"" + lame + "\": " + std::strerror(spawned);
    } else {
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ok = false;
        *error = "the MP3 encoder \"" + lame + "\" failed";
      } else if (!ReadWhole(mp3, out) || out->empty()) {
        ok = false;
        *error = "the MP3 encoder wrote nothing readable";
      }
    }
  }
  unlink(in.c_str());
  unlink(mp3.c_str());
  rmdir(folder.c_str());
  return ok;
}
