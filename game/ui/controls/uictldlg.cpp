// The game's dialog frame, title bar, close box, resize grip and close key,
// the classes that give the engine message dialog the game's buttons and
// view, and the calls that make such a dialog or question.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlview.h"
#include "engine/dialog/dlgmsg.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grmodel.h"
#include "engine/text/text.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlskin.h"

// Named after the file: the library's files compile in batches.
namespace uictldlg_impl {

HFrameImageList s_imgList = nullptr;
UiCtlPrefFlagProc s_prefFlag = nullptr;

constexpr u32 ART_CLOSE_BOX = 134733;
constexpr u32 ART_TITLE = 134731;
constexpr u32 ART_BODY = 134712;
constexpr u32 ART_BODY_TINTED = 158484;
constexpr u32 ART_BODY_SIZE_BOTH = 134711;
constexpr u32 ART_BODY_SIZE_V = 293021;
constexpr u32 ART_BODY_SIZE_H = 293020;
constexpr u32 ART_UNTITLED = 134710;
constexpr u32 HIGHLIGHT_COLOR = 0x50ffffff;
constexpr u32 TITLE_COLOR = 0xFFDCDCDC;
constexpr u32 TITLE_STYLE = 20;
constexpr u32 CLOSE_CELL_NORMAL = 0;
constexpr u32 CLOSE_CELL_HOVER = 1;
constexpr u32 CLOSE_CELL_PRESSED = 2;
// The labels of a Yes/No question's buttons.
constexpr u32 TEXT_YES = 25, TEXT_NO = 26;

struct DlgShape {
  u32 flags;
  bool titled;
  bool closable;
  bool resizable;
  float dx;
  float dy;
};

DlgShape ShapeOf(u32 classFlags) {
  DlgShape s;
  s.flags = classFlags & 0xFF;
  s.titled = (s.flags & (UI_DLG_FLAG_SIZE_H | UI_DLG_FLAG_SIZE_V | UI_DLG_FLAG_TITLE)) != 0;
  s.closable = (s.flags & UI_DLG_FLAG_CLOSE) != 0;
  s.resizable = (s.flags & (UI_DLG_FLAG_SIZE_H | UI_DLG_FLAG_SIZE_V)) != 0;
  s.dx = s.titled ? -8.0f : -10.0f;
  s.dy = s.titled ? -2.0f : 2.0f;
  return s;
}

void ArtName(u32 fileId, char16_t name[3]) {
  FileIdToName(fileId, name);
}

void UpdateCloseKeyFromFlags(u32 frameId, u32 classFlags) {
  UiCtlDlgUpdateCloseKey(frameId, (classFlags & UI_DLG_FLAG_CLOSE) != 0,
                         (classFlags & UI_DLG_FLAG_NO_CLOSE_KEY) == 0);
}

void GetBorders(const DlgShape& s, float* borders) {
  float b[4] = {9, 10, 9, 3};
  if (!(s.flags & UI_DLG_FLAG_THIN)) {
    const float extra[4] = {5, 6, 5, 7};
    MathRectAddTo(b, b, extra);
  }
  if (s.titled)
    b[3] += 20;
  else if (s.closable)
    b[3] = 16;
  std::memcpy(borders, b, sizeof(b));
}

void HitTest(const DlgShape& s, FrameHitTestMsg* hit) {
  const float x = hit->point[0];
  const float y = hit->point[1];
  const float width = hit->size[0];
  const float height = hit->size[1];
  if (s.resizable && x >= width - 28 && x < width && y >= 0 && y < 24) {
    bool both = (s.flags & UI_DLG_FLAG_SIZE_H) && (s.flags & UI_DLG_FLAG_SIZE_V);
    *hit->element = both ? FRAME_NC_SIZE_LOWER_RIGHT
                    : (s.flags & UI_DLG_FLAG_SIZE_H) ? FRAME_NC_SIZE_RIGHT
                                                     : FRAME_NC_SIZE_BOTTOM;
    return;
  }
  if (s.closable && x >= width + s.dx - 16 && x < width + s.dx && y >= height + s.dy - 16 &&
      y < height + s.dy) {
    *hit->element = FRAME_NC_CLOSE;
    return;
  }
  if (s.titled && x >= 0 && x < width && y >= height - 20 && y < height)
    *hit->element = FRAME_NC_CAPTION;
}

u32 BodyArt(const DlgShape& s, bool tinted) {
  const bool h = (s.flags & UI_DLG_FLAG_SIZE_H) != 0;
  const bool v = (s.flags & UI_DLG_FLAG_SIZE_V) != 0;
  if (!h && !v)
    return tinted ? ART_BODY_TINTED : ART_BODY;
  if (h && v)
    return ART_BODY_SIZE_BOTH;
  return v ? ART_BODY_SIZE_V : ART_BODY_SIZE_H;
}

void PaintDone(const FrameMsgHeader* hdr, const DlgShape& s, const FramePaintDoneMsg* done) {
  const u32 frame = hdr->frameId;
  const u32 colour = hdr->param ? u32(*hdr->param) : 0;
  const bool tinted = (colour >> 24) != 0;
  float r[4];
  const float grow[4] = {-3, -5, 3, 12};
  float rect[4];
  std::memcpy(rect, done->frameRect, sizeof(rect));
  MathRectAddTo(rect, r, grow);
  char16_t art[3];
  if (done->invalidLayers & (1u << 1)) {
    if (s.titled) {
      const float band[4] = {r[0], r[3] - 32, r[2], r[3]};
      const float body[4] = {r[0], r[1], r[2], r[3] - 32};
      ArtName(ART_TITLE, art);
      FrameAddArtBorder(frame, band, art, Coord2u{128, 32}, 0, 0, 1, nullptr);
      ArtName(BodyArt(s, tinted), art);
      FrameAddArtBorder(frame, body, art, Coord2u{128, 128}, 0, 0, 1, nullptr);
    } else {
      ArtName(ART_UNTITLED, art);
      HGrModel model = nullptr;
      FrameAddArtBorder(frame, r, art, Coord2u{128, 128}, 0, 0, 1,
                        (s.flags & UI_DLG_FLAG_HIGHLIGHT) ? &model : nullptr);
      if (model) {
        const u32 highlight = HIGHLIGHT_COLOR;
        GrModelSetColor(model, &highlight);
        HandleClose(model);
      }
    }
  }
  if (s.titled && tinted && (done->invalidLayers & 1u)) {
    // A solid quad: the frame system's colour content is an outline.
    const float body[4] = {r[0] + 10, r[1] + 14, r[2] - 10, r[3] - 32};
    CtlAddFlatQuad(frame, body, colour, 0, nullptr);
  }
  const float* f = done->frameRect;
  if (s.titled && (done->invalidLayers & (1u << 3))) {
    char16_t title[64];
    const char16_t* text = FrameGetTitle(frame);
    const char16_t* hotkey = FrameGetHotkeyText(frame);
    if (!text)
      text = u"";
    size_t n = 0;
    auto append = [&title, &n](const char16_t* part) {
      for (; part && *part && n + 1 < 64; ++part)
        title[n++] = *part;
    };
    append(text);
    if (hotkey && hotkey[0]) {
      append(u"  [");
      append(hotkey);
      append(u"]");
    }
    title[n] = 0;
    const float band[4] = {f[0] + 16, f[3] - 20, f[2] - 16 - (s.closable ? 12.0f : 0.0f), f[3]};
    FrameAddTextContent(frame, title, u32(n), band, 0, TITLE_STYLE, 0, TITLE_COLOR, nullptr,
                        nullptr, 3);
  }
  if (s.closable && s_imgList && (done->invalidLayers & (1u << 2))) {
    const float box[4] = {f[2] + s.dx - 16, f[3] + s.dy - 16, f[2] + s.dx, f[3] + s.dy};
    u32 cell = CLOSE_CELL_NORMAL;
    if (done->trackElement == FRAME_NC_CLOSE)
      cell = done->clickElement == FRAME_NC_CLOSE ? CLOSE_CELL_PRESSED : CLOSE_CELL_HOVER;
    FrameAddImageListContent(frame, box, s_imgList, cell, 2, nullptr);
  }
}

}  // namespace uictldlg_impl

void MathRectAddTo(float rect[4], float out[4], const float delta[4]) {
  for (int i = 0; i < 4; ++i) {
    rect[i] += delta[i];
    out[i] = rect[i];
  }
}

void UiCtlSetPrefFlagProc(UiCtlPrefFlagProc proc) {
  using namespace uictldlg_impl;
  s_prefFlag = proc;
}

void UiCtlDlgUpdateCloseKey(u32 frameId, bool closable, bool keyAllowed) {
  using namespace uictldlg_impl;
  const bool disabled = s_prefFlag ? s_prefFlag(UI_PREF_FLAG_DISABLE_CLOSE_KEY)
                                  : PrefGetFlag(UI_PREF_FLAG_DISABLE_CLOSE_KEY) != 0;
  if (closable && keyAllowed && !disabled)
    FrameAddKeyBinding(frameId, UI_DLG_CLOSE_KEY, 0);
  else
    FrameRemoveKeyBinding(frameId, UI_DLG_CLOSE_KEY, 0);
}

void UiCtlDlgSetCloseButton(u32 frameId, u32 show, u32 keyAllowed) {
  using namespace uictldlg_impl;
  const bool disabled = s_prefFlag ? s_prefFlag(UI_PREF_FLAG_DISABLE_CLOSE_KEY)
                                  : PrefGetFlag(UI_PREF_FLAG_DISABLE_CLOSE_KEY) != 0;
  const bool shown = show && !disabled;
  if (FrameHasClass(frameId, &UiCtlDlgProc))
    FrameSetClassFlags(frameId, &UiCtlDlgProc, shown ? UI_DLG_FLAG_CLOSE : 0,
                       shown ? 0 : UI_DLG_FLAG_CLOSE);
  UiCtlDlgUpdateCloseKey(frameId, shown, keyAllowed != 0);
}

u32 UiCtlDlgProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictldlg_impl;
  const DlgShape s = ShapeOf(hdr->flags);
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
      ASSERTMSG(!s_imgList, "!s_imgList");
      if (!s_imgList) {
        char16_t art[3];
        ArtName(ART_CLOSE_BOX, art);
        s_imgList = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{16, 16},
                                         Coord2u{64, 16}, art, 3);
      }
      return 0;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(s_imgList);
      s_imgList = nullptr;
      return 0;
    case FRAME_MSG_CREATE:
      UpdateCloseKeyFromFlags(hdr->frameId, hdr->flags);
      FrameRegisterMessage(hdr->frameId, UI_MSG_PREF_FLAG_CHANGED);
      break;
    case UI_MSG_PREF_FLAG_CHANGED:
      if (msg && *static_cast<const u32*>(msg) == UI_PREF_FLAG_DISABLE_CLOSE_KEY)
        UpdateCloseKeyFromFlags(hdr->frameId, hdr->flags);
      return 0;
    case FRAME_MSG_KEY_DOWN:
      if (msg && *static_cast<const u32*>(msg) == UI_DLG_CLOSE_KEY) {
        FrameClose(hdr->frameId);
        return 1;
      }
      break;
    case FRAME_MSG_GET_BORDERS:
      if (param)
        GetBorders(s, static_cast<float*>(param));
      return 0;
    case FRAME_MSG_HIT_TEST: {
      u32 result = FrameCallBaseProc(hdr, msg, param);
      auto* hit = static_cast<FrameHitTestMsg*>(msg);
      if (hit && hit->element)
        HitTest(s, hit);
      return result;
    }
    case FRAME_MSG_PAINT_DONE:
      if (msg)
        PaintDone(hdr, s, static_cast<const FramePaintDoneMsg*>(msg));
      break;
    case FRAME_MSG_NC_ZONE: {
      const auto* zone = static_cast<const FrameNcZoneMsg*>(msg);
      if (zone && (zone->changedMask & (1u << FRAME_NC_CLOSE)))
        FrameClearContentLayers(hdr->frameId, 1u << 2);
      break;
    }
    case FRAME_MSG_NC_MOVE_END:
    case FRAME_MSG_NC_SIZE_END:
      if (!(s.flags & UI_DLG_FLAG_NO_MOVE_MSG)) {
        u32 frameId = hdr->frameId;
        FrameBroadcastMessage(UI_MSG_DIALOG_MOVED, &frameId, nullptr);
      }
      break;
    case UI_DLG_MSG_SET_COLOR: {
      u32 colour = u32(FrameMsgValueOf(msg));
      if (hdr->param && u32(*hdr->param) != colour) {
        *hdr->param = colour;
        FrameClearContent(hdr->frameId);
      }
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlDlgMsgProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_GET_CLASS_INFO) {
    *static_cast<FrameClassInfo*>(msg)->baseProc = &DlgMsgProc;
    return 0;
  }
  if (hdr->msgId == DLG_MSG_MSG_GET_CLASSES && param) {
    auto* classes = static_cast<DlgMsgClasses*>(param);
    classes->buttonClass = &UiCtlBtnProc;
    classes->textClass = &UiCtlViewProc;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlDlgMsgCreate(u32 parent, u32 styles, u32 childId, const char16_t* coded) {
  const u32 dialog =
      FrameCreate(parent, styles, childId, &UiCtlDlgMsgProc, const_cast<char16_t*>(coded), nullptr);
  if (dialog)
    FrameAddClass(dialog, &UiCtlDlgProc, 0);
  return dialog;
}

void UiCtlDlgMsgSetLabel(u32 dialog, u32 msgId, u32 textId) {
  const std::u16string label = TextEncode(textId);
  FrameSendMessage(dialog, msgId, const_cast<char16_t*>(label.c_str()), nullptr);
}

u32 UiCtlDlgAsk(u32 parent, u32 styles, u32 childId, const char16_t* coded, u32 yesText,
                u32 noText) {
  const u32 dialog = UiCtlDlgMsgCreate(parent, styles, childId, coded);
  if (!dialog)
    return 0;
  UiCtlDlgMsgSetLabel(dialog, DLG_MSG_MSG_SET_BTN_6, yesText);
  UiCtlDlgMsgSetLabel(dialog, DLG_MSG_MSG_SET_BTN_4, noText);
  return dialog;
}

u32 UiCtlDlgAskYesNo(u32 parent, u32 styles, u32 childId, const char16_t* coded) {
  return UiCtlDlgAsk(parent, styles, childId, coded, uictldlg_impl::TEXT_YES,
                     uictldlg_impl::TEXT_NO);
}
