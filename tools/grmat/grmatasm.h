// A small assembler for the shader programs of material data: vs_1_1
// vertex programs and ps_1_1 and ps_2_0 pixel programs written as text, one
// instruction a line, into the token streams the back end and the device
// read. ps_1_1 adds `tex tN`, the result shifts _x2, _x4 and _d2 and the
// source's signed scale `_bx2` (t0_bx2.a), and `texm3x3pad` and `texm3x3vspec`.
// Besides the instructions it knows `dcl`, `dcl_position`, `dcl_normal`,
// `dcl_color`, `dcl_texcoord` (index 0; `dcl_texcoord1` to 7 the other sets),
// `dcl_2d`, `def` and one line of its own, `const <Name> c<N> [count]`,
// which names a constant register the program reads so the back end fills
// it from the shader constant of that name. Comments start with ';', '#'
// or '//'. Only what the programs of this project need is accepted; an
// unknown word or a malformed operand is an error with its line number.
#pragma once

#include <string>

#include "tools/grmat/grmatshader.h"

// Assembles `text`; on failure returns false with "line N: what" in *error.
bool GrmatAssemble(const std::string& text, GrmatShaderProgram* program, std::string* error);
