// Millibel conversion, envelopes and the type fader.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "engine/sound/sndinternal.h"
#include "engine/sound/sndmain.h"
#include "engine/sound/sndtypes.h"

s32 SndVolumeToMillibels(float volume) {
  ASSERT(volume >= 0.0f);
  ASSERT(volume <= 1.0f);
  if (volume < 0.01f)
    return SND_MB_SILENT;
  const s32 result = static_cast<s32>(2000.0f * std::log10(volume));
  ASSERT(result <= 0);
  return result;
}

float SndMillibelsToVolume(s32 millibels) {
  return std::pow(10.0f, static_cast<float>(millibels) / 2000.0f);
}

template <typename T>
bool TSndEnvelope<T>::AddKey(T value, u32 time) {
  if (m_keys.empty()) {
    if (time > 0)
      m_keys.push_back({value, 0});
  } else if (time < m_keys.back().time) {
    return false;
  }
  m_keys.push_back({value, time});
  return true;
}

template <typename T>
T TSndEnvelope<T>::Evaluate(u32 advance) {
  ASSERT(m_keys.size());
  m_elapsed += advance;
  while (m_index + 1 < m_keys.size()) {
    const Key& cur = m_keys[m_index];
    const Key& next = m_keys[m_index + 1];
    if (m_elapsed < next.time) {
      const float f = static_cast<float>(m_elapsed - cur.time) /
                      static_cast<float>(next.time - cur.time);
      return static_cast<T>(static_cast<float>(cur.value) +
                            static_cast<float>(next.value - cur.value) * f);
    }
    ++m_index;
  }
  return m_keys[m_index].value;
}

template class TSndEnvelope<s32>;
template class TSndEnvelope<float>;

void SndTypeStateInit(SndTypeState* state) {
  *state = SndTypeState();
}

void SndTypeState::SetScale(float scale, u32 fadeMs) {
  startTime = SndGetNow();
  endTime = startTime + fadeMs;
  startScale = SndMillibelsToVolume(level);
  targetScale = scale;
  active = 1;
}

void SndTypeState::SetMaster(float volume) {
  master = volume;
  active = 1;
}

void SndTypeState::Update() {
  const u32 now = SndGetNow();
  if (now <= endTime && startTime < endTime) {
    u32 span = endTime - startTime;
    if (span < 2)
      span = 1;
    float s = startScale + (targetScale - startScale) * static_cast<float>(now - startTime) /
                               static_cast<float>(span);
    s = s < 0.0f ? 0.0f : s > 1.0f ? 1.0f : s;
    level = SndVolumeToMillibels(master * s);
  } else {
    level = SndVolumeToMillibels(targetScale * master);
    active = 0;
  }
}

std::u16string SndFileRefName(const char16_t* name) {
  CFileRefName ref;
  FileRefName(&ref, name);
  return ref.Get();
}

std::string SndDeviceReportTail(u32 voices3d, u32 voices2d, u32 eaxVersion, u32 devices) {
  static const char* const EAX_NAMES[] = {"None", "EAX 1", "EAX 2", "EAX 3", "EAX 4", "EAX 5"};
  char text[256];
  std::snprintf(text, sizeof(text),
                "3D channels  = %i\r\n2D channels  = %i\r\nEAX support  = %s\r\nDevice count = "
                "%i\r\n",
                static_cast<int>(voices3d), static_cast<int>(voices2d),
                EAX_NAMES[std::min<u32>(eaxVersion, 5)], static_cast<int>(devices));
  return text;
}
