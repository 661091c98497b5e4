// The message dialog.
#include "engine/dialog/dlgmsg.h"

#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/event/event.h"
#include "engine/frame/framecontent.h"

namespace {

constexpr u32 DIALOG_STYLES = FRAME_STYLE_POPUP | FRAME_STYLE_MODAL;
constexpr u32 VIEW_STYLES = CTL_VIEW_STYLE_SCROLL_ON_RIGHT | 0x300;
constexpr u32 BUTTON_STYLES = CTLBTN_STYLE_WIDTH_4_5 | CTLBTN_STYLE_NO_BOX | 0x300;
constexpr u32 CHECK_STYLES = CTLBTN_STYLE_CHECKBOX | 0x300;
constexpr u32 KEYS_ENTER = CTLBTN_STYLE_DEFAULT;
constexpr u32 KEYS_ESCAPE = CTLBTN_STYLE_ESCAPE;

constexpr float BUTTON_MIN_WIDTH = 120;
constexpr float ICON_SIZE = 56;
constexpr float ICON_GAP = 10;
constexpr float CHECK_GAP = 10;
constexpr float BOTTOM_GAP_CHECK = 16;
constexpr float BOTTOM_GAP = 14;
constexpr float TOP_GAP = 10;
constexpr float ICON_RIGHT_GAP = 20;
constexpr float WIDTH = 360;
constexpr float WIDTH_WIDE = 560;
constexpr float WIDTH_ICON = 40;

// Buttons placed from the right, in this order.
constexpr u32 BUTTON_ORDER[4] = {DLG_MSG_CHILD_BTN_2, DLG_MSG_CHILD_BTN_5, DLG_MSG_CHILD_BTN_4,
                                 DLG_MSG_CHILD_BTN_6};

HFrameImageList s_icons = nullptr;

void OnQuit(const EventHeader&, const void*) {
  HandleCloseSafe(s_icons);
  s_icons = nullptr;
}

// The buttons of the styles: {child, key styles}, ended by child 0.
struct ButtonSpec {
  u32 child;
  u32 keys;
};
void ButtonsOf(u32 styles, ButtonSpec out[4]) {
  const bool b1000 = styles & DLG_MSG_STYLE_BTN_2_ESCAPE;
  const bool b4000 = styles & DLG_MSG_STYLE_BTN_4;
  const bool b8000 = styles & DLG_MSG_STYLE_BTN_5;
  const bool b10000 = styles & DLG_MSG_STYLE_BTN_6;
  u32 n = 0;
  if (b8000 && b1000) {
    out[n++] = {DLG_MSG_CHILD_BTN_5, KEYS_ENTER};
    out[n++] = {DLG_MSG_CHILD_BTN_2, KEYS_ESCAPE};
  } else if (b10000 && b4000 && !b1000) {
    out[n++] = {DLG_MSG_CHILD_BTN_6, KEYS_ENTER};
    out[n++] = {DLG_MSG_CHILD_BTN_4, KEYS_ESCAPE};
  } else if (b10000 && b4000 && b1000) {
    out[n++] = {DLG_MSG_CHILD_BTN_6, KEYS_ENTER};
    out[n++] = {DLG_MSG_CHILD_BTN_4, 0};
    out[n++] = {DLG_MSG_CHILD_BTN_2, KEYS_ESCAPE};
  } else if (b8000) {
    out[n++] = {DLG_MSG_CHILD_BTN_5, KEYS_ENTER | KEYS_ESCAPE};
  } else {
    out[n++] = {DLG_MSG_CHILD_BTN_2, KEYS_ENTER | KEYS_ESCAPE};
  }
  out[n] = {0, 0};
}

// The icon cell of the styles, or -1 without an icon.
s32 IconCell(u32 styles) {
  if (styles & DLG_MSG_STYLE_ICON_2)
    return 2;
  if (styles & DLG_MSG_STYLE_ICON_0)
    return 0;
  if (styles & DLG_MSG_STYLE_ICON_1)
    return 1;
  return -1;
}

void Create(u32 dialog, u32 styles, const char16_t* coded) {
  const s32 cell = IconCell(styles);
  if (cell >= 0) {
    const u32 icon = FrameCreate(dialog, 0, DLG_MSG_CHILD_ICON, &CtlImgProc, nullptr, nullptr);
    if (icon && s_icons) {
      float texSize[2], texPos[2], dims[2];
      HGrMaterial material = FrameImageListGetImage(s_icons, u32(cell), texSize, texPos);
      FrameImageListGetDims(s_icons, dims);
      CtlImgArt art = {material, {texSize[0], texSize[1]}, {texPos[0], texPos[1]},
                       {dims[0], dims[1]}};
      FrameSendMessage(icon, CTLIMG_MSG_SET_ART, &art, nullptr);
      HandleCloseSafe(material);
    }
  }
  CtlViewChild page = {0, &CtlTextMlProc, const_cast<char16_t*>(coded)};
  FrameCreate(dialog, VIEW_STYLES, DLG_MSG_CHILD_TEXT, &CtlViewProc, &page, nullptr);
  ButtonSpec buttons[4];
  ButtonsOf(styles, buttons);
  for (const ButtonSpec* b = buttons; b->child; ++b)
    FrameCreate(dialog, BUTTON_STYLES | b->keys, b->child, &CtlBtnProc, nullptr, nullptr);
  if (styles & DLG_MSG_STYLE_BTN_CHECK)
    FrameCreate(dialog, CHECK_STYLES, DLG_MSG_CHILD_CHECK, &CtlBtnProc, nullptr, nullptr);
}

void PushClasses(u32 dialog) {
  DlgMsgClasses classes = {};
  FrameSendMessage(dialog, DLG_MSG_MSG_GET_CLASSES, nullptr, &classes);
  if (!FrameIsValid(dialog))
    return;
  if (classes.buttonClass) {
    for (u32 child = DLG_MSG_CHILD_BTN_2; child <= DLG_MSG_CHILD_BTN_6; ++child)
      if (const u32 frame = FrameGetChild(dialog, child))
        FrameAddClass(frame, classes.buttonClass, 0);
  }
  if (classes.textClass)
    if (const u32 text = FrameGetChild(dialog, DLG_MSG_CHILD_TEXT))
      FrameAddClass(text, classes.textClass, 0);
}

// Places the children in (0, 0, w, h), or only measures them: the size the
// dialog needs.
void Arrange(u32 dialog, float w, float h, bool apply, float out[2]) {
  float margins[4] = {0, 0, w, h};
  // The button row at the bottom right.
  float rowWidth = 0, rowHeight = 0;
  {
    float row[4] = {margins[0], margins[1], margins[2], margins[3]};
    for (u32 child : BUTTON_ORDER) {
      const u32 button = FrameGetChild(dialog, child);
      if (!button)
        continue;
      FrameMarginsParams p = {FrameMarginsParams::INPUT_WIDTH_MIN, BUTTON_MIN_WIDTH, 0, 0, 0, 0, 0};
      float occupied[2] = {0, 0};
      if (apply)
        FrameMarginsPlaceChild(button, 0x89, row, &p);
      else
        FrameMarginsMeasureChild(button, 0x89, row, occupied, &p);
      rowWidth += p.outWidth;
      rowHeight = std::max(rowHeight, p.outHeight);
    }
  }
  FrameMarginsApply(rowHeight, FRAME_MARGINS_BOTTOM, margins);
  // The icon at the top left.
  float iconColumn = 0, iconHeight = 0;
  if (const u32 icon = FrameGetChild(dialog, DLG_MSG_CHILD_ICON)) {
    FrameMarginsParams p = {FrameMarginsParams::INPUT_WIDTH | FrameMarginsParams::INPUT_HEIGHT,
                            ICON_SIZE, ICON_SIZE, 0, 0, 0, 0};
    float occupied[2] = {0, 0};
    if (apply)
      FrameMarginsPlaceChild(icon, 0x94, margins, &p);
    else
      FrameMarginsMeasureChild(icon, 0x94, margins, occupied, &p);
    FrameMarginsApply(ICON_GAP, FRAME_MARGINS_LEFT, margins);
    iconColumn = p.outWidth + ICON_GAP;
    iconHeight = p.outHeight;
  }
  // The check box at the bottom left.
  float checkWidth = 0, checkRow = BOTTOM_GAP;
  if (const u32 check = FrameGetChild(dialog, DLG_MSG_CHILD_CHECK)) {
    FrameMarginsApply(CHECK_GAP, FRAME_MARGINS_BOTTOM, margins);
    FrameMarginsParams p = {};
    float occupied[2] = {0, 0};
    if (apply)
      FrameMarginsPlaceChild(check, 0x105, margins, &p);
    else
      FrameMarginsMeasureChild(check, 0x105, margins, occupied, &p);
    FrameMarginsApply(BOTTOM_GAP_CHECK, FRAME_MARGINS_BOTTOM, margins);
    checkWidth = p.outWidth;
    checkRow = CHECK_GAP + p.outHeight + BOTTOM_GAP_CHECK;
  } else {
    FrameMarginsApply(BOTTOM_GAP, FRAME_MARGINS_BOTTOM, margins);
  }
  FrameMarginsApply(TOP_GAP, FRAME_MARGINS_TOP, margins);
  const float rightGap = iconColumn > 0 ? ICON_RIGHT_GAP : 0;
  if (rightGap > 0)
    FrameMarginsApply(rightGap, FRAME_MARGINS_RIGHT, margins);
  // The text takes the rest.
  float textWidth = 0, textHeight = 0;
  if (const u32 text = FrameGetChild(dialog, DLG_MSG_CHILD_TEXT)) {
    FrameMarginsParams p = {};
    if (apply) {
      p.inputMask = FrameMarginsParams::INPUT_WIDTH | FrameMarginsParams::INPUT_HEIGHT;
      p.width = margins[2] - margins[0];
      p.height = margins[3] - margins[1];
      FrameMarginsPlaceChild(text, 0x114, margins, &p);
    } else {
      float occupied[2] = {0, 0};
      FrameMarginsMeasureChild(text, 0x114, margins, occupied, &p);
    }
    textWidth = p.outWidth;
    textHeight = p.outHeight;
  }
  if (out) {
    out[0] = std::max({rowWidth, checkWidth, textWidth + rightGap + iconColumn});
    out[1] = std::max(iconHeight, textHeight + TOP_GAP) + checkRow + rowHeight;
    out[0] = std::max(out[0], DLG_MSG_MIN_WIDTH);
    out[1] = std::max(out[1], DLG_MSG_MIN_HEIGHT);
  }
}

void SetLabel(u32 dialog, u32 child, const void* coded) {
  const u32 button = FrameGetChild(dialog, child);
  if (!button || !coded)
    return;
  FrameSendMessage(button, CTLBTN_MSG_SET_CODED_TEXT, const_cast<void*>(coded), nullptr);
  FrameClearContent(dialog);
}

// The dialog's notification for a child's; 0 for none.
u32 Translate(const FrameNotifyRecord* n, u32* value) {
  const u32 child = FrameGetChildId(n->frameId);
  *value = 0;
  switch (child) {
    case DLG_MSG_CHILD_TEXT:
      if (n->notifyId != 7)
        return 0;
      *value = n->value;
      return DLG_MSG_NOTIFY_TEXT;
    case DLG_MSG_CHILD_CHECK:
      if (n->notifyId != CTLBTN_NOTIFY_CHECKED && n->notifyId != CTLBTN_NOTIFY_UNCHECKED)
        return 0;
      *value = n->notifyId == CTLBTN_NOTIFY_CHECKED ? 1 : 0;
      return DLG_MSG_NOTIFY_CHECK;
    case DLG_MSG_CHILD_BTN_2:
    case DLG_MSG_CHILD_BTN_4:
    case DLG_MSG_CHILD_BTN_5:
    case DLG_MSG_CHILD_BTN_6: {
      if (n->notifyId != CTLBTN_NOTIFY_CLICK)
        return 0;
      static const u32 notifies[7] = {0, 0, DLG_MSG_NOTIFY_BTN_2, 0, DLG_MSG_NOTIFY_BTN_4,
                                      DLG_MSG_NOTIFY_BTN_5, DLG_MSG_NOTIFY_BTN_6};
      return notifies[child];
    }
  }
  return 0;
}

// True when the message was a control message of the dialog.
bool Handle(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 dialog = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATED:
      PushClasses(dialog);
      return false;
    case FRAME_MSG_LAYOUT: {
      const auto* layout = static_cast<const FrameLayoutMsg*>(msg);
      Arrange(dialog, layout->width, layout->height, true, nullptr);
      return false;
    }
    case FRAME_MSG_MEASURE: {
      const auto* m = static_cast<const FrameMeasureMsg*>(msg);
      float width = (hdr->styles & DLG_MSG_STYLE_WIDE) ? WIDTH_WIDE : WIDTH;
      if (FrameGetChild(dialog, DLG_MSG_CHILD_ICON))
        width += WIDTH_ICON;
      Arrange(dialog, width, m->availHeight, false, m->outDims);
      return true;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (FrameGetParent(n->frameId) != dialog)
        return false;
      u32 value;
      const u32 notify = Translate(n, &value);
      if (!notify)
        return false;
      FrameNotify(dialog, notify, value, 0);
      if (notify != DLG_MSG_NOTIFY_CHECK && FrameIsValid(dialog) && !FrameIsDestroying(dialog) &&
          !FrameTestStyles(dialog, DLG_MSG_STYLE_KEEP_OPEN))
        FrameDestroy(dialog);
      return true;
    }
    case DLG_MSG_MSG_GET_CLASSES:
      return true;  // no classes of its own
    case DLG_MSG_MSG_GET_CHECKED: {
      ASSERTMSG(FrameTestStyles(dialog, DLG_MSG_STYLE_BTN_CHECK),
                "FrameTestStyles(frameId, DLG_MSG_STYLE_BTN_CHECK)");
      u32* out = static_cast<u32*>(param);
      ASSERTMSG(out, "isChecked");
      if (!out)
        return true;
      *out = 0;
      if (const u32 check = FrameGetChild(dialog, DLG_MSG_CHILD_CHECK))
        FrameSendMessage(check, CTLBTN_MSG_GET_CHECKED, nullptr, out);
      return true;
    }
    case DLG_MSG_MSG_SET_CHECKED: {
      ASSERTMSG(FrameTestStyles(dialog, DLG_MSG_STYLE_BTN_CHECK),
                "FrameTestStyles(frameId, DLG_MSG_STYLE_BTN_CHECK)");
      if (const u32 check = FrameGetChild(dialog, DLG_MSG_CHILD_CHECK))
        FrameSendMessage(check, CTLBTN_MSG_SET_CHECKED, msg, nullptr);
      return true;
    }
    case DLG_MSG_MSG_SET_TEXT:
      if (const u32 text = FrameGetChild(dialog, DLG_MSG_CHILD_TEXT))
        if (msg)
          FrameSendMessage(text, CTL_TEXTML_MSG_SET_CODED_TEXT, msg, nullptr);
      FrameClearContent(dialog);
      return true;
    case DLG_MSG_MSG_SET_BTN_2:
      SetLabel(dialog, DLG_MSG_CHILD_BTN_2, msg);
      return true;
    case DLG_MSG_MSG_SET_CHECK:
      SetLabel(dialog, DLG_MSG_CHILD_CHECK, msg);
      return true;
    case DLG_MSG_MSG_SET_BTN_4:
      SetLabel(dialog, DLG_MSG_CHILD_BTN_4, msg);
      return true;
    case DLG_MSG_MSG_SET_BTN_5:
      SetLabel(dialog, DLG_MSG_CHILD_BTN_5, msg);
      return true;
    case DLG_MSG_MSG_SET_BTN_6:
      SetLabel(dialog, DLG_MSG_CHILD_BTN_6, msg);
      return true;
    case DLG_MSG_MSG_SET_ICON:
      if (const u32 icon = FrameGetChild(dialog, DLG_MSG_CHILD_ICON))
        if (msg)
          FrameSendMessage(icon, CTLIMG_MSG_SET_ART, msg, nullptr);
      FrameClearContent(dialog);
      return true;
  }
  return false;
}

}  // namespace

u32 DlgMsgProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO: {
      auto* info = static_cast<FrameClassInfo*>(msg);
      *info->baseProc = &CtlDefDlgProc;
      *info->styles |= DIALOG_STYLES;
      return 0;
    }
    case FRAME_MSG_CREATE:
      Create(hdr->frameId, hdr->styles, *static_cast<const char16_t* const*>(msg));
      return FrameCallBaseProc(hdr, msg, param);
  }
  if (Handle(hdr, msg, param) || !FrameIsValid(hdr->frameId))
    return 0;
  return FrameCallBaseProc(hdr, msg, param);
}

void DlgMsgClearImageList() {
  HandleCloseSafe(s_icons);
  s_icons = nullptr;
}

void DlgMsgSetImageList(HFrameImageList imageList) {
  ASSERTMSG(imageList, "imageList");
  if (!imageList)
    return;
  HFrameImageList previous = s_icons;
  s_icons = HandleDuplicate(imageList);
  HandleCloseSafe(previous);
  // Without an event context (tools, tests) there is no quit to wait for:
  // the list then lives until it is replaced.
  if (!EventContextGetActive())
    return;
  EventUnregisterHandler(EVENT_QUIT, &OnQuit);
  EventRegisterHandler(EVENT_QUIT, &OnQuit);
}
