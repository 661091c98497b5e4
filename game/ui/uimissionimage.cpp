// The mission picture (uimissionimage.h).
#include "game/ui/uimissionimage.h"

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framestate.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexture.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/download/download.h"
#include "game/ui/controls/uictlskin.h"

namespace uimissionimage_impl {

constexpr u32 PICTURE_STYLES = 128;
constexpr s32 PICTURE_LAYER = 1;
constexpr u32 PANEL_FLAGS = 1;
constexpr u32 TEXT_STYLES = 0xA4080;
constexpr u32 TEXT_STYLE = 8;
constexpr u32 TEXT_COLOR = 0xFFE6E6E6;
constexpr u32 DOWNLOAD_FLAGS = 16;
constexpr u32 TEX_OP = 7;
constexpr u32 LAYER_FLAGS = 402;
// The default sort group (the sort order 992 of the original layout is past
// our groups), as the other interface art.
constexpr u32 SORT_ORDER = 0;
constexpr float PICTURE_SIZE = 256;

HGrMaterial PictureMaterial(u32 file) {
  if (file) {
    DownloadRequest(1, &file, DOWNLOAD_FLAGS);
    char16_t name[FILE_ID_MAX_PATH];
    FileIdToName(file, name);
    if (HGrTexture texture = GrTextureCreateFromFile(name, 0)) {
      const u32 op = TEX_OP, flags = LAYER_FLAGS;
      HGrMaterial material =
          GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 0, SORT_ORDER);
      HandleClose(texture);
      return material;
    }
    return nullptr;
  }
  const u32 colour = UI_MISSION_IMAGE_MISSING;
  return GrMaterialCreateColor(&colour);
}

void Show(u32 frame, u32 mission) {
  const u32 picture = FrameGetChild(frame, UI_MISSION_IMAGE_CHILD_PICTURE);
  if (!picture || !GrDeviceExists())
    return;
  CtlImgArt art = {PictureMaterial(UiMissionImageFile(mission)), {1, 1}, {0, 0},
                   {PICTURE_SIZE, PICTURE_SIZE}};
  FrameSendMessage(picture, CTLIMG_MSG_SET_ART, &art, nullptr);
  HandleCloseSafe(art.material);
}

void Create(u32 frame, u32 styles, u32 mission) {
  if (const u32 picture = FrameCreate(frame, PICTURE_STYLES, UI_MISSION_IMAGE_CHILD_PICTURE,
                                      &CtlImgProc, nullptr, nullptr)) {
    FrameSetLayer(picture, PICTURE_LAYER);
    if (!(styles & UI_MISSION_IMAGE_STYLE_PLAIN))
      FrameAddClass(picture, &UiCtlPanelProc, PANEL_FLAGS);
  }
  if (!(styles & UI_MISSION_IMAGE_STYLE_NO_TEXT)) {
    if (const u32 text = FrameCreate(frame, TEXT_STYLES, UI_MISSION_IMAGE_CHILD_TEXT,
                                     &CtlTextProc, nullptr, nullptr)) {
      FrameSetTextStyle(text, TEXT_STYLE);
      u32 colour = TEXT_COLOR;
      FrameSendMessage(text, CTLTEXT_MSG_SET_COLOR, &colour, nullptr);
      CtlTextSetCodedText(text, TextEncode(UI_MISSION_IMAGE_TEXT));
    }
  }
  if (mission != UI_MISSION_IMAGE_NONE)
    Show(frame, mission);
  FrameSetMouseFlags(frame, 0, 0xFFFFFFFF);
}

}  // namespace uimissionimage_impl

u32 UiMissionImageFile(u32 mission) {
  if (!mission)
    return UI_MISSION_IMAGE_DEFAULT;
  const ConstMissionData* record = mission < MISSIONS ? ConstMissionClientData(mission) : nullptr;
  return record ? record->loadingFile : 0;
}

u32 UiMissionImageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uimissionimage_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const auto* word = FrameCreateParamAs<unsigned_ptr>(msg);
      Create(hdr->frameId, hdr->styles, word ? u32(*word) : UI_MISSION_IMAGE_NONE);
      return result;
    }
    case FRAME_MSG_MEASURE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        const float side = m->availWidth < m->availHeight ? m->availWidth : m->availHeight;
        m->outDims[0] = side;
        m->outDims[1] = side;
      }
      return result;
    }
    case UI_MISSION_IMAGE_MSG_SHOW:
      Show(hdr->frameId, FrameMsgValueOf(msg));
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
