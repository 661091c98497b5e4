#include <gtest/gtest.h>

#include "tools/testing/qvtest.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The program runs several threads; death tests must re-execute the test
  // program rather than fork a copy of a threaded process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QvTestInstallAssertHook();
  return RUN_ALL_TESTS();
}
