// Drawing routines several screens share: a band of art along a frame's
// top edge with fixed end caps, a textured rectangle as one geoset, and the
// class that gives a panel its border art and fixed borders.
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "engine/gr/grgeoset.h"

// One vertex of the band: position and one texture-coordinate pair.
struct UiBandVertex {
  float x, y, z;
  float u, v;
};

// The eight vertices of a band across a frame of the given size: caps of
// 384 units (half the width each below 768) showing the art up to u = 0.75
// (or proportionally less), the middle repeating that column.
void UiBandArtVertices(const float size[2], UiBandVertex out[8]);
// Adds the band (archive art 205455) to the frame's content layer.
void UiDrawBandArt(u32 frameId, const float size[2], u32 layer);

// Vertex format of a quad with n texture-coordinate sets: 1 + (2^n - 1) * 256.
u32 UiQuadVertexFormat(u32 n);
// The vertices: per corner a position and n pairs (corner order: top left,
// top right, bottom left, bottom right).
std::vector<float> UiQuadVertices(const float size[2], u32 n, const float (*extents)[2],
                                  const float (*origins)[2]);
HGrGeoset UiBuildQuad(const float size[2], u32 n, const float (*extents)[2],
                      const float (*origins)[2]);

u32 UiPanelArtProc(const FrameMsgHeader* hdr, void* msg, void* param);
