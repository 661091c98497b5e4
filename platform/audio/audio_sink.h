// Where the mixer's output goes. A clock sink receives the frames the mixer
// renders as the platform clock moves (WAV capture for tests, null); a
// pulling sink asks the mixer for frames from its own thread (SDL2 audio).
//
// The faces of this layer open their mixer on the sink chosen with
// AudioSetSink (the null sink until one is chosen).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CAudioMixer;

class IAudioSink {
 public:
  virtual ~IAudioSink() = default;
  // True when the sink asks for frames itself.
  virtual bool Pulls() const = 0;
  // A clock sink receives `frames` stereo frames (interleaved left, right).
  virtual void Write(const std::int16_t* samples, std::uint32_t frames) = 0;
  // A pulling sink starts and stops asking `mixer` for frames.
  virtual void Attach(CAudioMixer* mixer) { (void)mixer; }
  virtual void Detach() {}
};

// Drops every frame.
class CAudioNullSink final : public IAudioSink {
 public:
  bool Pulls() const override { return false; }
  void Write(const std::int16_t*, std::uint32_t) override {}
};

// Keeps every frame it receives; a test reads them back as samples or as a
// WAV file.
class CAudioCaptureSink final : public IAudioSink {
 public:
  bool Pulls() const override { return false; }
  void Write(const std::int16_t* samples, std::uint32_t frames) override;
  // Interleaved stereo samples received so far.
  std::vector<std::int16_t> Samples();
  std::uint64_t Frames();
  void Clear();
  // The frames received so far as a 44 100 Hz 16-bit stereo WAV file.
  std::vector<std::uint8_t> Wav();

 private:
  std::mutex m_lock;
  std::vector<std::int16_t> m_samples;
};

// Plays through the desktop's audio device with SDL2.
class CAudioSdlSink final : public IAudioSink {
 public:
  ~CAudioSdlSink() override;
  bool Pulls() const override { return true; }
  void Write(const std::int16_t*, std::uint32_t) override {}
  // Opens the default output device; false (and an explanation in
  // LastError) when there is none.
  bool Open();
  void Attach(CAudioMixer* mixer) override;
  void Detach() override;
  const std::string& LastError() const { return m_error; }

 private:
  static void Callback(void* user, std::uint8_t* stream, int bytes);
  std::uint32_t m_device = 0;
  CAudioMixer* m_mixer = nullptr;
  std::string m_error;
};

void AudioSetSink(IAudioSink* sink);  // null: the null sink
IAudioSink* AudioGetSink();
