// The wide pixel code compiled for AVX2: this file alone is built with
// -mavx2, and the rasteriser calls into it only on CPUs that have AVX2.
// It uses nothing with external linkage that other files compile for
// plain x86-64, so no AVX2 copy of a shared inline function can replace theirs.
#include "platform/gpu/gpu_raster_program.h"

IRaster::IKernels IRaster::KernelsAvx2(const IState& st) {
  return IWide<IPack8>::For(st);
}
