// The constant tables of the data archive in memory, and their file format.
//
// Every table of consttables.h starts as its default rows; the client loads
// the archive's tables once the archive is open (ConstTablesLoadFromArchive)
// and then rebuilds the derived skill tables. A table file is outside data:
// every check below is made before a word of it is used, and a file that
// fails one is logged ("const table %s rejected: %s") and leaves the table
// with its default rows, never ending the process.
//
// QCT1 file, little-endian:
//   header, 32 bytes: u32 'QCT1', u16 version 1, u16 table id, u32 N rows,
//     u32 W words a row, u32 P present rows, u32 Q pool words,
//     u32 CRC-32 of everything after the header, u32 0
//   P records: u32 row index (strictly ascending, below N), then W words
//   Q pool words; a list field is {offset, count} into the pool.
//
// Loading happens on the main thread before any reader runs; afterwards the
// tables are read-only and may be read from any thread.
#pragma once

#include "base/rtl/types.h"
#include "game/const/consttables.h"

constexpr u32 CONST_QCT_MAGIC = 0x31544351;  // "QCT1"
constexpr u16 CONST_QCT_VERSION = 1;
constexpr u32 CONST_QCT_HEADER_BYTES = 32;

// Replaces a table with the file's rows. False, with one log line naming the
// table and the reason, when the file fails a check; the table then holds
// its default rows.
bool ConstTableLoad(u32 table, const void* data, u32 bytes);
// The reason ConstTableLoad would refuse the bytes, or null for a good file.
const char* ConstTableCheck(u32 table, const void* data, u32 bytes);

// Loads every table the default archive holds (file id ConstTableFileId),
// then rebuilds the derived skill tables. Returns how many loaded; a table
// that is missing keeps its default rows (logged at debug level).
u32 ConstTablesLoadFromArchive();

// Every table back to its default rows, and the skill tables rebuilt.
void ConstTablesReset();

// True when the table holds a file's rows (not only its defaults).
bool ConstTableIsLoaded(u32 table);

// A row of a table (row < N asserts "index < arrsize(table)"), W words.
const u32* ConstTableGetRow(u32 table, u32 row);
// The words a row's list field names; *count gets their number. The pool
// is checked at load, so the range is always inside it.
const u32* ConstTableGetList(u32 table, const u32* row, u32 listWord, u32* count);
