// qvroadpic: the milestone pictures of the replayed road (replay_test.sh).
//
//   qvroadpic marks RECORDING
//     prints, one a line, the number of render records that come before
//     each milestone mark of the recording (a press of the mark key, which
//     the game ignores; record.sh presses it once a screen has settled).
//   qvroadpic check CAPTURE_DIR RECORDING NAME... [gtest options]
//     compares, for each milestone in order, the frame the replay wrote
//     into CAPTURE_DIR (the frame system's Capture folder) at that mark
//     with the golden picture golden/road-NAME.png, halved to 320 x 240,
//     within the golden pictures' tolerance (QV_GPU_DEVICE=gpu: the
//     tolerance of the GPU device); QV_GPU_WRITE_GOLDEN=1 writes them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gr/dx9/dxtest_util.h"
#include "game/main/road/roadpic.h"

namespace {

struct Args {
  std::string capture;
  std::string recording;
  std::vector<std::string> names;
};
Args s_args;

TEST(Road, EachMilestoneMatchesItsGolden) {
  std::vector<u32> marks;
  std::string error;
  ASSERT_TRUE(RoadPicMarks(s_args.recording, &marks, &error)) << error;
  ASSERT_EQ(marks.size(), s_args.names.size()) << "marks in " << s_args.recording;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const std::string frame = RoadPicFramePath(s_args.capture, marks[i]);
    std::vector<u32> pixels;
    u32 w = 0, h = 0;
    if (!RoadPicReadBmp(frame, &w, &h, &pixels)) {
      ADD_FAILURE() << s_args.names[i] << ": no picture " << frame;
      continue;
    }
    std::vector<u32> half;
    RoadPicHalve(pixels, w, h, &half);
    DxExpectGolden(half, w / 2, h / 2, "road-" + s_args.names[i]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && !std::strcmp(argv[1], "marks")) {
    std::vector<u32> marks;
    std::string error;
    if (!RoadPicMarks(argv[2], &marks, &error)) {
      std::fprintf(stderr, "qvroadpic: %s\n", error.c_str());
      return 1;
    }
    for (u32 m : marks)
      std::printf("%u\n", m);
    return 0;
  }
  ::testing::InitGoogleTest(&argc, argv);
  if (argc < 4 || std::strcmp(argv[1], "check")) {
    std::fprintf(stderr,
                 "usage: qvroadpic marks RECORDING\n"
                 "       qvroadpic check CAPTURE_DIR RECORDING NAME... [gtest options]\n");
    return 2;
  }
  s_args.capture = argv[2];
  s_args.recording = argv[3];
  for (int i = 4; i < argc; ++i)
    s_args.names.push_back(argv[i]);
  return RUN_ALL_TESTS();
}
