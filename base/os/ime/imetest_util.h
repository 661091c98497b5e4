// Test support: the input records the OS input queue gives, with their
// input-method blocks copied out (and freed).
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "base/os/exe/memory.h"
#include "base/os/input/osinput.h"

struct ImeRecord {
  OsMsg msg;
  std::vector<u32> header;   // the block's fixed words
  std::vector<u8> trailing;  // the bytes the header counts
};

// Dispatches every waiting window message, then takes every record.
inline std::vector<ImeRecord> TakeImeRecords() {
  bool quit = false;
  while (OsInputPumpMessages(&quit)) {
  }
  std::vector<ImeRecord> out;
  OsMsg msg;
  while (OsInputGetRecord(&msg)) {
    ImeRecord record{msg, {}, {}};
    if (msg.extra) {
      u32 words = msg.type == OS_MSG_IME_READING ? 4 : 8;
      const u32* header = static_cast<const u32*>(msg.extra);
      record.header.assign(header, header + words);
      u32 trailing = msg.type == OS_MSG_IME_COMPOSITION ? header[6] + header[7] : header[words - 1];
      const u8* bytes = static_cast<const u8*>(msg.extra) + words * 4;
      record.trailing.assign(bytes, bytes + trailing);
      FREE(msg.extra);
      record.msg.extra = nullptr;
    }
    out.push_back(record);
  }
  return out;
}

// The text of a composition record (the whole mirrored text), or the
// strings of a candidate or reading record.
inline std::u16string ImeRecordText(const ImeRecord& record) {
  u32 bytes = record.msg.type == OS_MSG_IME_COMPOSITION ? record.header[6]
                                                        : static_cast<u32>(record.trailing.size());
  std::u16string text(bytes / 2, 0);
  std::memcpy(text.data(), record.trailing.data(), bytes);
  return text;
}

// The clause words of a composition record: {start, end, attribute} each.
inline std::vector<u32> ImeRecordClauses(const ImeRecord& record) {
  std::vector<u32> clauses(record.header[7] / 4);
  std::memcpy(clauses.data(), record.trailing.data() + record.header[6], record.header[7]);
  return clauses;
}
