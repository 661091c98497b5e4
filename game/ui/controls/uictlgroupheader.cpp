// The collapsible group header (uictlgroupheader.h).
#include "game/ui/controls/uictlgroupheader.h"

#include <algorithm>
#include <string>

#include "base/rtl/array.h"
#include "base/rtl/file.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "game/ui/controls/uictlbullet.h"

namespace uictlgroupheader_impl {

constexpr u32 CHILD_STYLES = 0x100;
constexpr u32 TITLE_TEXT_STYLE = 8;
constexpr u32 TITLE_COLOR = 0xFFFFEAB8;
constexpr u32 BULLET_CELL = 13;
constexpr u32 BULLET_CELL_STRIDE = 16;
constexpr u32 BULLET_TEX_OP = 7;
constexpr u32 MARK_LAYER = 0;

class CGroupHeader : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo* info) { (void)info; }

  void OnCreate(void*) {
    if (const u32 title = FrameCreate(m_frameId, CHILD_STYLES, UI_GROUP_HEADER_CHILD_TITLE,
                                      &CtlTextProc, nullptr, nullptr)) {
      FrameSetMouseFlags(title, 0, u32(-1));
      FrameSetTextStyle(title, TITLE_TEXT_STYLE);
      FrameSendMessage(title, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&TITLE_COLOR), nullptr);
    }
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case UI_GROUP_HEADER_MSG_GET_OPEN:
        if (param)
          *static_cast<u32*>(param) = m_open ? 1 : 0;
        return 0;
      case UI_GROUP_HEADER_MSG_GET_TITLE:
        if (auto* out = static_cast<std::u16string*>(param)) {
          TArray<char16_t> text;
          if (const u32 title = FrameGetChild(m_frameId, UI_GROUP_HEADER_CHILD_TITLE))
            CtlTextGetDecodedText(title, &text);
          out->clear();
          for (u32 i = 0; i < text.Count() && text[i]; ++i)
            out->push_back(text[i]);
        }
        return 0;
      case UI_GROUP_HEADER_MSG_SET_OPEN:
        SetOpen(FrameMsgValueOf(msg) != 0);
        return 0;
      case UI_GROUP_HEADER_MSG_SET_TITLE:
        if (const u32 title = FrameGetChild(m_frameId, UI_GROUP_HEADER_CHILD_TITLE))
          CtlTextSetCodedText(title, static_cast<const char16_t*>(msg));
        return 0;
      case FRAME_MSG_MOUSE_DOWN: {
        const auto* m = static_cast<const FrameMouseMsg*>(msg);
        if (m && m->button == 0) {
          const u32 frame = m_frameId;
          SetOpen(!m_open);
          FrameNotify(frame, UI_GROUP_HEADER_NOTIFY_TOGGLED, m_open ? 1 : 0, 0);
          return 0;
        }
        break;
      }
      case FRAME_MSG_NOTIFY: {
        const auto* n = static_cast<const FrameNotifyRecord*>(msg);
        if (n && n->childId == UI_GROUP_HEADER_CHILD_TITLE &&
            n->notifyId == CTLTEXT_NOTIFY_DECODED) {
          FrameInvalidateLayout(m_frameId);
          FrameNotify(m_frameId, UI_GROUP_HEADER_NOTIFY_TITLE, 0, 0);
          return 0;
        }
        break;
      }
      case FRAME_MSG_PAINT_DONE: {
        const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
        if (done && (done->invalidLayers & 1u))
          PaintMark(done->height);
        break;
      }
      case FRAME_MSG_LAYOUT: {
        const auto* l = static_cast<const FrameLayoutMsg*>(msg);
        if (!l || l->width <= 0 || l->height <= 0)
          return 0;
        const float x = UI_BULLET_SIZE + UI_GROUP_HEADER_GAP;
        if (const u32 title = FrameGetChild(m_frameId, UI_GROUP_HEADER_CHILD_TITLE)) {
          const float pos[2] = {x, 0};
          const float size[2] = {std::max(0.0f, l->width - x), l->height};
          FrameSetRect(title, pos, size);
        }
        return 0;
      }
      case FRAME_MSG_MEASURE: {
        auto* m = static_cast<FrameMeasureMsg*>(msg);
        if (!m || !m->outDims)
          return 0;
        float text[2] = {0, 0};
        if (const u32 title = FrameGetChild(m_frameId, UI_GROUP_HEADER_CHILD_TITLE)) {
          const float avail[2] = {
              std::max(0.0f, m->availWidth - UI_BULLET_SIZE - UI_GROUP_HEADER_GAP), 0};
          FrameMeasure(text, title, avail);
        }
        m->outDims[0] = m->availWidth;
        m->outDims[1] = std::max(text[1], UI_BULLET_SIZE);
        return 0;
      }
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void SetOpen(bool open) {
    if (open == m_open)
      return;
    m_open = open;
    FrameClearContent(m_frameId);
  }

  // The bullet art's first cell while open, its second while closed,
  // centred on the left.
  void PaintMark(float height) {
    char16_t art[FILE_ID_MAX_PATH];
    FileIdToName(UI_BULLET_ART, art);
    const float y = (height - UI_BULLET_SIZE) / 2;
    const float rect[4] = {0, y, UI_BULLET_SIZE, y + UI_BULLET_SIZE};
    const float pos[2] = {m_open ? 0.0f : float(BULLET_CELL_STRIDE), 0};
    const float size[2] = {float(BULLET_CELL), float(BULLET_CELL)};
    FrameAddArtContent(m_frameId, rect, art, Coord2u{32, 16}, pos, size, BULLET_TEX_OP, 0,
                       MARK_LAYER, nullptr);
  }

  bool m_open = false;
};

}  // namespace uictlgroupheader_impl

u32 UiCtlGroupHeaderProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictlgroupheader_impl;
  return CtlInstanceProc<CGroupHeader>(hdr, msg, param);
}
