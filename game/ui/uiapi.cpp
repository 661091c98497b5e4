// The interface's small services and the start-up's decisions.
#include "game/ui/uiapi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "base/os/errdump/ederror.h"
#include "base/os/win32/osdialog.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "base/services/url.h"
#include "engine/controls/ctltextml.h"
#include "engine/event/event.h"
#include "engine/frame/frame.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grpostproc.h"
#include "engine/map/map.h"
#include "engine/model/mdlimpostor.h"
#include "engine/model/mdlmaterials.h"
#include "engine/sound/sndmain.h"
#include "engine/sound/sndsound.h"
#include "engine/text/text.h"
#include "game/agentview/avshadow.h"
#include "game/const/const.h"
#include "game/const/constemb.h"
#include "game/download/alert.h"
#include "game/download/download.h"
#include "game/mission/missioncli.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/preftables.h"
#include "game/ui/game/context/gmapi.h"
#include "game/ui/uicontext.h"
#include "game/ui/uilanguage.h"
#include "game/ui/uiroot.h"
#include "net/cli/netcli.h"
#include "net/gamelib/gmterritory.h"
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
constexpr u32 ADAPTER_NO_VENDOR = 0xFFFF;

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
  // Vendor 0xFFFF is the bus's "no vendor": a device without hardware
  // (our software device) has no driver to warn about.
  if (vendorId == ADAPTER_NO_VENDOR)
    return {false, true};
  if (!known)
    return {true, true};
  return {InTable(WARNED_KNOWN, vendorId, deviceId), true};
}

bool UiAdapterWarn(u32 vendorId, u32 deviceId, const UiAdapterIo& io, bool* goOn) {
  *goOn = true;
  const UiAdapterCheck check = UiAdapterCheckWarning(vendorId, deviceId, io.getLastDevice());
  if (check.storeLastDevice)
    io.setLastDevice(deviceId);
  if (!check.warn)
    return false;
  LogPrintfAnsi(1, "UI: graphics adapter 0x%04X:0x%04X is known to give trouble", vendorId,
                deviceId);
  *goOn = io.ask();
  return true;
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

// ---------------------------------------------------------------------------
// Start-up and shutdown

namespace {

// Preferences read at start-up (value, flag and enum ids).
constexpr u32 PREF_VALUE_FULLSCREEN_GAMMA = 8;
constexpr u32 PREF_VALUE_LANGUAGE_AUDIO = 11;
constexpr u32 PREF_VALUE_LAST_DEVICE = 12;
constexpr u32 PREF_VALUE_REFRESH = 13;
constexpr u32 PREF_VALUE_SCREEN_SIZE_X = 14;
constexpr u32 PREF_VALUE_SCREEN_SIZE_Y = 15;
constexpr u32 PREF_VALUE_TEX_FILTER_MODE = 23;
constexpr u32 PREF_VALUE_WINDOW_POS_X = 30;
constexpr u32 PREF_VALUE_WINDOW_POS_Y = 31;
constexpr u32 PREF_VALUE_WINDOW_SIZE_X = 32;
constexpr u32 PREF_VALUE_WINDOW_SIZE_Y = 33;
constexpr u32 PREF_VALUE_CAMERA_FOV = 36;
constexpr u32 PREF_VALUE_CAMERA_ROTATION_SPEED = 37;
constexpr u32 PREF_VALUE_SCREEN_BORDERLESS = 38;
constexpr u32 PREF_FLAG_WINDOWED = 46;
constexpr u32 PREF_FLAG_VERTICAL_SYNC = 65;
constexpr u32 PREF_FLAG_WINDOWED_FULLSCREEN = 83;
constexpr u32 PREF_ENUM_MULTISAMPLE = 1;
constexpr u32 PREF_ENUM_SHADER_QUALITY = 3;
constexpr u32 PREF_ENUM_UI_SCALE = 6;

// Embedded texts of the alerts.
constexpr u32 TEXT_EMB_ADAPTER_QUESTION = 56;
constexpr u32 TEXT_EMB_ADAPTER_WARNING = 57;
constexpr u32 TEXT_EMB_DRIVER_ERROR = 58;
constexpr u32 TEXT_EMB_NO_DISPLAY = 59;

constexpr u32 DEVICE_CAPS_NO_SHADERS = 0xC08000;
constexpr u32 KEY_REMAP_COUNT = 117;

constexpr u32 FILE_EFFECTS = 206255;
constexpr u32 FILE_MARKUP_IMAGES = 192402;
constexpr u32 FILE_FORMS = 96337;

const u32 BOTH_MODES[2] = {GR_MODE_FULLSCREEN, GR_MODE_WINDOWED};

bool s_postProcess = false;
bool s_driverErrorRegistered = false;
bool s_framesStarted = false;

void SetBoth(HGrDevice device, u32 metric, u32 value) {
  for (u32 mode : BOTH_MODES)
    GrDeviceSetModeMetric(device, mode, metric, value);
}

bool TrySwitch(HGrDevice device, u32 mode) {
  GrDeviceSetMode(device, mode);
  return GrDeviceValidate(device);
}

void OnDriverError(const EventHeader&, const void*) {
  AlertShowMessage(ConstTextEmbGetFormat(TEXT_EMB_DRIVER_ERROR), URL_ID_GRAPHICS_DRIVER_FAILURE);
  LogPrintfAnsi(2, "Driver internal error encountered.");
  EventContextQuit();
}

// Ends a failed start: the device goes, the first event context quits.
bool QuitStart(HGrDevice device) {
  if (device)
    HandleClose(device);
  EventContextQuit();
  return false;
}

// The question over a minimised game window, which comes back when the
// player goes on.
bool AskAboutAdapter() {
  HWin window = OsWindowGetCurrent();
  OsWindowMinimize(window);
  if (!AlertAsk(ConstTextEmbGetFormat(TEXT_EMB_ADAPTER_WARNING),
                ConstTextEmbGetFormat(TEXT_EMB_ADAPTER_QUESTION), URL_ID_UNSUPPORTED_HARDWARE))
    return false;
  OsWindowShow(window);
  return true;
}

// The adapter warning: true to go on.
bool CheckAdapter(HGrDevice device) {
  const u32 deviceId = GrDeviceGetMetric(device, GR_METRIC_DEVICE_ID);
  const u32 vendorId = GrDeviceGetMetric(device, GR_METRIC_VENDOR_ID);
  const UiAdapterIo io = {[] { return PrefGetValue(PREF_VALUE_LAST_DEVICE); },
                          [](u32 id) { PrefSetValue(PREF_VALUE_LAST_DEVICE, id); },
                          &AskAboutAdapter};
  bool goOn = true;
  if (!UiAdapterWarn(vendorId, deviceId, io, &goOn))
    return true;
  return goOn && GrDeviceValidate(device);
}

}  // namespace

u32 UiChooseStartLanguages() {
  u32 audio = 0;
  const u32 text = UiLanguageChooseStart(&audio);
  PrefSetValue(PREF_VALUE_LANGUAGE_AUDIO, audio);
  return text;
}

void UiRegisterFonts() {
  const ConstFontRange* ranges = ConstFontGetDefaultStyle();
  FrameFontRange frameRanges[CONST_FONT_FILES];
  for (u32 i = 0; i < CONST_FONT_FILES; ++i)
    frameRanges[i] = {ranges[i].first, ranges[i].last};
  u32 refused = 0;
  for (u32 row = 0; row < CONST_FONTS; ++row) {
    const ConstFontData* font = ConstFontGet(row);
    char16_t names[CONST_FONT_FILES][3];
    const char16_t* pointers[CONST_FONT_FILES];
    bool any = false;
    for (u32 i = 0; i < CONST_FONT_FILES; ++i) {
      names[i][0] = 0;
      if (font->files[i]) {
        FileIdToName(font->files[i], names[i]);
        any = any || FileIdExists(nullptr, font->files[i], 0);
      }
      pointers[i] = names[i];
    }
    if (!any) {
      ++refused;
      continue;
    }
    FrameRegisterFont(font->set, font->size, font->number, font->fontFlags,
                      Coord2u{font->extents[0], font->extents[1]}, CONST_FONT_FILES, pointers,
                      frameRanges);
  }
  if (refused)
    LogPrintfAnsi(2, "UI: %u of %u font rows refused: the data archive holds none of their files",
                  refused, CONST_FONTS);
  for (u32 style = 0; style < CONST_TEXT_STYLES; ++style) {
    const ConstTextStyleData* row = ConstTextStyleGet(style);
    const u32 colour = 0xFF000000u | (u32(row->blue) << 16) | (u32(row->green) << 8) | row->red;
    FrameRegisterTextStyle(style, row->font, row->effectFlags, colour, nullptr);
  }
}

namespace {

void LoadForms() {
  char16_t name[3];
  FileIdToName(FILE_MARKUP_IMAGES, name);
  const float art[2] = {16, 16};
  const float origin[2] = {0, 0};
  const float cell[2] = {16, 16};
  const float offset[2] = {0, 3.0f};
  CtlTextMlSetImageFile(name, art, origin, cell, offset);
  if (!FileIdExists(nullptr, FILE_FORMS, 0)) {
    LogPrintfAnsi(2, "UI: the form file %u is missing from the data archive; no forms loaded",
                  FILE_FORMS);
    return;
  }
  FileIdToName(FILE_FORMS, name);
  FrameLoadFormFile(name);
}

}  // namespace

bool UiDisplayCreate(HHandle* outDevice, bool safeDisplay) {
  *outDevice = nullptr;
  HGrDevice device = GrDeviceCreate(DDI_INTERFACE_DEFAULT, 0, nullptr);
  if (!device)
    return false;
  const UiDisplayChoice choice = UiDisplayChoose(
      UiDisplayEnumModes(GrDeviceGetInterface(device)), PrefGetValue(PREF_VALUE_SCREEN_SIZE_X),
      PrefGetValue(PREF_VALUE_SCREEN_SIZE_Y), PrefGetValue(PREF_VALUE_REFRESH), safeDisplay);
  GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_X, PrefGetValue(PREF_VALUE_WINDOW_POS_X));
  GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_Y, PrefGetValue(PREF_VALUE_WINDOW_POS_Y));
  GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_WIDTH,
                        PrefGetValue(PREF_VALUE_WINDOW_SIZE_X));
  GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT,
                        PrefGetValue(PREF_VALUE_WINDOW_SIZE_Y));
  GrDeviceSetModeMetric(device, GR_MODE_FULLSCREEN, GR_METRIC_WIDTH, choice.width);
  GrDeviceSetModeMetric(device, GR_MODE_FULLSCREEN, GR_METRIC_HEIGHT, choice.height);
  GrDeviceSetModeMetric(device, GR_MODE_FULLSCREEN, GR_METRIC_REFRESH, choice.refreshRate);
  GrDeviceSetModeMetric(device, GR_MODE_FULLSCREEN, GR_METRIC_COLOR_BITS, 24);
  SetBoth(device, GR_METRIC_GAMMA, PrefGetValue(PREF_VALUE_FULLSCREEN_GAMMA));
  SetBoth(device, GR_METRIC_VSYNC, PrefGetFlag(PREF_FLAG_VERTICAL_SYNC));
  SetBoth(device, GR_METRIC_MULTISAMPLE, PrefGetEnum(PREF_ENUM_MULTISAMPLE));
  SetBoth(device, GR_METRIC_SHADER_QUALITY, PrefGetEnum(PREF_ENUM_SHADER_QUALITY));
  SetBoth(device, GR_METRIC_TEX_FILTER, PrefGetValue(PREF_VALUE_TEX_FILTER_MODE));
  GrDeviceSetTitle(device, u"Vardenholm");
  *outDevice = device;

  const bool windowed =
      PrefGetFlag(PREF_FLAG_WINDOWED) || ParamGetFlag(PARAM_FLAG_WINDOWED);
  if ((ParamGetFlag(PARAM_FLAG_MCE) || !windowed) && TrySwitch(device, GR_MODE_FULLSCREEN))
    return true;
  if (PrefGetFlag(PREF_FLAG_WINDOWED_FULLSCREEN)) {
    PrefSetValue(PREF_VALUE_SCREEN_BORDERLESS, 2);
    PrefSetFlag(PREF_FLAG_WINDOWED_FULLSCREEN, 0);
  }
  GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_BORDERLESS,
                        PrefGetValue(PREF_VALUE_SCREEN_BORDERLESS));
  if (TrySwitch(device, GR_MODE_WINDOWED))
    return true;
  // The fallback chain of full-screen modes.
  SetBoth(device, GR_METRIC_MULTISAMPLE, 0);
  GrDeviceSetMode(device, GR_MODE_FULLSCREEN);
  GrDeviceSetModeMetric(device, GR_MODE_FULLSCREEN, GR_METRIC_REFRESH, 0);
  static const u32 FALLBACK[][3] = {
      {1024, 768, 32}, {1024, 768, 16}, {800, 600, 32}, {800, 600, 16}, {640, 480, 16}};
  for (const auto& mode : FALLBACK) {
    GrDeviceSetModeMetric(device, GR_MODE_FULLSCREEN, GR_METRIC_WIDTH, mode[0]);
    GrDeviceSetModeMetric(device, GR_MODE_FULLSCREEN, GR_METRIC_HEIGHT, mode[1]);
    GrDeviceSetModeMetric(device, GR_MODE_FULLSCREEN, GR_METRIC_COLOR_BITS, mode[2]);
    if (GrDeviceValidate(device))
      return true;
  }
  return false;
}

bool UiInitialize(const UiStartRecord& record) {
  UiContextCreate();
  UiSetStartRecord(record);

  HGrDevice device = nullptr;
  if (!UiDisplayCreate(&device, record.safeDisplay != 0)) {
    LogPrintfAnsi(2, "UI: no graphics device or no usable display mode");
    AlertShowMessage(ConstTextEmbGetFormat(TEXT_EMB_NO_DISPLAY), URL_ID_3D_INIT_FAILURE);
    return QuitStart(device);
  }
  if (!CheckAdapter(device))
    return QuitStart(device);

  EventRegisterHandler(EVENT_APP_DRIVER_ERROR, &OnDriverError);
  s_driverErrorRegistered = true;
  GrDeviceSetDefault(device);
  if (ParamGetFlag(PARAM_FLAG_NOSHADERS))
    GrDeviceDisableCaps(device, DEVICE_CAPS_NO_SHADERS);
  FrameInitialize(device);
  s_framesStarted = true;
  UiLanguageInit();
  FrameSetUiSize(PrefGetEnum(PREF_ENUM_UI_SCALE));
  SndSetWindow(GrDeviceGetWindow(device));
  HandleClose(device);  // the default device stays
  if (ParamGetFlag(PARAM_FLAG_NOUI))
    UiRootShowInterface(false);
  FrameSetKeyRemap(KEY_REMAP_COUNT, ConstPrefGetDefaults());
  if (record.postProcess) {
    PostProcInitialize();
    s_postProcess = true;
  }
  MapSetPref(1, record.reflections);
  MapSetPref(2, record.terrainQuality);
  MapSetPref(3, record.noLod != 0);
  MapApplyTerrainPrefs();
  GmCamSetFieldOfView(float(PrefGetValue(PREF_VALUE_CAMERA_FOV)));
  GmCamSetRotateSpeed(float(PrefGetValue(PREF_VALUE_CAMERA_ROTATION_SPEED)) / 100);
  AvPrefsSetShadows(0, record.shadowQuality);

  SndSetMasterVolume(float(record.volMaster) / 100);
  SndSetTypeVolume(3, float(record.volMusic) / 100);
  SndSetTypeVolume(0, float(record.volBackground) / 100);
  SndSetTypeVolume(1, float(record.volEffect) / 100);
  SndSetTypeVolume(4, float(record.volDialog) / 100);
  SndSetTypeVolume(2, float(record.volUi) / 100);
  SndSetQuality(s32(record.soundQuality));
  SndSetOptimizeStereo(s32(record.soundOptimizeStereo));
  SndSetHardware3d(s32(record.soundHardware3d));
  SndSetEax(s32(record.soundEax));
  SndSetGlobalFocus(s32(record.soundGlobalFocus));

  SetBoth(nullptr, GR_METRIC_TEXTURE_LOD, record.textureLod);
  ModelImpostorsCreate();
  ModelEffectsSetFiles(FILE_EFFECTS, nullptr);
  UiRegisterFonts();
  LoadForms();
  return true;
}

void UiShutdown() {
  if (!s_framesStarted) {
    // The start ended before the frame system: only the context was made.
    UiContextDestroy();
    UiStartRecordClear();
    return;
  }
  s_framesStarted = false;
  CtlTextMlSetImageFile(nullptr, nullptr, nullptr, nullptr, nullptr);
  if (s_driverErrorRegistered) {
    EventUnregisterHandler(EVENT_APP_DRIVER_ERROR, &OnDriverError);
    s_driverErrorRegistered = false;
  }
  SndSetWindow(nullptr);
  if (s_postProcess) {
    PostProcShutdown();
    s_postProcess = false;
  }
  ModelImpostorsRelease();
  FrameShutdown();
  UiContextDestroy();
  UiLanguageShutdown();
  UiStartRecordClear();
}

// ---------------------------------------------------------------------------
// Districts and skills

namespace {
constexpr u32 PREF_VALUE_DISTRICT_LANGUAGE = 3;
constexpr u32 PREF_VALUE_DISTRICT_TERRITORY = 4;
constexpr u32 MISSION_TYPE_INTERNATIONAL_ONLY = 19;
constexpr s32 TERRITORY_LAST = 6;
constexpr s32 LANGUAGE_LAST = 10;
}  // namespace

void UiPreferredDistrictFor(const UiDistrictInputs& in, s32* territory, s32* language) {
  s32 t = in.lastTerritory;
  s32 l = in.lastLanguage;
  if (u32(t) > u32(TERRITORY_LAST)) {
    t = in.sessionTerritory;
    if (u32(t) > u32(TERRITORY_LAST))
      t = in.homeTerritory;
  }
  if (u32(l) > u32(LANGUAGE_LAST) || l != GmTerritoryGetLanguage(t, l))
    l = GmTerritoryGetLanguage(t, in.districtLanguage);
  if (in.missionType == MISSION_TYPE_INTERNATIONAL_ONLY &&
      GmTerritoryIsCompatible(in.homeTerritory, TERRITORY_INTERNATIONAL)) {
    t = TERRITORY_INTERNATIONAL;
    l = GmTerritoryGetLanguage(TERRITORY_INTERNATIONAL, l);
  }
  *territory = t;
  *language = l;
}

void UiGetPreferredDistrict(u32 mission, s32* territory, s32* language) {
  ASSERTMSG(mission != 877, "MISSIONS != mission");
  ASSERTMSG(territory, "preferredTerritory");
  ASSERTMSG(language, "preferredLanguage");
  if (!territory || !language)
    return;
  const ConstMissionData* data = ConstMissionGetData(mission);
  UiDistrictInputs in = {s32(PrefGetValue(PREF_VALUE_DISTRICT_TERRITORY)),
                         s32(PrefGetValue(PREF_VALUE_DISTRICT_LANGUAGE)),
                         s32(NetCliGetTerritory()),
                         s32(NetCliGetHomeTerritory()),
                         s32(MissionCliGetDistrictLanguage()),
                         data ? data->type : 0};
  UiPreferredDistrictFor(in, territory, language);
}

void UiPrefGetValueList(u32 pref, const PrefMapping** list, u32* count) {
  *list = nullptr;
  *count = 0;
  GmPrefGetValueList(pref, list, count);
}

u32 UiGetSkillIconFileId(u32 skill) {
  const ConstSkillData* data = ConstSkillGetData(skill);
  if (!data)
    return 0;
  if (MissionCliIsAlternateContentTerritory() && data->alternateIcon)
    return data->alternateIcon;
  return data->icon;
}
