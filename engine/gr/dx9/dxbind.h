// The process's binding to the graphics device: one factory (the software
// device's entry object), made on demand and shared by every device
// context, with a count of the contexts that use it. Binding enumerates the
// adapters (dxadapter.h); releasing the last user frees the adapter list and
// the factory. Tests choose what the factory reports (adapters, identity,
// video memory, modes) before anything binds.
//
// Without a configuration of their own, factories draw through the device
// the player's setting chooses: the text "auto", "software" or "gpu" (any
// case) of the value "GraphicsDevice" in the user's settings under the
// program's key (Software\Kestrava\<program>), read when a factory is made;
// automatic when there is none. Automatic is the GPU device when an OpenGL
// context with what it needs can be made, the software device otherwise.
// Binding logs one line saying which device and why.
#pragma once

#include <string>

#include "base/rtl/types.h"

class CGpuDevice;
class CGpuFactory;
struct GpuFactoryConfig;

// The configuration of factories made from now on (null: the device the
// setting chooses, with the default adapters).
// Drops a binding that no context uses, so the next bind sees the change.
void DxBindSetFactoryConfig(const GpuFactoryConfig* config);
// A device setting used instead of the player's (null: the player's
// again); empty is automatic, and a text that names no device is logged
// and read as automatic when binding. Drops a binding that no context uses.
void DxBindSetDeviceSetting(const char16_t* text);
// Makes binding fail (as when the device library is missing) while set.
void DxBindSetUnavailable(bool unavailable);

bool IDxBind();
// The factory, binding on demand without counting a user; null when
// binding fails.
CGpuFactory* IDxGetD3D();
bool IDxBindAddRef();
void IDxBindRelease();
// At process exit: no context may still use the binding.
void IDxBindShutdown();
u32 IDxBindRefCount();

// Which device draws and why, as the one log line says it: "OpenGL
// (renderer, version)" or "software (reason)"; empty until a binding chose
// by the setting (a factory configuration chooses nothing).
std::string DxBindDeviceLine();
// Called for every device made from the chosen factory: a GPU device that
// got no OpenGL context (its window offers none) draws in software, which
// the line then says, logged once more.
void IDxBindNoteDevice(const CGpuDevice& device);
