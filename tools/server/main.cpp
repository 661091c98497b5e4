#include "tools/server/qvserver.h"

int main(int argc, char** argv) {
  return SrvMain(argc, argv);
}
