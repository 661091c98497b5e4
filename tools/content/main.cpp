// qvcontent: builds the data archive of the demo world from content/.
#include <cstdio>

#include "tools/content/content.h"

int main(int argc, char** argv) { return ContentMain(argc, argv, stdout, stderr); }
