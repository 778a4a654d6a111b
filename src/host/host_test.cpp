/*
 * Tests the host with GoogleTest under one shared QApplication. The areas covered are option
 * parsing, log-in and password storage, user administration, the log-in dialog, Qt translations,
 * full offscreen runs, backup and restore, and the frame's command and key handling. Fixture tests
 * make a fresh temporary home for each test, clear the in-memory values and point CUtil's current
 * paths at that home, and remove it afterwards. Dialogs and menus are answered by
 * CScriptedInteraction instead of a person.
 */
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <QAction>
#include <QMenuBar>
#include <QMenu>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPushButton>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "data/shop_db.h"
#include "host/host_app.h"
#include "host/host_frame.h"
#include "host/host_login.h"
#include "host/host_options.h"
#include "host/host_users.h"
#include "host/shop_backup.h"
#include "platform/library.h"
#include "vekcommon/password_hash.h"
#include "vekcommon/util.h"
#include "vekcontrol/scripted_interaction.h"

namespace fs = std::filesystem;

namespace {

// Builds one QApplication on the first call and never deletes it, so every test, fixture or plain,
// shares it. argc and argv are static because QApplication keeps referring to them for as long as
// it lives.
QApplication& App() {
  static int argc = 1;
  static char name[] = "host_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    // mkdtemp replaces the XXXXXX in place, so pattern names the created folder afterwards; a null
    // result stops the test before home_ is set.
    std::string pattern = (fs::temp_directory_path() / "vekhost-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    // Drops memory values left by an earlier test, such as _CURUSERID, before the paths move to
    // the new home.
    CUtil::ClearMemoryValues();
    CUtil::SetCurrentPath(home_);
    CUtil::SetCurrentPathHost(home_);
  }
  void TearDown() override {
    CUtil::ClearMemoryValues();
    // The error_code overload keeps a failed removal from throwing during teardown.
    std::error_code ec;
    fs::remove_all(home_, ec);
  }
  std::string home_;
};

TEST(HostOptions, ParsesAndRefuses) {
  HostOptions o;
  std::string msg;
  ASSERT_TRUE(ParseHostOptions(
      {"--home", "/tmp/x", "--demo", "--user", "admin", "--password", "pw", "--offscreen", "--open",
       "FKHGL01", "--open", "all", "--screenshot-dir", "shots", "--size", "1024x768", "--set",
       "SYSCONFIG/USEKAITAI=1"},
      o, msg))
      << msg;
  EXPECT_EQ(o.home, "/tmp/x");
  EXPECT_TRUE(o.demo && o.offscreen);
  EXPECT_EQ(o.open, (std::vector<std::string>{"FKHGL01", "all"}));
  EXPECT_EQ(*o.password, "pw");
  EXPECT_EQ(1024, o.width);
  EXPECT_EQ(768, o.height);
  ASSERT_EQ(1u, o.settings.size());
  // The section, key and value come from splitting at the first '/' and the first '='.
  EXPECT_EQ("SYSCONFIG|USEKAITAI|1",
            o.settings[0].section + "|" + o.settings[0].key + "|" + o.settings[0].value);
  struct {
    std::vector<std::string> args;
    const char* msg;
  } bad[] = {{{"--bogus"}, "unknown option --bogus"},
             {{"--home"}, "--home needs a value"},
             {{"--offscreen", "--user", "admin"},
              "--offscreen needs --user and --password (or VEKCLIENT_PASSWORD)"},
             {{"--size", "big"}, "--size needs WIDTHxHEIGHT, e.g. 1024x768"},
             {{"--size", "100x100"}, "--size needs WIDTHxHEIGHT, e.g. 1024x768"},
             {{"--set", "USEKAITAI=1"}, "--set needs SECTION/KEY=VALUE"},
             {{"--set", "SYSCONFIG/=1"}, "--set needs SECTION/KEY=VALUE"}};
  // Cleared first; otherwise the --offscreen case without --password would take the variable and
  // pass.
  unsetenv("VEKCLIENT_PASSWORD");
  for (auto& b : bad) {
    HostOptions x;
    EXPECT_FALSE(ParseHostOptions(b.args, x, msg));
    EXPECT_EQ(msg, b.msg);
  }
  // A script hands the password over through the environment; --password wins over it.
  setenv("VEKCLIENT_PASSWORD", "from-env", 1);
  HostOptions e;
  // With no --password, the variable fills password, and that also satisfies --offscreen.
  EXPECT_TRUE(ParseHostOptions({"--offscreen", "--user", "admin"}, e, msg)) << msg;
  EXPECT_EQ("from-env", e.password.value_or(""));
  HostOptions given;
  EXPECT_TRUE(ParseHostOptions({"--user", "admin", "--password", "pw"}, given, msg));
  EXPECT_EQ("pw", given.password.value_or(""));
  HostOptions none;  // no user: nothing to log in
  // Empty args pass too, because home keeps its default.
  EXPECT_TRUE(ParseHostOptions({}, none, msg));
  EXPECT_FALSE(none.password);
  // Cleared again so later tests do not see it.
  unsetenv("VEKCLIENT_PASSWORD");
}

TEST(HostOptions, HelpWinsOverEverythingAndNamesEveryOption) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h"}, {"--offscreen", "--help", "--bogus"}}) {
    HostOptions o;
    std::string msg;
    // The help flag returns before the unknown option or the --offscreen check is reached.
    EXPECT_TRUE(ParseHostOptions(args, o, msg)) << msg;
    EXPECT_TRUE(o.help);
  }
  const std::string usage = HostUsage();
  // "--screenshot " has a trailing space so that it cannot be matched inside "--screenshot-dir".
  for (const char* option : {"--home", "--demo", "--user", "--password", "--offscreen", "--open",
                             "--screenshot ", "--screenshot-dir", "--size", "--set", "--plugin",
                             "--check", "--help"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

TEST_F(HostTest, AnOperatorChangesTheirOwnPasswordOnlyWithTheCurrentOne) {
  std::string msg;
  ASSERT_TRUE(CreateShopDatabases(home_, msg)) << msg;
  SQLite::Database db(home_ + "/VekDB.db", SQLite::OPEN_READWRITE);
  // User 1 is the fresh shop's admin account, as the log-in test below also shows; giving it a
  // password makes the current-password check meaningful.
  ASSERT_TRUE(SetUserPassword(db, 1, "old-pass"));
  const struct {
    const char *current, *next, *again, *msg;
  } refused[] = {{"wrong", "new-pass", "new-pass", "原密码不正确！"},
                 {"old-pass", "new-pass", "new-typo", "两次输入的新密码不一致或为空！"},
                 {"old-pass", "", "", "两次输入的新密码不一致或为空！"}};
  // Each refusal is matched by its exact message. The order of checks in ChangeOwnPassword decides
  // the message, so a wrong current password is reported even when both new entries agree.
  for (const auto& r : refused) {
    EXPECT_FALSE(ChangeOwnPassword(db, "admin", r.current, r.next, r.again, msg));
    EXPECT_EQ(r.msg, msg);
  }
  ASSERT_TRUE(ChangeOwnPassword(db, "admin", "old-pass", "new-pass", "new-pass", msg)) << msg;
  HostUser user;
  // After the change, only the new password opens the account.
  EXPECT_EQ(LoginResult::kRefused, CheckLogin(db, "admin", "old-pass", user));
  EXPECT_EQ(LoginResult::kOk, CheckLogin(db, "admin", "new-pass", user));
}

TEST_F(HostTest, UsersAreAddedStoppedResetAndGivenTheRightsOfTheirRole) {
  std::string msg;
  ASSERT_TRUE(CreateShopDatabases(home_, msg)) << msg;
  SQLite::Database db(home_ + "/VekDB.db", SQLite::OPEN_READWRITE);
  ASSERT_TRUE(AddShopUser(db, {"小李", "002", "销售员", "li-pass"}, msg)) << msg;
  // Refusals write nothing.
  EXPECT_FALSE(AddShopUser(db, {" 小李 ", "", "", "x"}, msg));
  EXPECT_EQ("用户[小李]已存在！", msg);
  EXPECT_FALSE(AddShopUser(db, {"", "", "", "x"}, msg));
  EXPECT_EQ("用户名不能为空！", msg);
  EXPECT_FALSE(AddShopUser(db, {"小张", "", "", ""}, msg));
  EXPECT_EQ("密码不能为空！", msg);
  std::vector<ShopUser> users = ListShopUsers(db);
  // The list holds the admin and 小李, and users[1] relies on the new user coming second.
  ASSERT_EQ(2u, users.size());
  const int li = users[1].id;
  HostUser user;
  EXPECT_EQ(LoginResult::kOk, CheckLogin(db, "小李", "li-pass", user));
  EXPECT_EQ(db.execAndGet("select Password from T_User where UserName='小李'").getString().find(
                "li-pass"),
            std::string::npos);  // only a salted hash is kept

  // Stopping: not oneself, never the last administrator; a stopped user cannot log in.
  EXPECT_FALSE(SetShopUserDisabled(db, 1, true, 1, msg));
  EXPECT_EQ("不能停用自己！", msg);
  // The fourth argument is the acting user. Acting as 小李 against user 1, the only administrator,
  // is refused, and the unchanged IsDisable below shows that the refusal wrote nothing.
  EXPECT_FALSE(SetShopUserDisabled(db, 1, true, li, msg));
  EXPECT_EQ("不能停用最后一个管理员！", msg);
  EXPECT_EQ(0, db.execAndGet("select IsDisable from T_User where ID=1").getInt());
  // User 1 stops 小李, which blocks the log-in; enabling 小李 again lets the password reset below be
  // checked by a log-in.
  ASSERT_TRUE(SetShopUserDisabled(db, li, true, 1, msg)) << msg;
  EXPECT_EQ(LoginResult::kRefused, CheckLogin(db, "小李", "li-pass", user));
  ASSERT_TRUE(SetShopUserDisabled(db, li, false, 1, msg)) << msg;

  // A new password that differs from its repetition is refused.
  EXPECT_FALSE(ResetShopUserPassword(db, li, "new", "neu", msg));
  ASSERT_TRUE(ResetShopUserPassword(db, li, "new-li", "new-li", msg)) << msg;
  EXPECT_EQ(LoginResult::kOk, CheckLogin(db, "小李", "new-li", user));

  // Rights: exactly those of the model user.
  ASSERT_TRUE(AddShopUser(db, {"小王", "003", "销售员", "wang"}, msg)) << msg;
  const int wang = ListShopUsers(db).back().id;
  // 小李 gets two rights, and 小王 gets one that 小李 lacks, to show whether the copy adds or replaces.
  db.exec("insert into T_User_Privilege(UserID,PrivCode) values(" + std::to_string(li) +
          ",'010101'),(" + std::to_string(li) + ",'010102'),(" + std::to_string(wang) +
          ",'019999')");
  ASSERT_TRUE(CopyShopUserRights(db, li, wang, msg)) << msg;
  // Sorting in the subquery makes the group_concat text stable enough to compare as a whole.
  SQLite::Statement rights(db, "select group_concat(PrivCode) from (select PrivCode from "
                               "T_User_Privilege where UserID=? order by PrivCode)");
  rights.bind(1, wang);
  ASSERT_TRUE(rights.executeStep());
  // 小王's own 019999 is gone, so the copy replaces the target's rights rather than adding to them.
  EXPECT_EQ("010101,010102", rights.getColumn(0).getString());
  // An unknown model user is refused.
  EXPECT_FALSE(CopyShopUserRights(db, 999, wang, msg));
}

TEST_F(HostTest, LoginStoresOnlySaltedHashesAndAsksAdminForAFirstPassword) {
  std::string msg;
  ASSERT_TRUE(CreateShopDatabases(home_, msg)) << msg;
  SQLite::Database db(home_ + "/VekDB.db", SQLite::OPEN_READWRITE);
  // 小王 is a non-administrator with an empty password, and 老李 below is the same but disabled.
  db.exec("insert into T_User(ID,UserName,IsAdmin,IsUser,Password) values(5,'小王',0,1,'')");
  db.exec(
      "insert into T_User(ID,UserName,IsAdmin,IsUser,IsDisable,Password) "
      "values(6,'老李',0,1,1,'')");
  HostUser user;
  // An administrator with an empty stored password gets kNeedsNewPassword whatever is typed, and
  // user is filled for the dialog that follows.
  EXPECT_EQ(CheckLogin(db, "admin", "", user), LoginResult::kNeedsNewPassword);
  EXPECT_EQ(user.id, 1);
  EXPECT_TRUE(user.isAdmin);
  EXPECT_EQ(CheckLogin(db, "小王", "", user), LoginResult::kRefused);  // no password yet
  EXPECT_FALSE(SetUserPassword(db, 1, ""));
  ASSERT_TRUE(SetUserPassword(db, 1, "geheim-1"));
  ASSERT_TRUE(SetUserPassword(db, 5, "geheim-1"));
  // A password can be stored for a disabled user; 老李 is still refused in the cases below.
  ASSERT_TRUE(SetUserPassword(db, 6, "geheim-1"));

  SQLite::Statement q(db, "select Password from T_User where ID in (1,5) order by ID");
  ASSERT_TRUE(q.executeStep());
  std::string h1 = q.getColumn(0).getString();
  ASSERT_TRUE(q.executeStep());
  std::string h5 = q.getColumn(0).getString();
  EXPECT_EQ(h1.find("geheim"), std::string::npos);
  // The stored text starts with the Argon2id prefix of the usual encoded-hash form.
  EXPECT_EQ(h1.rfind("$argon2id$", 0), 0u);
  EXPECT_NE(h1, h5);  // salted: same password, different texts

  struct {
    const char* name;
    const char* password;
    LoginResult result;
  } cases[] = {
      {"admin", "geheim-1", LoginResult::kOk},     {"admin", "geheim-2", LoginResult::kRefused},
      {"admin", "", LoginResult::kRefused},        {"小王", "geheim-1", LoginResult::kOk},
      {"老李", "geheim-1", LoginResult::kRefused}, {"nobody", "geheim-1", LoginResult::kRefused}};
  for (auto& c : cases)
    EXPECT_EQ(CheckLogin(db, c.name, c.password, user), c.result) << c.name << c.password;
  // Verify refuses both an empty stored text and one that is not a hash.
  EXPECT_FALSE(CPasswordHash::Verify("x", ""));
  EXPECT_FALSE(CPasswordHash::Verify("x", "x"));

  // Fills user with 小王 so that PublishUser writes a non-administrator.
  CheckLogin(db, "小王", "geheim-1", user);
  PublishUser(user);
  EXPECT_EQ(CUtil::GetMemoryValue("_CURUSERID"), "5");
  EXPECT_EQ(CUtil::GetMemoryValue("_CURUSERNAME"), "小王");
  EXPECT_EQ(CUtil::GetMemoryValue("_ISADMIN"), "0");
  // PublishUser writes to both places: the memory values above and the client ini here.
  EXPECT_EQ(CUtil::GetVekClientINIVal("SYSCONFIG", "LASTLOGINUSERID", ""), "5");
}

TEST_F(HostTest, LoginDialogTypesIntoThePasswordWhenTheNameIsKnown) {
  std::string msg;
  ASSERT_TRUE(CreateShopDatabases(home_, msg)) << msg;
  SQLite::Database db(home_ + "/VekDB.db", SQLite::OPEN_READWRITE);
  ASSERT_TRUE(SetUserPassword(db, 1, "geheim-1"));
  CScriptedInteraction ui;
  for (const char* last : {"admin", ""}) {
    CUtil::SetVekClientINIVal("SYSCONFIG", "LASTLOGINUSER", last);
    int focus = -1;  // the focused field's echo mode, read while the dialog lives
    ui.OnNextDialog([&](QDialog& dlg) {
      auto* focused = qobject_cast<QLineEdit*>(dlg.focusWidget());
      if (!focused) return QDialog::Rejected;
      focus = focused->echoMode();
      // Text is typed only into a password field. When the last user is known, the focus starts
      // there, so the first dialog logs in.
      if (focused->echoMode() == QLineEdit::Password) focused->setText("geheim-1");
      return QDialog::Accepted;
    });
    // For an empty last user, the focus is on the name field and nothing is typed, so the accepted
    // dialog cannot log in. The second handler then rejects the next dialog, and InteractiveLogin
    // returns false.
    const bool known = *last != '\0';
    if (!known) ui.OnNextDialog([](QDialog&) { return QDialog::Rejected; });  // then give up
    HostUser user;
    EXPECT_EQ(InteractiveLogin(db, user), known) << last;
    EXPECT_EQ(focus, known ? QLineEdit::Password : QLineEdit::Normal) << last;
  }
}

TEST(HostTranslations, StandardButtonsReadInChineseOnceInstalled) {
  App();
  const QString file =
      QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_zh_CN.qm";
  // The test is skipped rather than failed when the system lacks the translation file.
  if (!QFileInfo::exists(file))
    GTEST_SKIP() << file.toStdString() << " is missing (Debian package qt6-translations-l10n)";
  ASSERT_TRUE(InstallQtTranslations());
  EXPECT_TRUE(InstallQtTranslations());  // a second call changes nothing
  QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().toStdString(), "取消");
}

TEST_F(HostTest, OffscreenRunOnAFreshHomeOpensEveryFunctionAndPicturesIt) {
  HostOptions o;
  o.home = home_;
  o.demo = true;
  o.user = "admin";
  o.password = "demo-pass";
  o.offscreen = true;
  o.open = {"all"};
  o.screenshotDir = home_ + "/shots";
  o.plugin = VEK_PLUGIN_FILE;
  // The first run on an empty home creates the demo shop, sets the admin password to demo-pass,
  // opens every menu function and saves one picture each.
  ASSERT_EQ(RunHost(o), 0);
  EXPECT_EQ(CUtil::GetMemoryValue("_ISLOCCLIENT"), "1");  // from the VekHost.ini written

  SQLite::Database db(home_ + "/VekDB.db", SQLite::OPEN_READONLY);
  SQLite::Statement codes(db,
                          "select FuncCode from T_Function where FuncType=1 and ParentCode='FKH'");
  int n = 0;
  while (codes.executeStep()) {
    std::string code = codes.getColumn(0).getString();
    QImage shot(QString::fromStdString(home_ + "/shots/" + code + ".png"));
    EXPECT_FALSE(shot.isNull()) << code;
    EXPECT_GT(shot.width(), 100) << code;
    ++n;
  }
  // Every function of type 1 under FKH must have left a readable picture wider than 100 pixels
  // named after its code, and the loop must have found exactly this many.
  EXPECT_EQ(n, 27);
  EXPECT_EQ(db.execAndGet("select count(1) from T_Customer where CustName='张三'").getInt(), 1);

  // The password is set now: a wrong one is refused, the right one logs in again.
  o.open = {"FKHGL01"};
  o.screenshotDir.clear();
  o.screenshot = home_ + "/start.png";
  o.password = "wrong";
  // RunHost returns 2 for a refused log-in, so the first run really stored demo-pass.
  EXPECT_EQ(RunHost(o), 2);
  o.password = "demo-pass";
  EXPECT_EQ(RunHost(o), 0);
  EXPECT_FALSE(QImage(QString::fromStdString(o.screenshot)).isNull());

  // The demo shop's figures agree with their ledgers; a drifted one makes --check fail.
  HostOptions check;
  check.home = home_;
  check.check = true;
  check.plugin = VEK_PLUGIN_FILE;
  EXPECT_EQ(RunHost(check), 0);
  {
    SQLite::Database rw(home_ + "/VekDB.db", SQLite::OPEN_READWRITE);
    // Adding 1 to a stored figure makes it disagree with its ledger.
    rw.exec("update T_Customer set CurAmount=CurAmount+1 where CustName='张三'");
  }
  // --check exits with 1 when it finds differences and 3 when the home does not exist.
  EXPECT_EQ(RunHost(check), 1);
  check.home = home_ + "/none";
  EXPECT_EQ(RunHost(check), 3);
}

// The 系统 menu: the ledger self-check, and a warning while card passwords use the built-in key.
TEST_F(HostTest, SystemMenuWarnsOfTheBuiltInCardKeyUntilTheChainSetsItsOwn) {
  std::string msg;
  ASSERT_TRUE(CreateShopDatabases(home_, msg)) << msg;
  // Builds a fresh frame on each call so that the menu reflects the current ini, and collects the
  // item texts under the 系统 menu.
  auto systemMenu = [&] {
    CHostFrame frame(PluginEntries{}, home_);
    std::vector<std::string> texts;
    for (QAction* menu : frame.menuBar()->actions())
      if (menu->text() == QString::fromUtf8("系统"))
        for (QAction* a : menu->menu()->actions()) texts.push_back(a->text().toStdString());
    return texts;
  };
  std::vector<std::string> texts = systemMenu();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "账目自检"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "⚠ 会员卡密码使用内置默认密钥"), texts.end());
  // With the chain's own AESKEY and AESIV in SYSCONFIG, the warning item disappears.
  CUtil::SetVekClientINIVal("SYSCONFIG", "AESKEY", "ChainKey-0123456");
  CUtil::SetVekClientINIVal("SYSCONFIG", "AESIV", "ChainIV--6543210");
  texts = systemMenu();
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "⚠ 会员卡密码使用内置默认密钥"), texts.end());
}

// A backup copies the shop while it is open; a restore is checked, staged and put in place at
// the next start, the replaced data kept.
TEST_F(HostTest, BackupAndStagedRestoreBringBackTheShopAsItWas) {
  std::string msg, folder;
  ASSERT_TRUE(CreateShopDatabases(home_, msg)) << msg;
  {
    // The module keeps the shop open (WAL) while the backup is taken.
    SQLite::Database db(home_ + "/VekDB.db", SQLite::OPEN_READWRITE);
    // With WAL, recent rows can still sit in the write-ahead file of the open connection, so B1
    // shows whether the backup catches them.
    db.exec("PRAGMA journal_mode=WAL");
    db.exec("insert into T_Customer(CustCode,CustName,CustType) values('B1','备份前',1)");
    int lastDone = 0, lastTotal = 0;
    // The progress callback's last call must report done equal to a non-zero total.
    ASSERT_TRUE(BackupShop(home_, folder, msg, [&](int d, int t) {
      lastDone = d;
      lastTotal = t;
    })) << msg;
    EXPECT_GT(lastTotal, 0);
    EXPECT_EQ(lastDone, lastTotal);
    EXPECT_TRUE(fs::exists(folder + "/VekDB.db"));
    EXPECT_TRUE(fs::exists(folder + "/PrintDB.db"));
    // B2 is written after the backup and must be absent once it is restored.
    db.exec("insert into T_Customer(CustCode,CustName,CustType) values('B2','备份后',1)");
  }

  // Not a backup: refused, nothing staged.
  fs::create_directories(home_ + "/junk");
  // A file named like the database but holding plain text is rejected, and so is a missing folder
  // below.
  std::ofstream(home_ + "/junk/VekDB.db") << "not a database";
  EXPECT_FALSE(StageRestore(home_, home_ + "/junk", msg));
  EXPECT_EQ("所选文件不是完好的门店数据备份！", msg);
  EXPECT_FALSE(StageRestore(home_, home_ + "/nothing", msg));

  ASSERT_TRUE(StageRestore(home_, folder, msg)) << msg;
  // At the next start, before the shop is opened:
  bool applied = false;
  // ApplyStagedRestore is called before anything opens the shop, and applied reports whether a
  // staged restore was found.
  ASSERT_TRUE(ApplyStagedRestore(home_, msg, &applied)) << msg;
  EXPECT_TRUE(applied);
  SQLite::Database restored(home_ + "/VekDB.db", SQLite::OPEN_READONLY);
  EXPECT_EQ(1, restored.execAndGet("select count(1) from T_Customer where CustCode='B1'").getInt());
  EXPECT_EQ(0, restored.execAndGet("select count(1) from T_Customer where CustCode='B2'").getInt());
  // The replaced data is kept beside the backups, and a second start has nothing to apply.
  int kept = 0;
  for (const auto& e : fs::directory_iterator(home_ + "/备份"))
    if (e.path().filename().string().find("恢复前") != std::string::npos) ++kept;
  EXPECT_EQ(1, kept);
  // A second call still succeeds but finds nothing staged.
  EXPECT_TRUE(ApplyStagedRestore(home_, msg, &applied));
  EXPECT_FALSE(applied);
}

TEST_F(HostTest, FrameAnswersWindowCommandsAndCountsChangeFiles) {
  std::string msg;
  ASSERT_TRUE(CreateShopDatabases(home_, msg)) << msg;
  CUtil::CreateMemoryMapping("_CURUSERID", "1");
  // The frame gets the plug-in's exported entry points; the library stays loaded until after the
  // frame's scope ends.
  HMODULE plugin = LoadLibrary(VEK_PLUGIN_FILE);
  ASSERT_NE(plugin, nullptr) << LibraryError();
  PluginEntries entries;
  entries.load = reinterpret_cast<LoadPluginItemFn>(GetProcAddress(plugin, "LoadPluginItem"));
  entries.preTranslate =
      reinterpret_cast<DllPreTranslateMessageFn>(GetProcAddress(plugin, "DllPreTranslateMessage"));
  {
    CHostFrame frame(entries, home_);
    // The third field grants the right to open, so FKHGLLB01 cannot be opened.
    frame.SetFunctions({{"FKHGL01", "客户管理", true}, {"FKHGLLB01", "客户列表", false}});
    EXPECT_EQ(frame.OpenFunction("FKHGLLB01"), nullptr);  // no right
    // Command 100 opens a function by its code in a new tab.
    frame.OnCommand(100, "FKHGL01");
    ASSERT_EQ(frame.Tabs()->count(), 1);
    EXPECT_EQ(frame.Tabs()->tabText(0).toStdString(), "客户管理");
    // The menu shows an open function's tab instead of opening it a second time.
    EXPECT_NE(frame.ShowFunction("FKHGL01"), nullptr);
    EXPECT_EQ(frame.Tabs()->count(), 1);
    // Windows hide the buttons of commands this host does not carry out.
    EXPECT_EQ(kHostDoesNotAnswer, frame.OnCommand(kHostAsksAnswers, "113"));
    EXPECT_EQ(kHostDoesNotAnswer, frame.OnCommand(kHostAsksAnswers, "106"));
    EXPECT_NE(kHostDoesNotAnswer, frame.OnCommand(kHostAsksAnswers, "107"));
    {
      // The start page's tile of further functions: a menu of what the operator may open.
      CScriptedInteraction ui;
      // The scripted menu answer is set up before command 107 shows the menu.
      ui.MenuNext(1);
      frame.OnCommand(107, "FKHGL01", {}, 300 | (200 << 16));
      ASSERT_FALSE(ui.Log().empty());
      EXPECT_EQ("menu", ui.Log().back().kind);
      EXPECT_EQ(frame.Tabs()->count(), 1);  // the chosen function was open: its tab is shown
    }

    // Command 101 passes a value to an open function, and the value lands in its field named
    // "2003".
    frame.OnCommand(101, "FKHGL01", "13800000001");
    auto* edit = frame.Tabs()->widget(0)->findChild<QLineEdit*>("2003");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text().toStdString(), "13800000001");
    EXPECT_EQ(frame.Tabs()->count(), 1);  // forwarded, not opened again
    frame.OnCommand(105, VekCmdArg());
    frame.OnCommand(113, "FCGDD01");  // logged only
    EXPECT_EQ(frame.Tabs()->count(), 1);

    EXPECT_EQ(frame.WaitingFiles(), 0);
    fs::create_directories(home_ + "/CSDataUp");
    std::ofstream(home_ + "/CSDataUp/001_A_B_1.json") << "{}";
    std::ofstream(home_ + "/CSDataUp/001_A_B_2.json") << "{}";
    // processEvents delivers the posted message before the count is read.
    PostMessage(GetVekMainDlgHwnd(), 0x13A9, 1, 0x3F5);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.WaitingFiles(), 2);
    PostMessage(GetVekMainDlgHwnd(), 0x13A9, 2, 3);  // owed files that could not be written
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.UnwrittenFiles(), 3);

    // Closing the only tab leaves no open items.
    frame.CloseTab(0);
    EXPECT_TRUE(frame.OpenItems().empty());

    // Esc in an embedded window ends it and takes its tab along; no empty tab stays.
    frame.OnCommand(100, "FKHGL01");
    ASSERT_EQ(frame.Tabs()->count(), 1);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(frame.Tabs()->widget(0), &esc);
    // Delivers the pending deferred deletes so that the ended window is really gone before the tab
    // count is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame.Tabs()->count(), 0);
    EXPECT_TRUE(frame.OpenItems().empty());
  }
  // The library is freed only after the frame and its plug-in windows are destroyed.
  FreeLibrary(plugin);
}

}  // namespace

namespace {

// Counts the key-down messages the frame offers to the plug-in through preTranslate.
int g_offered = 0;
BOOL CountOffer(MSG* msg) {
  if (msg->message == WM_KEYDOWN) ++g_offered;
  return 0;  // not taken: the key goes on to the window
}

// Qt may build every key event at the same address; each one still reaches the plug-in once.
TEST_F(HostTest, EveryKeyPressInAFunctionWindowIsOfferedOnce) {
  PluginEntries entries;
  entries.preTranslate = CountOffer;
  CHostFrame frame(entries, home_);
  // The page and its line edit become owned by the tab widget once added.
  auto* page = new QWidget;
  auto* edit = new QLineEdit(page);
  frame.Tabs()->addTab(page, "page");
  // The frame is shown so that key events sent to the edit follow the frame's normal path.
  frame.show();
  g_offered = 0;
  for (int i = 0; i < 3; ++i) {
    // Each loop pass builds the event on the stack, so the three presses can share one address.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
  }
  // Each of the three presses must be offered once, no more and no fewer.
  EXPECT_EQ(3, g_offered);
}

}  // namespace
