// The wide kernels of draws with one plain stage or with the texture stages,
// four pixels at a time with SSE2 (every x86-64 CPU).
#include "platform/gpu/gpu_raster_wide.h"

IRaster::IKernels IRaster::KernelsSse2OneStage(const IState& st) {
  return IWide<IPack4>::ForOneStage(st);
}

IRaster::IKernels IRaster::KernelsSse2Stages(const IState& st) {
  return IWide<IPack4>::ForStages(st);
}
