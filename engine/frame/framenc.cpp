// The non-client area: the element under the mouse and the element pressed
// for the frame that has the non-client focus, turned into closing, moving
// and resizing the frame, the matching system cursor, and FRAME_MSG_NC_ZONE
// so that the frame can draw pressed and highlighted states. It also keeps
// each frame's coded title and hotkey texts with their decoded forms.
#include <algorithm>
#include <map>
#include <string>

#include "engine/frame/frame.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framepriv.h"
#include "engine/text/text.h"

namespace IFrame {

namespace {

constexpr u32 SYSTEM_CURSORS = 6;

struct NcState {
  u32 clickElement = 0;
  u32 trackElement = 0;
  FrameRecord* focus = nullptr;  // the frame the two elements belong to
  bool moved = false;
  float pressPoint[2] = {0, 0};   // window fractions
  float pressTopLeft[2] = {0, 0};  // the frame's top-left offset at the press
  u32 zoneCursor = 0;              // the last system cursor chosen here
};
NcState s_nc;

u32 s_systemCursor = 0;

// A coded text as set and, once it arrived, its decoded form.
struct NcText {
  bool set = false;
  std::u16string coded;
  std::u16string decoded;  // empty while the decode is pending
};
struct NcTexts {
  NcText hotkey;
  NcText title;
};
// By frame id; the decode requests name the frame and which text.
std::map<u32, NcTexts> s_texts;

constexpr unsigned_ptr NC_TEXT_TITLE = 0;
constexpr unsigned_ptr NC_TEXT_HOTKEY = 1;

unsigned_ptr TextParam(u32 frameId, unsigned_ptr which) {
  return (unsigned_ptr(frameId) << 1) | which;
}

NcText& TextOf(NcTexts& texts, unsigned_ptr which) {
  return which == NC_TEXT_HOTKEY ? texts.hotkey : texts.title;
}

// A decoded text arrived: kept, and the frame redraws with it.
void OnNcText(unsigned_ptr param, const char16_t* text) {
  const u32 frameId = u32(param >> 1);
  auto it = s_texts.find(frameId);
  if (it == s_texts.end())
    return;
  TextOf(it->second, param & 1).decoded = text;
  if (IsLive(frameId))
    FrameClearContent(frameId);
}

// Drops the decoded form and decodes the coded text again; a decode of the
// same text still pending is cancelled first. A cached text arrives before
// TextDecode returns.
void StartDecode(u32 frameId, unsigned_ptr which, NcText* text) {
  TextCancelDecode(&OnNcText, TextParam(frameId, which));
  text->decoded.clear();
  TextDecode(text->coded.c_str(), &OnNcText, TextParam(frameId, which));
}

void SetText(u32 frameId, const char16_t* encoded, unsigned_ptr which) {
  ASSERTMSG(frameId, "frameId");
  ASSERTMSG(encoded, "text");
  if (!encoded || !Checked(frameId))
    return;
  NcText& text = TextOf(s_texts[frameId], which);
  text.set = true;
  text.coded = encoded;
  StartDecode(frameId, which, &text);
}

void DropTexts(u32 frameId) {
  if (!s_texts.count(frameId))
    return;
  TextCancelDecode(&OnNcText, TextParam(frameId, NC_TEXT_TITLE));
  TextCancelDecode(&OnNcText, TextParam(frameId, NC_TEXT_HOTKEY));
  s_texts.erase(frameId);
}

bool IsResizeZone(u32 element) {
  return element >= FRAME_NC_SIZE_UPPER_LEFT && element <= FRAME_NC_SIZE_LEFT;
}

u32 ZoneCursor(u32 element) {
  switch (element) {
    case FRAME_NC_SIZE_UPPER_LEFT:
    case FRAME_NC_SIZE_LOWER_RIGHT:
      return 5;
    case FRAME_NC_SIZE_UPPER_RIGHT:
    case FRAME_NC_SIZE_LOWER_LEFT:
      return 4;
    case FRAME_NC_SIZE_RIGHT:
    case FRAME_NC_SIZE_LEFT:
      return 2;
    case FRAME_NC_SIZE_TOP:
    case FRAME_NC_SIZE_BOTTOM:
      return 3;
    default:
      return 0;
  }
}

void SetZoneCursor(u32 element) {
  u32 cursor = ZoneCursor(element);
  if (cursor == s_nc.zoneCursor)
    return;
  s_nc.zoneCursor = cursor;
  FrameSetSystemCursor(cursor);
}

u32 ElementBit(u32 element) {
  return element < 32 ? 1u << element : 0;
}

void SetElements(FrameRecord* frame, u32 click, u32 track, u32 doubleClick) {
  if (s_nc.focus == frame && click == s_nc.clickElement && track == s_nc.trackElement)
    return;
  u32 mask = 0;
  if (click != s_nc.clickElement)
    mask |= ElementBit(click) | ElementBit(s_nc.clickElement);
  if (track != s_nc.trackElement)
    mask |= ElementBit(track) | ElementBit(s_nc.trackElement);
  s_nc.clickElement = click;
  s_nc.trackElement = track;
  s_nc.focus = frame;
  FrameNcZoneMsg msg = {doubleClick, mask, click, track};
  Send(frame, FRAME_MSG_NC_ZONE, &msg, nullptr);
}

float Clamp01(float value) {
  return std::min(std::max(value, 0.0f), 1.0f);
}

void MoveFrame(FrameRecord* frame, float dx, float dy) {
  const float* r = frame->rect.frame;
  float size[2] = {r[2] - r[0], r[3] - r[1]};
  float parentHeight = 0;
  if (FrameRecord* parent = frame->rel.parent)
    parentHeight = parent->rect.client[3] - parent->rect.client[1];
  float top = s_nc.pressTopLeft[1] - dy;
  const float pos[2] = {s_nc.pressTopLeft[0] + dx, parentHeight - top - size[1]};
  SetAnchored(frame, pos, size, FRAME_PLACE_LEFT | FRAME_PLACE_TOP);
}

}  // namespace

void NcPress(FrameRecord* frame, u32 element, u32 heldMask, const float fractions[2],
             u32 doubleClick) {
  if (heldMask != 1)
    return;
  s_nc.pressPoint[0] = fractions[0];
  s_nc.pressPoint[1] = fractions[1];
  s_nc.moved = false;
  if (IsResizeZone(element)) {
    FrameResizeDragBegin(frame->id, fractions);
  } else if (element == FRAME_NC_CAPTION) {
    FrameGetTopLeftOffset(s_nc.pressTopLeft, frame->id);
  } else if (element != FRAME_NC_CLOSE) {
    return;
  }
  SetZoneCursor(element);
  SetElements(frame, element, element, doubleClick);
}

void NcMove(FrameRecord* frame, u32 element, const float fractions[2], u32 doubleClick) {
  const float mouse[2] = {Clamp01(fractions[0]), Clamp01(fractions[1])};
  u32 click = s_nc.focus == frame ? s_nc.clickElement : 0;
  u32 id = frame->id;
  if (IsResizeZone(click)) {
    FrameResizeDrag(id, click, mouse);
    if (IsLive(id))
      SetElements(frame, click, click, doubleClick);
  } else if (click == FRAME_NC_CLOSE) {
    SetElements(frame, FRAME_NC_CLOSE, element, doubleClick);
  } else if (click == FRAME_NC_CAPTION) {
    float screen[2];
    ScreenDims(screen);
    float dx = (mouse[0] - s_nc.pressPoint[0]) * screen[0];
    float dy = (mouse[1] - s_nc.pressPoint[1]) * screen[1];
    if (s_nc.moved || dx * dx + dy * dy > 16) {
      if (!s_nc.moved) {
        s_nc.moved = true;
        SetState(frame, FRAME_STATE_NC_MOVING, 0, 0);
        Send(frame, FRAME_MSG_NC_MOVE_BEGIN, nullptr, nullptr);
        if (!IsLive(id))
          return;
      }
      MoveFrame(frame, dx, dy);
    }
    SetElements(frame, FRAME_NC_CAPTION, FRAME_NC_CAPTION, doubleClick);
  } else {
    SetZoneCursor(element);
    SetElements(frame, 0, element, doubleClick);
  }
}

void NcRelease(FrameRecord* frame, u32 element, u32 doubleClick) {
  u32 click = s_nc.focus == frame ? s_nc.clickElement : 0;
  u32 id = frame->id;
  if (IsResizeZone(click)) {
    bool started = Test(frame, FRAME_STATE_NC_SIZING);
    FrameResizeDragEnd(id);
    if (started)
      Send(frame, FRAME_MSG_NC_SIZE_END, nullptr, nullptr);
  } else if (click == FRAME_NC_CLOSE) {
    if (element == FRAME_NC_CLOSE) {
      FrameClose(id);
      if (!IsLive(id))
        return;
    }
  } else if (click == FRAME_NC_CAPTION && s_nc.moved) {
    s_nc.moved = false;
    SetState(frame, 0, FRAME_STATE_NC_MOVING, 0);
    Send(frame, FRAME_MSG_NC_MOVE_END, nullptr, nullptr);
  }
  if (!IsLive(id))
    return;
  SetZoneCursor(element);
  SetElements(frame, 0, element, doubleClick);
}

void NcLeave(FrameRecord* frame) {
  if (s_nc.focus == frame)
    SetElements(frame, 0, 0, 0);
  s_nc.focus = nullptr;
  s_nc.clickElement = s_nc.trackElement = 0;
}

void NcDestroyHook(FrameRecord* frame) {
  ASSERTMSG(frame != s_nc.focus, "this != s_focus");
  if (frame == s_nc.focus) {
    s_nc.focus = nullptr;
    s_nc.clickElement = s_nc.trackElement = 0;
  }
  DropTexts(frame->id);
}

void NcReset() {
  s_nc = NcState();
  s_systemCursor = 0;
  while (!s_texts.empty())
    DropTexts(s_texts.begin()->first);
}

u32 SystemCursor() {
  return s_systemCursor;
}

}  // namespace IFrame

using namespace IFrame;

void FrameNcGetElements(u32 frameId, u32* clickElement, u32* trackElement) {
  ASSERTMSG(clickElement, "clickElement");
  ASSERTMSG(trackElement, "trackElement");
  if (!clickElement || !trackElement)
    return;
  FrameRecord* frame = Checked(frameId);
  bool focus = frame && frame == s_nc.focus;
  *clickElement = focus ? s_nc.clickElement : 0;
  *trackElement = focus ? s_nc.trackElement : 0;
}

void FrameSetSystemCursor(u32 cursor) {
  ASSERTMSG(cursor < SYSTEM_CURSORS, "cursor < arrsize(s_sysArt)");
  if (cursor < SYSTEM_CURSORS)
    s_systemCursor = cursor;
}

void FrameSetTitle(u32 frameId, const char16_t* encodedTitle) {
  SetText(frameId, encodedTitle, NC_TEXT_TITLE);
}

void FrameSetHotkey(u32 frameId, const char16_t* encodedHotkey) {
  SetText(frameId, encodedHotkey, NC_TEXT_HOTKEY);
}

const char16_t* FrameGetTitle(u32 frameId) {
  auto it = s_texts.find(frameId);
  if (it == s_texts.end())
    return u"";
  ASSERTMSG(it->second.title.set, "ptr->title.Count()");
  return it->second.title.decoded.c_str();
}

const char16_t* FrameGetHotkeyText(u32 frameId) {
  auto it = s_texts.find(frameId);
  return it == s_texts.end() ? u"" : it->second.hotkey.decoded.c_str();
}

void FrameNcRedecodeAll() {
  for (auto& [frameId, texts] : s_texts)
    if (texts.title.set)
      StartDecode(frameId, NC_TEXT_TITLE, &texts.title);
}
