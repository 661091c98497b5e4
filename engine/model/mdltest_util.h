// Shared by the model tests: collects the log lines written while it lives.
#pragma once

#include <string>
#include <vector>

#include "tools/model/mdlwrite.h"
#include "tools/testing/qvlog.h"

using MdlLogCapture = QvLogCapture;

// Whether one of the lines holds the text.
inline bool MdlHasLine(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos)
      return true;
  return false;
}

// A geoset of one triangle placed by world transform 0.
inline MdlGeosetOut MdlTestTriangle() {
  MdlGeosetOut s;
  for (float x : {0.0f, 1.0f, 0.0f}) {
    const float v[3] = {x, x == 0 ? 0.0f : 1.0f, 1};
    const u8* p = reinterpret_cast<const u8*>(v);
    s.vertices.insert(s.vertices.end(), p, p + 12);
    s.indices[0].push_back(u16(s.vertexCount++));
  }
  s.groupMatrixCounts.push_back(1);
  s.matrixIndices.push_back(0);
  return s;
}
