// COrderListDlg ("FKHDDLB01", 销售订单列表): the shop's sale orders. A filter of dates (the last
// 90 days unless chosen), customer, status, a text (bill code, remark, delivery address, the
// lines' products and the first extension fields) and a product; with ONLYSHOWMYCUST only the
// orders the last operator may see. The list pages on demand (a page at a time as it scrolls,
// or "加载更多") with the totals of the whole filter in the footer; the selected order's lines
// show below with what each has delivered.
//
// On the ticked orders (or the selected one): 发货 (the open lines of one customer's orders
// into a new sale bill, after choosing lines), 批量发货 (every open quantity, one sale bill per
// customer), 提交 (drafts to 发货中), 关闭 / 反关闭, 刷新价格 (with a progress bar), 删除,
// 按日期删除; 缺货表 lists what the open orders lack; 导出 writes the filter to .xlsx on a
// worker thread with a progress bar and "取消导出". Each action asks what the shop has always
// asked and makes one business call.
//
// Keys: F2 new order, F3 search, F9 export, Delete deletes. Host commands: 101 puts the text
// into the customer field and searches, 105 reloads the customer list and the rows.
#pragma once

#include <string>
#include <vector>

#include "frame/plugin_dlg.h"
#include "sales/order_list.h"

class COrderExportBar;
class CVekDateTime;
class CVekEdit;
class CVekListCtrl;
class CVekSelectWnd;
class CVekStatic;
class CVekToolBar;
class QProgressBar;
class QPushButton;

class COrderListDlg : public CPluginDlg {
 public:
  explicit COrderListDlg(int mode = 0);

  enum Command {
    kCmdNew = 501,
    kCmdOpen,
    kCmdSearch,
    kCmdDeliver,
    kCmdBatchDeliver,
    kCmdSubmit,
    kCmdClose,
    kCmdReopen,
    kCmdRefreshPrice,
    kCmdDelete,
    kCmdDeleteBefore,
    kCmdShortage,
    kCmdExport,
  };
  static constexpr int kPageSize = 100;

  int OnCommand(int nCmd, const VekCmdArg& p2 = {}, const VekCmdArg& p3 = {},
                const VekCmdArg& p4 = {}, const VekCmdArg& p5 = {}) override;
  void OnToolCommand(int id);

  void Search();
  bool LoadMore();
  // The ticked orders, else the selected one.
  std::vector<int64_t> ChosenOrders() const;
  void ShowItems(int row);

  CCustomerBLL::OrderListFilter Filter() const;
  CVekToolBar* ToolBar() const { return toolbar_; }
  CVekDateTime* FromDate() const { return from_; }
  CVekDateTime* ToDate() const { return to_; }
  CVekSelectWnd* Customer() const { return customer_; }
  CVekSelectWnd* StatusSel() const { return status_; }
  CVekEdit* TextEdit() const { return text_; }
  CVekEdit* ProductEdit() const { return product_; }
  CVekListCtrl* List() const { return list_; }
  CVekListCtrl* Items() const { return items_; }
  COrderExportBar* ExportBar() const { return export_; }
  QProgressBar* Progress() const { return progress_; }
  const std::vector<CCustomerBLL::OrderListRow>& Rows() const { return rows_; }
  std::string FooterText() const;

 protected:
  bool OnInitDialog() override;

 private:
  void BuildFilters(class QHBoxLayout* bar);
  void AppendRows(const std::vector<CCustomerBLL::OrderListRow>& rows);
  void OpenRow(int row);
  void Deliver();
  void BatchDeliver();
  void Submit();
  void CloseOrReopen(bool close);
  void RefreshPrices();
  void DeleteChosen();
  void DeleteBefore();
  void ShowShortage();
  void Export();
  // The outcome of a batch action: its summary and what was refused.
  void SayOutcome(const std::string& msg, const std::vector<std::string>& refused);

  CVekToolBar* toolbar_ = nullptr;
  CVekDateTime* from_ = nullptr;
  CVekDateTime* to_ = nullptr;
  CVekSelectWnd* customer_ = nullptr;
  CVekSelectWnd* status_ = nullptr;
  CVekEdit* text_ = nullptr;
  CVekEdit* product_ = nullptr;
  CVekListCtrl* list_ = nullptr;
  CVekListCtrl* items_ = nullptr;
  CVekStatic* footer_ = nullptr;
  QPushButton* more_ = nullptr;
  QProgressBar* progress_ = nullptr;
  COrderExportBar* export_ = nullptr;

  CCustomerBLL::OrderListFilter filter_;
  std::vector<CCustomerBLL::OrderListRow> rows_;
  bool moreRows_ = false;
};
