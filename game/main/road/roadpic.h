// The replayed road's milestone pictures: where the milestones lie in a
// recording, and the frames the replay's capture folder holds.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"

// The key a milestone mark is recorded as: a key the game has no code for.
constexpr u32 ROAD_PIC_MARK_KEY = 116;

// The number of render records before each key-down of the mark key in
// the recording at `path`, in order. False, with the reason, when the file
// is not a recording of this build or a record does not read.
bool RoadPicMarks(const std::string& path, std::vector<u32>* marks, std::string* error);
// The same from a recording's bytes.
bool RoadPicMarksOf(const std::vector<u8>& file, std::vector<u32>* marks, std::string* error);

// The capture file of the frame drawn after `renders` render records: the
// frame system numbers them from 0, one a render.
std::string RoadPicFramePath(const std::string& folder, u32 renders);

// A capture file (a 24- or 32-bit uncompressed bitmap) as 0xFFRRGGBB
// pixels, top row first; false for anything else.
bool RoadPicReadBmp(const std::string& path, u32* width, u32* height, std::vector<u32>* pixels);

// The picture halved in both directions, each pixel the mean of four.
void RoadPicHalve(const std::vector<u32>& pixels, u32 width, u32 height, std::vector<u32>* half);
