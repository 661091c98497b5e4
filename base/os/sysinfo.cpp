#include "base/os/sysinfo.h"

#include <cstring>
#include <string>

#include <unistd.h>

#include "base/os/critsect.h"
#include "base/os/exe/time.h"
#include "platform/sys/machine.h"
#include "platform/sys/sys.h"

namespace {

OsMsClockProc s_msClock = ExeTimeGetMs;
OsCounterProc s_counter = SysReadTimeStampCounter;

CritSect s_soundLock;
char s_soundDevice[24];
char s_soundDriver[16];
u32 s_soundVersion;

void IPut16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
}

void IPut32(u8* p, u32 v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<u8>(v >> (8 * i));
}

u16 IFeatureBits(const SysCpuId& id) {
  struct Bit {
    u32 word;  // 0 edx, 1 ecx, 2 extended edx
    u32 mask;
    u16 feature;
  };
  static const Bit BITS[] = {
      {0, 1u << 15, SYSINFO_CPU_CMOV}, {1, 1u << 7, SYSINFO_CPU_EST},
      {0, 1u << 28, SYSINFO_CPU_HTT},  {0, 1u << 23, SYSINFO_CPU_MMX},
      {0, 1u << 18, SYSINFO_CPU_PSN},  {0, 1u << 25, SYSINFO_CPU_SSE},
      {0, 1u << 26, SYSINFO_CPU_SSE2}, {1, 1u << 0, SYSINFO_CPU_SSE3},
      {0, 1u << 4, SYSINFO_CPU_TSC},
  };
  const u32 words[3] = {id.features, id.featuresEcx, id.extFeatures};
  u16 bits = 0;
  for (const Bit& bit : BITS) {
    if (words[bit.word] & bit.mask)
      bits |= bit.feature;
  }
  if (!std::memcmp(id.vendor, "AuthenticAMD", 12) && (id.extFeatures & (1u << 31)))
    bits |= SYSINFO_CPU_3DNOW;
  return bits;
}

// Counts time-stamp ticks over at least 100 ms of the millisecond clock.
u16 IMeasureMhz() {
  const u32 start = s_msClock();
  u32 begin;
  while ((begin = s_msClock()) == start) {
  }
  const u64 counterBegin = s_counter();
  u32 now;
  while (static_cast<s32>((now = s_msClock()) - begin) < 100) {
  }
  const u64 counterEnd = s_counter();
  const u64 elapsed = static_cast<u32>(now - begin);
  const u64 mhz = (counterEnd - counterBegin + elapsed * 100) / (elapsed * 1000);
  return static_cast<u16>(mhz > 0xFFFF ? 0xFFFF : mhz);
}

u16 IMegabytes(u64 bytes) {
  const u64 mb = (bytes + 512 * 1024) >> 20;
  return static_cast<u16>(mb > 0xFFFF ? 0xFFFF : mb);
}

}  // namespace

void OsSetSystemInfoClocks(OsMsClockProc msClock, OsCounterProc counter) {
  s_msClock = msClock ? msClock : ExeTimeGetMs;
  s_counter = counter ? counter : SysReadTimeStampCounter;
}

void OsGetSystemInfo(OsSystemInfo* info) {
  std::memset(info, 0, sizeof(*info));
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  info->processors = static_cast<u8>(processors > 255 ? 255 : processors < 1 ? 1 : processors);

  SysCpuId id;
  if (SysGetCpuId(&id)) {
    std::memcpy(info->cpuVendor, id.vendor, sizeof(info->cpuVendor));
    info->cpuSignature = static_cast<u16>(id.version & 0xFFF);
    info->cpuFeatures = IFeatureBits(id);
    if (info->cpuFeatures & SYSINFO_CPU_TSC)
      info->cpuMhz = IMeasureMhz();
  }

  unsigned major, minor;
  SysGetOsVersion(&major, &minor);
  info->osMajor = static_cast<u8>(major);
  info->osMinor = static_cast<u8>(minor);

  SysMemoryInfo memory;
  SysGetMemoryInfo(&memory);
  info->memoryMb = IMegabytes(memory.totalPhysical);

  // No way to ask for the kind of Internet connection here.
  info->state |= SYSINFO_STATE_INTERNET_UNKNOWN;
  const int dvd = SysGetDvdDriveState();
  if (dvd > 0)
    info->state |= SYSINFO_STATE_DVD;
  else if (dvd < 0)
    info->state |= SYSINFO_STATE_DVD_UNKNOWN;

  // The video adapter's identity and memory come from the graphics device
  // once it exists; the libraries whose versions give the level are absent.
  const u32 none[2] = {0, 0};
  info->directXLevel = OsDirectXLevel(none, none, none);

  CritSectScope lock(&s_soundLock);
  std::memcpy(info->soundDevice, s_soundDevice, sizeof(info->soundDevice));
  std::memcpy(info->soundDriver, s_soundDriver, sizeof(info->soundDriver));
  info->soundVersion = s_soundVersion;
}

void OsSysInfoWrite(const OsSystemInfo& info, u8 record[SYSINFO_BYTES]) {
  std::memset(record, 0, SYSINFO_BYTES);
  record[SYSINFO_OFS_VERSION] = SYSINFO_VERSION;
  IPut16(record + SYSINFO_OFS_SIZE, SYSINFO_BYTES);
  record[SYSINFO_OFS_PROCESSORS] = info.processors;
  IPut16(record + SYSINFO_OFS_CPU_FEATURES, info.cpuFeatures);
  IPut16(record + SYSINFO_OFS_CPU_MHZ, info.cpuMhz);
  IPut16(record + SYSINFO_OFS_CPU_SIGNATURE, info.cpuSignature);
  std::memcpy(record + SYSINFO_OFS_CPU_VENDOR, info.cpuVendor, 12);
  record[SYSINFO_OFS_OS_MAJOR] = info.osMajor;
  record[SYSINFO_OFS_OS_MINOR] = info.osMinor;
  IPut16(record + SYSINFO_OFS_MEMORY_MB, info.memoryMb);
  IPut32(record + SYSINFO_OFS_STATE, info.state);
  IPut32(record + SYSINFO_OFS_VIDEO_DEVICE, info.videoDevice);
  IPut32(record + SYSINFO_OFS_VIDEO_DRIVER, info.videoDriver);
  IPut32(record + SYSINFO_OFS_VIDEO_VENDOR, info.videoVendor);
  IPut16(record + SYSINFO_OFS_VIDEO_MEMORY_MB, info.videoMemoryMb);
  IPut16(record + SYSINFO_OFS_DIRECTX, info.directXLevel);
  std::memcpy(record + SYSINFO_OFS_SOUND_DEVICE, info.soundDevice, 24);
  std::memcpy(record + SYSINFO_OFS_SOUND_DRIVER, info.soundDriver, 16);
  IPut32(record + SYSINFO_OFS_SOUND_VERSION, info.soundVersion);
  // The texts end within their fields.
  record[SYSINFO_OFS_SOUND_DEVICE + 23] = 0;
  record[SYSINFO_OFS_SOUND_DRIVER + 15] = 0;
}

void OsSetSoundDeviceInfo(const char* name, const char* driver, unsigned first, unsigned second,
                          unsigned third) {
  CritSectScope lock(&s_soundLock);
  std::memset(s_soundDevice, 0, sizeof(s_soundDevice));
  std::memset(s_soundDriver, 0, sizeof(s_soundDriver));
  std::strncpy(s_soundDevice, name, sizeof(s_soundDevice) - 1);
  std::strncpy(s_soundDriver, driver, sizeof(s_soundDriver) - 1);
  s_soundVersion = (third & 0xF) | (first << 4) | (second << 16);
}

int OsLanguageFromLocale(const char* locale) {
  // "ll_TT.codeset@modifier": the language and the territory.
  const std::string name(locale);
  const std::string language = name.substr(0, name.find_first_of("_.@"));
  std::string territory;
  const size_t underscore = name.find('_');
  if (underscore != std::string::npos)
    territory = name.substr(underscore + 1, name.find_first_of(".@", underscore) - underscore - 1);
  struct Map {
    const char* language;
    int program;
  };
  static const Map LANGUAGES[] = {{"ko", 1}, {"fr", 2}, {"de", 3}, {"it", 4}, {"es", 5}, {"ca", 5},
                                  {"eu", 5}, {"gl", 5}, {"ja", 8}, {"pl", 9}, {"ru", 10}};
  if (language == "zh")
    return (territory == "TW" || territory == "HK" || territory == "MO") ? 6 : 7;
  for (const Map& map : LANGUAGES) {
    if (language == map.language)
      return map.program;
  }
  return 0;
}

int OsGetDefaultLanguage() {
  return OsLanguageFromLocale(SysGetLocaleName().c_str());
}

int OsCodePageKind(unsigned codePage) {
  static const unsigned PAGES[] = {1252, 949, 950, 936, 932, 1250, 1251};
  for (unsigned i = 0; i < sizeof(PAGES) / sizeof(PAGES[0]); ++i) {
    if (PAGES[i] == codePage)
      return static_cast<int>(i) + 1;
  }
  return 0;
}

int OsGetCodePageKind() {
  return OsCodePageKind(SysGetCodePage());
}

int OsCountryKind(unsigned countryCode) {
  if (countryCode == 1 || countryCode == 2)
    return 0;
  return countryCode == 82 ? 1 : -1;
}

int OsGetCountryKind() {
  // The default country from the locale's territory.
  const std::string name = SysGetLocaleName();
  const size_t underscore = name.find('_');
  const std::string territory =
      underscore == std::string::npos ? "" : name.substr(underscore + 1, 2);
  const unsigned code = territory == "US" ? 1 : territory == "CA" ? 2 : territory == "KR" ? 82 : 0;
  return OsCountryKind(code);
}

void OsGetFileVersion(const char16_t* fileName, u32 version[2]) {
  // Files here carry no version blocks.
  version[0] = 0;
  version[1] = 0;
}

bool OsVersionAtLeast(const u32 version[2], unsigned major, unsigned minor, unsigned build,
                      unsigned revision) {
  if ((version[0] >> 16) != major)
    return false;
  const u64 have = (u64{version[0]} << 32) | version[1];
  const u64 want = (u64{major} << 48) | (u64{minor & 0xFFFF} << 32) | (u64{build & 0xFFFF} << 16) |
                   (revision & 0xFFFF);
  return have >= want;
}

u16 OsDirectXLevel(const u32 d3d9[2], const u32 d3d8[2], const u32 ddraw[2]) {
  if (d3d9[0] || d3d9[1])
    return 0x9020;
  if (OsVersionAtLeast(d3d8, 4, 8, 1, 901) || OsVersionAtLeast(d3d8, 5, 1, 2600, 901))
    return 0x8161;
  if (OsVersionAtLeast(d3d8, 4, 8, 1, 881) || OsVersionAtLeast(d3d8, 5, 1, 2600, 881))
    return 0x8120;
  if (OsVersionAtLeast(ddraw, 4, 8, 0, 400) || OsVersionAtLeast(ddraw, 5, 1, 2258, 400))
    return 0x8020;
  return 0;
}
