// The frame system: every window and control of the interface is a frame, a
// node of one retained tree. Callers hold frame ids, never records. A frame's
// behaviour comes from a stack of classes (frame procedures) that receive
// numbered frame messages; frames talk to their parents with notifications
// and to any registered frame with broadcasts; placements turn into screen
// rectangles in the layout pass.
//
// Frames may be destroyed from inside their own messages: every operation
// that runs frame procedures checks the ids it still needs afterwards.
#pragma once

#include "base/rtl/types.h"

struct HandleRec;

// ---------------------------------------------------------------------------
// Frame procedures and messages

struct FrameMsgHeader {
  u32 frameId;  // 0 for the class-wide messages 4, 5 and 6
  u32 msgId;
  unsigned_ptr* param;  // this class's data word in the frame's class stack
  u32 styles;           // the frame's style bits at the time of the call
  u32 flags;            // this class entry's flags
  u32 reserved;         // index of this class in the stack
};

using FrameProc = u32 (*)(const FrameMsgHeader* hdr, void* msg, void* param);

// Record of FRAME_MSG_GET_CLASS_INFO.
struct FrameClassInfo {
  u32 parentId;
  u32* styles;
  void* createParam;
  FrameProc* baseProc;
  u32* baseFlags;
  void** baseParam;
};

constexpr u32 CLASS_FLAG_DISPATCHABLE = 0x80000000;

constexpr u32 FRAME_MSG_PAINT = 1;
constexpr u32 FRAME_MSG_ACTIVATE = 2;
constexpr u32 FRAME_MSG_CHAR = 3;
constexpr u32 FRAME_MSG_GET_CLASS_INFO = 4;
constexpr u32 FRAME_MSG_CLASS_INIT = 5;
constexpr u32 FRAME_MSG_CLASS_SHUTDOWN = 6;
constexpr u32 FRAME_MSG_CLOSE_QUERY = 7;
constexpr u32 FRAME_MSG_PAINT_DONE = 8;
constexpr u32 FRAME_MSG_CREATE = 9;
constexpr u32 FRAME_MSG_CREATED = 10;
constexpr u32 FRAME_MSG_DESTROY = 11;
constexpr u32 FRAME_MSG_ENABLE = 12;
constexpr u32 FRAME_MSG_GET_BORDERS = 19;
constexpr u32 FRAME_MSG_HIT_TEST_CLIENT = 20;
constexpr u32 FRAME_MSG_HIT_TEST = 21;
constexpr u32 FRAME_MSG_IME_FIRST = 22;
// The input-method forwards to the focus frame.
constexpr u32 FRAME_MSG_IME_CAND_OPEN = 22;
constexpr u32 FRAME_MSG_IME_CAND_CLOSE = 23;
constexpr u32 FRAME_MSG_IME_CAND_CHANGE = 24;
constexpr u32 FRAME_MSG_IME_STATE_CHANGED = 25;
constexpr u32 FRAME_MSG_IME_READING_CLOSE = 26;
constexpr u32 FRAME_MSG_IME_READING = 27;
constexpr u32 FRAME_MSG_IME_SELECTION = 28;
constexpr u32 FRAME_MSG_IME_COMPOSITION = 29;
constexpr u32 FRAME_MSG_KEY_DOWN = 30;
constexpr u32 FRAME_MSG_FOCUS = 31;
constexpr u32 FRAME_MSG_KEY_UP = 32;
constexpr u32 FRAME_MSG_OPACITY = 33;
constexpr u32 FRAME_MSG_MOUSE_DOWN = 34;
constexpr u32 FRAME_MSG_MOUSE_OVER = 35;
constexpr u32 FRAME_MSG_DRAG_SOURCE = 36;       // the drag ended
constexpr u32 FRAME_MSG_DRAG_SOURCE_MOVE = 37;  // the drag moved
constexpr u32 FRAME_MSG_DRAG_TARGET = 38;       // drop
constexpr u32 FRAME_MSG_DRAG_TARGET_OVER = 40;  // dragged over; may set the accept word
constexpr u32 FRAME_MSG_MOUSE_FOCUS = 39;
constexpr u32 FRAME_MSG_NC_ZONE = 41;
constexpr u32 FRAME_MSG_MOUSE_MOVE = 42;
constexpr u32 FRAME_MSG_MOUSE_DRAG = 43;
constexpr u32 FRAME_MSG_CLICK = 44;
constexpr u32 FRAME_MSG_WHEEL = 45;
constexpr u32 FRAME_MSG_NOTIFY = 46;
constexpr u32 FRAME_MSG_NOTIFY_SELF = 47;
constexpr u32 FRAME_MSG_PLACED = 48;
constexpr u32 FRAME_MSG_RENDER = 49;
constexpr u32 FRAME_MSG_SHOW = 50;
constexpr u32 FRAME_MSG_LAYOUT = 51;
constexpr u32 FRAME_MSG_MEASURE = 52;
constexpr u32 FRAME_MSG_TEXT_STYLE = 53;
constexpr u32 FRAME_MSG_TEXT_READY = 54;
constexpr u32 FRAME_MSG_TIMER = 55;
constexpr u32 FRAME_MSG_NC_MOVE_BEGIN = 56;
constexpr u32 FRAME_MSG_NC_MOVE_END = 57;
constexpr u32 FRAME_MSG_NC_SIZE_BEGIN = 58;
constexpr u32 FRAME_MSG_NC_SIZE_END = 59;
constexpr u32 FRAME_MSG_UPDATE = 60;
constexpr u32 FRAME_MSG_TICK = 61;
constexpr u32 FRAME_MSG_IME_STATE = 62;
constexpr u32 FRAME_MSG_KEY_REMAP = 63;
constexpr u32 FRAME_MSG_LANGUAGE = 64;
constexpr u32 FRAME_MSG_HOVER = 65;
constexpr u32 FRAME_MSG_SYSTEM_EVENT = 66;
constexpr u32 FRAME_MSG_PRE_RENDER = 67;
constexpr u32 FRAME_MSG_POST_RENDER = 68;
constexpr u32 FRAME_MSG_SCREEN_SIZE = 69;
constexpr u32 FRAME_MSG_EX = 70;

// A value carried in the msg pointer of a message (show, enable, activate).
inline void* FrameMsgValue(unsigned_ptr value) {
  return reinterpret_cast<void*>(value);
}
inline u32 FrameMsgValueOf(const void* msg) {
  return static_cast<u32>(reinterpret_cast<unsigned_ptr>(msg));
}

// Notifications.
constexpr u32 FRAME_NOTIFY_CLOSE = 1;
constexpr u32 FRAME_NOTIFY_CREATED = 2;
constexpr u32 FRAME_NOTIFY_DESTROYING = 3;
constexpr u32 FRAME_NOTIFY_SIZE = 4;
constexpr u32 FRAME_NOTIFY_MOUSE = 5;
constexpr u32 FRAME_NOTIFY_EX = 6;

struct FrameNotifyRecord {
  u32 frameId;
  u32 childId;
  u32 notifyId;
  u32 value;
  unsigned_ptr param;
};

// Paint record of FRAME_MSG_PAINT.
struct FramePaintRecord {
  u32 word1;
  u32 word2;
  float rect[4];
  u32 layer;
  void** outModel;
};

// Text-layout record sent by FrameSendTextMessage.
struct FrameTextLayoutRecord {
  const char16_t* text;
  u32 textStyle;
  float rect[4];
  u32 word1;
  u32 word2;
  u32 word3;
  unsigned_ptr data;
  void* outList;
};

// msg of FRAME_MSG_LAYOUT: the client size and the frame rectangle relative
// to the client origin.
struct FrameLayoutMsg {
  float width;
  float height;
  float frameRect[4];
};

// msg of FRAME_MSG_PLACED.
struct FramePlacedMsg {
  float pos[2];
  float size[2];
  float parentDims[2];
};

// msg of FRAME_MSG_MEASURE.
struct FrameMeasureMsg {
  float availWidth;
  float availHeight;
  float* outDims;  // two floats, preset to 0
};

// msg of FRAME_MSG_HIT_TEST and FRAME_MSG_HIT_TEST_CLIENT.
struct FrameHitTestMsg {
  float point[2];
  float size[2];
  u32* element;
};

// msg of FRAME_MSG_TIMER.
struct FrameTimerMsg {
  u32 timerId;
  float elapsed;
};

// msg of FRAME_MSG_LANGUAGE.
struct FrameLanguageMsg {
  u32 language;
  u32 flag;
};

// msg of FRAME_MSG_TICK (and the first two words of FRAME_MSG_UPDATE).
struct FrameTickMsg {
  float smoothed;
  float raw;
};

// msg of the key and character messages (FRAME_MSG_KEY_DOWN, FRAME_MSG_KEY_UP,
// FRAME_MSG_CHAR); for a character the code is the 16-bit character.
struct FrameKeyMsg {
  u32 key;
  u32 repeat;     // non-zero when the key was already down
  u32 modifiers;  // bit n while modifier key n (Alt, Control, Shift) is held
};

// msg of the input-method forwards.
struct FrameImeCandidateMsg {  // candidate list opened or changed
  u32 words[8];
  const void* data;  // what follows the event's record
};
struct FrameImeStateMsg {
  u32 indicator;
  u32 language;
};
struct FrameImeReadingMsg {
  u32 words[4];
  const void* data;
};
struct FrameImeSelectionMsg {
  u32 words[3];
};
struct FrameImeCompositionMsg {
  u32 words[5];
  const char16_t* text;
  u32 length;  // characters
  const void* clauses;  // null without clauses
  u32 clauseCount;
};

// msg of the mouse messages 34 and 42 to 45.
struct FrameMouseMsg {
  u32 button;  // for FRAME_MSG_WHEEL the wheel delta
  u32 doubleClick;
  float x;  // frame-local (or normalized; screen units for FRAME_MSG_MOUSE_DRAG)
  float y;
  u32 over;
  u32 buttonState;  // the receiving frame's pressed buttons after the change
  u32 modifiers;
};

// msg of the drag messages 36 to 38 and 40.
struct FrameDragMsg {
  float x;
  float y;
  u32 kind;
  const void* data;
  s32 accept;       // to the source: the target's accept value
  s32* acceptWord;  // to the target: where it answers (null to the source)
  u32 modifiers;
  u32 doubleClick;
};

// msg of FRAME_MSG_NC_ZONE.
struct FrameNcZoneMsg {
  u32 doubleClick;
  u32 changedMask;  // bit n for each element n that entered or left either value
  u32 clickElement;
  u32 trackElement;
};

// msg of FRAME_MSG_HOVER.
struct FrameHoverMsg {
  u32 newFrameId;
  u32 oldFrameId;  // 0 when that frame no longer exists
};

// msg of FRAME_MSG_UPDATE.
struct FrameUpdateMsg {
  float smoothed;
  float raw;
  u32 word;  // the render event's word
};

// msg of FRAME_MSG_SYSTEM_EVENT: a posted event.
struct FrameSystemEventMsg {
  u32 word;
  u32 type;
  u32 bytes;
  const void* data;
};

// ---------------------------------------------------------------------------
// Styles and states

constexpr u32 FRAME_STYLE_HIDDEN = 0x1;
constexpr u32 FRAME_STYLE_DISABLED = 0x2;
constexpr u32 FRAME_STYLE_EPHEMERAL = 0x8;
constexpr u32 FRAME_STYLE_MODAL = 0x10;
constexpr u32 FRAME_STYLE_POPUP = 0x20;
constexpr u32 FRAME_STYLE_NORMALIZED_MOUSE = 0x40;
constexpr u32 FRAME_STYLE_FILL_PARENT = 0x80;
constexpr u32 FRAME_STYLE_PARENT_RELAYOUT = 0x100;
constexpr u32 FRAME_STYLE_PARENT_REMEASURE = 0x200;
constexpr u32 FRAME_STYLE_OVERLAY = 0x400;

constexpr u32 FRAME_STATE_SCROLLED = 0x1;
constexpr u32 FRAME_STATE_CLIPPED = 0x2;
constexpr u32 FRAME_STATE_CREATED = 0x4;
constexpr u32 FRAME_STATE_DESTROYING = 0x8;
constexpr u32 FRAME_STATE_DISABLED = 0x10;
constexpr u32 FRAME_STATE_FOCUS = 0x20;
constexpr u32 FRAME_STATE_MOUSE_OVER = 0x40;
constexpr u32 FRAME_STATE_MOUSE_FOCUS = 0x80;
constexpr u32 FRAME_STATE_HIDDEN = 0x200;
constexpr u32 FRAME_STATE_OWN_OPACITY = 0x400;
constexpr u32 FRAME_STATE_PLACED = 0x800;
constexpr u32 FRAME_STATE_NO_CACHE_RENDER = 0x1000;
constexpr u32 FRAME_STATE_LAYOUT_PENDING = 0x2000;
constexpr u32 FRAME_STATE_HIDE_WITHOUT_INPUT = 0x4000;
constexpr u32 FRAME_STATE_NC_MOVING = 0x8000;
constexpr u32 FRAME_STATE_NC_SIZING = 0x10000;
constexpr u32 FRAME_STATE_TRANSPARENT = 0x20000;
constexpr u32 FRAME_STATE_NOT_VISIBLE = 0x20202;

// Child ids of the root's two special children.
constexpr u32 FRAME_CHILD_TOOLTIP = 0xFFFFFFFF;
constexpr u32 FRAME_CHILD_DRAG = 0xFFFFFFFE;

// ---------------------------------------------------------------------------
// Frame tree

u32 FrameCreate(u32 parentId, u32 styles, u32 childId, FrameProc frameProc, void* createParam,
                const char16_t* name);
void FrameDestroy(u32 frameId);
void FrameDestroyChildren(u32 frameId);
void FrameClose(u32 frameId);
bool FrameIsValid(u32 frameId);
void FrameAssertValid(u32 frameId);
u32 FrameGetParent(u32 frameId);
u32 FrameGetChildId(u32 frameId);
u32 FrameGetChild(u32 parentId, u32 childId);
u32 FrameGetRelative(u32 frameId, u32 relation, u32 fromFrameId);
bool FrameIsAncestor(u32 frameId, u32 otherId);
void FrameSetOrder(u32 frameId, u32 where, u32 siblingId);
void FrameSetLayer(u32 frameId, s32 layer);
void FrameActivate(u32 frameId);
u32 FrameShow(u32 frameId, bool show);
bool FrameIsShown(u32 frameId);
bool FrameIsVisible(u32 frameId);
u32 FrameEnable(u32 frameId, bool enable);
bool FrameIsEnabled(u32 frameId);
bool FrameIsEnabledTree(u32 frameId);
bool FrameIsDestroying(u32 frameId);
bool FrameHasFocus(u32 frameId);
bool FrameIsMouseOver(u32 frameId);
u32 FrameTestStyles(u32 frameId, u32 mask);
void FrameSetStateBit1024(u32 frameId, bool on);
void FrameSetStateBit4000(u32 frameId, const void* pointer);
void FrameSetStateBit1000(u32 frameId, bool on);
void FrameSetData(u32 frameId, unsigned_ptr data);
unsigned_ptr FrameGetData(u32 frameId);
// The frame's whole state word (for the parts of the frame system and tests).
u32 FrameGetState(u32 frameId);
// True when the visibility bits of the two state words differ in whether
// any of them is set.
bool FrameStateVisibilityChanged(u32 newState, u32 changed);

// Relation codes of FrameGetRelative.
constexpr u32 FRAME_RELATION_DEPTH_FIRST = 0;
constexpr u32 FRAME_RELATION_FIRST_CHILD = 1;
constexpr u32 FRAME_RELATION_DEPTH_NEXT = 2;
constexpr u32 FRAME_RELATION_LAST_CHILD = 3;
constexpr u32 FRAME_RELATION_DEPTH_PREV = 4;
constexpr u32 FRAME_RELATION_NEXT_SIBLING = 5;
constexpr u32 FRAME_RELATION_PREV_SIBLING = 6;
constexpr u32 FRAME_RELATION_DEPTH_LAST = 7;

// ---------------------------------------------------------------------------
// Classes and messages

u32 FrameCallBaseProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 FrameBaseProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 FrameAddClass(u32 frameId, FrameProc proc, u32 flags);
void FrameSetClass(u32 frameId, u32 index, FrameProc proc, u32 flags);
void FrameRemoveClass(u32 frameId, u32 index);
bool FrameHasClass(u32 frameId, FrameProc proc);
void FrameSetClassFlags(u32 frameId, FrameProc subclassFrameProc, u32 set, u32 clear);
u32 FrameSendMessage(u32 frameId, u32 msgId, void* msg, void* param);
u32 FrameSendTextMessage(u32 frameId, u32 msgId, const char16_t* text, u32 textStyle,
                         const float rect[4], u32 word1, u32 word2, u32 word3, unsigned_ptr data,
                         void* outList);
u32 FrameSendContentMessage(u32 frameId, u32 word1, u32 word2, const float rect[4], u32 layer,
                            void** outModel);

// ---------------------------------------------------------------------------
// Notifications and UI messages

u32 FrameNotify(u32 childId, u32 notifyId, u32 value, unsigned_ptr param);
void FrameRegisterMessage(u32 frameId, u32 msgId);
void FrameUnregisterMessage(u32 frameId, u32 msgId);
void FrameBroadcastMessage(u32 msgId, void* msg, void* param);

// ---------------------------------------------------------------------------
// Rectangles, measuring and units. Coordinates are frame units, x to the
// right and y upward from the bottom-left of the screen; a rectangle is
// {x0, y0, x1, y1}.

constexpr u32 FRAME_PLACE_FORM = 0x1;
constexpr u32 FRAME_PLACE_LEFT = 0x2;
constexpr u32 FRAME_PLACE_BOTTOM = 0x4;
constexpr u32 FRAME_PLACE_RIGHT = 0x8;
constexpr u32 FRAME_PLACE_TOP = 0x10;

struct FramePlacement {
  u32 anchorFlags;
  float edges[4];  // x-near, y-near, x-far, y-far
};

void FrameSetRect(u32 frameId, const float pos[2], const float size[2]);
void FrameSetAnchoredRect(u32 frameId, const float pos[2], const float size[2], u32 anchorFlags);
void FrameSetPos(u32 frameId, const float pos[2]);
void FrameSetSize(u32 frameId, const float size[2]);
void FrameSetWidth(u32 frameId, float width);
void FrameSetHeight(u32 frameId, float height);
void FrameSetPlacement(u32 frameId, const FramePlacement* placement);
void FrameGetPosition(u32 frameId, FramePlacement* position);
void FrameSetSizeLimits(u32 frameId, const u32 dims[2]);
void FrameSetDefSize(u32 frameId, const u32 dims[2]);
float* FrameGetDefSize(float out[2], u32 frameId);
void FrameSetScrollOffset(u32 frameId, const float offset[2]);
void FrameInvalidateLayout(u32 frameId);
void FrameUpdateLayout(u32 frameId);
float* FrameMeasure(float out[2], u32 frameId, const float avail[2]);
float* FrameMeasureDefault(float out[2], u32 frameId);
void FrameGetBorderMetrics(float out[4], u32 frameId);
void FrameGetClipRect(float out[4], u32 frameId);
// The frame and client rectangles as the last layout pass left them.
void FrameGetRect(float out[4], u32 frameId);
void FrameGetClientRect(float out[4], u32 frameId);
void FrameGetGeometry(u32 frameId, float outPos[2], float outSize[2], float outParentDims[2],
                      u32* outAnchorFlags);
float* FrameGetTopLeftOffset(float out[2], u32 frameId);
float* FrameGetScreenDims(float out[2]);
float* FrameClientToScreen(float out[2], u32 frameId, const float point[2]);
float* FramePointToClientNormal(float out[2], u32 frameId, const float point[2]);
float* FrameConvertPoint(float out[2], u32 srcFrameId, const float point[2], u32 dstFrameId);
u32 FrameHitTest(u32 frameId, const float point[2]);
float FrameSnapValue(float value);
float* FrameSnapPoint(float out[2], const float point[2]);
float FrameGetUnitScale();
void FrameSetProjection(u32 frameId, float fov, float zFar, u32 aspectMode);
// Sets the screen size from the window's client size in pixels (the window
// handler and start-up call it).
void FrameSetScreenPixels(u32 width, u32 height);
// Clears every placement and queues the whole tree for layout.
void FrameResetAllPlacements();
// The UI text size; changing it recomputes the screen size and lays the
// whole tree out again (the fonts follow it).
void FrameSetUiSize(u32 size);
u32 FrameGetUiSize();
bool FrameIsUiSizeAuto();
// Changes the frame system's language; flags bit 0 keeps the fonts and the
// placements, bit 1 is passed on in FRAME_MSG_LANGUAGE.
void FrameSetLanguage(u32 language, u32 flags);
// Works through the layout queue (once per rendered frame).
void FrameLayoutPass();
// Tracks a non-client resize drag of the frame; the start values are given
// by the non-client part when the drag begins.
void FrameResizeDragBegin(u32 frameId, const float startPoint[2]);
void FrameResizeDrag(u32 frameId, u32 zone, const float mouse[2]);
void FrameResizeDragEnd(u32 frameId);

// ---------------------------------------------------------------------------
// Margins placement

constexpr u32 FRAME_MARGINS_BOTTOM = 0x1;
constexpr u32 FRAME_MARGINS_CENTRE = 0x2;
constexpr u32 FRAME_MARGINS_LEFT = 0x4;
constexpr u32 FRAME_MARGINS_RIGHT = 0x8;
constexpr u32 FRAME_MARGINS_TOP = 0x10;
constexpr u32 FRAME_MARGINS_EDGE_FLAGS = 0x1D;
constexpr u32 FRAME_MARGINS_FILL_WIDTH = 0x20;
constexpr u32 FRAME_MARGINS_FILL_HEIGHT = 0x40;
constexpr u32 FRAME_MARGINS_CONSUME_X = 0x80;
constexpr u32 FRAME_MARGINS_CONSUME_Y = 0x100;

struct FrameMarginsParams {
  static constexpr u32 INPUT_WIDTH = 0x1;
  static constexpr u32 INPUT_WIDTH_MAX = 0x2;
  static constexpr u32 INPUT_WIDTH_MIN = 0x4;
  static constexpr u32 INPUT_HEIGHT = 0x8;
  static constexpr u32 INPUT_HEIGHT_MAX = 0x10;
  static constexpr u32 INPUT_HEIGHT_MIN = 0x20;
  static constexpr u32 INPUT_ILLEGAL_BIT_FIRST = 0x40;
  u32 inputMask;
  float width;
  float height;
  float outX;
  float outY;
  float outWidth;
  float outHeight;
};

void FrameMarginsPlace(u32 frameId, u32 flags, float margins[4], FrameMarginsParams* params,
                       bool apply);
void FrameMarginsPlaceChild(u32 frameId, u32 flags, float margins[4], FrameMarginsParams* params);
void FrameMarginsMeasureChild(u32 frameId, u32 flags, float margins[4], float occupiedDims[2],
                              FrameMarginsParams* params);
void FrameMarginsMeasureInset(float inset, u32 marginsFlags, float margins[4],
                              float occupiedDims[2]);
void FrameMarginsApply(float inset, u32 marginsFlags, float margins[4]);

// ---------------------------------------------------------------------------
// Timers and tooltips

void FrameSetTimer(u32 frameId, u32 timerId, float seconds);
void FrameKillTimer(u32 frameId, u32 timerId);
void FrameRunTimers(float elapsed);
void FrameSetTooltip(u32 frameId, u32 styles, FrameProc frameProc, void* createParam,
                     u32 createBytes);
void FrameSetTooltipRect(u32 frameId, u32 ownerPointFlags, u32 tipAlignFlags,
                         const float offset[2]);
void FrameClearTooltip(u32 frameId);
bool FrameHasTooltip(u32 frameId);
// Makes the frame's tooltip the shown one (0 = none); mouse routing calls it.
void FrameSetActiveTooltipFrame(u32 frameId);
// The frame whose tooltip is shown, 0 for none.
u32 FrameGetActiveTooltipOwner();

// ---------------------------------------------------------------------------
// The drag frame

// Creates the frame that follows the mouse during a drag: a popup child of
// the root (child id FRAME_CHILD_DRAG) that takes no mouse input, placed
// with its hot spot at the mouse and the given size (frame units). One at a
// time.
u32 FrameCreateDragFrame(u32 styles, FrameProc frameProc, void* createParam, const float size[2],
                         const float hotspot[2]);
void FrameDestroyDragFrame();

bool FrameIsDragFrame(u32 frameId);

// ---------------------------------------------------------------------------
// Drawing order and UI input

// The frame's place in the drawing order (frames drawn later have larger
// numbers; siblings of one layer share theirs).
u32 FrameGetDrawingNumber(u32 frameId);
// Marks the drawing order stale (and what is under the mouse with it).
void FrameCacheInvalidateOrder();
// A counter of UI input, 0 at start; while it is negative frames with
// FRAME_STATE_HIDE_WITHOUT_INPUT are left out of the drawing order.
void FrameEnableInput(bool enable);
bool FrameIsInputEnabled();
// The hideable interface (every frame that keeps FRAME_STATE_HIDE_WITHOUT_INPUT)
// shown (true) or hidden (false), counted on the same counter: each hide
// needs its own show, so the players of it (the hide key, a screenshot
// without the interface, the hide-after-idle box) combine.
void FrameShowInterface(bool show);

// ---------------------------------------------------------------------------
// Keyboard

// Binding and capture flags.
constexpr u32 FRAME_KEY_PRIORITY = 0x1;           // beats a candidate without it, the focus too
constexpr u32 FRAME_KEY_ALT = 0x2;                // needs Alt
constexpr u32 FRAME_KEY_IGNORE_MODIFIERS = 0x4;   // any modifiers; loses against exact ones
constexpr u32 FRAME_KEY_CTRL = 0x8;               // needs Control
constexpr u32 FRAME_KEY_REPEAT = 0x10;            // auto-repeats too when not the focus
constexpr u32 FRAME_KEY_SHIFT = 0x20;             // needs Shift
constexpr u32 FRAME_KEY_BINDING = 0x40;           // set on every binding

// Moves the keyboard focus (0 = none); the new focus's answer to
// FRAME_MSG_FOCUS. A frame that is not visible does not take it.
u32 FrameSetFocus(u32 frameId);
u32 FrameGetFocus();
// A binding delivers the key (or a code the remap table gives it) to the
// frame without the focus.
void FrameAddKeyBinding(u32 frameId, u32 keyCode, u32 flags);
void FrameRemoveKeyBinding(u32 frameId, u32 keyCode, u32 flags);
// A capture takes every character before the focus.
void FrameSetKeyCapture(u32 frameId, u32 flags);
void FrameClearKeyCapture(u32 frameId);
// Drops every binding and the capture of the frame.
void FrameClearKeyState(u32 frameId);
// The remap table: one code per physical key; count is always 117. Setting
// it broadcasts FRAME_MSG_KEY_REMAP.
void FrameGetKeyRemap(u32 count, u32* dest);
void FrameSetKeyRemap(u32 count, const u32* src);
// Lists the physical keys mapped to keyCode: 1 with *outOsKey while one is
// found from *enumIndex on (which then moves past it), 0 at the end.
u32 FrameFindKeyRemap(u32 keyCode, u32* enumIndex, u32* outOsKey);
// The input-method language last reported (0 none, 1 Korean, 2 Traditional
// Chinese, 3 Simplified Chinese, 4 Japanese).
u32 FrameGetImeState();
bool FrameIsKeyDown(u32 key);
bool FrameIsKeyToggled(u32 key);

// ---------------------------------------------------------------------------
// Mouse

// Mouse flags: the hit tests a frame takes part in (0x11 at creation).
constexpr u32 FRAME_MOUSE_LEFT = 0x1;
constexpr u32 FRAME_MOUSE_MIDDLE = 0x2;
constexpr u32 FRAME_MOUSE_RIGHT = 0x4;
constexpr u32 FRAME_MOUSE_DROP = 0x8;
constexpr u32 FRAME_MOUSE_HOVER = 0x10;
constexpr u32 FRAME_MOUSE_WHEEL = 0x20;

// Drag flag: the drag ends at the next press of its button (else at its
// release).
constexpr u32 FRAME_DRAG_END_ON_PRESS = 0x1;

void FrameSetMouseFlags(u32 frameId, u32 set, u32 clear);
// The frame whose client area is under the mouse, 0 for none.
u32 FrameGetMouseFrame();
// Starts dragging `kind` from the source frame; size bytes of data are
// copied (size 0: the pointer is passed as it is).
void FrameDragBegin(u32 sourceFrameId, u32 button, u32 flags, u32 kind, const void* data,
                    u32 size);
void FrameDragCancel();
bool FrameIsMouseButtonDown(u32 button);
void FramePostButtonState(u32 button);

// ---------------------------------------------------------------------------
// Non-client area: the elements a frame's classes answer to
// FRAME_MSG_HIT_TEST.

constexpr u32 FRAME_NC_NONE = 0;
constexpr u32 FRAME_NC_CLIENT = 1;
constexpr u32 FRAME_NC_CLOSE = 2;
constexpr u32 FRAME_NC_SIZE_UPPER_LEFT = 4;
constexpr u32 FRAME_NC_SIZE_UPPER_RIGHT = 5;
constexpr u32 FRAME_NC_SIZE_LOWER_RIGHT = 6;
constexpr u32 FRAME_NC_SIZE_LOWER_LEFT = 7;
constexpr u32 FRAME_NC_SIZE_TOP = 8;
constexpr u32 FRAME_NC_SIZE_RIGHT = 9;
constexpr u32 FRAME_NC_SIZE_BOTTOM = 10;
constexpr u32 FRAME_NC_SIZE_LEFT = 11;
constexpr u32 FRAME_NC_CAPTION = 12;

// The pressed and the tracked element when the frame has the non-client
// focus, else both 0.
void FrameNcGetElements(u32 frameId, u32* clickElement, u32* trackElement);
// Chooses the shared system cursor (0 to 5) shown when no frame under the
// mouse has its own; the non-client area picks resize cursors this way.
void FrameSetSystemCursor(u32 cursor);
// A frame's title and hotkey texts, given coded (the text engine decodes
// them; the frame's content is rebuilt when a decoded text arrives). The
// getters answer the decoded text, or an empty text while none is there;
// the texts live until replaced, re-decoded or the frame is destroyed.
// Asking a frame with texts for a title it never got is an assertion.
void FrameSetTitle(u32 frameId, const char16_t* encodedTitle);
void FrameSetHotkey(u32 frameId, const char16_t* encodedHotkey);
const char16_t* FrameGetTitle(u32 frameId);
const char16_t* FrameGetHotkeyText(u32 frameId);
// Decodes every title again (hotkey texts stay as they are), so titles
// follow a language change; FrameSetLanguage runs it.
void FrameNcRedecodeAll();

// ---------------------------------------------------------------------------
// Forms

// One control of a form registered from code.
struct FrameFormControl {
  u32 childId;
  u32 x;
  u32 y;
  u32 width;
  u32 height;
  u32 flags;
  u32 defWidth;
  u32 defHeight;
};

constexpr u32 FRAME_FORM_BOTTOM = 0x1;
constexpr u32 FRAME_FORM_LEFT = 0x2;
constexpr u32 FRAME_FORM_RIGHT = 0x4;
constexpr u32 FRAME_FORM_TOP = 0x8;
constexpr u32 FRAME_FORM_SCREEN = 0x10;
constexpr u32 FRAME_FORM_FROM_CODE = 0x80000000;

void FrameLoadFormFile(const char16_t* filename);
void FrameSetForm(u32 frameId, const char16_t* formName);
// A child made after its parent took a form takes its control from that
// form (FrameSetForm binds the children there at the time).
void FrameBindToParentForm(u32 frameId);
void FrameRegisterForm(u32 frameId, const char16_t* formName, const u32* formDims,
                       u32 formControlCount, const FrameFormControl* formControls);

// ---------------------------------------------------------------------------
// Layout anchors

constexpr u32 FRAME_LAYOUT_AFTER_Y = 0x1;
constexpr u32 FRAME_LAYOUT_AFTER_X = 0x2;
constexpr u32 FRAME_LAYOUT_BEFORE_X = 0x4;
constexpr u32 FRAME_LAYOUT_BEFORE_Y = 0x8;
constexpr u32 FRAME_LAYOUT_SIBLING_BAND = 0x10;
constexpr u32 FRAME_LAYOUT_SPACED = 0x20;
constexpr u32 FRAME_LAYOUT_MIN_Y = 0x40;
constexpr u32 FRAME_LAYOUT_CENTRE = 0x80;
constexpr u32 FRAME_LAYOUT_MIN_X = 0x100;
constexpr u32 FRAME_LAYOUT_MAX_X = 0x200;
constexpr u32 FRAME_LAYOUT_MAX_Y = 0x400;
constexpr u32 FRAME_LAYOUT_GRID = 0x800;
constexpr u32 FRAME_LAYOUT_FILL_WIDTH = 0x10000;
constexpr u32 FRAME_LAYOUT_FILL_HEIGHT = 0x20000;
constexpr u32 FRAME_LAYOUT_NO_MEASURE_HEIGHT = 0x40000;
constexpr u32 FRAME_LAYOUT_NO_MEASURE_WIDTH = 0x80000;
constexpr u32 FRAME_LAYOUT_MATCH_SIBLING = 0x100000;
constexpr u32 FRAME_LAYOUT_MAX_SIBLING = 0x200000;
constexpr u32 FRAME_LAYOUT_MIN_SIBLING = 0x400000;
constexpr u32 FRAME_LAYOUT_MAX_SIZE = 0x800000;
constexpr u32 FRAME_LAYOUT_MIN_SIZE = 0x1000000;
constexpr u32 FRAME_LAYOUT_OFFSET = 0x2000000;
constexpr u32 FRAME_LAYOUT_HIDDEN_EMPTY = 0x4000000;

void FrameLayoutAdd(u32 frameId, u32 key, u32 flags, s32 sibling);

// ---------------------------------------------------------------------------
// System

// Starts the frame system for a window of the given client size in pixels
// (0 x 0 while it has none) and creates the root frame (id 1).
void FrameInitialize(u32 windowWidth, u32 windowHeight);
// Starts the frame system on the active event context: connects the
// graphics device to the event system, registers the frame system's event
// handlers (tick, render, keys, characters, input methods, mouse, posted
// events, window size) and starts it for the window's client size.
void FrameInitialize(HandleRec* device);
void FrameShutdown();
// The tick: smooths the elapsed time, releases the ids destroyed since the
// last tick and broadcasts FRAME_MSG_TICK.
void FrameTick(u32 elapsedMs);
// The smoothed elapsed time of the last tick (0 before the first).
float FrameGetSmoothedElapsed();
