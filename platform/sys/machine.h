// What the machine is: processor identification, the kernel's version, the
// optical drives, the locale, the host's name and addresses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The processor identification instruction. False when the processor has
// none (every word is then 0).
struct SysCpuId {
  char vendor[12];
  std::uint32_t version;      // leaf 1, eax
  std::uint32_t features;     // leaf 1, edx
  std::uint32_t featuresEcx;  // leaf 1, ecx
  std::uint32_t extFeatures;  // leaf 0x80000001, edx (0 when not offered)
};
bool SysGetCpuId(SysCpuId* id);
// The processor's time-stamp counter.
std::uint64_t SysReadTimeStampCounter();

// The kernel's version numbers.
void SysGetOsVersion(unsigned* major, unsigned* minor);

// Optical drives: 1 a drive that reads DVDs is present, 0 none, -1 unknown.
int SysGetDvdDriveState();

// The user's locale name ("fr_FR.UTF-8"; "C" when none is set) and the
// system's 8-bit code page number (0 when it is none of the classic ones).
std::string SysGetLocaleName();
unsigned SysGetCodePage();

// The computer's name; false when it cannot be read.
bool SysGetComputerName(char* buffer, unsigned chars);
// The host's IPv4 addresses (host order), loopback excluded.
std::vector<std::uint32_t> SysGetHostAddresses();
