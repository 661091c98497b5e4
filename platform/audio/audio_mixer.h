// The software mixer behind both sound faces of the platform layer.
//
// Contract: a voice is a playable 16-bit PCM buffer (mono or stereo, any
// rate) with its own play cursor, volume, pan, frequency and 3-D settings;
// voices made by CreateVoice own fresh sample memory, voices made by
// ShareVoice play the same memory with state of their own. Voices and sample
// stores are reference counted (atomically); the last Release of a voice
// stops it. Every operation is thread-safe: the decode thread and the update
// thread may call it on the same voice at once.
//
// The output is always 44 100 Hz, 16-bit stereo. Where it goes is a sink:
// a pulling sink (the SDL2 audio stream) asks for frames itself; a clock
// sink (WAV capture, null) is fed by the mixer, which renders up to the
// platform clock (SysClockMs) before every operation, so under the simulated
// clock a test renders exact sample counts by advancing the clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class IAudioSink;

constexpr std::uint32_t AUDIO_OUTPUT_RATE = 44100;
constexpr std::int32_t AUDIO_MB_SILENT = -10000;

// The 18-byte little-endian PCM format record of the platform, unpacked.
struct AudioWaveFormat {
  std::uint16_t formatTag;  // 1: PCM
  std::uint16_t channels;   // 1 or 2
  std::uint32_t samplesPerSec;
  std::uint32_t avgBytesPerSec;
  std::uint16_t blockAlign;  // channels x 2
  std::uint16_t bitsPerSample;  // 16
  std::uint16_t extraSize;  // 0
};
bool AudioFormatIsValid(const AudioWaveFormat& format);
AudioWaveFormat AudioPcmFormat(std::uint16_t channels, std::uint32_t rate);

struct AudioVec3 {
  float x, y, z;
};

// Sample memory shared by a voice and its shared duplicates.
struct CAudioSamples {
  std::atomic<std::int32_t> refs{1};
  AudioWaveFormat format{};
  std::vector<std::uint8_t> bytes;
};

// 3-D settings of a voice: what the mixer renders with, and what the face
// set but has not committed yet.
struct AudioVoice3d {
  AudioVec3 position{0, 0, 0};
  float minDistance = 1.0f;
  float maxDistance = 1.0e9f;
};

class CAudioVoice {
 public:
  std::atomic<std::int32_t> refs{1};
  CAudioSamples* samples = nullptr;
  std::uint32_t id = 0;  // for the event record
  // Guarded by the mixer's lock.
  bool playing = false;
  bool looping = false;
  bool paused = false;
  bool muteAtMax = false;
  bool is3d = false;
  std::uint64_t cursor = 0;  // frames << 32 plus the fraction
  std::int32_t volumeMb = 0;
  std::int32_t panMb = 0;  // -10000 left .. 10000 right, hundredths of dB
  std::uint32_t frequency = 0;  // Hz; 0: the format's rate
  AudioVoice3d live;      // rendered
  AudioVoice3d deferred;  // set, waiting for a commit
  bool hasDeferred = false;
  CAudioVoice* nextPlaying = nullptr;
  bool inPlayingList = false;
};

// What the record of a test keeps about a voice.
enum AudioEventKind : std::uint32_t { AUDIO_EVENT_PLAY = 1, AUDIO_EVENT_END = 2, AUDIO_EVENT_STOP = 3 };
struct AudioEvent {
  std::uint64_t frame;  // output frames rendered before it
  AudioEventKind kind;
  std::uint32_t voiceId;
};

class CAudioMixer {
 public:
  // The mixer renders into `sink` (not owned; null: rendered frames are
  // dropped, as by the null sink).
  explicit CAudioMixer(IAudioSink* sink);
  ~CAudioMixer();
  CAudioMixer(const CAudioMixer&) = delete;
  CAudioMixer& operator=(const CAudioMixer&) = delete;

  // A voice over fresh zeroed sample memory of `bytes` bytes (whole frames).
  CAudioVoice* CreateVoice(const AudioWaveFormat& format, std::uint32_t bytes, bool is3d);
  // A voice over the memory of `samples` (one more reference on it).
  CAudioVoice* CreateVoiceOn(CAudioSamples* samples, bool is3d);
  // A second voice over the same memory, with the settings of `voice` but
  // stopped at position 0.
  CAudioVoice* ShareVoice(CAudioVoice* voice);
  void AddRef(CAudioVoice* voice);
  // Returns the references left; at 0 the voice is stopped and freed.
  std::int32_t Release(CAudioVoice* voice);
  static void AddRefSamples(CAudioSamples* samples);
  static std::int32_t ReleaseSamples(CAudioSamples* samples);

  // Write access to `bytes` bytes from `offset`, in one region or two when
  // the range wraps; false when the range is larger than the buffer. The
  // regions are the voice's sample memory itself, written outside the
  // mixer's lock: as on the platform, the caller writes only where the play
  // cursor will not read meanwhile (the part already played).
  bool Lock(CAudioVoice* voice, std::uint32_t offset, std::uint32_t bytes, void** region1,
            std::uint32_t* size1, void** region2, std::uint32_t* size2);
  void Play(CAudioVoice* voice, bool looping);
  void Stop(CAudioVoice* voice);
  void SetLooping(CAudioVoice* voice, bool looping);
  void SetPaused(CAudioVoice* voice, bool paused);
  bool IsPlaying(CAudioVoice* voice);
  std::uint32_t GetPosition(CAudioVoice* voice);  // bytes into the buffer
  void SetPosition(CAudioVoice* voice, std::uint32_t bytes);
  void SetVolume(CAudioVoice* voice, std::int32_t millibels);  // clamped to -10000..0
  void SetPan(CAudioVoice* voice, std::int32_t panMb);        // clamped to -10000..10000
  void SetFrequency(CAudioVoice* voice, std::uint32_t hz);    // 0: the format's rate
  // 3-D settings; `deferred` ones take effect at CommitDeferred.
  void Set3d(CAudioVoice* voice, const AudioVoice3d& settings, bool muteAtMax, bool deferred);
  void SetListener(const AudioVec3& position, const AudioVec3& front, const AudioVec3& top,
                   float rolloff, bool deferred);
  void CommitDeferred();
  std::int32_t VoiceVolume(CAudioVoice* voice);
  std::uint32_t VoiceFrequency(CAudioVoice* voice);
  std::int32_t VoicePan(CAudioVoice* voice);

  // Mixes `frames` stereo frames into `out` and advances every voice.
  void Render(std::int16_t* out, std::uint32_t frames);
  // With a clock sink: renders the frames due up to the platform clock.
  void CatchUp();
  std::uint64_t FramesRendered();
  std::uint32_t PlayingVoices();
  std::uint32_t LiveVoices();

  // The event record (off until enabled).
  void RecordEvents(bool on);
  std::vector<AudioEvent> TakeEvents();

 private:
  void CatchUpLocked();
  void RenderLocked(std::int16_t* out, std::uint32_t frames);
  void Unlink(CAudioVoice* voice);
  void Record(AudioEventKind kind, const CAudioVoice* voice);
  void Gains(const CAudioVoice* voice, float* left, float* right) const;

  std::recursive_mutex m_lock;
  IAudioSink* m_sink;
  CAudioVoice* m_playing = nullptr;
  std::uint32_t m_live = 0;
  std::uint32_t m_nextId = 1;
  std::uint64_t m_frames = 0;     // frames rendered
  std::uint64_t m_clockFrames = 0;  // frames due at the last catch-up
  std::uint32_t m_clockLast = 0;
  AudioVec3 m_listenerPos{0, 0, 0}, m_listenerFront{0, 1, 0}, m_listenerTop{0, 0, -1};
  float m_rolloff = 1.0f;
  AudioVec3 m_defPos{0, 0, 0}, m_defFront{0, 1, 0}, m_defTop{0, 0, -1};
  float m_defRolloff = 1.0f;
  bool m_listenerDeferred = false;
  bool m_recording = false;
  std::vector<AudioEvent> m_events;
  std::vector<std::int32_t> m_accum;
};
