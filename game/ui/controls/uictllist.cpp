// The game's lists: the drop list with its pop-up, the list control and
// the selectable text of list rows and candidates.
#include "base/rtl/file.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctllist.h"
#include "engine/controls/ctltextsel.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "game/ui/controls/uictlart.h"
#include "game/ui/controls/uictlpriv.h"
#include "game/ui/controls/uictlskin.h"

namespace {

using namespace IUiCtl;

constexpr u32 ART_DROP_OPEN = 134715;
constexpr u32 ART_DROP = 134713;
constexpr u32 ART_DROP_DISABLED = 300838;
constexpr u32 ART_HOVER = 134700;
constexpr u32 ART_DROP_POPUP = 134714;
constexpr u32 HOVER_TEX_OP = 14;
constexpr u32 HOVER_VALUE = 0x100000;

constexpr u32 TEXT_WHITE = 0xFFFFFFFF;
constexpr u32 TEXT_GREY = 0xFFA0A0A0;
constexpr u32 TEXT_ROW = 0xFFF0F0F0;
constexpr u32 TEXT_SELECTED = 0xFFFFEAB8;
// The drop list's label sits on one line, centred in height.
constexpr u32 DROP_LABEL_FLAGS = FRAME_TEXT_CENTRE_Y | FRAME_TEXT_SINGLE_LINE;
constexpr u32 ROW_LABEL_FLAGS = FRAME_TEXT_SINGLE_LINE;
constexpr u32 PREFIX_LABEL_FLAGS = FRAME_TEXT_SINGLE_LINE | FRAME_TEXT_CENTRE_X;
constexpr u32 SELECTABLE_HIGHLIGHT_LAYER = 5;

void PaintDropFace(u32 frameId, const FramePaintRecord* paint) {
  const u32 face = CtlDropListIsOpen(frameId)  ? ART_DROP_OPEN
                   : FrameIsEnabled(frameId) ? ART_DROP
                                             : ART_DROP_DISABLED;
  PaintBorderArt(frameId, paint, face, Coord2u{128, 32});
  if (!FrameIsMouseOver(frameId))
    return;
  const float* r = paint->rect;
  const float inset[4] = {r[0] + 3, r[1] + 3, r[2] - 3, r[3] - 3};
  AddWholeArt(frameId, inset, ART_HOVER, 32, HOVER_TEX_OP, HOVER_VALUE, paint->layer, nullptr);
}

u32 SelectableWord(u32 frameId, u32 msgId) {
  u32 word = 0;
  FrameSendMessage(frameId, msgId, nullptr, &word);
  return word;
}

u32 SelectableColour(u32 frameId) {
  if (!FrameIsEnabled(frameId))
    return TEXT_GREY;
  return SelectableWord(frameId, CTL_TEXTSEL_MSG_GET_SELECTED) ? TEXT_SELECTED : TEXT_ROW;
}

}  // namespace

u32 UiCtlDropListProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlDropListProc;
      return 0;
    case FRAME_MSG_PAINT: {
      if (const FramePaintRecord* paint = PaintRequestFor(msg, 0)) {
        PaintDropFace(hdr->frameId, paint);
        return 0;
      }
      break;
    }
    case FRAME_MSG_ENABLE:
    case FRAME_MSG_MOUSE_OVER:
      FrameClearContent(hdr->frameId);
      break;
    case FRAME_MSG_GET_BORDERS:
      SetBorders(param, 14, 9, 36, 11);
      return 0;
    case CTL_DROPLIST_MSG_LIST_SETTINGS:
      if (auto* settings = static_cast<CtlDropListSettings*>(param))
        *settings = {&UiCtlDropPopupProc, 4, -4, 5, -5};
      return 0;
    case CTL_DROPLIST_MSG_DRAW_TEXT:
      DrawLabel(hdr->frameId, static_cast<const FrameTextLayoutRecord*>(msg), DROP_LABEL_FLAGS,
                FrameIsEnabled(hdr->frameId) ? TEXT_WHITE : TEXT_GREY);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlDropPopupProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &UiCtlListProc;
      return 0;
    case FRAME_MSG_PAINT: {
      if (const FramePaintRecord* paint = PaintRequestFor(msg, 0)) {
        PaintBorderArt(hdr->frameId, paint, ART_DROP_POPUP, Coord2u{32, 32});
        return 0;
      }
      break;
    }
    case FRAME_MSG_GET_BORDERS:
      SetBorders(param, 4, 4, 4, 2);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlListProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlListProc;
      return 0;
    case FRAME_MSG_PAINT: {
      if (const FramePaintRecord* paint = PaintRequestFor(msg, CTL_LIST_PAINT_SELECTION)) {
        const float* r = paint->rect;
        const float row[4] = {r[0] - 3, r[1] - 1, r[2] + 5, r[3] + 1};
        UiArtAddHighlight(hdr->frameId, row, CTL_LIST_LAYER_SELECTION, true, false,
                          reinterpret_cast<HGrModel*>(paint->outModel));
        return 0;
      }
      break;
    }
    case CTL_LIST_MSG_METRICS:
      if (auto* metrics = static_cast<CtlListMetrics*>(param))
        *metrics = {&UiCtlScrollProc, 4, 2, 4, 2, 2, 2};
      return 0;
    case CTL_LIST_MSG_TEXT:
      DrawLabel(hdr->frameId, static_cast<const FrameTextLayoutRecord*>(msg), ROW_LABEL_FLAGS,
                TEXT_ROW);
      return 0;
    case CTL_LIST_MSG_TEXT_UNSELECTABLE:
      DrawLabel(hdr->frameId, static_cast<const FrameTextLayoutRecord*>(msg), ROW_LABEL_FLAGS,
                TEXT_GREY);
      return 0;
    case CTL_LIST_MSG_TEXT_SELECTED:
      DrawLabel(hdr->frameId, static_cast<const FrameTextLayoutRecord*>(msg), ROW_LABEL_FLAGS,
                TEXT_SELECTED);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlSelectableTextProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlTextSelectableProc;
      return 0;
    case FRAME_MSG_GET_BORDERS:
      SetBorders(param, 1, 0, 1, 2);
      return 0;
    case CTL_TEXTSEL_MSG_DRAW_TEXT:
      DrawLabel(hdr->frameId, static_cast<const FrameTextLayoutRecord*>(msg), ROW_LABEL_FLAGS,
                SelectableColour(hdr->frameId));
      return 0;
    case CTL_TEXTSEL_MSG_DRAW_PREFIX:
      DrawLabel(hdr->frameId, static_cast<const FrameTextLayoutRecord*>(msg), PREFIX_LABEL_FLAGS,
                SelectableColour(hdr->frameId));
      return 0;
    case CTL_TEXTSEL_MSG_DRAW_BACKGROUND: {
      // The game's rows have no flat backdrop: only the highlight border.
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (!done || !(done->invalidLayers & (1u << SELECTABLE_HIGHLIGHT_LAYER)))
        return 0;
      const u32 frameId = hdr->frameId;
      const bool selected = SelectableWord(frameId, CTL_TEXTSEL_MSG_GET_SELECTED) != 0;
      const bool hover = FrameIsMouseOver(frameId) &&
                         SelectableWord(frameId, CTL_TEXTSEL_MSG_GET_SELECTABLE) != 0;
      UiArtAddHighlight(frameId, done->frameRect, SELECTABLE_HIGHLIGHT_LAYER, selected, hover,
                        nullptr);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
