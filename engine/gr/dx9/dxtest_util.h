// Shared by the back end's tests: a software device of its own (no window,
// no core) presenting into a capture target.
#pragma once

#include <gtest/gtest.h>

#include "platform/gpu/gpu_device.h"

struct DxTestDevice {
  explicit DxTestDevice(u32 behaviour = GPU_CREATE_SOFTWARE_VERTEXPROCESSING) {
    factory = GpuFactoryCreate();
    GpuPresentParams params = {};
    params.backBufferWidth = params.backBufferHeight = 16;
    params.backBufferFormat = GPU_FMT_X8R8G8B8;
    params.windowed = 1;
    params.swapEffect = GPU_SWAPEFFECT_DISCARD;
    params.target = &capture;
    EXPECT_EQ(factory->CreateDevice(0, GPU_DEVTYPE_HAL, &capture, behaviour, &params, &device),
              GPU_OK);
  }
  ~DxTestDevice() {
    if (device)
      device->Release();
    factory->Release();
  }
  CGpuCallLog& Calls() { return factory->CallLog(); }

  CGpuFactory* factory = nullptr;
  CGpuCaptureTarget capture;
  CGpuDevice* device = nullptr;
};
