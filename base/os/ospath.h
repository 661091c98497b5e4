// Text and paths at the OS boundary. Every path the program hands to the
// system is a wide path of at most MAX_PATH characters; the system's own
// 8-bit text is UTF-8. Path functions accept '\' and '/' and write '/'.
#pragma once

#include <string>

#include "base/rtl/array.h"
#include "base/rtl/types.h"

constexpr unsigned MAX_PATH = 260;
constexpr unsigned PATH_PART_CHARS = 256;  // each part of PathSplit

// Conversions between wide text and the system's 8-bit text. A text that does
// not fit is cut to destChars - 1 and terminated. Return the characters
// written without the terminator.
unsigned StrUnicodeToAnsi(char* dest, const char16_t* wide, unsigned destChars);
unsigned StrAnsiToUnicode(char16_t* dest, const char* ansi, unsigned destChars);
// A wide path as the system's 8-bit text (cut at MAX_PATH * 3 bytes).
std::string PathToSystemText(const char16_t* path);

// The full, normalised path of `source` (relative to the current folder):
// '.' and '..' resolved, separators '/'. False with an empty result when it
// is empty or does not fit. Source and destination may be the same buffer.
bool PathFromString(char16_t* dest, const char16_t* source, unsigned destChars);
// The same relative to `baseDir` instead of the current folder; false with
// an empty result when `baseDir` is not a folder.
bool PathFromStringInDir(char16_t* dest, const char16_t* relative, unsigned destChars,
                         const char16_t* baseDir);
bool PathIsRelative(const char16_t* path);
// Behind the last slash or ':' (after a leading //server/share prefix).
const char16_t* PathFindFileName(const char16_t* path);
// The last '.' of the file-name part, or the terminating zero.
const char16_t* PathFindExtension(const char16_t* path);
// True when the path names something that is not a folder.
bool PathFileExists(const char16_t* path);
bool FileDelete(const char16_t* path);

// Splits a path into drive (a //server/share prefix or a letter and colon),
// folder (to and including the last slash), name and extension (from the
// last '.' of the name). Each output is optional and holds PATH_PART_CHARS.
void PathSplit(const char16_t* path, char16_t* drive, char16_t* dir, char16_t* fname,
               char16_t* ext);
// Joins the parts: the folder gets a '/' unless it ends in one, the name
// loses one leading slash, the extension gets a '.' unless it has one; every
// '\' becomes '/'; the result is cut to destChars - 1.
void PathMake(char16_t* path, unsigned destChars, const char16_t* drive, const char16_t* dir,
              const char16_t* fname, const char16_t* ext);

// PathCreateDirectory flags and results.
constexpr u32 PATH_CREATE_PARENTS = 1;      // create every missing level
constexpr u32 PATH_CREATE_MUST_BE_NEW = 2;  // an existing folder is an error
constexpr u32 PATH_CREATE_SYS_ERROR = 4;    // return the system error instead
constexpr u32 PATH_CREATE_FILE_PATH = 8;    // the path names a file: use its folder
constexpr u32 PATH_RESULT_OK = 0;
constexpr u32 PATH_RESULT_FAILED = 1;
constexpr u32 PATH_RESULT_ACCESS = 2;
constexpr u32 PATH_RESULT_NOT_FOLDER = 3;
constexpr u32 PATH_RESULT_EXISTS = 4;
u32 PathCreateDirectory(const char16_t* path, u32 flags);
// PathRemoveDirectory flags: PATH_REMOVE_PARENTS also removes each parent
// that becomes empty; PATH_CREATE_FILE_PATH takes the folder of a file path.
constexpr u32 PATH_REMOVE_PARENTS = 1;
void PathRemoveDirectory(const char16_t* path, u32 flags);

// Found files: kind bits, size, last-write time (100 ns since 1601) and the
// path (the pattern's folder joined with the entry's name).
constexpr u32 PATH_FIND_FILES = 1;
constexpr u32 PATH_FIND_FOLDERS = 2;
constexpr u32 PATH_FIND_HIDDEN = 4;      // names that start with '.'
constexpr u32 PATH_FIND_SYSTEM = 8;      // no entry of this system is one
constexpr u32 PATH_FIND_RECURSE = 0x10;  // also when the pattern holds "**"
struct PathFoundFile {
  u32 kind;
  u32 reserved;
  u64 size;
  u64 writeTime;
  char16_t path[MAX_PATH];
};
// Appends the entries that match the pattern's name part ('*' and '?').
void PathFindFiles(TArray<PathFoundFile>* records, const char16_t* pattern, u32 flags);

// The path of `to` relative to the folder of `from` (or to `from` itself
// with PATH_RELATIVE_FOLDER), with "../" for every remaining level of it.
// Components compare ignoring case. False when the paths share nothing.
constexpr u32 PATH_RELATIVE_FOLDER = 4;
bool PathMakeRelative(char16_t* dest, u32 fromFlags, const char16_t* from, u32 toFlags,
                      const char16_t* to, unsigned destChars);

// The process's current folder. GetDir writes it to `dest` and gives its
// characters without the terminator, or, when it does not fit, the
// characters it needs with the terminator (dest then empty); 0 when it
// cannot be read. SetDir makes `dir` the current folder; false when it
// cannot.
unsigned GetDir(unsigned chars, char16_t* dest);
bool SetDir(const char16_t* dir);

// Makes the program's folder the current folder.
void PathSetCurrentDirToProgram();

// The process's command line as one text: the arguments separated by
// blanks, those holding separators in double quotes.
const char16_t* OsGetCommandLine();

// The system's text for an error code, on one line.
void OsFormatError(int error, char16_t* dest, unsigned destChars);

// The program file; the user's documents folder (created when missing); the
// temporary folder (with a trailing '/'). Failures are logged and give an
// empty result (the temporary folder falls back to "/tmp/").
void PathGetProgramFile(char16_t* dest, unsigned destChars);
// The full path of the module (the program or a shared library) loaded at
// or holding the address `module`; the program's for null. Failures are
// logged and give an empty result.
void PathGetModuleFile(const void* module, char16_t* dest, unsigned destChars);
void PathGetPersonalDir(char16_t* dest, unsigned destChars);
void PathGetTempDir(char16_t* dest, unsigned destChars);

// Bytes free on the disk of `path` for the caller; 0 when unknown.
u64 OsGetDiskFreeSpace(const char16_t* path);

// The folder for logs and crash files: set once (and created); until then
// the program's folder.
void OsSetLogFolder(const char16_t* path);
void OsGetLogFolder(unsigned chars, char16_t* dest);
