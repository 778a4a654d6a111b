/*
 * Helpers shared by the order and offer windows: opening the host's sale editor with a prepared
 * bill, trimming the sale editor's line columns, picking a save path, and running an export on a
 * worker thread. In COrderExportBar the worker writes progress only into atomics, and sets ok_ and
 * message_ before done_. The UI thread's 100 ms timer reads them in Poll, and once done_ is seen,
 * Finish joins the thread before the message is used.
 */
#include "sales/order_windows.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "frame/cust_base_dlg.h"
#include "frame/plugin_dlg.h"
#include "frame/vek_customer_app.h"
#include "sales/sale_bill_dlg.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"

bool OpenSaleEditorWith(CPluginDlg* from, const CCustomerBLL::SaleDraft& d) {
  CVekCustomerApp& app = AfxGetCustomerApp();
  // The editor registered before the host command is kept, so a window that was already there is
  // not mistaken for a new one; only a different CSaleBillDlg counts as success.
  CPluginDlg* before = app.RegisteredWindow("FKHXSD02");
  from->HostCommand(100, "FKHXSD02");
  auto* editor = dynamic_cast<CSaleBillDlg*>(app.RegisteredWindow("FKHXSD02"));
  if (!editor || editor == before) {
    CustWnd::Say("无法打开销售单窗口，请从菜单打开“销售单”后再试！", from, VEK_ICON_WARNING);
    return false;
  }
  return editor->StartFrom(d);
}

std::vector<BillEditColumn> OrderLineColumns(bool delivered) {
  std::vector<BillEditColumn> columns = CSaleBillDlg::LineColumns();
  // Width 0 hides these columns but keeps every index where it is in the sale editor, so the
  // CSaleBillDlg column constants still address the right cells.
  for (int c : {CSaleBillDlg::kColCost, CSaleBillDlg::kColBonus, CSaleBillDlg::kColSerials})
    columns[c].width = 0;
  if (delivered) columns.push_back({"已发货", 70, false, 1});
  return columns;
}

std::string PickSaveFile(QWidget* owner, const std::string& name, const char* filter,
                         const std::string& suggested, const std::string& extension) {
  QFileDialog dlg(owner);
  dlg.setWindowTitle(QString::fromUtf8("保存文件"));
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setNameFilter(QString::fromUtf8(filter));
  dlg.setDirectory(ToQ(CUtil::GetCurrentPath()));
  if (!suggested.empty()) dlg.selectFile(ToQ(suggested));
  if (RunModalDialog(dlg, name) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return "";
  std::string path = FromQ(dlg.selectedFiles().front());
  // Appends only when the path does not already end with extension: "orders" becomes "orders.xlsx"
  // and "orders.xlsx" stays as it is; the size check keeps compare in range for names shorter than
  // the extension.
  if (!extension.empty() &&
      (path.size() < extension.size() ||
       path.compare(path.size() - extension.size(), extension.size(), extension) != 0))
    path += extension;
  return path;
}

COrderExportBar::COrderExportBar(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  bar_ = new QProgressBar(this);
  bar_->setFormat(QString::fromUtf8("正在导出 %v/%m"));
  cancelButton_ = new QPushButton(QString::fromUtf8("取消导出"), this);
  row->addWidget(bar_, 1);
  row->addWidget(cancelButton_);
  timer_ = new QTimer(this);
  timer_->setInterval(100);
  connect(timer_, &QTimer::timeout, this, [this] { Poll(); });
  connect(cancelButton_, &QPushButton::clicked, this, [this] { Cancel(); });
  setVisible(false);
}

COrderExportBar::~COrderExportBar() {
  // Cancels and joins, so the worker, which holds this, does not outlive the bar.
  if (worker_) {
    cancel_ = true;
    worker_->join();
  }
}

bool COrderExportBar::Start(Job job) {
  if (worker_ || !job) return false;
  cancel_ = false;
  done_ = false;
  doneRows_ = 0;
  totalRows_ = 0;
  ok_ = false;
  message_.clear();
  // A range of 0..0 shows Qt's busy indicator until Poll learns the total.
  bar_->setRange(0, 0);
  setVisible(true);
  // The worker captures this and a copy of job; its progress callback only stores into atomics,
  // and the UI thread picks them up through the timer.
  worker_ = std::make_unique<std::thread>([this, job] {
    std::string msg;
    const bool ok = job(
        [this](int done, int total) {
          doneRows_ = done;
          totalRows_ = total;
        },
        cancel_, msg);
    ok_ = ok;
    message_ = msg;
    done_ = true;
  });
  timer_->start();
  return true;
}

void COrderExportBar::Poll() {
  if (!worker_) return;
  // The range is set only once a total is known, so the bar stays busy while the total is 0.
  if (totalRows_ > 0) {
    bar_->setRange(0, totalRows_);
    bar_->setValue(doneRows_);
  }
  if (done_) Finish();
}

void COrderExportBar::Finish() {
  if (!worker_) return;
  worker_->join();
  worker_.reset();
  timer_->stop();
  setVisible(false);
  CustWnd::Tip(message_, parentWidget(), 2000);
}
