// Folders of the client and the host, and the three configuration files read through
// SimpleIni. Each file is cached and re-read when its size or time stamp changes, so a
// key read in a loop costs a map look-up, and an edit by another process is still seen.
#define SI_NO_CONVERSION
#include <SimpleIni.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "vekcommon/internal.h"
#include "vekcommon/util.h"

namespace fs = std::filesystem;

namespace {

std::mutex g_pathMutex;
std::string g_clientPath;
std::string g_hostPath;

std::string NormalizeDir(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// What tells one version of a file from another: one stat() per read.
struct FileStamp {
  bool exists = false;
  long long size = 0;
  long long sec = 0;
  long long nsec = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return {true, static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
          static_cast<long long>(st.st_mtim.tv_nsec)};
}

std::string DefaultDir() {
  std::error_code ec;
  auto cwd = fs::current_path(ec);
  return ec ? std::string(".") : cwd.string();
}

// One configuration file as last read from disk.
struct IniEntry {
  bool loaded = false;
  bool damaged = false;
  FileStamp stamp;
  std::unique_ptr<CSimpleIniA> ini;
};

std::mutex g_iniMutex;
std::map<std::string, IniEntry> g_iniCache;

std::unique_ptr<CSimpleIniA> NewIni() {
  // UTF-8, one value per key, multi-line values allowed.
  auto ini = std::make_unique<CSimpleIniA>(true, false, true);
  ini->SetSpaces(false);
  return ini;
}

// A file is damaged when it is not UTF-8 text or SimpleIni refuses it; it then reads
// as if it were empty, so every key gives its default.
void Load(const std::string& path, IniEntry& e) {
  e.ini = NewIni();
  e.damaged = false;
  e.stamp = StampOf(path);
  e.loaded = true;
  if (!e.stamp.exists) return;
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string data = ss.str();
  if (!in && !in.eof()) {
    e.damaged = true;
    return;
  }
  std::string body = data.rfind("\xEF\xBB\xBF", 0) == 0 ? data.substr(3) : data;
  if (body.find('\0') != std::string::npos || !vekcommon::IsValidUtf8(body) ||
      e.ini->LoadData(data) < 0) {
    e.ini = NewIni();
    e.damaged = true;
  }
}

IniEntry& Current(const std::string& path) {
  IniEntry& e = g_iniCache[path];
  if (!e.loaded) {
    Load(path, e);
    return e;
  }
  if (StampOf(path) != e.stamp) Load(path, e);
  return e;
}

// SimpleIni keeps "\n" inside a multi-line value but drops "\r"; the suite joins lines
// with "\r\n", so a stored line break reads back as "\r\n".
std::string RestoreLineEnds(const char* value) {
  std::string v(value ? value : "");
  if (v.find('\n') == std::string::npos) return v;
  std::string out;
  out.reserve(v.size() + 8);
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\n' && (i == 0 || v[i - 1] != '\r')) out += '\r';
    out += v[i];
  }
  return out;
}

std::string Read(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& def) {
  std::lock_guard<std::mutex> lock(g_iniMutex);
  IniEntry& e = Current(path);
  bool multi = false;
  const char* v = e.ini->GetValue(section.c_str(), key.c_str(), nullptr, &multi);
  if (!v) return def;
  return RestoreLineEnds(v);
}

// Writes a temporary file and renames it over path, so a reader never sees half a file.
// durable: the data reaches the disk before the rename (fsync); otherwise a later sync of the
// file system makes it durable.
bool WriteFileReplacing(const std::string& path, const std::string& data, bool durable) {
  static std::atomic<unsigned> counter{0};
  std::string tmp = path + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if ((durable && ::fsync(fd) != 0) || ::close(fd) != 0 ||
      ::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

bool WriteFileDurably(const std::string& path, const std::string& data) {
  return WriteFileReplacing(path, data, true);
}

std::string ClientFile(const char* name) { return CUtil::GetCurrentPath() + "/" + name; }

}  // namespace

namespace vekcommon {
// Shared with the UTF-8 file writer of util.cpp.
bool WriteFileAtomically(const std::string& path, const std::string& data, bool durable) {
  return WriteFileReplacing(path, data, durable);
}
}  // namespace vekcommon

void CUtil::SetCurrentPath(const std::string& dir) {
  std::lock_guard<std::mutex> lock(g_pathMutex);
  g_clientPath = NormalizeDir(dir);
}

void CUtil::SetCurrentPathHost(const std::string& dir) {
  std::lock_guard<std::mutex> lock(g_pathMutex);
  g_hostPath = NormalizeDir(dir);
}

std::string CUtil::GetCurrentPath(bool) {
  std::lock_guard<std::mutex> lock(g_pathMutex);
  if (g_clientPath.empty()) g_clientPath = DefaultDir();
  return g_clientPath;
}

std::string CUtil::GetCurrentPathHost(bool) {
  {
    std::lock_guard<std::mutex> lock(g_pathMutex);
    if (!g_hostPath.empty()) return g_hostPath;
  }
  return GetCurrentPath();
}

std::string CUtil::GetVekClientINIVal(const std::string& section, const std::string& key,
                                      const std::string& def) {
  return Read(ClientFile("VekClient.ini"), section, key, def);
}

std::string CUtil::GetVekClientINIVal2(const std::string& section, const std::string& key,
                                       const std::string& def) {
  return Read(ClientFile("VekClientEx.ini"), section, key, def);
}

std::string CUtil::GetVekClientINIValHost(const std::string& section, const std::string& key,
                                          const std::string& def) {
  return Read(GetCurrentPathHost() + "/VekHost.ini", section, key, def);
}

bool CUtil::SetVekClientINIVal(const std::string& section, const std::string& key,
                               const std::string& value) {
  if (section.empty() || key.empty()) return false;
  const std::string dir = GetCurrentPath();
  const std::string path = dir + "/VekClient.ini";
  std::lock_guard<std::mutex> lock(g_iniMutex);
  IniEntry& e = Current(path);
  if (e.damaged) {
    // Keep the damaged file for inspection before it is replaced by a sound one.
    std::error_code ec;
    fs::copy_file(path, path + ".damaged", fs::copy_options::overwrite_existing, ec);
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::string data;
  bool ok = e.ini->SetValue(section.c_str(), key.c_str(), value.c_str()) >= 0 &&
            e.ini->Save(data, false) >= 0 && WriteFileDurably(path, data);
  // Re-read in every case so the cache never holds a value that is not on disk.
  Load(path, e);
  return ok;
}
