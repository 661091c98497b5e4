// The game's boxes: the tip box of tooltips and floating panels, the
// caption strip, the framed panel and the heading text.
#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/frametext.h"
#include "game/ui/controls/uictlpriv.h"
#include "game/ui/controls/uictlskin.h"

// Named after the file: the library's files compile in batches.
namespace uictlbox_impl {

using namespace IUiCtl;

HFrameImageList s_closeImgList = nullptr;

constexpr u32 ART_CLOSE_BOX = 134733;
constexpr u32 ART_TIP = 143005;
constexpr u32 ART_TIP_COLOURED = 284000;
constexpr u32 ART_TITLE = 164469;
constexpr u32 ART_PANEL = 134698;
constexpr u32 ART_PANEL_2 = 134696;
constexpr u32 ART_PANEL_4 = 134697;
constexpr u32 ART_PANEL_8 = 156340;
constexpr u32 ART_PANEL_10 = 191395;
constexpr u32 ART_PANEL_OVERLAY = 144524;
constexpr u32 PANEL_TINT = 0x80FFFFFF;
constexpr u32 TITLE_TEXT_COLOR = 0xFFFFFFFF;
constexpr u32 TITLE_TEXT_FLAGS = 16;
constexpr u32 TITLE_TEXT_STYLE = 8;
constexpr u32 HEADING_TEXT_STYLE = 8;
constexpr u32 CLOSE_BOX_SIZE = 16;
constexpr float CLOSE_BOX_INSET = 4;

// The close box of a w x h tip box, in the frame's own coordinates.
void TipCloseBox(float w, float h, float box[4]) {
  box[0] = w - CLOSE_BOX_INSET - CLOSE_BOX_SIZE;
  box[1] = h - CLOSE_BOX_INSET - CLOSE_BOX_SIZE;
  box[2] = w - CLOSE_BOX_INSET;
  box[3] = h - CLOSE_BOX_INSET;
}

void TipPaintDone(const FrameMsgHeader* hdr, const FramePaintDoneMsg* done) {
  const u32 frame = hdr->frameId;
  const u32 colour = hdr->param ? u32(*hdr->param) : 0;
  const bool coloured = (colour >> 24) != 0;
  const float* f = done->frameRect;
  if (coloured && (done->invalidLayers & 1u)) {
    const float backdrop[4] = {f[0] + 2, f[1] + 2, f[2] - 2, f[3] - 2};
    CtlAddFlatQuad(frame, backdrop, colour, 0, nullptr);
  }
  if (done->invalidLayers & (1u << 1))
    AddBorderArt(frame, f, coloured ? ART_TIP_COLOURED : ART_TIP, Coord2u{32, 32}, 0, 1, nullptr);
  if ((hdr->flags & UI_TIP_FLAG_CLOSE) && s_closeImgList && (done->invalidLayers & (1u << 2))) {
    u32 cell = 0;
    if (done->trackElement == FRAME_NC_CLOSE)
      cell = done->clickElement == FRAME_NC_CLOSE ? 2 : 1;
    const float rect[4] = {f[2] - CLOSE_BOX_INSET - CLOSE_BOX_SIZE,
                           f[3] - CLOSE_BOX_INSET - CLOSE_BOX_SIZE, f[2] - CLOSE_BOX_INSET,
                           f[3] - CLOSE_BOX_INSET};
    FrameAddImageListContent(frame, rect, s_closeImgList, cell, 2, nullptr);
  }
}

u32 PanelArt(u32 flags, u32* texOp) {
  *texOp = 7;
  if (flags & UI_PANEL_FLAG_ART_8) {
    *texOp = 4;
    return ART_PANEL_8;
  }
  if (flags & UI_PANEL_FLAG_ART_2)
    return ART_PANEL_2;
  if (flags & UI_PANEL_FLAG_ART_4)
    return ART_PANEL_4;
  if (flags & UI_PANEL_FLAG_ART_10)
    return ART_PANEL_10;
  return ART_PANEL;
}

void PanelPaintDone(const FrameMsgHeader* hdr, const FramePaintDoneMsg* done) {
  const u32 flags = hdr->flags;
  if (flags & UI_PANEL_FLAG_OVERLAY) {
    if (done->invalidLayers & (1u << 9))
      AddBorderArt(hdr->frameId, done->frameRect, ART_PANEL_OVERLAY, Coord2u{32, 32}, 7, 9,
                   nullptr);
    return;
  }
  if (!(done->invalidLayers & 1u))
    return;
  u32 texOp = 0;
  const u32 art = PanelArt(flags, &texOp);
  HGrModel model = nullptr;
  AddBorderArt(hdr->frameId, done->frameRect, art, Coord2u{32, 32}, texOp, 0,
               (flags & UI_PANEL_FLAG_TINT) ? reinterpret_cast<void**>(&model) : nullptr);
  if (model) {
    const u32 tint = PANEL_TINT;
    GrModelSetColor(model, &tint);
    HandleClose(model);
  }
}

}  // namespace uictlbox_impl

u32 UiCtlTipProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictlbox_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
      ASSERTMSG(!s_closeImgList, "!s_closeImgList");
      if (!s_closeImgList) {
        char16_t art[3];
        FileIdToName(ART_CLOSE_BOX, art);
        s_closeImgList = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{16, 16},
                                              Coord2u{64, 16}, art, 3);
      }
      return 0;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(s_closeImgList);
      s_closeImgList = nullptr;
      return 0;
    case FRAME_MSG_PAINT_DONE:
      if (msg)
        TipPaintDone(hdr, static_cast<const FramePaintDoneMsg*>(msg));
      break;
    case FRAME_MSG_GET_BORDERS:
      SetBorders(param, 7, 9, 7, (hdr->flags & UI_TIP_FLAG_CLOSE) ? 20 : 9);
      return 0;
    case FRAME_MSG_HIT_TEST: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      auto* hit = static_cast<FrameHitTestMsg*>(msg);
      if ((hdr->flags & UI_TIP_FLAG_CLOSE) && hit && hit->element) {
        float box[4];
        TipCloseBox(hit->size[0], hit->size[1], box);
        const float x = hit->point[0];
        const float y = hit->point[1];
        if (x >= box[0] && x < box[2] && y >= box[1] && y < box[3])
          *hit->element = FRAME_NC_CLOSE;
      }
      return result;
    }
    case FRAME_MSG_NC_ZONE: {
      const auto* zone = static_cast<const FrameNcZoneMsg*>(msg);
      if (zone && (zone->changedMask & (1u << FRAME_NC_CLOSE)))
        FrameClearContentLayers(hdr->frameId, 1u << 2);
      break;
    }
    case UI_TIP_MSG_SET_COLOR: {
      const u32 colour = u32(FrameMsgValueOf(msg));
      if (hdr->param && u32(*hdr->param) != colour) {
        *hdr->param = colour;
        FrameClearContent(hdr->frameId);
      }
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlTitleProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictlbox_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlTextProc;
      return 0;
    case FRAME_MSG_CREATE: {
      u32 colour = TITLE_TEXT_COLOR;
      FrameSendMessage(hdr->frameId, CTLTEXT_MSG_SET_COLOR, &colour, nullptr);
      FrameSendMessage(hdr->frameId, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(TITLE_TEXT_FLAGS),
                       nullptr);
      FrameSetTextStyle(hdr->frameId, TITLE_TEXT_STYLE);
      return 0;
    }
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && (done->invalidLayers & (1u << 2)))
        AddBorderArt(hdr->frameId, done->frameRect, ART_TITLE, Coord2u{512, 32}, 0, 2, nullptr);
      break;
    }
    case FRAME_MSG_GET_BORDERS:
      SetBorders(param, 12, 8, 12, 8);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlPanelProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictlbox_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT_DONE:
      if (msg)
        PanelPaintDone(hdr, static_cast<const FramePaintDoneMsg*>(msg));
      break;
    case FRAME_MSG_GET_BORDERS:
      if (hdr->flags & UI_PANEL_FLAG_OVERLAY)
        break;
      if (hdr->flags & UI_PANEL_FLAG_ART_8)
        SetBorders(param, 4, 9, 4, 10);
      else
        SetBorders(param, 6, 4, 6, 4);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlTitledPanelProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictlbox_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (!done)
        break;
      if (done->invalidLayers & 1u)
        AddBorderArt(hdr->frameId, done->frameRect, ART_PANEL, Coord2u{32, 32}, 7, 0, nullptr);
      const char16_t* title = FrameGetTitle(hdr->frameId);
      if (title && *title && (done->invalidLayers & (1u << 1))) {
        const float* f = done->frameRect;
        const float rect[4] = {f[0] + 6, f[3] - 20, f[2] - 6, f[3]};
        FrameAddTextContent(hdr->frameId, title, u32(-1), rect, 0, TITLE_TEXT_STYLE, 0,
                            TITLE_TEXT_COLOR, nullptr, nullptr, 1);
      }
      break;
    }
    case FRAME_MSG_GET_BORDERS:
      SetBorders(param, 6, 6, 6, 20);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlHeadingProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictlbox_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlTextProc;
      return 0;
    case FRAME_MSG_CREATE:
      FrameSetTextStyle(hdr->frameId, HEADING_TEXT_STYLE);
      return 0;
    case FRAME_MSG_GET_BORDERS: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (auto* b = static_cast<float*>(param); b && (hdr->styles & UI_HEADING_STYLE_SPACED)) {
        const float half = FrameGetLineHeight(hdr->frameId) / 2;
        b[1] = half;
        b[3] = half;
      }
      return result;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
