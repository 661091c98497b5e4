// Pixel programs: the validator that turns a ps_1_1 .. ps_1_4 or ps_2_0
// token stream into a checked program, and the interpreter that runs it on
// one fragment.
//
// Token streams may come from game data, so the validator checks every token
// before anything runs: register files and numbers per version, the
// instructions and modifiers each version has, the order rules of texture
// instructions, co-issue pairs, reads of registers nothing has written and
// the instruction-slot limits. A program that passes cannot make the
// interpreter read or write outside its register file.
//
// The interpreter works on one fragment at a time; texture reads go through
// a `GpuPsSampling` the caller supplies (the rasteriser's samplers), so the
// program never sees a texture object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Token-stream encoding (shared with vertex programs).
constexpr std::uint32_t GPU_PSTOK_END = 0x0000FFFF;
constexpr std::uint32_t GPU_PSTOK_COMMENT = 0x0000FFFE;
constexpr std::uint32_t GPU_PSTOK_PHASE = 0x0000FFFD;
constexpr std::uint32_t GPU_PSTOK_COISSUE = 0x40000000;
constexpr std::uint32_t GPU_PSTOK_TEXLD_PROJECT = 0x00010000;
constexpr std::uint32_t GPU_PSTOK_TEXLD_BIAS = 0x00020000;

constexpr std::uint32_t GPU_PS_VERSION_1_1 = 0xFFFF0101;
constexpr std::uint32_t GPU_PS_VERSION_1_2 = 0xFFFF0102;
constexpr std::uint32_t GPU_PS_VERSION_1_3 = 0xFFFF0103;
constexpr std::uint32_t GPU_PS_VERSION_1_4 = 0xFFFF0104;
constexpr std::uint32_t GPU_PS_VERSION_2_0 = 0xFFFF0200;
constexpr std::uint32_t GPU_PS_MAX_TOKENS = 65536;

// Opcodes pixel programs use.
enum GpuPsOpcode : std::uint16_t {
  GPU_PSOP_NOP = 0,
  GPU_PSOP_MOV = 1,
  GPU_PSOP_ADD = 2,
  GPU_PSOP_SUB = 3,
  GPU_PSOP_MAD = 4,
  GPU_PSOP_MUL = 5,
  GPU_PSOP_RCP = 6,
  GPU_PSOP_RSQ = 7,
  GPU_PSOP_DP3 = 8,
  GPU_PSOP_DP4 = 9,
  GPU_PSOP_MIN = 10,
  GPU_PSOP_MAX = 11,
  GPU_PSOP_EXP = 14,
  GPU_PSOP_LOG = 15,
  GPU_PSOP_LRP = 18,
  GPU_PSOP_FRC = 19,
  GPU_PSOP_M4X4 = 20,
  GPU_PSOP_M4X3 = 21,
  GPU_PSOP_M3X4 = 22,
  GPU_PSOP_M3X3 = 23,
  GPU_PSOP_M3X2 = 24,
  GPU_PSOP_DCL = 31,
  GPU_PSOP_POW = 32,
  GPU_PSOP_CRS = 33,
  GPU_PSOP_ABS = 35,
  GPU_PSOP_NRM = 36,
  GPU_PSOP_SINCOS = 37,
  GPU_PSOP_TEXCOORD = 64,  // texcrd in ps_1_4
  GPU_PSOP_TEXKILL = 65,
  GPU_PSOP_TEX = 66,  // texld in ps_1_4 and ps_2_0
  GPU_PSOP_TEXBEM = 67,
  GPU_PSOP_TEXBEML = 68,
  GPU_PSOP_TEXREG2AR = 69,
  GPU_PSOP_TEXREG2GB = 70,
  GPU_PSOP_TEXM3X2PAD = 71,
  GPU_PSOP_TEXM3X2TEX = 72,
  GPU_PSOP_TEXM3X3PAD = 73,
  GPU_PSOP_TEXM3X3TEX = 74,
  GPU_PSOP_TEXM3X3SPEC = 76,
  GPU_PSOP_TEXM3X3VSPEC = 77,
  GPU_PSOP_CND = 80,
  GPU_PSOP_DEF = 81,
  GPU_PSOP_TEXREG2RGB = 82,
  GPU_PSOP_TEXDP3TEX = 83,
  GPU_PSOP_TEXM3X2DEPTH = 84,
  GPU_PSOP_TEXDP3 = 85,
  GPU_PSOP_TEXM3X3 = 86,
  GPU_PSOP_TEXDEPTH = 87,
  GPU_PSOP_CMP = 88,
  GPU_PSOP_BEM = 89,
  GPU_PSOP_DP2ADD = 90,
  GPU_PSOP_PHASE = 0xFFFD,
};

// Register types of parameter tokens (bits 28-30, with bits 11-12 above them).
enum GpuPsRegType : std::uint8_t {
  GPU_PSREG_TEMP = 0,
  GPU_PSREG_INPUT = 1,
  GPU_PSREG_CONST = 2,
  GPU_PSREG_TEXTURE = 3,
  GPU_PSREG_COLOROUT = 8,
  GPU_PSREG_DEPTHOUT = 9,
  GPU_PSREG_SAMPLER = 10,
};

// Source modifiers (bits 24-27 of a source token).
enum GpuPsSrcMod : std::uint8_t {
  GPU_PSMOD_NONE = 0,
  GPU_PSMOD_NEG = 1,
  GPU_PSMOD_BIAS = 2,
  GPU_PSMOD_BIASNEG = 3,
  GPU_PSMOD_BX2 = 4,
  GPU_PSMOD_BX2NEG = 5,
  GPU_PSMOD_COMP = 6,
  GPU_PSMOD_X2 = 7,
  GPU_PSMOD_X2NEG = 8,
  GPU_PSMOD_DZ = 9,
  GPU_PSMOD_DW = 10,
};

// Result modifiers (bits 20-23 of a destination token) and shifts (24-27).
constexpr std::uint32_t GPU_PSDST_SATURATE = 1;
constexpr std::uint32_t GPU_PSDST_PARTIAL = 2;
constexpr std::uint32_t GPU_PSDST_CENTROID = 4;

// Sampler types of a ps_2_0 sampler declaration (bits 27-30).
constexpr std::uint32_t GPU_PS_SAMPLER_2D = 2;
constexpr std::uint32_t GPU_PS_SAMPLER_CUBE = 3;
constexpr std::uint32_t GPU_PS_SAMPLER_VOLUME = 4;

// Why a stream was rejected.
enum GpuPsError : std::uint32_t {
  GPU_PS_OK = 0,
  GPU_PS_ERR_TOKEN_COUNT,     // empty, no end token within the stream, or too long
  GPU_PS_ERR_VERSION,         // not ps_1_1 .. ps_1_4 or ps_2_0
  GPU_PS_ERR_OPCODE,          // an opcode the version has not got
  GPU_PS_ERR_INSTRUCTION,     // reserved instruction bits or a wrong length
  GPU_PS_ERR_TRUNCATED,       // an instruction or comment runs past the end of the stream
  GPU_PS_ERR_PARAMETER,       // a parameter token without its marker bit or with reserved bits
  GPU_PS_ERR_REGISTER_TYPE,   // a register type not allowed in that position
  GPU_PS_ERR_REGISTER_RANGE,  // a register number beyond its file
  GPU_PS_ERR_MODIFIER,        // a source modifier, swizzle, shift or result modifier not allowed
  GPU_PS_ERR_WRITE_MASK,      // an empty or disallowed write mask
  GPU_PS_ERR_DECLARATION,     // a bad or repeated dcl, or one after the first instruction
  GPU_PS_ERR_UNWRITTEN_READ,  // a register read before anything wrote or declared it
  GPU_PS_ERR_ORDER,           // texture instructions out of their place or order
  GPU_PS_ERR_COISSUE,         // a co-issued instruction that does not pair with its partner
  GPU_PS_ERR_SLOTS,           // more instructions than the version allows
  GPU_PS_ERR_NO_OUTPUT,       // the colour output is never written
  GPU_PS_ERR_CONSTANT_READS,  // more constant registers in one instruction than allowed
};
const char* GpuPsErrorName(GpuPsError error);

// Register files of the interpreter. Texture-coordinate inputs are kept
// apart from the t registers of ps_1_1..1_3, which instructions write.
enum GpuPsFile : std::uint8_t {
  GPU_PSF_TEMP,     // r0..r11
  GPU_PSF_TEXTURE,  // t0..t7: the texture registers (1.1-1.3) or coordinates (1.4, 2.0)
  GPU_PSF_COLOR,    // v0, v1
  GPU_PSF_CONST,    // c0..c31
  GPU_PSF_SAMPLER,  // s0..s15
  GPU_PSF_OUTCOLOR,
  GPU_PSF_OUTDEPTH,
};

struct GpuPsOperand {
  std::uint8_t file = 0;     // GpuPsFile
  std::uint8_t index = 0;
  std::uint8_t swizzle = 0;  // source: 2 bits per component; destination: write mask
  std::uint8_t modifier = 0;  // source: GpuPsSrcMod; destination: GPU_PSDST_* bits
  std::int8_t shift = 0;      // destination: -3..3 (d8 .. x8)
};

struct GpuPsInstruction {
  std::uint16_t opcode;
  std::uint8_t sourceCount;
  std::uint8_t variant;  // texld: 0 plain, 1 projected, 2 biased
  bool coissue;          // runs side by side with the instruction before it
  GpuPsOperand dst;
  GpuPsOperand src[3];
};

struct GpuPsConstDef {
  std::uint32_t reg;
  float value[4];
};

constexpr std::uint32_t GPU_PS_TEMPS = 12;
constexpr std::uint32_t GPU_PS_TEXCOORDS = 8;
constexpr std::uint32_t GPU_PS_CONSTS = 32;
constexpr std::uint32_t GPU_PS_SAMPLERS = 16;

// A validated program.
struct GpuPsProgram {
  std::uint32_t version = 0;
  std::uint32_t tokenCount = 0;  // tokens up to and including the end token
  std::vector<GpuPsInstruction> code;
  std::vector<GpuPsConstDef> defs;
  std::uint32_t texcoordMask = 0;  // coordinate sets the program reads
  std::uint32_t samplerMask = 0;   // samplers the program reads
  std::uint8_t samplerType[GPU_PS_SAMPLERS] = {};  // GPU_PS_SAMPLER_* per sampler read
  bool readsSpecular = false;
  bool writesDepth = false;
  bool kills = false;
  std::uint32_t arithmeticSlots = 0;
  std::uint32_t textureSlots = 0;
  bool IsVersion1() const { return version < GPU_PS_VERSION_2_0; }
};

// Validates a token stream of `count` tokens (the stream ends at its end
// token; tokens after it are ignored). On failure returns the reason and
// writes a short description with the token offset into `detail` when given.
GpuPsError GpuPsValidate(const std::uint32_t* tokens, std::size_t count, GpuPsProgram* program,
                         std::string* detail);

// Texture reads of a running program. `coord` is (u, v, w, q); `ddx` and
// `ddy` are the coordinates' screen-space derivatives, or null for reads
// whose coordinates were computed in the program (they read the most
// detailed level the sampler allows). The result is (r, g, b, a).
struct GpuPsSampling {
  void* user;
  void (*sample)(void* user, std::uint32_t sampler, const float coord[4], const float* ddx,
                 const float* ddy, float out[4]);
  // Per stage: BUMPENVMAT00, 01, 10, 11, BUMPENVLSCALE, BUMPENVLOFFSET.
  float bump[GPU_PS_TEXCOORDS][6];
  // Stages whose coordinates ps_1_1..1_3 `tex` divides by q.
  std::uint32_t projectedMask;
};

// The values of one fragment.
struct GpuPsFragment {
  float color[2][4];  // diffuse, specular
  float texcoord[GPU_PS_TEXCOORDS][4];
  float ddx[GPU_PS_TEXCOORDS][4];
  float ddy[GPU_PS_TEXCOORDS][4];
  float depth;  // in: the interpolated depth; out: the program's when it writes one
};

// Constants as a run reads them: the device's registers with the program's
// def values on top; ps_1_x programs read them clamped to -1..1.
void GpuPsPrepareConstants(const GpuPsProgram& program, const float (*device)[4],
                           float (*out)[4]);

// Largest magnitude ps_1_x registers hold; results are clamped to it.
constexpr float GPU_PS1_MAX_VALUE = 8.0f;

// Whether an opcode is a texture instruction (ps_1_x keep the range of their
// results; they run apart from the arithmetic). Internal to each file that
// uses it, so that the copy compiled for AVX2 never stands in for another.
static inline bool GpuPsIsTextureOp(std::uint32_t op) {
  return op >= GPU_PSOP_TEXCOORD && op <= GPU_PSOP_TEXDEPTH && op != GPU_PSOP_CND &&
         op != GPU_PSOP_DEF;
}

// Runs the program on one fragment. Returns false when the fragment is
// killed; otherwise `colour` holds the output colour (unclamped) and
// `fragment->depth` the depth.
bool GpuPsRun(const GpuPsProgram& program, const float (*constants)[4],
              const GpuPsSampling& sampling, GpuPsFragment* fragment, float colour[4]);
