// Dispatch of frame messages to game window objects.
#include "game/ui/controls/uictlinstance.h"

UiCtlInstance* UiCtlInstanceGet(const FrameMsgHeader* hdr) {
  ASSERTMSG(hdr->param, "hdr.param");
  if (!hdr->param)
    return nullptr;
  UiCtlInstance* ptr = reinterpret_cast<UiCtlInstance*>(*hdr->param);
  ASSERT(ptr);
  return ptr;
}

u32 UiCtlInstanceDispatch(UiCtlInstance* object, const FrameMsgHeader* hdr, void* msg, void* param) {
  if (object) {
    switch (hdr->msgId) {
      case FRAME_MSG_UPDATE: object->OnUpdate(msg); break;
      case FRAME_MSG_TICK: object->OnTick(msg); break;
      case FRAME_MSG_PAINT: object->OnPaint(msg); break;
      case FRAME_MSG_CHAR: object->OnChar(msg); break;
      case FRAME_MSG_CLOSE_QUERY: object->OnCloseQuery(param); break;
      case FRAME_MSG_PAINT_DONE: object->OnPaintDone(msg); break;
      case FRAME_MSG_CREATE: object->OnCreate(msg); break;
      case FRAME_MSG_DESTROY: object->OnDestroy(); break;
      case FRAME_MSG_ENABLE: object->OnEnable(msg); break;
      case FRAME_MSG_GET_BORDERS: object->OnGetBorders(param); break;
      case FRAME_MSG_KEY_DOWN: object->OnKeyDown(msg); break;
      case FRAME_MSG_KEY_REMAP: object->OnKeyRemap(); break;
      case FRAME_MSG_LANGUAGE: object->OnLanguage(msg); break;
      case FRAME_MSG_MOUSE_DOWN: object->OnMouseDown(msg); break;
      case FRAME_MSG_MOUSE_OVER: object->OnMouseOver(msg); break;
      case FRAME_MSG_MOUSE_MOVE: object->OnMouseMove(msg); break;
      case FRAME_MSG_CLICK: object->OnClick(msg); break;
      case FRAME_MSG_SYSTEM_EVENT: object->OnSystemEvent(msg); break;
      case FRAME_MSG_NOTIFY: object->OnNotify(msg); break;
      case FRAME_MSG_NOTIFY_SELF: object->OnNotifySelf(msg, param); break;
      case FRAME_MSG_PLACED: object->OnPlaced(msg); break;
      case FRAME_MSG_PRE_RENDER: object->OnPreRender(msg); break;
      case FRAME_MSG_RENDER: object->OnRender(msg); break;
      case FRAME_MSG_SHOW: object->OnShow(msg); break;
      case FRAME_MSG_LAYOUT: object->OnLayout(msg); break;
      case FRAME_MSG_MEASURE: object->OnMeasure(msg); break;
      case FRAME_MSG_TEXT_READY: object->OnTextReady(msg); break;
      case FRAME_MSG_TIMER: object->OnTimer(msg); break;
      default: break;  // everything else, and all ids from 70 up, only passes on
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

void UiCtlInstanceNoOp(void* argument) {
  (void)argument;
}

UiObjectBase::~UiObjectBase() = default;

void UiObjectBaseDestruct(UiObjectBase* object) {
  (void)object;
}

namespace IUiCtl {

bool StoreObject(const FrameMsgHeader* hdr, UiCtlInstance* object) {
  if (!hdr->param || *hdr->param)
    return false;
  *hdr->param = reinterpret_cast<unsigned_ptr>(object);
  UiCtlInstance* stored = UiCtlInstanceGet(hdr);
  if (stored)
    stored->m_frame = hdr->frameId;
  return stored != nullptr;
}

UiCtlInstance* TakeObject(const FrameMsgHeader* hdr) {
  if (!hdr->param) {
    ASSERTMSG(false, "hdr.param");
    return nullptr;
  }
  UiCtlInstance* ptr = reinterpret_cast<UiCtlInstance*>(*hdr->param);
  ASSERT(ptr);
  *hdr->param = 0;
  return ptr;
}

}  // namespace IUiCtl
