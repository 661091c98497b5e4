#include "platform/audio/audio_sink.h"

#include <SDL.h>

#include <cstring>

#include "platform/audio/audio_mixer.h"

namespace {

CAudioNullSink s_nullSink;
IAudioSink* s_sink = &s_nullSink;

void PutU16(std::uint8_t* out, std::uint32_t v) {
  out[0] = static_cast<std::uint8_t>(v);
  out[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutU32(std::uint8_t* out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out + 2, v >> 16);
}

}  // namespace

void AudioSetSink(IAudioSink* sink) {
  s_sink = sink ? sink : &s_nullSink;
}

IAudioSink* AudioGetSink() {
  return s_sink;
}

void CAudioCaptureSink::Write(const std::int16_t* samples, std::uint32_t frames) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_samples.insert(m_samples.end(), samples, samples + 2 * static_cast<size_t>(frames));
}

std::vector<std::int16_t> CAudioCaptureSink::Samples() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_samples;
}

std::uint64_t CAudioCaptureSink::Frames() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_samples.size() / 2;
}

void CAudioCaptureSink::Clear() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_samples.clear();
}

std::vector<std::uint8_t> CAudioCaptureSink::Wav() {
  std::lock_guard<std::mutex> lock(m_lock);
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(m_samples.size() * 2);
  // The whole file is sized first and filled in place: the 44-byte header,
  // then the samples.
  std::vector<std::uint8_t> out(44 + static_cast<size_t>(dataBytes));
  std::uint8_t* p = out.data();
  std::memcpy(p, "RIFF", 4);
  PutU32(p + 4, 36 + dataBytes);
  std::memcpy(p + 8, "WAVEfmt ", 8);
  PutU32(p + 16, 16);
  PutU16(p + 20, 1);
  PutU16(p + 22, 2);
  PutU32(p + 24, AUDIO_OUTPUT_RATE);
  PutU32(p + 28, AUDIO_OUTPUT_RATE * 4);
  PutU16(p + 32, 4);
  PutU16(p + 34, 16);
  std::memcpy(p + 36, "data", 4);
  PutU32(p + 40, dataBytes);
  p += 44;
  for (std::int16_t s : m_samples) {
    PutU16(p, static_cast<std::uint16_t>(s));
    p += 2;
  }
  return out;
}

CAudioSdlSink::~CAudioSdlSink() {
  Detach();
  if (m_device) {
    SDL_CloseAudioDevice(m_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

bool CAudioSdlSink::Open() {
  if (m_device)
    return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    m_error = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = AUDIO_OUTPUT_RATE;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &CAudioSdlSink::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!m_device) {
    m_error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

void CAudioSdlSink::Attach(CAudioMixer* mixer) {
  if (!m_device)
    return;
  SDL_LockAudioDevice(m_device);
  m_mixer = mixer;
  SDL_UnlockAudioDevice(m_device);
  SDL_PauseAudioDevice(m_device, 0);
}

void CAudioSdlSink::Detach() {
  if (!m_device)
    return;
  SDL_LockAudioDevice(m_device);
  m_mixer = nullptr;
  SDL_UnlockAudioDevice(m_device);
  SDL_PauseAudioDevice(m_device, 1);
}

void CAudioSdlSink::Callback(void* user, std::uint8_t* stream, int bytes) {
  auto* self = static_cast<CAudioSdlSink*>(user);
  if (!self->m_mixer) {
    std::memset(stream, 0, static_cast<size_t>(bytes));
    return;
  }
  self->m_mixer->Render(reinterpret_cast<std::int16_t*>(stream),
                        static_cast<std::uint32_t>(bytes) / 4);
}
