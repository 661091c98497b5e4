// The constant-table writer: a table's readable source (content/const/
// <table>.tsv) to the QCT1 file the client reads (game/const/constqct.h),
// with the fields of the table's schema (game/const/schema/consttables.h).
//
// A source is tab-separated UTF-8: '#' lines and blank lines are skipped;
// the first other line names the columns, "row" first and then any of the
// schema's fields in any order (a field left out keeps its default); each
// further line is one present row, its index first. Numbers are decimal or
// 0x hexadecimal (negative for signed words), floats are written as
// decimals, texts are string ids, lists are "a;b;c" (empty or "-": none),
// and an empty cell or "-" keeps the field's default. Rows may come in any
// order; the file holds them in ascending order, so the same rows always
// give the same bytes.
//
// Errors name the source and line ("content/const/skill.tsv:4: ..."); the
// writer never asserts on a source.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"
#include "game/const/schema/consttables.h"

// Reads a source text a line at a time, a trailing CR dropped, and names
// the place of an error "name:line: what". Past the last line the line
// number is 0: errors then speak of the whole text.
class ConstWriteLines {
 public:
  ConstWriteLines(const std::string& text, const std::string& name, std::string* error);
  // The next line; false past the last.
  bool Next(std::string* line);
  // Sets the error at the current line; always false.
  bool Fail(const std::string& what);

 private:
  std::string text_;
  std::string name_;
  std::string* error_;
  size_t at_ = 0;
  u32 number_ = 0;
};

struct ConstWriteRecord {
  u32 index = 0;
  std::vector<u32> words;  // W words
};

// A table as the file holds it. Header fields are plain values so tests
// can write damaged files.
struct ConstWriteTable {
  u32 magic = 0x31544351;  // "QCT1"
  u16 version = 1;
  u16 id = 0;
  u32 rows = 0;
  u32 words = 0;
  std::vector<ConstWriteRecord> records;
  std::vector<u32> pool;
};

// An empty table of a schema (no present rows).
ConstWriteTable ConstWriteEmpty(const ConstTableSchema& schema);

// Adds a row of field values by name to a table: fields not named keep
// their defaults; a list field takes its words. For tests and tools.
struct ConstWriteValue {
  const char* field;
  std::vector<u32> words;  // one word, or a list
};
bool ConstWriteAddRow(const ConstTableSchema& schema, ConstWriteTable* table, u32 index,
                      const std::vector<ConstWriteValue>& values, std::string* error);

// Reads a source; false with "name:line: what" on the first bad line.
bool ConstWriteParse(const ConstTableSchema& schema, const std::string& text,
                     const std::string& name, ConstWriteTable* table, std::string* error);

// The file's bytes: header, records and pool, with the CRC of what follows
// the header.
std::vector<u8> ConstWriteBytes(const ConstWriteTable& table);
