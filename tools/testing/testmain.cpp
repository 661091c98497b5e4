#include <gtest/gtest.h>

#include "tools/testing/qvtest.h"
#include "tools/testing/testfolders.h"

int main(int argc, char** argv) {
  // Before anything reads the environment: the lock, the rendezvous points
  // and the user's folders of this run are its own.
  QvTestUsePrivateFolders(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // The program runs several threads; death tests must re-execute the test
  // program rather than fork a copy of a threaded process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QvTestInstallAssertHook();
  return RUN_ALL_TESTS();
}
