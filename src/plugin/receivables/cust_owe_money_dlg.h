// CCustOweMoneyDlg ("收客户欠款", the start page's tile "FKHCZSQ", run modally): finds the
// customers who owe, shows the chosen customer's open documents (sale bills, service
// cards, service records) with tick boxes, and receives money for the ticked ones: an
// amount received, an optional part paid from the customer's prepaid balance, an
// account, a date and a remark, received with one call (CollectOwedBills, which applies the
// amount to the ticked documents in list order and turns an excess over several documents
// into a deposit). Also opens the deposit and opening-balance windows for the customer, and
// the customer's statement to send ("催欠款").
#pragma once

#include <string>
#include <vector>

#include "frame/cust_base_dlg.h"
#include "frame/plugin_dlg.h"

class QHBoxLayout;
class CVekDateTime;
class CVekEdit;
class CVekListCtrl;
class CVekNumberEdit;
class CVekSelectWnd;
class CVekStatic;

class CCustOweMoneyDlg : public CPluginDlg {
 public:
  explicit CCustOweMoneyDlg(int mode = 0);

  // Chooses the customer (by name) whose documents are shown.
  void SetCustomer(const std::string& custName) override;
  const std::string& Customer() const { return custName_; }
  // Lists the customers who owe and match the search text.
  void SearchCustomers();
  // Ticks a document row and proposes the amount of the ticked documents, unless the user
  // typed an amount: that stays, and a tip names the ticked documents' amount.
  void TickBill(int row, bool ticked);
  // Receives the money; true when it was booked.
  bool Receive();
  void OpenDeposit();
  void OpenOpening();
  // "催欠款": the chosen customer's statement, ready to send (CCustOweMoneySendBillDlg).
  void SendStatement();

  CVekEdit* SearchEdit() const { return search_; }
  CVekListCtrl* Customers() const { return customers_; }
  CVekListCtrl* Bills() const { return bills_; }
  CVekNumberEdit* AmountEdit() const { return amount_; }
  CVekNumberEdit* BalanceEdit() const { return balance_; }
  CVekSelectWnd* Accounts() const { return accounts_; }
  CVekDateTime* DateEdit() const { return date_; }
  const std::string& LastRecCode() const { return lastRecCode_; }

 protected:
  bool OnInitDialog() override;

 private:
  // The amount, balance, account and date fields under the documents.
  QHBoxLayout* BuildPaymentForm();
  void LoadBills();
  void ProposeAmount();

  CVekEdit* search_ = nullptr;
  CVekListCtrl* customers_ = nullptr;
  CVekStatic* info_ = nullptr;
  CVekListCtrl* bills_ = nullptr;
  CVekNumberEdit* amount_ = nullptr;
  CVekNumberEdit* balance_ = nullptr;
  CVekSelectWnd* accounts_ = nullptr;
  CVekDateTime* date_ = nullptr;
  CVekEdit* remark_ = nullptr;
  std::vector<CustWnd::Row> custRows_;
  std::vector<CustWnd::Row> billRows_;
  std::string custName_;
  std::string pendingCustomer_;  // set before the window was built
  std::string lastRecCode_;
  bool amountTyped_ = false;  // the user typed the amount received since the customer was chosen
};
