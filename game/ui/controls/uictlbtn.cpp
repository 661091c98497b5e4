// The game's buttons: faces by state from the archive's art, the check-mark
// cells, borders that move the label with the pressed face, and labels in
// the game's colours.
#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/frametext.h"
#include "game/ui/controls/uictlskin.h"

// Named after the file: the library's files compile in batches.
namespace uictlbtn_impl {

HFrameImageList s_btnCheckImageList = nullptr;

constexpr u32 ART_CHECK = 134699;
constexpr u32 ART_HOVER = 134700;
// The hover glow is translucent: blended over the face, not replacing it.
constexpr u32 HOVER_TEX_OP = 7;
constexpr u32 HOVER_TEX_VALUE = 18;
constexpr u32 LABEL_COLOR = 0xFFFFFFFF;
constexpr u32 LABEL_COLOR_GREY = 0xFFA0A0A0;
constexpr u32 LABEL_FLAGS = 0x40;

bool Pressed(u32 frameId) {
  return CtlGetMsg72(frameId) || CtlGetMsg73(frameId);
}

u32 FaceArt(u32 frameId, u32 styles, u32 classFlags) {
  const bool enabled = FrameIsEnabled(frameId);
  const bool pressed = Pressed(frameId);
  if (classFlags & UI_BTN_FLAG_SMALL)
    return !enabled ? 134707 : pressed ? 134708 : 134709;
  if (!enabled)
    return 134703;
  if (styles & (0x4000 | 0x400000))
    return pressed ? 195338 : 134702;
  return pressed ? 134704 : 134705;
}

void PaintFace(const FrameMsgHeader* hdr, const FramePaintRecord* paint) {
  if (!(hdr->styles & UI_BTN_STYLE_SKIN))
    return;
  char16_t art[3];
  FileIdToName(FaceArt(hdr->frameId, hdr->styles, hdr->flags), art);
  FrameAddArtBorder(hdr->frameId, paint->rect, art, Coord2u{32, 32}, 0, 0, paint->layer,
                    reinterpret_cast<HGrModel*>(paint->outModel));
  if (FrameIsMouseOver(hdr->frameId)) {
    FileIdToName(ART_HOVER, art);
    const float pos[2] = {0, 0};
    const float size[2] = {32, 32};
    FrameAddArtContent(hdr->frameId, paint->rect, art, Coord2u{32, 32}, pos, size, HOVER_TEX_OP,
                       HOVER_TEX_VALUE, paint->layer, nullptr);
  }
}

u32 CheckCell(u32 frameId) {
  const bool checked = CtlGetMsg72(frameId) != 0;
  const bool pushed = CtlGetMsg73(frameId) != 0;
  if (!FrameIsEnabled(frameId))
    return checked ? 4 : 5;
  if (checked)
    return pushed ? 3 : 2;
  return pushed ? 1 : 0;
}

void GetBorders(const FrameMsgHeader* hdr, float* borders) {
  if (!(hdr->styles & UI_BTN_STYLE_SKIN))
    return;
  const bool small = (hdr->flags & UI_BTN_FLAG_SMALL) != 0;
  float b[4] = {10, 11, 10, 9};
  if (small) {
    const float s[4] = {6, 5, 8, 6};
    std::copy(s, s + 4, b);
  }
  if (Pressed(hdr->frameId)) {
    const float smallShift[4] = {0, -1, 0, 1};
    const float shift[4] = {1, -1, -1, 1};
    MathRectAddTo(b, b, small ? smallShift : shift);
  }
  std::copy(b, b + 4, borders);
}

}  // namespace uictlbtn_impl

u32 UiCtlBtnProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictlbtn_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlBtnProc;
      return 0;
    case FRAME_MSG_CLASS_INIT: {
      ASSERTMSG(!s_btnCheckImageList, "!s_btnCheckImageList");
      if (!s_btnCheckImageList) {
        char16_t art[3];
        FileIdToName(ART_CHECK, art);
        s_btnCheckImageList = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{21, 21},
                                                   Coord2u{128, 32}, art, 6);
      }
      return 0;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(s_btnCheckImageList);
      s_btnCheckImageList = nullptr;
      return 0;
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (!paint)
        break;
      if (paint->word1 == 0) {
        PaintFace(hdr, paint);
        return 0;
      }
      if (paint->word1 == 1) {
        if (s_btnCheckImageList)
          FrameAddImageListContent(hdr->frameId, paint->rect, s_btnCheckImageList,
                                   CheckCell(hdr->frameId), paint->layer, nullptr);
        return 0;
      }
      break;
    }
    case FRAME_MSG_GET_BORDERS:
      if (param)
        GetBorders(hdr, static_cast<float*>(param));
      return 0;
    case FRAME_MSG_MEASURE: {
      u32 result = FrameCallBaseProc(hdr, msg, param);
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (m && (hdr->flags & UI_BTN_FLAG_MIN_100))
        m->outDims[0] = std::max(m->outDims[0], 100.0f);
      if (m && (hdr->flags & UI_BTN_FLAG_MIN_120))
        m->outDims[0] = std::max(m->outDims[0], 120.0f);
      return result;
    }
    case CTLBTN_MSG_DRAW_LABEL: {
      const auto* r = static_cast<const FrameTextLayoutRecord*>(msg);
      if (!r)
        return 0;
      const bool grey = !FrameIsEnabled(hdr->frameId) || (r->word3 & 1);
      FrameAddTextContent(hdr->frameId, r->text, r->textStyle, r->rect, r->word1 | LABEL_FLAGS,
                          FRAME_TEXT_STYLE_DEFAULT, r->word2, grey ? LABEL_COLOR_GREY : LABEL_COLOR,
                          reinterpret_cast<FrameTextParams*>(r->data),
                          static_cast<TArray<HGrModel>*>(r->outList), FRAME_LAYER_TEXT);
      return 0;
    }
    case CTLBTN_MSG_GET_BOX:
      if (param) {
        auto* box = static_cast<CtlBtnBox*>(param);
        box->height = 18;
        box->width = 18;
        box->gap = 4;
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
