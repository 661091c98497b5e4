#include "engine/sound/sndeax.h"

#include <algorithm>
#include <cstring>

#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "base/services/profile.h"
#include "engine/sound/mapseam.h"
#include "engine/sound/sndinternal.h"
#include "engine/sound/sndmain.h"
#include "engine/sound/sndscript.h"
#include "engine/sound/sndsound.h"

static_assert(sizeof(SndEnvironment) == 92, "23 four-byte members");
static_assert(sizeof(SndSoundEnvironment) == 48, "12 four-byte members");

const SndEnvironment SND_ENV_MIN = {-10000, -10000, -10000, 0.0f,  0.1f,   0.1f, 0.1f, -10000,
                                    0.0f,   {-1, -1, -1},   0.075f, 0.0f, 0.04f, 0.0f, -10000,
                                    0.0f,   {-1, -1, -1},   0.0f,   -100.0f};
const SndEnvironment SND_ENV_MAX = {0,    0,         0,     10.0f, 20.1f, 2.0f, 2.0f, 1000,
                                    0.3f, {1, 1, 1}, 0.25f, 1.0f,  4.0f,  1.0f, 2000, 1.0f,
                                    {1, 1, 1},       1.0f,  0.0f};
const SndEnvironment SND_ENV_DEFAULT = {-1000, -100,        0,     0.0f,  1.49f, 0.83f, 1.0f,
                                        -2602, 0.007f,      {0, 0, 0},    0.25f, 0.0f,  0.25f,
                                        0.0f,  200,         0.011f,       {1, 0, 0},    0.0f,
                                        -5.0f};
const SndSoundEnvironment SND_SOUND_ENV_MIN = {-10000, -10000, -10000, -10000, 0.0f, -10000,
                                               1.5f,   0.0f,   -10000, 0.0f,   -10000, 0.0f};
const SndSoundEnvironment SND_SOUND_ENV_MAX = {1000, 0, 1000, 0, 10.0f, 0, 1.5f, 1.0f, 0, 1.0f, 0,
                                               1.0f};
const SndSoundEnvironment SND_SOUND_ENV_DEFAULT = {0, 0, 0, 0, 0.0f, 0, 1.5f, 0.25f, 0, 0.25f, 0,
                                                   1.0f};

namespace {

constexpr u32 ENV_MEMBERS = 23;
constexpr u32 SOUND_ENV_MEMBERS = 12;
constexpr bool ENV_IS_INT[ENV_MEMBERS] = {true,  true,  true,  false, false, false, false, true,
                                          false, false, false, false, false, false, false, false,
                                          true,  false, false, false, false, false, false};
constexpr bool SOUND_ENV_IS_INT[SOUND_ENV_MEMBERS] = {true,  true, true,  true,  false, true,
                                                      false, false, true, false, true,  false};
constexpr u32 SOUND_ENV_UNLIMITED = 6;
constexpr float LISTENER_DROP = 120.0f;
constexpr float TEST_MIN_DISTANCE_SQUARED = 57600.0f;  // 240 units
constexpr float OCCLUSION_FAR_SQUARED = 35942400.0f;
constexpr u32 MAX_TESTS_PER_UPDATE = 3;

std::vector<SndEnvironment> s_environments;
SndEnvironment s_current = SND_ENV_DEFAULT;
SndTypeState s_occlusionLimit;
u32 s_testsThisUpdate = 0;

// Members are 4-byte slots of one kind each; these read and write them.
s32 GetInt(const void* record, u32 i) {
  s32 v;
  std::memcpy(&v, static_cast<const u8*>(record) + 4 * i, 4);
  return v;
}
float GetFloat(const void* record, u32 i) {
  float v;
  std::memcpy(&v, static_cast<const u8*>(record) + 4 * i, 4);
  return v;
}
void SetInt(void* record, u32 i, s32 v) {
  std::memcpy(static_cast<u8*>(record) + 4 * i, &v, 4);
}
void SetFloat(void* record, u32 i, float v) {
  std::memcpy(static_cast<u8*>(record) + 4 * i, &v, 4);
}

void Limit(void* record, const void* lo, const void* hi, const bool* isInt, u32 count,
           u32 unlimited) {
  for (u32 i = 0; i < count; ++i) {
    if (i == unlimited)
      continue;
    if (isInt[i])
      SetInt(record, i, std::clamp(GetInt(record, i), GetInt(lo, i), GetInt(hi, i)));
    else
      SetFloat(record, i, std::clamp(GetFloat(record, i), GetFloat(lo, i), GetFloat(hi, i)));
  }
}


}  // namespace

bool SndLoadEaxFile(const char16_t* name) {
  s_occlusionLimit.SetScale(1.0f, 0);
  s_occlusionLimit.Update();
  if (!name)
    return false;
  HProfile profile = ProfileCreate();
  if (!ProfileAddFile(profile, name)) {
    LogPrintf(2, u"Sound: Failed to load eax init file %s", SndFileRefName(name).c_str());
    HandleClose(profile);
    return false;
  }
  static const char16_t* const KEYS[] = {
      u"RoomEffect",      u"RoomEffectHF", u"RoomEffectLF",   u"RoomRolloffFactor",
      u"DecayTime",       u"DecayHFRatio", u"DecayLFRatio",   u"Reflections",
      u"ReflectionsDelay", u"ReflectionsPan", u"EchoTime",    u"EchoDepth",
      u"ModulationTime",  u"ModulationDepth", u"Reverb",      u"ReverbDelay",
      u"ReverbPan",       u"EnvironmentDiffusion", u"AirAbsorptionHF"};
  HProfSectionEnum sections = ProfileEnumSections(profile);
  while (const char16_t* section = ProfileSectionEnumNext(sections)) {
    if (!section[0])
      continue;  // the lines before the first section, which no environment is
    SndEnvironment env = SND_ENV_DEFAULT;
    u32 member = 0;
    for (const char16_t* key : KEYS) {
      const bool pan = !StrCmp(key, u"ReflectionsPan") || !StrCmp(key, u"ReverbPan");
      for (u32 index = 0; index < (pan ? 3u : 1u); ++index, ++member) {
        if (ENV_IS_INT[member])
          SetInt(&env, member, ProfileGetInt(profile, section, key, GetInt(&env, member), index));
        else
          SetFloat(&env, member,
                   ProfileGetFloat(profile, section, key, GetFloat(&env, member), index));
      }
    }
    s_environments.push_back(env);
  }
  HandleClose(sections);
  HandleClose(profile);
  return !s_environments.empty();
}

void SndEnvFree() {
  std::vector<SndEnvironment>().swap(s_environments);
}

void SndEnvReset() {
  s_current = SND_ENV_DEFAULT;
  s_current.roomEffect = -10000;
  s_current.roomEffectHF = 0;
  s_current.roomEffectLF = 0;
  SndGetDevice()->SetEnvironment(s_current);
}

void SndEnvUpdate() {
  if (s_environments.empty())
    return;
  const std::vector<CSoundImp*> sources = SndEnvSources(4);
  if (sources.empty())
    return;
  SndEnvironment result = SND_ENV_MIN;
  for (CSoundImp* sound : sources) {
    const s32 index = sound->m_context ? SndScriptGetEnvironmentIndex(sound->m_context) : -1;
    // The index comes from a script in the archive: one that names no
    // environment adds nothing.
    if (index < 0 || static_cast<u32>(index) >= s_environments.size()) {
      LogPrintfOnceAnsi(2, __FILE__, __LINE__, "Sound: script names environment %d of %u", index,
                        static_cast<u32>(s_environments.size()));
      continue;
    }
    const float w = SndMillibelsToVolume(sound->m_info.volume);
    const SndEnvironment& env = s_environments[static_cast<u32>(index)];
    for (u32 i = 0; i < ENV_MEMBERS; ++i) {
      if (ENV_IS_INT[i]) {
        const float d = static_cast<float>(GetInt(&env, i) - GetInt(&SND_ENV_MIN, i));
        SetInt(&result, i, GetInt(&result, i) + static_cast<s32>(w * d));
      } else {
        const float d = GetFloat(&env, i) - GetFloat(&SND_ENV_MIN, i);
        SetFloat(&result, i, GetFloat(&result, i) + w * d);
      }
    }
  }
  Limit(&result, &SND_ENV_MIN, &SND_ENV_MAX, ENV_IS_INT, ENV_MEMBERS, ENV_MEMBERS);
  if (std::memcmp(&result, &s_current, sizeof(result)) != 0) {
    s_current = result;
    if (SndGetEax())
      SndGetDevice()->SetEnvironment(s_current);
  }
}

void SndSoundEnvInit(SndSoundEnvironment* env) {
  *env = SND_SOUND_ENV_DEFAULT;
}

void SndEnvSetOcclusionLimit(float scale, u32 fadeMs) {
  s_occlusionLimit.SetScale(std::clamp(scale, 0.0f, 1.0f), fadeMs);
}

void SndEnvBeginFrame() {
  if (s_occlusionLimit.IsActive())
    s_occlusionLimit.Update();
  s_testsThisUpdate = 0;
}

void SndSoundEnvUpdate(const SndVec3& position, s32 effectsLevel, SndSoundEnvironment* record,
                       float* target, float* nextTestTime) {
  const bool eax = SndGetEax() != 0;
  record->room = record->roomHF = eax ? effectsLevel : SND_SOUND_ENV_MIN.room;
  const float current = SndMillibelsToVolume(record->occlusion);
  const bool first = *nextTestTime == 0.0f;
  const float now = SndGetNowSeconds();
  if (*nextTestTime < now) {
    const SndVec3* l = SndGetListenerPosition();
    const float from[3] = {l->x, l->y, l->z - LISTENER_DROP};
    const float to[3] = {position.x, position.y, position.z};
    const float dx = to[0] - from[0], dy = to[1] - from[1], dz = to[2] - from[2];
    const float d2 = dx * dx + dy * dy + dz * dz;
    if (SndMapIsCreated() && eax && d2 > TEST_MIN_DISTANCE_SQUARED && SndGetQuality() >= 3 &&
        (s_testsThisUpdate < MAX_TESTS_PER_UPDATE || first)) {
      float fraction = 1.0f;
      const bool blocked = SndMapIsLineOfSight(from, to, 0x1C, &fraction, 0) && fraction < 0.75f;
      *nextTestTime = now + static_cast<float>(1500 + RandomRange(0, 500)) / 1000.0f;
      ++s_testsThisUpdate;
      *target = blocked ? 0.4f - 0.2f * std::clamp(d2 / OCCLUSION_FAR_SQUARED, 0.0f, 1.0f) : 1.0f;
    } else {
      *target = 1.0f;
    }
  }
  float value;
  if (first) {
    value = *target;
  } else {
    const float step = 0.5f * SndGetElapsedSeconds();
    value = current < *target ? std::min(current + step, *target) : std::max(current - step, *target);
  }
  record->occlusion = std::min(SndVolumeToMillibels(std::clamp(value, 0.0f, 1.0f)),
                               s_occlusionLimit.GetLevel());
  Limit(record, &SND_SOUND_ENV_MIN, &SND_SOUND_ENV_MAX, SOUND_ENV_IS_INT, SOUND_ENV_MEMBERS,
        SOUND_ENV_UNLIMITED);
}

void SndSoundEnvCompute(CSoundImp* sound) {
  SndSoundEnvUpdate(sound->m_info.position, sound->m_category ? sound->m_category->effects : -10000,
                    &sound->environment, &sound->occlusionTarget, &sound->nextOcclusionTest);
}

const SndEnvironment& SndEnvCurrent() {
  return s_current;
}

u32 SndEnvCount() {
  return static_cast<u32>(s_environments.size());
}
