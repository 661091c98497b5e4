#include "engine/text/strfile.h"

int main(int argc, char** argv) {
  return TextStrFileMain(argc, argv);
}
