/*
 * Writes each text to standard error under one lock, adding a newline when it lacks one.
 */
#include "platform/debug_output.h"

#include <cstdio>
#include <mutex>

void OutputDebugString(const std::string& text) {
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  std::fwrite(text.data(), 1, text.size(), stderr);
  if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
}
