#include "game/const/constqct.h"

#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/crc.h"
#include "base/rtl/exe/exefile.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "game/const/const.h"
#include "game/const/constint.h"

namespace IConstQct {

struct STable {
  std::vector<u32> rows;  // N x W words
  std::vector<u32> pool;
  bool loaded = false;
};

// Built on first use, so readers that run before main (the skill tables)
// find every table at its defaults.
STable* Tables() {
  static STable* tables = [] {
    static STable storage[CONST_TABLES];
    for (u32 id = 1; id < CONST_TABLES; ++id) {
      const ConstTableSchema& schema = *ConstTableGetSchema(id);
      STable& table = storage[id];
      table.rows.resize(size_t(schema.rows) * schema.words);
      for (u32 row = 0; row < schema.rows; ++row)
        ConstTableDefaultRow(schema, &table.rows[size_t(row) * schema.words]);
    }
    return storage;
  }();
  return tables;
}

void SetDefaults(u32 id) {
  const ConstTableSchema& schema = *ConstTableGetSchema(id);
  STable& table = Tables()[id];
  for (u32 row = 0; row < schema.rows; ++row)
    ConstTableDefaultRow(schema, &table.rows[size_t(row) * schema.words]);
  table.pool.clear();
  table.loaded = false;
}

}  // namespace IConstQct

using namespace IConstQct;

const char* ConstTableCheck(u32 id, const void* data, u32 bytes) {
  const ConstTableSchema* schema = ConstTableGetSchema(id);
  if (!schema)
    return "no such table";
  const u8* p = static_cast<const u8*>(data);
  if (!p || bytes < CONST_QCT_HEADER_BYTES)
    return "truncated header";
  if (ByteGet32(p) != CONST_QCT_MAGIC)
    return "not a table file (bad magic)";
  if (ByteGet16(p + 4) != CONST_QCT_VERSION)
    return "unknown version";
  if (ByteGet16(p + 6) != id)
    return "holds another table";
  const u32 rows = ByteGet32(p + 8), words = ByteGet32(p + 12);
  const u32 present = ByteGet32(p + 16), poolWords = ByteGet32(p + 20);
  if (rows != schema->rows)
    return "row count is not the table's";
  if (words != schema->words)
    return "row width is not the table's";
  if (ByteGet32(p + 28) != 0)
    return "reserved header word is not 0";
  const u64 expected =
      CONST_QCT_HEADER_BYTES + (u64(present) * (u64(words) + 1) + u64(poolWords)) * 4;
  if (expected != bytes)
    return "size does not match the header";
  if (Crc32(0, p + CONST_QCT_HEADER_BYTES, bytes - CONST_QCT_HEADER_BYTES) != ByteGet32(p + 24))
    return "bad CRC";
  const u8* record = p + CONST_QCT_HEADER_BYTES;
  u64 previous = u64(-1);
  for (u32 r = 0; r < present; ++r, record += (words + 1) * 4) {
    const u32 index = ByteGet32(record);
    if (index >= rows)
      return "row index out of range";
    if (previous != u64(-1) && index <= previous)
      return "row indices out of order";
    previous = index;
    for (u32 f = 0; f < schema->fieldCount; ++f) {
      const ConstField& field = schema->fields[f];
      if (field.kind != CONST_FIELD_LIST)
        continue;
      const u32 offset = ByteGet32(record + 4 + field.word * 4);
      const u32 count = ByteGet32(record + 8 + field.word * 4);
      if (u64(offset) + count > poolWords)
        return "list reaches past the pool";
      if (count % schema->listStride)
        return "list length is not a whole number of entries";
    }
  }
  return nullptr;
}

bool ConstTableLoad(u32 id, const void* data, u32 bytes) {
  const ConstTableSchema* schema = ConstTableGetSchema(id);
  ASSERTMSG(schema, "table < CONST_TABLES");
  if (!schema)
    return false;
  SetDefaults(id);
  if (const char* problem = ConstTableCheck(id, data, bytes)) {
    LogPrintfAnsi(2, "const table %s rejected: %s", schema->name, problem);
    IConstTableChanged(id);
    return false;
  }
  const u8* p = static_cast<const u8*>(data);
  const u32 present = ByteGet32(p + 16), poolWords = ByteGet32(p + 20);
  STable& table = Tables()[id];
  const u8* record = p + CONST_QCT_HEADER_BYTES;
  for (u32 r = 0; r < present; ++r, record += (schema->words + 1) * 4) {
    u32* row = &table.rows[size_t(ByteGet32(record)) * schema->words];
    for (u32 w = 0; w < schema->words; ++w)
      row[w] = ByteGet32(record + 4 + w * 4);
  }
  table.pool.resize(poolWords);
  for (u32 i = 0; i < poolWords; ++i)
    table.pool[i] = ByteGet32(record + i * 4);
  table.loaded = true;
  IConstTableChanged(id);
  return true;
}

u32 ConstTablesLoadFromArchive() {
  u32 loaded = 0;
  for (u32 id = 1; id < CONST_TABLES; ++id) {
    const ConstTableSchema& schema = *ConstTableGetSchema(id);
    u32 error = 0;
    HFile file = FileOpenId(ConstTableFileId(id), FILE_OPEN_READ, &error);
    if (!file) {
      LogPrintfAnsi(0, "const table %s: not in the archive, default rows", schema.name);
      continue;
    }
    u32 bytes = 0;
    const void* data = FileLockData(file, &bytes);
    if (data) {
      loaded += ConstTableLoad(id, data, bytes);
      FileUnlockData(file, data);
    } else {
      LogPrintfAnsi(2, "const table %s rejected: %s", schema.name, "unreadable");
    }
    HandleClose(file);
  }
  ConstSkillBuildTables();
  return loaded;
}

void ConstTablesReset() {
  for (u32 id = 1; id < CONST_TABLES; ++id) {
    SetDefaults(id);
    IConstTableChanged(id);
  }
  ConstSkillBuildTables();
}

bool ConstTableIsLoaded(u32 id) {
  return id >= 1 && id < CONST_TABLES && Tables()[id].loaded;
}

const u32* ConstTableGetRow(u32 id, u32 row) {
  const ConstTableSchema* schema = ConstTableGetSchema(id);
  ASSERTMSG(schema, "table < CONST_TABLES");
  ASSERTMSG(row < schema->rows, "index < arrsize(table)");
  if (row >= schema->rows)
    row = schema->rows - 1;
  return &Tables()[id].rows[size_t(row) * schema->words];
}

const u32* ConstTableGetList(u32 id, const u32* row, u32 listWord, u32* count) {
  const STable& table = Tables()[id];
  const u32 offset = row[listWord], n = row[listWord + 1];
  if (u64(offset) + n > table.pool.size() || !n) {
    *count = 0;
    return nullptr;
  }
  *count = n;
  return &table.pool[offset];
}
