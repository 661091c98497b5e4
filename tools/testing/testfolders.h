// The private folders the test main gives every test program.
#pragma once

#include <string>

// Gives the test program a folder of its own, made fresh below the build's
// temporary folder (CTest's Testing/Temporary) and removed when the program
// ends: XDG_RUNTIME_DIR (the single-instance lock and the rendezvous
// points), XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_DOCUMENTS_DIR
// and HOME all point inside it. Two test programs, or a test program and a
// running client, then never take each other's lock or read each other's
// stores. A test that needs other folders still sets its own. The copy of
// the program a death test starts keeps the folder of the program that
// started it. The test main calls this first.
void QvTestUsePrivateFolders(int argc, char** argv);
// The folder made by QvTestUsePrivateFolders; empty when there is none.
const std::string& QvTestPrivateFolder();
