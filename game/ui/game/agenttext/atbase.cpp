// The agent texts' shared part: projection and placement, the avoid texts'
// sorted list and separation, the floating texts, the resources and the
// common frame messages.
#include "game/ui/game/agenttext/atbase.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grtrans.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/ui/game/agenttext/atint.h"
#include "game/ui/game/camera/gmcamera.h"

static_assert(offsetof(AtFloatRecord, text) == offsetof(UiMsgAgentFloatText, text));
static_assert(offsetof(AtFloatRecord, fast) == offsetof(UiMsgAgentFloatText, flags));
static_assert(sizeof(AtFloatRecord) == sizeof(UiMsgAgentFloatText));

namespace IAt {

namespace atbase_impl {

constexpr float BOX_MARGIN = 3;
constexpr u32 BACKGROUND_COLOURS[2] = {0x40000000, 0x80000000};
constexpr u32 FLOAT_TEXT_CHILD = 2;
constexpr u32 FLOAT_COLOUR_CHILD = 3;
constexpr u32 FLOAT_TEXT_STYLES = 0x184280;
constexpr u32 FLOAT_TEXT_FLAGS = 16;
constexpr float FLOAT_START_Y = -15;
constexpr float FLOAT_GAP = 4;
constexpr float HIT_MARGIN = 10;

struct FloatRow {
  float distance;
  float speed;
  float fadeIn;
  float fadeOut;
};
constexpr FloatRow FLOAT_ROWS[2] = {{50, 40, 0.05f, 0.5f}, {50, 25, 0.25f, 0.75f}};

struct State {
  bool initialized = false;
  AtAvoidList sorted[2];
  u32 current = 0;
  CAtAvoid* allHead = nullptr;
  CAtAvoid* allTail = nullptr;
  u32 avoidCount = 0;
  CAtFloat* floatHead = nullptr;
  CAtFloat* floatTail = nullptr;
  u32 floatCount = 0;
  bool floatSide = false;
  // The camera of the rendered frame, taken when the avoid texts are placed:
  // floats that update later in the frame project with the same camera,
  // whatever the interface's drawing left in the transform slots.
  GrMatrix view = {};
  GrMatrix projection = {};
};
State s_state;

void MovedToPlace(AtAvoidNode* node, void*) {
  auto* text = static_cast<CAtAvoid*>(node->owner);
  text->m_pos[0] = node->pos[0];
  text->m_pos[1] = node->pos[1];
  text->m_rect = node->rect;
  text->MoveFrame();
}

}  // namespace atbase_impl
using namespace atbase_impl;

// ---- every text ----

CAtBase* Object(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<CAtBase*>(*hdr->param) : nullptr;
}
void SetObject(const FrameMsgHeader* hdr, CAtBase* object) {
  ASSERTMSG(!Object(hdr), "!obj");
  *hdr->param = reinterpret_cast<unsigned_ptr>(object);
}
void DeleteObject(const FrameMsgHeader* hdr) {
  if (CAtBase* object = Object(hdr)) {
    *hdr->param = 0;
    delete object;
  }
}

float ViewWidth(u32 frame) {
  float rect[4];
  FrameGetClientRect(rect, FrameGetParent(frame));
  return rect[2] - rect[0];
}

float CameraDistanceSquared(u32 agent) {
  float eye[3], target[3], fov;
  GmCamGetView(eye, target, &fov);
  Coord3f p;
  AvGetPosition(&p, agent);
  const float dx = p.x - eye[0], dy = p.y - eye[1], dz = p.z - eye[2];
  return dx * dx + dy * dy + dz * dz;
}

void ArtName(u32 fileId, char16_t out[3]) {
  FileIdToName(fileId, out);
}

void CAtBase::Hide() {
  if (!(m_flags & AT_FLAG_HIDDEN)) {
    m_flags |= AT_FLAG_HIDDEN;
    FrameShow(m_frame, false);
  }
}
void CAtBase::Show() {
  if (m_flags & AT_FLAG_HIDDEN) {
    m_flags &= ~AT_FLAG_HIDDEN;
    FrameShow(m_frame, true);
  }
}

bool CAtBase::Project() {
  if (!AvValidate(m_agent)) {
    Hide();
    return false;
  }
  Coord3f p;
  AvGetPosition(&p, m_agent);
  const float h = AvGetHeight(m_agent);
  if (m_flags & AT_FLAG_ABOVE_HEAD)
    p.z -= h + 12;
  else if (m_flags & AT_FLAG_THREE_QUARTERS)
    p.z -= 0.75f * h + 12;
  else
    p.z += 2;
  p = GrMatrixTransformPoint(s_state.projection, GrMatrixTransformPoint(s_state.view, p));
  const float depth = p.z;
  const float x = p.x / depth, y = p.y / depth;
  // NaN (a zero depth) fails every comparison and hides the text.
  if (!(depth >= 0 && x >= -1 && x <= 1 && y >= -1 && y <= 1)) {
    Hide();
    return false;
  }
  Show();
  const float point[2] = {x, y};
  FrameClientToScreen(m_anchor, FrameGetParent(m_frame), point);
  return true;
}

void CAtBase::PlaceBox(const float box[2]) {
  m_rect = AtPlaceRect(m_anchor, m_offset, box, ViewWidth(m_frame));
  m_pos[0] = m_rect.left;
  m_pos[1] = m_rect.lower;
}

void CAtBase::Place() {
  if (!Project())
    return;
  const float none[2] = {0, 0};
  const u32 child = FrameGetChild(m_frame, 0);
  float size[2];
  FrameMeasure(size, child ? child : m_frame, none);
  const float box[2] = {size[0] + BOX_MARGIN, size[1] + BOX_MARGIN};
  PlaceBox(box);
  m_size[0] = size[0];
  m_size[1] = size[1];
  if (child) {
    FrameMeasure(m_size, m_frame, none);
    m_pos[1] -= (m_size[1] + BOX_MARGIN) - (size[1] + BOX_MARGIN);
  }
  m_sizeKnown = true;
}

void CAtBase::MoveFrame() {
  if (!m_sizeKnown) {
    const float none[2] = {0, 0};
    FrameMeasure(m_size, m_frame, none);
  }
  m_sizeKnown = false;
  // A frame already there is not laid out again.
  if (m_moved && m_pos[0] == m_framePos[0] && m_pos[1] == m_framePos[1] &&
      m_size[0] == m_frameSize[0] && m_size[1] == m_frameSize[1])
    return;
  m_moved = true;
  m_framePos[0] = m_pos[0];
  m_framePos[1] = m_pos[1];
  m_frameSize[0] = m_size[0];
  m_frameSize[1] = m_size[1];
  FrameSetRect(m_frame, m_pos, m_size);
}

// ---- avoid texts ----

CAtAvoid::CAtAvoid(u32 frame) : CAtBase(frame) {
  m_node.owner = this;
  m_allPrev = s_state.allTail;
  (s_state.allTail ? s_state.allTail->m_allNext : s_state.allHead) = this;
  s_state.allTail = this;
  ++s_state.avoidCount;
}

CAtAvoid::~CAtAvoid() {
  Detach();
}

void CAtAvoid::Detach() {
  AtSortedUnlink(&m_node);
  if (!m_listed)
    return;
  m_listed = false;
  (m_allPrev ? m_allPrev->m_allNext : s_state.allHead) = m_allNext;
  (m_allNext ? m_allNext->m_allPrev : s_state.allTail) = m_allPrev;
  m_allPrev = m_allNext = nullptr;
  --s_state.avoidCount;
}

void CAtAvoid::Place() {
  CAtBase::Place();
  m_node.rect = m_rect;
  m_node.pos[0] = m_pos[0];
  m_node.pos[1] = m_pos[1];
}

// ---- floating texts ----

CAtFloat::CAtFloat(u32 frame) : CAtBase(frame) {}

CAtFloat::~CAtFloat() {
  if (!m_linked)
    return;
  (m_floatPrev ? m_floatPrev->m_floatNext : s_state.floatHead) = m_floatNext;
  (m_floatNext ? m_floatNext->m_floatPrev : s_state.floatTail) = m_floatPrev;
  --s_state.floatCount;
}

void CAtFloat::Join() {
  if (m_linked)
    return;
  m_floatPrev = s_state.floatTail;
  (s_state.floatTail ? s_state.floatTail->m_floatNext : s_state.floatHead) = this;
  s_state.floatTail = this;
  m_linked = true;
  ++s_state.floatCount;
}

CAtFloat* FloatHead() {
  return s_state.floatHead;
}
CAtFloat* FloatTail() {
  return s_state.floatTail;
}
bool ToggleFloatSide() {
  s_state.floatSide = !s_state.floatSide;
  return s_state.floatSide;
}

void CAtFloat::Stack(float gap) {
  const bool left = ToggleFloatSide();
  bool moved = false;
  for (CAtFloat* other = s_state.floatHead; other;) {
    if (other == this || !AtRectsOverlap(m_rect, other->m_rect)) {
      other = other->m_floatNext;
      continue;
    }
    const float d = (m_rect.right - other->m_rect.left) * (left ? -1.0f : 1.0f);
    m_offset[0] += d;
    m_rect.left += d;
    m_rect.right += d;
    m_pos[0] += d;
    moved = true;
    other = s_state.floatHead;
    // A float wider than the room it is pushed through could chase itself;
    // a zero move means it is clear of this one already.
    if (d == 0)
      break;
  }
  if (moved) {
    const float d = left ? -gap : gap;
    m_offset[0] += d;
    m_rect.left += d;
    m_rect.right += d;
    m_pos[0] += d;
  }
}

void CAtFloat::Place() {
  if (!Project())
    return;
  Measure(m_size);
  const float box[2] = {m_size[0] + BOX_MARGIN, m_size[1] + BOX_MARGIN};
  PlaceBox(box);
  m_sizeKnown = true;
}

void CAtFloat::Measure(float out[2]) {
  out[0] = out[1] = 0;
  if (const u32 child = FrameGetChild(m_frame, FLOAT_TEXT_CHILD)) {
    const float none[2] = {0, 0};
    FrameMeasure(out, child, none);
  }
}

void CAtFloat::Create(const void* record) {
  const auto& r = *static_cast<const AtFloatRecord*>(record);
  m_agent = r.agent;
  m_kind = r.kind;
  m_colour = r.colour;
  m_offset[1] = FLOAT_START_Y;
  m_scale = 1;
  m_row = r.fast ? 0 : 1;
  if (const u32 text = FrameCreate(m_frame, FLOAT_TEXT_STYLES, FLOAT_TEXT_CHILD, &CtlTextProc,
                                   const_cast<char16_t*>(r.text), nullptr)) {
    CtlSendMsg74(text, CtlPtrValue(&m_colour));
    FrameSendMessage(text, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(FLOAT_TEXT_FLAGS), nullptr);
    FrameSetTextStyle(text, r.textStyle);
  }
  m_flags |= AT_FLAG_ABOVE_HEAD;
  Place();
  MoveFrame();
  Stack(FLOAT_GAP);
  Hide();
  FrameRegisterMessage(m_frame, FRAME_MSG_UPDATE);
  Join();
  FrameEnable(m_frame, false);
}

void CAtFloat::Update(float seconds) {
  const FloatRow& row = FLOAT_ROWS[m_row];
  m_offset[1] += row.speed * seconds;
  if (row.distance < m_offset[1] + 15) {
    FrameDestroy(m_frame);
    return;
  }
  const float d = (m_offset[1] + 15) / row.distance;
  u32 alpha = 255;
  if (d < row.fadeIn)
    alpha = u32(std::lround(d * 255 / row.fadeIn));
  else if (d > row.fadeOut)
    alpha = u32(std::lround((1 - d) * 255 / (1 - row.fadeOut)));
  m_colour = (m_colour & 0x00FFFFFF) | ((alpha > 255 ? 255 : alpha) << 24);
  if (const u32 child = FrameGetChild(m_frame, FLOAT_COLOUR_CHILD))
    FrameSendMessage(child, CTLTEXT_MSG_SET_MODEL_COLOR, &m_colour, nullptr);
  Place();
  if (!Hidden())
    MoveFrame();
}

}  // namespace IAt

using namespace IAt;

// ---- placement helpers ----

AtRect AtPlaceRect(const float anchor[2], const float offset[2], const float box[2],
                   float viewWidth) {
  const float cx = anchor[0] + offset[0], cy = anchor[1] + offset[1];
  AtRect r = {cx - box[0] / 2, cy - box[1] / 2, cx + box[0] / 2, cy + box[1] / 2};
  if (r.right > viewWidth - 1) {
    const float d = r.right - (viewWidth - 1);
    r.left -= d;
    r.right -= d;
  } else if (r.left < 1) {
    const float d = 1 - r.left;
    r.left += d;
    r.right += d;
  }
  return r;
}

void AtSortedUnlink(AtAvoidNode* node) {
  AtAvoidList* list = node->list;
  if (!list)
    return;
  (node->prev ? node->prev->next : list->head) = node->next;
  (node->next ? node->next->prev : list->tail) = node->prev;
  node->prev = node->next = nullptr;
  node->list = nullptr;
}

void AtSortedInsert(AtAvoidList* list, AtAvoidNode* node) {
  AtSortedUnlink(node);
  // The last node whose centre is not greater: the new one goes after it,
  // which is before the first greater one.
  const float centre = AtRectCentreY(node->rect);
  AtAvoidNode* after = list->tail;
  while (after && AtRectCentreY(after->rect) > centre)
    after = after->prev;
  node->prev = after;
  node->next = after ? after->next : list->head;
  (node->next ? node->next->prev : list->tail) = node;
  (after ? after->next : list->head) = node;
  node->list = list;
}

void AtSortedBuild(AtAvoidList* list, AtAvoidNode* const* nodes, u32 count) {
  static std::vector<AtAvoidNode*> s_order;
  s_order.assign(nodes, nodes + count);
  std::stable_sort(s_order.begin(), s_order.end(), [](const AtAvoidNode* a, const AtAvoidNode* b) {
    return AtRectCentreY(a->rect) < AtRectCentreY(b->rect);
  });
  for (AtAvoidNode* node : s_order) {
    AtSortedUnlink(node);
    node->prev = list->tail;
    node->next = nullptr;
    (list->tail ? list->tail->next : list->head) = node;
    list->tail = node;
    node->list = list;
  }
}

void AtAvoidSeparate(AtAvoidList* list, void (*placed)(AtAvoidNode*, void*), void* context) {
  // The walk runs over a copy of the rectangles in list order: the same
  // steps as following the links, without chasing them.
  static std::vector<AtAvoidNode*> s_nodes;
  static std::vector<AtRect> s_rects;
  s_nodes.clear();
  s_rects.clear();
  for (AtAvoidNode* node = list->head; node; node = node->next) {
    s_nodes.push_back(node);
    s_rects.push_back(node->rect);
  }
  const size_t count = s_rects.size();
  AtRect* rects = s_rects.data();
  for (size_t i = 0; i < count; ++i) {
    AtRect r = rects[i];
    float posY = s_nodes[i]->pos[1];
    for (size_t j = i; j-- > 0;) {
      const AtRect& a = rects[j];
      if (!AtRectsOverlap(a, r))
        continue;
      const float d = a.upper - r.lower;
      r.lower = a.upper;
      r.upper += d;
      posY += d;
      j = i;  // again from the nearest text below
    }
    rects[i] = r;
    s_nodes[i]->rect = r;
    s_nodes[i]->pos[1] = posY;
  }
  if (placed)
    for (AtAvoidNode* node : s_nodes)
      placed(node, context);
}

// ---- life cycle ----

void AtInitialize() {
  if (!s_state.initialized) {
    s_state.sorted[0] = s_state.sorted[1] = AtAvoidList{};
    s_state.current = 0;
    s_state.initialized = true;
  }
  ASSERTMSG(s_state.avoidCount == 0, "s_avoidCount == 0");
  s_state.floatHead = s_state.floatTail = nullptr;
  s_state.floatCount = 0;
  s_state.floatSide = false;
  AtTakeCamera();
  ModelInitialize();
  NameInitialize();
}

void AtShutdown() {
  // Each frame's destruction deletes its text; a frame already on its way
  // out (the game view's children as it ends) deletes its own later.
  while (CAtAvoid* text = s_state.allHead) {
    const u32 frame = text->m_frame;
    if (FrameIsValid(frame) && !FrameIsDestroying(frame))
      FrameDestroy(frame);
    if (s_state.allHead == text)
      text->Detach();
  }
  ModelShutdown();
  NameShutdown();
}

void AtTakeCamera() {
  s_state.view = *GrTransformGetTop(GR_TRANSFORM_VIEW);
  s_state.projection = *GrTransformGetTop(GR_TRANSFORM_PROJECTION);
}

void AtAvoidUpdate() {
  AtTakeCamera();
  s_state.current ^= 1;
  AtAvoidList* list = &s_state.sorted[s_state.current];
  ASSERTMSG(!list->head, "s_sortedList->IsEmpty()");
  static std::vector<AtAvoidNode*> s_visible;
  s_visible.clear();
  for (CAtAvoid* text = s_state.allHead; text; text = text->m_allNext) {
    text->Place();
    if (text->Hidden())
      AtSortedUnlink(&text->m_node);
    else
      s_visible.push_back(&text->m_node);
  }
  // Sorted as if inserted one by one in creation order.
  AtSortedBuild(list, s_visible.data(), u32(s_visible.size()));
  AtAvoidSeparate(list, &MovedToPlace, nullptr);
}

u32 AtAvoidCount() {
  return s_state.avoidCount;
}
u32 AtFloatCount() {
  return s_state.floatCount;
}

bool AtAvoidGetRect(u32 frame, AtRect* out) {
  for (CAtAvoid* text = s_state.allHead; text; text = text->m_allNext)
    if (text->m_frame == frame) {
      *out = text->m_rect;
      return true;
    }
  return false;
}

// ---- frame procedures ----

u32 AtBaseProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  CAtBase* text = Object(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (!text || !done || !(done->invalidLayers & 1) || !(text->m_flags & AT_FLAG_BACKGROUND))
        break;
      const float rect[4] = {0, 0, done->width, done->height};
      CtlAddFlatQuad(hdr->frameId, rect, BACKGROUND_COLOURS[(text->m_flags & AT_FLAG_DARK) ? 1 : 0],
                     0, nullptr);
      break;
    }
    case FRAME_MSG_HIT_TEST_CLIENT: {
      const auto* hit = static_cast<const FrameHitTestMsg*>(msg);
      if (!text || !hit || !hit->element)
        return 0;
      bool inside = false;
      if (text->m_flags & AT_FLAG_CLICKABLE) {
        const u32 description = FrameGetChild(hdr->frameId, 1);
        if (!description || !FrameIsShown(description)) {
          inside = true;
        } else if (const u32 name = FrameGetChild(hdr->frameId, 0)) {
          const float none[2] = {0, 0};
          float size[2];
          FrameMeasure(size, name, none);
          inside = hit->point[0] < size[0] + HIT_MARGIN &&
                   hit->point[1] > hit->size[1] - (size[1] + HIT_MARGIN);
        }
      }
      *hit->element = inside ? 1 : 0;
      return 0;
    }
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (!text || !m || m->button != 0 || !(text->m_flags & AT_FLAG_CLICKABLE) ||
          !AvValidate(text->m_agent))
        break;
      u32 select[2] = {AT_SELECT_DUE_TO_CLICK | (m->doubleClick ? AT_SELECT_DOUBLE_CLICK : 0u),
                       text->m_agent};
      FrameBroadcastMessage(0x100000b1, select, nullptr);
      return 1;
    }
    case FRAME_MSG_MOUSE_OVER: {
      // The message carries 1 when the mouse came over the text, 0 when it left.
      if (!text || !(text->m_flags & AT_FLAG_CLICKABLE) || !AvValidate(text->m_agent))
        break;
      u32 agent = FrameMsgValueOf(msg) ? text->m_agent : 0;
      FrameBroadcastMessage(UI_MSG_AGENT_HOVER, &agent, nullptr);
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 AtFloatProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const void* record = msg ? *static_cast<void* const*>(msg) : nullptr;
      ASSERTMSG(record, "createParam");
      auto* text = new CAtFloat(hdr->frameId);
      SetObject(hdr, text);
      if (record)
        text->Create(record);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      DeleteObject(hdr);
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_MEASURE:
      if (auto* text = static_cast<CAtFloat*>(Object(hdr)))
        if (const auto* m = static_cast<const FrameMeasureMsg*>(msg))
          text->Measure(m->outDims);
      return 0;
    case FRAME_MSG_UPDATE:
      if (auto* text = static_cast<CAtFloat*>(Object(hdr))) {
        if (text->Hidden() && AvValidate(text->m_agent))
          text->Show();
        const auto* u = static_cast<const FrameUpdateMsg*>(msg);
        text->Update(u ? u->smoothed : 0.0f);
      }
      return 0;
  }
  return AtBaseProc(hdr, msg, param);
}
