// bench_host_start: what a shop waits for when it starts the program. The host (vekclient
// beside this program) starts offscreen, logs in, loads the plug-in, opens the customer start
// page and saves its picture; beside it an empty Qt window of the same size that also saves
// its picture (bench_empty_window), and the log-in password check alone (a deliberate cost:
// Argon2id), which the host's time includes.
//   bench_host_start [--runs N]
// Prints the median and the spread (fastest, slowest) of N runs of each, and the ratio of the
// host without its password check to the empty window.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "vekcommon/password_hash.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Runs the program with its arguments, output discarded; the wall time in ms, or -1.
double Run(const std::vector<std::string>& args) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return Millis(Clock::now() - start);
}

struct Figures {
  double median, fastest, slowest;
};
Figures Summary(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return {n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.front(), v.back()};
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 15;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[++i]));
  const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
  const std::string client = (bin / "vekclient").string();
  const std::string empty = (bin / "bench_empty_window").string();
  const fs::path home = fs::temp_directory_path() / ("vekhost-" + std::to_string(getpid()));
  const std::string password = "bench-password";
  setenv("QT_QPA_PLATFORM", "offscreen", 1);

  if (Run({client, "--home", home.string(), "--demo", "--user", "admin", "--password", password,
           "--offscreen"}) < 0) {
    std::fprintf(stderr, "bench_host_start: the demo shop could not be made\n");
    return 1;
  }
  const std::string picture = (home / "start.png").string();
  std::vector<double> host, window, check;
  const std::string stored = CPasswordHash::Hash(password);
  for (int i = 0; i < runs; ++i) {  // taking turns, so a busy moment hits both
    host.push_back(Run({client, "--home", home.string(), "--user", "admin", "--password", password,
                        "--offscreen", "--open", "FKHGL01", "--screenshot", picture}));
    window.push_back(Run({empty, picture}));
    const auto start = Clock::now();
    if (!CPasswordHash::Verify(password, stored)) return 1;
    check.push_back(Millis(Clock::now() - start));
  }
  fs::remove_all(home);
  if (std::count(host.begin(), host.end(), -1) || std::count(window.begin(), window.end(), -1)) {
    std::fprintf(stderr, "bench_host_start: a run failed\n");
    return 1;
  }
  const Figures h = Summary(host), w = Summary(window), c = Summary(check);
  std::printf("%-34s %9s %9s %9s  (%d runs)\n", "", "median", "fastest", "slowest", runs);
  std::printf("%-34s %9.1f %9.1f %9.1f ms\n", "host to first window (all)", h.median, h.fastest,
              h.slowest);
  std::printf("%-34s %9.1f %9.1f %9.1f ms\n", "  of which the password check", c.median, c.fastest,
              c.slowest);
  std::printf("%-34s %9.1f %9.1f %9.1f ms\n", "empty Qt window with its picture", w.median,
              w.fastest, w.slowest);
  std::printf("%-34s %9.2f\n", "host without the check / empty", (h.median - c.median) / w.median);
  return 0;
}
