/*
 * Starts the host program and runs it until exit. RunHost resolves the home folder, then either
 * runs the plug-in's ledger check or applies a staged restore, creates the shop databases,
 * optionally adds the demo shop and logs a user in, either from the options or through a dialog.
 * It then loads the plug-in's entry points and shows the frame with the user's menu.
 * PublishHostValues writes a default VekHost.ini when none exists and maps its RUNTIME keys; both
 * paths call it before loading the plug-in. In offscreen mode COffscreenUI replaces the
 * interaction UI and each requested function is saved as a picture instead of entering the event
 * loop.
 */
#include "host/host_app.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QTranslator>

#define SI_NO_CONVERSION  // UTF-8 in, UTF-8 out
#include <SimpleIni.h>
#include <SQLiteCpp/Statement.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "data/shop_db.h"
#include "host/demo_shop.h"
#include "host/host_defaults.h"
#include "host/host_frame.h"
#include "host/host_login.h"
#include "host/offscreen_ui.h"
#include "host/shop_backup.h"
#include "platform/library.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"

namespace fs = std::filesystem;

namespace {

// A zero-length file counts as missing, just like an absent one; the error_code overloads keep the
// checks from throwing.
bool FileMissingOrEmpty(const fs::path& p) {
  std::error_code ec;
  return !fs::exists(p, ec) || fs::file_size(p, ec) == 0;
}

// Reads the top-level functions under parent FKH with FuncType 1, in SortID order. A function is
// enabled for an administrator, when it has an empty PrivCode, or when the user holds at least one
// privilege row with that code.
std::vector<HostFunction> ReadMenu(SQLite::Database& db, const HostUser& user) {
  std::vector<HostFunction> out;
  SQLite::Statement q(db,
                      "SELECT A.FuncCode,A.FuncName,A.PrivCode,"
                      "(SELECT count(1) FROM T_User_Privilege B WHERE B.UserID=? AND B.PrivCode=A.PrivCode) "
                      "FROM V_FUNCRPRI A WHERE A.Status>-1 AND A.FuncType=1 AND A.ParentCode=? "
                      "ORDER BY A.SortID");
  q.bind(1, user.id);
  q.bind(2, "FKH");
  while (q.executeStep()) {
    HostFunction f;
    f.code = q.getColumn(0).getString();
    f.name = q.getColumn(1).getString();
    f.enabled = user.isAdmin || q.getColumn(2).getString().empty() || q.getColumn(3).getInt() > 0;
    out.push_back(f);
  }
  return out;
}

}  // namespace

// Allows up to three tries, and Cancel ends the loop at once with false. The typed name becomes
// lastUser even after a refusal, so the next dialog shows it.
bool InteractiveLogin(SQLite::Database& db, HostUser& user) {
  std::string lastUser = CUtil::GetVekClientINIVal("SYSCONFIG", "LASTLOGINUSER", "admin");
  for (int attempt = 0; attempt < 3; ++attempt) {
    QDialog dlg;
    dlg.setWindowTitle(QString::fromUtf8("登录"));
    // The widgets are parented to dlg, so they are destroyed with it at the end of each try.
    auto* form = new QFormLayout(&dlg);
    auto* name = new QLineEdit(ToQ(lastUser), &dlg);
    auto* password = new QLineEdit(&dlg);
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QString::fromUtf8("用户名"), name);
    form->addRow(QString::fromUtf8("密码"), password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    form->addRow(buttons);
    // A known name is filled in: the typing goes to the password.
    (lastUser.empty() ? name : password)->setFocus();
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    if (RunModalDialog(dlg, "HostLoginDlg") != QDialog::Accepted) return false;
    lastUser = FromQ(name->text());
    // CheckLogin fills user. With kNeedsNewPassword the new password is asked twice, and an empty
    // or mismatched pair uses up one of the three tries.
    LoginResult r = CheckLogin(db, FromQ(name->text()), FromQ(password->text()), user);
    if (r == LoginResult::kOk) return true;
    if (r == LoginResult::kNeedsNewPassword) {
      std::string first, second;
      if (!VekUI().InputText("首次登录，请设置管理员密码", true, first, nullptr)) return false;
      if (!VekUI().InputText("请再次输入新密码", true, second, nullptr)) return false;
      if (first.empty() || first != second) {
        ShowMessageBox("两次输入的密码不一致或为空！", VEK_ICON_WARNING);
        continue;
      }
      if (!SetUserPassword(db, user.id, first)) {
        ShowMessageBox("密码保存失败！", VEK_ICON_ERROR);
        return false;
      }
      // user is already filled by CheckLogin, so saving the new password completes the log-in.
      return true;
    }
    ShowMessageBox("用户名或密码错误！", VEK_ICON_WARNING);
  }
  return false;
}

bool InstallQtTranslations() {
  // The static pointer makes loading happen once per process; after a failure the translator is
  // deleted and a later call tries again.
  static QTranslator* installed = nullptr;
  if (installed) return true;
  auto* translator = new QTranslator(qApp);
  if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), "qtbase", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    CSuperLog::WriteLog("Qt's Chinese translations (qtbase_zh_CN.qm) were not loaded", 1, true);
    delete translator;
    return false;
  }
  installed = translator;
  return true;
}

namespace {

std::string PluginPath(const HostOptions& opt) {
  if (!opt.plugin.empty()) return opt.plugin;
  // Without an explicit plug-in path, the library is looked for next to the executable.
  return FromQ(QCoreApplication::applicationDirPath()) + "/libVekCustomer.so";
}

// --check: the plug-in's ledger self-check of an existing shop, printed; no log-in.
int CheckLedgers(const HostOptions& opt, const std::string& homeDir, bool missing) {
  // Exit code 3 covers both no shop and no plug-in; otherwise the check's own return value becomes
  // the exit code.
  if (missing) {
    std::cerr << "vekclient: no shop in " << homeDir << "\n";
    return 3;
  }
  // RUNTIME values are published before the plug-in loads, in the same order as the normal start.
  PublishHostValues(homeDir);
  HMODULE plugin = LoadLibrary(PluginPath(opt));
  auto check = plugin ? reinterpret_cast<VekCheckLedgersFn>(GetProcAddress(plugin, "VekCheckLedgers"))
                      : nullptr;
  if (!check) {
    std::cerr << "vekclient: plug-in not loaded: " << LibraryError() << "\n";
    if (plugin) FreeLibrary(plugin);
    return 3;
  }
  // The callback writes each reported line to standard output; its user-data argument is passed as
  // nullptr and ignored. The path temporary lives until the call returns.
  const int rc = check(
      (homeDir + "/VekDB.db").c_str(),
      [](const char* line, void*) { std::cout << line << "\n"; }, nullptr);
  FreeLibrary(plugin);
  return rc;
}

}  // namespace

void PublishHostValues(const std::string& homeDir) {
  const std::string path = homeDir + "/VekHost.ini";
  // A default file is written only when the file is missing or empty, so edited values are kept.
  if (FileMissingOrEmpty(path)) {
    std::ofstream out(path);
    out << host_defaults::DefaultHostIni();
  }
  CSimpleIniA ini;
  ini.SetUnicode(true);
  // If the file cannot be loaded, the function returns without mapping anything.
  if (ini.LoadFile(path.c_str()) < 0) return;
  CSimpleIniA::TNamesDepend keys;
  ini.GetAllKeys("RUNTIME", keys);
  for (const auto& k : keys) {
    const char* v = ini.GetValue("RUNTIME", k.pItem, "");
    // Each RUNTIME key becomes a memory mapping named by the key and holding its value; a missing
    // value maps to an empty string.
    CUtil::CreateMemoryMapping(k.pItem, v ? v : "");
  }
}

// Exit codes: 1 for a restore, creation or demo failure, 2 for a refused log-in, 3 for a missing
// plug-in, 4 for a picture that was not saved; otherwise the event loop's result.
int RunHost(const HostOptions& opt) {
  std::error_code ec;
  fs::path home = fs::absolute(opt.home, ec);
  fs::create_directories(home, ec);
  const std::string homeDir = home.string();
  CUtil::SetCurrentPath(homeDir);
  CUtil::SetCurrentPathHost(homeDir);
  InstallQtTranslations();  // after the home folder: the log lives there

  if (opt.check) return CheckLedgers(opt, homeDir, FileMissingOrEmpty(home / "VekDB.db"));
  // A restore staged from the 系统 menu takes its place before anything opens the shop
  // (the check above only reads, and leaves it staged).
  {
    std::string why;
    bool restored = false;
    if (!ApplyStagedRestore(homeDir, why, &restored)) {
      std::cerr << "vekclient: the staged restore was not applied: " << why << "\n";
      return 1;
    }
    if (restored) std::cout << "vekclient: the shop's data was restored from a backup\n";
  }
  // fresh is measured before CreateShopDatabases, which would otherwise leave the file non-empty,
  // so the demo shop goes only into a shop that did not exist before.
  const bool fresh = FileMissingOrEmpty(home / "VekDB.db");
  std::string msg;
  if (!CreateShopDatabases(homeDir, msg)) {
    std::cerr << "vekclient: the shop could not be created: " << msg << "\n";
    return 1;
  }
  PublishHostValues(homeDir);

  HostUser user;
  {
    // This read-write connection closes at the end of the block, before the frame reads the menu
    // through its own read-only one.
    SQLite::Database db(homeDir + "/VekDB.db", SQLite::OPEN_READWRITE);
    db.setBusyTimeout(3000);
    if (fresh && opt.demo) {
      if (!AddDemoShop(db, msg)) {
        std::cerr << "vekclient: " << msg << "\n";
        return 1;
      }
      std::cout << "vekclient: demo shop created in " << homeDir << "\n";
    }
    if (!opt.user.empty()) {
      // With --user, a first log-in needing a new password takes the given password as the new
      // one; without a password the start fails with code 2.
      LoginResult r = CheckLogin(db, opt.user, opt.password.value_or(""), user);
      if (r == LoginResult::kNeedsNewPassword) {
        if (!opt.password || !SetUserPassword(db, user.id, *opt.password)) {
          std::cerr << "vekclient: the administrator's first password could not be set\n";
          return 2;
        }
        std::cout << "vekclient: password of " << user.name << " set\n";
      } else if (r != LoginResult::kOk) {
        std::cerr << "vekclient: log-in refused\n";
        return 2;
      }
    } else if (!InteractiveLogin(db, user)) {
      return 2;
    }
  }
  PublishUser(user);
  CSuperLog::WriteLog("vekclient: log-in of " + user.name, 1, true);

  HMODULE plugin = LoadLibrary(PluginPath(opt));
  PluginEntries entries;
  if (plugin) {
    entries.load = reinterpret_cast<LoadPluginItemFn>(GetProcAddress(plugin, "LoadPluginItem"));
    entries.preTranslate =
        reinterpret_cast<DllPreTranslateMessageFn>(GetProcAddress(plugin, "DllPreTranslateMessage"));
  }
  // Both entry points are required; loading either one alone is treated as a failed plug-in load.
  if (!entries.load || !entries.preTranslate) {
    std::cerr << "vekclient: plug-in not loaded: " << LibraryError() << "\n";
    if (plugin) FreeLibrary(plugin);
    return 3;
  }

  int rc = 0;
  {
    std::unique_ptr<COffscreenUI> offscreen;
    CVekInteraction* previousUI = nullptr;
    if (opt.offscreen) {
      offscreen = std::make_unique<COffscreenUI>();
      // SetVekUI returns the UI it replaces, which is kept so it can be restored before the
      // plug-in is freed.
      previousUI = SetVekUI(offscreen.get());
    }
    auto frame = std::make_unique<CHostFrame>(entries, homeDir);
    {
      SQLite::Database db(homeDir + "/VekDB.db", SQLite::OPEN_READONLY);
      frame->SetFunctions(ReadMenu(db, user));
    }
    // Option settings are written after the frame is built and before it is shown.
    for (const HostOptions::Setting& s : opt.settings)
      CUtil::SetVekClientINIVal(s.section, s.key, s.value);
    frame->resize(opt.width, opt.height);
    frame->show();

    std::vector<std::string> codes;
    for (const std::string& code : opt.open) {
      // "all" expands to every enabled function of the user's menu, in menu order.
      if (code == "all") {
        for (const HostFunction& f : frame->Functions()) {
          if (f.enabled) codes.push_back(f.code);
        }
      } else {
        codes.push_back(code);
      }
    }
    if (!opt.offscreen) {
      // The interactive start always opens FKHGL01 before the requested functions.
      frame->OpenFunction("FKHGL01");
      for (const std::string& code : codes) frame->OpenFunction(code);
      rc = QApplication::exec();
    } else {
      if (!opt.screenshotDir.empty()) fs::create_directories(opt.screenshotDir, ec);
      for (const std::string& code : codes) {
        // With exactly one code and a screenshot path given, that path is used; otherwise the
        // picture goes to the screenshot folder (or ".") under the code's safe name, with "start"
        // for an empty code.
        std::string file = !opt.screenshot.empty() && codes.size() == 1
                               ? opt.screenshot
                               : (opt.screenshotDir.empty() ? std::string(".") : opt.screenshotDir) + "/" +
                                     CUtil::SafeFileName(code.empty() ? "start" : code) + ".png";
        offscreen->PictureNextDialogTo(file);
        CPluginItem* item = frame->OpenFunction(code);
        QApplication::processEvents();
        bool saved = false;
        // A non-null item means a window opened in the frame, so the frame is grabbed; a null item
        // means a modal function ran, whose dialog the offscreen UI may already have pictured.
        if (item) {
          saved = frame->grab().save(ToQ(file));
        } else {
          saved = offscreen->DialogPictured();  // a modal function pictured its dialog
        }
        // Clearing the target keeps later dialogs from overwriting this picture.
        offscreen->PictureNextDialogTo("");
        std::cout << (saved ? "saved " : "FAILED ") << code << " -> " << file << "\n";
        if (!saved) rc = 4;
      }
    }
    frame.reset();  // function windows go before the plug-in
    // Puts back the previous UI, which may be null, only when this run replaced it.
    if (previousUI || offscreen) SetVekUI(previousUI);
  }
  FreeLibrary(plugin);
  return rc;
}
