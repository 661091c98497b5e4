#include "engine/gr/dx9/dxcompat.h"

#include <cstring>

#include "base/os/errdump/ederror.h"
#include "platform/gpu/gpu_device.h"

namespace {

struct DxGpuRow {
  u32 vendorId;
  u32 firstDevice;
  u32 lastDevice;  // inclusive
  u32 vendorClass;
  u32 deviceClass;
};

struct DxOsRow {
  u32 version;
  u32 osClass;
};

struct DxCompatRule {
  u32 vendorClass;  // 0: any
  u32 deviceClass;  // 0: any
  u32 osClass;      // 0: any
  u64 driverFrom;   // covered: driverFrom <= version < driverBelow
  u64 driverBelow;
  u32 flags;
};

struct DxHintRow {
  u32 deviceClass;
  u32 hint0;
  u32 hint1;
};

struct DxVendorName {
  u32 vendorClass;
  const char16_t* name;
};

constexpr u64 kDriverAny = ~0ull;

// The first row whose range holds the device decides; the walk sets the
// vendor class from every row of the vendor it passes.
constexpr DxGpuRow kGpuRows[] = {
    {0x121A, 0x0003, 0x0004, 1, 1},  {0x121A, 0x0005, 0x0005, 1, 2},
    {0x121A, 0x0007, 0x0007, 1, 3},  {0x121A, 0x0009, 0x0009, 1, 4},
    {0x3D3D, 0x0004, 0x0005, 2, 5},  {0x3D3D, 0x1004, 0x1004, 2, 5},
    {0x3D3D, 0x0007, 0x0007, 2, 6},  {0x3D3D, 0x0009, 0x0009, 2, 6},
    {0x3D3D, 0x0100, 0x0100, 2, 6},  {0x3D3D, 0x0301, 0x0301, 2, 6},
    {0x3D3D, 0x3D04, 0x3D07, 2, 6},  {0x3D3D, 0x000A, 0x000A, 2, 7},
    {0x1002, 0x4742, 0x4750, 3, 8},  {0x1002, 0x4C47, 0x4C54, 3, 8},
    {0x1002, 0x5041, 0x5058, 3, 9},  {0x1002, 0x5245, 0x534E, 3, 9},
    {0x1002, 0x4C46, 0x4C46, 3, 9},  {0x1002, 0x4335, 0x4337, 3, 10},
    {0x1002, 0x4337, 0x4337, 3, 11}, {0x1002, 0x4C59, 0x4C5A, 3, 11},
    {0x1002, 0x4C57, 0x4C57, 3, 12}, {0x1002, 0x4237, 0x4237, 3, 13},
    {0x1002, 0x4437, 0x4437, 3, 13}, {0x1002, 0x5159, 0x515A, 3, 13},
    {0x1002, 0xCAB3, 0xCAB3, 3, 13}, {0x1002, 0x5144, 0x5144, 3, 14},
    {0x1002, 0x5157, 0x5157, 3, 15}, {0x1002, 0x4242, 0x4242, 3, 16},
    {0x1002, 0x5148, 0x5155, 3, 16}, {0x1002, 0x4966, 0x496F, 3, 17},
    {0x1002, 0x4C64, 0x4C64, 3, 17}, {0x1002, 0x4C66, 0x4C66, 3, 17},
    {0x1002, 0x4C67, 0x4C6F, 3, 17}, {0x1002, 0x514D, 0x516D, 3, 18},
    {0x1002, 0x5833, 0x5838, 3, 18}, {0x1002, 0x7834, 0x7834, 3, 18},
    {0x1002, 0x5960, 0x5964, 3, 19}, {0x1002, 0x5940, 0x5942, 3, 19},
    {0x1002, 0x5D44, 0x5D44, 3, 19}, {0x1002, 0x5C41, 0x5C41, 3, 19},
    {0x1002, 0x5C43, 0x5C43, 3, 19}, {0x1002, 0x5C61, 0x5C63, 3, 19},
    {0x1002, 0x4150, 0x4152, 3, 20}, {0x1002, 0x4E44, 0x4E45, 3, 21},
    {0x1002, 0x4E64, 0x4E65, 3, 21}, {0x1002, 0x4E50, 0x4E50, 3, 21},
    {0x1002, 0x4148, 0x4148, 3, 22}, {0x1002, 0x4168, 0x4168, 3, 22},
    {0x1002, 0x4E48, 0x4E49, 3, 22}, {0x1002, 0x4E4A, 0x4E4B, 3, 22},
    {0x1002, 0x4E68, 0x4E6B, 3, 22}, {0x1002, 0x5B60, 0x5B60, 3, 23},
    {0x1002, 0x5B70, 0x5B70, 3, 23}, {0x1002, 0x5B64, 0x5B64, 3, 23},
    {0x1002, 0x5B74, 0x5B74, 3, 23}, {0x1002, 0x3E50, 0x3E50, 3, 24},
    {0x1002, 0x3E70, 0x3E70, 3, 24}, {0x1002, 0x3E54, 0x3E54, 3, 24},
    {0x1002, 0x3E74, 0x3E74, 3, 24}, {0x1002, 0x4A48, 0x4A4E, 3, 25},
    {0x1002, 0x4A68, 0x4A6E, 3, 25}, {0x1002, 0x5548, 0x5554, 3, 25},
    {0x1002, 0x5568, 0x5568, 3, 25}, {0x8086, 0x7800, 0x7800, 4, 26},
    {0x8086, 0x7120, 0x712A, 4, 27}, {0x8086, 0x1132, 0x1132, 4, 28},
    {0x8086, 0x2562, 0x2562, 4, 29}, {0x8086, 0x2582, 0x2582, 4, 30},
    {0x8086, 0x2782, 0x2782, 4, 30}, {0x8086, 0x2592, 0x2592, 4, 30},
    {0x8086, 0x2792, 0x2792, 4, 30}, {0x8086, 0x2772, 0x2772, 4, 31},
    {0x8086, 0x2776, 0x2776, 4, 31}, {0x8086, 0x27A2, 0x27A2, 4, 31},
    {0x8086, 0x27A6, 0x27A6, 4, 31}, {0x8086, 0x2972, 0x2973, 4, 31},
    {0x8086, 0x29A2, 0x29A3, 4, 32}, {0x8086, 0x2A02, 0x2A03, 4, 32},
    {0x8086, 0x2992, 0x2993, 4, 32}, {0x102B, 0x1000, 0x1001, 5, 33},
    {0x102B, 0x0520, 0x0521, 5, 34}, {0x102B, 0x0525, 0x0525, 5, 35},
    {0x102B, 0x1525, 0x1525, 5, 36}, {0x102B, 0x1527, 0x1527, 5, 37},
    {0x102B, 0x2527, 0x2527, 5, 37}, {0x12D2, 0x0018, 0x0019, 6, 38},
    {0x10DE, 0x0020, 0x0020, 6, 39}, {0x10DE, 0x0028, 0x002D, 6, 40},
    {0x10DE, 0x00A0, 0x00A0, 6, 40}, {0x10DE, 0x002E, 0x002F, 6, 40},
    {0x10DE, 0x0100, 0x010F, 6, 41}, {0x10DE, 0x0110, 0x011F, 6, 42},
    {0x10DE, 0x0150, 0x015F, 6, 42}, {0x10DE, 0x0170, 0x0173, 6, 42},
    {0x10DE, 0x0174, 0x017C, 6, 45}, {0x10DE, 0x0180, 0x018F, 6, 42},
    {0x10DE, 0x0200, 0x020F, 6, 43}, {0x10DE, 0x0250, 0x025F, 6, 44},
    {0x10DE, 0x0280, 0x028F, 6, 44}, {0x10DE, 0x0300, 0x030F, 6, 46},
    {0x10DE, 0x0310, 0x031F, 6, 46}, {0x10DE, 0x0321, 0x0324, 6, 47},
    {0x10DE, 0x0330, 0x0338, 6, 46}, {0x10DE, 0x0341, 0x0343, 6, 46},
    {0x10DE, 0x031A, 0x031B, 6, 48}, {0x10DE, 0x0324, 0x032C, 6, 48},
    {0x10DE, 0x014F, 0x014F, 6, 49}, {0x10DE, 0x0221, 0x0221, 6, 49},
    {0x10DE, 0x00F3, 0x00F3, 6, 49}, {0x10DE, 0x0161, 0x0162, 6, 49},
    {0x10DE, 0x0167, 0x0167, 6, 49}, {0x10DE, 0x0164, 0x0164, 6, 49},
    {0x10DE, 0x00F1, 0x00F2, 6, 50}, {0x10DE, 0x0140, 0x0148, 6, 50},
    {0x10DE, 0x0040, 0x004E, 6, 51}, {0x10DE, 0x00F0, 0x00F0, 6, 51},
    {0x10DE, 0x00F9, 0x00F9, 6, 51}, {0x10DE, 0x00C0, 0x00C1, 6, 51},
    {0x10DE, 0x00C2, 0x00C2, 6, 51}, {0x10DE, 0x00C8, 0x00C8, 6, 51},
    {0x10DE, 0x00C9, 0x00C9, 6, 51}, {0x10DE, 0x0091, 0x0092, 6, 52},
    {0x10DE, 0x0099, 0x0099, 6, 52}, {0x5333, 0x8A20, 0x8A21, 7, 53},
    {0x5333, 0x8A22, 0x8A23, 7, 54}, {0x5333, 0x8C10, 0x8C12, 7, 54},
    {0x5333, 0x9102, 0x9102, 7, 55}, {0x1039, 0x6300, 0x6300, 8, 56},
    {0x1023, 0x9880, 0x9800, 9, 57},
};
static_assert(sizeof(kGpuRows) / sizeof(kGpuRows[0]) == 129);

constexpr DxOsRow kOsRows[] = {
    {0x0004, 1}, {0x0A04, 2}, {0x5A04, 3}, {0x0005, 4}, {0x0105, 5}, {0x0006, 6},
};

// Every rule that matches adds its flags.
constexpr DxCompatRule kRules[] = {
    {3, 8, 0, 0, kDriverAny, COMPAT_NO_32BIT_TEXTURES},                  // 0
    {3, 9, 0, 0, kDriverAny, COMPAT_NO_32BIT_TEXTURES},                  // 1
    {6, 38, 0, 0, kDriverAny, 0x20},                                     // 2
    {6, 0, 0, 0, DxDriverVersion(6, 0, 0, 0), COMPAT_WINDOWED_DEPTH16},  // 3
    {6, 0, 0, DxDriverVersion(4, 13, 1, 1240), DxDriverVersion(4, 13, 1, 1241),
     COMPAT_NO_LOCK_HINTS},  // 4
    {6, 0, 0, DxDriverVersion(5, 13, 1, 1240), DxDriverVersion(5, 13, 1, 1241),
     COMPAT_NO_LOCK_HINTS},                                                  // 5
    {6, 0, 0, 0, DxDriverVersion(6, 13, 10, 4072), COMPAT_RT_DEPTH_ALWAYS},  // 6
    {6, 41, 0, 0, kDriverAny, COMPAT_NO_DXT1_ALPHA},                         // 7
    {6, 42, 0, 0, kDriverAny, COMPAT_NO_DXT1_ALPHA},                         // 8
    {6, 43, 0, 0, kDriverAny, COMPAT_NO_DXT1_ALPHA},                         // 9
    {6, 43, 0, 0, kDriverAny, COMPAT_NO_BUMP_LUMINANCE},                     // 10
    {6, 41, 0, 0, kDriverAny, COMPAT_NO_CLIP_PLANES},                        // 11
    {6, 42, 0, 0, kDriverAny, COMPAT_NO_CLIP_PLANES},                        // 12
    {6, 43, 0, 0, kDriverAny, COMPAT_NO_CLIP_PLANES},                        // 13
    {6, 44, 0, 0, kDriverAny, COMPAT_NO_CLIP_PLANES},                        // 14
    {6, 0, 0, 0, kDriverAny, 0x1000000},                                     // 15
    {3, 13, 0, 0, kDriverAny, COMPAT_NO_ANISOTROPY},                         // 16
    {3, 14, 0, 0, kDriverAny, COMPAT_NO_ANISOTROPY},                         // 17
    {3, 15, 0, 0, kDriverAny, COMPAT_NO_ANISOTROPY},                         // 18
    {6, 46, 0, DxDriverVersion(4, 14, 10, 5664), DxDriverVersion(4, 14, 10, 5673),
     COMPAT_NO_HAZE},  // 19
    {6, 46, 0, DxDriverVersion(6, 14, 10, 5664), DxDriverVersion(6, 14, 10, 5673),
     COMPAT_NO_HAZE},  // 20
    {6, 47, 0, DxDriverVersion(4, 14, 10, 5664), DxDriverVersion(4, 14, 10, 5673),
     COMPAT_NO_HAZE},  // 21
    {6, 47, 0, DxDriverVersion(6, 14, 10, 5664), DxDriverVersion(6, 14, 10, 5673),
     COMPAT_NO_HAZE},  // 22
    {6, 48, 0, DxDriverVersion(4, 14, 10, 5664), DxDriverVersion(4, 14, 10, 5673),
     COMPAT_NO_HAZE},  // 23
    {6, 48, 0, DxDriverVersion(6, 14, 10, 5664), DxDriverVersion(6, 14, 10, 5673),
     COMPAT_NO_HAZE},                                 // 24
    {4, 0, 0, 0, kDriverAny, 0x80},                   // 25
    {6, 0, 2, 0, kDriverAny, COMPAT_SKIP_SETCURSOR},  // 26
    {6, 0, 3, 0, kDriverAny, COMPAT_SKIP_SETCURSOR},  // 27
    {3, 13, 0, DxDriverVersion(4, 14, 10, 6094), DxDriverVersion(4, 14, 10, 6497),
     COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING},  // 28
    {3, 13, 0, DxDriverVersion(6, 14, 10, 6094), DxDriverVersion(6, 14, 10, 6497),
     COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING},  // 29
    {3, 10, 0, DxDriverVersion(4, 14, 10, 6094), DxDriverVersion(4, 14, 10, 6497),
     COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING},  // 30
    {3, 10, 0, DxDriverVersion(6, 14, 10, 6094), DxDriverVersion(6, 14, 10, 6497),
     COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING},          // 31
    {4, 27, 0, 0, kDriverAny, COMPAT_NO_RENDER_TARGETS},  // 32
    {6, 39, 0, 0, kDriverAny, COMPAT_NO_RENDER_TARGETS},  // 33
    {6, 40, 0, 0, kDriverAny, COMPAT_NO_RENDER_TARGETS},  // 34
    {6, 0, 0, DxDriverVersion(4, 14, 10, 5664), DxDriverVersion(4, 14, 10, 5673),
     COMPAT_NO_MULTISAMPLE},  // 35
    {6, 0, 0, DxDriverVersion(6, 14, 10, 5664), DxDriverVersion(6, 14, 10, 5673),
     COMPAT_NO_MULTISAMPLE},                              // 36
    {3, 16, 0, 0, kDriverAny, COMPAT_SOFTWARE_SKINNING},  // 37
    {3, 17, 0, 0, kDriverAny, COMPAT_SOFTWARE_SKINNING},  // 38
    {3, 18, 0, 0, kDriverAny, COMPAT_SOFTWARE_SKINNING},  // 39
    {3, 19, 0, 0, kDriverAny, COMPAT_SOFTWARE_SKINNING},  // 40
    {4, 30, 0, 0, kDriverAny,
     COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING | COMPAT_SOFTWARE_VERTEX_SHADERS},  // 41
    {4, 31, 0, 0, kDriverAny,
     COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING | COMPAT_SOFTWARE_VERTEX_SHADERS},  // 42
    {4, 32, 0, 0, kDriverAny,
     COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING | COMPAT_SOFTWARE_VERTEX_SHADERS},  // 43
    {4, 26, 0, 0, kDriverAny, COMPAT_VIDMEM_16MB},                                 // 44
    {4, 27, 0, 0, kDriverAny, COMPAT_VIDMEM_16MB},                                 // 45
    {4, 28, 0, 0, kDriverAny, COMPAT_VIDMEM_16MB},                                 // 46
    {4, 29, 0, 0, kDriverAny, COMPAT_VIDMEM_16MB},                                 // 47
    {4, 30, 0, 0, kDriverAny, COMPAT_VIDMEM_64MB},                                 // 48
    {4, 31, 0, 0, kDriverAny, COMPAT_VIDMEM_64MB},                                 // 49
    {4, 32, 0, 0, kDriverAny, COMPAT_VIDMEM_64MB},                                 // 50
    {3, 0, 1, DxDriverVersion(4, 14, 1, 512), kDriverAny,
     COMPAT_NO_PIXEL_SHADERS | COMPAT_NO_VERTEX_SHADERS},  // 51
    {3, 0, 2, DxDriverVersion(4, 14, 1, 512), kDriverAny,
     COMPAT_NO_PIXEL_SHADERS | COMPAT_NO_VERTEX_SHADERS},  // 52
    {3, 0, 3, DxDriverVersion(4, 14, 1, 512), kDriverAny,
     COMPAT_NO_PIXEL_SHADERS | COMPAT_NO_VERTEX_SHADERS},                          // 53
    {0, 0, 1, 0, kDriverAny, COMPAT_NO_PIXEL_SHADERS | COMPAT_NO_VERTEX_SHADERS},  // 54
    {0, 0, 2, 0, kDriverAny, COMPAT_NO_PIXEL_SHADERS | COMPAT_NO_VERTEX_SHADERS},  // 55
    {0, 0, 3, 0, kDriverAny, COMPAT_NO_PIXEL_SHADERS | COMPAT_NO_VERTEX_SHADERS},  // 56
    {6, 0, 6, 0, kDriverAny, COMPAT_NO_RESET_COMMAND},                             // 57
    {3, 0, 0, DxDriverVersion(4, 14, 10, 0), DxDriverVersion(4, 14, 10, 9138),
     COMPAT_OLD_DRIVER},  // 58
    {3, 0, 0, DxDriverVersion(6, 14, 10, 0), DxDriverVersion(6, 14, 10, 6476),
     COMPAT_OLD_DRIVER},  // 59
    {6, 0, 0, DxDriverVersion(4, 14, 10, 0), DxDriverVersion(4, 14, 10, 6176),
     COMPAT_OLD_DRIVER},  // 60
    {6, 0, 0, DxDriverVersion(6, 14, 10, 0), DxDriverVersion(6, 14, 10, 6177),
     COMPAT_OLD_DRIVER},  // 61
};
static_assert(sizeof(kRules) / sizeof(kRules[0]) == 62);

// Device classes not listed keep hints 2 and 2; the last matching row counts.
constexpr DxHintRow kHints[] = {
    {13, 1, 0}, {14, 1, 0}, {15, 1, 0}, {16, 1, 1}, {17, 1, 1}, {19, 1, 1}, {20, 1, 1},
    {21, 1, 1}, {22, 1, 1}, {23, 1, 1}, {24, 1, 1}, {25, 2, 2}, {26, 0, 0}, {27, 0, 0},
    {28, 0, 0}, {29, 0, 0}, {30, 1, 1}, {31, 1, 1}, {32, 1, 1}, {38, 0, 0}, {39, 0, 0},
    {40, 0, 0}, {41, 0, 0}, {42, 0, 0}, {43, 1, 1}, {44, 1, 1}, {45, 0, 1}, {46, 1, 1},
    {47, 0, 1}, {48, 0, 1}, {49, 1, 1}, {50, 2, 2}, {51, 2, 2}, {52, 2, 2}};
static_assert(sizeof(kHints) / sizeof(kHints[0]) == 34);

constexpr DxVendorName kVendorNames[] = {
    {2, u"3dlabs"}, {3, u"ati"}, {4, u"intel"}, {5, u"matrox"}, {6, u"nvidia"}, {8, u"sis"},
};

u32 s_osVersion = 0x0106;

bool ClassMatches(u32 ruleClass, u32 adapterClass) {
  return ruleClass == 0 || ruleClass == adapterClass;
}

}  // namespace

DxCompatResult DxCompatLookup(u32 vendorId, u32 deviceId, u32 osVersion, u64 driverVersion) {
  DxCompatResult result = {};
  result.hint[0] = result.hint[1] = 2;
  for (const DxGpuRow& row : kGpuRows) {
    if (row.vendorId != vendorId)
      continue;
    result.vendorClass = row.vendorClass;
    if (deviceId >= row.firstDevice && deviceId <= row.lastDevice) {
      result.deviceClass = row.deviceClass;
      break;
    }
  }
  for (const DxOsRow& row : kOsRows) {
    if (row.version == (osVersion & 0xFFFF))
      result.osClass = row.osClass;
  }
  for (const DxCompatRule& rule : kRules) {
    if (ClassMatches(rule.vendorClass, result.vendorClass) &&
        ClassMatches(rule.deviceClass, result.deviceClass) &&
        ClassMatches(rule.osClass, result.osClass) && driverVersion >= rule.driverFrom &&
        driverVersion < rule.driverBelow) {
      result.flags |= rule.flags;
    }
  }
  result.flags |= COMPAT_NO_CLIP_PLANES;
  for (const DxHintRow& row : kHints) {
    if (row.deviceClass == result.deviceClass) {
      result.hint[0] = row.hint0;
      result.hint[1] = row.hint1;
    }
  }
  for (const DxVendorName& vendor : kVendorNames) {
    if (vendor.vendorClass != result.vendorClass)
      continue;
    for (u32 i = 0; i + 1 < DX_VENDOR_NAME_CHARS && vendor.name[i]; ++i)
      result.vendorName[i] = vendor.name[i];
  }
  return result;
}

void DxCompatApply(CGpuFactory* factory, DxAdapterInfo* adapter) {
  adapter->compatFlags = 0;
  adapter->perfHint[0] = adapter->perfHint[1] = 2;
  if (adapter->deviceType != GPU_DEVTYPE_HAL)
    return;
  ASSERTMSG(factory, "d3d");
  GpuAdapterIdentifier identifier = {};
  const GpuResult result = factory->GetAdapterIdentifier(adapter->ordinal, 0, &identifier);
  ASSERTMSG(result == GPU_OK, "!FAILED(result)");
  adapter->deviceId = identifier.deviceId;
  adapter->vendorId = identifier.vendorId;
  const DxCompatResult compat = DxCompatLookup(identifier.vendorId, identifier.deviceId,
                                               s_osVersion, identifier.driverVersion);
  adapter->compatFlags = compat.flags;
  adapter->perfHint[0] = compat.hint[0];
  adapter->perfHint[1] = compat.hint[1];
  std::memcpy(adapter->vendorName, compat.vendorName, sizeof(adapter->vendorName));
}

u32 DxCompatGetOsVersion() {
  return s_osVersion;
}

void DxCompatSetOsVersion(u32 osVersion) {
  s_osVersion = osVersion & 0xFFFF;
}
