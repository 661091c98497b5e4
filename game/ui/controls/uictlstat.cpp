// The statistic control and the option pages' note text.
#include "game/ui/controls/uictlstat.h"

#include <algorithm>
#include <string>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/ui/controls/uictlpriv.h"
#include "game/ui/controls/uictlskin.h"

// Named after the file: the library's files compile in batches.
namespace uictlstat_impl {

constexpr u32 NAME_STYLES = 0x80300;
constexpr u32 VALUE_STYLES = 0x300;
constexpr u32 NAME_COLOR = 0xFFFFEAB8;
constexpr u32 VALUE_COLOR = 0xFFF0F0F0;
constexpr u32 VALUE_CLASS_STYLES = 0xA4000;
constexpr u32 VALUE_TEXT_FLAGS = 64;
constexpr u32 MARGINS_VALUE = 138;  // the right edge
constexpr u32 MARGINS_NAME = 134;   // the left edge
constexpr float VALUE_INSET = 5;
constexpr u32 PARAM_NUMBER = 1;
constexpr u32 NOTE_TEXT_STYLE = 3;
constexpr u32 BAND_ART_FLAGS = 7;
constexpr u32 BAND_TITLE_STYLE = 20;
constexpr u32 BAND_TITLE_COLOR = 0xFFDCDCDC;
constexpr u32 LAYER_ART = 0;
constexpr u32 LAYER_TITLE = 3;
constexpr u32 TEXT_LITERAL_LINE = 8;
constexpr u32 PARAM_LITERAL = 7;

void SetCoded(u32 frame, u32 child, const void* coded) {
  FrameSendMessage(FrameGetChild(frame, child), CTLTEXT_MSG_SET_CODED_TEXT, const_cast<void*>(coded),
                   nullptr);
}

void OnCreate(u32 frame) {
  if (u32 name = FrameCreate(frame, NAME_STYLES, UI_STAT_CHILD_NAME, &CtlTextProc, nullptr, nullptr)) {
    FrameSendMessage(name, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&NAME_COLOR), nullptr);
    FrameSetMouseFlags(name, 0, ~0u);
  }
  if (u32 value =
          FrameCreate(frame, VALUE_STYLES, UI_STAT_CHILD_VALUE, &UiCtlStatValueProc, nullptr, nullptr))
    FrameSetMouseFlags(value, 0, ~0u);
}

void PlaceOrMeasure(u32 frame, bool apply, float width, float height, float* outDims) {
  float margins[4] = {0, 0, width, height};
  float occupied[2] = {0, 0};
  FrameMarginsParams value = {};
  FrameMarginsParams name = {};
  if (apply) {
    FrameMarginsPlaceChild(FrameGetChild(frame, UI_STAT_CHILD_VALUE), MARGINS_VALUE, margins, &value);
    FrameMarginsPlaceChild(FrameGetChild(frame, UI_STAT_CHILD_NAME), MARGINS_NAME, margins, &name);
    return;
  }
  FrameMarginsMeasureChild(FrameGetChild(frame, UI_STAT_CHILD_VALUE), MARGINS_VALUE, margins,
                           occupied, &value);
  FrameMarginsMeasureInset(VALUE_INSET, FRAME_MARGINS_RIGHT, margins, occupied);
  FrameMarginsMeasureChild(FrameGetChild(frame, UI_STAT_CHILD_NAME), MARGINS_NAME, margins,
                           occupied, &name);
  if (outDims) {
    outDims[0] = occupied[0];
    outDims[1] = occupied[1];
  }
}

}  // namespace uictlstat_impl

u32 UiCtlStatProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictlstat_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      OnCreate(frame);
      break;
    case FRAME_MSG_GET_BORDERS:
      ASSERTMSG(param, "clientBorder");
      SetBorders(param, 0, 2, 0, 2);
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* layout = static_cast<const FrameLayoutMsg*>(msg))
        PlaceOrMeasure(frame, true, layout->width, layout->height, nullptr);
      return 0;
    case FRAME_MSG_MEASURE:
      if (const auto* measure = static_cast<const FrameMeasureMsg*>(msg))
        PlaceOrMeasure(frame, false, measure->availWidth, measure->availHeight, measure->outDims);
      return 0;
    case UI_STAT_MSG_SET_NAME:
      ASSERTMSG(msg, "codedName");
      if (msg)
        SetCoded(frame, UI_STAT_CHILD_NAME, msg);
      return 0;
    case UI_STAT_MSG_SET_TEXT:
      ASSERTMSG(msg, "codedText");
      if (msg)
        SetCoded(frame, UI_STAT_CHILD_VALUE, msg);
      return 0;
    case UI_STAT_MSG_SET_VALUE: {
      const s32 value = static_cast<s32>(FrameMsgValueOf(msg));
      const u32 magnitude = value < 0 ? 0u - static_cast<u32>(value) : static_cast<u32>(value);
      SetCoded(frame, UI_STAT_CHILD_VALUE,
               TextEncodeParams(value < 0 ? UI_STAT_TEXT_NEGATIVE : UI_STAT_TEXT_VALUE, PARAM_NUMBER,
                                magnitude));
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlStatValueProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictlstat_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO: {
      auto* info = static_cast<FrameClassInfo*>(msg);
      *info->baseProc = &CtlTextProc;
      if (info->styles)
        *info->styles |= VALUE_CLASS_STYLES;
      return 0;
    }
    case FRAME_MSG_CREATE:
      FrameSendMessage(hdr->frameId, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&VALUE_COLOR), nullptr);
      FrameSendMessage(hdr->frameId, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(VALUE_TEXT_FLAGS),
                       nullptr);
      FrameAddClass(hdr->frameId, &UiCtlStatValuePanelProc, 0);
      break;
    case FRAME_MSG_MEASURE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (const auto* measure = static_cast<const FrameMeasureMsg*>(msg); measure && measure->outDims)
        measure->outDims[0] = std::max(measure->outDims[0], UI_STAT_VALUE_MIN_WIDTH);
      return result;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlStatValuePanelProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 result = UiCtlPanelProc(hdr, msg, param);
  if (hdr->msgId == FRAME_MSG_GET_BORDERS)
    if (auto* borders = static_cast<float*>(param))
      borders[1] -= 2;
  return result;
}

u32 UiCtlStatTextProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictlstat_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlTextProc;
      return 0;
    case FRAME_MSG_CREATE:
      FrameSetTextStyle(hdr->frameId, NOTE_TEXT_STYLE);
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlTitleBandProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictlstat_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_BORDERS:
      SetBorders(param, 0, 0, 0, UI_TITLE_BAND_HEIGHT);
      return 0;
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (!done)
        break;
      const float* r = done->frameRect;
      if (done->invalidLayers & (1u << LAYER_ART)) {
        const float band[4] = {r[0] - 3 + 8, r[3] + 12 - 32, r[2] + 3 - 8, r[3] + 12};
        AddBorderArt(hdr->frameId, band, UI_TITLE_BAND_ART, {128, 32}, BAND_ART_FLAGS, LAYER_ART,
                     nullptr);
      }
      if (done->invalidLayers & (1u << LAYER_TITLE)) {
        const char16_t* title = FrameGetTitle(hdr->frameId);
        if (title && title[0]) {
          const float rect[4] = {r[0] + 32, r[3] - UI_TITLE_BAND_HEIGHT, r[2] - 32, r[3]};
          FrameAddTextContent(hdr->frameId, title, ~0u, rect, BAND_TITLE_STYLE, 1, 64,
                              BAND_TITLE_COLOR, nullptr, nullptr, LAYER_TITLE);
        }
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlPlusBtnProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictlstat_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO: {
      auto* info = static_cast<FrameClassInfo*>(msg);
      // The caption lives as long as the program: every plus button shares it.
      static const std::u16string s_caption =
          TextEncodeParams(TEXT_LITERAL_LINE, PARAM_LITERAL, u"+");
      if (info->styles)
        *info->styles |= UI_BTN_STYLE_SKIN;
      *info->baseProc = &UiCtlBtnProc;
      if (info->baseFlags)
        *info->baseFlags |= UI_BTN_FLAG_SMALL;
      if (info->baseParam)
        *info->baseParam = const_cast<char16_t*>(s_caption.c_str());
      return 0;
    }
    case FRAME_MSG_MEASURE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (const auto* measure = static_cast<const FrameMeasureMsg*>(msg); measure && measure->outDims)
        measure->outDims[0] += UI_PLUS_BTN_EXTRA_WIDTH;
      return result;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
