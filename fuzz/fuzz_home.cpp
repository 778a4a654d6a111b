/*
 * Gives each fuzz program one home folder: the first call to Home makes a fresh folder under the
 * temporary folder, sets it as both current paths of CUtil, and removes it with its contents at
 * program exit. Check aborts on a broken property.
 */
#include "fuzz_home.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "vekcommon/util.h"

namespace fuzz {

namespace {

std::string MakeHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vekfuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  CUtil::SetCurrentPath(pattern);
  CUtil::SetCurrentPathHost(pattern);
  return pattern;
}

struct HomeFolder {
  std::string path = MakeHome();
  ~HomeFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

const std::string& Home() {
  static HomeFolder home;
  return home.path;
}

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

}  // namespace fuzz
