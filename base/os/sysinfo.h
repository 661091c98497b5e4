// The system-information record: the machine in 92 bytes, sent to the login
// server unchanged and partly printed in crash reports. Also the program's
// language, country kind and code-page kind from the user's settings.
#pragma once

#include "base/rtl/types.h"

constexpr unsigned SYSINFO_BYTES = 92;
constexpr u8 SYSINFO_VERSION = 3;

// Field offsets of the little-endian record.
enum ESysInfoOffset : unsigned {
  SYSINFO_OFS_VERSION = 0,
  SYSINFO_OFS_SIZE = 2,
  SYSINFO_OFS_PROCESSORS = 4,
  SYSINFO_OFS_CPU_FEATURES = 6,
  SYSINFO_OFS_CPU_MHZ = 8,
  SYSINFO_OFS_CPU_SIGNATURE = 10,
  SYSINFO_OFS_CPU_VENDOR = 12,
  SYSINFO_OFS_OS_MAJOR = 24,
  SYSINFO_OFS_OS_MINOR = 25,
  SYSINFO_OFS_MEMORY_MB = 26,
  SYSINFO_OFS_STATE = 28,
  SYSINFO_OFS_VIDEO_DEVICE = 32,
  SYSINFO_OFS_VIDEO_DRIVER = 36,
  SYSINFO_OFS_VIDEO_VENDOR = 40,
  SYSINFO_OFS_VIDEO_MEMORY_MB = 44,
  SYSINFO_OFS_DIRECTX = 46,
  SYSINFO_OFS_SOUND_DEVICE = 48,
  SYSINFO_OFS_SOUND_DRIVER = 72,
  SYSINFO_OFS_SOUND_VERSION = 88,
};

// Processor feature bits.
constexpr u16 SYSINFO_CPU_3DNOW = 0x1;
constexpr u16 SYSINFO_CPU_CMOV = 0x2;
constexpr u16 SYSINFO_CPU_EST = 0x4;
constexpr u16 SYSINFO_CPU_HTT = 0x8;
constexpr u16 SYSINFO_CPU_MMX = 0x10;
constexpr u16 SYSINFO_CPU_PSN = 0x20;
constexpr u16 SYSINFO_CPU_SSE = 0x40;
constexpr u16 SYSINFO_CPU_SSE2 = 0x80;
constexpr u16 SYSINFO_CPU_SSE3 = 0x100;
constexpr u16 SYSINFO_CPU_TSC = 0x200;

// State bits.
constexpr u32 SYSINFO_STATE_MODEM = 1;
constexpr u32 SYSINFO_STATE_INTERNET_UNKNOWN = 2;
constexpr u32 SYSINFO_STATE_DVD = 4;
constexpr u32 SYSINFO_STATE_DVD_UNKNOWN = 8;

// The record as fields; OsSysInfoWrite packs it.
struct OsSystemInfo {
  u8 processors;
  u16 cpuFeatures;
  u16 cpuMhz;
  u16 cpuSignature;
  char cpuVendor[12];
  u8 osMajor;
  u8 osMinor;
  u16 memoryMb;
  u32 state;
  u32 videoDevice;
  u32 videoDriver;
  u32 videoVendor;
  u16 videoMemoryMb;
  u16 directXLevel;
  char soundDevice[24];
  char soundDriver[16];
  u32 soundVersion;
};

// Fills the record; takes at least 100 ms on the millisecond clock when the
// processor has a time-stamp counter.
void OsGetSystemInfo(OsSystemInfo* info);
// The 92-byte image sent to the server.
void OsSysInfoWrite(const OsSystemInfo& info, u8 record[SYSINFO_BYTES]);

// Tests replace the clocks of the speed measurement; null restores them.
using OsMsClockProc = u32 (*)();
using OsCounterProc = u64 (*)();
void OsSetSystemInfoClocks(OsMsClockProc msClock, OsCounterProc counter);

// The sound layer records its device for later records.
void OsSetSoundDeviceInfo(const char* name, const char* driver, unsigned first, unsigned second,
                          unsigned third);

// The program's language (0 English .. 10 Russian) of the user's locale.
int OsGetDefaultLanguage();
int OsLanguageFromLocale(const char* locale);
// Code-page kinds: 1 for 1252, 2 for 949, 3 for 950, 4 for 936, 5 for 932,
// 6 for 1250, 7 for 1251, 0 for any other.
int OsGetCodePageKind();
int OsCodePageKind(unsigned codePage);
// 0 for the default country codes 1 and 2, 1 for 82, -1 for any other.
int OsGetCountryKind();
int OsCountryKind(unsigned countryCode);

// A file's version as two 32-bit halves, most significant first; both 0
// when the file has none.
void OsGetFileVersion(const char16_t* fileName, u32 version[2]);
// True when the version has that major number and is at least the given one.
bool OsVersionAtLeast(const u32 version[2], unsigned major, unsigned minor, unsigned build,
                      unsigned revision);
// The DirectX level code from the file versions of the three libraries.
u16 OsDirectXLevel(const u32 d3d9[2], const u32 d3d8[2], const u32 ddraw[2]);
