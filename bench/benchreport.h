// A console reporter that also keeps the CPU time of every benchmark by name,
// for the side-by-side ratios the benchmarks print (wall time suffers when
// the machine is shared).
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      times[run.benchmark_name()] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // How many times faster ours ran than theirs (0 when either is missing).
  double Ratio(const std::string& theirs, const std::string& ours) {
    return times.count(theirs) && times.count(ours) && times[ours] > 0 ? times[theirs] / times[ours]
                                                                       : 0.0;
  }
  std::map<std::string, double> times;
};
