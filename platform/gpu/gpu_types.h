// Numbers and records of the software graphics device: result codes, formats,
// pools, usages, lock flags, state numbers, vertex-format bits and the small
// records that cross the device's interface. The numbers are the ones the
// graphics back end writes, so they are fixed.
#pragma once

#include <cstdint>

using GpuResult = std::int32_t;

// ---------------------------------------------------------------- results
constexpr GpuResult GPU_OK = 0;
constexpr GpuResult GPU_ERR_DEVICELOST = static_cast<GpuResult>(0x88760868u);
constexpr GpuResult GPU_ERR_DEVICENOTRESET = static_cast<GpuResult>(0x88760869u);
constexpr GpuResult GPU_ERR_NOTAVAILABLE = static_cast<GpuResult>(0x8876086Au);
constexpr GpuResult GPU_ERR_NOTFOUND = static_cast<GpuResult>(0x88760866u);
constexpr GpuResult GPU_ERR_INVALIDCALL = static_cast<GpuResult>(0x8876086Cu);
constexpr GpuResult GPU_ERR_DRIVERINTERNALERROR = static_cast<GpuResult>(0x88760827u);
constexpr GpuResult GPU_ERR_OUTOFVIDEOMEMORY = static_cast<GpuResult>(0x8876017Cu);
constexpr GpuResult GPU_E_OUTOFMEMORY = static_cast<GpuResult>(0x8007000Eu);
constexpr GpuResult GPU_E_FAIL = static_cast<GpuResult>(0x80004005u);

inline bool GpuFailed(GpuResult r) {
  return r < 0;
}

// ---------------------------------------------------------------- formats
constexpr std::uint32_t GpuFourCC(char a, char b, char c, char d) {
  return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 |
         std::uint32_t(std::uint8_t(c)) << 16 | std::uint32_t(std::uint8_t(d)) << 24;
}
constexpr std::uint32_t GPU_FMT_UNKNOWN = 0;
constexpr std::uint32_t GPU_FMT_R8G8B8 = 20;
constexpr std::uint32_t GPU_FMT_A8R8G8B8 = 21;
constexpr std::uint32_t GPU_FMT_X8R8G8B8 = 22;
constexpr std::uint32_t GPU_FMT_R5G6B5 = 23;
constexpr std::uint32_t GPU_FMT_X1R5G5B5 = 24;
constexpr std::uint32_t GPU_FMT_A1R5G5B5 = 25;
constexpr std::uint32_t GPU_FMT_A4R4G4B4 = 26;
constexpr std::uint32_t GPU_FMT_A8 = 28;
constexpr std::uint32_t GPU_FMT_X4R4G4B4 = 30;
constexpr std::uint32_t GPU_FMT_L8 = 50;
constexpr std::uint32_t GPU_FMT_A8L8 = 51;
constexpr std::uint32_t GPU_FMT_A4L4 = 52;
constexpr std::uint32_t GPU_FMT_V8U8 = 60;
constexpr std::uint32_t GPU_FMT_D24S8 = 75;
constexpr std::uint32_t GPU_FMT_D16 = 80;
constexpr std::uint32_t GPU_FMT_INDEX16 = 101;
constexpr std::uint32_t GPU_FMT_INDEX32 = 102;
constexpr std::uint32_t GPU_FMT_R32F = 114;
constexpr std::uint32_t GPU_FMT_DXT1 = GpuFourCC('D', 'X', 'T', '1');
constexpr std::uint32_t GPU_FMT_DXT2 = GpuFourCC('D', 'X', 'T', '2');
constexpr std::uint32_t GPU_FMT_DXT3 = GpuFourCC('D', 'X', 'T', '3');
constexpr std::uint32_t GPU_FMT_DXT4 = GpuFourCC('D', 'X', 'T', '4');
constexpr std::uint32_t GPU_FMT_DXT5 = GpuFourCC('D', 'X', 'T', '5');

// ---------------------------------------------------------------- resources
enum GpuPool : std::uint32_t {
  GPU_POOL_DEFAULT = 0,
  GPU_POOL_MANAGED = 1,
  GPU_POOL_SYSTEMMEM = 2,
  GPU_POOL_SCRATCH = 3,
};

constexpr std::uint32_t GPU_USAGE_RENDERTARGET = 0x1;
constexpr std::uint32_t GPU_USAGE_DEPTHSTENCIL = 0x2;
constexpr std::uint32_t GPU_USAGE_WRITEONLY = 0x8;
constexpr std::uint32_t GPU_USAGE_SOFTWAREPROCESSING = 0x10;
constexpr std::uint32_t GPU_USAGE_DYNAMIC = 0x200;

constexpr std::uint32_t GPU_LOCK_READONLY = 0x10;
constexpr std::uint32_t GPU_LOCK_NOSYSLOCK = 0x800;
constexpr std::uint32_t GPU_LOCK_NOOVERWRITE = 0x1000;
constexpr std::uint32_t GPU_LOCK_DISCARD = 0x2000;
constexpr std::uint32_t GPU_LOCK_NO_DIRTY_UPDATE = 0x8000;

enum GpuResourceType : std::uint32_t {
  GPU_RTYPE_SURFACE = 1,
  GPU_RTYPE_TEXTURE = 3,
  GPU_RTYPE_CUBETEXTURE = 5,
  GPU_RTYPE_VERTEXBUFFER = 6,
  GPU_RTYPE_INDEXBUFFER = 7,
};

// Cube faces, in storage order.
enum GpuCubeFace : std::uint32_t {
  GPU_CUBE_POSITIVE_X = 0,
  GPU_CUBE_NEGATIVE_X = 1,
  GPU_CUBE_POSITIVE_Y = 2,
  GPU_CUBE_NEGATIVE_Y = 3,
  GPU_CUBE_POSITIVE_Z = 4,
  GPU_CUBE_NEGATIVE_Z = 5,
};

constexpr std::uint32_t GPU_TEXF_NONE = 0;
constexpr std::uint32_t GPU_TEXF_POINT = 1;
constexpr std::uint32_t GPU_TEXF_LINEAR = 2;
constexpr std::uint32_t GPU_TEXF_ANISOTROPIC = 3;

// ---------------------------------------------------------------- device creation
constexpr std::uint32_t GPU_DEVTYPE_HAL = 1;
constexpr std::uint32_t GPU_DEVTYPE_REF = 2;
constexpr std::uint32_t GPU_DEVTYPE_SW = 3;

constexpr std::uint32_t GPU_CREATE_PUREDEVICE = 0x10;
constexpr std::uint32_t GPU_CREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr std::uint32_t GPU_CREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr std::uint32_t GPU_CREATE_MIXED_VERTEXPROCESSING = 0x80;

constexpr std::uint32_t GPU_MULTISAMPLE_NONE = 0;
constexpr std::uint32_t GPU_MULTISAMPLE_NONMASKABLE = 1;

constexpr std::uint32_t GPU_SWAPEFFECT_DISCARD = 1;
constexpr std::uint32_t GPU_SWAPEFFECT_FLIP = 2;
constexpr std::uint32_t GPU_SWAPEFFECT_COPY = 3;

constexpr std::uint32_t GPU_PRESENTFLAG_LOCKABLE_BACKBUFFER = 0x1;
constexpr std::uint32_t GPU_PRESENT_INTERVAL_DEFAULT = 0;
constexpr std::uint32_t GPU_PRESENT_INTERVAL_ONE = 1;
constexpr std::uint32_t GPU_PRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

constexpr std::uint32_t GPU_BACKBUFFER_TYPE_MONO = 0;
constexpr std::uint32_t GPU_SGR_NO_CALIBRATION = 0;

// ---------------------------------------------------------------- caps bits
constexpr std::uint32_t GPU_DEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;
constexpr std::uint32_t GPU_DEVCAPS_HWRASTERIZATION = 0x80000;
constexpr std::uint32_t GPU_DEVCAPS_PUREDEVICE = 0x100000;
constexpr std::uint32_t GPU_CAPS2_FULLSCREENGAMMA = 0x20000;
constexpr std::uint32_t GPU_PTEXTURECAPS_PERSPECTIVE = 0x1;
constexpr std::uint32_t GPU_PTEXTURECAPS_POW2 = 0x2;
constexpr std::uint32_t GPU_PTEXTURECAPS_ALPHA = 0x4;
constexpr std::uint32_t GPU_PTEXTURECAPS_NONPOW2CONDITIONAL = 0x100;
constexpr std::uint32_t GPU_PTEXTURECAPS_PROJECTED = 0x400;
constexpr std::uint32_t GPU_PTEXTURECAPS_CUBEMAP = 0x800;
constexpr std::uint32_t GPU_PTEXTURECAPS_MIPMAP = 0x4000;
constexpr std::uint32_t GPU_PTEXTURECAPS_MIPCUBEMAP = 0x10000;
constexpr std::uint32_t GPU_PTEXTURECAPS_CUBEMAP_POW2 = 0x20000;
constexpr std::uint32_t GPU_PTFILTERCAPS_MINFPOINT = 0x100;
constexpr std::uint32_t GPU_PTFILTERCAPS_MINFLINEAR = 0x200;
constexpr std::uint32_t GPU_PTFILTERCAPS_MINFANISOTROPIC = 0x400;
constexpr std::uint32_t GPU_PTFILTERCAPS_MIPFPOINT = 0x10000;
constexpr std::uint32_t GPU_PTFILTERCAPS_MIPFLINEAR = 0x20000;
constexpr std::uint32_t GPU_PTFILTERCAPS_MAGFPOINT = 0x1000000;
constexpr std::uint32_t GPU_PTFILTERCAPS_MAGFLINEAR = 0x2000000;
constexpr std::uint32_t GPU_PMISCCAPS_COLORWRITEENABLE = 0x80;

constexpr std::uint32_t GPU_VS_VERSION_1_1 = 0xFFFE0101u;
constexpr std::uint32_t GPU_VS_VERSION_1_0 = 0xFFFE0100u;

// ---------------------------------------------------------------- clears
constexpr std::uint32_t GPU_CLEAR_TARGET = 0x1;
constexpr std::uint32_t GPU_CLEAR_ZBUFFER = 0x2;
constexpr std::uint32_t GPU_CLEAR_STENCIL = 0x4;

// ---------------------------------------------------------------- primitives
enum GpuPrimitiveType : std::uint32_t {
  GPU_PT_POINTLIST = 1,
  GPU_PT_LINELIST = 2,
  GPU_PT_LINESTRIP = 3,
  GPU_PT_TRIANGLELIST = 4,
  GPU_PT_TRIANGLESTRIP = 5,
  GPU_PT_TRIANGLEFAN = 6,
};

// ---------------------------------------------------------------- render states
constexpr std::uint32_t GPU_RS_COUNT = 256;
constexpr std::uint32_t GPU_RS_ZENABLE = 7;
constexpr std::uint32_t GPU_RS_FILLMODE = 8;
constexpr std::uint32_t GPU_RS_SHADEMODE = 9;
constexpr std::uint32_t GPU_RS_ZWRITEENABLE = 14;
constexpr std::uint32_t GPU_RS_ALPHATESTENABLE = 15;
constexpr std::uint32_t GPU_RS_LASTPIXEL = 16;
constexpr std::uint32_t GPU_RS_SRCBLEND = 19;
constexpr std::uint32_t GPU_RS_DESTBLEND = 20;
constexpr std::uint32_t GPU_RS_CULLMODE = 22;
constexpr std::uint32_t GPU_RS_ZFUNC = 23;
constexpr std::uint32_t GPU_RS_ALPHAREF = 24;
constexpr std::uint32_t GPU_RS_ALPHAFUNC = 25;
constexpr std::uint32_t GPU_RS_DITHERENABLE = 26;
constexpr std::uint32_t GPU_RS_ALPHABLENDENABLE = 27;
constexpr std::uint32_t GPU_RS_FOGENABLE = 28;
constexpr std::uint32_t GPU_RS_SPECULARENABLE = 29;
constexpr std::uint32_t GPU_RS_FOGCOLOR = 34;
constexpr std::uint32_t GPU_RS_FOGTABLEMODE = 35;
constexpr std::uint32_t GPU_RS_FOGSTART = 36;
constexpr std::uint32_t GPU_RS_FOGEND = 37;
constexpr std::uint32_t GPU_RS_FOGDENSITY = 38;
constexpr std::uint32_t GPU_RS_STENCILENABLE = 52;
constexpr std::uint32_t GPU_RS_STENCILFAIL = 53;
constexpr std::uint32_t GPU_RS_STENCILZFAIL = 54;
constexpr std::uint32_t GPU_RS_STENCILPASS = 55;
constexpr std::uint32_t GPU_RS_STENCILFUNC = 56;
constexpr std::uint32_t GPU_RS_STENCILREF = 57;
constexpr std::uint32_t GPU_RS_STENCILMASK = 58;
constexpr std::uint32_t GPU_RS_STENCILWRITEMASK = 59;
constexpr std::uint32_t GPU_RS_TEXTUREFACTOR = 60;
constexpr std::uint32_t GPU_RS_LIGHTING = 137;
constexpr std::uint32_t GPU_RS_AMBIENT = 139;
constexpr std::uint32_t GPU_RS_LOCALVIEWER = 142;
constexpr std::uint32_t GPU_RS_NORMALIZENORMALS = 143;
constexpr std::uint32_t GPU_RS_CLIPPLANEENABLE = 152;
constexpr std::uint32_t GPU_RS_MULTISAMPLEANTIALIAS = 161;
constexpr std::uint32_t GPU_RS_COLORWRITEENABLE = 168;
constexpr std::uint32_t GPU_RS_BLENDOP = 171;
constexpr std::uint32_t GPU_RS_DEPTHBIAS = 195;

// Values of the render states above.
constexpr std::uint32_t GPU_FILL_POINT = 1;
constexpr std::uint32_t GPU_FILL_WIREFRAME = 2;
constexpr std::uint32_t GPU_FILL_SOLID = 3;
constexpr std::uint32_t GPU_SHADE_FLAT = 1;
constexpr std::uint32_t GPU_SHADE_GOURAUD = 2;
constexpr std::uint32_t GPU_CULL_NONE = 1;
constexpr std::uint32_t GPU_CULL_CW = 2;
constexpr std::uint32_t GPU_CULL_CCW = 3;
constexpr std::uint32_t GPU_CMP_NEVER = 1;
constexpr std::uint32_t GPU_CMP_LESS = 2;
constexpr std::uint32_t GPU_CMP_EQUAL = 3;
constexpr std::uint32_t GPU_CMP_LESSEQUAL = 4;
constexpr std::uint32_t GPU_CMP_GREATER = 5;
constexpr std::uint32_t GPU_CMP_NOTEQUAL = 6;
constexpr std::uint32_t GPU_CMP_GREATEREQUAL = 7;
constexpr std::uint32_t GPU_CMP_ALWAYS = 8;
constexpr std::uint32_t GPU_STENCILOP_KEEP = 1;
constexpr std::uint32_t GPU_STENCILOP_ZERO = 2;
constexpr std::uint32_t GPU_STENCILOP_REPLACE = 3;
constexpr std::uint32_t GPU_STENCILOP_INCRSAT = 4;
constexpr std::uint32_t GPU_STENCILOP_DECRSAT = 5;
constexpr std::uint32_t GPU_STENCILOP_INVERT = 6;
constexpr std::uint32_t GPU_STENCILOP_INCR = 7;
constexpr std::uint32_t GPU_STENCILOP_DECR = 8;
constexpr std::uint32_t GPU_BLEND_ZERO = 1;
constexpr std::uint32_t GPU_BLEND_ONE = 2;
constexpr std::uint32_t GPU_BLEND_SRCCOLOR = 3;
constexpr std::uint32_t GPU_BLEND_INVSRCCOLOR = 4;
constexpr std::uint32_t GPU_BLEND_SRCALPHA = 5;
constexpr std::uint32_t GPU_BLEND_INVSRCALPHA = 6;
constexpr std::uint32_t GPU_BLEND_DESTALPHA = 7;
constexpr std::uint32_t GPU_BLEND_INVDESTALPHA = 8;
constexpr std::uint32_t GPU_BLEND_DESTCOLOR = 9;
constexpr std::uint32_t GPU_BLEND_INVDESTCOLOR = 10;
constexpr std::uint32_t GPU_BLEND_SRCALPHASAT = 11;
constexpr std::uint32_t GPU_BLENDOP_ADD = 1;

// ---------------------------------------------------------------- sampler states
constexpr std::uint32_t GPU_SAMPLERS = 16;
constexpr std::uint32_t GPU_SAMP_COUNT = 32;
constexpr std::uint32_t GPU_SAMP_ADDRESSU = 1;
constexpr std::uint32_t GPU_SAMP_ADDRESSV = 2;
constexpr std::uint32_t GPU_SAMP_ADDRESSW = 3;
constexpr std::uint32_t GPU_SAMP_BORDERCOLOR = 4;
constexpr std::uint32_t GPU_SAMP_MAGFILTER = 5;
constexpr std::uint32_t GPU_SAMP_MINFILTER = 6;
constexpr std::uint32_t GPU_SAMP_MIPFILTER = 7;
constexpr std::uint32_t GPU_SAMP_MIPMAPLODBIAS = 8;
constexpr std::uint32_t GPU_SAMP_MAXMIPLEVEL = 9;
constexpr std::uint32_t GPU_SAMP_MAXANISOTROPY = 10;
constexpr std::uint32_t GPU_TADDRESS_WRAP = 1;
constexpr std::uint32_t GPU_TADDRESS_MIRROR = 2;
constexpr std::uint32_t GPU_TADDRESS_CLAMP = 3;
constexpr std::uint32_t GPU_TADDRESS_BORDER = 4;

// ---------------------------------------------------------------- texture-stage states
constexpr std::uint32_t GPU_STAGES = 8;
constexpr std::uint32_t GPU_TSS_COUNT = 33;
constexpr std::uint32_t GPU_TSS_COLOROP = 1;
constexpr std::uint32_t GPU_TSS_COLORARG1 = 2;
constexpr std::uint32_t GPU_TSS_COLORARG2 = 3;
constexpr std::uint32_t GPU_TSS_ALPHAOP = 4;
constexpr std::uint32_t GPU_TSS_ALPHAARG1 = 5;
constexpr std::uint32_t GPU_TSS_ALPHAARG2 = 6;
constexpr std::uint32_t GPU_TSS_BUMPENVMAT00 = 7;
constexpr std::uint32_t GPU_TSS_BUMPENVMAT01 = 8;
constexpr std::uint32_t GPU_TSS_BUMPENVMAT10 = 9;
constexpr std::uint32_t GPU_TSS_BUMPENVMAT11 = 10;
constexpr std::uint32_t GPU_TSS_TEXCOORDINDEX = 11;
constexpr std::uint32_t GPU_TSS_BUMPENVLSCALE = 22;
constexpr std::uint32_t GPU_TSS_BUMPENVLOFFSET = 23;
constexpr std::uint32_t GPU_TSS_TEXTURETRANSFORMFLAGS = 24;
constexpr std::uint32_t GPU_TSS_COLORARG0 = 26;
constexpr std::uint32_t GPU_TSS_ALPHAARG0 = 27;
constexpr std::uint32_t GPU_TSS_RESULTARG = 28;
constexpr std::uint32_t GPU_TSS_CONSTANT = 32;

constexpr std::uint32_t GPU_TOP_DISABLE = 1;
constexpr std::uint32_t GPU_TOP_SELECTARG1 = 2;
constexpr std::uint32_t GPU_TOP_SELECTARG2 = 3;
constexpr std::uint32_t GPU_TOP_MODULATE = 4;
constexpr std::uint32_t GPU_TOP_MODULATE2X = 5;
constexpr std::uint32_t GPU_TOP_ADD = 7;
constexpr std::uint32_t GPU_TOP_ADDSMOOTH = 11;
constexpr std::uint32_t GPU_TOP_BLENDTEXTUREALPHA = 13;
constexpr std::uint32_t GPU_TOP_BLENDTEXTUREALPHAPM = 15;
constexpr std::uint32_t GPU_TOP_BLENDCURRENTALPHA = 16;
constexpr std::uint32_t GPU_TOP_MODULATEALPHA_ADDCOLOR = 18;
constexpr std::uint32_t GPU_TOP_BUMPENVMAP = 22;

constexpr std::uint32_t GPU_TA_DIFFUSE = 0;
constexpr std::uint32_t GPU_TA_CURRENT = 1;
constexpr std::uint32_t GPU_TA_TEXTURE = 2;
constexpr std::uint32_t GPU_TA_TFACTOR = 3;
constexpr std::uint32_t GPU_TA_SPECULAR = 4;
constexpr std::uint32_t GPU_TA_COMPLEMENT = 0x10;

constexpr std::uint32_t GPU_TTFF_DISABLE = 0;
constexpr std::uint32_t GPU_TTFF_PROJECTED = 0x100;

// ---------------------------------------------------------------- vertex formats
constexpr std::uint32_t GPU_FVF_POSITION_MASK = 0x400E;
constexpr std::uint32_t GPU_FVF_XYZ = 0x2;
constexpr std::uint32_t GPU_FVF_XYZRHW = 0x4;
constexpr std::uint32_t GPU_FVF_XYZB1 = 0x6;
constexpr std::uint32_t GPU_FVF_XYZB2 = 0x8;
constexpr std::uint32_t GPU_FVF_XYZB3 = 0xA;
constexpr std::uint32_t GPU_FVF_XYZB4 = 0xC;
constexpr std::uint32_t GPU_FVF_XYZB5 = 0xE;
constexpr std::uint32_t GPU_FVF_XYZW = 0x4002;
constexpr std::uint32_t GPU_FVF_NORMAL = 0x10;
constexpr std::uint32_t GPU_FVF_PSIZE = 0x20;
constexpr std::uint32_t GPU_FVF_DIFFUSE = 0x40;
constexpr std::uint32_t GPU_FVF_SPECULAR = 0x80;
constexpr std::uint32_t GPU_FVF_TEXCOUNT_MASK = 0xF00;
constexpr std::uint32_t GPU_FVF_TEXCOUNT_SHIFT = 8;
constexpr std::uint32_t GPU_FVF_LASTBETA_UBYTE4 = 0x1000;
constexpr std::uint32_t GPU_FVF_LASTBETA_D3DCOLOR = 0x8000;
// Per texture set i, bits 16 + 2i: 0 two floats, 1 three, 2 four, 3 one.
constexpr std::uint32_t GpuFvfTexCoordSizeBits(std::uint32_t set, std::uint32_t code) {
  return code << (16 + set * 2);
}

enum GpuDeclType : std::uint8_t {
  GPU_DECLTYPE_FLOAT1 = 0,
  GPU_DECLTYPE_FLOAT2 = 1,
  GPU_DECLTYPE_FLOAT3 = 2,
  GPU_DECLTYPE_FLOAT4 = 3,
  GPU_DECLTYPE_D3DCOLOR = 4,
  GPU_DECLTYPE_UBYTE4 = 5,
  GPU_DECLTYPE_SHORT2 = 6,
  GPU_DECLTYPE_SHORT4 = 7,
  GPU_DECLTYPE_UBYTE4N = 8,
  GPU_DECLTYPE_SHORT2N = 9,
  GPU_DECLTYPE_SHORT4N = 10,
  GPU_DECLTYPE_USHORT2N = 11,
  GPU_DECLTYPE_USHORT4N = 12,
  GPU_DECLTYPE_FLOAT16_2 = 15,
  GPU_DECLTYPE_FLOAT16_4 = 16,
  GPU_DECLTYPE_UNUSED = 17,
};

enum GpuDeclUsage : std::uint8_t {
  GPU_DECLUSAGE_POSITION = 0,
  GPU_DECLUSAGE_BLENDWEIGHT = 1,
  GPU_DECLUSAGE_BLENDINDICES = 2,
  GPU_DECLUSAGE_NORMAL = 3,
  GPU_DECLUSAGE_PSIZE = 4,
  GPU_DECLUSAGE_TEXCOORD = 5,
  GPU_DECLUSAGE_TANGENT = 6,
  GPU_DECLUSAGE_BINORMAL = 7,
  GPU_DECLUSAGE_TESSFACTOR = 8,
  GPU_DECLUSAGE_POSITIONT = 9,
  GPU_DECLUSAGE_COLOR = 10,
  GPU_DECLUSAGE_FOG = 11,
  GPU_DECLUSAGE_DEPTH = 12,
  GPU_DECLUSAGE_SAMPLE = 13,
};
constexpr std::uint8_t GPU_DECLMETHOD_DEFAULT = 0;

// One element of a vertex declaration. The list ends with GPU_DECL_END.
struct GpuVertexElement {
  std::uint16_t stream;
  std::uint16_t offset;
  std::uint8_t type;
  std::uint8_t method;
  std::uint8_t usage;
  std::uint8_t usageIndex;
};
constexpr GpuVertexElement GPU_DECL_END = {0xFF, 0, GPU_DECLTYPE_UNUSED, 0, 0, 0};
constexpr std::uint32_t GPU_MAX_STREAMS = 16;

// ---------------------------------------------------------------- records
struct GpuRect {
  std::int32_t left, top, right, bottom;
};

struct GpuLockedRect {
  std::int32_t pitch;
  void* bits;
};

struct GpuSurfaceDesc {
  std::uint32_t format;
  std::uint32_t type;  // GpuResourceType
  std::uint32_t usage;
  std::uint32_t pool;
  std::uint32_t multiSampleType;
  std::uint32_t multiSampleQuality;
  std::uint32_t width;
  std::uint32_t height;
};

struct GpuBufferDesc {
  std::uint32_t format;  // index format for index buffers, GPU_FMT_UNKNOWN for vertex buffers
  std::uint32_t type;
  std::uint32_t usage;
  std::uint32_t pool;
  std::uint32_t size;
  std::uint32_t fvf;
};

struct GpuViewport {
  std::uint32_t x, y, width, height;
  float minZ, maxZ;
};

struct GpuDisplayMode {
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t refreshRate;
  std::uint32_t format;
};

struct GpuGammaRamp {
  std::uint16_t red[256];
  std::uint16_t green[256];
  std::uint16_t blue[256];
};

struct GpuMaterial {
  float diffuse[4], ambient[4], specular[4], emissive[4];
  float power;
};

struct GpuAdapterIdentifier {
  char driver[512];
  char description[512];
  char deviceName[32];
  std::uint64_t driverVersion;
  std::uint32_t vendorId;
  std::uint32_t deviceId;
  std::uint32_t subSysId;
  std::uint32_t revision;
  std::uint8_t deviceIdentifier[16];
  std::uint32_t whqlLevel;
};

struct GpuCaps {
  std::uint32_t deviceType;
  std::uint32_t adapterOrdinal;
  std::uint32_t caps, caps2, caps3;
  std::uint32_t presentationIntervals;
  std::uint32_t devCaps;
  std::uint32_t primitiveMiscCaps;
  std::uint32_t rasterCaps;
  std::uint32_t zCmpCaps, srcBlendCaps, destBlendCaps, alphaCmpCaps, shadeCaps;
  std::uint32_t textureCaps, textureFilterCaps, cubeTextureFilterCaps, textureAddressCaps;
  std::uint32_t maxTextureWidth, maxTextureHeight;
  std::uint32_t maxAnisotropy;
  std::uint32_t stencilCaps, fvfCaps, textureOpCaps;
  std::uint32_t maxTextureBlendStages, maxSimultaneousTextures;
  std::uint32_t vertexProcessingCaps;
  std::uint32_t maxUserClipPlanes;
  std::uint32_t maxPrimitiveCount, maxVertexIndex, maxStreams, maxStreamStride;
  std::uint32_t vertexShaderVersion, maxVertexShaderConst;
  std::uint32_t pixelShaderVersion;
  float pixelShader1xMaxValue;  // range of ps_1_x registers
  std::uint32_t declTypes;
};

class IGpuPresentTarget;

// Presentation parameters of device creation and reset. `target` takes the
// place of a device window: where presented frames go.
struct GpuPresentParams {
  std::uint32_t backBufferWidth;
  std::uint32_t backBufferHeight;
  std::uint32_t backBufferFormat;
  std::uint32_t backBufferCount;
  std::uint32_t multiSampleType;
  std::uint32_t multiSampleQuality;
  std::uint32_t swapEffect;
  IGpuPresentTarget* target;
  std::uint32_t windowed;
  std::uint32_t enableAutoDepthStencil;
  std::uint32_t autoDepthStencilFormat;
  std::uint32_t flags;
  std::uint32_t fullScreenRefreshRate;
  std::uint32_t presentationInterval;
};
