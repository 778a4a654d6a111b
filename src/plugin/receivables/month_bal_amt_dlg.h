// CVekMonthBalAmt (结算明细): the detail of one sales settlement: the period, the figures
// (sales, owed, received; cash, non-cash, cash counted, petty cash and the difference; the
// last bill code), the rows per user with their accounts, the totals per account, and two
// charts: the period's sales by hour of the day and the money received per account. Prints
// or previews the settlement as a document.
//
// Keys: F9 print, F10 preview, Esc closes. User-interface thread only.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "receivables/month_bal.h"

class CVekListCtrl;
class CVekStatic;
class QChartView;

class CVekMonthBalAmt : public QDialog {
 public:
  CVekMonthBalAmt(QWidget* owner, const std::string& balId);

  void Run();
  // False when the settlement could not be read (the window then shows the reason).
  bool Loaded() const { return loaded_; }
  // Prints on the configured printer, or previews; "数据错误，无法打印！" /
  // "数据错误，无法预览！" when the document cannot be made. pdfPath prints to a PDF file instead.
  bool Print(const std::string& pdfPath = "");
  bool Preview();

  const CCustomerBLL::SettlementRow& Settlement() const { return settlement_; }
  const std::vector<CCustomerBLL::SettlementAmountRow>& UserRows() const { return users_; }
  const std::vector<CCustomerBLL::SettlementMoney>& Accounts() const { return accounts_; }
  const std::vector<double>& HourlySales() const { return hours_; }
  CVekListCtrl* UserList() const { return userList_; }
  CVekListCtrl* AccountList() const { return accountList_; }
  QChartView* HourChart() const { return hourChart_; }
  QChartView* AccountChart() const { return accountChart_; }
  std::string SummaryText() const;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  bool Load(const std::string& balId);
  void Fill();
  void BuildCharts();
  bool Render(bool preview, const std::string& pdfPath);

  bool loaded_ = false;
  CCustomerBLL::SettlementRow settlement_;
  std::vector<CCustomerBLL::SettlementAmountRow> users_;
  std::vector<CCustomerBLL::SettlementMoney> accounts_;
  std::vector<double> hours_;
  CVekStatic* summary_ = nullptr;
  CVekListCtrl* userList_ = nullptr;
  CVekListCtrl* accountList_ = nullptr;
  QChartView* hourChart_ = nullptr;
  QChartView* accountChart_ = nullptr;
};
