// Buttons, images and image-list cells.
//
// CtlBtnProc is a push button that can be a check box or a radio button,
// with a coded or plain label (the character after the first "_" is its
// accelerator key), an optional image-list cell, key bindings by style and a
// blinking label (frame timer 0). It draws through requests to itself: the
// background as a paint request with first word 0, the box of a check box or
// radio button as a paint request with first word 1 on layer 4, the label as
// message 79, and it asks message 80 for the box size, so a skin stacked
// above it changes the look and keeps the behaviour. The button owns its
// label and a duplicate of its image list.
//
// CtlImgProc shows a material with a texture window in one of three fitting
// modes; CtlImageListProc shows one image-list cell. Neither takes mouse
// input unless its owner sets mouse flags; CtlImgProc passes nothing on.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frameimagelist.h"
#include "engine/gr/grmaterial.h"

// Button styles.
constexpr u32 CTLBTN_STYLE_ESCAPE = 0x2000;       // Escape bound with priority
constexpr u32 CTLBTN_STYLE_DEFAULT = 0x4000;      // Enter with priority, Space
constexpr u32 CTLBTN_STYLE_CHECKBOX = 0x8000;
constexpr u32 CTLBTN_STYLE_CLICK_ON_PRESS = 0x10000;
constexpr u32 CTLBTN_STYLE_NO_BOX = 0x20000;
constexpr u32 CTLBTN_STYLE_RADIO = 0x40000;
constexpr u32 CTLBTN_STYLE_GROUP = 0x80000;       // starts a radio group
constexpr u32 CTLBTN_STYLE_WIDTH_3 = 0x100000;    // minimum width 3 x the height
constexpr u32 CTLBTN_STYLE_WIDTH_4_5 = 0x200000;  // 4.5 x
constexpr u32 CTLBTN_STYLE_WIDTH_6 = 0x300000;    // 6 x
constexpr u32 CTLBTN_STYLE_WIDTH_MASK = 0x300000;
constexpr u32 CTLBTN_STYLE_ENTER = 0x400000;      // Enter and Space without priority

// Button control messages.
constexpr u32 CTLBTN_MSG_CLICK = 70;
constexpr u32 CTLBTN_MSG_SET_CHECKED = 71;      // msg: 0 or not 0
constexpr u32 CTLBTN_MSG_GET_CHECKED = 72;      // param: u32*
constexpr u32 CTLBTN_MSG_GET_PUSHED = 73;       // param: u32*
constexpr u32 CTLBTN_MSG_SET_IMAGE_INDEX = 74;  // msg: index
constexpr u32 CTLBTN_MSG_SET_IMAGE_LIST = 75;   // msg: HFrameImageList or null
constexpr u32 CTLBTN_MSG_SET_CODED_TEXT = 76;   // msg: coded label
constexpr u32 CTLBTN_MSG_SET_BLINK = 77;        // msg: const float* seconds or null
constexpr u32 CTLBTN_MSG_SET_TEXT = 78;         // msg: plain label
constexpr u32 CTLBTN_MSG_DRAW_LABEL = 79;       // msg: FrameTextLayoutRecord
constexpr u32 CTLBTN_MSG_GET_BOX = 80;          // param: CtlBtnBox* (zero-filled)

// Button notifications.
constexpr u32 CTLBTN_NOTIFY_CLICK = 6;
constexpr u32 CTLBTN_NOTIFY_CHECKED = 7;
constexpr u32 CTLBTN_NOTIFY_UNCHECKED = 8;

// The box of a check box or radio button, as a skin gives it.
struct CtlBtnBox {
  float height;
  float width;
  float gap;
};

// The default look.
constexpr u32 CTLBTN_COLOR_ACTIVE = 0xFF8080FF;   // checked or pushed
constexpr u32 CTLBTN_COLOR_HOVER = 0xFF808080;
constexpr u32 CTLBTN_COLOR_NORMAL = 0xFF404040;
constexpr u32 CTLBTN_TEXT_DISABLED = 0xFF808080;
constexpr u32 CTLBTN_TEXT_HOVER = 0xFFFFFFFF;
constexpr u32 CTLBTN_TEXT_NORMAL = 0xFFDCDCDC;

u32 CtlBtnProc(const FrameMsgHeader* hdr, void* msg, void* param);
void CtlBtnSetCodedText(u32 frameId, const char16_t* codedText);
void CtlBtnSetText(u32 frameId, const char16_t* text);

// Image styles: how the art fits the frame (none: stretched).
constexpr u32 CTLIMG_STYLE_FILL_CUT = 0x2000;   // fills, cut equally on both sides
constexpr u32 CTLIMG_STYLE_FILL_KEEP = 0x4000;  // fills, cut on the far side only
constexpr u32 CTLIMG_STYLE_FIT = 0x8000;        // fits inside, centred

// Image control messages.
constexpr u32 CTLIMG_MSG_POINT_AT = 70;     // msg: CtlImgPoint
constexpr u32 CTLIMG_MSG_FRACTION_OF = 71;  // msg: CtlImgPoint
constexpr u32 CTLIMG_MSG_SET_ART = 72;      // msg: CtlImgArt
constexpr u32 CTLIMG_MSG_SET_TRANSFORMS = 73;  // msg: CtlImgTransforms

constexpr u32 CTLIMG_NOTIFY_HOVER = 6;
constexpr u32 CTLIMG_NOTIFY_MOUSE_DOWN = 7;
constexpr u32 CTLIMG_NOTIFY_DRAG = 8;

struct CtlImgPoint {
  float x;
  float y;
  float* out;  // two floats
};

struct CtlImgArt {
  HGrMaterial material;
  float textureSize[2];
  float texturePos[2];
  float naturalSize[2];
};

// A texture stage and the three axes of its rotation.
struct CtlImgTransform {
  u32 stage;
  float axes[3][4];
};

struct CtlImgTransforms {
  u32 count;
  const CtlImgTransform* records;
};

u32 CtlImgProc(const FrameMsgHeader* hdr, void* msg, void* param);
void CtlImgSetArt(u32 frameId, HGrMaterial material, const float naturalSize[2],
                  const float textureSize[2], const float texturePos[2]);

// Image-list control messages.
struct CtlImageListCell {
  HFrameImageList imageList;
  u32 index;
};
constexpr u32 CTLIMAGELIST_MSG_GET_IMAGE = 70;  // param: CtlImageListCell* (a new handle)
constexpr u32 CTLIMAGELIST_MSG_GET_INDEX = 71;  // param: u32*
constexpr u32 CTLIMAGELIST_MSG_SET_INDEX = 72;  // msg: index
constexpr u32 CTLIMAGELIST_MSG_SET_LIST = 73;   // msg: const CtlImageListCell*

u32 CtlImageListProc(const FrameMsgHeader* hdr, void* msg, void* param);
void CtlImageListGetImage(u32 frameId, HFrameImageList* outList, u32* outIndex);
void CtlImageListSetList(u32 frameId, HFrameImageList imageList, u32 index);
