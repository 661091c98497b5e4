// Texts and content lists compiled into the program. The update flow, the
// download dialogs and the alert window show embedded texts before any data
// archive (and so any string file) exists; the manifests and the program's
// own file id tell a client what its content set holds without asking a
// server. Both come from readable sources in data/const, turned into
// tables when the program is built. Read-only; callable from any thread.
#pragma once

#include "base/rtl/types.h"

constexpr u32 TEXTEMBS = 72;
constexpr u32 CONST_LANGUAGES = 11;  // 0 English .. 10 Russian
constexpr u32 CONST_MANIFESTS = 3;

// The 8-bit text of an id below TEXTEMBS in the user's language; a language
// without its own text for the id gives the English one. Some texts are
// formats ("%u", "%S" for a wide string).
const char* ConstTextEmbGetFormat(u32 id);
// The same for a given language (out-of-range languages give English).
const char* ConstTextEmbGetFormatIn(u32 language, u32 id);

// The file ids of manifest 0 (the full install set), 1 or 2.
const u32* ConstManifestGetFiles(u32 manifest, u32* count);

// This build's own program file id, compared with the file servers'.
u32 ConstGetProgramFileId();
