// Material sources: a readable text that describes a material with its own
// programs, built into material data (description, fallback layers, DX9S
// chunk of one technique, "high" unless named, of one pass or more). One
// statement a line:
//
//   textures <N>                    the textures the material takes (1..8)
//   cube <T>                        texture T must be a cube texture
//   pass                            ends a pass and starts the next; the
//                                   statements from vertex to transform (and
//                                   flags) belong to the pass they follow
//   flags <code>                    the pass flags (decimal or 0x hex; the
//                                   back end's pass flags: 0x80 draws the
//                                   pass under black fog, as an added pass
//                                   needs)
//   sort <code>                     the file sort code (0..11; 1 when absent)
//   lit                             the material is lit (file material flag
//                                   0x2): the back end picks the scene's
//                                   lights for it and hands them to its
//                                   programs (grLightDir..., on vertices with
//                                   normals); unlit materials get none
//   vertex <file>                   the vs_1_1 program (grmatasm.h); without
//                                   one the back end generates the vertex
//                                   program, every sampler reading
//                                   texture-coordinate set 0
//   pixel <file>                    the ps_1_1 or ps_2_0 program
//   sampler <S> texture <T> [<STATE> <VALUE>]...
//   render <STATE> <VALUE> [<STATE> <VALUE>]...  blending, the alpha test
//                                   and culling: the states the back end
//                                   resets after a pass (depth writes are
//                                   the material's creation flags)
//   coord <S> <code> [transform <T>] the texture coordinate the generated
//                                   vertex program makes for sampler S: the
//                                   back end's coordinate code (decimal or
//                                   0x hex), read through entry T of the
//                                   texture-transform list the material is
//                                   created with, as a full 3-D transform
//                                   (set 0, untransformed, when absent); only
//                                   without a vertex program
//   transform <S> <T>               with a vertex program: the program's
//                                   grTexTrans<S> is entry T of the
//                                   texture-transform list, in the 2-D form
//                                   (translation in the third row, for
//                                   (u, v, 1))
//   fallback <T> [op <code>] [set <N>]  a fallback layer of texture T with
//                                   the file's layer op code (0..15) and
//                                   texture-coordinate set N (0..7); with
//                                   fallback lines the fallback layer set is
//                                   exactly those, in order
//   technique <high|medium|low>     the technique's name (the lowest shader
//                                   quality that prefers it)
//
// Samplers are numbered from 0 in order within each pass; one pass samples
// at most 7 textures. States and values are the names below or numbers. The
// fallback layer set, which draws when a device refuses the programs, has
// one layer per texture in order (with several passes, per texture the
// first pass reads), cube textures left out; a source that leaves it empty
// is refused. Comments start with '#'.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/grmat/grmatshader.h"

struct GrmatSourcePass {
  GrmatShaderProgram pixel, vertex;  // as assembled, for checking (vertex: empty when generated)
};

struct GrmatSource {
  std::vector<u8> bytes;                // the material data
  std::vector<GrmatSourcePass> passes;  // in drawing order
};

// Reads a file the source names; false when it cannot.
using GrmatReadProc = std::function<bool(const std::string& name, std::string* text)>;

// Builds `text`; on failure returns false with "what" (and the line) in
// *error.
bool GrmatBuildSource(const std::string& text, const GrmatReadProc& read, GrmatSource* out,
                      std::string* error);
