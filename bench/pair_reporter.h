// PairReporter: the console output of Google Benchmark, then a table that sets each of our
// cases ("<ours>/<case>") beside the same work done by raw SQLite ("raw/<case>") with the
// ratio of the two, which is the figure the benchmarks are read by.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class PairReporter : public benchmark::ConsoleReporter {
 public:
  // ours: the name prefix of our cases; title: the heading of the case column; realTime:
  // compare wall-clock time instead of CPU time.
  PairReporter(std::string ours, std::string title, bool realTime = false)
      : ours_(std::move(ours)), title_(std::move(title)), realTime_(realTime) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration)
        times_[r.benchmark_name()] =
            (realTime_ ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime()) * 1e9 /
            benchmark::GetTimeUnitMultiplier(r.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    const char* unit = realTime_ ? "us" : "cpu us";
    std::printf("\n%-24s %10s %s %10s %s %8s\n", title_.c_str(), ours_.c_str(), unit, "raw",
                unit, "ratio");
    const std::string prefix = ours_ + "/";
    for (const auto& [name, ns] : times_) {
      if (name.rfind(prefix, 0) != 0) continue;
      const std::string what = name.substr(prefix.size());
      auto raw = times_.find("raw/" + what);
      if (raw == times_.end()) continue;
      std::printf("%-24s %14.2f %14.2f %8.2f\n", what.c_str(), ns / 1000, raw->second / 1000,
                  ns / raw->second);
    }
  }

  // Nanoseconds per iteration by benchmark name; 0 for a case that did not run.
  double Time(const std::string& name) const {
    auto it = times_.find(name);
    return it == times_.end() ? 0 : it->second;
  }

 private:
  std::string ours_, title_;
  bool realTime_;
  std::map<std::string, double> times_;
};
