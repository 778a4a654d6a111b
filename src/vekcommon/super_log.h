// CSuperLog: the suite's log, one file "log/VekCustomer.log" under the client folder.
// Every line is flushed at once so that nothing is lost when the process dies.
#pragma once

#include <string>

class CSuperLog {
 public:
  // Appends one line. The level and flag are kept for the callers' sake; every caller
  // passes 1 and true.
  static void WriteLog(const std::string& text, int level = 1, bool flag = true);
  // The file the log writes to now (follows the client folder).
  static std::string LogFilePath();
};
