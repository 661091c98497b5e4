// Writes string files: per-language files of string records, one record per
// string id in id order, each packed as tightly as its characters allow.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/rtl/types.h"

// One string: its text and, for a string stored enciphered, its key.
struct TextStrFileString {
  std::u16string text;
  u64 key = 0;
};
using TextStrFileStrings = std::map<u32, TextStrFileString>;

// The record of one text: plain UTF-16 or a bit stream of indices, whichever
// is smaller. Texts longer than a record can hold are cut to fit.
std::vector<u8> TextStrFileRecord(const std::u16string& text, u64 key = 0);

// Limits of the string-file command: the highest string id, and the number
// of files one language may be split into.
constexpr u32 TEXT_STRFILE_MAX_ID = 0x00FFFFFF;
constexpr u32 TEXT_STRFILE_MAX_FILES = 65536;

// The string file of ids first to first + count - 1 (the range may end at
// the last 32-bit id); missing ids get the empty record.
std::vector<u8> TextStrFileBuild(const TextStrFileStrings& strings, u32 first, u32 count);

// Reads a UTF-8 source of "id = text" lines. Blank lines and lines starting
// with # are skipped; in a text, \n stands for a line feed and \\ for a
// backslash. Ids above `maxId` and text that is not valid UTF-8 are
// refused. False with a message naming the line on the first bad line.
bool TextStrFileParseSource(const std::string& source, TextStrFileStrings* strings,
                            std::string* error, u32 maxId = TEXT_STRFILE_MAX_ID);

// The string-file command: strfile SOURCE OUTPUT_PREFIX [STRINGS_PER_FILE]
// writes OUTPUT_PREFIX<n>.str for every file n up to the highest id.
int TextStrFileMain(int argc, char** argv);
