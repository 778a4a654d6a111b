// PairReporter: the console output of Google Benchmark, then a table that sets each of our
// cases ("<ours>/<case>") beside the same work done by raw SQLite ("raw/<case>") with the
// ratio of the two, which is the figure the benchmarks are read by. With repetitions
// (--benchmark_repetitions) each case's figure is the median of its runs, which a busy
// machine moves much less than a single run, shown with the fastest and slowest run; the
// ratio of the best runs is shown beside it (other work on the machine only ever adds time).
// Times in milliseconds per iteration.
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

class PairReporter : public benchmark::ConsoleReporter {
 public:
  // ours: the name prefix of our cases; title: the heading of the case column; realTime:
  // compare wall-clock time (or the manual time of cases that set it) instead of CPU time.
  PairReporter(std::string ours, std::string title, bool realTime = false)
      : title_(std::move(title)), realTime_(realTime) {
    pairs_.push_back({std::move(ours), "raw", ""});
  }

  // A further pair of prefixes, shown in a table of its own under label (for example our
  // cases rolled back beside raw SQLite's rolled back, to see what the commit costs).
  void AddPair(std::string ours, std::string raw, std::string label) {
    pairs_.push_back({std::move(ours), std::move(raw), std::move(label)});
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions the console shows each case's aggregates, not every run.
    std::vector<Run> shown;
    for (const auto& r : runs) {
      if (!r.error_occurred && r.run_type == Run::RT_Iteration)
        runs_[r.run_name.function_name].push_back(
            (realTime_ ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime()) * 1e9 /
            benchmark::GetTimeUnitMultiplier(r.time_unit));
      if (r.run_type != Run::RT_Iteration || r.repetitions <= 1 || r.error_occurred)
        shown.push_back(r);
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    const char* unit = realTime_ ? "ms" : "cpu ms";
    for (const Pair& p : pairs_) {
      bool header = false;
      const std::string prefix = p.ours + "/";
      for (const auto& [name, times] : runs_) {
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string what = name.substr(prefix.size()), other = p.raw + "/" + what;
        const double ns = Time(name), raw = Time(other);
        if (raw <= 0) continue;
        if (!header) {
          if (!p.label.empty()) std::printf("\n%s", p.label.c_str());
          std::printf("\n%-22s %9s %-17s %9s %-17s %7s %7s %5s\n", title_.c_str(),
                      (p.ours + " " + unit).c_str(), "(fastest-slowest)",
                      (p.raw + " " + unit).c_str(), "(fastest-slowest)", "ratio", "best", "runs");
          header = true;
        }
        std::printf("%-22s %9.3f %-17s %9.3f %-17s %7.2f %7.2f %5zu\n", what.c_str(), ns / 1e6,
                    Spread(name).c_str(), raw / 1e6, Spread(other).c_str(), ns / raw,
                    Best(name) / Best(other), times.size());
      }
    }
  }

  // Nanoseconds per iteration by benchmark name (the median of its runs); 0 for a case that
  // did not run.
  double Time(const std::string& name) const {
    auto it = runs_.find(name);
    if (it == runs_.end() || it->second.empty()) return 0;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }

  // Nanoseconds per iteration of the fastest run; 0 for a case that did not run.
  double Best(const std::string& name) const {
    auto it = runs_.find(name);
    if (it == runs_.end() || it->second.empty()) return 0;
    return *std::min_element(it->second.begin(), it->second.end());
  }
  double Worst(const std::string& name) const {
    auto it = runs_.find(name);
    if (it == runs_.end() || it->second.empty()) return 0;
    return *std::max_element(it->second.begin(), it->second.end());
  }
  // "(fastest-slowest)" of the runs in ms.
  std::string Spread(const std::string& name) const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.3f-%.3f)", Best(name) / 1e6, Worst(name) / 1e6);
    return buf;
  }

  // Appends flag ("--benchmark_x=value") to the command line unless it sets that option.
  static void DefaultFlag(std::vector<char*>& args, const char* flag) {
    const size_t nameLen = std::strcspn(flag, "=");
    for (char* a : args)
      if (std::strncmp(a, flag, nameLen) == 0) return;
    args.push_back(const_cast<char*>(flag));
  }

 private:
  struct Pair {
    std::string ours, raw, label;
  };
  std::string title_;
  bool realTime_;
  std::vector<Pair> pairs_;
  std::map<std::string, std::vector<double>> runs_;
};

// SQLite's own time per statement text on the watched connections (SQLITE_TRACE_PROFILE),
// printed slowest first.
class StatementProfile {
 public:
  static void Watch(sqlite3* db) { sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, &OnProfile, nullptr); }

  static void Print() {
    std::vector<std::pair<std::string, Sum>> rows(Sums().begin(), Sums().end());
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return a.second.ns > b.second.ns; });
    std::printf("\n%10s %9s %9s  statement\n", "total ms", "runs", "us/run");
    for (const auto& [sql, sum] : rows)
      std::printf("%10.1f %9ld %9.2f  %.100s\n", sum.ns / 1e6, sum.runs, sum.ns / sum.runs / 1e3,
                  sql.c_str());
  }

 private:
  struct Sum {
    double ns = 0;
    long runs = 0;
  };
  static std::map<std::string, Sum>& Sums() {
    static std::map<std::string, Sum> sums;
    return sums;
  }
  static int OnProfile(unsigned, void*, void* stmt, void* ns) {
    Sum& s = Sums()[sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))];
    s.ns += static_cast<double>(*static_cast<sqlite3_int64*>(ns));
    ++s.runs;
    return 0;
  }
};
