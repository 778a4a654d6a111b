// The suite log on spdlog. The sink follows the client folder: when the folder changes
// (the host sets it at start, tests change it per case) the file sink is made anew.
#include "vekcommon/super_log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/debug_output.h"
#include "vekcommon/util.h"

namespace {

std::mutex g_mutex;
std::string g_path;
std::shared_ptr<spdlog::logger> g_logger;

std::string PathFor(const std::string& dir) { return dir + "/log/VekCustomer.log"; }

// Called with g_mutex held.
spdlog::logger* LoggerFor(const std::string& path) {
  std::error_code ec;
  // A folder removed and made again (tests do it) leaves the sink writing to a lost file.
  if (g_logger && g_path == path && std::filesystem::exists(path, ec)) return g_logger.get();
  g_logger.reset();
  g_path = path;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, false);
  // Not registered with spdlog's registry: the logger lives and dies here.
  g_logger = std::make_shared<spdlog::logger>("VekCustomer", std::move(sink));
  g_logger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%t] %v");
  g_logger->set_level(spdlog::level::trace);
  g_logger->flush_on(spdlog::level::trace);
  return g_logger.get();
}

}  // namespace

void CSuperLog::WriteLog(const std::string& text, int level, bool) {
  try {
    const std::string path = PathFor(CUtil::GetCurrentPath());
    std::lock_guard<std::mutex> lock(g_mutex);
    spdlog::logger* logger = LoggerFor(path);
    logger->log(level <= 1 ? spdlog::level::info : spdlog::level::debug, "{}", text);
    logger->flush();
  } catch (const std::exception& e) {
    // The log must never take its caller down; the line goes to the debugger instead.
    try {
      OutputDebugString("CSuperLog::WriteLog failed (" + std::string(e.what()) + "): " + text);
    } catch (...) {
    }
  } catch (...) {
  }
}

std::string CSuperLog::LogFilePath() { return PathFor(CUtil::GetCurrentPath()); }
