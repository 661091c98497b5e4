// Texture sheets: the rectangle packer (a tree of split rectangles whose
// nodes come from a block pool), the allocation records behind every
// rectangle's wrapper, and filling rectangles with pixels.
#include "engine/gr/grtexsheet.h"

#include <cstring>
#include <vector>

#include "base/rtl/blockpool.h"
#include "base/rtl/propctx.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtexdata.h"
#include "engine/gr/grtrace.h"

namespace {

struct Node {
  static constexpr u32 GUARD_VALUE = 0xC4EE1C4E;

  u32 guardValue;
  Node* parent;
  Node* child[2];
  u32 used;
  Rect2u rect;

  u32 Width() const { return rect.x1 - rect.x0; }
  u32 Height() const { return rect.y1 - rect.y0; }
  bool IsFreeLeaf() const { return !child[0] && !used; }
};

// The record behind one rectangle's wrapper; records are recycled through
// the sheet's spare array.
struct AllocRecord {
  AllocRecord* prev;
  AllocRecord* next;
  Node* node;
  CIGrRectangleSheet* sheet;  // null once the sheet is gone
};

constexpr u32 SPARE_GROWTH = 64;

}  // namespace

class CIGrRectangleSheet : public CRefObject {
 public:
  CIGrRectangleSheet(const Coord2u& dims, GrPixelFormat format, u32 flags);
  ~CIGrRectangleSheet() override;

  Node* NewNode(Node* parent, const Rect2u& rect);
  Node* Find(Node* node, u32 w, u32 h, bool testOnly);
  void FreeNode(Node* node);
  void ReturnTree(Node* node);
  u32 CountNodes(const Node* node) const;
  CIGrTexture* Texture();
  // A rectangle of w x h from the packer, or null.
  Node* Alloc(const Coord2u& dims, Rect2u* rect);
  // The wrapper of an allocated rectangle, with the caller's reference.
  CIGrTexture* Wrap(Node* node);
  void Free(AllocRecord* record);

  AllocRecord* m_live = nullptr;  // newest first
  u32 m_flags;
  GrPixelFormat m_format;
  Coord2u m_dims;
  u64 m_rootArea;
  u32 m_freeTexels;
  Node* m_root;
  CBlockPool m_pool;
  std::vector<AllocRecord*> m_spare;
  CIGrTexture* m_texture = nullptr;
};

namespace {

void FreeCallback(CIGrTexture*, void* data) {
  auto* record = static_cast<AllocRecord*>(data);
  if (record->sheet) {
    record->sheet->Free(record);
  } else {
    delete record;
  }
}

CIGrRectangleSheet* SheetOf(HGrTextureSheet sheet) {
  auto* ptr = HandleGet<CIGrRectangleSheet>(sheet, GR_TEXTURE_SHEET_ACCESS_KEY);
  ASSERTMSG(ptr, "ptr");
  return ptr;
}

}  // namespace

CIGrRectangleSheet::CIGrRectangleSheet(const Coord2u& dims, GrPixelFormat format, u32 flags)
    : m_flags(flags),
      m_format(format),
      m_dims(dims),
      m_rootArea(u64(dims.x) * dims.y),
      m_freeTexels(u32(m_rootArea)) {
  ASSERTMSG(m_rootArea <= 0xFFFFFFFFull, "dims.x * dims.y <= 0xFFFFFFFF");
  BlockPoolInit(&m_pool);
  m_root = NewNode(nullptr, {0, 0, dims.x, dims.y});
}

CIGrRectangleSheet::~CIGrRectangleSheet() {
  if (m_texture) IGrTextureRelease(m_texture);
  for (AllocRecord* record : m_spare) delete record;
  // Rectangles still out delete their own records when their wrappers die.
  for (AllocRecord* record = m_live; record;) {
    AllocRecord* next = record->next;
    record->sheet = nullptr;
    record->prev = record->next = nullptr;
    record->node = nullptr;
    record = next;
  }
  ReturnTree(m_root);
  BlockPoolDestroy(&m_pool);
}

Node* CIGrRectangleSheet::NewNode(Node* parent, const Rect2u& rect) {
  auto* node = static_cast<Node*>(BlockPoolAlloc(&m_pool, sizeof(Node), "texture sheet node"));
  *node = {Node::GUARD_VALUE, parent, {nullptr, nullptr}, 0, rect};
  return node;
}

void CIGrRectangleSheet::ReturnTree(Node* node) {
  ASSERTMSG(node->guardValue == Node::GUARD_VALUE, "node->guardValue == Node::GUARD_VALUE");
  for (Node* child : node->child) {
    if (child) ReturnTree(child);
  }
  BlockPoolFree(&m_pool, node);
}

u32 CIGrRectangleSheet::CountNodes(const Node* node) const {
  u32 count = 1;
  for (const Node* child : node->child) {
    if (child) count += CountNodes(child);
  }
  return count;
}

Node* CIGrRectangleSheet::Find(Node* node, u32 w, u32 h, bool testOnly) {
  if (node->child[0]) {
    ASSERTMSG(node->child[1], "node->child[1]");
    // A row of the same height is the likely home of the rectangle.
    const u32 first = h == node->child[0]->Height() ? 0 : 1;
    if (Node* found = Find(node->child[first], w, h, testOnly)) return found;
    return Find(node->child[first ^ 1], w, h, testOnly);
  }
  if (node->used || node->Width() < w || node->Height() < h) return nullptr;
  if (node->Width() == w && node->Height() == h) {
    if (!testOnly) node->used = 1;
    return node;
  }
  const Rect2u& r = node->rect;
  const bool vertical =
      h == node->Height() || (node->parent && node->parent->child[0] == node && w != node->Width());
  if (vertical) {
    node->child[0] = NewNode(node, {r.x0, r.y0, r.x0 + w, r.y1});
    node->child[1] = NewNode(node, {r.x0 + w, r.y0, r.x1, r.y1});
  } else {
    node->child[0] = NewNode(node, {r.x0, r.y0, r.x1, r.y0 + h});
    node->child[1] = NewNode(node, {r.x0, r.y0 + h, r.x1, r.y1});
  }
  return Find(node->child[0], w, h, testOnly);
}

void CIGrRectangleSheet::FreeNode(Node* node) {
  ASSERTMSG(node->guardValue == Node::GUARD_VALUE, "node->guardValue == Node::GUARD_VALUE");
  ASSERTMSG(!node->child[0] && !node->child[1], "!node->child[0] && !node->child[1]");
  if (node->used) {
    m_freeTexels += node->Width() * node->Height();
    ASSERTMSG(m_freeTexels <= m_rootArea, "m_freeTexels <= rootWidth * rootHeight");
  }
  node->used = 0;
  // Two free halves make their parent one free leaf again.
  while (Node* parent = node->parent) {
    if (!parent->child[0]->IsFreeLeaf() || !parent->child[1]->IsFreeLeaf()) break;
    BlockPoolFree(&m_pool, parent->child[0]);
    BlockPoolFree(&m_pool, parent->child[1]);
    parent->child[0] = parent->child[1] = nullptr;
    node = parent;
  }
}

CIGrTexture* CIGrRectangleSheet::Texture() {
  if (!m_texture) {
    auto* data = new CIGrTexture2dData(m_flags | GR_TEXTURE_ENABLE_MODIFICATION);
    data->SetShape(m_format, m_dims, 0);
    m_texture = new CIGrTexture(data, false);
    IGrTextureAddRef(m_texture);
  }
  return m_texture;
}

Node* CIGrRectangleSheet::Alloc(const Coord2u& dims, Rect2u* rect) {
  const u64 area = u64(dims.x) * dims.y;
  if (!area || area > m_freeTexels) return nullptr;
  Node* node = Find(m_root, dims.x, dims.y, false);
  if (!node) return nullptr;
  m_freeTexels -= u32(area);
  ASSERTMSG(rect, "rect");
  *rect = node->rect;
  Texture();
  return node;
}

CIGrTexture* CIGrRectangleSheet::Wrap(Node* node) {
  AllocRecord* record;
  if (!m_spare.empty()) {
    record = m_spare.back();
    m_spare.pop_back();
  } else {
    record = new AllocRecord;
  }
  *record = {nullptr, m_live, node, this};
  if (m_live) m_live->prev = record;
  m_live = record;
  auto* wrapper = new CIGrTexture(m_texture->m_data, false);
  IGrTextureSetCloseCallback(wrapper, FreeCallback, record);
  IGrTextureAddRef(wrapper);
  return wrapper;
}

void CIGrRectangleSheet::Free(AllocRecord* record) {
  if (record->prev) {
    record->prev->next = record->next;
  } else {
    m_live = record->next;
  }
  if (record->next) record->next->prev = record->prev;
  FreeNode(record->node);
  if (m_spare.size() == m_spare.capacity()) m_spare.reserve(m_spare.size() + SPARE_GROWTH);
  m_spare.push_back(record);
}

// ---------------------------------------------------------------------------

CIGrRectangleSheet* IGrTextureSheetCreate(const Coord2u& dims, GrPixelFormat format, u32 flags) {
  return new CIGrRectangleSheet(dims, format, flags);
}

void IGrTextureSheetDestroy(CIGrRectangleSheet* sheet) {
  if (!sheet) return;
  ASSERTMSG(!sheet->m_refCount, "!m_refCount");
  delete sheet;
}

CIGrTexture* IGrTextureSheetAllocData(CIGrRectangleSheet* sheet, const Coord2u& dims,
                                      const u8* const* bits, GrPixelFormat format,
                                      const Coord2u& bitsDims, u32 levels, Rect2u* rect) {
  ASSERTMSG(bitsDims.x >= dims.x && bitsDims.y >= dims.y,
            "dataDims.x <= dims.x && dataDims.y <= dims.y");
  Node* node = sheet->Alloc(dims, rect);
  if (!node) return nullptr;
  auto* data = static_cast<CIGrTexture2dData*>(sheet->m_texture->m_data);
  if (data->m_flags & GR_TEXTURE_SINGLE_LEVEL) ASSERTMSG(levels == 1, "!mipLevels || levels == 1");
  ASSERTMSG(data->m_ready, "m_ready");
  if (!data->m_bits) {
    // Texels outside every rectangle stay transparent black, so filtering at
    // a rectangle's edge never reads stale memory.
    data->m_bits = GrImageAlloc(data->m_format, data->m_dims, data->m_levels, nullptr);
    if (data->m_bits) {
      for (u32 level = 0; level < data->m_levels; ++level) {
        std::memset(data->m_bits[level], 0,
                    ImgCalcFormatLevelSize(data->m_format, data->m_dims, level));
      }
    }
    data->MarkChanged();
  } else {
    IGrTextureDataMarkDirty(data, {rect->x0, rect->y0, rect->x0 + dims.x, rect->y0 + dims.y});
  }
  if (data->m_bits) {
    u32 passes = 0;
    const u32 n = data->m_levels < levels ? data->m_levels : levels;
    ImgBlt(data->m_bits, nullptr, data->m_format, {rect->x0, rect->y0}, data->m_dims, nullptr,
           bits, nullptr, format, {0, 0, dims.x, dims.y}, bitsDims, nullptr, n, 0, &passes);
    if (passes > 1) {
      IGrTrace("ProcessBlt(): %u conversion steps from format %u to %u", passes, u32(format),
               u32(data->m_format));
    }
  }
  return sheet->Wrap(node);
}

bool IGrTextureSheetCanFit(CIGrRectangleSheet* sheet, const Coord2u& dims) {
  const u64 area = u64(dims.x) * dims.y;
  if (!area || area > sheet->m_freeTexels) return false;
  if (area * 4 >= sheet->m_rootArea) return true;
  Node* node = sheet->Find(sheet->m_root, dims.x, dims.y, true);
  if (!node) return false;
  sheet->FreeNode(node);  // merges the splits the search made
  return true;
}

bool IGrTextureSheetIsFull(CIGrRectangleSheet* sheet) {
  return !sheet->m_freeTexels;
}

CIGrTexture* IGrTextureSheetGetTexture(CIGrRectangleSheet* sheet) {
  return sheet->Texture();
}

u32 IGrTextureSheetGetNodeCount(CIGrRectangleSheet* sheet) {
  return sheet->CountNodes(sheet->m_root);
}

u32 IGrTextureSheetGetFreeTexels(CIGrRectangleSheet* sheet) {
  return sheet->m_freeTexels;
}

CIGrRectangleSheet* IGrTextureSheetFromHandle(HGrTextureSheet sheet) {
  return SheetOf(sheet);
}

// ---------------------------------------------------------------------------
// Handles

HGrTextureSheet GrTextureSheetCreate(const Coord2u& dims) {
  ASSERT(PropIsInteractive());
  CIGrRectangleSheet* sheet = IGrTextureSheetCreate(
      dims, GR_FORMAT_ARGB_8888,
      DDI_TEXTURE_RENDER_TARGET | GR_TEXTURE_FORCE_MIP_LEVELS | GR_TEXTURE_DEVICE_HINT);
  return HandleCreate(sheet, "HGrTextureSheet", GR_TEXTURE_SHEET_ACCESS_KEY);
}

HGrTexture GrTextureSheetAlloc(HGrTextureSheet sheet, const Coord2u& dims, Rect2u* rect) {
  CIGrRectangleSheet* ptr = SheetOf(sheet);
  Node* node = ptr->Alloc(dims, rect);
  if (!node) return nullptr;
  CIGrTexture* wrapper = ptr->Wrap(node);
  HGrTexture handle = IGrTextureMakeHandle(wrapper);
  IGrTextureRelease(wrapper);
  return handle;
}

bool GrTextureSheetCanFit(HGrTextureSheet sheet, const Coord2u& dims) {
  return IGrTextureSheetCanFit(SheetOf(sheet), dims);
}

HGrTexture GrTextureSheetGetTexture(HGrTextureSheet sheet) {
  return IGrTextureMakeHandle(SheetOf(sheet)->Texture());
}

bool GrTextureSheetIsFull(HGrTextureSheet sheet) {
  return IGrTextureSheetIsFull(SheetOf(sheet));
}

bool GrTextureSheetIsEmpty(HGrTextureSheet sheet) {
  return IGrTextureSheetIsFull(SheetOf(sheet));
}
