// The materials of post-processing's full-screen passes. Each is material
// data (signature, description, a fallback layer set and a DX9S chunk with
// one technique "high" of one pass) built during the build by the material
// compiler (tools/grmat, program qvmatc) from the readable sources beside
// this header (*.pmat: description, states and the vertex and pixel
// programs as assembly). The data is the program's own: it is checked when
// the build makes it, and the back end checks it again like any material.
#pragma once

#include "base/rtl/types.h"

enum PostProcPassKind : u32 {
  POSTPROC_PASS_COPY,
  POSTPROC_PASS_DOWNSAMPLE,
  POSTPROC_PASS_BLUR_H,
  POSTPROC_PASS_BLUR_V,
  POSTPROC_PASS_MOTION_BLUR,
  POSTPROC_PASS_BLOOM,
  POSTPROC_PASS_SCREEN,
  POSTPROC_PASS_SATURATION,
  POSTPROC_PASS_TINT,
  POSTPROC_PASS_DISTORTION,
  POSTPROC_PASS_KINDS,
};

struct PostProcMaterialData {
  const u8* bytes;
  u32 size;
};

PostProcMaterialData PostProcGetMaterialData(PostProcPassKind kind);
