// The content builder: turns the readable sources under content/ into the
// data archive `Qv.dat` and its manifest.
//
// content/content.txt lists the set, one file a line:
//
//   program <file id>                 the program's file id, carried into the manifest
//   strings-per-file <n>              string ids one string file holds (1..65536)
//   <kind> <base id> <source> [sets=<digits>] [<key>=<value>]...
//
// Kinds: strings (lang=<0..17>; the base id of the language's first string
// file: one file is made per slot of strings-per-file ids that any
// language's texts use, slot s at the base id + s), table (a constant table
// from content/const/<table>.tsv at the table's file id, written by
// tools/constwrite), font (first=, term=, height=; the source is
// "default" for the build machine's DejaVu face, "hangul" for its Nanum
// Gothic face, or a font path), texture, tile (a terrain tile texture from a
// texture recipe), material, model, sound, music, and at most one map (a map
// source naming tiles, textures and models of the listing by base id), scene
// (a mission's scene for the game service, tools/server/srvscene.h, at
// SRV_SCENE_BASE_ID + its mission), forms (the interface's form file from a
// form source, tools/formwrite/formwrite.h), art (interface art: a texture
// recipe written uncompressed, one level). `sets` names the manifests (0, 1, 2) the
// file belongs to; every file is in manifest 0, the full install set, except
// a scene, which says sets=none: it is in the archive for the servers and
// in no manifest, so no client fetches it.
//
// Every file gets a version id made from its base id and bytes (so a
// changed file gets a new id and an unchanged one keeps it), is stored under
// that id and linked from its base id, and is named in the dependency table
// (base id 4097) with the files it needs (a model needs its textures, a
// material the textures it names, the map its tiles, textures and models).
// Files are written in base id order, so two builds of the same sources give
// the same bytes.
//
// Errors name the source and the line: "content/models/crate.mdl:4: ...".
// Nothing here asserts on a source; the builder is single-threaded except
// for the sound encodes it runs side by side (at most `encoders` at once).
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/rtl/types.h"

constexpr u32 CONTENT_BASE_ID_DEPENDENCIES = 4097;
constexpr u32 CONTENT_BASE_ID_PROGRAM = 4102;
// The login service's data file (kind serverdata) and the most a client takes.
constexpr u32 CONTENT_SERVER_DATA_ID = 10;
constexpr u32 CONTENT_SERVER_DATA_MAX_BYTES = 32768;
// Version ids: this bit set, the rest from a hash of the base id and bytes.
constexpr u32 CONTENT_VERSION_BIT = 0x40000000;

struct ContentFile {
  std::string kind;    // "strings", "font", ..., "dependencies"
  u32 baseId = 0;
  u32 fileId = 0;      // the version id
  std::string source;  // relative to the content root
  u32 sets = 1;        // bit m: listed in manifest m (0: in none, a server's file)
  u32 language = 0;    // strings
  u32 slot = 0;        // strings: the file's place among the language's files
  u32 first = 0, term = 0, height = 0;  // font
  std::vector<u32> needs;  // base ids this file needs
  std::vector<u8> data;
};

struct ContentSet {
  u32 programId = 0;
  u32 stringsPerFile = 0;
  std::vector<ContentFile> files;  // in base id order, the dependency table among them
};

// Where the builder finds what is not in the content folder.
struct ContentOptions {
  std::string root;      // the content folder
  std::string fontPath;  // the face of "default" fonts; empty: FontBuildDefaultFace()
  std::string hangulFontPath;  // the face of "hangul" fonts; empty: FontBuildHangulFace()
  std::string lame = "lame";  // the MP3 encoder program
  u32 encoders = 0;           // encoder programs running at once; 0: one a core
  // Starts an encoder worker; empty: a std::thread. A worker the system
  // refuses (std::system_error) leaves its sounds to the others and to the
  // calling thread. Tests hand in one that refuses.
  std::function<std::thread(std::function<void()>)> startWorker;
};

// Reads the listing and builds every file; false with "file:line: what" in
// *error on the first source that cannot be read.
bool ContentBuildSet(const ContentOptions& options, ContentSet* set, std::string* error);

// Writes the set as a new archive at `path` (replacing a file there through a
// temporary file renamed over it); false with *error on an I/O failure.
bool ContentWriteArchive(const ContentSet& set, const std::string& path, std::string* error);

// The manifest text: the program id, the dependency table's id, the three
// manifests' base ids, the string files per language, the font ranges, the
// map's base id ("map = none" without one), and one line per file.
std::string ContentManifestText(const ContentSet& set);

// qvcontent --content DIR --out ARCHIVE [--manifest FILE] [--font PATH] [--hangul-font PATH]
//           [--lame PATH]
int ContentMain(int argc, char** argv, std::FILE* out, std::FILE* err);
