#include "frame/vek_customer_app.h"

#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <memory>

#include "data/db_adapter.h"
#include "data/print_db_adapter.h"
#include "data/settings.h"
#include "frame/func_table.h"
#include "frame/plugin_dlg.h"
#include "sync/change_files.h"
#include "sync/outbox.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"

AFX_MODULE_STATE g_vekCustomerModuleState{"VekCustomer"};

namespace {
CVekCustomerApp theApp;
// How often written change files are made durable and unwritable ones tried again.
constexpr int kOutboxTendMs = 1000;
}  // namespace

CVekCustomerApp& AfxGetCustomerApp() { return theApp; }

CVekCustomerApp::CVekCustomerApp() = default;

CVekCustomerApp::~CVekCustomerApp() {
  // At unload the notifier may already be gone with the other statics: only close.
  if (started_) CloseAll();
}

void CVekCustomerApp::EnsureStarted() {
  if (!started_) InitInstance();
}

bool CVekCustomerApp::InitInstance() {
  started_ = true;
  std::string folder = CUtil::GetMemoryValue("_ISLOCCLIENT") == "1" ? CUtil::GetCurrentPathHost()
                                                                    : CUtil::GetCurrentPath();
  CDBAdapter* db = CDBAdapter::GetInstance();
  db->Open(folder + "/VekDB.db");
  CPrintDBAdapter::GetInstance()->Open(CUtil::GetCurrentPath() + "/PrintDB.db");

  VekSync::SetChangeFileNotifier([] {
    PostMessage(GetVekMainDlgHwnd(), VekSync::kChangeFileMsg, VekSync::kChangeFileWParam,
                VekSync::kChangeFileLParam);
  });

  // Files a save still owed when the last run ended are written first.
  outboxWaiting_ = -1;
  VekSync::Resume();
  TendOutbox();
  if (!outboxTimer_) {
    outboxTimer_ = std::make_unique<QTimer>();
    outboxTimer_->setInterval(kOutboxTendMs);
    QObject::connect(outboxTimer_.get(), &QTimer::timeout, [this] { TendOutbox(); });
  }
  outboxTimer_->start();

  std::string wxpay;
  try {
    wxpay = CVekDataCommon::GetSysSetting(*db, "WXPAY", "");
  } catch (const std::exception& e) {
    // A database without its schema must not stop the module from loading.
    CSuperLog::WriteLog(std::string("CVekCustomerApp::InitInstance:Error +") + e.what(), 1, true);
  }
  if (wxpay == "1" && !payLib_) {
    std::error_code ec;
    std::string path = (std::filesystem::current_path(ec) / PayLibraryName()).string();
    payLib_ = LoadLibrary(path);
    if (!payLib_)
      CSuperLog::WriteLog("LoadLibrary Error:" + LibraryError(), 1, true);  // names the file
  }
  return true;
}

void CVekCustomerApp::TendOutbox() {
  const int waiting = VekSync::Retry();
  VekSync::Sync();
  // The host shows how many owed files could not be written (a full disk, a read-only
  // folder) beside the files waiting for upload.
  if (waiting != outboxWaiting_) {
    outboxWaiting_ = waiting;
    PostMessage(GetVekMainDlgHwnd(), VekSync::kChangeFileMsg, VekSync::kOutboxWaitingWParam,
                waiting);
  }
}

int CVekCustomerApp::ExitInstance() {
  if (outboxTimer_) outboxTimer_->stop();
  if (started_) VekSync::Sync();
  VekSync::SetChangeFileNotifier(nullptr);
  CloseAll();
  return 0;
}

void CVekCustomerApp::CloseAll() {
  CDBAdapter::GetInstance()->Close();
  CDBAdapter::ReleaseInstance();
  CPrintDBAdapter::GetInstance()->Close();
  CPrintDBAdapter::ReleaseInstance();
  if (payLib_) {
    FreeLibrary(payLib_);
    payLib_ = nullptr;
  }
  started_ = false;
}

std::string CVekCustomerApp::SlotOf(const std::string& funcCode, bool allowEmpty) const {
  const FuncRow* row = FindFuncRow(funcCode, allowEmpty);
  if (!row || row->modal) return "";
  // One pointer per kind: the POS row has one for each of its two classes, the offer
  // rows one per mode.
  std::string cls = std::string(row->code) == "FKHXSD03" ? PosClassName() : row->className;
  return cls + "#" + std::to_string(row->mode);
}

CPluginItem* CVekCustomerApp::LoadItem(CPluginHost* host, const std::string& funcCode) {
  QWidget* parent = host ? WidgetFromHwnd(host->m_hPluginMainWnd) : nullptr;
  if (!parent) {
    ShowMessageBox("LoadPluginItem Error ,PluginMainWnd is NULL", 0, VEK_BTN_OK);
    return nullptr;
  }
  const FuncRow* row = FindFuncRow(funcCode);
  if (!row) return nullptr;
  std::string cls = row->className;
  int resource = row->resourceId;
  if (std::string(row->code) == "FKHXSD03") {
    cls = PosClassName();
    resource = PosResourceId();
  }
  std::unique_ptr<CPluginDlg> dlg(MakeFuncWindow(cls, resource, row->mode, row->title));
  dlg->m_pHost = host;
  dlg->m_nHostValue = host->m_nHostValue;
  dlg->m_strFuncCode = funcCode;
  if (row->modal) {
    dlg->DoModal(parent);
    return nullptr;
  }
  if (!dlg->Create(parent)) return nullptr;
  CPluginDlg* created = dlg.release();
  windows_[SlotOf(funcCode, true)] = created;
  return created;
}

void CVekCustomerApp::ReleasePluginItem(const std::string& funcCode) {
  std::string slot = SlotOf(funcCode, false);
  if (slot.empty()) return;
  auto it = windows_.find(slot);
  if (it == windows_.end()) return;
  QPointer<CPluginDlg> window = it->second;
  windows_.erase(it);
  delete window.data();
}

CPluginDlg* CVekCustomerApp::RegisteredWindow(const std::string& funcCode) const {
  std::string slot = SlotOf(funcCode, true);
  auto it = windows_.find(slot);
  return it == windows_.end() ? nullptr : it->second.data();
}

BOOL CVekCustomerApp::PreTranslateMessage(MSG* msg) {
  if (!msg) return 0;
  for (QWidget* w = WidgetFromHwnd(msg->hwnd); w; w = w->parentWidget()) {
    if (auto* dlg = dynamic_cast<CPluginDlg*>(w)) {
      if (dlg->PreTranslateMessage(msg)) return 1;
    }
  }
  return 0;
}
