// The back end's one entry and its command executor.
//
// DxBackendInstall binds IDxDdiExecute as the execute entry of interface 1;
// from then on the graphics core's flushes reach it. The executor keeps the
// table of device contexts (one per core device id, from the create-device
// to the destroy-device command) and the copy of the core's callback table,
// and runs each record of a buffer through IDxDdiDispatch, which hands it to
// the module that owns the command.
//
// Every execute must come from one thread, the render thread: the first
// execute fixes it; destroying the last context (or enumerating adapters
// while no context exists) frees it again.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/dx9/dxcontext.h"
#include "engine/gr/grddi.h"

// Binds the back end to interface 1 and returns the entry it replaced.
DdiExecuteProc DxBackendInstall();

u32 IDxDdiExecute(u32 deviceId, u32 bytes, const void* buffer);
u32 IDxDdiDispatch(u32 deviceId, DxDeviceContext* context, const DdiCommand* record, u32* length);

// The callback table of the last create-device command (null before one).
const DdiCallbacks* IDxCallbacks();
// The same table where a command needs it: every command but the
// create-device one comes after a create-device command.
const DdiCallbacks& IDxCallbacksChecked();
// The same table for tests, which fill the slots of core modules that do
// not exist yet (models) with fixtures of their own.
DdiCallbacks* IDxCallbacksForTest();
// The context of a device id, or null.
DxDeviceContext* IDxContext(u32 deviceId);
// Whether a render thread is bound (tests of the thread rules).
bool IDxRenderThreadBound();
