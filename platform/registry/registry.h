// The program's settings store, in place of the system registry: two scopes,
// the machine's (settings for every user of the installed program) and the
// user's. Each scope is one UTF-8 text file, `machine.reg` and `user.reg`,
// in the registry folder (by default `<config>/vardenholm/registry`, where
// <config> is XDG_CONFIG_HOME or ~/.config).
//
// Contract:
// - A scope holds keys named by paths of UTF-16 names joined with `\`
//   ("Software\Kestrava\Vardenholm"); key and value names compare without
//   regard to ASCII case and keep the case they were created with. A key
//   holds named values of two types: REG_TYPE_STRING (UTF-16 text) and
//   REG_TYPE_DWORD (a u32). The empty value name is the key's own value.
// - Every change rewrites the scope's file atomically: a temporary file
//   beside it is written, flushed to disk and renamed over the file, so a
//   crash leaves either the old or the new store, never half of one. Changes
//   from several processes are serialised by a lock file beside the store.
//   Every read reads the file, so a change made by another process is seen.
// - A scope that cannot be written (its folder is read-only, or
//   RegSetReadOnly says so) refuses changes with REG_ERROR_ACCESS_DENIED and
//   still answers reads. RegKeyCreateWritable falls back from the machine
//   scope to the user's when the machine scope refuses.
// - Results are the system's error numbers: REG_OK, REG_ERROR_NOT_FOUND,
//   REG_ERROR_ACCESS_DENIED, REG_ERROR_KEY_DELETED (the key of an open
//   handle is gone), REG_ERROR_INVALID (an empty key name, a name part that
//   is empty, or a value of another type than asked for).
// - A store file that is damaged is read as far as it is sound: each line
//   that cannot be read is reported through the log sink and skipped.
// - The functions are thread-safe. A RegKey is owned by its opener and freed
//   by RegKeyClose.
#pragma once

#include <cstdint>
#include <string>

enum RegScope : std::uint32_t {
  REG_SCOPE_MACHINE = 0,
  REG_SCOPE_USER = 1,
  REG_SCOPES = 2,
};

constexpr std::uint32_t REG_TYPE_STRING = 1;
constexpr std::uint32_t REG_TYPE_DWORD = 4;

constexpr int REG_OK = 0;
constexpr int REG_ERROR_NOT_FOUND = 2;
constexpr int REG_ERROR_ACCESS_DENIED = 5;
constexpr int REG_ERROR_INVALID = 87;
constexpr int REG_ERROR_KEY_DELETED = 1018;

struct RegKey;

// Opens an existing key; null with the error in `*result` (which may be null)
// when it is missing. `write` asks for a key that may be changed: on a scope
// that cannot be written the open fails with REG_ERROR_ACCESS_DENIED.
RegKey* RegKeyOpen(RegScope scope, const char16_t* path, bool write, int* result);
// Opens a key for changes, creating it and any missing parent first.
RegKey* RegKeyCreate(RegScope scope, const char16_t* path, int* result);
// RegKeyCreate in the machine scope, else, when the machine scope refuses
// with REG_ERROR_ACCESS_DENIED, in the user's; `*usedScope` tells which.
RegKey* RegKeyCreateWritable(const char16_t* path, RegScope* usedScope, int* result);
void RegKeyClose(RegKey* key);
RegScope RegKeyScope(const RegKey* key);

// Deletes a key with its values. A key that still has sub-keys is not
// deleted (REG_ERROR_ACCESS_DENIED), as a missing key is not
// (REG_ERROR_NOT_FOUND).
int RegKeyDelete(RegScope scope, const char16_t* path);

// Reads a value: its type and, by type, the text or the number.
int RegValueGet(RegKey* key, const char16_t* name, std::uint32_t* type, std::u16string* text,
                std::uint32_t* number);
int RegValueSetString(RegKey* key, const char16_t* name, const std::u16string& text);
int RegValueSetDword(RegKey* key, const char16_t* name, std::uint32_t number);
int RegValueDelete(RegKey* key, const char16_t* name);

// The folder of the two store files; null or empty restores the default.
void RegSetFolder(const char* folder);
// The path of a scope's store file.
std::string RegGetFile(RegScope scope);
// Test double and policy switch: a read-only scope refuses every change.
void RegSetReadOnly(RegScope scope, bool readOnly);

// Where damaged store lines are reported; until the program installs a
// sink they go to standard error. Returns the previous sink.
using RegLogSink = void (*)(const char* message);
RegLogSink RegSetLogSink(RegLogSink sink);
