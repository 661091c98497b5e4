#include "engine/gr/postproc/grppmat.h"

#include <iterator>

#include "base/os/errdump/ederror.h"

// kMaterial_<name>, made by qvmatc from the sources in this folder.
#include "engine/gr/postproc/grppmat_data.inc"

namespace {

template <size_t N>
constexpr PostProcMaterialData Data(const u8 (&bytes)[N]) {
  return {bytes, u32(N)};
}

// In PostProcPassKind order.
const PostProcMaterialData MATERIALS[POSTPROC_PASS_KINDS] = {
    Data(kMaterial_copy),   Data(kMaterial_downsample), Data(kMaterial_blurh),
    Data(kMaterial_blurv),  Data(kMaterial_motion),     Data(kMaterial_bloom),
    Data(kMaterial_screen), Data(kMaterial_saturation), Data(kMaterial_tint),
    Data(kMaterial_distortion),
};

}  // namespace

PostProcMaterialData PostProcGetMaterialData(PostProcPassKind kind) {
  ASSERT(kind < POSTPROC_PASS_KINDS);
  return MATERIALS[kind];
}
