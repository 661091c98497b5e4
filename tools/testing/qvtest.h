// Support for the unit tests: a failed ASSERT inside the code under test
// throws AssertFailure instead of ending the process, so it fails the test
// that caused it, or is caught by EXPECT_ASSERT where a test expects it.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

struct AssertFailure : std::runtime_error {
  AssertFailure(const char* expression, const char* sourcePath, unsigned line);
  std::string expression;
  std::string sourcePath;
  unsigned line;
};

// Installs the throwing assertion hook (the test main does this for every
// test program); death tests that want the real behaviour remove it.
void QvTestInstallAssertHook();

// True in a build with AddressSanitizer or ThreadSanitizer (scripts/test.sh
// --sanitize, or QV_SANITIZE=thread). Tests that cannot run there (a crash
// the sanitizer takes over, a stack overflow its larger frames change) skip
// with QV_SKIP_UNDER_SANITIZER and say why.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool QV_UNDER_SANITIZER = true;
#else
constexpr bool QV_UNDER_SANITIZER = false;
#endif
#define QV_SKIP_UNDER_SANITIZER(why) \
  if (QV_UNDER_SANITIZER)            \
  GTEST_SKIP() << "skipped under a sanitizer: " << (why)

// Expects `statement` to fail an assertion whose text is `text`.
#define EXPECT_ASSERT(statement, text)                                        \
  do {                                                                        \
    bool qvAsserted = false;                                                  \
    try {                                                                     \
      statement;                                                              \
    } catch (const AssertFailure& qvFailure) {                                \
      qvAsserted = true;                                                      \
      EXPECT_EQ(qvFailure.expression, std::string(text));                     \
    }                                                                         \
    EXPECT_TRUE(qvAsserted) << "expected the assertion \"" << (text) << "\""; \
  } while (0)
