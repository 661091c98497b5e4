// Small drawing helpers the skins of this folder share.
#pragma once

#include "base/rtl/file.h"
#include "engine/frame/frame.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"

namespace IUiCtl {

// Answers a border request {left, bottom, right, top}.
inline void SetBorders(void* param, float left, float bottom, float right, float top) {
  if (auto* b = static_cast<float*>(param)) {
    b[0] = left;
    b[1] = bottom;
    b[2] = right;
    b[3] = top;
  }
}

// Three-part border art of an archive file over the rectangle.
inline void AddBorderArt(u32 frameId, const float rect[4], u32 fileId, const Coord2u& dims,
                         u32 texOp, u32 layer, void** outModel) {
  char16_t art[3];
  FileIdToName(fileId, art);
  FrameAddArtBorder(frameId, rect, art, dims, texOp, 0, layer,
                    reinterpret_cast<HGrModel*>(outModel));
}

// Three-part border art over the rectangle a paint request gives, in its
// layer and answered through its model slot.
inline void PaintBorderArt(u32 frameId, const FramePaintRecord* paint, u32 fileId,
                           const Coord2u& dims) {
  AddBorderArt(frameId, paint->rect, fileId, dims, 0, paint->layer, paint->outModel);
}

// The paint request in a FRAME_MSG_PAINT message when it asks for part
// `part` (its first word) of the frame; null otherwise.
inline const FramePaintRecord* PaintRequestFor(const void* msg, u32 part) {
  const auto* paint = static_cast<const FramePaintRecord*>(msg);
  return paint && paint->word1 == part ? paint : nullptr;
}

// The whole of a square art file stretched over the rectangle.
inline void AddWholeArt(u32 frameId, const float rect[4], u32 fileId, float side, u32 texOp,
                        u32 value, u32 layer, void** outModel) {
  char16_t art[3];
  FileIdToName(fileId, art);
  const float pos[2] = {0, 0};
  const float size[2] = {side, side};
  FrameAddArtContent(frameId, rect, art, Coord2u{u32(side), u32(side)}, pos, size, texOp, value,
                     layer, reinterpret_cast<HGrModel*>(outModel));
}

// Draws a control's text request (its second word is the character count)
// in the game's colour with extra layout flags.
inline void DrawLabel(u32 frameId, const FrameTextLayoutRecord* r, u32 extraFlags, u32 colour) {
  if (!r || !r->text)
    return;
  FrameAddTextContent(frameId, r->text, r->textStyle, r->rect, r->word1 | extraFlags,
                      FRAME_TEXT_STYLE_DEFAULT, r->word2, colour,
                      reinterpret_cast<FrameTextParams*>(r->data),
                      static_cast<TArray<HGrModel>*>(r->outList), FRAME_LAYER_TEXT);
}

}  // namespace IUiCtl
