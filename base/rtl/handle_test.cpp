#include "base/rtl/handle.h"

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tools/testing/qvtest.h"

namespace {

// Counts its deletions.
class CCounted : public CRefObject {
 public:
  explicit CCounted(int* deleted) : m_deleted(deleted) {}
  ~CCounted() override { ++*m_deleted; }

 private:
  int* m_deleted;
};

constexpr u32 KEY_FILE = HandleKey("file");
constexpr u32 KEY_MODEL = HandleKey("mdl ");

TEST(Handle, KeysAreBigEndianCodes) {
  EXPECT_EQ(KEY_FILE, 0x66696C65u);
  EXPECT_EQ(HandleKey("cmd"), 0x00636D64u);
  EXPECT_EQ(KEY_MODEL, 0x6D646C20u);
  EXPECT_EQ(HandleKey("asnd"), 0x61736E64u);
}

TEST(Handle, LookupChecksTheAccessKey) {
  int deleted = 0;
  CCounted* object = new CCounted(&deleted);
  HHandle keyed = HandleCreate(object, "HFile", KEY_FILE);
  HHandle open = HandleCreate(object, "HProfile", HANDLE_KEY_NONE);
  EXPECT_EQ(HandleGetObject(keyed, KEY_FILE), object);
  EXPECT_EQ(HandleGet<CCounted>(open, KEY_MODEL), object);  // key 0: any key passes
  EXPECT_EQ(HandleGetObject(nullptr, KEY_FILE), nullptr);

  bool asserted = false;
  try {
    HandleGetObject(keyed, HANDLE_KEY_NONE);
  } catch (const AssertFailure& failure) {
    asserted = true;
    EXPECT_EQ(failure.expression.rfind(
                  "accessKey (0x0) != rec->accessKey (0x66696c65),  recObject (0x", 0),
              0u)
        << failure.expression;
  }
  EXPECT_TRUE(asserted);
  EXPECT_ASSERT(
      HandleGetObject(keyed, KEY_MODEL),
      "accessKey (0x6d646c20) != rec->accessKey (0x66696c65),  recObject (0x" + [&] {
        char hex[32];
        snprintf(hex, sizeof(hex), "%zx)", reinterpret_cast<size_t>(object));
        return std::string(hex);
      }());
  HandleClose(keyed);
  HandleClose(open);
  EXPECT_EQ(deleted, 1);
}

TEST(Handle, LastCloseDeletesTheObjectAndRunsProcedures) {
  static std::vector<std::string> s_events;
  s_events.clear();
  int deleted = 0;
  CCounted* object = new CCounted(&deleted);
  HandleCloseProc onClose = [](HandleRec* rec) {
    EXPECT_EQ(rec->object, nullptr);
    EXPECT_EQ(rec->accessKey, HANDLE_KEY_FREE);
    s_events.push_back("close");
  };
  HandleDuplicateProc onDuplicate = [](HandleRec* oldRec, HandleRec* newRec) {
    EXPECT_NE(oldRec, newRec);
    EXPECT_EQ(oldRec->object, newRec->object);
    EXPECT_STREQ(newRec->typeName, "HThing");
    s_events.push_back("duplicate");
  };
  HHandle first = HandleCreate(object, "HThing", KEY_FILE, onClose, onDuplicate);
  EXPECT_EQ(object->m_refCount, 1);
  HHandle second = HandleDuplicate(first);
  EXPECT_EQ(object->m_refCount, 2);
  EXPECT_EQ(HandleGetObject(second, KEY_FILE), object);
  HandleClose(first);
  EXPECT_EQ(deleted, 0);
  HandleCloseSafe(second);
  EXPECT_EQ(deleted, 1);
  HandleCloseSafe(nullptr);
  EXPECT_EQ(s_events, (std::vector<std::string>{"duplicate", "close", "close"}));
}

TEST(Handle, MisuseAsserts) {
  int deleted = 0;
  CCounted object(&deleted);
  EXPECT_ASSERT(HandleCreate(nullptr, "HThing", 0), "object");
  EXPECT_ASSERT(HandleClose(nullptr), "handle");
  EXPECT_ASSERT(HandleDuplicate(nullptr), "handle");

  // A record whose object was cleared underneath (a closed handle).
  object.m_refCount = 1;  // keeps the object alive through the close below
  HHandle handle = HandleCreate(&object, "HThing", 0);
  HHandle other = HandleCreate(&object, "HThing", 0);
  HandleClose(handle);
  EXPECT_ASSERT(HandleGetObject(handle, 0), "rec->object");
  EXPECT_ASSERT(HandleClose(handle), "rec->object");
  EXPECT_ASSERT(HandleDuplicate(handle), "rec->object");
  object.m_refCount = 0;  // a count already at zero
  EXPECT_ASSERT(HandleClose(other), "prevCount");
  EXPECT_EQ(deleted, 0);
  // Close it properly so that the table ends empty.
  object.m_refCount = 2;
  HandleClose(other);
  EXPECT_EQ(HandleGetAllocCount(), 0u);
  object.m_refCount = 0;
}

TEST(Handle, ChunksGrowAndAreReleasedWithTheLastHandle) {
  ASSERT_EQ(HandleGetAllocCount(), 0u);
  int deleted = 0;
  CCounted* object = new CCounted(&deleted);
  std::vector<HHandle> handles;
  for (u32 i = 0; i < HANDLE_CHUNK_RECORDS; ++i) {
    handles.push_back(HandleCreate(object, "HThing", 0));
  }
  EXPECT_EQ(HandleGetChunkCount(), 1u);
  handles.push_back(HandleCreate(object, "HThing", 0));
  EXPECT_EQ(HandleGetChunkCount(), 2u);
  EXPECT_EQ(HandleGetAllocCount(), HANDLE_CHUNK_RECORDS + 1);
  EXPECT_EQ(std::set<HHandle>(handles.begin(), handles.end()).size(), handles.size());
  for (HHandle handle : handles) {
    HandleClose(handle);
  }
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(HandleGetChunkCount(), 0u);
  EXPECT_EQ(HandleGetAllocCount(), 0u);

  CCounted* again = new CCounted(&deleted);
  HHandle fresh = HandleCreate(again, "HThing", 0);
  EXPECT_EQ(HandleGetChunkCount(), 1u);
  HandleClose(fresh);
}

TEST(Handle, ClosedRecordsWaitBeforeReuse) {
  int deleted = 0;
  CCounted* object = new CCounted(&deleted);
  HHandle keep = HandleCreate(object, "HThing", 0);  // keeps the chunk alive
  HHandle a = HandleCreate(object, "HThing", 0);
  HandleClose(a);
  // The allocation list still holds records: the closed one waits.
  HHandle b = HandleCreate(object, "HThing", 0);
  EXPECT_NE(b, a);

  // Drain the allocation list; then the lists swap and the waiting records
  // come back, most recently closed first.
  std::vector<HHandle> handles{b};
  HandleClose(handles.back());
  handles.pop_back();
  std::set<HHandle> seen;
  HHandle reused = nullptr;
  for (u32 i = 0; i < HANDLE_CHUNK_RECORDS; ++i) {
    HHandle handle = HandleCreate(object, "HThing", 0);
    if (handle == a || handle == b) {
      reused = handle;
      break;
    }
    handles.push_back(handle);
  }
  EXPECT_EQ(reused, b);  // closed after a
  EXPECT_EQ(HandleGetChunkCount(), 1u);
  HandleClose(reused);
  for (HHandle handle : handles) {
    HandleClose(handle);
  }
  HandleClose(keep);
  EXPECT_EQ(deleted, 1);
}

TEST(Handle, ThreadsCreateAndCloseConcurrently) {
  int deleted = 0;
  CCounted* object = new CCounted(&deleted);
  HHandle anchor = HandleCreate(object, "HThing", KEY_FILE);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([anchor] {
      std::vector<HHandle> mine;
      for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 100; ++i) {
          mine.push_back(HandleDuplicate(anchor));
        }
        for (HHandle handle : mine) {
          EXPECT_NE(HandleGetObject(handle, KEY_FILE), nullptr);
          HandleClose(handle);
        }
        mine.clear();
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(HandleGetAllocCount(), 1u);
  EXPECT_EQ(object->m_refCount, 1);
  HandleClose(anchor);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(HandleGetChunkCount(), 0u);
}

}  // namespace
