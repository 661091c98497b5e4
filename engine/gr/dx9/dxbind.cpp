#include "engine/gr/dx9/dxbind.h"

#include <memory>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "engine/gr/dx9/dxadapter.h"
#include "platform/gpu/gl/gl_device.h"
#include "platform/gpu/gpu_device.h"
#include "platform/gpu/gpu_log.h"
#include "platform/gpu/gpu_raster.h"
#include "platform/present/present.h"
#include "platform/registry/registry.h"

namespace {

CGpuFactory* s_factory = nullptr;
u32 s_refCount = 0;
bool s_unavailable = false;
std::unique_ptr<GpuFactoryConfig> s_config;
// The device setting given by DxBindSetDeviceSetting, in place of the player's.
bool s_settingGiven = false;
std::u16string s_settingText;
// What the choice of the last binding by the setting said, and whether it
// chose the GPU device.
std::string s_deviceLine;
bool s_choseGpu = false;
std::string s_choiceReason;

// The player's device setting: the "GraphicsDevice" text of the user's
// settings under the program's key; empty when there is none.
std::u16string PlayerDeviceSetting() {
  const std::u16string path = std::u16string(u"Software\\Kestrava\\") + AppGetName();
  RegKey* key = RegKeyOpen(REG_SCOPE_USER, path.c_str(), false, nullptr);
  if (!key)
    return {};
  std::u16string text;
  u32 type = 0, number = 0;
  const int result = RegValueGet(key, u"GraphicsDevice", &type, &text, &number);
  RegKeyClose(key);
  return result == REG_OK && type == REG_TYPE_STRING ? text : std::u16string();
}

// The setting in effect; a text that names no device is logged and read
// as automatic.
GpuDeviceSetting DeviceSetting() {
  const std::u16string text = s_settingGiven ? s_settingText : PlayerDeviceSetting();
  std::string ansi;
  for (char16_t c : text)
    ansi += c < 0x80 ? char(c) : '?';
  GpuDeviceSetting setting = GPU_DEVICE_AUTO;
  if (!ansi.empty() && !GpuDeviceSettingParse(ansi, &setting)) {
    LogPrintfAnsi(2,
                  "Graphics device setting \"%s\" names no device (auto, software or gpu); "
                  "choosing automatically",
                  ansi.c_str());
    setting = GPU_DEVICE_AUTO;
  }
  return setting;
}

void FreeBinding() {
  IDxAdapterListFree();
  if (s_factory)
    s_factory->Release();
  s_factory = nullptr;
}

}  // namespace

void DxBindSetFactoryConfig(const GpuFactoryConfig* config) {
  s_config = config ? std::make_unique<GpuFactoryConfig>(*config) : nullptr;
  if (!s_refCount)
    FreeBinding();
}

void DxBindSetDeviceSetting(const char16_t* text) {
  s_settingGiven = text != nullptr;
  s_settingText = text ? text : u"";
  if (!s_refCount)
    FreeBinding();
}

void DxBindSetUnavailable(bool unavailable) {
  s_unavailable = unavailable;
  if (unavailable && !s_refCount)
    FreeBinding();
}

bool IDxBind() {
  if (s_unavailable)
    return false;
  if (!s_factory && !s_config) {
    // The choice logs through the device's log; the program's log gets
    // the one line.
    const GpuLogSink old = GpuSetLogSink([](const char*) {});
    // On a desktop the GPU device draws into its window's own context.
    const GpuDeviceChoice choice =
        GpuChooseDevice(DeviceSetting(), GpuFactoryConfig(), PresentGlContext);
    GpuSetLogSink(old);
    s_choseGpu = choice.gpu;
    s_choiceReason = choice.reason;
    s_deviceLine = std::string(choice.gpu ? "OpenGL" : "software") + " (" + choice.reason + ")";
    LogPrintfAnsi(1, "Graphics device: %s", s_deviceLine.c_str());
    s_factory = GpuFactoryCreate(&choice.config);
  }
  if (!s_factory) {
    // A configuration of a test's own chooses nothing.
    s_choseGpu = false;
    s_deviceLine.clear();
    s_factory = GpuFactoryCreate(s_config.get());
    if (!s_factory) {
      LogPrintfAnsi(2, "Direct3D9 initialization exception caught");
      return false;
    }
  }
  IDxAdapterEnumAll(s_factory);
  return true;
}

CGpuFactory* IDxGetD3D() {
  if (!s_factory && !IDxBind())
    return nullptr;
  return s_factory;
}

bool IDxBindAddRef() {
  const bool bound = s_factory || IDxBind();
  ++s_refCount;
  return bound;
}

void IDxBindRelease() {
  ASSERTMSG(s_refCount, "m_refCount");
  if (--s_refCount == 0)
    FreeBinding();
}

void IDxBindShutdown() {
  ASSERTMSG(!s_refCount, "!m_refCount");
  FreeBinding();
}

u32 IDxBindRefCount() {
  return s_refCount;
}

std::string DxBindDeviceLine() {
  return s_deviceLine;
}

void IDxBindNoteDevice(const CGpuDevice& device) {
  if (!s_choseGpu)
    return;
  const bool drawsInOpenGl = device.Rasterizer() != device.SoftwareRasterizer();
  const std::string line =
      drawsInOpenGl ? "OpenGL (" + s_choiceReason + ")"
                    : "software (the GPU device got no OpenGL context for its window)";
  if (line == s_deviceLine)
    return;
  s_deviceLine = line;
  LogPrintfAnsi(drawsInOpenGl ? 1 : 2, "Graphics device: %s", s_deviceLine.c_str());
}
