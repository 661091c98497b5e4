// Screenshots.
#include "game/ui/uiscreen.h"

#include "base/os/errdump/ederror.h"
#include "base/os/install/install.h"
#include "base/os/ospath.h"
#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "engine/frame/frame.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grimage.h"
#include "engine/map/map.h"
#include "engine/model/mdlapi.h"
#include "engine/text/text.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avshadow.h"
#include "game/comm/commcli.h"
#include "game/param/param.h"

// Named after the file: the library's files compile in batches.
namespace uiscreen_impl {

constexpr u32 MAP_PREF_1 = 1;
constexpr u32 MAP_PREF_2 = 2;
constexpr u32 MAP_PREF_RAISED = 3;
constexpr u32 SHADOWS_RAISED = 3;
constexpr u32 MODE_FULL_SCREEN = 0;
constexpr u32 MODE_WINDOWED = 2;
constexpr u32 TEXT_LITERAL = 7;
constexpr u32 NUMBERS = 1000;

// The armed capture and the settings it raised.
bool s_waitComplete = false;
bool s_interfaceHidden = false;
u32 s_savedMap1 = 0;
u32 s_savedMap2 = 0;
u32 s_savedShadows = 0;
u32 s_savedTextureLod = 0;

bool DeviceReady() {
  return GrDeviceExists();
}

void SetTextureLod(u32 value) {
  if (!DeviceReady())
    return;
  GrDeviceSetModeMetric(nullptr, MODE_FULL_SCREEN, GR_METRIC_TEXTURE_LOD, value);
  GrDeviceSetModeMetric(nullptr, MODE_WINDOWED, GR_METRIC_TEXTURE_LOD, value);
}

}  // namespace uiscreen_impl

void UiScreenshotRequest(u32 showInterface) {
  using namespace uiscreen_impl;
  if (s_waitComplete)
    return;
  if (!showInterface) {
    s_interfaceHidden = true;
    FrameShowInterface(false);
    AvHideMarkers();
  }
  FrameSetSysCursor(false);
  ModelSetAlwaysAnimate(true);
  s_savedMap1 = MapGetPref(MAP_PREF_1);
  s_savedShadows = AvPrefsGetShadows(0);
  s_savedTextureLod = DeviceReady() ? GrDeviceGetMetric(nullptr, GR_METRIC_TEXTURE_LOD) : 0;
  s_savedMap2 = MapGetPref(MAP_PREF_2);
  MapSetPref(MAP_PREF_2, MAP_PREF_RAISED);
  MapSetPref(MAP_PREF_1, MAP_PREF_RAISED);
  AvPrefsSetShadows(0, s_savedShadows > SHADOWS_RAISED ? s_savedShadows : SHADOWS_RAISED);
  SetTextureLod(0);
  MapApplyTerrainPrefs();
  s_waitComplete = true;
}

bool UiScreenshotIsArmed() {
  using namespace uiscreen_impl;
  return s_waitComplete;
}

void UiScreenshotCapture() {
  using namespace uiscreen_impl;
  ASSERTMSG(s_waitComplete, "s_waitComplete");
  char16_t path[UI_SCREENSHOT_PATH_CHARS];
  if (!UiScreenshotMakePath(UI_SCREENSHOT_PATH_CHARS, path)) {
    CommCliPostText(UI_SCREENSHOT_CHAT_CHANNEL, TextEncode(UI_SCREENSHOT_TEXT_FAILED));
  } else if (UiScreenshotSaveImage(UI_SCREENSHOT_PATH_CHARS, path)) {
    CommCliPostText(UI_SCREENSHOT_CHAT_CHANNEL,
                    TextEncodeParams(UI_SCREENSHOT_TEXT_SAVED, TEXT_LITERAL,
                                     static_cast<const char16_t*>(path)));
  }
  if (s_interfaceHidden) {
    s_interfaceHidden = false;
    FrameShowInterface(true);
    AvShowMarkers();
  }
  FrameSetSysCursor(true);
  ModelSetAlwaysAnimate(false);
  MapSetPref(MAP_PREF_2, s_savedMap2);
  MapSetPref(MAP_PREF_1, s_savedMap1);
  AvPrefsSetShadows(0, s_savedShadows);
  SetTextureLod(s_savedTextureLod);
  MapApplyTerrainPrefs();
  s_waitComplete = false;
}

u32 UiScreenshotMakePath(u32 chars, char16_t* path) {
  using namespace uiscreen_impl;
  ASSERT(path && chars);
  if (!path || !chars)
    return 0;
  char16_t userData[UI_SCREENSHOT_PATH_CHARS];
  InstallGetUserDataPath(userData, UI_SCREENSHOT_PATH_CHARS);
  char16_t folder[UI_SCREENSHOT_PATH_CHARS];
  PathCombine(folder, userData, u"Screens", UI_SCREENSHOT_PATH_CHARS);
  if (!userData[0] || PathCreateDirectory(folder, PATH_CREATE_PARENTS) != PATH_RESULT_OK) {
    LogPrintfAnsi(2, "Screenshot: the folder for screenshots cannot be made");
    return 0;
  }
  char16_t pattern[UI_SCREENSHOT_PATH_CHARS];
  PathCombine(pattern, folder, u"qv???.???", UI_SCREENSHOT_PATH_CHARS);
  TArray<PathFoundFile> found;
  PathFindFiles(&found, pattern, PATH_FIND_FILES);
  bool used[NUMBERS] = {};
  u32 highest = 0;
  for (const PathFoundFile& file : found) {
    const char16_t* name = PathFindFileName(file.path);
    const char16_t* extension = PathFindExtension(file.path);
    if (extension - name < 3)
      continue;
    const u32 number = StrToUnsigned(extension - 3, nullptr, 10);
    highest = number > highest ? number : highest;
    if (number < NUMBERS)
      used[number] = true;
  }
  u32 number = highest + 1;
  if (number >= NUMBERS) {
    number = 0;
    for (u32 n = 1; n <= UI_SCREENSHOT_MAX_NUMBER && !number; ++n)
      number = used[n] ? 0 : n;
    if (!number)
      return 0;
  }
  char16_t name[16];
  StrPrintf(name, ArrSize(name), u"qv%03u.jpg", number);
  PathCombine(path, folder, name, chars);
  return 1;
}

u32 UiScreenshotSaveImage(u32 chars, char16_t* path) {
  if (!GrDeviceExists())
    return 0;
  const Coord2u dims = {GrDeviceGetMetric(nullptr, GR_METRIC_WIDTH),
                        GrDeviceGetMetric(nullptr, GR_METRIC_HEIGHT)};
  if (!dims.x || !dims.y)
    return 0;
  u8** source = GrImageAlloc(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
  ASSERTMSG(source, "srcBits");
  ASSERTMSG(!source || source[0], "srcBits[0]");
  if (!source || !source[0])
    return 0;
  GrDeviceReadBackBuffer(nullptr, GR_FORMAT_ARGB_8888, dims, source[0]);
  if (!ParamGetFlag(PARAM_FLAG_BMP) &&
      GrImageSave(path, source, nullptr, GR_FORMAT_XRGB_8888, dims, 1)) {
    GrImageFree(source);
    return 1;
  }
  char16_t bmp[UI_SCREENSHOT_PATH_CHARS];
  PathSetExtension(bmp, path, u".bmp", UI_SCREENSHOT_PATH_CHARS);
  StrCopy(path, bmp, chars);
  u8** dest = GrImageAlloc(GR_FORMAT_RGB_888, dims, 1, nullptr);
  ASSERTMSG(dest, "dstBits");
  ASSERTMSG(!dest || dest[0], "dstBits[0]");
  u32 written = 0;
  if (dest && dest[0]) {
    GrImageConvert(dest, nullptr, GR_FORMAT_RGB_888, source, nullptr, GR_FORMAT_ARGB_8888, dims, 1,
                   0);
    written = GrImageSave(path, dest, nullptr, GR_FORMAT_RGB_888, dims, 1) ? 1 : 0;
    GrImageFree(dest);
  }
  GrImageFree(source);
  return written;
}
