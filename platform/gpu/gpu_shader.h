// Vertex programs: the validator that turns a vs_1_1 token stream into a
// checked program, and the interpreter that runs it on vertices.
//
// Token streams may come from game data, so the validator checks every
// token: nothing a stream says can make the interpreter read or write outside
// its register file. Relative constant reads that fall outside the constant
// registers at run time read (0, 0, 0, 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Limits of the vertex-program model.
constexpr std::uint32_t GPU_VS_TEMPS = 12;
constexpr std::uint32_t GPU_VS_INPUTS = 16;
constexpr std::uint32_t GPU_VS_MAX_CONSTS = 256;
constexpr std::uint32_t GPU_VS_MAX_SLOTS = 128;
constexpr std::uint32_t GPU_VS_TEXCOORDS = 8;
constexpr std::uint32_t GPU_VS_MAX_TOKENS = 65536;

// Token-stream encoding.
constexpr std::uint32_t GPU_VSTOK_END = 0x0000FFFF;
constexpr std::uint32_t GPU_VSTOK_COMMENT = 0x0000FFFE;
constexpr std::uint32_t GPU_VSOP_NOP = 0;
constexpr std::uint32_t GPU_VSOP_MOV = 1;
constexpr std::uint32_t GPU_VSOP_ADD = 2;
constexpr std::uint32_t GPU_VSOP_SUB = 3;
constexpr std::uint32_t GPU_VSOP_MAD = 4;
constexpr std::uint32_t GPU_VSOP_MUL = 5;
constexpr std::uint32_t GPU_VSOP_RCP = 6;
constexpr std::uint32_t GPU_VSOP_RSQ = 7;
constexpr std::uint32_t GPU_VSOP_DP3 = 8;
constexpr std::uint32_t GPU_VSOP_DP4 = 9;
constexpr std::uint32_t GPU_VSOP_MIN = 10;
constexpr std::uint32_t GPU_VSOP_MAX = 11;
constexpr std::uint32_t GPU_VSOP_SLT = 12;
constexpr std::uint32_t GPU_VSOP_SGE = 13;
constexpr std::uint32_t GPU_VSOP_EXP = 14;
constexpr std::uint32_t GPU_VSOP_LOG = 15;
constexpr std::uint32_t GPU_VSOP_LIT = 16;
constexpr std::uint32_t GPU_VSOP_DST = 17;
constexpr std::uint32_t GPU_VSOP_FRC = 19;
constexpr std::uint32_t GPU_VSOP_M4X4 = 20;
constexpr std::uint32_t GPU_VSOP_M4X3 = 21;
constexpr std::uint32_t GPU_VSOP_M3X4 = 22;
constexpr std::uint32_t GPU_VSOP_M3X3 = 23;
constexpr std::uint32_t GPU_VSOP_M3X2 = 24;
constexpr std::uint32_t GPU_VSOP_DCL = 31;
constexpr std::uint32_t GPU_VSOP_DEF = 81;
constexpr std::uint32_t GPU_VSOP_EXPP = 78;
constexpr std::uint32_t GPU_VSOP_LOGP = 79;

// Register types of parameter tokens (bits 28-30).
constexpr std::uint32_t GPU_VSREG_TEMP = 0;
constexpr std::uint32_t GPU_VSREG_INPUT = 1;
constexpr std::uint32_t GPU_VSREG_CONST = 2;
constexpr std::uint32_t GPU_VSREG_ADDR = 3;
constexpr std::uint32_t GPU_VSREG_RASTOUT = 4;
constexpr std::uint32_t GPU_VSREG_ATTROUT = 5;
constexpr std::uint32_t GPU_VSREG_TEXCRDOUT = 6;
constexpr std::uint32_t GPU_VSPARAM_RELATIVE = 0x2000;
constexpr std::uint32_t GPU_VSPARAM_NEGATE = 0x01000000;

// Why a stream was rejected.
enum GpuVsError : std::uint32_t {
  GPU_VS_OK = 0,
  GPU_VS_ERR_TOKEN_COUNT,     // empty, no end token within the stream, or too long
  GPU_VS_ERR_VERSION,         // not a vs_1_0 / vs_1_1 version token
  GPU_VS_ERR_OPCODE,          // an opcode this program model has not got
  GPU_VS_ERR_INSTRUCTION,     // reserved instruction bits, or a length that does not match
  GPU_VS_ERR_TRUNCATED,       // an instruction or comment runs past the end of the stream
  GPU_VS_ERR_PARAMETER,       // a parameter token without its marker bit or with reserved bits
  GPU_VS_ERR_REGISTER_TYPE,   // a register type not allowed in that position
  GPU_VS_ERR_REGISTER_RANGE,  // a register number beyond its file
  GPU_VS_ERR_RELATIVE,        // relative addressing where not allowed, out of bounds, or before a0
  GPU_VS_ERR_MODIFIER,        // a source or result modifier this model has not got
  GPU_VS_ERR_WRITE_MASK,      // an empty or disallowed write mask
  GPU_VS_ERR_DECLARATION,     // a bad or repeated dcl, or a dcl after the first instruction
  GPU_VS_ERR_UNDECLARED_INPUT,  // an input register read without a dcl
  GPU_VS_ERR_SLOTS,             // more instruction slots than the model allows
  GPU_VS_ERR_NO_POSITION,       // the position output is not written in full
  GPU_VS_ERR_CONSTANT_READS,    // an instruction reads more than one constant register
};
const char* GpuVsErrorName(GpuVsError error);

// Output registers after a run.
enum GpuVsOutput : std::uint32_t {
  GPU_VSOUT_POS = 0,
  GPU_VSOUT_FOG = 1,
  GPU_VSOUT_PTS = 2,
  GPU_VSOUT_D0 = 3,
  GPU_VSOUT_D1 = 4,
  GPU_VSOUT_T0 = 5,
  GPU_VSOUT_COUNT = GPU_VSOUT_T0 + GPU_VS_TEXCOORDS,
};

struct GpuVsInputDecl {
  std::uint8_t reg;
  std::uint8_t usage;
  std::uint8_t usageIndex;
};

struct GpuVsConstDef {
  std::uint32_t reg;
  float value[4];
};

// One decoded operand: a slot of the interpreter's register file.
struct GpuVsOperand {
  std::uint16_t slot;    // register slot (constants: the constant number)
  std::uint8_t file;     // GPU_VSREG_*
  std::uint8_t swizzle;  // source: 2 bits per component; destination: write mask
  bool negate;
  bool relative;
};

struct GpuVsInstruction {
  std::uint8_t opcode;
  std::uint8_t sourceCount;
  GpuVsOperand dst;
  GpuVsOperand src[3];
};

// A validated program.
struct GpuVsProgram {
  std::uint32_t version = 0;
  std::uint32_t tokenCount = 0;  // tokens up to and including the end token
  std::vector<GpuVsInstruction> code;
  std::vector<GpuVsInputDecl> inputs;
  std::vector<GpuVsConstDef> defs;
  std::uint32_t slots = 0;                        // instruction slots used
  std::uint32_t outputsWritten = 0;               // bit per GpuVsOutput
  std::uint8_t outputMask[GPU_VSOUT_COUNT] = {};  // components written per output
};

// Validates a token stream of `count` tokens (the stream ends at its end
// token; tokens after it are ignored). `constCount` is the number of constant
// registers of the device. On failure returns the reason and writes a short
// description with the token offset into `detail` when given.
GpuVsError GpuVsValidate(const std::uint32_t* tokens, std::size_t count, std::uint32_t constCount,
                         GpuVsProgram* program, std::string* detail);

// Vertices one run of the interpreter processes side by side.
constexpr std::uint32_t GPU_VS_LANES = 8;

// Register file of one run of GPU_VS_LANES vertices, component-major so that
// each instruction works on all vertices at once. Constants are filled once
// per draw by GpuVsPrepareConstants; the rest is per run.
struct GpuVsContext {
  // Slots: 0..11 temporaries, 12..27 inputs, 28..40 outputs.
  static constexpr std::uint32_t TEMP_BASE = 0;
  static constexpr std::uint32_t INPUT_BASE = GPU_VS_TEMPS;
  static constexpr std::uint32_t OUTPUT_BASE = INPUT_BASE + GPU_VS_INPUTS;
  static constexpr std::uint32_t SLOTS = OUTPUT_BASE + GPU_VSOUT_COUNT;
  alignas(32) float reg[SLOTS][4][GPU_VS_LANES];
  alignas(16) float constant[GPU_VS_MAX_CONSTS + 1][4];  // the last one stays zero
  std::int32_t a0[GPU_VS_LANES];
  std::uint32_t constCount;

  void SetInput(std::uint32_t n, std::uint32_t lane, const float value[4]) {
    for (std::uint32_t c = 0; c < 4; ++c)
      reg[INPUT_BASE + n][c][lane] = value[c];
  }
  float Output(GpuVsOutput o, std::uint32_t component, std::uint32_t lane = 0) const {
    return reg[OUTPUT_BASE + o][component][lane];
  }
};

// Copies the device's constants (`count` registers) and applies the
// program's def values on top, as the program's own values win.
void GpuVsPrepareConstants(const GpuVsProgram& program, const float (*constants)[4],
                           std::uint32_t count, GpuVsContext* context);

// Runs the program on every lane of the inputs already in the context; lanes
// are independent of each other. Temporaries start at zero, a0 at 0; outputs
// start at their defaults: position (0, 0, 0, 0), diffuse (1, 1, 1, 1),
// specular (0, 0, 0, 0), fog and point size 1, texture coordinates (0, 0, 0, 1).
void GpuVsRun(const GpuVsProgram& program, GpuVsContext* context);
