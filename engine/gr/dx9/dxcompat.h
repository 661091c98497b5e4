// Compatibility flags, performance hints and vendor names of adapters.
//
// Fixed tables keyed by the adapter's PCI vendor and device ids, the
// operating-system version and the display driver's version switch off or
// steer features that particular GPUs and drivers handle badly. The lookup
// is a pure function of those four inputs; DxCompatApply feeds it the
// identity the graphics device reports for a hardware adapter.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/dx9/dxcontext.h"

class CGpuFactory;

// A driver version product.version.subversion.build as the 64-bit number
// the device reports.
constexpr u64 DxDriverVersion(u32 product, u32 version, u32 subVersion, u32 build) {
  return u64(product) << 48 | u64(version) << 32 | u64(subVersion) << 16 | build;
}

struct DxCompatResult {
  u32 vendorClass;
  u32 deviceClass;
  u32 osClass;
  u32 flags;
  u32 hint[2];
  char16_t vendorName[DX_VENDOR_NAME_CHARS];
};

// `osVersion` is the low word of the operating system's version number:
// major version in the low byte, minor version in the high byte.
DxCompatResult DxCompatLookup(u32 vendorId, u32 deviceId, u32 osVersion, u64 driverVersion);

// Fills the compatibility flags, PCI ids, hints and vendor name of a record
// whose ordinal and device type are set. Only hardware adapters get flags.
void DxCompatApply(CGpuFactory* factory, DxAdapterInfo* adapter);

// The operating-system version the tables see. This system reports itself
// as 6.1 (0x0106), which no rule names; tests set others.
u32 DxCompatGetOsVersion();
void DxCompatSetOsVersion(u32 osVersion);
