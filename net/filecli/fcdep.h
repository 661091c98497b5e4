// The dependency table: which version (file id) of each archive file is
// current, and which other files (base ids) a file needs. The table is an
// archive file itself; the file server announces its current file id.
//
// Table file: little-endian u32 words. Word 0 is 0; then, to the end of the
// file, entries {file id, base id, dependency base ids..., 0}.
//
// Loading checks the whole table before it replaces the lookup: a table
// that lists a base id twice, names a dependency it does not list, or whose
// dependencies form a cycle is refused as a whole (the table loaded before
// stays as it was). Expansion can therefore neither loop nor meet an
// unknown dependency; it still logs and skips one if it ever does.
//
// All functions are thread-safe (one dependency lock). Callers that hold the
// file-client lock or the archive writer's lock take it after theirs.
#pragma once

#include <vector>

#include "base/rtl/types.h"

// One archive file version.
struct FcDepPair {
  u32 fileId;
  u32 baseId;
  bool operator==(const FcDepPair&) const = default;
};

enum EFcDepError : u32 {
  FCDEP_OK = 0,
  FCDEP_ERROR_SHORT = 1,           // under 4 bytes, or under 8 where an entry begins
  FCDEP_ERROR_HEADER = 2,          // word 0 is not 0
  FCDEP_ERROR_FILE_ID = 3,         // an entry's file id is 0
  FCDEP_ERROR_BASE_ID = 4,         // an entry's base id is 0
  FCDEP_ERROR_UNTERMINATED = 5,    // the file ends before an entry's closing 0
  FCDEP_ERROR_DUPLICATE = 6,       // a base id listed twice
  FCDEP_ERROR_UNKNOWN_DEPENDENCY = 7,  // a dependency that is not an entry
  FCDEP_ERROR_CYCLE = 8,           // files that depend on each other
};

// Reads a table into pairs (file id, base id) in file order, checking only
// its framing (errors 1..5); the lookup is not touched.
u32 FcDepParseList(u32 bytes, const void* data, std::vector<FcDepPair>* list);

// Makes a table the lookup; 0 or an EFcDepError. A table that fails any
// check changes nothing.
u32 FcDepLoad(u32 bytes, const void* data);

// Empties the lookup.
void FcDepClear();

// Every entry of the lookup, in load order, appended to *list.
void FcDepListAll(std::vector<FcDepPair>* list);

// The current file id of a base id, or 0 when the table does not list it.
u32 FcDepFileId(u32 baseId);

// Scratch state of expansions, kept by a caller across several calls.
struct FcDepSortContext;

// Replaces the base ids of *list (its file ids are not read) by the files
// to fetch: each requested file after every file it depends on
// (dependencies listed later in an entry come first), requested files in
// their order, each base id once. Base ids the table does not list are
// dropped. With noDependencies only the requested files themselves.
// *context is created on first use.
void FcDepExpand(std::vector<FcDepPair>* list, FcDepSortContext** context, bool noDependencies);
void FcDepFreeSortContext(FcDepSortContext* context);
