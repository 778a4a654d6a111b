/*
 * Turns the command-line words of vekclient into a HostOptions and supplies the usage text for
 * --help. Options are read left to right. A repeated single-valued option overwrites the earlier
 * value, while --open and --set add to lists. After the loop, checks that span several options run
 * in order: a non-empty home, the password taken from VEKCLIENT_PASSWORD, and the needs of
 * --offscreen.
 */
#include "host/host_options.h"

#include <cstdlib>

// This text is kept by hand in step with the parser below; a test looks for each option name in
// it.
std::string HostUsage() {
  return "usage: vekclient [options]\n"
         "  --home DIR            the shop's home folder (default ./vekdata)\n"
         "  --demo                add the demo shop when the databases are created\n"
         "  --user NAME           log in as NAME without the dialog (needs --password)\n"
         "  --password TEXT       the password of --user; on a new shop it becomes the\n"
         "                        administrator's password (scripts: set VEKCLIENT_PASSWORD\n"
         "                        instead, which the process list does not show)\n"
         "  --offscreen           no display: open functions, save pictures, exit\n"
         "                        (needs --user and --password)\n"
         "  --open CODE           open a function after log-in (repeatable; all: every\n"
         "                        function of the menu)\n"
         "  --screenshot FILE     with one --open: a picture of the window after opening it\n"
         "  --screenshot-dir DIR  one picture per opened function, DIR/CODE.png\n"
         "  --size WxH            the frame's size (default 1280x800)\n"
         "  --set S/KEY=VALUE     write KEY of section S of VekClient.ini before opening\n"
         "                        (repeatable)\n"
         "  --plugin FILE         the plug-in (default libVekCustomer.so beside the program)\n"
         "  --check               check every stored figure against its ledger and print\n"
         "                        the differences (exit status 1 when there are any)\n"
         "  --help, -h            print these options and exit\n";
}

bool ParseHostOptions(const std::vector<std::string>& args, HostOptions& out, std::string& msg) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next word as the value and moves i past it, so a value that starts with "--" is
    // taken as it stands. At the end of args the option fails with "<option> needs a value".
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) {
        msg = a + " needs a value";
        return false;
      }
      into = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      out.help = true;
      // Returns at once, so later words, even unknown ones, and the checks after the loop are all
      // skipped; for example, "--offscreen --help --bogus" succeeds.
      return true;
    } else if (a == "--demo") {
      out.demo = true;
    } else if (a == "--check") {
      out.check = true;
    } else if (a == "--offscreen") {
      out.offscreen = true;
    } else if (a == "--home") {
      if (!value(out.home)) return false;
    } else if (a == "--user") {
      if (!value(out.user)) return false;
    } else if (a == "--password") {
      if (!value(v)) return false;
      out.password = v;
    } else if (a == "--open") {
      if (!value(v)) return false;
      out.open.push_back(v);
    } else if (a == "--screenshot") {
      if (!value(out.screenshot)) return false;
    } else if (a == "--screenshot-dir") {
      if (!value(out.screenshotDir)) return false;
    } else if (a == "--size") {
      if (!value(v)) return false;
      // Splits at the first 'x' and reads each side with atoi, which gives 0 for non-digits. For
      // example, "1024x768" gives 1024 and 768, while "big" has no 'x', gives 0x0 and fails the
      // range check.
      const size_t x = v.find('x');
      const int w = x == std::string::npos ? 0 : std::atoi(v.substr(0, x).c_str());
      const int h = x == std::string::npos ? 0 : std::atoi(v.substr(x + 1).c_str());
      // Accepted sizes run from 320x240 up to 7680x4320, both ends included.
      if (w < 320 || h < 240 || w > 7680 || h > 4320) {
        msg = "--size needs WIDTHxHEIGHT, e.g. 1024x768";
        return false;
      }
      out.width = w;
      out.height = h;
    } else if (a == "--set") {
      if (!value(v)) return false;
      const size_t slash = v.find('/'), eq = v.find('=');
      // The section must not be empty (slash not first), and the key needs at least one character
      // (eq at least two past slash), so "SYSCONFIG/=1" is refused, as is an '=' before the first
      // '/'. The value may be empty and may hold further '=' or '/', e.g. "S/K=a=b" gives key K
      // and value "a=b".
      if (slash == std::string::npos || eq == std::string::npos || slash == 0 || eq < slash + 2) {
        msg = "--set needs SECTION/KEY=VALUE";
        return false;
      }
      out.settings.push_back({v.substr(0, slash), v.substr(slash + 1, eq - slash - 1), v.substr(eq + 1)});
    } else if (a == "--plugin") {
      if (!value(out.plugin)) return false;
    } else {
      msg = "unknown option " + a;
      return false;
    }
  }
  // HostOptions starts home as "vekdata", so from a default object this fails only when --home was
  // given an empty word.
  if (out.home.empty()) {
    msg = "--home needs a folder";
    return false;
  }
  // A password given to a script through the environment stays out of the process list.
  if (!out.user.empty() && !out.password)
    if (const char* env = std::getenv("VEKCLIENT_PASSWORD")) out.password = env;
  // This runs after the environment step. That step reads the variable only when a user is named
  // and --password was absent, so --password wins, and the variable alone can satisfy this check.
  // An empty password still counts as given, because only the optional's presence is tested.
  if (out.offscreen && (out.user.empty() || !out.password)) {
    msg = "--offscreen needs --user and --password (or VEKCLIENT_PASSWORD)";
    return false;
  }
  return true;
}
