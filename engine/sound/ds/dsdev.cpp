// The DirectSound-class device: hardware voices, 3-D through the listener
// and buffers' 3-D settings, reverb through property sets. Its messages call
// it DsDev and DsDevice.

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/sound/snddevice.h"
#include "engine/sound/sndinternal.h"
#include "engine/sound/sndmain.h"
#include "platform/audio/audio_ds.h"

namespace {

constexpr u32 MAX_VOICES_COUNTED = 256;

const AudioGuid ALGORITHM_B = AudioGuidFromText("C241333F-1C1B-11D2-94F5-00C04FC28ACA");
const AudioGuid ALGORITHM_A = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0};
const AudioGuid DEFAULT_PLAYBACK = AudioGuidFromText("DEF00000-9C6D-47ED-AAF1-4DDA8F2B5C03");
const AudioGuid EAX2_LISTENER = AudioGuidFromText("0306A6A8-B224-11D2-99E5-0000E8D8C722");
const AudioGuid EAX2_BUFFER = AudioGuidFromText("0306A6A7-B224-11D2-99E5-0000E8D8C722");
const AudioGuid EAX3_LISTENER = AudioGuidFromText("A8FA6882-B476-11D3-BDB9-00C0F02DDF87");
const AudioGuid EAX3_BUFFER = AudioGuidFromText("A8FA6881-B476-11D3-BDB9-00C0F02DDF87");

struct EaxQuery {
  const char* guid;
  u32 property;
};
struct EaxVersion {
  u32 version;
  std::vector<EaxQuery> sets;
};
const EaxVersion EAX_VERSIONS[] = {
    {5,
     {{"57E13437-B932-4AB2-B8BD-5266C1A887EE", 1},
      {"91F9590F-C388-407A-84B0-1BAE0EF71ABC", 0x10001},
      {"8F5F7ACA-9608-4965-8137-8213C7B9D9DE", 0x10001},
      {"3C0F5252-9834-46F0-A1D8-5B95C4A00A30", 0x10001},
      {"E2EB0EAA-E806-45E7-9F86-06C1571A6FA3", 0x10001},
      {"5EDF82F0-24A7-4F38-8E64-2F09CA05DEE1", 1}}},
    {4,
     {{"1D4870AD-0DEF-43C0-A40C-523632296342", 1},
      {"C4D79F1E-F1AC-436B-A81D-A738E7045469", 0x10001},
      {"08C00E96-74BE-4491-93AA-E8AD35A49117", 0x10001},
      {"1D433B88-F0F6-4637-919F-60E7E06B5EDD", 0x10001},
      {"EFFF08EA-C7D8-44AB-93AD-6DBD5F910064", 0x10001},
      {"1B86B823-22DF-4EAE-8B3C-1278CE544227", 1}}},
    {3, {{"A8FA6882-B476-11D3-BDB9-00C0F02DDF87", 1}, {"A8FA6881-B476-11D3-BDB9-00C0F02DDF87", 1}}},
    {2, {{"0306A6A8-B224-11D2-99E5-0000E8D8C722", 1}, {"0306A6A7-B224-11D2-99E5-0000E8D8C722", 1}}},
};

// A property payload written member by member (little-endian 4-byte slots).
class CPayload {
 public:
  CPayload& I(s32 v) { return Put(&v); }
  CPayload& U(u32 v) { return Put(&v); }
  CPayload& F(float v) { return Put(&v); }
  const std::vector<u8>& Bytes() const { return m_bytes; }

 private:
  CPayload& Put(const void* v) {
    const u8* p = static_cast<const u8*>(v);
    m_bytes.insert(m_bytes.end(), p, p + 4);
    return *this;
  }
  std::vector<u8> m_bytes;
};

CAudioDsBuffer* Buf(SndDeviceSound* sound) {
  return reinterpret_cast<CAudioDsBuffer*>(sound);
}
SndDeviceSound* Snd(CAudioDsBuffer* buffer) {
  return reinterpret_cast<SndDeviceSound*>(buffer);
}

class CDsDevice final : public SndDevice {
 public:
  // --- lifecycle -------------------------------------------------------------
  bool Initialize() override {
    try {
      return InitializeGuarded();
    } catch (const CAudioDsException&) {
      LogPrintfAnsi(2, "DirectSound initialization exception caught");
      ReleaseAll();
      return false;
    }
  }

  void Shutdown() override { ReleaseAll(); }

  // --- sounds ------------------------------------------------------------------
  void AddRefSound(SndDeviceSound* sound) override { Buf(sound)->AddRef(); }

  SndDeviceSound* CreateSound(u32 flags, const SndWaveFormat* format, u32 bytes,
                              const void* data) override {
    if (!m_ds)
      return nullptr;
    AudioWaveFormat wfx = ToAudio(*format);
    AudioDsBufferDesc desc{m_descSize, AUDIO_DSB_CTRLVOLUME, bytes, &wfx, {}};
    bool hardware = false;
    bool algorithmA = false;
    if (flags & SND_FLAG_STREAMING) {
      desc.flags |= AUDIO_DSB_GETCURRENTPOSITION2 | AUDIO_DSB_GLOBALFOCUS;
      if (SndGetHardwareMode() == 0) {
        desc.flags |= AUDIO_DSB_HARDWARE;
        hardware = true;
        algorithmA = true;
      } else {
        desc.flags |= AUDIO_DSB_SOFTWARE;
      }
    } else {
      desc.flags |= AUDIO_DSB_GLOBALFOCUS | AUDIO_DSB_SOFTWARE;
    }
    if (flags & SND_FLAG_FREQUENCY)
      desc.flags |= AUDIO_DSB_CTRLFREQUENCY;
    // Only mono buffers can be 3-D; a stereo sound asked for in 3-D plays in
    // 2-D (the sound drops its 3-D flags when it starts).
    if ((flags & SND_FLAG_3D) && m_listener && format->channels == 1) {
      desc.flags |= AUDIO_DSB_CTRL3D | AUDIO_DSB_MUTE3DATMAX;
      if (!hardware)
        algorithmA = SndGetQuality() >= 3;
      desc.algorithm3d = algorithmA ? ALGORITHM_A : ALGORITHM_B;
    } else if (flags & SND_FLAG_PAN) {
      desc.flags |= AUDIO_DSB_CTRLPAN;
    }
    CAudioDsBuffer* buffer = nullptr;
    const s32 hr = CreateBuffer(&desc, &buffer);
    if (hr != AUDIO_DS_OK) {
      if (hr == AUDIO_DS_ERR_NODRIVER)
        m_lost = true;
      LogPrintfAnsi(2, "DsDevice::CreateSound() failed %#x", static_cast<u32>(hr));
      return nullptr;
    }
    if (data) {
      void *p1 = nullptr, *p2 = nullptr;
      u32 s1 = 0, s2 = 0;
      const s32 lock = buffer->Lock(0, bytes, &p1, &s1, &p2, &s2, 0);
      if (lock != AUDIO_DS_OK) {
        LogPrintfAnsi(2, "DsDev::CreateSound() lock failed %#x", static_cast<u32>(lock));
        buffer->Release();
        return nullptr;
      }
      std::memcpy(p1, data, s1);
      const s32 unlock = buffer->Unlock(p1, s1, p2, s2);
      if (unlock != AUDIO_DS_OK)
        LogPrintfAnsi(0, "DsDev::CreateSound() unlock failed %#x", static_cast<u32>(unlock));
    }
    if (hardware)
      ++m_hardwareCount;
    return Snd(buffer);
  }

  SndDeviceSound* DuplicateSound(SndDeviceSound* sound) override {
    CAudioDsBuffer* old = Buf(sound);
    u32 caps = 0, size = 0;
    old->GetCaps(&caps, &size);
    const s32 mode = SndGetHardwareMode();
    const bool tryHardware = !(mode == 2 || (mode == 1 && !(caps & AUDIO_DSB_CTRL3D)) ||
                               m_hardwareCount >= m_maxHardwareDuplicates);
    if (tryHardware) {
      if (CAudioDsBuffer* copy = HardwareCopy(old, caps, size))
        return Snd(copy);
    }
    if (mode == 0)
      return nullptr;
    CAudioDsBuffer* dup = nullptr;
    const s32 hr = m_ds->DuplicateSoundBuffer(old, &dup);
    if (hr == AUDIO_DS_ERR_NODRIVER)
      m_lost = true;
    return hr == AUDIO_DS_OK ? Snd(dup) : nullptr;
  }

  void ReleaseSound(SndDeviceSound* sound) override {
    CAudioDsBuffer* b = Buf(sound);
    u32 caps = 0;
    b->GetCaps(&caps, nullptr);
    if (b->Release() == 0 && (caps & AUDIO_DSB_HARDWARE) && m_hardwareCount > 0)
      --m_hardwareCount;
  }

  void PlaySound(const SndInfo& info, const SndWaveFormat& format, SndDeviceSound* sound) override {
    CAudioDsBuffer* b = Buf(sound);
    SetVolume(sound, info.effectiveVolume);
    if (info.flags & SND_FLAG_PAN)
      b->SetPan(static_cast<s32>(info.pan * 10000.0f));
    if (info.flags & SND_FLAG_FREQUENCY)
      b->SetFrequency(static_cast<u32>(static_cast<float>(format.samplesPerSec) * info.frequencyScale));
    if (!m_lost && (info.flags & SND_FLAG_3D) && m_listener && b->Has3d()) {
      const float d = (info.flags & SND_FLAG_DISTANCE_SCALE) ? info.distanceScale : m_distanceScale;
      b->Set3dMinDistance(d * m_minDistance, true);
      b->Set3dMaxDistance(d * m_maxDistance, true);
      b->Set3dPosition(info.position.x, info.position.y, info.position.z, true);
    }
    const bool looping = (info.flags & SND_FLAG_DEVICE_LOOPING) != 0;
    if (b->Play(looping ? AUDIO_DS_PLAY_LOOPING : 0) == AUDIO_DS_ERR_NODRIVER)
      m_lost = true;
  }

  bool IsPlaying(SndDeviceSound* sound) override {
    u32 status = 0;
    const s32 hr = Buf(sound)->GetStatus(&status);
    if (hr == AUDIO_DS_ERR_NODRIVER) {
      m_lost = true;
      return false;
    }
    return hr == AUDIO_DS_OK && (status & AUDIO_DS_STATUS_PLAYING);
  }

  bool GetPlayPosition(SndDeviceSound* sound, u32* position) override {
    return Buf(sound)->GetCurrentPosition(position, nullptr) == AUDIO_DS_OK;
  }

  bool Lock(SndDeviceSound* sound, u32 offset, u32 bytes, void** region1, u32* size1,
            void** region2, u32* size2) override {
    CAudioDsBuffer* b = Buf(sound);
    s32 hr = b->Lock(offset, bytes, region1, size1, region2, size2, 0);
    if (hr == AUDIO_DS_ERR_BUFFERLOST) {
      b->Restore();
      hr = b->Lock(offset, bytes, region1, size1, region2, size2, 0);
    }
    return hr == AUDIO_DS_OK;
  }

  void Unlock(SndDeviceSound* sound, void* region1, u32 size1, void* region2, u32 size2) override {
    Buf(sound)->Unlock(region1, size1, region2, size2);
  }

  void EndLoop(SndDeviceSound* sound) override { Buf(sound)->Play(0); }

  void SetVolume(SndDeviceSound* sound, s32 millibels) override {
    ASSERT(millibels <= 0 && "volume <= DSBVOLUME_MAX");
    Buf(sound)->SetVolume(std::max(millibels, SND_MB_SILENT));
  }

  void SetFrequency(SndDeviceSound* sound, u32 rate) override { Buf(sound)->SetFrequency(rate); }

  void SetPan(SndDeviceSound* sound, float pan) override {
    Buf(sound)->SetPan(static_cast<s32>(pan * 10000.0f));
  }

  void SetSoundPosition(SndDeviceSound* sound, const SndVec3& p) override {
    if (m_listener && Buf(sound)->Has3d())
      Buf(sound)->Set3dPosition(p.x, p.y, p.z, true);
  }

  void UpdateListener(const SndVec3& position, const SndVec3& front) override {
    if (!m_listener)
      return;
    m_listener->SetPosition(position.x, position.y, position.z, true);
    m_listener->SetOrientation({front.x, front.y, front.z}, {0, 0, -1}, true);
    try {
      m_listener->CommitDeferredSettings();
    } catch (const CAudioDsException&) {
      if (++m_commitExceptions >= 2) {
        m_lost = true;
        LogPrintfAnsi(2,
                      "DsDevice::UpdateListener(): Unhandled exception in "
                      "CommitDeferredSettings().");
      }
    }
  }

  void SetEnvironment(const SndEnvironment& e) override {
    if (!m_listener || !m_props || !m_eaxInUse)
      return;
    CPayload p;
    AudioGuid set;
    if (m_eaxInUse == 2) {
      set = EAX2_LISTENER;
      p.I(e.roomEffect).I(e.roomEffectHF).F(e.roomRolloffFactor).F(e.decayTime)
          .F(e.decayHFRatio).I(e.reflections).F(e.reflectionsDelay).I(e.reverb)
          .F(e.reverbDelay).U(0).F(7.5f).F(e.environmentDiffusion).F(e.airAbsorptionHF)
          .U(0x20);
    } else {
      set = EAX3_LISTENER;
      p.U(0).F(7.5f).F(e.environmentDiffusion).I(e.roomEffect).I(e.roomEffectHF)
          .I(e.roomEffectLF).F(e.decayTime).F(e.decayHFRatio).F(e.decayLFRatio)
          .I(e.reflections).F(e.reflectionsDelay).F(e.reflectionsPan[0]).F(e.reflectionsPan[1])
          .F(e.reflectionsPan[2]).I(e.reverb).F(e.reverbDelay).F(e.reverbPan[0])
          .F(e.reverbPan[1]).F(e.reverbPan[2]).F(e.echoTime).F(e.echoDepth)
          .F(e.modulationTime).F(e.modulationDepth).F(e.airAbsorptionHF).F(5000.0f)
          .F(250.0f).F(e.roomRolloffFactor).U(0x20);
    }
    if (m_props->Set(set, 1, p.Bytes().data(), static_cast<u32>(p.Bytes().size())) !=
        AUDIO_DS_OK) {
      m_props->Release();
      m_props = nullptr;
      m_propBuffer->Release();
      m_propBuffer = nullptr;
      m_eaxInUse = 0;
    }
  }

  void SetSoundEnvironment(SndDeviceSound* sound, const SndSoundEnvironment& e) override {
    if (!sound || !m_eaxInUse)
      return;
    u32 caps = 0;
    Buf(sound)->GetCaps(&caps, nullptr);
    if (!(caps & AUDIO_DSB_HARDWARE) || !(caps & AUDIO_DSB_CTRL3D))
      return;
    CAudioDsPropertySet* props = Buf(sound)->QueryPropertySet();
    if (!props)
      return;
    CPayload p;
    AudioGuid set;
    if (m_eaxInUse == 2) {
      set = EAX2_BUFFER;
      p.I(e.direct).I(e.directHF).I(e.room).I(e.roomHF).F(e.roomRolloffFactor)
          .I(e.obstruction).F(e.obstructionLFRatio).I(e.occlusion).F(e.occlusionLFRatio)
          .F(0.5f).I(0).F(0.0f).U(7);
    } else {
      set = EAX3_BUFFER;
      p.I(e.direct).I(e.directHF).I(e.room).I(e.roomHF).I(e.obstruction)
          .F(e.obstructionLFRatio).I(e.occlusion).F(e.occlusionLFRatio).F(1.5f).F(1.0f)
          .I(e.exclusion).F(e.exclusionLFRatio).I(0).F(0.0f).F(0.0f).F(0.0f).F(1.0f).U(7);
    }
    props->Set(set, 1, p.Bytes().data(), static_cast<u32>(p.Bytes().size()));
    props->Release();
  }

  // --- settings and facts -------------------------------------------------------
  void Set3dParameters(float rolloff, float minDistance, float maxDistance,
                       float distanceScale) override {
    m_rolloff = rolloff;
    m_minDistance = minDistance;
    m_maxDistance = maxDistance;
    m_distanceScale = distanceScale;
    if (m_listener)
      m_listener->SetRolloffFactor(rolloff, false);
  }
  void SetMaxEaxVersion(u32 version) override { m_maxEax = version; }
  void SetOption(u32 value) override { m_maxHardwareDuplicates = value; }
  void SetOptimizeStereo(bool on) override { m_optimizeStereo = on; }
  bool IsLost() override { return m_lost; }
  void ClearLost() override { m_lost = false; }
  u32 GetHardwareSoundCount() override { return m_hardwareCount; }
  const char* GetName() override { return m_description.c_str(); }
  const char* GetVendor() override { return m_company.c_str(); }
  u32 GetEaxVersion() override { return m_eaxDetected; }
  u32 GetHardware2dVoices() override { return m_voices2d; }
  u32 GetHardware3dVoices() override { return m_voices3d; }
  u32 GetSpeakerMode() override { return m_speakerMode; }
  void Update() override {
    if (m_ds)
      m_ds->Mixer()->CatchUp();
  }

  u32 EaxInUse() const { return m_eaxInUse; }
  u32 DescriptorSize() const { return m_descSize; }

 private:
  static AudioWaveFormat ToAudio(const SndWaveFormat& f) {
    return {f.formatTag, f.channels, f.samplesPerSec, f.avgBytesPerSec,
            f.blockAlign, f.bitsPerSample, f.extraSize};
  }

  s32 CreateBuffer(AudioDsBufferDesc* desc, CAudioDsBuffer** out) {
    desc->size = m_descSize;
    s32 hr = m_ds->CreateSoundBuffer(*desc, out);
    if (hr != AUDIO_DS_OK && m_descSize != AUDIO_DS_DESC_SIZE_OLD) {
      desc->size = AUDIO_DS_DESC_SIZE_OLD;
      const s32 retry = m_ds->CreateSoundBuffer(*desc, out);
      if (retry == AUDIO_DS_OK) {
        m_descSize = AUDIO_DS_DESC_SIZE_OLD;
        hr = retry;
      }
    }
    return hr;
  }

  CAudioDsBuffer* HardwareCopy(CAudioDsBuffer* old, u32 caps, u32 size) {
    AudioWaveFormat wfx{};
    old->GetFormat(&wfx);
    AudioDsBufferDesc desc{m_descSize, (caps & ~AUDIO_DSB_SOFTWARE) | AUDIO_DSB_HARDWARE, size,
                           &wfx, ALGORITHM_A};
    CAudioDsBuffer* copy = nullptr;
    if (CreateBuffer(&desc, &copy) != AUDIO_DS_OK)
      return nullptr;
    void *n1 = nullptr, *n2 = nullptr, *o1 = nullptr, *o2 = nullptr;
    u32 ns1 = 0, ns2 = 0, os1 = 0, os2 = 0;
    s32 hr = copy->Lock(0, size, &n1, &ns1, &n2, &ns2, 0);
    if (hr != AUDIO_DS_OK) {
      LogPrintfAnsi(0, "DsDev::DsLock() failed %#x", static_cast<u32>(hr));
      copy->Release();
      return nullptr;
    }
    hr = old->Lock(0, size, &o1, &os1, &o2, &os2, 0);
    if (hr != AUDIO_DS_OK) {
      LogPrintfAnsi(0, "DsDev::DsLock() failed %#x", static_cast<u32>(hr));
      copy->Unlock(n1, ns1, n2, ns2);
      copy->Release();
      return nullptr;
    }
    std::memcpy(n1, o1, std::min(ns1, os1));
    if ((hr = copy->Unlock(n1, ns1, n2, ns2)) != AUDIO_DS_OK)
      LogPrintfAnsi(0, "DsUnlock failed %#x", static_cast<u32>(hr));
    if ((hr = old->Unlock(o1, os1, o2, os2)) != AUDIO_DS_OK)
      LogPrintfAnsi(0, "DsUnlock failed %#x", static_cast<u32>(hr));
    ++m_hardwareCount;
    return copy;
  }

  bool InitializeGuarded() {
    m_hardwareCount = 0;
    m_deviceCount = 0;
    if (!SndGetWindow())
      return false;
    if (!AudioDsLoadLibrary() || AudioDsCreate(&m_ds) != AUDIO_DS_OK)
      return false;
    m_descSize = AUDIO_DS_DESC_SIZE;
    u32 speakers = 0;
    m_ds->GetSpeakerConfig(&speakers);
    switch (speakers & 0xFF) {
      case 3:
        m_speakerMode = 1;
        break;
      case 5:
        m_speakerMode = 2;
        break;
      case 6:
        m_speakerMode = 3;
        break;
      case 7:
        m_speakerMode = 4;
        break;
      default:
        m_speakerMode = 0;
        break;
    }
    if (m_optimizeStereo)
      m_ds->SetSpeakerConfig(AUDIO_DS_SPEAKER_STEREO);
    bool priority = m_ds->SetCooperativeLevel(SndGetWindow(), AUDIO_DS_LEVEL_PRIORITY) == AUDIO_DS_OK;
    if (!priority)
      m_ds->SetCooperativeLevel(SndGetWindow(), AUDIO_DS_LEVEL_NORMAL);
    AudioDsBufferDesc primary{m_descSize, AUDIO_DSB_PRIMARY | AUDIO_DSB_CTRL3D, 0, nullptr, {}};
    if (CreateBuffer(&primary, &m_primary) != AUDIO_DS_OK) {
      primary.flags = AUDIO_DSB_PRIMARY;
      if (CreateBuffer(&primary, &m_primary) != AUDIO_DS_OK) {
        ReleaseAll();
        return false;
      }
    }
    m_listener = m_primary->Listener();
    if (m_listener) {
      m_listener->SetDistanceFactor(SND_METRES_PER_UNIT, true);
      m_listener->SetRolloffFactor(m_rolloff, true);
    }
    if (priority) {
      AudioWaveFormat out{1, 2, 44100, 176400, 4, 16, 0};
      m_primary->SetFormat(out);
    }
    m_primary->Play(AUDIO_DS_PLAY_LOOPING);
    CountVoices();
    MakePropertySet();
    DetectEax();
    if (!m_reportMade) {
      MakeReport();
      m_reportMade = true;
    }
    m_eaxInUse = std::min({m_eaxDetected, m_maxEax, 3u});
    return true;
  }

  void CountVoices() {
    const AudioWaveFormat mono{1, 1, 44100, 88200, 2, 16, 0};
    std::vector<CAudioDsBuffer*> made;
    u32 n3 = 0, n2 = 0;
    bool more3 = true, more2 = true;
    while (more3 || more2) {
      if (more3) {
        AudioDsBufferDesc d{m_descSize, 0x100B4, 16, &mono, ALGORITHM_B};
        CAudioDsBuffer* b = nullptr;
        if (CreateBuffer(&d, &b) == AUDIO_DS_OK) {
          made.push_back(b);
          more3 = ++n3 < MAX_VOICES_COUNTED;
        } else {
          more3 = false;
        }
      }
      if (more2) {
        AudioDsBufferDesc d{m_descSize, 0x100A4 | AUDIO_DSB_CTRLPAN, 16, &mono, {}};
        CAudioDsBuffer* b = nullptr;
        if (CreateBuffer(&d, &b) == AUDIO_DS_OK) {
          made.push_back(b);
          more2 = ++n2 < MAX_VOICES_COUNTED;
        } else {
          more2 = false;
        }
      }
    }
    for (CAudioDsBuffer* b : made)
      b->Release();
    m_voices3d = n3;
    m_voices2d = n2;
  }

  void MakePropertySet() {
    const AudioWaveFormat mono{1, 1, 44100, 88200, 2, 16, 0};
    AudioDsBufferDesc d{m_descSize, AUDIO_DSB_HARDWARE | AUDIO_DSB_CTRL3D, 16, &mono, ALGORITHM_B};
    if (CreateBuffer(&d, &m_propBuffer) != AUDIO_DS_OK) {
      m_propBuffer = nullptr;
      return;
    }
    m_props = m_propBuffer->QueryPropertySet();
    if (!m_props) {
      m_propBuffer->Release();
      m_propBuffer = nullptr;
    }
  }

  void DetectEax() {
    m_eaxDetected = 0;
    if (!m_ds || !m_props)
      return;
    for (const EaxVersion& v : EAX_VERSIONS) {
      if (v.version > m_maxEax)
        continue;
      bool all = true;
      for (const EaxQuery& q : v.sets) {
        u32 support = 0;
        if (m_props->QuerySupport(AudioGuidFromText(q.guid), q.property, &support) !=
                AUDIO_DS_OK ||
            (support & (AUDIO_DS_SUPPORT_GET | AUDIO_DS_SUPPORT_SET)) !=
                (AUDIO_DS_SUPPORT_GET | AUDIO_DS_SUPPORT_SET)) {
          all = false;
          break;
        }
      }
      if (all) {
        m_eaxDetected = v.version;
        return;
      }
    }
  }

  static bool EnumEntry(const AudioGuid* guid, const char* description, const char* module,
                        void* context) {
    auto* self = static_cast<CDsDevice*>(context);
    if (!guid || !description || !module)
      return true;
    ++self->m_deviceCount;
    AudioGuid def{};
    AudioDsGetDeviceId(DEFAULT_PLAYBACK, &def);
    if (*guid != def)
      return true;
    u32 ms = 0, ls = 0;
    std::string company;
    if (!AudioDsDriverVersion(std::string("/drivers/") + module, &ms, &ls, &company))
      return true;
    char line[512];
    std::snprintf(line, sizeof(line),
                  "Description  = %s\r\nModule       = %s\r\nVersion (MS) = 0x%08x\r\n"
                  "Version (LS) = 0x%08x\r\n",
                  description, module, ms, ls);
    self->m_report += line;
    self->m_description = std::string(description).substr(0, 47);
    if (!company.empty()) {
      std::snprintf(line, sizeof(line), "Company      = %s\r\n", company.c_str());
      self->m_report += line;
      self->m_company = company.substr(0, 47);
    }
    return true;
  }

  void MakeReport() {
    m_description = SND_DEVICE_UNKNOWN_NAME;
    m_company = SND_DEVICE_UNKNOWN_VENDOR;
    m_report.clear();
    if (AudioDsEnumerate(&CDsDevice::EnumEntry, this) != AUDIO_DS_OK)
      return;
    m_report += SndDeviceReportTail(m_voices3d, m_voices2d, m_eaxDetected, m_deviceCount);
    ErrorReportSection("DirectSound Device Info", m_report.c_str());
  }

  void ReleaseAll() {
    if (m_props)
      m_props->Release();
    if (m_propBuffer)
      m_propBuffer->Release();
    if (m_primary)
      m_primary->Release();
    if (m_ds)
      m_ds->Release();
    m_props = nullptr;
    m_propBuffer = nullptr;
    m_primary = nullptr;
    m_listener = nullptr;
    m_ds = nullptr;
  }

  CAudioDs* m_ds = nullptr;
  CAudioDsBuffer* m_primary = nullptr;
  CAudioDsListener* m_listener = nullptr;
  CAudioDsBuffer* m_propBuffer = nullptr;
  CAudioDsPropertySet* m_props = nullptr;
  u32 m_descSize = AUDIO_DS_DESC_SIZE;
  std::atomic<bool> m_lost{false};
  std::atomic<u32> m_hardwareCount{0};
  u32 m_voices2d = 0, m_voices3d = 0;
  u32 m_eaxDetected = 0, m_eaxInUse = 0;
  u32 m_speakerMode = 0;
  std::string m_description = SND_DEVICE_UNKNOWN_NAME, m_company = SND_DEVICE_UNKNOWN_VENDOR,
              m_report;
  bool m_reportMade = false;
  u32 m_deviceCount = 0;
  u32 m_commitExceptions = 0;
  u32 m_maxEax = 5;
  float m_minDistance = SND_DEVICE_DEFAULT_MIN_DISTANCE;
  float m_maxDistance = SND_DEVICE_DEFAULT_MAX_DISTANCE;
  float m_distanceScale = SND_DEVICE_DEFAULT_DISTANCE_SCALE;
  float m_rolloff = SND_DEVICE_DEFAULT_ROLLOFF;
  u32 m_maxHardwareDuplicates = 256;
  bool m_optimizeStereo = false;
};

CDsDevice s_ds;

}  // namespace

SndDevice* SndDsDevice() {
  return &s_ds;
}

u32 SndDsEaxInUse() {
  return s_ds.EaxInUse();
}

u32 SndDsDescriptorSize() {
  return s_ds.DescriptorSize();
}
