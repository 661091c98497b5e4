// The game's input-method windows: the candidate list with its page
// buttons, entries and page text, and the reading window, both on the
// framed panel; and the square button the page buttons are made of.
#include "base/os/errdump/ederror.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlime.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextsel.h"
#include "game/ui/controls/uictlpriv.h"
#include "game/ui/controls/uictlskin.h"

namespace {

using namespace IUiCtl;

constexpr u32 ART_SQUARE_PRESSED = 134698;
constexpr u32 ART_SQUARE_HOVER = 134696;
constexpr u32 ART_SQUARE_CHECK = 157942;
constexpr u32 CHECK_LAYER = 4;
constexpr u32 INDEX_TEXT_FLAGS = 17;

bool Pushed(u32 frameId) {
  return CtlGetMsg73(frameId) != 0;
}

// Borders that move the label with the pressed face.
void PressBorders(u32 frameId, void* param, float side) {
  if (Pushed(frameId))
    SetBorders(param, side + 2, side - 2, side - 2, side + 2);
  else
    SetBorders(param, side, side, side, side);
}

u32 PageButtonProc(const FrameMsgHeader* hdr, void* msg, void* param, const char16_t* label) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &UiCtlSquareBtnProc;
      return 0;
    case FRAME_MSG_CREATE:
      CtlBtnSetText(hdr->frameId, label);
      return 0;
    case FRAME_MSG_GET_BORDERS:
      PressBorders(hdr->frameId, param, 4);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

}  // namespace

u32 UiCtlImeCandProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlImeCandProc;
      return 0;
    case FRAME_MSG_CREATE:
      // Adding a class may move the class records: nothing of hdr after it.
      FrameAddClass(hdr->frameId, &UiCtlPanelProc, UI_PANEL_FLAG_ART_4);
      return 0;
    case FRAME_MSG_PAINT_DONE:
      return 0;  // the panel above draws the window
    case CTL_IME_MSG_PARAMS: {
      auto* p = static_cast<CtlImeCandParams*>(param);
      ASSERTMSG(p, "param");
      if (p)
        *p = {&UiCtlImePageNextProc,
              &UiCtlImePagePrevProc,
              &UiCtlSelectableTextCandProc,
              &UiCtlScrollProc,
              &UiCtlImeIndexProc,
              2.0f,
              3.0f,
              6.0f,
              16.0f,
              60.0f,
              24.0f};
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlImeReadingProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlImeReadingProc;
      return 0;
    case FRAME_MSG_CREATE:
      FrameAddClass(hdr->frameId, &UiCtlPanelProc, UI_PANEL_FLAG_ART_4);
      return 0;
    case FRAME_MSG_PAINT: {
      if (PaintRequestFor(msg, 0))
        return 0;  // the panel above draws the window
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlSquareBtnProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &UiCtlBtnProc;
      return 0;
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (!paint)
        break;
      const u32 frameId = hdr->frameId;
      if (paint->word1 == 0) {
        if (Pushed(frameId))
          PaintBorderArt(frameId, paint, ART_SQUARE_PRESSED, Coord2u{32, 32});
        else if (FrameIsMouseOver(frameId))
          PaintBorderArt(frameId, paint, ART_SQUARE_HOVER, Coord2u{32, 32});
        return 0;
      }
      if (paint->word1 == 1) {
        if (CtlGetMsg72(frameId)) {
          char16_t art[3];
          FileIdToName(ART_SQUARE_CHECK, art);
          const float pos[2] = {32, 0};
          const float size[2] = {32, 32};
          FrameAddArtContent(frameId, paint->rect, art, Coord2u{64, 64}, pos, size, 0, 0,
                             CHECK_LAYER, nullptr);
        }
        return 0;
      }
      break;
    }
    case FRAME_MSG_GET_BORDERS:
      PressBorders(hdr->frameId, param, 10);
      return 0;
    case CTLBTN_MSG_GET_BOX:
      if (auto* box = static_cast<CtlBtnBox*>(param)) {
        box->width = 32;
        box->height = 32;
        box->gap = 8;
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlImePageNextProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return PageButtonProc(hdr, msg, param, u">");
}

u32 UiCtlImePagePrevProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return PageButtonProc(hdr, msg, param, u"<");
}

u32 UiCtlSelectableTextCandProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &UiCtlSelectableTextProc;
      return 0;
    case CTL_TEXTSEL_MSG_DRAW_PREFIX:
      if (msg) {
        FrameTextLayoutRecord record = *static_cast<const FrameTextLayoutRecord*>(msg);
        record.word1 |= FRAME_TEXT_CENTRE_X;
        return FrameCallBaseProc(hdr, &record, param);
      }
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlImeIndexProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlTextProc;
      return 0;
    case FRAME_MSG_CREATE:
      FrameSendMessage(hdr->frameId, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(INDEX_TEXT_FLAGS),
                       nullptr);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
