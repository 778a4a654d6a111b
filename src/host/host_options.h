// Command line of vekclient.
//   --home DIR            the shop's home folder (default ./vekdata)
//   --demo                add the demo shop when the databases are created
//   --user NAME --password TEXT   log in without the dialog (scripts); on a new shop the
//                         administrator's password is set to TEXT
//   --offscreen           no display: open functions, save pictures, exit
//   --open CODE           open a function after log-in (repeatable; "all": every function
//                         of the menu)
//   --screenshot FILE     with one --open: the picture of the host after opening it
//   --screenshot-dir DIR  one picture per opened function, DIR/CODE.png
//   --size WxH            the frame's size (default 1280x800), e.g. 1024x768 for pictures
//   --set S/KEY=VALUE     writes KEY of section S of VekClient.ini before opening (repeatable)
//   --plugin FILE         the plug-in (default libVekCustomer.so beside the program)
//   --check               check every stored figure against its ledger, print the
//                         differences, exit 1 when there are any
//   --help, -h            print the options and exit
#pragma once

#include <optional>
#include <string>
#include <vector>

struct HostOptions {
  std::string home = "vekdata";
  bool demo = false;
  std::string user;
  std::optional<std::string> password;
  bool offscreen = false;
  std::vector<std::string> open;
  std::string screenshot;
  std::string screenshotDir;
  std::string plugin;
  int width = 1280, height = 800;
  struct Setting {
    std::string section, key, value;
  };
  std::vector<Setting> settings;
  bool check = false;  // the ledger self-check of the shop; no log-in, no window
  bool help = false;  // print HostUsage() and exit; the other options are not checked
};

// False with a message for an unknown option or a missing value.
bool ParseHostOptions(const std::vector<std::string>& args, HostOptions& out, std::string& msg);
// The options with what each does, for --help and after a refused command line.
std::string HostUsage();
