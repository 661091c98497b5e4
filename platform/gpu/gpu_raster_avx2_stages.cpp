// The wide kernels of draws with one plain stage or with the texture stages,
// eight pixels at a time with AVX2: this file is built with -mavx2 and called
// only on CPUs that have it. It uses nothing with external linkage that other
// files compile for plain x86-64, so no AVX2 copy of a shared inline function
// can replace theirs.
#include "platform/gpu/gpu_raster_wide.h"

IRaster::IKernels IRaster::KernelsAvx2OneStage(const IState& st) {
  return IWide<IPack8>::ForOneStage(st);
}

IRaster::IKernels IRaster::KernelsAvx2Stages(const IState& st) {
  return IWide<IPack8>::ForStages(st);
}
