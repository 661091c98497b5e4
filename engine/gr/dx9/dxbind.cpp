#include "engine/gr/dx9/dxbind.h"

#include <memory>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/gr/dx9/dxadapter.h"
#include "platform/gpu/gl/gl_device.h"
#include "platform/gpu/gpu_device.h"
#include "platform/gpu/gpu_log.h"
#include "platform/present/present.h"

namespace {

CGpuFactory* s_factory = nullptr;
u32 s_refCount = 0;
bool s_unavailable = false;
std::unique_ptr<GpuFactoryConfig> s_config;
GpuDeviceSetting s_setting = GPU_DEVICE_AUTO;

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
  std::string ansi;
  for (; text && *text; ++text)
    ansi += *text < 0x80 ? char(*text) : '?';
  s_setting = GPU_DEVICE_AUTO;
  if (!ansi.empty() && !GpuDeviceSettingParse(ansi, &s_setting))
    LogPrintfAnsi(2, "Graphics device setting \"%s\" names no device (auto, software or gpu); "
                  "choosing automatically", ansi.c_str());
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
    const GpuDeviceChoice choice = GpuChooseDevice(s_setting, GpuFactoryConfig(), PresentGlContext);
    GpuSetLogSink(old);
    LogPrintfAnsi(1, "Graphics device: %s (%s)", choice.gpu ? "OpenGL" : "software",
                  choice.reason.c_str());
    s_factory = GpuFactoryCreate(&choice.config);
  }
  if (!s_factory) {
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
