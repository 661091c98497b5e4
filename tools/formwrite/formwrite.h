// The form-file writer: forms (a window's default size and the rectangles of
// its named child controls) to the form file the frame system reads
// (FrameLoadFormFile): a UTF-16 profile text with a byte-order mark, one
// section a form, "DefSize=w,h" and one key a control.
//
// The readable source (content/forms/*.forms) is UTF-8, one statement a
// line, '#' starts a comment:
//
//   form <name> <default width> <default height>
//   <control> <x> <y> <width> <height> [<anchors> [<default width> <default height>]]
//
// x and y are the control's distances from the form's left and top edges
// (signed 16-bit); sizes are 0..65535, a width or height of 0 leaves that
// side to measuring. Anchors are letters of B, L, R, T and S in any order
// ("-" for none): L/R/T/B keep the distance to that edge (both of an axis
// stretch the control with the window, neither centres it), S measures
// against the screen. Names are letters, digits, '_', '-' and '.'.
//
// The writer refuses what the reader would only log and skip: two forms, or
// two controls of one form, whose names hash to the same key (the reader
// compares names without case), a control named DefSize, anchors that need
// a default size the form lacks, values out of range. Errors name the
// source and line ("content/forms/ui.forms:4: ..."); nothing asserts.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"

struct FormWriteControl {
  std::string name;
  s32 x = 0;
  s32 y = 0;
  u32 width = 0;
  u32 height = 0;
  std::string anchors;  // letters of BLRTS, any case; empty for none
  u32 defWidth = 0;
  u32 defHeight = 0;
  u32 line = 0;  // the source line, 0 for a control made in code
};

struct FormWriteForm {
  std::string name;
  u32 defWidth = 0;
  u32 defHeight = 0;
  std::vector<FormWriteControl> controls;
  u32 line = 0;
};

// Reads a readable source; false with "name:line: what" in *error.
bool FormWriteParse(const std::string& text, const std::string& name,
                    std::vector<FormWriteForm>* forms, std::string* error);

// Checks the forms and writes the form file's bytes; false with the first
// fault in *error (named by `name` and the line a source gave).
bool FormWriteBuild(const std::vector<FormWriteForm>& forms, const std::string& name,
                    std::vector<u8>* out, std::string* error);
