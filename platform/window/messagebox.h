// A message with a caption and an OK button, for the few questions the
// program asks outside its own windows. The desktop back end shows it and
// waits for OK; the headless back end records it for tests and returns.
#pragma once

#include <string>

void WinMessageBox(const std::string& caption, const std::string& text, bool error);
// Headless back end: the messages shown so far, "caption: text" each; a
// call empties the list.
std::string WinHeadlessTakeMessageBoxes();
