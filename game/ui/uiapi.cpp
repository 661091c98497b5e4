// The interface's small services and the start-up's decisions.
#include "game/ui/uiapi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "base/services/url.h"
#include "engine/event/event.h"
#include "engine/frame/frame.h"
#include "engine/gr/grdevice.h"
#include "engine/sound/sndsound.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "platform/sys/crash.h"

namespace {

UiStartRecord s_startRecord;
bool s_passwordSecret = false;

constexpr u32 SND_FLAGS_UI = 0x2042;
constexpr u32 SND_FLAGS_UI_LOUD = 0x2062;
constexpr u32 URL_BYTES = 256;

void BroadcastUrl(const char* url) {
  FrameBroadcastMessage(UI_MSG_LAUNCH_URL, const_cast<char*>(url), nullptr);
}

struct AdapterRange {
  u32 vendor;
  u32 first;
  u32 last;
};

const AdapterRange ALWAYS_WARNED[] = {
    {0x10DE, 0x20, 0x20}, {0x10DE, 0x28, 0x2D},     {0x10DE, 0x2E, 0x2F},
    {0x10DE, 0xA0, 0xA0}, {0x5333, 0x8A26, 0x8A26}, {0x5333, 0x8D04, 0x8D04},
};

const u32 KNOWN_VENDORS[] = {0x1002, 0x10DE, 0x8086};

const AdapterRange WARNED_KNOWN[] = {
    {0x1002, 0x4337, 0x4337}, {0x1002, 0x4C59, 0x4C5A}, {0x1002, 0x4C57, 0x4C57},
    {0x1002, 0x5159, 0x515A}, {0x1002, 0x5144, 0x5144}, {0x1002, 0x5157, 0x5157},
    {0x8086, 0x7800, 0x7800}, {0x8086, 0x7120, 0x712A}, {0x8086, 0x1132, 0x1132},
    {0x8086, 0x2562, 0x2562}, {0x8086, 0x3582, 0x3582}, {0x8086, 0x2572, 0x2572},
    {0x10DE, 0x100, 0x10F},   {0x10DE, 0x110, 0x11F},   {0x10DE, 0x150, 0x15F},
};

template <size_t N>
bool InTable(const AdapterRange (&table)[N], u32 vendor, u32 device) {
  for (const AdapterRange& row : table) {
    if (row.vendor == vendor && device >= row.first && device <= row.last)
      return true;
  }
  return false;
}

u32 ClampRate(u32 rate) {
  if (rate == 0 || rate > 400)
    return 400;
  return rate < 15 ? 15 : rate;
}

}  // namespace

void UiSetStartRecord(const UiStartRecord& record) {
  UiStartRecordClear();
  std::memcpy(&s_startRecord, &record, sizeof(s_startRecord));
  SysRegisterSecret(s_startRecord.password, sizeof(s_startRecord.password));
  s_passwordSecret = true;
}

const UiStartRecord& UiGetStartRecord() {
  return s_startRecord;
}

void UiStartRecordWipePassword() {
  // volatile: the wipe must not be dropped as a dead store.
  volatile char16_t* password = s_startRecord.password;
  for (size_t i = 0; i < sizeof(s_startRecord.password) / sizeof(char16_t); ++i)
    password[i] = 0;
}

void UiStartRecordClear() {
  UiStartRecordWipePassword();
  if (s_passwordSecret) {
    SysUnregisterSecret(s_startRecord.password);
    s_passwordSecret = false;
  }
  std::memset(&s_startRecord, 0, sizeof(s_startRecord));
}

u32 UiGetState() {
  u32 state = UI_STATE_NONE;
  FrameBroadcastMessage(UI_MSG_GET_UI_STATE, &state, nullptr);
  return state;
}

HSound UiPlaySound(const char16_t* sound, bool loud) {
  return SndPlay(sound, loud ? SND_FLAGS_UI_LOUD : SND_FLAGS_UI);
}

void UiLaunchUrlId(u32 urlId) {
  ASSERTMSG(urlId != URL_ID_NONE, "urlId != URL_ID_NONE");
  ASSERTMSG(urlId < URLS, "urlId < URL_IDS");
  if (urlId == URL_ID_NONE || urlId >= URLS)
    return;
  char url[URL_BYTES];
  UrlGet(urlId, sizeof(url), url);
  ASSERT(url[0]);
  if (url[0])
    BroadcastUrl(url);
}

void UiLaunchUrl(const char* url) {
  if (!url || !url[0]) {
    LogPrintfAnsi(2, "UI: refused to open an empty web address");
    return;
  }
  BroadcastUrl(url);
}

void UiLaunchUrlW(const char16_t* url) {
  if (!url || !url[0]) {
    LogPrintfAnsi(2, "UI: refused to open an empty web address");
    return;
  }
  unsigned bytes = StrUtf8Bytes(url);
  std::string utf8(bytes + 1, '\0');
  StrToUtf8(utf8.data(), url, bytes + 1);
  BroadcastUrl(utf8.c_str());
}

bool UiUrlIsWiki(const char* url) {
  ASSERT(url);
  return url && std::strstr(url, "wiki.") != nullptr;
}

bool UiUrlIsWebAddress(const char* url) {
  if (!url)
    return false;
  auto startsWith = [url](const char* scheme) {
    size_t n = std::strlen(scheme);
    for (size_t i = 0; i < n; ++i) {
      char c = url[i];
      if (c >= 'A' && c <= 'Z')
        c = char(c - 'A' + 'a');
      if (c != scheme[i])
        return false;
    }
    return true;
  };
  return startsWith("http:") || startsWith("https:");
}

u32 UiGetTerritoryTextId(s32 territory) {
  switch (territory) {
    case 0: return 2576;
    case 1: return 2580;
    case 2: return 2578;
    case 3: return 2581;
    case 4: return 2579;
    case 5:
    case 6: return 2577;
    case TERRITORY_INTERNATIONAL: return 2575;
    default: return UI_TEXT_NONE;
  }
}

u32 UiPlacementGetAnchor(const float pos[2], const float size[2], const float container[2],
                         bool force) {
  static const u32 NEAR_END[2] = {8, 16};
  static const u32 NEAR_START[2] = {2, 4};
  u32 bits = 0;
  for (int axis = 0; axis < 2; ++axis) {
    float d = std::abs(pos[axis]);
    float e = std::abs(pos[axis] + size[axis] - container[axis]);
    u32 axisBits = d > e ? NEAR_END[axis] : NEAR_START[axis];
    float centre = std::abs(pos[axis] + size[axis] / 2 - container[axis] / 2);
    if (!force && centre < (d < e ? d : e))
      axisBits = 0;
    bits |= axisBits;
  }
  return bits;
}

UiDisplayChoice UiDisplayChoose(const std::vector<UiDisplayMode>& modes, u32 storedWidth,
                                u32 storedHeight, u32 storedRefresh, bool safeDisplay) {
  // (width, height, bits) -> the ascending distinct rates.
  std::map<std::tuple<u32, u32, u32>, std::vector<u32>> rates;
  for (const UiDisplayMode& m : modes) {
    std::vector<u32>& list = rates[{m.width, m.height, m.colorBits}];
    auto at = std::lower_bound(list.begin(), list.end(), m.refreshRate);
    if (at == list.end() || *at != m.refreshRate)
      list.insert(at, m.refreshRate);
  }
  auto found = rates.find({storedWidth, storedHeight, 24});
  if (found == rates.end() || safeDisplay)
    return {800, 600, 0};
  const std::vector<u32>& list = found->second;
  bool offered = std::binary_search(list.begin(), list.end(), storedRefresh);
  return {storedWidth, storedHeight, offered ? storedRefresh : 0};
}

std::vector<UiDisplayMode> UiDisplayEnumModes(u32 interfaceId) {
  std::vector<UiDisplayMode> modes;
  UiDisplayMode m;
  for (u32 index = 0;
       GrDeviceEnumMode(interfaceId, 0, index, &m.width, &m.height, &m.colorBits, &m.refreshRate);
       ++index)
    modes.push_back(m);
  return modes;
}

UiAdapterCheck UiAdapterCheckWarning(u32 vendorId, u32 deviceId, u32 lastDevice) {
  if (InTable(ALWAYS_WARNED, vendorId, deviceId))
    return {true, false};
  if (deviceId == lastDevice)
    return {false, false};
  bool known = false;
  for (u32 vendor : KNOWN_VENDORS)
    known = known || vendor == vendorId;
  if (!known)
    return {true, true};
  return {InTable(WARNED_KNOWN, vendorId, deviceId), true};
}

u32 UiFrameRateFor(u32 rate, u32 fpsOption, u32 fpsLimit, bool hasDevice, u32 monitorRate,
                   bool verticalSync) {
  if (rate == 0)
    rate = 400;
  if (!hasDevice || monitorRate == 0)
    monitorRate = 60;
  if (fpsOption) {
    rate = ClampRate(rate < fpsOption ? rate : fpsOption);
  } else if (fpsLimit == 1 && rate >= 30) {
    rate = 30;
  } else if (fpsLimit == 2 && rate >= 60) {
    rate = 60;
  } else if (fpsLimit == 3 && rate >= monitorRate) {
    rate = ClampRate(monitorRate);
  } else {
    rate = ClampRate(rate);
  }
  if (hasDevice && rate >= monitorRate && verticalSync)
    rate = 0;
  return rate;
}

void UiSetFrameRateLimit(u32 rate) {
  constexpr u32 PREF_ENUM_FPS_LIMIT = 7;
  constexpr u32 METRIC_VERTICAL_SYNC = 15;
  constexpr u32 METRIC_MONITOR_RATE = 22;
  const bool device = GrDeviceExists();
  const u32 monitor = device ? GrDeviceGetMetric(nullptr, METRIC_MONITOR_RATE) : 0;
  const bool vsync = device && GrDeviceGetMetric(nullptr, METRIC_VERTICAL_SYNC) != 0;
  EventSetFrameRate(UiFrameRateFor(rate, ParamGetValue(PARAM_VALUE_FPS),
                                   PrefGetEnum(PREF_ENUM_FPS_LIMIT), device, monitor, vsync));
}
