#include <cstdio>

#include "tools/font/fontbuild.h"

int main(int argc, char** argv) { return FontBuildMain(argc, argv, stdout, stderr); }
