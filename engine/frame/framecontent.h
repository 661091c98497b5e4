// What frames show and how it reaches the screen. A frame's content is a set
// of graphics models in ten content layers; classes never draw directly:
// they ask for layers to be rebuilt, and at the next render the frame gets
// FRAME_MSG_PAINT (layer 0) and FRAME_MSG_PAINT_DONE, during which its
// classes add models to the layers being rebuilt (adding to any other layer
// asserts). Layers 0 to 3 and 9 are drawn in the frame's visible rectangle,
// 4 to 8 in its client rectangle; models are given in client coordinates.
// A layer owns one reference to each of its models; an add operation with an
// out argument hands the caller a second one to close.
//
// Most content is flat quads over art files (cached by name until
// FrameFlushModels), nine-part borders and dashed outlines. Once per render
// the render cache turns the drawing order into a command list (runs of
// models, viewports, frames that draw themselves) and replays it; the
// cursor is drawn last. Everything runs on the interactive thread.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"

constexpr u32 FRAME_CONTENT_LAYERS = 10;
constexpr u32 FRAME_LAYER_BACKGROUND = 0;
constexpr u32 FRAME_LAYER_TEXT = 6;
constexpr u32 FRAME_LAYER_CARET = 7;

// Fade flags of FrameFadeOpacity.
constexpr u32 FRAME_FADE_DESTROY = 0x1;
constexpr u32 FRAME_FADE_FOCUS = 0x2;
constexpr u32 FRAME_FADE_FROM_CURRENT = 0x4;

// msg of FRAME_MSG_PAINT_DONE: what is being rebuilt.
struct FramePaintDoneMsg {
  u32 invalidLayers;
  float width;
  float height;
  float clientRect[4];  // (0, 0, width, height)
  float frameRect[4];   // in client coordinates
  u32 clickElement;
  u32 trackElement;
};

// msg of FRAME_MSG_RENDER: a frame that draws its own content.
struct FrameRenderMsg {
  float elapsed;
  float viewport[4];
};

// ---------------------------------------------------------------------------
// Quad models: vertices {x, y, 0, u, v}; v runs against frame y (the y1 edge
// shows the smaller v). Tag 'frme', model layer 6, world transform identity.

HGrModel FrameQuadCreate(const float rect[4], const float uvPos[2], const float uvEnd[2],
                         HGrMaterial material);
// The same with the texture coordinates of each corner given: {x0, y0},
// {x0, y1}, {x1, y0}, {x1, y1} (a turned or mirrored picture).
HGrModel FrameQuadCreateCorners(const float rect[4], const float uv[4][2], HGrMaterial material);
// The pixel rectangle (pixelPos, pixelSize) of the art, inset by half a texel.
HGrModel FrameArtQuadCreate(const float rect[4], const char16_t* artFilename,
                            const Coord2u& artDims, const float pixelPos[2],
                            const float pixelSize[2], u32 texOp, u32 value);
// Nine parts: margins {left, lower, right, upper} keep their art size at the
// corners, edges stretch one way and the centre both.
HGrModel FrameArtStretchedCreate(const float rect[4], const float margins[4],
                                 const char16_t* artFilename, const Coord2u& artDims, u32 texOp,
                                 u32 value);
// A rectangle outline in colour with a dash pattern repeating every 32 units
// (texel n is drawn when bit n of patternMask is set).
HGrModel FrameOutlineCreate(const float rect[4], u32 colour, u32 patternMask);
// Releases every cached art texture.
void FrameFlushModels();

// ---------------------------------------------------------------------------
// Content

void FrameAddModels(u32 frameId, u32 count, const HGrModel* models, u32 layer);
void FrameAddModelContent(u32 frameId, const float rect[4], HGrMaterial material,
                          const float uvPos[2], const float uvDims[2], u32 layer,
                          HGrModel* outModel);
void FrameAddImageListContent(u32 frameId, const float rect[4], HHandle imageList,
                              u32 imageIndex, u32 layer, HGrModel* outModel);
void FrameAddArtContent(u32 frameId, const float rect[4], const char16_t* artFilename,
                        const Coord2u& artDims, const float pixelPos[2], const float pixelSize[2],
                        u32 texOp, u32 value, u32 layer, HGrModel* outModel);
void FrameAddArtStretched(u32 frameId, const float rect[4], const float margins[4],
                          const char16_t* artFilename, const Coord2u& artDims, u32 texOp,
                          u32 value, u32 layer, HGrModel* outModel);
// Margins of a third of the art size on every side.
void FrameAddArtBorder(u32 frameId, const float rect[4], const char16_t* artFilename,
                       const Coord2u& artDims, u32 texOp, u32 value, u32 layer,
                       HGrModel* outModel);
struct FrameColorContent {
  u32 frameId;
  float rect[4];
  u32 colour;
  u32 patternMask;
  u32 layer;
  HGrModel* outModel;
};
void FrameAddColorContent(const FrameColorContent& add);
// Lays the text out (FrameTextLayout) and adds one model per line to the
// layer; outModels, when given, also receives them (caller's references).
struct FrameTextParams;
void FrameAddTextContent(u32 frameId, const char16_t* text, u32 count, const float rect[4],
                         u32 layoutFlags, u32 style, u32 fontFlags, u32 colour,
                         FrameTextParams* params, TArray<HGrModel>* outModels, u32 layer);
// The record of FrameAddTextContentEx: always the frame's own style and
// colour, in the text layer.
struct FrameTextContent {
  const char16_t* text;
  u32 count;
  float rect[4];
  u32 layoutFlags;
  u32 fontFlags;
  u32 reserved;
  FrameTextParams* params;
  TArray<HGrModel>* outModels;
};
void FrameAddTextContentEx(u32 frameId, const FrameTextContent& layout);
// FrameAddTextContentEx with the fields of the text-layout record a control's
// draw-text message carries: its second word as the count, its first and
// second layout words as the layout and font flags.
struct FrameTextLayoutRecord;
void FrameAddTextContentFromRecord(u32 frameId, const FrameTextLayoutRecord& record);

void FrameClearContent(u32 frameId);
void FrameClearContentLayers(u32 frameId, u32 layerFlags);
void FrameSetOpacity(u32 frameId, float opacity);
float FrameGetOpacity(u32 frameId);
void FrameFadeOpacity(u32 frameId, float sourceOpacity, float targetOpacity, float seconds,
                      u32 flags);
// The models of one layer (for tests and tools; the layer keeps them).
u32 FrameGetContentModels(u32 frameId, u32 layer, const HGrModel** models);

// Once per render: rebuilds the queued frames, destroys faded-out frames,
// blinks the caret, advances fades and modal shades.
void FrameContentTick(float elapsed);

// ---------------------------------------------------------------------------
// Render cache

// Marks the render list stale (content changed).
void FrameCacheInvalidateRender();
// Rebuilds what is stale and replays the commands.
void FrameCacheRender(float elapsed);
// The frames of the drawing order, for hit tests and tools.
void FrameGetDrawingList(const u32** frameIds, u32* count);

// ---------------------------------------------------------------------------
// Cursor

constexpr u32 FRAME_CURSORS = 6;

void FrameSetCursorTexture(u32 frameId, HGrTexture texture);
void FrameSetCursorFile(u32 frameId, const char16_t* filename);
void FrameSetCursorFileEx(u32 frameId, const char16_t* filename, const u32 hotspot[2]);
void FrameSetCursorId(u32 frameId, u32 cursor);
void FrameClearCursor(u32 frameId);
void FrameLoadCursor(u32 cursor, const char16_t* filename, const u32 hotspot[2]);
// Counted show (true) or hide (false) of the cursor.
void FrameSetSysCursor(bool show);
// True while the cursor is drawn as a model (no hardware cursor).
bool FrameCursorIsSoftware();
// The software cursor model, or null.
HGrModel FrameCursorModel();
