#include "base/os/sysinfo.h"

#include <array>
#include <cstring>

#include "tools/testing/qvtest.h"

namespace {

u32 s_fakeMs;
u32 FakeMsClock() {
  return s_fakeMs += 25;
}

u64 s_fakeCounter;
u64 FakeCounter() {
  const u64 value = s_fakeCounter;
  s_fakeCounter += 300000000;
  return value;
}

TEST(SystemInfo, RecordDescribesThisMachine) {
  s_fakeMs = 0;
  s_fakeCounter = 0;
  OsSetSystemInfoClocks(FakeMsClock, FakeCounter);
  OsSetSoundDeviceInfo("A sound device with a long name", "snd-driver-name-too-long", 5, 1, 3);
  OsSystemInfo info;
  OsGetSystemInfo(&info);
  OsSetSystemInfoClocks(nullptr, nullptr);

  EXPECT_GE(info.processors, 1);
  EXPECT_GT(info.memoryMb, 0);
  EXPECT_TRUE(info.state & SYSINFO_STATE_INTERNET_UNKNOWN);
  EXPECT_EQ(info.videoDevice, 0u);
  EXPECT_EQ(info.directXLevel, 0);
  if (info.cpuFeatures & SYSINFO_CPU_TSC) {
    // 300 million ticks over 100 ms of the fake clock.
    EXPECT_EQ(info.cpuMhz, 3000);
  }
  if (std::memcmp(info.cpuVendor, "AuthenticAMD", 12)) {
    EXPECT_FALSE(info.cpuFeatures & SYSINFO_CPU_3DNOW);
  }

  u8 record[SYSINFO_BYTES];
  OsSysInfoWrite(info, record);
  EXPECT_EQ(record[0], 3);
  EXPECT_EQ(record[1], 0);
  EXPECT_EQ(record[2] | (record[3] << 8), 92);
  EXPECT_EQ(record[4], info.processors);
  EXPECT_EQ(record[5], 0);
  EXPECT_EQ(record[26] | (record[27] << 8), info.memoryMb);
  EXPECT_EQ(0, std::memcmp(record + 12, info.cpuVendor, 12));
  // Texts are cut and end within their fields.
  EXPECT_STREQ(reinterpret_cast<const char*>(record + 48), "A sound device with a l");
  EXPECT_STREQ(reinterpret_cast<const char*>(record + 72), "snd-driver-name");
  // Third number in bits 0..3, the first shifted by 4, the second by 16.
  const u32 version = record[88] | (record[89] << 8) | (record[90] << 16) | (u32{record[91]} << 24);
  EXPECT_EQ(version, 3u | (5u << 4) | (1u << 16));
}

TEST(SystemInfo, LanguageFromLocale) {
  struct Case {
    const char* locale;
    int language;
  } cases[] = {
      {"C", 0},          {"en_US.UTF-8", 0},   {"ko_KR.UTF-8", 1}, {"fr_CA", 2},
      {"de_DE@euro", 3}, {"it_IT", 4},         {"es_ES", 5},       {"ca_ES.UTF-8", 5},
      {"eu_ES", 5},      {"gl_ES", 5},         {"zh_TW.UTF-8", 6}, {"zh_HK", 6},
      {"zh_MO", 6},      {"zh_CN.GB2312", 7},  {"zh_SG", 7},       {"ja_JP", 8},
      {"pl_PL", 9},      {"ru_RU.KOI8-R", 10}, {"pt_BR", 0},       {"", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OsLanguageFromLocale(c.locale), c.language) << c.locale;
}

TEST(SystemInfo, CodePageAndCountryKinds) {
  struct Case {
    unsigned codePage;
    int kind;
  } pages[] = {{1252, 1}, {949, 2},  {950, 3}, {936, 4}, {932, 5},
               {1250, 6}, {1251, 7}, {874, 0}, {0, 0}};
  for (const Case& c : pages)
    EXPECT_EQ(OsCodePageKind(c.codePage), c.kind) << c.codePage;
  EXPECT_EQ(OsCountryKind(1), 0);
  EXPECT_EQ(OsCountryKind(2), 0);
  EXPECT_EQ(OsCountryKind(82), 1);
  EXPECT_EQ(OsCountryKind(49), -1);
}

TEST(SystemInfo, VersionsAndDirectXLevel) {
  auto v = [](unsigned a, unsigned b, unsigned c, unsigned d) {
    return std::array<u32, 2>{(a << 16) | b, (c << 16) | d};
  };
  EXPECT_TRUE(OsVersionAtLeast(v(4, 8, 1, 900).data(), 4, 8, 1, 900));
  EXPECT_FALSE(OsVersionAtLeast(v(4, 8, 1, 899).data(), 4, 8, 1, 900));
  EXPECT_FALSE(OsVersionAtLeast(v(5, 0, 0, 0).data(), 4, 8, 0, 0));  // another major number

  struct Case {
    std::array<u32, 2> d3d9, d3d8, ddraw;
    u16 level;
  } cases[] = {
      {v(0, 0, 0, 0), v(0, 0, 0, 0), v(0, 0, 0, 0), 0},
      {v(5, 3, 0, 1), v(0, 0, 0, 0), v(0, 0, 0, 0), 0x9020},
      {v(0, 0, 0, 0), v(4, 8, 1, 901), v(0, 0, 0, 0), 0x8161},
      {v(0, 0, 0, 0), v(4, 8, 1, 900), v(0, 0, 0, 0), 0x8120},
      {v(0, 0, 0, 0), v(4, 9, 0, 0), v(0, 0, 0, 0), 0x8161},
      {v(0, 0, 0, 0), v(5, 1, 2600, 901), v(0, 0, 0, 0), 0x8161},
      {v(0, 0, 0, 0), v(5, 1, 2600, 881), v(0, 0, 0, 0), 0x8120},
      {v(0, 0, 0, 0), v(4, 8, 1, 880), v(4, 8, 0, 400), 0x8020},
      {v(0, 0, 0, 0), v(0, 0, 0, 0), v(5, 1, 2258, 399), 0},
      {v(0, 0, 0, 0), v(0, 0, 0, 0), v(5, 1, 2258, 400), 0x8020},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OsDirectXLevel(c.d3d9.data(), c.d3d8.data(), c.ddraw.data()), c.level);

  u32 version[2] = {1, 1};
  OsGetFileVersion(u"d3d9.dll", version);
  EXPECT_EQ(version[0], 0u);
  EXPECT_EQ(version[1], 0u);
}

}  // namespace
