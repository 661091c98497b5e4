// The image and image-list controls.
#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grmatrix.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"

namespace {

constexpr u32 LAYER_IMAGE = 5;
constexpr u32 LAYER_IMAGE_MASK = 0x20;

struct CImage {
  CImage() : transforms(4) {}
  float naturalSize[2] = {0, 0};
  float imageRect[4] = {0, 0, 0, 0};
  HGrMaterial material = nullptr;
  float textureSize[2] = {0, 0};
  float texturePos[2] = {0, 0};
  TArray<CtlImgTransform> transforms;
};

// Where the art goes and which part of its texture window shows.
struct Fitted {
  float rect[4];
  float imageRect[4];
  float uvPos[2];
  float uvSize[2];
};

Fitted Fit(u32 styles, const CImage* image, float width, float height) {
  Fitted f = {{0, 0, width, height},
              {0, 0, width, height},
              {image->texturePos[0], image->texturePos[1]},
              {image->textureSize[0], image->textureSize[1]}};
  const float artW = image->naturalSize[0], artH = image->naturalSize[1];
  if (artW <= 0 || artH <= 0 || width <= 0 || height <= 0)
    return f;
  const float frameAspect = width / height, artAspect = artW / artH;
  if (styles & (CTLIMG_STYLE_FILL_CUT | CTLIMG_STYLE_FILL_KEEP)) {
    const bool keepStart = !(styles & CTLIMG_STYLE_FILL_CUT);
    float scale;
    u32 axis;
    float kept;
    if (artAspect > frameAspect) {  // relatively wider: cut the width
      axis = 0;
      kept = frameAspect / artAspect;
      scale = height / artH;
    } else {
      axis = 1;
      kept = artAspect / frameAspect;
      scale = width / artW;
    }
    const float cut = f.uvSize[axis] * (1 - kept);
    f.uvSize[axis] -= cut;
    if (!keepStart)
      f.uvPos[axis] += cut / 2;
    const float fullW = artW * scale, fullH = artH * scale;
    if (keepStart) {
      f.imageRect[0] = 0;
      f.imageRect[1] = 0;
    } else {
      f.imageRect[0] = (width - fullW) / 2;
      f.imageRect[1] = (height - fullH) / 2;
    }
    f.imageRect[2] = f.imageRect[0] + fullW;
    f.imageRect[3] = f.imageRect[1] + fullH;
  } else if (styles & CTLIMG_STYLE_FIT) {
    float w, h;
    if (frameAspect < artAspect) {  // the frame is relatively narrower: keep its width
      w = width;
      h = width / artAspect;
    } else {
      h = height;
      w = height * artAspect;
    }
    const float x = (width - w) / 2, y = (height - h) / 2;
    const float r[4] = {x, y, x + w, y + h};
    std::copy(r, r + 4, f.rect);
    std::copy(r, r + 4, f.imageRect);
  }
  return f;
}

void DrawImage(u32 frameId, u32 styles, CImage* image, const FramePaintDoneMsg* done) {
  if (!image->material || !(done->invalidLayers & LAYER_IMAGE_MASK))
    return;
  const Fitted f = Fit(styles, image, done->width, done->height);
  std::copy(f.imageRect, f.imageRect + 4, image->imageRect);
  HGrModel model = nullptr;
  FrameAddModelContent(frameId, f.rect, image->material, f.uvPos, f.uvSize, LAYER_IMAGE, &model);
  if (!model)
    return;
  for (const CtlImgTransform& t : image->transforms) {
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    const GrRow r0 = {t.axes[0][0], t.axes[0][1], t.axes[0][2], t.axes[0][3]};
    const GrRow r1 = {t.axes[1][0], t.axes[1][1], t.axes[1][2], t.axes[1][3]};
    const GrRow r2 = {t.axes[2][0], t.axes[2][1], t.axes[2][2], t.axes[2][3]};
    GrTransformMultiplyAxes(GR_TRANSFORM_TEXTURE, r0, r1, r2);
    GrModelSetTextureTransform(model, t.stage);
  }
  HandleClose(model);
}

void MeasureImage(const CImage* image, const FrameMeasureMsg* m) {
  float w = image->naturalSize[0], h = image->naturalSize[1];
  if (m->availWidth > 0 && w > m->availWidth && w > 0) {
    h *= m->availWidth / w;
    w = m->availWidth;
  }
  if (m->availHeight > 0 && h > m->availHeight && h > 0) {
    w *= m->availHeight / h;
    h = m->availHeight;
  }
  m->outDims[0] = w;
  m->outDims[1] = h;
}

CImage* ImageOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<CImage*>(*hdr->param) : nullptr;
}

void SetArt(u32 frameId, CImage* image, const CtlImgArt* art) {
  HandleCloseSafe(image->material);
  image->material = art->material ? HandleDuplicate(art->material) : nullptr;
  std::copy(art->textureSize, art->textureSize + 2, image->textureSize);
  std::copy(art->texturePos, art->texturePos + 2, image->texturePos);
  std::copy(art->naturalSize, art->naturalSize + 2, image->naturalSize);
  FrameClearContent(frameId);
  FrameUpdateLayout(frameId);
}

// The notifications the image and image-list controls share.
void NotifyMouse(const FrameMsgHeader* hdr, void* msg) {
  switch (hdr->msgId) {
    case FRAME_MSG_MOUSE_DOWN:
      FrameNotify(hdr->frameId, CTLIMG_NOTIFY_MOUSE_DOWN, 0, reinterpret_cast<unsigned_ptr>(msg));
      break;
    case FRAME_MSG_MOUSE_OVER:
      FrameNotify(hdr->frameId, CTLIMG_NOTIFY_HOVER, FrameMsgValueOf(msg), 0);
      break;
    case FRAME_MSG_DRAG_SOURCE:
      FrameNotify(hdr->frameId, CTLIMG_NOTIFY_DRAG, 0, reinterpret_cast<unsigned_ptr>(msg));
      break;
  }
}

struct CImageListCtl {
  u32 frameId = 0;
  HFrameImageList imageList = nullptr;
  u32 index = 0xFFFFFFFF;
};

CImageListCtl* ListOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<CImageListCtl*>(*hdr->param) : nullptr;
}

void SetList(u32 frameId, CImageListCtl* ctl, const CtlImageListCell* cell) {
  HandleCloseSafe(ctl->imageList);
  ctl->imageList = HandleDuplicate(cell->imageList);
  ctl->index = cell->index;
  FrameClearContentLayers(frameId, LAYER_IMAGE_MASK);
}

}  // namespace

u32 CtlImgProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  (void)param;
  const u32 frameId = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      auto* image = new CImage();
      *hdr->param = reinterpret_cast<unsigned_ptr>(image);
      FrameSetMouseFlags(frameId, 0, 0xFFFFFFFF);
      if (const auto* art = *static_cast<const CtlImgArt* const*>(msg))
        SetArt(frameId, image, art);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      if (CImage* image = ImageOf(hdr)) {
        HandleCloseSafe(image->material);
        delete image;
        *hdr->param = 0;
      }
      return 0;
  }
  CImage* image = ImageOf(hdr);
  if (!image)
    return 0;
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT_DONE:
      DrawImage(frameId, hdr->styles, image, static_cast<const FramePaintDoneMsg*>(msg));
      break;
    case FRAME_MSG_MEASURE:
      MeasureImage(image, static_cast<const FrameMeasureMsg*>(msg));
      break;
    case FRAME_MSG_MOUSE_DOWN:
    case FRAME_MSG_MOUSE_OVER:
    case FRAME_MSG_DRAG_SOURCE:
      NotifyMouse(hdr, msg);
      break;
    case CTLIMG_MSG_POINT_AT: {
      const auto* p = static_cast<const CtlImgPoint*>(msg);
      const float* r = image->imageRect;
      p->out[0] = r[0] + p->x * (r[2] - r[0]);
      p->out[1] = r[1] + (1 - p->y) * (r[3] - r[1]);
      break;
    }
    case CTLIMG_MSG_FRACTION_OF: {
      const auto* p = static_cast<const CtlImgPoint*>(msg);
      const float* r = image->imageRect;
      const float w = r[2] - r[0], h = r[3] - r[1];
      if (w == 0 || h == 0) {
        p->out[0] = p->out[1] = 0;
      } else {
        p->out[0] = (p->x - r[0]) / w;
        p->out[1] = 1 - (p->y - r[1]) / h;
      }
      break;
    }
    case CTLIMG_MSG_SET_ART:
      SetArt(frameId, image, static_cast<const CtlImgArt*>(msg));
      break;
    case CTLIMG_MSG_SET_TRANSFORMS: {
      const auto* t = static_cast<const CtlImgTransforms*>(msg);
      image->transforms.Assign(t->records, t->count);
      FrameClearContent(frameId);
      break;
    }
  }
  return 0;
}

void CtlImgSetArt(u32 frameId, HGrMaterial material, const float naturalSize[2],
                  const float textureSize[2], const float texturePos[2]) {
  CtlImgArt art = {material,
                   {textureSize[0], textureSize[1]},
                   {texturePos[0], texturePos[1]},
                   {naturalSize[0], naturalSize[1]}};
  FrameSendMessage(frameId, CTLIMG_MSG_SET_ART, &art, nullptr);
}

u32 CtlImageListProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 frameId = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      auto* ctl = new CImageListCtl();
      ctl->frameId = frameId;
      *hdr->param = reinterpret_cast<unsigned_ptr>(ctl);
      FrameSetMouseFlags(frameId, 0, 0xFFFFFFFF);
      if (const auto* cell = *static_cast<const CtlImageListCell* const*>(msg)) {
        if (cell->imageList)
          SetList(frameId, ctl, cell);
      }
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      if (CImageListCtl* ctl = ListOf(hdr)) {
        HandleCloseSafe(ctl->imageList);
        delete ctl;
        *hdr->param = 0;
      }
      return FrameCallBaseProc(hdr, msg, param);
  }
  if (CImageListCtl* ctl = ListOf(hdr)) {
    switch (hdr->msgId) {
      case FRAME_MSG_PAINT_DONE: {
        const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
        if (ctl->imageList && ctl->index != 0xFFFFFFFF && (done->invalidLayers & LAYER_IMAGE_MASK))
          FrameAddImageListContent(frameId, done->clientRect, ctl->imageList, ctl->index,
                                   LAYER_IMAGE, nullptr);
        break;
      }
      case FRAME_MSG_MEASURE: {
        const auto* m = static_cast<const FrameMeasureMsg*>(msg);
        m->outDims[0] = m->outDims[1] = 0;
        if (ctl->imageList && ctl->index != 0xFFFFFFFF)
          FrameImageListGetDims(ctl->imageList, m->outDims);
        break;
      }
      case FRAME_MSG_MOUSE_DOWN:
      case FRAME_MSG_MOUSE_OVER:
      case FRAME_MSG_DRAG_SOURCE:
        NotifyMouse(hdr, msg);
        break;
      case CTLIMAGELIST_MSG_GET_IMAGE: {
        auto* out = static_cast<CtlImageListCell*>(param);
        ASSERTMSG(out, "image");
        if (out) {
          out->imageList = ctl->imageList ? HandleDuplicate(ctl->imageList) : nullptr;
          out->index = ctl->index;
        }
        break;
      }
      case CTLIMAGELIST_MSG_GET_INDEX:
        ASSERTMSG(param, "imageIndex");
        if (param)
          *static_cast<u32*>(param) = ctl->index;
        break;
      case CTLIMAGELIST_MSG_SET_INDEX:
        ASSERTMSG(ctl->imageList, "m_imageList");
        ctl->index = FrameMsgValueOf(msg);
        FrameClearContentLayers(frameId, LAYER_IMAGE_MASK);
        break;
      case CTLIMAGELIST_MSG_SET_LIST: {
        const auto* cell = static_cast<const CtlImageListCell*>(msg);
        ASSERTMSG(cell && cell->imageList, "image.imageList");
        if (cell && cell->imageList)
          SetList(frameId, ctl, cell);
        break;
      }
    }
  }
  if (!FrameIsValid(frameId))
    return 0;
  return FrameCallBaseProc(hdr, msg, param);
}

void CtlImageListGetImage(u32 frameId, HFrameImageList* outList, u32* outIndex) {
  CtlImageListCell cell = {nullptr, 0xFFFFFFFF};
  FrameSendMessage(frameId, CTLIMAGELIST_MSG_GET_IMAGE, nullptr, &cell);
  if (outList)
    *outList = cell.imageList;
  else
    HandleCloseSafe(cell.imageList);
  if (outIndex)
    *outIndex = cell.index;
}

void CtlImageListSetList(u32 frameId, HFrameImageList imageList, u32 index) {
  CtlImageListCell cell = {imageList, index};
  FrameSendMessage(frameId, CTLIMAGELIST_MSG_SET_LIST, &cell, nullptr);
}
