// Internal records of the frame system, shared by its source files.
#pragma once

#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/array.h"
#include "base/rtl/hashtable.h"
#include "base/rtl/list.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameiface.h"
#include "engine/gr/grmodel.h"

namespace IFrame {

struct FrameRecord;

struct ClassEntry {
  FrameProc proc;
  unsigned_ptr param;
  u32 flags;
};

// One registration of a frame for a broadcast id.
struct RegNode {
  FrameRecord* frame;
  u32 id;
  TLink idLink;
  TLink frameLink;
};

// Relation part; a marker is a relation part without owner or parent.
struct Relation {
  FrameRecord* owner = nullptr;
  FrameRecord* parent = nullptr;
  u32 codeKey[2] = {0, 0};  // parent id, child id
  u32 nameKey[2] = {0, 0};  // parent id, name hash (0 = no name)
  s32 layer = 0;
  TList<Relation> childList;
  TList<Relation> depthList;
  TLink childLink;
  TLink depthLink;
  THashLink codeLink;
  THashLink nameLink;
  Relation();
};

struct RectPart {
  TLink queueLink;
  u32 anchorFlags = 1;
  float edges[4] = {0, 0, 0, 0};
  float client[4] = {0, 0, 0, 0};
  float clip[4] = {0, 0, 0, 0};
  float frame[4] = {0, 0, 0, 0};
  s16 sizeLimits[2] = {0, 0};
  s16 defSize[2] = {0, 0};
  s16 scroll[2] = {0, 0};
  bool measured = false;
};

struct TimerNode {
  u32 timerId;
  float duration;
  float elapsed;
  TLink link;
};

struct Tooltip {
  u32 styles;
  FrameProc frameProc;
  void* createParam;
  u32 createBytes;
  u32 ownerPointFlags;
  u32 tipAlignFlags;
  float offset[2];
  u32 room;  // bytes of the copy area behind the record
  unsigned char copy[1];
};

class CFrameLayoutItem;
struct ContentPart;
struct CursorArt;

// A key node: a binding (key code, flags), a character capture (key -1) or
// a held key (the code delivered, the flags of the binding that won). It
// sits in one list of the key tables and in one list of its frame.
struct KeyNode {
  u32 key;
  u32 flags;
  FrameRecord* frame;
  u32 physical;  // held keys: the physical key whose entry holds the node
  TLink tableLink;
  TLink frameLink;
};

// A button press delivered to a frame and not yet released.
struct PressNode {
  u32 button;
  FrameRecord* frame;
  TLink globalLink;
  TLink frameLink;
};

struct FrameRecord {
  // form binding
  s32 formCtl = -1;
  u32 formKey = 0xFFFFFFFF;
  TLink freeLink;
  // layout part
  TArray<CFrameLayoutItem*> layoutItems{64};
  // key part: the held keys delivered to this frame, and its bindings and
  // capture
  TList<KeyNode> keyDispatch;
  TList<KeyNode> keyRegister;
  // mouse part
  u32 mouseMask = 0x11;
  u32 buttonState = 0;
  TList<PressNode> presses;
  // text style (copied from the parent at creation)
  u32 textStyle = 0;
  // drawing number (drawing order of the render cache)
  u32 drawNumber = 0;
  // content part (layers, opacity, fade, shade) and the frame's own cursor
  ContentPart* content = nullptr;
  CursorArt* cursorArt = nullptr;
  // message part
  TArray<ClassEntry> classes{21};
  u32 id = 0;
  TList<RegNode> regs;
  // rectangle part
  RectPart rect;
  // relation part
  Relation rel;
  u32 state = FRAME_STATE_HIDE_WITHOUT_INPUT;
  u32 styles = 0;
  // timer part
  TLink timerLink;
  TList<TimerNode> timers;
  // tooltip part
  Tooltip* tooltip = nullptr;
  unsigned_ptr data = 0;
  FrameRecord();
};

// Frame ids.
FrameRecord* FromId(u32 frameId);        // asserts "Validate(id)" on a dead id
FrameRecord* FromIdOrRoot(u32 frameId);  // 0 = the root
FrameRecord* Checked(u32 frameId);       // asserts "frameId" for 0, null then
bool IsLive(u32 frameId);
FrameRecord* Root();
// A bit of FRAME_STATE_NOT_VISIBLE on the frame or an ancestor.
bool NotVisible(const FrameRecord* frame);
void SetState(FrameRecord* frame, u32 set, u32 clear, u32 toggle);
inline bool Test(const FrameRecord* frame, u32 bits) {
  return (frame->state & bits) != 0;
}
// The new frame, or null when a handler destroyed it before creation ended
// (outId still receives its id).
FrameRecord* CreateRecord(FrameRecord* parent, u32 styles, u32 childId, FrameProc frameProc,
                          void* createParam, const char16_t* name, u32* outId = nullptr);
void DestroyRecord(FrameRecord* frame);
void CreateHooks(FrameRecord* frame);
float TickRawElapsed();

// Messages (framemsg.cpp).
void BuildClasses(FrameRecord* frame, FrameProc proc, void* createParam, u32 parentId);
void DestroyClasses(FrameRecord* frame);
u32 Send(FrameRecord* frame, u32 msgId, void* msg, void* param);
void ClassRegistryFrameBorn();
void ClassRegistryFrameDied();
u32 ClassRegistryCount();

// Notifications and broadcasts (framenotify.cpp).
u32 Notify(FrameRecord* frame, u32 notifyId, u32 value, unsigned_ptr param);
void Broadcast(u32 msgId, void* msg, void* param);
void DropRegistrations(FrameRecord* frame);

// Relations (framerel.cpp).
void RelationConstruct(FrameRecord* frame, FrameRecord* parent, u32 childId, const char16_t* name);
void RelationCreateHook(FrameRecord* frame);
void RelationDestroyHook(FrameRecord* frame);
void RelationTeardown(FrameRecord* frame);
FrameRecord* Relative(FrameRecord* frame, u32 relation, FrameRecord* from);
FrameRecord* FindChild(FrameRecord* parent, u32 childId);
FrameRecord* FindChildByName(FrameRecord* parent, u32 nameHash);
void MarkerInit(Relation* marker);
FrameRecord* MarkerStep(FrameRecord* parent, u32 relation, Relation* marker);
void RelationReset();
u32 PopupCount();
FrameRecord* GetRoot();
// As Relative on a sibling's parent; layerChanged tells whether the result's
// layer differs from the sibling's.
FrameRecord* RelativeLayer(u32 relation, FrameRecord* sibling, bool* layerChanged);
void CollectPopups(TArray<FrameRecord*>* array);
void CollectOverlays(TArray<FrameRecord*>* array);

// Rectangles (framerect.cpp).
void RectConstruct(FrameRecord* frame);
void RectCreateHook(FrameRecord* frame);
void RectTeardown(FrameRecord* frame);
void Queue(FrameRecord* frame);
void MoveChildrenToQueue(FrameRecord* frame);
void Measure(float out[2], FrameRecord* frame, const float avail[2]);
void GetDefSize(float out[2], FrameRecord* frame);
void SetAnchored(FrameRecord* frame, const float pos[2], const float size[2], u32 flags);
void SetWidth(FrameRecord* frame, float width);
void SetHeight(FrameRecord* frame, float height);
void ScreenDims(float out[2]);
void RectReset();
// Loads the drawing transforms of a frame's content from its snapped clip
// rectangle, or with useClipArea from its clip area.
void SetDrawTransforms(FrameRecord* frame, bool useClipArea);
// The same over the rectangle R (screen units) in place of the clip rectangle.
void LoadDrawTransforms(FrameRecord* frame, const float rect[4]);
// The frame's visible rectangle (its frame rectangle within its clip
// rectangle; the screen for popups and overlays) and its visible client
// rectangle (the client rectangle within the clip rectangle; the whole
// client rectangle for popups and overlays), each clamped to the screen;
// false when nothing of it is on the screen.
bool StageRect(FrameRecord* frame, bool client, float out[4]);

// Timers and tooltips (frametimer.cpp).
void TimerTeardown(FrameRecord* frame);
void TooltipTeardown(FrameRecord* frame);
void TimerReset();

// The drag frame (framedrag.cpp). The mouse routing reports each move
// (window fractions, y upward); the drag frame follows it.
void DragMouseMove(const float fractions[2]);
void DragReset();

// Forms (frameform.cpp).
void FormGetDefSize(float out[2], FrameRecord* frame);
void ControlGetDefSize(float out[2], FrameRecord* frame);
void ControlGetSize(float out[2], FrameRecord* frame, const float parentSize[2]);
void ControlGetPos(float out[2], FrameRecord* frame, const float parentOffset[2],
                   const float parentSize[2], const float ownSize[2]);
bool HasControl(FrameRecord* frame);
void FormReset();

// Layout anchors (framelayout.cpp).
void LayoutArrange(FrameRecord* frame, const float dims[2]);
void LayoutMeasure(float out[2], FrameRecord* frame, const float avail[2]);
void LayoutTeardown(FrameRecord* frame);

// Drawing order (framecache.cpp): every visible frame in drawing order,
// rebuilt lazily after the tree's visibility or order changed.
void CacheConstruct(FrameRecord* frame);
void CacheTeardown(FrameRecord* frame);
void CacheStateHook(FrameRecord* frame, u32 newState, u32 changed);
void CacheInvalidateOrder();
const std::vector<FrameRecord*>& DrawingList();
u32 DrawingNumber(FrameRecord* frame);
bool InputEnabled();
void CacheReset();

// Content (framecontent.cpp).
void ContentConstruct(FrameRecord* frame);
void ContentCreatedHook(FrameRecord* frame);
void ContentStateHook(FrameRecord* frame, u32 newState, u32 changed);
void ContentTeardown(FrameRecord* frame);
// The layout pass moved or resized the frame.
void ContentRectChanged(FrameRecord* frame, bool resized);
void ContentReset();
// The frame's models of one layer, or null.
const std::vector<HGrModel>* ContentLayer(FrameRecord* frame, u32 layer);
// The shade model of a modal frame, or null.
HGrModel ContentShade(FrameRecord* frame);

// The base class's paint: a flat quad in the layer's colour.
u32 BasePaint(const FrameMsgHeader* hdr, const FramePaintRecord* add);

// Flat models (framequad.cpp): the tag every interface model carries, and a
// model of one geoset of {x, y, z, u, v} vertices with the material.
u32 FrameModelTag();
u32 ArtCacheCount();

// Render cache (framecache.cpp).
void CacheInvalidateRender();
void CacheRender(float elapsed);

// Cursor (framecursor.cpp).
void CursorConstruct(FrameRecord* frame);
void CursorTeardown(FrameRecord* frame);
void CursorMouseMove(const float fractions[2]);
// Before the render cache (the device cursor) and after it (the model).
void CursorUpdate();
void CursorDraw();
void CursorDisplayReset();
void CursorReset();
// Draws the cursor as a model even where the adapter has a hardware cursor
// (pictures of the whole screen need it in the back buffer).
void CursorSetSoftware(bool on);

// Keyboard routing (framekey.cpp).
void KeyCreateHook(FrameRecord* frame);
void KeyStateHook(FrameRecord* frame, u32 newState, u32 changed);
void KeyDestroyHook(FrameRecord* frame);
void KeyTeardown(FrameRecord* frame);
// Key events as the event layer delivers them: {key, repeat, modifiers}.
void KeyDown(const u32 record[3]);
void KeyUp(const u32 record[3]);
// Characters (event 3), input-method characters (event 18), the
// input-method state (event 19; answers the state before it) and the other
// input-method events, forwarded to the focus.
void KeyChar(const u32 record[3]);
void KeyImeChar(const u32 record[3]);
u32 KeyImeState(const u32 record[3]);
void KeyImeEvent(u32 eventId, const u8* record, u32 bytes);
void KeyReset();
// Eligible for keyboard input: visible, enabled up to its popup or overlay,
// and inside the top modal frame (or the focus).
bool KeyEligible(FrameRecord* frame);

// Mouse routing (framemouse.cpp).
void MouseCreateHook(FrameRecord* frame);
void MouseStateHook(FrameRecord* frame, u32 newState, u32 changed);
void MouseDestroyHook(FrameRecord* frame);
void MouseTeardown(FrameRecord* frame);
void MouseMarkDirty();
// A mouse event of the event layer (ids 28 to 33).
void MouseDispatch(u32 eventId, const void* record);
// Re-evaluates hover, drag target and tooltip when the state went stale.
void MouseEvaluateIfDirty();
// Escape: cancels a drag or closes the ephemeral frame; true when it did.
bool MouseEscape();
void MouseReset();
// Enabled up to the nearest popup or overlay.
bool EnabledTree(FrameRecord* frame);

// Non-client area (framenc.cpp). Mouse positions are window fractions.
void NcPress(FrameRecord* frame, u32 element, u32 heldMask, const float fractions[2],
             u32 doubleClick);
void NcMove(FrameRecord* frame, u32 element, const float fractions[2], u32 doubleClick);
void NcRelease(FrameRecord* frame, u32 element, u32 doubleClick);
void NcLeave(FrameRecord* frame);
void NcDestroyHook(FrameRecord* frame);
void NcReset();
void SysReset();
// The graphics steps of a render after the layout pass: validation,
// pre-render, content, cursor, render cache, capture, post-render, end of
// the graphics frame.
void SysDrawFrame(float renderElapsed);
// Frame fonts and text styles: every created font released and the
// registered tables emptied (shutdown).
void TextReset();
// Cancels the frame's pending coded-text loads.
void TextLoadTeardown(FrameRecord* frame);
// Grows an array to at least `count` elements, new ones set to fill.
template <typename T>
void GrowFilled(TArray<T>* array, u32 count, const T& fill) {
  for (u32 i = array->Count(); i < count; ++i)
    array->Push(fill);
}
void FontReset();
// The font scale factor from the registered font table.
float FontScaleFromTables();
u32 FrameLanguage();
s32 FrameUiSizeSigned();
u32 SystemCursor();


}  // namespace IFrame

// Form queries used by the rectangles.
float* FrameFormGetDefSize(float out[2], u32 frameId);
float* FrameControlGetDefSize(float out[2], u32 frameId);
