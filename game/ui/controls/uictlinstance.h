// Game window objects: one object of the window's own class per frame, kept
// in the class entry's data word and fed the frame messages below 70 as the
// 31 operations of IUiCtlInstance. UiCtlInstanceProc<C> is the frame
// procedure every such window uses; C derives from UiCtlInstance and
// overrides only the operations it needs. Control messages (70 and up) and
// UI messages the window answers are handled by C::OnMessage before the
// object sees anything; it finds the object with UiCtlInstanceGet.
#pragma once

#include <new>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"
#include "engine/frame/frame.h"

// The operations in slot order. Each returns nothing; results travel through
// the message's out-fields. Slots 7, 11 and 12 are never called.
class IUiCtlInstance {
 public:
  virtual void OnUpdate(void* msg) { (void)msg; }            // 0: FRAME_MSG_UPDATE
  virtual void OnTick(void* msg) { (void)msg; }              // 1: FRAME_MSG_TICK
  virtual void OnPaint(void* msg) { (void)msg; }             // 2: FRAME_MSG_PAINT
  virtual void OnChar(void* msg) { (void)msg; }              // 3: FRAME_MSG_CHAR
  virtual void OnCloseQuery(void* veto) { (void)veto; }      // 4: FRAME_MSG_CLOSE_QUERY (u32*)
  virtual void OnPaintDone(void* msg) { (void)msg; }         // 5: FRAME_MSG_PAINT_DONE
  virtual void OnCreate(void* createParam) { (void)createParam; }  // 6: FRAME_MSG_CREATE
  virtual void Reserved7() {}                                // 7: never called
  virtual void OnDestroy() {}                                // 8: FRAME_MSG_DESTROY
  virtual void OnEnable(void* msg) { (void)msg; }            // 9: FRAME_MSG_ENABLE
  virtual void OnGetBorders(void* borders) { (void)borders; }  // 10: FRAME_MSG_GET_BORDERS
  virtual void Reserved11(void* arg) { (void)arg; }          // 11: never called
  virtual void Reserved12(void* arg) { (void)arg; }          // 12: never called
  virtual void OnKeyDown(void* msg) { (void)msg; }           // 13: FRAME_MSG_KEY_DOWN
  virtual void OnKeyRemap() {}                               // 14: FRAME_MSG_KEY_REMAP
  virtual void OnLanguage(void* msg) { (void)msg; }          // 15: FRAME_MSG_LANGUAGE
  virtual void OnMouseDown(void* msg) { (void)msg; }         // 16: FRAME_MSG_MOUSE_DOWN
  virtual void OnMouseOver(void* msg) { (void)msg; }         // 17: FRAME_MSG_MOUSE_OVER
  virtual void OnMouseMove(void* msg) { (void)msg; }         // 18: FRAME_MSG_MOUSE_MOVE
  virtual void OnClick(void* msg) { (void)msg; }             // 19: FRAME_MSG_CLICK
  virtual void OnSystemEvent(void* msg) { (void)msg; }       // 20: FRAME_MSG_SYSTEM_EVENT
  virtual void OnNotify(void* msg) { (void)msg; }            // 21: FRAME_MSG_NOTIFY
  virtual void OnNotifySelf(void* msg, void* consumed) {     // 22: FRAME_MSG_NOTIFY_SELF (u32*)
    (void)msg;
    (void)consumed;
  }
  virtual void OnPlaced(void* msg) { (void)msg; }            // 23: FRAME_MSG_PLACED
  virtual void OnPreRender(void* msg) { (void)msg; }         // 24: FRAME_MSG_PRE_RENDER
  virtual void OnRender(void* msg) { (void)msg; }            // 25: FRAME_MSG_RENDER
  virtual void OnShow(void* msg) { (void)msg; }              // 26: FRAME_MSG_SHOW
  virtual void OnLayout(void* msg) { (void)msg; }            // 27: FRAME_MSG_LAYOUT
  virtual void OnMeasure(void* msg) { (void)msg; }           // 28: FRAME_MSG_MEASURE
  virtual void OnTextReady(void* msg) { (void)msg; }         // 29: FRAME_MSG_TEXT_READY
  virtual void OnTimer(void* msg) { (void)msg; }             // 30: FRAME_MSG_TIMER

 protected:
  // The template destroys objects as their own class; the interface itself
  // has no destroy operation.
  ~IUiCtlInstance() = default;
};

constexpr u32 UI_CTL_INSTANCE_SLOTS = 31;

// The base of every game window object: the operations and the frame id,
// set by the template before OnCreate runs.
class UiCtlInstance : public IUiCtlInstance {
 public:
  UiCtlInstance() = default;
  UiCtlInstance(const UiCtlInstance&) = delete;
  UiCtlInstance& operator=(const UiCtlInstance&) = delete;

  u32 ThisFrame() const { return m_frame; }

  u32 m_frame = 0;

 protected:
  ~UiCtlInstance() = default;
};

// The object stored in the data word the header points at.
UiCtlInstance* UiCtlInstanceGet(const FrameMsgHeader* hdr);

template <class C>
C* UiCtlInstanceGetAs(const FrameMsgHeader* hdr) {
  return static_cast<C*>(UiCtlInstanceGet(hdr));
}

// Calls the operation that belongs to the message, then passes the message
// on unchanged to the base procedures and returns their result.
u32 UiCtlInstanceDispatch(UiCtlInstance* object, const FrameMsgHeader* hdr, void* msg, void* param);

// The shared empty one-argument operation.
void UiCtlInstanceNoOp(void* argument);

// The base of tooltip content sources; its other operations are abstract.
class UiObjectBase {
 public:
  virtual ~UiObjectBase();
};
void UiObjectBaseDestruct(UiObjectBase* object);

namespace IUiCtl {
// Stores a freshly made object; false when the data word already held one.
bool StoreObject(const FrameMsgHeader* hdr, UiCtlInstance* object);
// Takes the object out of the data word; null (and an assertion) when empty.
UiCtlInstance* TakeObject(const FrameMsgHeader* hdr);
}  // namespace IUiCtl

// C derives from UiCtlInstance and offers
//   static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);
// which answers the messages the window handles itself (control messages,
// registered UI messages, class info, class start and end) and returns false
// for everything else.
template <class C>
u32 UiCtlInstanceProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  u32 result = 0;
  if (C::OnMessage(hdr, msg, param, &result))
    return result;
  if (hdr->msgId == FRAME_MSG_CREATE) {
    ASSERTMSG(hdr->param && !*hdr->param, "!*hdr.param");
    if (!hdr->param || *hdr->param)
      return FrameCallBaseProc(hdr, msg, param);
    void* memory = MemAlloc(sizeof(C), 0, "game\\ui\\controls\\uictlinstance", __LINE__);
    C* object = new (memory) C();
    if (!IUiCtl::StoreObject(hdr, object)) {
      object->C::~C();  // C is the object's own type
      MemFree(memory);
      return FrameCallBaseProc(hdr, msg, param);
    }
  }
  if (!hdr->param || !*hdr->param)
    return FrameCallBaseProc(hdr, msg, param);
  result = UiCtlInstanceDispatch(UiCtlInstanceGet(hdr), hdr, msg, param);
  if (hdr->msgId == FRAME_MSG_DESTROY) {
    if (UiCtlInstance* object = IUiCtl::TakeObject(hdr)) {
      C* typed = static_cast<C*>(object);
      typed->C::~C();  // made as a C above
      MemFree(typed);
    }
  }
  return result;
}
