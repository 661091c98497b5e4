// The game's fields: edit and auto-complete fields with their pop-up, the
// slider, and the page control with its tabs and page panel.
#include <algorithm>

#include "base/rtl/file.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctleditac.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctlslider.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "game/ui/controls/uictlpriv.h"
#include "game/ui/controls/uictlskin.h"

namespace {

using namespace IUiCtl;

constexpr u32 ART_AUTO_POPUP = 142998;
constexpr u32 ART_TRACK = 205451;
constexpr u32 ART_TRACK_DISABLED = 134729;
constexpr u32 ART_THUMB = 205452;
constexpr u32 ART_THUMB_DISABLED = 134730;
constexpr u32 ART_TAB_CHECKED = 134721;
constexpr u32 ART_TAB = 134722;
constexpr u32 ART_PAGE_PANEL = 134720;
constexpr u32 TAB_TEXT = 0xFFFFFFFF;
constexpr u32 TAB_TEXT_GREY = 0xFFA0A0A0;
constexpr u32 TAB_LABEL_FLAGS = 0x40;

// A pop-up whose centre lies above its parent's centre opened upward: its
// open edge faces down toward the field.
bool OpensUpward(u32 frameId) {
  const u32 parent = FrameGetParent(frameId);
  if (!parent)
    return false;
  float own[4], field[4];
  FrameGetRect(own, frameId);
  FrameGetRect(field, parent);
  return own[1] + own[3] > field[1] + field[3];
}

}  // namespace

u32 UiCtlEditProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlEditProc;
      return 0;
    case FRAME_MSG_CREATE:
      // Adding a class may move the class records: nothing of hdr after it.
      FrameAddClass(hdr->frameId, &UiCtlEditBoxProc, 0);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlAutoCompleteProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlEditAutoCompleteProc;
      return 0;
    case FRAME_MSG_CREATE:
      FrameAddClass(hdr->frameId, &UiCtlEditBoxProc, 0);
      return 0;
    case CTL_EDITAC_MSG_PARAMS:
      if (auto* p = static_cast<CtlEditAcParams*>(param))
        *p = {&UiCtlSelectableTextProc, &UiCtlAutoPopupProc, 1.0f, -1.0f, 0, 0, 100.0f};
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlAutoPopupProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &UiCtlViewProc;
      return 0;
    case FRAME_MSG_PAINT: {
      const FramePaintRecord* paint = PaintRequestFor(msg, 0);
      if (!paint)
        break;
      float rect[4] = {paint->rect[0], paint->rect[1], paint->rect[2], paint->rect[3]};
      if (OpensUpward(hdr->frameId))
        std::swap(rect[1], rect[3]);
      AddBorderArt(hdr->frameId, rect, ART_AUTO_POPUP, Coord2u{32, 32}, 0, paint->layer,
                   paint->outModel);
      return 0;
    }
    case FRAME_MSG_GET_BORDERS:
      if (OpensUpward(hdr->frameId))
        SetBorders(param, 4, 2, 4, 4);
      else
        SetBorders(param, 4, 4, 4, 2);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlSliderProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlSliderProc;
      return 0;
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (!paint)
        break;
      const bool enabled = FrameIsEnabled(hdr->frameId);
      if (paint->word1 == CTL_SLIDER_PAINT_TRACK) {
        PaintBorderArt(hdr->frameId, paint, enabled ? ART_TRACK : ART_TRACK_DISABLED,
                       Coord2u{32, 16});
        return 0;
      }
      if (paint->word1 == CTL_SLIDER_PAINT_THUMB) {
        AddWholeArt(hdr->frameId, paint->rect, enabled ? ART_THUMB : ART_THUMB_DISABLED, 32, 0, 0,
                    paint->layer, paint->outModel);
        return 0;
      }
      break;
    }
    case FRAME_MSG_ENABLE:
      FrameClearContent(hdr->frameId);
      break;
    case CTL_SLIDER_MSG_METRICS:
      if (auto* m = static_cast<CtlSliderMetrics*>(param))
        *m = {16, 32, 32};
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlPageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlPageProc;
      return 0;
    case FRAME_MSG_GET_BORDERS:
      SetBorders(param, 0, 0, 0, 0);
      return 0;
    case CTL_PAGE_MSG_METRICS:
      if (auto* m = static_cast<CtlPageMetrics*>(param)) {
        if (FrameMsgValueOf(msg) == 0)
          *m = {&UiCtlPagePanelProc, &UiCtlTabBtnProc, 8.0f, 0, -2.0f, 26.0f, 0};
        else
          *m = {nullptr, nullptr, 0, 0, 0, 0, 0};
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlTabBtnProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT:
      return 0;
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && (done->invalidLayers & 1u))
        AddBorderArt(hdr->frameId, done->frameRect,
                     CtlGetMsg72(hdr->frameId) ? ART_TAB_CHECKED : ART_TAB, Coord2u{32, 32}, 0, 0,
                     nullptr);
      break;
    }
    case FRAME_MSG_GET_BORDERS:
      // The chosen tab stands 2 units taller than the others.
      if (CtlGetMsg72(hdr->frameId))
        SetBorders(param, 16, 4, 16, 12);
      else
        SetBorders(param, 16, 2, 16, 14);
      return 0;
    case CTLBTN_MSG_DRAW_LABEL:
      DrawLabel(hdr->frameId, static_cast<const FrameTextLayoutRecord*>(msg), TAB_LABEL_FLAGS,
                FrameIsEnabled(hdr->frameId) ? TAB_TEXT : TAB_TEXT_GREY);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlPagePanelProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && (done->invalidLayers & 1u))
        AddBorderArt(hdr->frameId, done->frameRect, ART_PAGE_PANEL, Coord2u{32, 32}, 0, 0, nullptr);
      break;
    }
    case FRAME_MSG_GET_BORDERS:
      SetBorders(param, 8, 8, 8, 12);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
