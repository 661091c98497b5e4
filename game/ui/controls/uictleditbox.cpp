// The game's edit box: the field, its caret and selection, the indicator
// of the active input method, and the classes of the input-method windows
// the engine edit opens.
#include "base/os/errdump/ederror.h"
#include "base/os/ime/imeinput.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctledit.h"
#include "engine/event/event.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/gr/grsolid.h"
#include "engine/text/text.h"
#include "game/ui/controls/uictlpriv.h"
#include "game/ui/controls/uictlskin.h"

// Named after the file: the library's files compile in batches.
namespace uictleditbox_impl {

using namespace IUiCtl;

HGrMaterial s_editCaretMaterial = nullptr;
HGrMaterial s_editSelectionMaterial = nullptr;
HFrameImageList s_imeIndicatorList = nullptr;
// The last input-method state refused, so that a state the desktop keeps
// reporting is logged once and not at every redraw.
u32 s_refusedLanguage = 0;
u32 s_refusedStatus = 0;

constexpr u32 ART_FIELD = 134716;
constexpr u32 ART_FIELD_EMPTY_FOCUS = 134717;
constexpr u32 ART_IME_INDICATOR = 8959;
constexpr u32 CARET_COLOR = 0xFFF0F0F0;
constexpr u32 SELECTION_COLOR = 0x60A096DC;
constexpr u32 TEXT_COLOR = 0xFFF0F0F0;
constexpr u32 TEXT_GREY = 0xFFA0A0A0;
constexpr u32 TEXT_CAPS_WARNING = 42;
// The material flags of the frame system's flat quads.
constexpr u32 FLAT_MATERIAL_FLAGS = 0x3E0;
constexpr u32 IME_LANG_NO_INDICATOR = 5;
constexpr u32 IME_LANG_LAST = 5;
constexpr u32 IME_STATUS_KIND_SHIFT = 16;
constexpr u32 IME_CELL_CHT_KINDS = 4;
constexpr u32 IME_CELL_CHS_KINDS = 15;

void AddSolid(u32 frameId, const FramePaintRecord* paint, HGrMaterial material) {
  if (!material)
    return;
  const float uvPos[2] = {0, 0};
  const float uvDims[2] = {1, 1};
  FrameAddModelContent(frameId, paint->rect, material, uvPos, uvDims, paint->layer,
                       reinterpret_cast<HGrModel*>(paint->outModel));
}

void PaintIndicator(u32 frameId, const FramePaintRecord* paint) {
  if (!FrameHasFocus(frameId))
    return;
  const u32 language = EventGetImeLanguage();
  const u32 status = EventGetImeIndicator();
  if (language == IME_LANG_NONE || language == IME_LANG_NO_INDICATOR)
    return;
  u32 cell = 0;
  if (!UiCtlEditImeCell(language, status, &cell)) {
    if (language != s_refusedLanguage || status != s_refusedStatus) {
      s_refusedLanguage = language;
      s_refusedStatus = status;
      LogPrintfAnsi(2, "UI: the input method reported language %u with status 0x%x, which names "
                    "no indicator; none is shown", language, status);
    }
    return;
  }
  if (s_imeIndicatorList)
    FrameAddImageListContent(frameId, paint->rect, s_imeIndicatorList, cell, paint->layer,
                             reinterpret_cast<HGrModel*>(paint->outModel));
}

// Answers a paint request; false for the parts the engine edit draws.
bool Paint(u32 frameId, const FramePaintRecord* paint) {
  switch (paint->word1) {
    case CTL_EDIT_PAINT_BACKGROUND: {
      const bool emptyFocus = FrameHasFocus(frameId) && CtlEditGetLength(frameId) == 0;
      PaintBorderArt(frameId, paint, emptyFocus ? ART_FIELD_EMPTY_FOCUS : ART_FIELD,
                     Coord2u{32, 16});
      return true;
    }
    case CTL_EDIT_PAINT_CARET:
      AddSolid(frameId, paint, s_editCaretMaterial);
      return true;
    case CTL_EDIT_PAINT_SELECTION:
      AddSolid(frameId, paint, s_editSelectionMaterial);
      return true;
    case CTL_EDIT_PAINT_INDICATOR:
      PaintIndicator(frameId, paint);
      return true;
  }
  return false;
}

}  // namespace uictleditbox_impl

bool UiCtlEditImeCell(u32 language, u32 status, u32* outCell) {
  using namespace uictleditbox_impl;
  u32 cell = 0;
  if (language > IME_LANG_LAST)
    return false;
  if (status < (1u << IME_STATUS_KIND_SHIFT)) {
    cell = status ? language : 0;
  } else if (language == IME_LANG_CHT) {
    cell = (status >> IME_STATUS_KIND_SHIFT) + IME_CELL_CHT_KINDS;
  } else if (language == IME_LANG_CHS) {
    cell = (status >> IME_STATUS_KIND_SHIFT) + IME_CELL_CHS_KINDS;
  } else {
    return false;
  }
  if (cell >= UI_IME_INDICATOR_CELLS)
    return false;
  *outCell = cell;
  return true;
}

u32 UiCtlEditBoxProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictleditbox_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
      ASSERTMSG(!s_editCaretMaterial, "!s_editCaretMaterial");
      if (s_editCaretMaterial)
        return 0;
      const u32 caret = CARET_COLOR;
      const u32 selection = SELECTION_COLOR;
      s_editCaretMaterial = GrMaterialCreateColorEx(&caret, FLAT_MATERIAL_FLAGS, 0);
      s_editSelectionMaterial = GrMaterialCreateColorEx(&selection, FLAT_MATERIAL_FLAGS, 0);
      char16_t art[3];
      FileIdToName(ART_IME_INDICATOR, art);
      s_imeIndicatorList = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{17, 17},
                                                Coord2u{128, 128}, art, UI_IME_INDICATOR_CELLS);
      s_refusedLanguage = s_refusedStatus = 0;
      return 0;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(s_editCaretMaterial);
      HandleCloseSafe(s_editSelectionMaterial);
      HandleCloseSafe(s_imeIndicatorList);
      s_editCaretMaterial = nullptr;
      s_editSelectionMaterial = nullptr;
      s_imeIndicatorList = nullptr;
      return 0;
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (paint && Paint(hdr->frameId, paint))
        return 0;
      break;
    }
    case FRAME_MSG_ENABLE:
      FrameClearContent(hdr->frameId);
      break;
    case FRAME_MSG_GET_BORDERS:
      SetBorders(param, 6, 3, 6, 3);
      return 0;
    case CTL_EDIT_MSG_DRAW_TEXT:
      DrawLabel(hdr->frameId, static_cast<const FrameTextLayoutRecord*>(msg), 0,
                FrameIsEnabled(hdr->frameId) ? TEXT_COLOR : TEXT_GREY);
      return 0;
    case CTL_EDIT_MSG_CAPS_WARNING:
      if (auto* warning = static_cast<CtlEditCapsWarning*>(param)) {
        warning->codedText = TextEncode(TEXT_CAPS_WARNING);
        warning->proc = &UiCtlTipProc;
      }
      break;
    case CTL_EDIT_MSG_CHILD_CLASSES: {
      auto* classes = static_cast<CtlEditChildClasses*>(param);
      ASSERTMSG(classes, "param");
      if (classes)
        *classes = {&UiCtlImeCandProc, &UiCtlImeReadingProc, &UiCtlScrollProc};
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
