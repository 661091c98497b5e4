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
