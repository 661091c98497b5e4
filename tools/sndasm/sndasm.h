// The sound-script assembler: turns readable script text into the bytecode
// of a sound script, and a name table and bytecode into a script file (a
// chunk container of type 8: chunk 1 the names as zero-ended UTF-16
// strings, chunk 2 the bytecode).
//
// Text: one instruction per line, `label:` lines, `;` comments. Mnemonics
// (opcode in brackets): pushr n [0], setr n [1], push v [2], drop [3],
// add [4], sub [5], lt [6], jz L [7], jnz L [8], jmp L [9], end [10],
// wait [11], rand [12], play [13], pan [14], volume [15], freq [16],
// mode3d [17], ignore [18], duration [19], volkey [20], pankey [21],
// freqkey [22], voloffset [23], category [24], mood [25], music [26],
// waitend [27], eq [28], environment [29], musicalive [30],
// musicstopqueued [31], setmood [32], priority [33], musicvalue [34],
// musicbit [35], filter [36], hook [37], musicstopall [38], randnot [39],
// ne [40], typescale [41], occlusion [42], distance [43], setlocal [44],
// getlocal [45], setvalue [46], getvalue [47]. Jump targets are labels or
// byte offsets; numbers are decimal or 0x hexadecimal.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"

// False with a message naming the line when the text is not a script.
bool SndAsmAssemble(const std::string& text, std::vector<u8>* code, std::string* error);
// The mnemonic of an opcode, or null.
const char* SndAsmMnemonic(u8 opcode);
// A script file of the names and the bytecode.
std::vector<u8> SndAsmBuildFile(const std::vector<std::u16string>& names,
                                const std::vector<u8>& code);
