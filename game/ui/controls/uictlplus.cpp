// The plus button: a small game button whose face reads "+".
#include "engine/text/text.h"
#include "engine/frame/frametext.h"
#include "game/ui/controls/uictlskin.h"

u32 UiCtlPlusButtonProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg)) {
        if (info->styles)
          *info->styles |= UI_BTN_STYLE_SKIN;  // the game's button face
        *info->baseProc = &UiCtlBtnProc;
      }
      return 0;
    case FRAME_MSG_CREATE:
      // The face is always the plus sign, whatever the creator passed.
      if (msg) {
        static const char16_t PLUS[] = u"+";
        const std::u16string coded = TextEncodeParams(8, TEXT_PARAM_STR1, PLUS);
        void* saved = *static_cast<void**>(msg);
        *static_cast<const void**>(msg) = coded.c_str();
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        *static_cast<void**>(msg) = saved;
        return result;
      }
      break;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        const float line = FrameGetLineHeight(hdr->frameId);
        m->outDims[0] = line + 4;
        m->outDims[1] = line + 4;
        return 0;
      }
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
