// The few services of neighbouring modules that the frame tree and layout
// call before those modules exist: the graphics core (transforms and the
// flat quad of the base class) and the font metrics. Each is a narrow
// interface with a default that does nothing harmful, so the frame system
// runs on its own and tests can put doubles behind it.
#pragma once

#include "base/rtl/types.h"

// Graphics-core calls. Handles are opaque words owned by the graphics core.
class CFrameGraphics {
 public:
  virtual ~CFrameGraphics() = default;
  // A solid-colour material (A8R8G8B8) with the given material flags.
  virtual void* MaterialCreateColorEx(u32 color, u32 flags) = 0;
  // A quad model over rect {x0, y0, x1, y1} with texture coordinates uv0..uv1.
  virtual void* ModelCreateQuad(void* material, const float rect[4], const float uv0[2],
                                const float uv1[2]) = 0;
  virtual void TransformLoadIdentity(u32 slot) = 0;
  virtual void ModelSetWorldTransform(void* model, u32 slot) = 0;
  virtual void TransformUnprojectPoint(float out[3], const float point[3]) = 0;
  virtual void TransformScaleAbout(u32 slot, const float scale[3], const float centre[3]) = 0;
  virtual void TransformTranslate(u32 slot, const float offset[3]) = 0;
  virtual float TransformConvertFieldOfView(float fov, float referenceAspect) = 0;
  virtual void TransformCalcFieldOfView(u32 slot, float fov, float zFar, float aspect,
                                        u32 aspectMode) = 0;
  virtual void HandleClose(void* handle) = 0;
  // The frame's content layer takes a reference on the model.
  virtual void ContentAddModel(u32 frameId, u32 layer, void* model) = 0;
};

// Installs the graphics core (null = none: paints and projections do
// nothing). Returns the previous one.
CFrameGraphics* FrameSetGraphics(CFrameGraphics* graphics);

// Font metrics of the frame fonts.
class CFrameFontMetrics {
 public:
  virtual ~CFrameFontMetrics() = default;
  virtual float FontScaleFactor() = 0;
  virtual float StyleLineHeight(u32 style) = 0;
};

// Installs the font metrics (null = scale 1 and line height 0).
CFrameFontMetrics* FrameSetFontMetrics(CFrameFontMetrics* metrics);
float FrameGetFontScaleFactor();
float FrameGetStyleLineHeight(u32 style);
