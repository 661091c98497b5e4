// The delete dialog: the player types the character's name to confirm.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/ui/char/uichselect.h"
#include "game/ui/controls/uictlskin.h"
#include "net/gamelib/gmname.h"

// Named after the file: the library's files compile in batches.
namespace uichdelete_impl {

constexpr u32 CHILD_TEXT = 0, CHILD_EDIT = 1, CHILD_DELETE = 2, CHILD_CANCEL = 3;
constexpr u32 TEXT_QUESTION = 469, TEXT_DELETE = 448, TEXT_CANCEL = 24, TEXT_LITERAL = 8;
constexpr u32 EDIT_CHARS = 64;
constexpr float BUTTON_MIN = 120, MEASURE_WIDTH = 300, MIN_WIDTH = 240;

struct DeleteState {
  char16_t name[UI_CHAR_NAME_CHARS + 1];
};

DeleteState* StateOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<DeleteState*>(*hdr->param) : nullptr;
}

void Arrange(u32 dialog, float w, float h, bool apply, float out[2]) {
  const float line = FrameGetLineHeight(dialog);
  // Measuring takes the text and the edit box at a width of 300.
  float margins[4] = {0, 0, apply ? w : MEASURE_WIDTH, h}, occupied[2] = {0, 0};
  float width = 0, height = 0;
  const auto Place = [&](u32 child, u32 flags, float minWidth) {
    FrameMarginsParams p = {};
    if (minWidth > 0) {
      p.inputMask = FrameMarginsParams::INPUT_WIDTH_MIN;
      p.width = minWidth;
    }
    if (apply)
      FrameMarginsPlaceChild(FrameGetChild(dialog, child), flags, margins, &p);
    else
      FrameMarginsMeasureChild(FrameGetChild(dialog, child), flags, margins, occupied, &p);
    return p;
  };
  // The buttons at the bottom first, cancel placed first.
  float row[4] = {margins[0], margins[1], margins[2], margins[3]};
  float rowHeight = 0;
  for (u32 child : {CHILD_CANCEL, CHILD_DELETE}) {
    FrameMarginsParams p = {FrameMarginsParams::INPUT_WIDTH_MIN, BUTTON_MIN, 0, 0, 0, 0, 0};
    if (apply)
      FrameMarginsPlaceChild(FrameGetChild(dialog, child), 137, row, &p);
    else
      FrameMarginsMeasureChild(FrameGetChild(dialog, child), 137, row, occupied, &p);
    rowHeight = std::max(rowHeight, p.outHeight);
  }
  FrameMarginsApply(rowHeight, 1, margins);
  const FrameMarginsParams text = Place(CHILD_TEXT, 276, 0);
  FrameMarginsApply(line, 16, margins);
  const FrameMarginsParams edit = Place(CHILD_EDIT, 304, 0);
  width = std::max({text.outWidth, edit.outWidth, MIN_WIDTH});
  height = text.outHeight + line + edit.outHeight + line + rowHeight;
  if (out) {
    out[0] = width;
    out[1] = height;
  }
}

}  // namespace uichdelete_impl

u32 UiChDeleteProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uichdelete_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO: {
      auto* info = static_cast<FrameClassInfo*>(msg);
      *info->baseProc = &CtlDefDlgProc;
      return 0;
    }
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const auto* name = static_cast<const char16_t*>(msg ? *static_cast<void**>(msg) : nullptr);
      ASSERTMSG(name, "msg.createParam");
      auto* state = new DeleteState{};
      for (u32 i = 0; name && i < UI_CHAR_NAME_CHARS && name[i]; ++i)
        state->name[i] = name[i];
      *hdr->param = reinterpret_cast<unsigned_ptr>(state);
      FrameSetTextStyle(hdr->frameId, 8);
      const std::u16string question =
          TextEncodeParams(TEXT_QUESTION, TEXT_PARAM_STR1, TextLiteral(state->name).c_str());
      FrameCreate(hdr->frameId, 0x300, CHILD_TEXT, &CtlTextProc,
                  const_cast<char16_t*>(question.c_str()), nullptr);
      const u32 edit =
          FrameCreate(hdr->frameId, 0x2C300, CHILD_EDIT, &UiCtlEditProc, nullptr, nullptr);
      const std::u16string del = TextEncode(TEXT_DELETE), cancel = TextEncode(TEXT_CANCEL);
      const u32 button = FrameCreate(hdr->frameId, 0x24300, CHILD_DELETE, &UiCtlBtnProc,
                                     const_cast<char16_t*>(del.c_str()), nullptr);
      FrameEnable(button, false);
      FrameCreate(hdr->frameId, 0x22300, CHILD_CANCEL, &UiCtlBtnProc,
                  const_cast<char16_t*>(cancel.c_str()), nullptr);
      FrameSetFocus(edit);
      return result;
    }
    case FRAME_MSG_DESTROY: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      delete StateOf(hdr);
      *hdr->param = 0;
      return result;
    }
    case FRAME_MSG_NOTIFY: {
      DeleteState* state = StateOf(hdr);
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!state || !n)
        break;
      const u32 dialog = hdr->frameId;
      if (n->childId == CHILD_EDIT && n->notifyId == CTL_EDIT_NOTIFY_CHANGED) {
        char16_t typed[EDIT_CHARS + 1] = {};
        CtlEditGetText(FrameGetChild(dialog, CHILD_EDIT), EDIT_CHARS, typed);
        GmNameNormalize(typed);
        FrameEnable(FrameGetChild(dialog, CHILD_DELETE),
                    std::u16string_view(typed) == state->name);
        return 0;
      }
      if (n->childId == CHILD_DELETE && n->notifyId == CTLBTN_NOTIFY_CLICK) {
        char16_t name[UI_CHAR_NAME_CHARS + 1];
        std::memcpy(name, state->name, sizeof(name));
        FrameNotify(dialog, 6, 0, unsigned_ptr(name));
        if (FrameIsValid(dialog))
          FrameDestroy(dialog);
        return 0;
      }
      if (n->childId == CHILD_CANCEL && n->notifyId == CTLBTN_NOTIFY_CLICK) {
        FrameNotify(dialog, 7, 0, 0);
        if (FrameIsValid(dialog))
          FrameDestroy(dialog);
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT: {
      const auto* l = static_cast<const FrameLayoutMsg*>(msg);
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (l && l->width > 0 && l->height > 0)
        Arrange(hdr->frameId, l->width, l->height, true, nullptr);
      return result;
    }
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (m) {
        float size[2];
        Arrange(hdr->frameId, m->availWidth, m->availHeight, false, size);
        m->outDims[0] = size[0];
        m->outDims[1] = size[1];
      }
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
