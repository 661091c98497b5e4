// The wide kernels of draws with a pixel program, four pixels at a time with
// SSE2 (every x86-64 CPU).
#include "platform/gpu/gpu_raster_program.h"

IRaster::IKernels IRaster::KernelsSse2Program(const IState& st) {
  return IWide<IPack4>::ForProgram(st);
}
