// The process-wide handle table. Modules hand out handles instead of object
// pointers: a handle is the address of a small record naming a
// reference-counted object, a type name and a four-character access key that
// every lookup must present, so a handle of one type used as another is
// caught at its first use. Each handle holds one reference on its object;
// the object is deleted when its last reference goes.
#pragma once

#include <atomic>
#include <cstddef>

#include "base/rtl/types.h"

// The base of every object behind a handle.
class CRefObject {
 public:
  CRefObject() = default;
  CRefObject(const CRefObject&) = delete;
  CRefObject& operator=(const CRefObject&) = delete;
  // An object must not be destroyed while referenced.
  virtual ~CRefObject();

  std::atomic<s32> m_refCount{0};
};

struct HandleRec;
using HandleCloseProc = void (*)(HandleRec* rec);
using HandleDuplicateProc = void (*)(HandleRec* oldRec, HandleRec* newRec);

struct HandleRec {
  CRefObject* object;  // null while the record is free
  union {
    const char* typeName;  // in use: the handle type's name
    HandleRec* nextFree;   // free: the next free record
  };
  u32 accessKey;  // 0: no check; HANDLE_KEY_FREE while free
  HandleCloseProc closeProc;
  HandleDuplicateProc duplicateProc;
};

// A handle is the address of its record.
using HHandle = HandleRec*;

constexpr u32 HANDLE_KEY_NONE = 0;
constexpr u32 HANDLE_KEY_FREE = 0xFFFFFFFF;
constexpr u32 HANDLE_CHUNK_RECORDS = 256;

// The access key of a code of up to four characters, the first character in
// the most significant byte: HandleKey("file"), HandleKey("cmd").
template <size_t N>
constexpr u32 HandleKey(const char (&code)[N]) {
  static_assert(N >= 2 && N <= 5, "an access key has one to four characters");
  u32 key = 0;
  for (size_t i = 0; i + 1 < N; ++i) {
    key = (key << 8) | static_cast<u8>(code[i]);
  }
  return key;
}

// Creates a handle for the object, adding one reference to it.
HHandle HandleCreate(CRefObject* object, const char* typeName, u32 accessKey,
                     HandleCloseProc closeProc = nullptr,
                     HandleDuplicateProc duplicateProc = nullptr);
// The handle's object, checking the access key unless the handle's key is 0;
// null for a null handle.
CRefObject* HandleGetObject(HHandle handle, u32 accessKey);
// Drops the handle's reference (deleting the object with the last one), runs
// the close procedure and returns the record to the table.
void HandleClose(HHandle handle);
// HandleClose for a handle that may be null.
void HandleCloseSafe(HHandle handle);
// A second handle to the same object, with one more reference; the
// duplicate procedure, if any, sees both records.
HHandle HandleDuplicate(HHandle handle);

// The table's size, for diagnostics: chunks allocated and records in use.
u32 HandleGetChunkCount();
u32 HandleGetAllocCount();

// The typed object of a handle.
template <class T>
T* HandleGet(HHandle handle, u32 accessKey) {
  return static_cast<T*>(HandleGetObject(handle, accessKey));
}
