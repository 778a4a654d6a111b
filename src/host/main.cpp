// vekclient: the shop's desktop client (see host_options.h for the command line).
#include <QApplication>

#include <cstdlib>
#include <iostream>

#include "host/host_app.h"
#include "host/host_options.h"

int main(int argc, char** argv) {
  // The program name is left out; only the options are parsed.
  std::vector<std::string> args(argv + 1, argv + argc);
  HostOptions options;
  std::string msg;
  if (!ParseHostOptions(args, options, msg)) {
    std::cerr << "vekclient: " << msg << "\n" << HostUsage();
    // Exit code 2 marks a bad command line.
    return 2;
  }
  if (options.help) {
    std::cout << HostUsage();
    return 0;
  }
  // Must come before the QApplication below, which picks its platform plugin when constructed.
  if (options.offscreen || options.check) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QString::fromUtf8("客户管理"));
  return RunHost(options);
}
