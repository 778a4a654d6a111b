// vek-suite-server: the suite's online services on 127.0.0.1 for the demo and manual tests.
// --demo adds the demo cards and approves submitted text-message templates at once.
// Usage: vek-suite-server [PORT] [--account NAME] [--sms-balance N] [--demo]
// Prints "PORT <n>" once it listens, then serves until SIGINT or SIGTERM.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "suite-server/suite_server.h"

namespace {

void AddDemoCards(vek::SuiteServer& server) {
  vek::SuiteServer::Card stored;
  stored.cardID = "20240101090000001";
  stored.cardNo = "V1001";
  stored.cardName = "充值卡";
  stored.cardType = 1024;
  stored.customerCode = "20240101090000000";
  stored.customerName = "演示会员";
  stored.mobNumb = "13800000001";
  stored.startDate = "2024-01-01";
  stored.endDate = "2099-12-31";
  stored.initPassWord = "123456";
  vek::SuiteServer::CardOpt issue;
  issue.dataKey = "20240101090000002";
  issue.optType = 0;
  issue.money = 500;
  issue.startDate = stored.startDate;
  issue.endDate = stored.endDate;
  issue.optDate = "2024-01-01 09:00:00";
  stored.opts.push_back(issue);
  server.PutCard(stored);

  vek::SuiteServer::Card count = stored;
  count.cardID = "20240101090000003";
  count.cardNo = "V1002";
  count.cardName = "次卡";
  count.cardType = 256;
  count.opts[0].dataKey = "20240101090000004";
  count.opts[0].money = 10;
  server.PutCard(count);
}

int Usage() {
  std::fprintf(stderr, "usage: vek-suite-server [PORT] [--account NAME] [--sms-balance N] [--demo]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  vek::SuiteServer server;
  bool demo = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--account" && i + 1 < argc) {
      server.SetAccount(argv[++i]);
    } else if (arg == "--sms-balance" && i + 1 < argc) {
      server.SetSmsBalance(std::strtoll(argv[++i], nullptr, 10));
    } else if (arg == "--demo") {
      demo = true;
    } else if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos &&
               arg.size() <= 5) {
      port = std::atoi(arg.c_str());
      if (port > 65535) return Usage();
    } else {
      return Usage();
    }
  }
  if (demo) {
    AddDemoCards(server);
    server.SetSmsAutoApprove(true);  // the demo's templates need no waiting
  }

  // Wait for the end signal synchronously, so no handler runs inside the server's code.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // inherited by the serving threads

  if (server.Start(port) < 0) {
    std::fprintf(stderr, "vek-suite-server: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  std::printf("PORT %d\n", server.Port());
  std::fflush(stdout);
  int sig = 0;
  sigwait(&signals, &sig);
  server.Stop();
  return 0;
}
