#include "base/rtl/handle.h"

#include <new>

#include "base/os/critsect.h"
#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"
#include "base/rtl/list.h"
#include "base/rtl/str.h"

namespace IHandle {

struct HandleChunk {
  HandleRec rec[HANDLE_CHUNK_RECORDS];
  TLink link;
};

// The table: guarded by the lock, except that lookups read records without
// it.
struct Table {
  Table() { CritSectInit(&lock); }
  CritSect lock;
  TList<HandleChunk> chunks{static_cast<s32>(offsetof(HandleChunk, link))};
  u32 chunkCount = 0;
  u32 allocCount = 0;
  HandleRec* freeList[2] = {};
  u32 selector = 0;  // closes go to list [selector], creates take from the other
};

// Built on first use, so that other initialisers may create handles, and
// never destroyed, so that handles may be closed by later finalisers.
Table& S() {
  static Table* table = new Table;
  return *table;
}

void Push(HandleRec** list, HandleRec* rec) {
  rec->nextFree = *list;
  *list = rec;
}

void ClearRecord(HandleRec* rec) {
  rec->object = nullptr;
  rec->accessKey = HANDLE_KEY_FREE;
}

// Takes a free record; the lock is held.
HandleRec* TakeRecord(Table& s) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    HandleRec*& list = s.freeList[1 - s.selector];
    if (list) {
      HandleRec* rec = list;
      list = rec->nextFree;
      return rec;
    }
    s.selector = 1 - s.selector;
  }
  // Every record is in use: add a chunk.
  ASSERTMSG(s.allocCount == s.chunkCount * HANDLE_CHUNK_RECORDS,
            "s_allocCount == s_chunkCount * marrsize(HandleChunk, rec)");
  ++s.chunkCount;
  HandleChunk* chunk = new (ALLOC(sizeof(HandleChunk), 0)) HandleChunk;
  s.chunks.LinkTail(chunk);
  // Pushed from the end, so the records are handed out in address order.
  for (u32 i = HANDLE_CHUNK_RECORDS - 1; i >= 1; --i) {
    ClearRecord(&chunk->rec[i]);
    Push(&s.freeList[1 - s.selector], &chunk->rec[i]);
  }
  return &chunk->rec[0];
}

void FreeAllChunks(Table& s) {
  while (HandleChunk* chunk = s.chunks.Head()) {
    chunk->~HandleChunk();  // unlinks it
    FREE(chunk);
  }
  s.chunkCount = 0;
  s.freeList[0] = s.freeList[1] = nullptr;
}

}  // namespace IHandle

using namespace IHandle;

CRefObject::~CRefObject() {
  ASSERT(!m_refCount);
}

HHandle HandleCreate(CRefObject* object, const char* typeName, u32 accessKey,
                     HandleCloseProc closeProc, HandleDuplicateProc duplicateProc) {
  ASSERT(object);
  object->m_refCount.fetch_add(1);
  Table& s = S();
  HandleRec* rec;
  {
    CritSectScope scope(&s.lock);
    rec = TakeRecord(s);
    ++s.allocCount;
    ASSERTMSG(s.allocCount, "s_allocCount");
  }
  rec->object = object;
  rec->typeName = typeName;
  rec->accessKey = accessKey;
  rec->closeProc = closeProc;
  rec->duplicateProc = duplicateProc;
  return rec;
}

CRefObject* HandleGetObject(HHandle handle, u32 accessKey) {
  if (!handle) {
    return nullptr;
  }
  HandleRec* rec = handle;
  ASSERT(rec->object);
  if (rec->accessKey && rec->accessKey != accessKey) {
    // Room for a full 64-bit object address.
    char text[96];
    StrPrintfAnsi(text, sizeof(text),
                  "accessKey (0x%x) != rec->accessKey (0x%x),  recObject (0x%zx)", accessKey,
                  rec->accessKey, reinterpret_cast<size_t>(rec->object));
    ErrorAssert(text, __FILE__, __LINE__);
  }
  return rec->object;
}

void HandleClose(HHandle handle) {
  ASSERT(handle);
  HandleRec* rec = handle;
  ASSERT(rec->object);
  s32 prevCount = rec->object->m_refCount.fetch_sub(1);
  ASSERT(prevCount);
  if (prevCount == 1) {
    delete rec->object;
  }
  HandleCloseProc closeProc = rec->closeProc;
  ClearRecord(rec);
  if (closeProc) {
    closeProc(rec);
  }
  Table& s = S();
  CritSectScope scope(&s.lock);
  Push(&s.freeList[s.selector], rec);
  ASSERTMSG(s.allocCount, "s_allocCount");
  if (!--s.allocCount) {
    FreeAllChunks(s);
  }
}

void HandleCloseSafe(HHandle handle) {
  if (handle) {
    HandleClose(handle);
  }
}

HHandle HandleDuplicate(HHandle handle) {
  ASSERT(handle);
  HandleRec* rec = handle;
  ASSERT(rec->object);
  HHandle copy =
      HandleCreate(rec->object, rec->typeName, rec->accessKey, rec->closeProc, rec->duplicateProc);
  if (rec->duplicateProc) {
    rec->duplicateProc(rec, copy);
  }
  return copy;
}

u32 HandleGetChunkCount() {
  Table& s = S();
  CritSectScope scope(&s.lock);
  return s.chunkCount;
}

u32 HandleGetAllocCount() {
  Table& s = S();
  CritSectScope scope(&s.lock);
  return s.allocCount;
}
