// CVekRecListDlg ("FYSK01", 收款记录): the receipts of a period (received debts and
// deposits, and the money taken with bills), searchable by customer, code or remark.
// Receipts of received debts and deposits can be deleted here, which reverses everything
// they did (DeleteReceipt); a deposit that later receipts drew on cannot be deleted.
// Receipts that belong to a bill are deleted with their bill. "对账单" opens the statement of
// the selected receipt's customer, ready to send.
#pragma once

#include <string>
#include <vector>

#include "frame/cust_base_dlg.h"
#include "frame/plugin_dlg.h"

class CVekDateTime;
class CVekEdit;
class CVekListCtrl;
class CVekStatic;

class CVekRecListDlg : public CPluginDlg {
 public:
  explicit CVekRecListDlg(int mode = 0);

  void Search();
  // Deletes the receipt of the selected row after asking; true when deleted.
  bool DeleteSelected();
  // "对账单": the statement of the selected receipt's customer, ready to send.
  bool SendStatement();

  CVekEdit* SearchEdit() const { return search_; }
  CVekDateTime* FromDate() const { return from_; }
  CVekDateTime* ToDate() const { return to_; }
  CVekListCtrl* List() const { return list_; }
  const std::vector<CustWnd::Row>& Receipts() const { return rows_; }
  std::string SumText() const;

 protected:
  bool OnInitDialog() override;

 private:
  CVekEdit* search_ = nullptr;
  CVekDateTime* from_ = nullptr;
  CVekDateTime* to_ = nullptr;
  CVekListCtrl* list_ = nullptr;
  CVekStatic* sum_ = nullptr;
  std::vector<CustWnd::Row> rows_;
};
