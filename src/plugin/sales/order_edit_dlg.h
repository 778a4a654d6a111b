// COrderEditDlg ("FKHDD01", 销售订单): a customer's order taken before it is delivered, with a
// deposit. The header (customer, date, discount rate, deposit and its account, delivery
// address, remark and the order's extension fields), the sale editor's line panel and line
// grid (with what each line has delivered), and the totals. "保存 F8" saves the order
// (a new or draft order is submitted for delivery, 发货中), "存为草稿" keeps it a draft,
// "发货" opens a sale bill with the lines still to deliver, "订单列表" the order list. A
// closed order is shown read-only.
//
// Keys (shown on the tool bar and at the fields): F2 new order, F4 customer, F5 add or save
// the line, F6 deposit, F8 save, F11/F12 previous/next order; Enter moves on.
//
// Every action makes one business call (sales/order_actions.h, order_delivery.h) and shows
// what came of it. Host commands: 101 with a number opens that order (OrderID), 105 reloads
// the customer list and the order shown, 117 (products are looked up as typed).
#pragma once

#include <string>

#include "frame/plugin_dlg.h"
#include "sales/order_actions.h"
#include "vekcontrol/bill_edit.h"

class CBillExtendWnd;
class CVekBillEditDLg;
class CVekDateTime;
class CVekEdit;
class CVekSelectWnd;
class CVekStatic;
class CVekToolBar;

class COrderEditDlg : public CPluginDlg {
 public:
  explicit COrderEditDlg(int mode = 0);

  enum Command { kCmdNew = 401, kCmdSave, kCmdDraft, kCmdDeliver, kCmdList, kCmdPrev, kCmdNext };

  int OnCommand(int nCmd, const VekCmdArg& p2 = {}, const VekCmdArg& p3 = {},
                const VekCmdArg& p4 = {}, const VekCmdArg& p5 = {}) override;
  void OnToolCommand(int id);
  void OnCellChanged(int row, int col);

  // "订单未保存，是否先保存？" first when there are unsaved changes.
  bool NewOrder();
  // Saves; draft true keeps (or makes) it a draft.
  bool SaveOrder(bool draft = false);
  bool LoadOrder(int64_t orderId);
  // The saved order's open lines into a new sale bill.
  bool Deliver();
  void DeleteLine(int row);

  const CCustomerBLL::SaleOrder& Order() const { return order_; }
  bool Dirty() const { return dirty_; }
  CVekToolBar* ToolBar() const { return toolbar_; }
  CVekSelectWnd* CustomerSel() const { return customer_; }
  CVekDateTime* DateEdit() const { return date_; }
  CVekEdit* RateEdit() const { return rate_; }
  CVekEdit* DepositEdit() const { return deposit_; }
  CVekSelectWnd* AccountSel() const { return account_; }
  CVekEdit* RemarkEdit() const { return remark_; }
  CVekEdit* SendAddrEdit() const { return sendAddr_; }
  CVekBillEditDLg* LinePanel() const { return panel_; }
  HBILLEDIT Grid() const { return grid_; }
  std::string BillCodeText() const;
  std::string StateText() const;
  std::string TotalsText() const;

 protected:
  bool OnInitDialog() override;

 private:
  void BuildToolBar();
  void BuildHeader(class QGridLayout* form);
  void BuildGrid();
  void LoadPickLists();
  // Header fields into order_; false (tip at the field) for a bad number.
  bool GatherHeader();
  void ShowHeader();
  void ShowLines();
  void ShowState();
  void MarkDirty();
  bool CommitLine(const CCustomerBLL::SaleDraftLine& line, int index);
  bool ShowLineInPanel(int index);
  bool StepOrder(bool next);
  bool ReadOnly() const;

  CCustomerBLL::SaleOrder order_;
  bool dirty_ = false;
  bool loading_ = false;

  CVekToolBar* toolbar_ = nullptr;
  CVekStatic* code_ = nullptr;
  CVekStatic* state_ = nullptr;
  CVekSelectWnd* customer_ = nullptr;
  CVekDateTime* date_ = nullptr;
  CVekEdit* rate_ = nullptr;
  CVekEdit* deposit_ = nullptr;
  CVekSelectWnd* account_ = nullptr;
  CVekEdit* remark_ = nullptr;
  CVekEdit* sendAddr_ = nullptr;
  CBillExtendWnd* extend_ = nullptr;
  CVekBillEditDLg* panel_ = nullptr;
  HBILLEDIT grid_ = nullptr;
  CVekStatic* totals_ = nullptr;
};
