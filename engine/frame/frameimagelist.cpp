// Image lists: cells in texture pages with up to two layers per page.
#include "engine/frame/frameimagelist.h"

#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"
#include "engine/gr/grtexmod.h"

namespace {

constexpr u32 IMAGE_LIST_KEY = HandleKey("fril");
constexpr u32 PAGE_TEXTURE_FLAGS = 112;
constexpr u32 BLANK_PAGE_MAX = 512;
constexpr u32 MATERIAL_BASE_FLAGS = 0x3E0;
constexpr u32 VALUE_BASE = 0x180;

struct Layer {
  GrPixelFormat format;
  u32 texOp;
  u32 value;
  std::vector<HGrTexture> pages;  // null: not created yet
};

class CImageList : public CRefObject {
 public:
  ~CImageList() override {
    ASSERTMSG(!m_refCount, "!m_refCount");
    for (Layer& layer : layers) {
      for (HGrTexture page : layer.pages)
        HandleCloseSafe(page);
    }
    for (HGrMaterial material : materials)
      HandleCloseSafe(material);
  }
  u32 layerCount = 0;
  Layer layers[FRAME_IMAGE_LIST_LAYERS];
  std::vector<HGrMaterial> materials;
  Coord2u imgDims = {0, 0};
  Coord2u pageDims = {0, 0};
  u32 nextIndex = 0;
  std::vector<u32> freeIndexes;
  u32 materialFlags = 0;
  u32 sortOrder = 0;
};

CImageList* Get(HFrameImageList list, const char* what) {
  ASSERTMSG(list, what);
  if (!list)
    return nullptr;
  CImageList* ptr = HandleGet<CImageList>(list, IMAGE_LIST_KEY);
  ASSERTMSG(ptr, "ptr");
  return ptr;
}

bool ValidIndex(const CImageList* ptr, u32 index) {
  ASSERTMSG(index < ptr->nextIndex, "index < m_nextIndex");
  if (index >= ptr->nextIndex)
    return false;
  for (u32 freeIndex : ptr->freeIndexes) {
    ASSERTMSG(index != freeIndex, "index != *ptr");
    if (index == freeIndex)
      return false;
  }
  return true;
}

void Place(const CImageList* ptr, u32 index, u32* page, Coord2u* pos) {
  u32 perRow = ptr->pageDims.x / ptr->imgDims.x;
  u32 perPage = perRow * (ptr->pageDims.y / ptr->imgDims.y);
  *page = index / perPage;
  u32 k = index % perPage;
  *pos = {ptr->imgDims.x * (k % perRow), ptr->imgDims.y * (k / perRow)};
}

// The list of a valid cell, with the cell's page and position; null after
// an assertion.
CImageList* Cell(HFrameImageList list, u32 index, u32* page, Coord2u* pos) {
  CImageList* ptr = Get(list, "imgList");
  if (!ptr || !ValidIndex(ptr, index))
    return nullptr;
  Place(ptr, index, page, pos);
  return ptr;
}

HFrameImageList Create(GrPixelFormat format, u32 texOp, u32 value, const Coord2u& imgDims,
                       const Coord2u& pageDims) {
  CImageList* ptr = new CImageList;
  ptr->layerCount = 1;
  ptr->layers[0] = {format, texOp, value | VALUE_BASE, {}};
  ptr->imgDims = imgDims;
  ptr->pageDims = pageDims;
  return HandleCreate(ptr, "HFrameImageList", IMAGE_LIST_KEY);
}

// The page texture of a layer for drawing into a cell; creating it drops
// the page's material so the next lookup builds it with the new texture.
HGrTexture PageForDrawing(CImageList* ptr, u32 layerIndex, u32 page) {
  Layer& layer = ptr->layers[layerIndex];
  if (layer.pages.size() <= page)
    layer.pages.resize(page + 1, nullptr);
  if (!layer.pages[page]) {
    layer.pages[page] = GrTextureCreateBlank(layer.format, ptr->pageDims, 0, PAGE_TEXTURE_FLAGS);
    if (page < ptr->materials.size() && ptr->materials[page]) {
      HandleClose(ptr->materials[page]);
      ptr->materials[page] = nullptr;
    }
  }
  return layer.pages[page];
}

bool PosInPage(const CImageList* ptr, const Coord2u& pos) {
  ASSERTMSG(pos.x < ptr->pageDims.x, "pos->x < m_pageDims.x");
  ASSERTMSG(pos.y < ptr->pageDims.y, "pos->y < m_pageDims.y");
  return pos.x < ptr->pageDims.x && pos.y < ptr->pageDims.y;
}

}  // namespace

HFrameImageList FrameImageListCreate(GrPixelFormat format, u32 texOp, u32 value,
                                     const Coord2u& imgDims, const Coord2u& artDims,
                                     const char16_t* artFilename, u32 count) {
  ASSERTMSG(artFilename, "artFilename");
  ASSERTMSG(imgDims.x, "imgDims.x");
  ASSERTMSG(imgDims.y, "imgDims.y");
  ASSERTMSG(artDims.x >= imgDims.x, "artDims.x >= imgDims.x");
  ASSERTMSG(artDims.y >= imgDims.y, "artDims.y >= imgDims.y");
  if (!artFilename || !imgDims.x || !imgDims.y || artDims.x < imgDims.x ||
      artDims.y < imgDims.y)
    return nullptr;
  HFrameImageList list = Create(format, texOp, value, imgDims, artDims);
  CImageList* ptr = HandleGet<CImageList>(list, IMAGE_LIST_KEY);
  ptr->layers[0].pages.push_back(GrTextureCreateFromFile(artFilename, PAGE_TEXTURE_FLAGS));
  ptr->nextIndex = count;
  return list;
}

HFrameImageList FrameImageListCreateBlank(GrPixelFormat format, u32 texOp, u32 value,
                                          const Coord2u& imgDims) {
  ASSERTMSG(imgDims.x, "imgDims.x");
  ASSERTMSG(imgDims.y, "imgDims.y");
  ASSERTMSG(imgDims.x <= BLANK_PAGE_MAX && imgDims.y <= BLANK_PAGE_MAX, "imgDims <= 512");
  if (!imgDims.x || !imgDims.y || imgDims.x > BLANK_PAGE_MAX || imgDims.y > BLANK_PAGE_MAX)
    return nullptr;
  const Coord2u page = {MathRoundUpPow2(imgDims.x), MathRoundUpPow2(imgDims.y)};
  return Create(format, texOp, value, imgDims, page);
}

void FrameImageListAddLayer(HFrameImageList imageList, GrPixelFormat format, u32 texOp,
                            u32 value) {
  CImageList* ptr = Get(imageList, "imgList");
  if (!ptr)
    return;
  ASSERTMSG(ptr->layerCount < FRAME_IMAGE_LIST_LAYERS, "layer < LAYERS");
  if (ptr->layerCount >= FRAME_IMAGE_LIST_LAYERS)
    return;
  ptr->layers[ptr->layerCount++] = {format, texOp, value | VALUE_BASE, {}};
}

u32 FrameImageListAllocIndex(HFrameImageList imageList) {
  CImageList* ptr = Get(imageList, "imgList");
  if (!ptr)
    return 0;
  if (!ptr->freeIndexes.empty()) {
    u32 index = ptr->freeIndexes.back();
    ptr->freeIndexes.pop_back();
    return index;
  }
  return ptr->nextIndex++;
}

void FrameImageListFreeIndex(HFrameImageList imageList, u32 index) {
  CImageList* ptr = Get(imageList, "imgList");
  if (ptr && ValidIndex(ptr, index))
    ptr->freeIndexes.push_back(index);
}

void FrameImageListGetDims(HFrameImageList imageList, float outDims[2]) {
  CImageList* ptr = Get(imageList, "imgList");
  outDims[0] = ptr ? float(ptr->imgDims.x) : 0;
  outDims[1] = ptr ? float(ptr->imgDims.y) : 0;
}

void FrameImageListSetMaterialParams(HFrameImageList imageList, u32 materialFlags,
                                     u32 sortOrder) {
  if (CImageList* ptr = Get(imageList, "imgList")) {
    ptr->materialFlags = materialFlags;
    ptr->sortOrder = sortOrder;
  }
}

HGrMaterial FrameImageListGetImage(HFrameImageList imageList, u32 index, float texDims[2],
                                   float texPos[2]) {
  u32 page;
  Coord2u pos;
  CImageList* ptr = Cell(imageList, index, &page, &pos);
  if (!ptr)
    return nullptr;
  const float pw = float(ptr->pageDims.x), ph = float(ptr->pageDims.y);
  texPos[0] = float(pos.x) / pw + 0.5f / pw;
  texPos[1] = float(pos.y) / ph + 0.5f / ph;
  texDims[0] = float(ptr->imgDims.x) / pw - 1 / pw;
  texDims[1] = float(ptr->imgDims.y) / ph - 1 / ph;
  if (ptr->materials.size() <= page)
    ptr->materials.resize(page + 1, nullptr);
  if (!ptr->materials[page]) {
    HGrTexture textures[FRAME_IMAGE_LIST_LAYERS];
    u32 ops[FRAME_IMAGE_LIST_LAYERS];
    u32 values[FRAME_IMAGE_LIST_LAYERS];
    u32 count = 0;
    for (u32 i = 0; i < ptr->layerCount; ++i) {
      const Layer& layer = ptr->layers[i];
      if (page < layer.pages.size() && layer.pages[page]) {
        textures[count] = layer.pages[page];
        ops[count] = layer.texOp;
        values[count] = layer.value;
        ++count;
      }
    }
    // A page nothing was drawn into yet shows a blank texture of layer 0.
    if (!count) {
      textures[0] = PageForDrawing(ptr, 0, page);
      ops[0] = ptr->layers[0].texOp;
      values[0] = ptr->layers[0].value;
      count = 1;
    }
    ptr->materials[page] =
        GrMaterialCreate(count, textures, ops, values, nullptr, nullptr,
                         ptr->materialFlags | MATERIAL_BASE_FLAGS, ptr->sortOrder);
  }
  return ptr->materials[page] ? HandleDuplicate(ptr->materials[page]) : nullptr;
}

HGrTexture FrameImageListGetImageTexture(HFrameImageList imageList, u32 index, float outDims[2],
                                         float outPos[2]) {
  u32 page;
  Coord2u pos;
  CImageList* ptr = Cell(imageList, index, &page, &pos);
  if (!ptr)
    return nullptr;
  const Coord2u dims = {MathRoundUpPow2(ptr->imgDims.x), MathRoundUpPow2(ptr->imgDims.y)};
  HGrTexture result = GrTextureCreateBlank(GR_FORMAT_ARGB_8888, dims, 0, PAGE_TEXTURE_FLAGS);
  const Rect2u cell = {pos.x, pos.y, pos.x + ptr->imgDims.x, pos.y + ptr->imgDims.y};
  bool first = true;
  for (u32 i = 0; i < ptr->layerCount; ++i) {
    const Layer& layer = ptr->layers[i];
    if (page >= layer.pages.size() || !layer.pages[page])
      continue;
    HGrTexture scratch = GrTextureCreateBlank(layer.format, dims, 0, PAGE_TEXTURE_FLAGS);
    GrTextureBlt(scratch, Coord2u{0, 0}, layer.pages[page], cell, 0, 0);
    GrTextureCopy(result, Coord2u{0, 0}, scratch, first ? 0 : GR_BLT_BLEND);
    HandleClose(scratch);
    first = false;
  }
  outPos[0] = 0.5f / float(dims.x);
  outPos[1] = 0.5f / float(dims.y);
  outDims[0] = float(ptr->imgDims.x - 1) / float(dims.x);
  outDims[1] = float(ptr->imgDims.y - 1) / float(dims.y);
  return result;
}

void FrameImageListBlit(HFrameImageList imageList, u32 index, const Coord2u& pos, HGrTexture src,
                        const Rect2u& srcRect, u32 mode, u32 flags) {
  CImageList* ptr = Get(imageList, "imgList");
  if (!ptr || !ValidIndex(ptr, index))
    return;
  u32 layer = (flags & FRAME_IMAGE_BLIT_LAYER1) ? 1 : 0;
  ASSERTMSG(layer < ptr->layerCount, "layer < m_layerCount");
  if (layer >= ptr->layerCount)
    return;
  u32 page;
  Coord2u cell;
  Place(ptr, index, &page, &cell);
  const Coord2u at = {cell.x + pos.x, cell.y + pos.y};
  if (!PosInPage(ptr, at))
    return;
  GrTextureBlt(PageForDrawing(ptr, layer, page), at, src, srcRect, mode,
               flags & FRAME_IMAGE_BLIT_BLEND);
}

void FrameImageListBlitRect(HFrameImageList imageList, u32 index, HGrTexture src,
                            const Coord2u& srcPos, u32 mode, u32 flags) {
  CImageList* ptr = Get(imageList, "imgList");
  if (!ptr)
    return;
  const Rect2u rect = {srcPos.x, srcPos.y, srcPos.x + ptr->imgDims.x, srcPos.y + ptr->imgDims.y};
  FrameImageListBlit(imageList, index, Coord2u{0, 0}, src, rect, mode, flags);
}

void FrameImageListCopy(HFrameImageList dstList, u32 dstIndex, HFrameImageList srcList,
                        u32 srcIndex, u32 flags) {
  CImageList* dst = Get(dstList, "dstList");
  CImageList* src = Get(srcList, "srcList");
  if (!dst || !src)
    return;
  bool same = dst->imgDims.x == src->imgDims.x && dst->imgDims.y == src->imgDims.y;
  ASSERTMSG(same, "m_imgDims == srcList.m_imgDims");
  if (!same || !ValidIndex(src, srcIndex))
    return;
  u32 page;
  Coord2u pos;
  Place(src, srcIndex, &page, &pos);
  const Layer& layer = src->layers[0];
  if (page >= layer.pages.size() || !layer.pages[page])
    return;  // nothing drawn there yet
  const Rect2u rect = {pos.x, pos.y, pos.x + src->imgDims.x, pos.y + src->imgDims.y};
  FrameImageListBlit(dstList, dstIndex, Coord2u{0, 0}, layer.pages[page], rect, 0, flags);
}

void FrameImageListCellPlace(HFrameImageList imageList, u32 index, u32* page, Coord2u* pos) {
  if (CImageList* ptr = Get(imageList, "imgList"))
    Place(ptr, index, page, pos);
}

HGrTexture FrameImageListPageTexture(HFrameImageList imageList, u32 layer, u32 page) {
  CImageList* ptr = Get(imageList, "imgList");
  if (!ptr || layer >= ptr->layerCount || page >= ptr->layers[layer].pages.size())
    return nullptr;
  return ptr->layers[layer].pages[page];
}
