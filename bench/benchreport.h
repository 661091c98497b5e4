// A console reporter that also keeps the CPU and wall times of every
// benchmark by name, for the side-by-side ratios the benchmarks print (CPU
// time where both sides run on the calling thread: wall time suffers when the
// machine is shared).
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred)  // skipped: no time to compare
        continue;
      times[run.benchmark_name()] = run.GetAdjustedCPUTime();
      realTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // How many times faster ours ran than theirs (0 when either is missing).
  double Ratio(const std::string& theirs, const std::string& ours) {
    return times.count(theirs) && times.count(ours) && times[ours] > 0 ? times[theirs] / times[ours]
                                                                       : 0.0;
  }
  // The same by wall time, for peers that run on threads of their own (whose
  // work the calling thread's CPU time does not show).
  double RealRatio(const std::string& theirs, const std::string& ours) {
    return realTimes.count(theirs) && realTimes.count(ours) && realTimes[ours] > 0
               ? realTimes[theirs] / realTimes[ours]
               : 0.0;
  }
  std::map<std::string, double> times;
  std::map<std::string, double> realTimes;
};
