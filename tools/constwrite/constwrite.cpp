#include "tools/constwrite/constwrite.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "base/rtl/bytes.h"
#include "base/rtl/crc.h"

namespace {

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> cells;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos)
      break;
    start = tab + 1;
  }
  for (std::string& cell : cells) {
    while (!cell.empty() && (cell.back() == ' ' || cell.back() == '\r'))
      cell.pop_back();
    size_t lead = 0;
    while (lead < cell.size() && cell[lead] == ' ')
      ++lead;
    cell.erase(0, lead);
  }
  return cells;
}

// A whole word as a 64-bit signed number (decimal or 0x hex).
bool ParseInteger(const std::string& word, s64* value) {
  if (word.empty())
    return false;
  const char* text = word.c_str();
  char* end = nullptr;
  errno = 0;
  const bool negative = text[0] == '-';
  const char* digits = negative ? text + 1 : text;
  if (!*digits || *digits == '-' || *digits == '+' || *digits == ' ')
    return false;
  const unsigned long long magnitude = std::strtoull(digits, &end, 0);
  if (errno || *end || magnitude > 0xFFFFFFFFull)
    return false;
  *value = negative ? -s64(magnitude) : s64(magnitude);
  return true;
}

bool ParseWord(const std::string& word, u32* value) {
  s64 number = 0;
  if (ParseInteger(word, &number) && number >= -s64(0x80000000ll) && number <= 0xFFFFFFFFll) {
    *value = u32(number);
    return true;
  }
  // Decimals are floats, stored as their bits.
  if (word.find('.') == std::string::npos)
    return false;
  char* end = nullptr;
  const float f = std::strtof(word.c_str(), &end);
  if (*end || !std::isfinite(f))
    return false;
  *value = std::bit_cast<u32>(f);
  return true;
}

// One cell's value for a field; a message on failure.
bool ParseCell(const ConstField& field, const std::string& cell, std::vector<u32>* words,
               std::string* what) {
  words->clear();
  if (field.kind == CONST_FIELD_LIST) {
    if (cell.empty() || cell == "-")
      return true;
    std::stringstream list(cell);
    std::string item;
    while (std::getline(list, item, ';')) {
      u32 value = 0;
      if (!ParseWord(item, &value)) {
        *what = std::string(field.name) + ": \"" + item + "\" is not a number";
        return false;
      }
      words->push_back(value);
    }
    return true;
  }
  if (field.kind == CONST_FIELD_FLOAT) {
    char* end = nullptr;
    const float f = std::strtof(cell.c_str(), &end);
    if (cell.empty() || *end || !std::isfinite(f)) {
      *what = std::string(field.name) + ": \"" + cell + "\" is not a number";
      return false;
    }
    words->push_back(std::bit_cast<u32>(f));
    return true;
  }
  s64 number = 0;
  if (!ParseInteger(cell, &number)) {
    *what = std::string(field.name) + ": \"" + cell + "\" is not a whole number";
    return false;
  }
  if (field.kind == CONST_FIELD_INT) {
    if (number < -s64(0x80000000ll) || number > 0x7FFFFFFFll) {
      *what = std::string(field.name) + ": " + cell + " is out of the signed range";
      return false;
    }
  } else {
    const u64 top = field.bits >= 32 ? 0xFFFFFFFFull : (1ull << field.bits) - 1;
    if (number < 0 || u64(number) > top) {
      *what = std::string(field.name) + ": " + cell + " does not fit in " +
              std::to_string(field.bits) + " bits";
      return false;
    }
    if (field.kind == CONST_FIELD_TEXT && number > TEXTSTRS) {
      *what = std::string(field.name) + ": text " + cell + " is past the last string id";
      return false;
    }
  }
  words->push_back(u32(number));
  return true;
}

void PutRecord(const ConstTableSchema& schema, ConstWriteTable* table, u32 index,
               std::vector<u32> row) {
  auto at = std::lower_bound(table->records.begin(), table->records.end(), index,
                             [](const ConstWriteRecord& r, u32 i) { return r.index < i; });
  table->records.insert(at, ConstWriteRecord{index, std::move(row)});
  (void)schema;
}

// Sets one field of a row from its words; lists go into the pool.
bool SetField(const ConstTableSchema& schema, const ConstField& field, std::vector<u32>* row,
              const std::vector<u32>& words, ConstWriteTable* table, std::string* what) {
  if (field.kind == CONST_FIELD_LIST) {
    if (words.size() % schema.listStride) {
      *what = std::string(field.name) + ": a list of " + std::to_string(schema.listStride) +
              "-word entries";
      return false;
    }
    (*row)[field.word] = words.empty() ? 0 : u32(table->pool.size());
    (*row)[field.word + 1] = u32(words.size());
    table->pool.insert(table->pool.end(), words.begin(), words.end());
    return true;
  }
  if (words.size() != 1) {
    *what = std::string(field.name) + " takes one value";
    return false;
  }
  ConstFieldSet(field, row->data(), words[0]);
  return true;
}

const ConstField* FindField(const ConstTableSchema& schema, const std::string& name) {
  for (u32 i = 0; i < schema.fieldCount; ++i)
    if (name == schema.fields[i].name)
      return &schema.fields[i];
  return nullptr;
}

}  // namespace

ConstWriteTable ConstWriteEmpty(const ConstTableSchema& schema) {
  ConstWriteTable table;
  table.id = schema.id;
  table.rows = schema.rows;
  table.words = schema.words;
  return table;
}

bool ConstWriteAddRow(const ConstTableSchema& schema, ConstWriteTable* table, u32 index,
                      const std::vector<ConstWriteValue>& values, std::string* error) {
  if (index >= schema.rows) {
    *error = "row " + std::to_string(index) + " is past the table's " +
             std::to_string(schema.rows) + " rows";
    return false;
  }
  for (const ConstWriteRecord& r : table->records)
    if (r.index == index) {
      *error = "row " + std::to_string(index) + " is given twice";
      return false;
    }
  std::vector<u32> row(schema.words);
  ConstTableDefaultRow(schema, row.data());
  for (const ConstWriteValue& value : values) {
    const ConstField* field = FindField(schema, value.field);
    if (!field) {
      *error = std::string("no field ") + value.field + " in table " + schema.name;
      return false;
    }
    if (!SetField(schema, *field, &row, value.words, table, error))
      return false;
  }
  PutRecord(schema, table, index, std::move(row));
  return true;
}

ConstWriteLines::ConstWriteLines(const std::string& text, const std::string& name,
                                 std::string* error)
    : text_(text), name_(name), error_(error) {}

bool ConstWriteLines::Next(std::string* line) {
  if (at_ >= text_.size()) {
    number_ = 0;
    return false;
  }
  const size_t end = text_.find('\n', at_);
  const size_t stop = end == std::string::npos ? text_.size() : end;
  line->assign(text_, at_, stop - at_);
  at_ = end == std::string::npos ? text_.size() : end + 1;
  ++number_;
  if (!line->empty() && line->back() == '\r')
    line->pop_back();
  return true;
}

bool ConstWriteLines::Fail(const std::string& what) {
  *error_ = name_ + ":" + std::to_string(number_) + ": " + what;
  return false;
}

bool ConstWriteParse(const ConstTableSchema& schema, const std::string& text,
                     const std::string& name, ConstWriteTable* table, std::string* error) {
  *table = ConstWriteEmpty(schema);
  std::vector<const ConstField*> columns;
  bool haveHeader = false;
  ConstWriteLines lines(text, name, error);
  std::string line;
  auto fail = [&](const std::string& what) { return lines.Fail(what); };
  while (lines.Next(&line)) {
    if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#')
      continue;
    std::vector<std::string> cells = SplitTabs(line);
    if (!haveHeader) {
      if (cells[0] != "row")
        return fail("the first line names the columns, \"row\" first");
      for (size_t i = 1; i < cells.size(); ++i) {
        const ConstField* field = FindField(schema, cells[i]);
        if (!field)
          return fail("no field \"" + cells[i] + "\" in table " + schema.name);
        if (std::find(columns.begin(), columns.end(), field) != columns.end())
          return fail("column \"" + cells[i] + "\" named twice");
        columns.push_back(field);
      }
      haveHeader = true;
      continue;
    }
    if (cells.size() > columns.size() + 1)
      return fail("more cells than columns");
    s64 index = 0;
    if (!ParseInteger(cells[0], &index) || index < 0)
      return fail("a row starts with its index, not \"" + cells[0] + "\"");
    if (u64(index) >= schema.rows)
      return fail("row " + cells[0] + " is past the table's " + std::to_string(schema.rows) +
                  " rows");
    for (const ConstWriteRecord& r : table->records)
      if (r.index == u64(index))
        return fail("row " + cells[0] + " is given twice");
    std::vector<u32> row(schema.words);
    ConstTableDefaultRow(schema, row.data());
    std::vector<u32> words;
    std::string what;
    for (size_t c = 1; c < cells.size(); ++c) {
      if (columns[c - 1]->kind != CONST_FIELD_LIST && (cells[c].empty() || cells[c] == "-"))
        continue;
      if (!ParseCell(*columns[c - 1], cells[c], &words, &what) ||
          !SetField(schema, *columns[c - 1], &row, words, table, &what))
        return fail(what);
    }
    PutRecord(schema, table, u32(index), std::move(row));
  }
  if (!haveHeader) {
    *error = name + ": no column line";
    return false;
  }
  return true;
}

std::vector<u8> ConstWriteBytes(const ConstWriteTable& table) {
  std::vector<u8> out(32);
  auto put = [&out](u32 value) {
    const size_t at = out.size();
    out.resize(at + 4);
    BytePut32(&out[at], value);
  };
  for (const ConstWriteRecord& record : table.records) {
    put(record.index);
    for (u32 word : record.words)
      put(word);
  }
  for (u32 word : table.pool)
    put(word);
  BytePut32(&out[0], table.magic);
  BytePut16(&out[4], table.version);
  BytePut16(&out[6], table.id);
  BytePut32(&out[8], table.rows);
  BytePut32(&out[12], table.words);
  BytePut32(&out[16], u32(table.records.size()));
  BytePut32(&out[20], u32(table.pool.size()));
  BytePut32(&out[24], Crc32(0, out.data() + 32, out.size() - 32));
  BytePut32(&out[28], 0);
  return out;
}
