/*
 * Shows one sales settlement, read by its id. The constructor lays out a summary label, a list per
 * user, a list per account and two chart views, then calls Load and Fill in that order. Load
 * copies the settlement header, the user rows, the account totals and the hourly sales into
 * members, and its result is kept in loaded_. Fill and Render both check loaded_ before they touch
 * that data. Fill writes the summary and the list rows, then BuildCharts draws sales by hour and
 * money received per account. Print and Preview, from the buttons or F9/F10, write the settlement
 * as HTML into a temporary directory and pass that file to CVekPrint.
 */
#include "receivables/month_bal_amt_dlg.h"

#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QPieSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <exception>
#include <fstream>

#include "data/vocabulary.h"
#include "docs/vek_print.h"
#include "frame/cust_base_dlg.h"
#include "vekcommon/super_log.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"

using vek::MoneyText;

CVekMonthBalAmt::CVekMonthBalAmt(QWidget* owner, const std::string& balId) : QDialog(owner) {
  setWindowTitle(QString::fromUtf8("结算明细"));
  auto* layout = new QVBoxLayout(this);
  summary_ = new CVekStatic(this);
  summary_->setWordWrap(true);
  layout->addWidget(summary_);

  userList_ = new CVekListCtrl(this);
  CustWnd::AddColumns(userList_, {{"收银员", 90},
                                  {"本期销售", 90},
                                  {"本期欠款", 90},
                                  {"收款", 90},
                                  {"现金", 90},
                                  {"非现金", 90},
                                  {"收款明细", 300}});
  layout->addWidget(userList_, 1);

  auto* lower = new QHBoxLayout;
  accountList_ = new CVekListCtrl(this);
  CustWnd::AddColumns(accountList_, {{"账户", 110}, {"收款", 90}});
  accountList_->setMaximumWidth(240);
  lower->addWidget(accountList_);
  hourChart_ = new QChartView(this);
  hourChart_->setRenderHint(QPainter::Antialiasing);
  hourChart_->setMinimumHeight(260);
  lower->addWidget(hourChart_, 3);
  accountChart_ = new QChartView(this);
  accountChart_->setRenderHint(QPainter::Antialiasing);
  lower->addWidget(accountChart_, 2);
  layout->addLayout(lower, 2);

  auto* bar = new QHBoxLayout;
  bar->addStretch(1);
  // Adds one button to the bottom bar. The lambda captures bar by reference, so it is only usable
  // while the constructor runs. Turning off autoDefault stops Enter from pressing a focused
  // button, which leaves F9/F10 and Esc to keyPressEvent.
  auto add = [&](const char* caption, auto click) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, click);
    bar->addWidget(b);
  };
  add("打印(F9)", [this] { Print(); });
  add("预览(F10)", [this] { Preview(); });
  add("关闭", [this] { reject(); });
  layout->addLayout(bar);
  resize(1000, 640);

  // Load must come before Fill, because Fill decides between the figures and the failure text from
  // loaded_.
  loaded_ = Load(balId);
  Fill();
}

bool CVekMonthBalAmt::Load(const std::string& balId) {
  try {
    // A settlement that cannot be read returns before the other reads run, so users_, accounts_
    // and hours_ stay empty.
    if (!CCustomerBLL::ReadSaleSettlement(balId, settlement_)) return false;
    users_ = CCustomerBLL::ReadSettlementAmounts(balId);
    // The account totals are worked out from the figures of the period between the previous end
    // (lastBalDate) and this end (balDate).
    accounts_ =
        CCustomerBLL::ReadSettlementFigures(settlement_.lastBalDate, settlement_.balDate).ByAccount();
    hours_ = CCustomerBLL::ReadHourlySales(settlement_.lastBalDate, settlement_.balDate);
    return true;
  } catch (const std::exception& e) {
    CSuperLog::WriteLog(std::string(" GetMonthBalAmtListQ Error ") + e.what(), 1, true);
    return false;
  }
}

// Reads the text back from the label, so after a failed load it returns the failure message.
std::string CVekMonthBalAmt::SummaryText() const { return summary_->GetWindowTextW(); }

void CVekMonthBalAmt::Fill() {
  if (!loaded_) {
    summary_->SetWindowTextW("结算记录不存在或无法读取！");
    return;
  }
  const CCustomerBLL::SettlementRow& s = settlement_;
  // The first settlement starts at kSettlementEpoch, and its period start shows as "开业以来" instead
  // of the date. The last figure is the cash difference; for example, 380 counted minus 200 petty
  // cash minus 170 cash received gives 10.
  summary_->SetWindowTextW(
      "结算时间：" + (s.lastBalDate == CCustomerBLL::kSettlementEpoch ? "开业以来" : s.lastBalDate) +
      " 至 " + s.balDate + "　结算人：" + s.userName + "\n" +
      s.remark + "\n本期销售：" + MoneyText(s.sale) + "　本期欠款：" + MoneyText(s.owe) +
      "　累计销售：" + MoneyText(s.totalSale) + "　累计欠款：" + MoneyText(s.totalOwe) +
      "\n零钱：" + MoneyText(s.pettyCash) + "　现金收款：" + MoneyText(s.cash) +
      "　非现金收款：" + MoneyText(s.nonCash) + "　点钞现金：" + MoneyText(s.cashCounted) +
      "　现金差额：" + MoneyText(s.CashDifference()));
  // Rows are inserted at index i, so the list keeps the order in which ReadSettlementAmounts
  // returned them, including the total row.
  for (size_t i = 0; i < users_.size(); ++i) {
    const auto& u = users_[i];
    const int row = userList_->InsertItem(static_cast<int>(i), u.userName);
    userList_->SetItemText(row, 1, MoneyText(u.sale));
    userList_->SetItemText(row, 2, MoneyText(u.owe));
    userList_->SetItemText(row, 3, MoneyText(u.got));
    userList_->SetItemText(row, 4, MoneyText(u.cash));
    userList_->SetItemText(row, 5, MoneyText(u.nonCash));
    userList_->SetItemText(row, 6, u.itemRemark);
  }
  for (size_t i = 0; i < accounts_.size(); ++i) {
    const int row = accountList_->InsertItem(static_cast<int>(i), accounts_[i].accountName);
    accountList_->SetItemText(row, 1, MoneyText(accounts_[i].amount));
  }
  BuildCharts();
}

void CVekMonthBalAmt::BuildCharts() {
  // Sales by hour: only the hours from the first to the last with sales, at least 8-20.
  int first = 8, last = 20;
  // Hours with no sales do not widen the range. For example, sales only at 14 stay within 8..20,
  // while sales at 6 and 22 give 6..22. Indices 0 to 23 of hours_ are read.
  for (int h = 0; h < 24; ++h) {
    if (hours_[h] == 0) continue;
    first = std::min(first, h);
    last = std::max(last, h);
  }
  auto* set = new QBarSet(QString::fromUtf8("销售额"));
  QStringList hours;
  double top = 0;
  // Tracks the tallest bar in the range for the axis below.
  for (int h = first; h <= last; ++h) {
    *set << hours_[h];
    hours << QString::number(h);
    top = std::max(top, hours_[h]);
  }
  auto* series = new QBarSeries;
  series->append(set);
  auto* chart = new QChart;
  chart->addSeries(series);
  chart->setTitle(QString::fromUtf8("按小时销售额（时）"));
  auto* x = new QBarCategoryAxis;
  x->append(hours);
  QFont small = x->labelsFont();
  small.setPointSize(7);
  x->setLabelsFont(small);
  chart->addAxis(x, Qt::AlignBottom);
  series->attachAxis(x);
  auto* y = new QValueAxis;
  // Leaves 10% of headroom above the tallest bar. When every hour in the range is zero, the axis
  // runs from 0 to 1 so it still has a span.
  y->setRange(0, top > 0 ? top * 1.1 : 1);
  y->setLabelFormat("%.0f");
  chart->addAxis(y, Qt::AlignLeft);
  series->attachAxis(y);
  chart->legend()->hide();
  // The chart view takes ownership of the chart, and the same applies to the pie chart below.
  hourChart_->setChart(chart);

  auto* pie = new QPieSeries;
  // Only positive amounts become slices. Each label carries the account name and its amount, for
  // example "现金 140.00".
  for (const auto& a : accounts_)
    if (a.amount > 0)
      pie->append(QString::fromUtf8((a.accountName + " " + MoneyText(a.amount)).c_str()), a.amount);
  auto* accChart = new QChart;
  accChart->addSeries(pie);
  accChart->setTitle(QString::fromUtf8("按账户收款"));
  accChart->legend()->setAlignment(Qt::AlignBottom);
  accountChart_->setChart(accChart);
}

// Runs the dialog modally through the frame's helper, under this class name.
void CVekMonthBalAmt::Run() { RunModalDialog(*this, "CVekMonthBalAmt"); }

// Shared by Print and Preview. Every failure shows the same data-error tip for the current mode
// and returns false; print failures are also logged.
bool CVekMonthBalAmt::Render(bool preview, const std::string& pdfPath) {
  const char* failText = preview ? "数据错误，无法预览！" : "数据错误，无法打印！";
  if (!loaded_) {
    CustWnd::Tip(failText, this);
    return false;
  }
  // The temporary directory and its HTML file last until this function returns, which covers the
  // whole PrintHtmlDocument call.
  QTemporaryDir dir;
  const std::string path = QDir(dir.path()).filePath("settlement.html").toStdString();
  {
    std::ofstream out(path, std::ios::binary);
    out << CCustomerBLL::SettlementHtml(settlement_, users_, accounts_);
    if (!dir.isValid() || !out) {
      CustWnd::Tip(failText, this);
      return false;
    }
  }
  std::string msg;
  // Preview wins over everything else. Otherwise an empty pdfPath goes to the printer, and a
  // non-empty one writes that PDF file.
  const CVekPrint::PrintTarget target = preview ? CVekPrint::PrintTarget::Preview()
                                        : pdfPath.empty() ? CVekPrint::PrintTarget::Printer()
                                                          : CVekPrint::PrintTarget::Pdf(pdfPath);
  if (!CVekPrint::PrintHtmlDocument(path, target, msg)) {
    CSuperLog::WriteLog("CVekMonthBalAmt::Render:Error +" + msg, 1, true);
    CustWnd::Tip(failText, this);
    return false;
  }
  return true;
}

bool CVekMonthBalAmt::Print(const std::string& pdfPath) { return Render(false, pdfPath); }
bool CVekMonthBalAmt::Preview() { return Render(true, ""); }

void CVekMonthBalAmt::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F9) {
    Print();
    return;
  }
  if (e->key() == Qt::Key_F10) {
    Preview();
    return;
  }
  // Keys other than F9/F10 go to QDialog, which closes the window on Esc.
  QDialog::keyPressEvent(e);
}
