#include "base/rtl/idmgr.h"

#include "tools/testing/qvtest.h"

namespace {

TEST(IdMgr, IdsAreReusedLastFreedFirst) {
  TIdMgr<int> mgr;
  int objects[10];
  for (u32 i = 0; i < 10; ++i) {
    EXPECT_EQ(IdMgrNew(&mgr, &objects[i]), i);
  }
  IdMgrFree(&mgr, 5);
  IdMgrFree(&mgr, 7);
  int a = 0;
  int b = 0;
  EXPECT_EQ(IdMgrNew(&mgr, &a), 7u);
  EXPECT_EQ(IdMgrNew(&mgr, &b), 5u);
  EXPECT_EQ(IdMgrGet(&mgr, 7), &a);
  EXPECT_EQ(IdMgrGet(&mgr, 5), &b);
  EXPECT_EQ(IdMgrNew(&mgr, &a), 10u);  // no free id left: a new one
}

TEST(IdMgr, MisuseAsserts) {
  TIdMgr<int> mgr;
  int object = 0;
  EXPECT_ASSERT(IdMgrNew<int>(&mgr, nullptr), "object");
  EXPECT_ASSERT(IdMgrGet(&mgr, 0), "index < m_refArray.Count()");
  IdMgrNew(&mgr, &object);
  IdMgrNew(&mgr, &object);
  IdMgrFree(&mgr, 0);
  IdMgrFree(&mgr, 1);
  EXPECT_EQ(IdMgrGet(&mgr, 0), nullptr);  // id 0 may be empty
  EXPECT_ASSERT(IdMgrGet(&mgr, 1), "!index || m_refArray[index]");
  EXPECT_ASSERT(IdMgrFree(&mgr, 1), "m_refArray[index]");
  EXPECT_ASSERT(IdMgrFree(&mgr, 2), "index < m_refArray.Count()");
}

}  // namespace
