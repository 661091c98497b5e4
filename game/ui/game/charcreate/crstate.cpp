// The creation's state bar and its labels.
#include "game/ui/game/charcreate/crstate.h"

#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/ui/game/charcreate/charcreate.h"
#include "game/ui/game/charcreate/crcontext.h"
#include "game/ui/uiapi.h"
#include "game/ui/uiicon.h"
#include "game/ui/uipregame.h"

// Named after the file: the library's files compile in batches.
namespace crstate_impl {

constexpr u32 LABEL_TEXTS[CREATE_STATES] = {348, 349, 351, 346, 347, 350};
constexpr u32 LABEL_STYLES = 256;
constexpr u32 LABEL_TEXT_STYLE = 8;
constexpr u32 TEXT_STYLES = 0x20300;
constexpr u32 TEXT_TEXT_STYLE = 7;
constexpr float TEXT_RAISE = 9;
constexpr u32 ART_TEX_OP = 7;

// ---- the bar --------------------------------------------------------------

struct Bar {
  CrContext* context = nullptr;
  u32 frame = 0;
  u32 states[CREATE_STATES] = {0, 1, 2, 3, 4, 5};
  bool detailSeen = false;
};

Bar* BarOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Bar*>(*hdr->param) : nullptr;
}

void PlayClick() {
  char16_t name[3];
  FileIdToName(CHAR_CREATE_SOUND_CLICK, name);
  UiPlaySound(name, false);
}

void Refresh(Bar* bar) {
  const u32 state = CrContextGetState(bar->context);
  bool listed = false;
  for (u32 s : bar->states)
    listed |= s == state;
  if (!listed)
    return;
  for (u32 i = 0; i < CREATE_STATES; ++i)
    if (u32 label = FrameGetChild(bar->frame, i))
      FrameSendMessage(label, CR_STATE_LABEL_MSG_SET_CURRENT, FrameMsgValue(state), nullptr);
  FrameInvalidateLayout(bar->frame);
  const u32 view = CrStateCameraView(state, &bar->detailSeen);
  if (u32 pregame = CrContextGetPregameFrame(bar->context))
    FrameSendMessage(pregame, UI_PREGAME_MSG_SET_VIEW, FrameMsgValue(view), nullptr);
}

void CreateBar(const FrameMsgHeader* hdr, CrContext* context) {
  Bar* bar = new Bar();
  bar->context = context;
  bar->frame = hdr->frameId;
  *hdr->param = reinterpret_cast<unsigned_ptr>(bar);
  for (u32 i = 0; i < CREATE_STATES; ++i) {
    CrStateLabelParams params = {i, bar->states[i], 1};
    if (u32 label = FrameCreate(bar->frame, LABEL_STYLES, i, &CrStateLabelProc, &params, nullptr))
      FrameSetTextStyle(label, LABEL_TEXT_STYLE);
  }
  Refresh(bar);
  FrameRegisterMessage(bar->frame, CR_MSG_STATE_CHANGED);
  FrameRegisterMessage(bar->frame, CR_MSG_PROFESSION_CHANGED);
  FrameSetLayer(bar->frame, 1);
}

void LayoutBar(Bar* bar, const FrameLayoutMsg* layout) {
  float widths[CREATE_STATES] = {}, x[CREATE_STATES] = {};
  u32 labels[CREATE_STATES] = {};
  const float avail[2] = {layout->width, layout->height};
  for (u32 i = 0; i < CREATE_STATES; ++i) {
    labels[i] = FrameGetChild(bar->frame, i);
    float size[2] = {0, 0};
    if (labels[i])
      FrameMeasure(size, labels[i], avail);
    widths[i] = size[0];
  }
  CrStateLayoutRow(layout->width, widths, CREATE_STATES, x);
  for (u32 i = 0; i < CREATE_STATES; ++i) {
    if (!labels[i])
      continue;
    const float pos[2] = {x[i], 0};
    const float size[2] = {widths[i], layout->height};
    FrameSetRect(labels[i], pos, size);
  }
}

// ---- the labels -----------------------------------------------------------

struct Label {
  u32 frame = 0;
  u32 index = 0;
  u32 state = 0;
  u32 layoutType = 0;
  u32 current = CREATE_STATES;
};

HFrameImageList s_marks = nullptr;
u32 s_labels = 0;

Label* LabelOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Label*>(*hdr->param) : nullptr;
}

float TextWidth(const Label* label) {
  const u32 text = FrameGetChild(label->frame, CR_STATE_LABEL_CHILD_TEXT);
  if (!text || label->current != label->state)
    return 0;
  const float avail[2] = {10000, 10000};
  float size[2] = {0, 0};
  FrameMeasure(size, text, avail);
  return size[0];
}

void CreateLabel(const FrameMsgHeader* hdr, const CrStateLabelParams* params) {
  ASSERTMSG(params && params->state < CREATE_STATES, "createParam.state < CREATE_STATES");
  ASSERTMSG(params && params->layoutType < CR_LAYOUT_TYPES,
            "createParam.layoutType < LAYOUT_TYPES");
  if (!params || params->state >= CREATE_STATES || params->layoutType >= CR_LAYOUT_TYPES)
    return;
  Label* label = new Label();
  label->frame = hdr->frameId;
  label->index = params->index;
  label->state = params->state;
  label->layoutType = params->layoutType;
  *hdr->param = reinterpret_cast<unsigned_ptr>(label);
  if (!s_labels++ && !s_marks) {
    char16_t name[3];
    FileIdToName(CR_STATE_ART_MARKS, name);
    s_marks = FrameImageListCreate(GrPixelFormat(19), ART_TEX_OP, 0, Coord2u{32, 32},
                                   Coord2u{64, 64}, name, 4);
  }
  const std::u16string text = TextEncode(CrStateLabelText(label->state));
  if (u32 child = FrameCreate(label->frame, TEXT_STYLES, CR_STATE_LABEL_CHILD_TEXT, &CtlTextProc,
                              const_cast<char16_t*>(text.c_str()), nullptr)) {
    FrameSetTextStyle(child, TEXT_TEXT_STYLE);
    FrameShow(child, false);
  }
}

void DestroyLabel(const FrameMsgHeader* hdr) {
  Label* label = LabelOf(hdr);
  if (!label)
    return;
  *hdr->param = 0;
  delete label;
  if (s_labels && !--s_labels) {
    HandleCloseSafe(s_marks);
    s_marks = nullptr;
  }
}

void PaintLabel(const Label* label, const FramePaintDoneMsg* paint) {
  const float* r = paint->frameRect;
  if (label->current == label->state) {
    if (!(paint->invalidLayers & 1))
      return;
    char16_t name[3];
    FileIdToName(CR_STATE_ART_STRIP, name);
    const Coord2u art = {64, 64};
    const float middle = (r[2] - r[0]) - 2 * CR_STATE_CAP_WIDTH;
    const float parts[3][4] = {{r[0], r[1], r[0] + CR_STATE_CAP_WIDTH, r[3]},
                               {r[0] + CR_STATE_CAP_WIDTH, r[1],
                                r[0] + CR_STATE_CAP_WIDTH + (middle > 0 ? middle : 0), r[3]},
                               {r[2] - CR_STATE_CAP_WIDTH, r[1], r[2], r[3]}};
    // u from 1/64 to 1/2, fixed at 1/2, from 1/2 to 63/64; v from 1/64 to
    // 63/64 (the art quad insets half a texel).
    const float pos[3][2] = {{0.5f, 0.5f}, {31.5f, 0.5f}, {31.5f, 0.5f}};
    const float size[3][2] = {{32, 63}, {1, 63}, {32, 63}};
    for (u32 i = 0; i < 3; ++i)
      if (parts[i][2] > parts[i][0])
        FrameAddArtContent(label->frame, parts[i], name, art, pos[i], size[i], ART_TEX_OP, 0, 0,
                           nullptr);
    return;
  }
  if (!s_marks)
    return;
  const float cx = (r[0] + r[2]) / 2, cy = (r[1] + r[3]) / 2;
  const float h = CR_STATE_LABEL_SIZE / 2;
  const float cell[4] = {cx - h, cy - h, cx + h, cy + h};
  if (paint->invalidLayers & 1)
    FrameAddImageListContent(label->frame, cell, s_marks, CR_STATE_MARK_STEP, 0, nullptr);
  if ((paint->invalidLayers & 2) && label->state < label->current)
    FrameAddImageListContent(label->frame, cell, s_marks, CR_STATE_MARK_DONE, 1, nullptr);
}

void LayoutLabel(const Label* label, const FrameLayoutMsg* layout) {
  const u32 text = FrameGetChild(label->frame, CR_STATE_LABEL_CHILD_TEXT);
  ASSERTMSG(label->frame, "labelFrame");
  if (!text)
    return;
  const float width = TextWidth(label);
  const float avail[2] = {layout->width, layout->height};
  float size[2] = {0, 0};
  FrameMeasure(size, text, avail);
  const float pos[2] = {(layout->width - width) / 2,
                        (layout->height - CR_STATE_LABEL_SIZE) / 2 + TEXT_RAISE};
  const float dims[2] = {width, size[1]};
  FrameSetRect(text, pos, dims);
}

}  // namespace crstate_impl

u32 CrStateLabelText(u32 state) {
  using namespace crstate_impl;
  return state < CREATE_STATES ? LABEL_TEXTS[state] : LABEL_TEXTS[0];
}

u32 CrStateCameraView(u32 state, bool* detailSeen) {
  switch (state) {
    case CR_STATE_APPEARANCE:
      *detailSeen = true;
      return UI_PREGAME_VIEW_CREATE_CLOSE;
    case CR_STATE_BODY:
      *detailSeen = true;
      return UI_PREGAME_VIEW_CREATE_BODY;
    case CR_STATE_NAME:
      *detailSeen = true;
      return UI_PREGAME_VIEW_SELECT;
  }
  return *detailSeen ? UI_PREGAME_VIEW_SELECT : UI_PREGAME_VIEW_LOGIN;
}

void CrStateLayoutRow(float barWidth, const float* widths, u32 count, float* x) {
  float total = 0;
  for (u32 i = 0; i < count; ++i)
    total += widths[i];
  float at = (barWidth - total) / 2;
  for (u32 i = 0; i < count; ++i) {
    x[i] = at;
    at += widths[i];
  }
}

u32 CrStateBarProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace crstate_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      auto* context = static_cast<CrContext*>(msg ? *static_cast<void**>(msg) : nullptr);
      ASSERTMSG(context, "m_context");
      if (context && hdr->param)
        CreateBar(hdr, context);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      if (Bar* bar = BarOf(hdr)) {
        *hdr->param = 0;
        delete bar;
      }
      return 0;
  }
  Bar* bar = BarOf(hdr);
  if (!bar)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case CR_MSG_STATE_CHANGED:
    case CR_MSG_PROFESSION_CHANGED:
      Refresh(bar);
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || n->notifyId != FRAME_NOTIFY_MOUSE || n->childId >= CREATE_STATES)
        break;
      const auto* mouse = reinterpret_cast<const FrameMouseMsg*>(n->param);
      if (!mouse || mouse->button != 0)
        break;
      const u32 frame = bar->frame;
      CrContextSetState(bar->context, bar->states[n->childId]);
      if (!FrameIsValid(frame))
        return 0;
      Refresh(bar);
      PlayClick();
      return 0;
    }
    case FRAME_MSG_PAINT_DONE: {
      const auto* paint = static_cast<const FramePaintDoneMsg*>(msg);
      if (paint && (paint->invalidLayers & 1))
        UiArtAddFrame(bar->frame, paint->frameRect[2] - paint->frameRect[0], 0);
      break;
    }
    case FRAME_MSG_LAYOUT:
      if (const auto* layout = static_cast<const FrameLayoutMsg*>(msg))
        LayoutBar(bar, layout);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 CrStateLabelProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace crstate_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      if (hdr->param)
        CreateLabel(hdr, static_cast<const CrStateLabelParams*>(
                             msg ? *static_cast<void**>(msg) : nullptr));
      return 0;
    case FRAME_MSG_DESTROY:
      DestroyLabel(hdr);
      return 0;
  }
  Label* label = LabelOf(hdr);
  if (!label)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case CR_STATE_LABEL_MSG_SET_CURRENT: {
      label->current = FrameMsgValueOf(msg);
      if (u32 text = FrameGetChild(label->frame, CR_STATE_LABEL_CHILD_TEXT))
        FrameShow(text, label->current == label->state);
      FrameClearContentLayers(label->frame, 0x3);
      FrameInvalidateLayout(label->frame);
      return 0;
    }
    case FRAME_MSG_PAINT_DONE:
      if (const auto* paint = static_cast<const FramePaintDoneMsg*>(msg))
        PaintLabel(label, paint);
      break;
    case FRAME_MSG_MEASURE:
      if (auto* measure = static_cast<FrameMeasureMsg*>(msg)) {
        const float width = TextWidth(label);
        measure->outDims[0] = CR_STATE_LABEL_SIZE + width;
        measure->outDims[1] = CR_STATE_LABEL_SIZE;
      }
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* layout = static_cast<const FrameLayoutMsg*>(msg))
        LayoutLabel(label, layout);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
