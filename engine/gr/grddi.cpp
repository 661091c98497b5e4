#include "engine/gr/grddi.h"

#include "base/os/errdump/ederror.h"

namespace {

// Interface 1 before a Direct3D 9 back end has bound itself.
u32 NoDirect3dExecute(u32 deviceId, u32 bytes, const void* buffer) {
  return DDI_RESULT_NO_D3D;
}

DdiExecuteProc s_execute[DDI_INTERFACES] = {nullptr, NoDirect3dExecute, IDxNullExecute};

}  // namespace

u32 IDxNullExecute(u32 deviceId, u32 bytes, const void* buffer) {
  return DDI_RESULT_INVALID_STATE;
}

DdiExecuteProc GrDdiGetExecute(u32 interfaceId) {
  ASSERTMSG(interfaceId == DDI_INTERFACE_DX9 || interfaceId == DDI_INTERFACE_NULL,
            "No valid case for switch variable 'interfaceId'");
  return s_execute[interfaceId == DDI_INTERFACE_DX9 ? DDI_INTERFACE_DX9 : DDI_INTERFACE_NULL];
}

DdiExecuteProc GrDdiSetExecute(u32 interfaceId, DdiExecuteProc proc) {
  ASSERTMSG(interfaceId == DDI_INTERFACE_DX9 || interfaceId == DDI_INTERFACE_NULL,
            "No valid case for switch variable 'interfaceId'");
  DdiExecuteProc previous = s_execute[interfaceId];
  s_execute[interfaceId] = proc ? proc : (interfaceId == DDI_INTERFACE_DX9 ? NoDirect3dExecute
                                                                          : IDxNullExecute);
  return previous;
}
