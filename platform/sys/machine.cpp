#include "platform/sys/machine.h"

#include <arpa/inet.h>
#include <cpuid.h>
#include <ifaddrs.h>
#include <langinfo.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <x86intrin.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

bool SysGetCpuId(SysCpuId* id) {
  std::memset(id, 0, sizeof(*id));
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx))
    return false;
  std::memcpy(id->vendor, &ebx, 4);
  std::memcpy(id->vendor + 4, &edx, 4);
  std::memcpy(id->vendor + 8, &ecx, 4);
  if (eax >= 1 && __get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
    id->version = eax;
    id->features = edx;
    id->featuresEcx = ecx;
  }
  if (__get_cpuid(0x80000000, &eax, &ebx, &ecx, &edx) && eax >= 0x80000001 &&
      __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx))
    id->extFeatures = edx;
  return true;
}

std::uint64_t SysReadTimeStampCounter() {
  return __rdtsc();
}

void SysGetOsVersion(unsigned* major, unsigned* minor) {
  *major = 0;
  *minor = 0;
  utsname name{};
  if (uname(&name) == 0)
    std::sscanf(name.release, "%u.%u", major, minor);
}

int SysGetDvdDriveState() {
  // The kernel lists its optical drives with one column per drive.
  std::ifstream info("/proc/sys/dev/cdrom/info");
  if (!info)
    return -1;
  std::string line;
  while (std::getline(info, line)) {
    if (line.rfind("Can read DVD:", 0) == 0)
      return line.find('1') != std::string::npos ? 1 : 0;
  }
  return 0;
}

std::string SysGetLocaleName() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value)
      return value;
  }
  return "C";
}

unsigned SysGetCodePage() {
  const char* codeset = nl_langinfo(CODESET);
  if (!codeset)
    return 0;
  struct Alias {
    const char* name;
    unsigned codePage;
  };
  static const Alias ALIASES[] = {{"EUC-KR", 949}, {"BIG5", 950},      {"GBK", 936},
                                  {"GB2312", 936}, {"SHIFT_JIS", 932}, {"ISO-8859-1", 1252}};
  for (const Alias& alias : ALIASES) {
    if (!strcasecmp(codeset, alias.name))
      return alias.codePage;
  }
  unsigned number = 0;
  if (std::sscanf(codeset, "CP%u", &number) == 1)
    return number;
  return 0;
}

bool SysGetComputerName(char* buffer, unsigned chars) {
  if (!chars || gethostname(buffer, chars) != 0)
    return false;
  buffer[chars - 1] = 0;
  return buffer[0] != 0;
}

std::vector<std::uint32_t> SysGetHostAddresses() {
  std::vector<std::uint32_t> addresses;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0)
    return addresses;
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET)
      continue;
    const std::uint32_t address =
        ntohl(reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr);
    if ((address >> 24) != 127)
      addresses.push_back(address);
  }
  freeifaddrs(list);
  return addresses;
}
