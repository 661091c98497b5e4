// The colour picker and its swatches. The picker tints one copy of the
// shared white face per colour into its own image list; each swatch draws
// its cell of that list under a frame cell of the shared art, scaled about
// its centre by its spring.
#include "game/ui/game/controls/gmctlcolorpick.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlinstance.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grtexmod.h"
#include "engine/gr/grtexture.h"
#include "game/const/const.h"
#include "game/ui/controls/uictlanimsel.h"

// Named after the file: the library's files compile in batches.
namespace gmctlcolorpick_impl {

constexpr u32 ART_WIDTH = 128;
constexpr u32 ART_CELLS = 4;
constexpr u32 CELL_FRAME = 0;
constexpr u32 CELL_FRAME_HIGHLIGHT = 2;
constexpr u32 CELL_FACE = 3;
constexpr u32 SWATCH_LAYER_COLOUR = 0;
constexpr u32 SWATCH_LAYER_FRAME = 1;
constexpr s32 RING_LAYER = 2;
// Art blended by its alpha, as the other interface pictures.
constexpr u32 TEX_OP_BLEND = 7;
constexpr u32 TEX_VALUE = 410;
constexpr u32 FACE_TEXTURE_FLAGS = GR_TEXTURE_ENABLE_MODIFICATION | GR_TEXTURE_SINGLE_LEVEL |
                                   GR_TEXTURE_DEVICE_HINT;
// The flags an item dye is tinted with: the plain default of a dyed item.
constexpr u32 DYE_ITEM_FLAGS = 0x20000000;
constexpr float SETTLE_DISTANCE = 1e-4f;
constexpr float SETTLE_SPEED = 1e-3f;

HFrameImageList& SharedList() {
  static HFrameImageList s_list = nullptr;
  return s_list;
}

// A layout object with nothing in it measures nothing.
void MeasureWithLayout(const FrameMsgHeader* hdr, void* msg, void* param, Ui::CLayout* layout) {
  FrameCallBaseProc(hdr, msg, param);
  auto* m = static_cast<FrameMeasureMsg*>(msg);
  if (!m || !m->outDims || !layout->m_nodes.Count())
    return;
  const float avail[2] = {m->availWidth, m->availHeight};
  float size[2] = {0, 0};
  CLayoutMeasure(size, layout, avail);
  if (size[0] != 0 || size[1] != 0) {
    m->outDims[0] = size[0];
    m->outDims[1] = size[1];
  }
}

// ---- the swatch ----

class CSwatch : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo* info) {
    *info->styles |= GM_CTL_COLOR_SWATCH_STYLES;
    *info->baseProc = &GmCtlColorSwatchButtonProc;
    *info->baseParam = nullptr;  // no caption
  }

  void OnCreate(void* createParam) {
    m_cell = s32(reinterpret_cast<unsigned_ptr>(createParam));
    const u32 ring = FrameCreate(m_frameId, 0, GM_CTL_COLOR_SWATCH_CHILD_SELECTION,
                                 &UiCtlAnimSelectionProc, nullptr, nullptr);
    if (ring) {
      FrameShow(ring, false);
      FrameSetLayer(ring, RING_LAYER);
      FrameSetMouseFlags(ring, 0, u32(-1));
    }
    FrameRegisterMessage(m_frameId, FRAME_MSG_TICK);
  }

  ~CSwatch() override {
    HandleCloseSafe(m_shared);
    HandleCloseSafe(m_swatches);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_PAINT_DONE: {
        const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
        if (done && (done->invalidLayers & (1u << SWATCH_LAYER_COLOUR)))
          Render(done);
        break;
      }
      case FRAME_MSG_LAYOUT: {
        // The selection ring covers the swatch.
        const auto* l = static_cast<const FrameLayoutMsg*>(msg);
        const u32 ring = FrameGetChild(m_frameId, GM_CTL_COLOR_SWATCH_CHILD_SELECTION);
        if (l && ring) {
          const float pos[2] = {0, 0};
          const float size[2] = {l->width, l->height};
          FrameSetRect(ring, pos, size);
        }
        break;
      }
      case FRAME_MSG_MEASURE:
        MeasureWithLayout(hdr, msg, param, &m_layout);
        return 0;
      case FRAME_MSG_TICK: {
        const auto* tick = static_cast<const FrameTickMsg*>(msg);
        if (tick && GmCtlColorSwatchStep(&m_scale, tick->smoothed))
          FrameClearContent(m_frameId);
        break;
      }
      case GM_CTL_COLOR_SWATCH_MSG_SET_LISTS: {
        const auto* lists = static_cast<const GmCtlColorSwatchLists*>(msg);
        if (!lists)
          return 0;
        HandleCloseSafe(m_shared);
        HandleCloseSafe(m_swatches);
        m_shared = lists->shared ? HandleDuplicate(lists->shared) : nullptr;
        m_swatches = lists->swatches ? HandleDuplicate(lists->swatches) : nullptr;
        m_firstSwatch = lists->firstSwatch != 0;
        FrameClearContent(m_frameId);
        return 0;
      }
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

  const MathSmooth1& Scale() const { return m_scale; }

 private:
  // The look follows the button's state at every rebuild.
  void Render(const FramePaintDoneMsg* done) {
    const u32 f = m_frameId;
    const bool active = CtlGetMsg72(f) || CtlGetMsg73(f);
    const GmCtlColorSwatchLook look =
        GmCtlColorSwatchLookOf(active, FrameIsMouseOver(f) || FrameHasFocus(f));
    if (u32 ring = FrameGetChild(f, GM_CTL_COLOR_SWATCH_CHILD_SELECTION))
      FrameShow(ring, look.ring);
    FrameSetLayer(f, look.layer);
    m_scale.target = look.target;
    const float s = m_scale.value;
    const float cx = done->width / 2, cy = done->height / 2;
    const float hw = done->width * s / 2, hh = done->height * s / 2;
    const float rect[4] = {cx - hw, cy - hh, cx + hw, cy + hh};
    if (m_shared && (done->invalidLayers & (1u << SWATCH_LAYER_FRAME)))
      FrameAddImageListContent(f, rect, m_shared, look.frameCell, SWATCH_LAYER_FRAME, nullptr);
    if (m_swatches && !m_firstSwatch && m_cell >= 0)
      FrameAddImageListContent(f, rect, m_swatches, u32(m_cell), SWATCH_LAYER_COLOUR, nullptr);
  }

  HFrameImageList m_shared = nullptr;
  s32 m_cell = -1;
  HFrameImageList m_swatches = nullptr;
  bool m_firstSwatch = false;
  MathSmooth1 m_scale = {GM_CTL_COLOR_SWATCH_SMOOTH_TIME, GM_CTL_COLOR_SWATCH_REST_SCALE,
                         GM_CTL_COLOR_SWATCH_REST_SCALE, 0};
};

// ---- the picker ----

class CColorPick : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo* info) {
    *info->baseProc = &CtlDefProc;
    *info->baseParam = nullptr;
  }

  ~CColorPick() override { HandleCloseSafe(m_swatchList); }

  void OnCreate(void* createParam) {
    const auto* p = static_cast<const GmCtlColorPickCreate*>(createParam);
    if (!p)
      return;
    m_colorCount = p->count;
    m_guild = p->guild != 0;
    m_rows = p->rows;
    m_firstSwatch = p->firstSwatch != 0;
    if (!m_colorCount)
      return;
    m_swatchList = FrameImageListCreateBlank(GR_FORMAT_ARGB_8888, TEX_OP_BLEND, TEX_VALUE,
                                             Coord2u{GM_CTL_COLOR_PICK_CELL,
                                                     GM_CTL_COLOR_PICK_CELL});
    for (u32 i = 0; i < m_colorCount; ++i) {
      const u32 cell = FrameImageListAllocIndex(m_swatchList);
      m_cells.push_back(cell);
      FrameCreate(m_frameId, 0, i, &GmCtlColorSwatchProc, FrameMsgValue(cell), nullptr);
    }
    SetColors(p->colors, p->selected);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_NOTIFY: {
        const auto* n = static_cast<const FrameNotifyRecord*>(msg);
        if (n && n->notifyId == CTLBTN_NOTIFY_CLICK && n->childId < m_colorCount) {
          m_selected = s32(n->childId);
          FrameNotify(m_frameId, GM_CTL_COLOR_PICK_NOTIFY_PICKED, n->childId, 0);
          return 0;
        }
        break;
      }
      case FRAME_MSG_LAYOUT: {
        const auto* l = static_cast<const FrameLayoutMsg*>(msg);
        if (l)
          Layout(l->width, l->height);
        break;
      }
      case FRAME_MSG_MEASURE:
        MeasureWithLayout(hdr, msg, param, &m_layout);
        return 0;
      case GM_CTL_COLOR_PICK_MSG_GET_SELECTED:
        if (param)
          *static_cast<s32*>(param) = m_selected;
        return 0;
      case GM_CTL_COLOR_PICK_MSG_SELECT: {
        const u32 index = FrameMsgValueOf(msg);
        if (index >= m_colorCount) {
          LogPrintfAnsi(2, "Colour picker: colour index %u refused, the palette has %u colours",
                        index, m_colorCount);
          return 0;
        }
        m_selected = s32(index);
        CtlSendMsg70Void(FrameGetChild(m_frameId, index));
        return 0;
      }
      case GM_CTL_COLOR_PICK_MSG_SET_COLORS: {
        const auto* colors = static_cast<const GmCtlColorPickColors*>(msg);
        if (colors)
          SetColors(colors->colors, colors->selected);
        return 0;
      }
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void SetColors(const u32* colors, s32 selected) {
    if (!m_colorCount || !colors)
      return;
    // One blank copy of the shared white face, tinted per colour.
    HFrameImageList shared = SharedList();
    HGrTexture face = GrTextureCreateBlank(GR_FORMAT_DXT3, Coord2u{GM_CTL_COLOR_PICK_CELL,
                                                                   GM_CTL_COLOR_PICK_CELL},
                                           0, FACE_TEXTURE_FLAGS);
    if (HGrTexture art = shared ? FrameImageListPageTexture(shared, 0, 0) : nullptr) {
      const Rect2u cell = {CELL_FACE * GM_CTL_COLOR_PICK_CELL, 0,
                           (CELL_FACE + 1) * GM_CTL_COLOR_PICK_CELL, GM_CTL_COLOR_PICK_CELL};
      GrTextureBlt(face, Coord2u{0, 0}, art, cell, 0, 0);
    }
    if (m_selected != GM_CTL_COLOR_PICK_NONE && u32(m_selected) < m_colorCount)
      CtlSendMsg71(FrameGetChild(m_frameId, u32(m_selected)), 0);
    const s32 chosen = selected >= 0 && u32(selected) < m_colorCount ? selected
                                                                       : GM_CTL_COLOR_PICK_NONE;
    for (u32 i = 0; i < m_colorCount; ++i) {
      if (face) {
        float tint[5];
        GmCtlColorPickTint(colors[i], m_guild, tint);
        HGrTexture alias = GrTextureCreateAlias(face);
        GrTextureAdjustColor(alias, tint[0], tint[1], tint[2], tint[3], tint[4]);
        const Rect2u whole = {0, 0, GM_CTL_COLOR_PICK_CELL, GM_CTL_COLOR_PICK_CELL};
        FrameImageListBlit(m_swatchList, m_cells[i], Coord2u{0, 0}, alias, whole, 0, 0);
        HandleClose(alias);
      }
      const u32 swatch = FrameGetChild(m_frameId, i);
      GmCtlColorSwatchLists lists = {shared, m_swatchList, i == 0 && m_firstSwatch ? 1u : 0u};
      FrameSendMessage(swatch, GM_CTL_COLOR_SWATCH_MSG_SET_LISTS, &lists, nullptr);
      if (s32(i) == chosen)
        CtlSendMsg71(swatch, 1);
    }
    m_selected = chosen;
    HandleCloseSafe(face);
  }

  void Layout(float width, float height) {
    for (u32 j = 0; j < m_colorCount; ++j) {
      const u32 swatch = FrameGetChild(m_frameId, j);
      float pos[2], size[2];
      const bool placed = GmCtlColorPickSwatchRect(m_colorCount, m_rows, width, height, j, pos,
                                                   size);
      FrameShow(swatch, placed);
      if (placed)
        FrameSetRect(swatch, pos, size);
    }
  }

  s32 m_selected = GM_CTL_COLOR_PICK_NONE;
  u32 m_colorCount = 0;
  HFrameImageList m_swatchList = nullptr;
  std::vector<u32> m_cells;
  bool m_firstSwatch = false;
  bool m_guild = false;
  u32 m_rows = 0;
};

}  // namespace gmctlcolorpick_impl

bool GmCtlColorPickSwatchRect(u32 count, u32 rows, float width, float height, u32 j,
                              float outPos[2], float outSize[2]) {
  if (!count || !rows || j >= count || !(width > 0) || !(height > 0))
    return false;
  const u32 columns = (count + rows - 1) / rows;
  const float u = std::min(width / float(columns), height / float(rows));
  const u32 row = j / columns, column = j % columns;
  outPos[0] = float(column) * u;
  outPos[1] = height - float(row + 1) * u;
  outSize[0] = outSize[1] = u;
  return true;
}

GmCtlColorSwatchLook GmCtlColorSwatchLookOf(bool checkedOrPushed, bool hoverOrFocus) {
  using namespace gmctlcolorpick_impl;
  if (checkedOrPushed)
    return {true, 1, CELL_FRAME_HIGHLIGHT, 1.0f};
  if (hoverOrFocus)
    return {false, 1, CELL_FRAME_HIGHLIGHT, 1.0f};
  return {false, 0, CELL_FRAME, GM_CTL_COLOR_SWATCH_REST_SCALE};
}

bool GmCtlColorSwatchStep(MathSmooth1* scale, float dt) {
  using namespace gmctlcolorpick_impl;
  if (scale->value == scale->target && scale->velocity == 0)
    return false;
  MathSmoothDamp1(scale, dt);
  if (std::fabs(scale->value - scale->target) < SETTLE_DISTANCE &&
      std::fabs(scale->velocity) < SETTLE_SPEED) {
    scale->value = scale->target;
    scale->velocity = 0;
  }
  return true;
}

void GmCtlColorPickTint(u32 colour, bool guild, float out[5]) {
  using namespace gmctlcolorpick_impl;
  if (guild)
    ConstColorGuildUnpackToColor(colour, out);
  else
    ConstItemColorGetTexture(colour, DYE_ITEM_FLAGS, 0, out);
}

u32 GmCtlColorSwatchButtonProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO: {
      auto* info = static_cast<FrameClassInfo*>(msg);
      *info->styles |= GM_CTL_COLOR_SWATCH_STYLES;
      *info->baseProc = &CtlBtnProc;
      *info->baseParam = nullptr;
      return 0;
    }
    case FRAME_MSG_PAINT:
    case FRAME_MSG_GET_BORDERS:
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmCtlColorSwatchProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlcolorpick_impl;
  return CtlInstanceProc<CSwatch>(hdr, msg, param);
}

u32 GmCtlColorPickProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlcolorpick_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
      if (!SharedList()) {
        char16_t art[3];
        FileIdToName(GM_CTL_COLOR_PICK_ART, art);
        SharedList() = FrameImageListCreate(
            GR_FORMAT_ARGB_8888, TEX_OP_BLEND, TEX_VALUE,
            Coord2u{GM_CTL_COLOR_PICK_CELL, GM_CTL_COLOR_PICK_CELL},
            Coord2u{ART_WIDTH, GM_CTL_COLOR_PICK_CELL}, art, ART_CELLS);
      }
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(SharedList());
      SharedList() = nullptr;
      return 0;
  }
  return CtlInstanceProc<CColorPick>(hdr, msg, param);
}
