#include "net/msg/msgprop.h"

#include "base/os/errdump/ederror.h"
#include "base/rtl/propctx.h"

namespace {

struct IMsgPropRegistration {
  IMsgPropRegistration() {
    PropRegisterCreateProc(PROP_SLOT_MSG_CONN, MsgPropCreate);
    PropRegisterDestroyProc(PROP_SLOT_MSG_CONN, MsgPropDestroy);
  }
} s_registration;

}  // namespace

void* MsgPropCreate() {
  MsgProp* prop = new MsgProp;
  prop->msgConns.reserve(64);
  return prop;
}

void MsgPropDestroy(void* state) {
  delete static_cast<MsgProp*>(state);
}

void MsgPropUnregisterConn(MsgConn* msgConn, u32 playerId) {
  MsgProp* prop = static_cast<MsgProp*>(PropGetSlot(PROP_SLOT_MSG_CONN));
  ASSERT(prop);
  ASSERT(playerId < prop->msgConns.size());
  ASSERT(prop->msgConns[playerId] == msgConn);
  prop->msgConns[playerId] = nullptr;
}
