#include "platform/gpu/gl/gl_device.h"

#include <cctype>
#include <memory>

#include "platform/gpu/gl/gl_context.h"
#include "platform/gpu/gl/gl_rasterizer.h"
#include "platform/gpu/gpu_log.h"

bool GpuDeviceSettingParse(const std::string& text, GpuDeviceSetting* setting) {
  std::string t;
  for (char c : text)
    t += char(std::tolower(static_cast<unsigned char>(c)));
  if (t == "auto")
    *setting = GPU_DEVICE_AUTO;
  else if (t == "software")
    *setting = GPU_DEVICE_SOFTWARE;
  else if (t == "gpu")
    *setting = GPU_DEVICE_GPU;
  else
    return false;
  return true;
}

GpuDeviceChoice GpuChooseDevice(GpuDeviceSetting setting, const GpuFactoryConfig& base,
                                GpuGlContextMaker contextMaker) {
  GpuDeviceChoice choice;
  choice.config = base;
  if (setting == GPU_DEVICE_SOFTWARE) {
    choice.reason = "the setting asks for it";
    GpuLog("graphics device: software (%s)", choice.reason.c_str());
    return choice;
  }
  std::string why;
  std::unique_ptr<CGpuGlContext> probe = CGpuGlContext::OpenHeadless(&why);
  if (!probe) {
    choice.reason = setting == GPU_DEVICE_GPU ? "the GPU device was asked for, but " + why : why;
    GpuLog("graphics device: software (%s)", choice.reason.c_str());
    return choice;
  }
  const GpuGlIdentity identity = probe->Identity();
  probe.reset();
  for (GpuAdapterConfig& adapter : choice.config.adapters) {
    adapter.description = identity.renderer;
    adapter.driver = "OpenGL " + identity.version;
    adapter.vendorId = identity.vendorId;
    adapter.deviceId = identity.deviceId;
    if (identity.driverVersion)
      adapter.driverVersion = identity.driverVersion;
    // A 3.3 core context runs every pixel path the device has.
    adapter.tier = 2;
  }
  choice.config.rasterizerMaker =
      [contextMaker](CGpuDevice& device) -> std::unique_ptr<IGpuRasterizer> {
    std::string reason;
    std::unique_ptr<CGpuGlContext> context =
        contextMaker ? contextMaker(device, &reason) : CGpuGlContext::OpenHeadless(&reason);
    if (!context) {
      GpuLog("graphics device: this device draws in software (%s)", reason.c_str());
      return nullptr;
    }
    return std::make_unique<CGpuGlRasterizer>(std::move(context));
  };
  choice.gpu = true;
  choice.reason = identity.renderer + ", " + identity.version;
  GpuLog("graphics device: OpenGL (%s)", choice.reason.c_str());
  return choice;
}
