// The wide kernels of draws with one plain stage or with the texture stages,
// sixteen pixels at a time with AVX-512 (F, BW, DQ): this file is built for
// those and called only on CPUs that have them. It uses nothing with
// external linkage that other files compile for plain x86-64, so no AVX-512
// copy of a shared inline function can replace theirs.
#include "platform/gpu/gpu_raster_wide.h"

IRaster::IKernels IRaster::KernelsAvx512OneStage(const IState& st) {
  return IWide<IPack16>::ForOneStage(st);
}

IRaster::IKernels IRaster::KernelsAvx512Stages(const IState& st) {
  return IWide<IPack16>::ForStages(st);
}
