// Kills the crash driver with SIGKILL at random moments while it saves sale bills (100 times
// in a row, each run starting where the killed one left off), starts it once more as the
// next start of the program, then checks the shop: the file is intact, every bill whose
// commit was reported is there with its change file and mobile file, the change files'
// versions run from 1 without a gap or a repeat, nothing is left owed, and the books balance
// (current stock = ledger sum, owed amounts = the bills' debts, each bill's money = its
// receipts).
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

pid_t Start(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    std::string exe = VEK_CRASH_DRIVER_EXE;
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// Lines in the driver's side file of committed bills (0 while it does not exist).
int CommittedLines(const std::string& path) {
  std::ifstream in(path);
  int n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

}  // namespace

TEST(CrashDriver, KilledSavesLeaveAConsistentShop) {
  std::string pattern = (fs::temp_directory_path() / "vekcrash-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string home = pattern, done = home + "/done.txt";
  const int init = Wait(Start({"--home", home, "--init"}));
  ASSERT_TRUE(WIFEXITED(init) && WEXITSTATUS(init) == 0);

  std::mt19937 rnd(20240305);
  constexpr int kKills = 100;
  for (int k = 0; k < kKills; ++k) {
    const pid_t pid = Start({"--home", home, "--done", done, "--seed", std::to_string(k + 1)});
    // On a busy machine a start can take longer than the random delay: the first run goes
    // on until a bill has committed, so the checks below always have committed bills.
    for (int waited = 0; k == 0 && CommittedLines(done) == 0 && waited < 600; ++waited)
      usleep(50000);
    // Long enough to start, open the shop and commit some bills; short enough to land
    // anywhere in a save.
    usleep(150000 + rnd() % 400000);
    kill(pid, SIGKILL);
    const int status = Wait(pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the driver stopped by itself at kill " << k;
  }

  const int resumed = Wait(Start({"--home", home, "--resume"}));
  ASSERT_TRUE(WIFEXITED(resumed) && WEXITSTATUS(resumed) == 0) << "files still owed";

  SQLite::Database db(home + "/VekDB.db", SQLite::OPEN_READWRITE);
  EXPECT_EQ("ok", db.execAndGet("PRAGMA integrity_check").getString());

  // Bills that must exist: the last line about their code is a reported commit.
  std::map<std::string, char> last;
  {
    std::ifstream in(done);
    std::string line;
    while (std::getline(in, line))
      if (line.size() > 2) last[line.substr(2)] = line[0];
  }
  int committed = 0;
  SQLite::Statement has(db, "select count(1) from T_Sale where BillCode=?");
  for (const auto& [code, what] : last) {
    if (what != 'S') continue;
    ++committed;
    has.bind(1, code);
    ASSERT_TRUE(has.executeStep());
    EXPECT_EQ(1, has.getColumn(0).getInt()) << code;
    has.reset();
  }
  EXPECT_GT(committed, 0) << "no bill was committed before the kills";
  EXPECT_EQ(0, db.execAndGet("select count(1) from S_Outbox").getInt());

  // Change files: "M01_<order>_<type>_<version>.json"; every committed bill has its SALEBILL
  // file and its mobile file "SALE_<code>_<stamp>.json".
  std::vector<long> versions;
  std::set<std::string> billFiles, mobileBills;
  for (const auto& e : fs::directory_iterator(home + "/CSDataUp")) {
    ASSERT_EQ(".json", e.path().extension().string()) << "left behind: " << e.path();
    const std::string name = e.path().stem().string();
    versions.push_back(std::stol(name.substr(name.rfind('_') + 1)));
    if (name.find("_SALEBILL_SALEBILL_") == std::string::npos) continue;
    Json::Value doc;
    std::ifstream in(e.path());
    ASSERT_TRUE(Json::Reader().parse(in, doc)) << name;
    billFiles.insert(doc["Data"]["BillData"]["BillCode"].asString());
  }
  for (const auto& e : fs::directory_iterator(home + "/MobData")) {
    ASSERT_EQ(".json", e.path().extension().string()) << "left behind: " << e.path();
    const std::string name = e.path().stem().string();
    if (name.rfind("SALE_", 0) == 0) mobileBills.insert(name.substr(5, name.rfind('_') - 5));
  }
  for (const auto& [code, what] : last) {
    if (what != 'S') continue;
    EXPECT_TRUE(billFiles.count(code)) << "no change file for " << code;
    EXPECT_TRUE(mobileBills.count(code)) << "no mobile file for " << code;
  }
  std::sort(versions.begin(), versions.end());
  for (size_t i = 0; i < versions.size(); ++i)
    ASSERT_EQ(static_cast<long>(i + 1), versions[i]) << "versions repeat or skip";
  EXPECT_EQ(std::to_string(versions.size()),
            db.execAndGet("select SetVal from S_SysSetting where SetType='JSONVER'").getString());

  EXPECT_EQ(0, db.execAndGet("select count(1) from T_Prod p where abs(CurStock-(select "
                             "ifnull(sum(Count),0) from T_ProdStock s where s.ProdID=p.ProdID))"
                             ">1e-6")
                   .getInt());
  EXPECT_EQ(0, db.execAndGet("select count(1) from T_Customer c where abs(CurAmount-(select "
                             "ifnull(sum(OweAmount),0) from T_Sale s where s.CompanyCode="
                             "c.CustCode))>0.005")
                   .getInt());
  EXPECT_EQ(0, db.execAndGet("select count(1) from T_Sale s where abs(GetAmount-(select "
                             "ifnull(sum(RecAmount),0) from T_Receipts r where r.BillCode="
                             "s.BillCode AND r.BillType in (1,19)))>0.005")
                   .getInt());
  EXPECT_EQ(0, db.execAndGet("select count(1) from T_SaleList l where not exists (select 1 "
                             "from T_Sale s where s.SaleID=l.SaleID)")
                   .getInt());
  fs::remove_all(home);
}
