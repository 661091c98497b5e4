#include "base/rtl/log.h"

#include <string>
#include <vector>

#include "base/os/exe/time.h"
#include "platform/sys/clock.h"
#include "tools/testing/qvtest.h"

namespace {

std::vector<std::u16string> Drain(LogQueue* logQ) {
  std::vector<std::u16string> texts;
  u32 severity;
  while (const char16_t* text = LogQueueGet(logQ, &severity))
    texts.push_back(text);
  EXPECT_EQ(severity, LOG_NUM_LOGTYPES) << "no message: severity 4";
  return texts;
}

using Texts = std::vector<std::u16string>;

TEST(Log, WithoutAQueueMessagesGoNowhere) {
  LogPrintf(0, u"lost %d", 1);
  LogQueue* logQ = LogQueueCreate(LOG_QUEUE_FROM_OLDEST);
  EXPECT_EQ(Drain(logQ), Texts{});
  LogQueueDestroy(logQ);
}

TEST(Log, QueuesReadEveryMessageOnceInOrder) {
  LogQueue* early = LogQueueCreate(0);
  LogPrintf(1, u"first %s", u"one");
  LogPrintfAnsi(2, "second %d", 2);
  LogQueue* fromOldest = LogQueueCreate(LOG_QUEUE_FROM_OLDEST);
  LogQueue* onlyLater = LogQueueCreate(0);
  LogPrintf(3, u"third");

  u32 severity = 99;
  const char16_t* text = LogQueueGet(early, &severity);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"first one");
  EXPECT_EQ(severity, 1u);
  LogPrintf(0, u"fourth");
  EXPECT_EQ(std::u16string(text), u"first one") << "valid until the next call on the queue";

  EXPECT_EQ(Drain(early), (Texts{u"second 2", u"third", u"fourth"}));
  EXPECT_EQ(Drain(fromOldest), (Texts{u"first one", u"second 2", u"third", u"fourth"}));
  EXPECT_EQ(Drain(onlyLater), (Texts{u"third", u"fourth"}));
  LogPrintf(0, u"fifth");
  EXPECT_EQ(Drain(onlyLater), Texts{u"fifth"});
  LogQueueDestroy(onlyLater);
  EXPECT_EQ(Drain(early), Texts{u"fifth"});
  LogQueueDestroy(early);
  LogQueueDestroy(fromOldest);
}

TEST(Log, BadArgumentsAssert) {
  EXPECT_ASSERT(LogPrintf(4, u"x"), "severity >= 0 && severity < LOG_NUM_LOGTYPES");
  EXPECT_ASSERT(LogPrintf(0, nullptr), "format");
  EXPECT_ASSERT(LogQueueDestroy(nullptr), "logQ");
}

TEST(Log, LongTextIsCut) {
  LogQueue* logQ = LogQueueCreate(0);
  std::string longText(3000, 'a');
  LogPrintfAnsi(0, "%s", longText.c_str());
  u32 severity;
  const char16_t* text = LogQueueGet(logQ, &severity);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text).size(), LOG_MAX_CHARS - 1);
  LogQueueDestroy(logQ);
}

TEST(Log, RepeatFromOnePlaceIsDroppedForTenSeconds) {
  SysClockSimulate(5000);
  LogQueue* logQ = LogQueueCreate(0);
  static const char FILE_A[] = "a.cpp";
  for (int i = 0; i < 3; ++i)
    LogPrintfOnce(1, FILE_A, 10, u"same %d", 1);
  LogPrintfOnce(1, FILE_A, 10, u"same %d", 2);     // different text
  LogPrintfOnceAnsi(1, FILE_A, 11, "same %d", 1);  // different line
  EXPECT_EQ(Drain(logQ), (Texts{u"same 1", u"same 2", u"same 1"}));
  SysClockAdvance(9999);
  LogPrintfOnce(1, FILE_A, 10, u"same %d", 1);
  EXPECT_EQ(Drain(logQ), Texts{});
  SysClockAdvance(1);
  LogPrintfOnce(1, FILE_A, 10, u"same %d", 1);
  EXPECT_EQ(Drain(logQ), Texts{u"same 1"});
  LogQueueDestroy(logQ);
  SysClockUseReal();
}

}  // namespace
