#include <cstdio>

#include "tools/qvarc/qvarc.h"

int main(int argc, char** argv) {
  return QvarcMain(argc, argv, stdout, stderr);
}
