// Debug drawing modes: the object a device holds while its debug mode is 2
// to 5. Modes 2 and 3 force every clear to clear the colour to 0x00000080;
// every mode from 2 lights all items with normals (the renderer asks
// IGrDeviceHasDebugObject). The object also keeps solid-colour materials,
// in a one-sided and a two-sided variant, that a draw can be redrawn with
// (GrDebugSubstitute); the renderer leaves draws with their own materials.
// Creating the object of any mode also switches the back end's performance
// display (on exactly for mode 1). Render thread only.
#pragma once

#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/types.h"

class CGrMaterial;

// The colour every clear of modes 2 and 3 takes.
constexpr u32 GR_DEBUG_CLEAR_COLOR = 0x00000080;
// Material flag of every debug material.
constexpr u32 GR_DEBUG_MATERIAL_FLAGS = 0x100;

class CGrDebug : public CRefObject {
 public:
  ~CGrDebug() override;

  struct Entry {
    CGrMaterial* material;  // a reference
    u32 collageId;
    u32 shaderId;
    u32 shaderFlags;
    u32 materialFlags;
  };
  u32 m_clearOverride = 0;
  std::vector<Entry> m_entries;  // two, or six for mode 5
};

// The object of a debug mode (< GR_DEBUGS) with one reference, or null for
// modes 0 and 1; queues the performance-display switch on the default
// device.
CGrDebug* GrDebugCreate(u32 mode);
void IGrDebugRelease(CGrDebug* debug);
// With the clear override on: flags gain the colour bit and the colour
// becomes GR_DEBUG_CLEAR_COLOR.
void GrDebugClearOverride(const CGrDebug* debug, u32* flags, u32* color);
// Replaces a draw's shader, shader flags, collage and material flags by
// those of the debug entry it maps to (translucent, triangle-sorted and
// two-sided draws pick their own entries).
void GrDebugSubstitute(const CGrDebug* debug, u32* shaderId, u32* shaderFlags, u32* collageId,
                       u32* materialFlags);
