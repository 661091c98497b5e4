// Which graphics device a program draws through, chosen when its factory is
// made: the software device, or the GPU device (the same device drawing
// through OpenGL 3.3 core, CGpuGlRasterizer). The setting says which;
// automatic takes the GPU device when a context with what it needs can be
// made and the software device otherwise. One log line says which was
// chosen and why.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/gpu/gpu_device.h"

class CGpuGlContext;

enum GpuDeviceSetting : std::uint32_t {
  GPU_DEVICE_AUTO = 0,      // the GPU device when a context can be had
  GPU_DEVICE_SOFTWARE = 1,  // always the software device
  GPU_DEVICE_GPU = 2,       // the GPU device; the software one, logged, when there is none
};

// "auto", "software" or "gpu" (any case); false for anything else.
bool GpuDeviceSettingParse(const std::string& text, GpuDeviceSetting* setting);

struct GpuDeviceChoice {
  bool gpu = false;        // devices draw through OpenGL
  std::string reason;      // why, as logged
  GpuFactoryConfig config;  // for GpuFactoryCreate (or the back end's binding)
};

// Makes the context a new device of the GPU device draws through (a
// desktop window's); null, with the reason, when none can be made.
using GpuGlContextMaker =
    std::function<std::unique_ptr<CGpuGlContext>(CGpuDevice& device, std::string* why)>;

// Chooses for `setting`, starting from `base` (adapters and their modes):
// the GPU device's adapter takes its identity from the context (vendor,
// renderer, driver version) and every device the factory makes opens its
// own context, through `contextMaker` when given and headless otherwise.
// A device whose context cannot be made draws in software, with a log
// line saying why. Logs one line through GpuLog.
GpuDeviceChoice GpuChooseDevice(GpuDeviceSetting setting,
                                const GpuFactoryConfig& base = GpuFactoryConfig(),
                                GpuGlContextMaker contextMaker = nullptr);
