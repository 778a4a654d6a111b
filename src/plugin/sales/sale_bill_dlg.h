// CSaleBillDlg ("FKHXSD02", 销售单): the window in which a shop assistant enters, changes,
// audits and prints sale bills, and, as CDelegateBillDlg ("FDXD01"), consignment bills.
//
// Header: customer with type-ahead, date, salesman (users with Position "销售员"),
// warehouse, discount rate, copies, the money received with its account (or split over
// several), the part taken from the customer's prepaid balance ("扣客户余额"), the currency
// when the shop setting MULTICURRENCY is "1", remark and delivery address, and the bill's
// extension fields on their pages ("点击输入更多单据信息" opens every field). Below, the line
// panel (CVekBillEditDLg) and the line grid with its menu; under the grid the totals and
// the status line " 本次收现款：... | 后续收款：...| 单据欠款：...".
//
// Keys (shown on the tool bar and the panel): F2 new bill, F4 customer, F5 add or save the
// line, F6 money received, F8 save, F9 print, F11/F12 previous/next bill. Enter moves
// from field to field; in scan mode ("扫条码") a scanner's Enter adds the line.
//
// Every action makes one business call (sales/sale_editor_actions.h) and shows its outcome;
// the save asks the questions the checks raise, in their order, then saves in one call. A
// locked or audited bill is read-only and titled "(锁定)". An edit that was not saved is kept
// (SALEBILLNEEDSAVE) and offered back the next time the window opens.
//
// Host commands: 101 with a whole number opens that bill (SaleID), 105 reloads the customer
// list and the bill shown, 117 (products are looked up as typed: nothing to reload).
#pragma once

#include <string>
#include <vector>

#include "docs/vek_print.h"
#include "frame/plugin_dlg.h"
#include "sales/sale_draft.h"
#include "vekcontrol/bill_edit.h"

class CBillExtendWnd;
class CVekBillEditDLg;
class CVekDateTime;
class CVekEdit;
class CVekSelectWnd;
class CVekStatic;
class CVekToolBar;
class QLabel;

class CSaleBillDlg : public CPluginDlg {
 public:
  enum Mode { kModeSale = 0, kModeConsign = 1 };
  explicit CSaleBillDlg(int mode = kModeSale);
  ~CSaleBillDlg() override;

  enum Command {
    kCmdNew = 201,
    kCmdSave,
    kCmdPrint,
    kCmdImport,
    kCmdScan,
    kCmdMobile,
    kCmdList,
    kCmdExpress,
    kCmdRefreshPrice,
    kCmdAudit,
    kCmdUnaudit,
    kCmdSizes,
    kCmdSerials,
    kCmdLabels,
    kCmdSettings,
    kCmdPrev,
    kCmdNext,
    kCmdConsigned,  // consignment mode: choose consigned lines
  };
  // The print menu and the line menu.
  static constexpr int kPrintPreview = 9101, kPrintPrinter = 9102, kPrintPdf = 9103;
  static constexpr int kLineInsert = 9201, kLineEdit = 9202, kLineDelete = 9203,
                       kLineClear = 9204;
  // Grid columns.
  enum Column {
    kColNo = 0, kColProduct, kColCount, kColAction, kColBaseCount, kColCoefficient,
    kColBasePrice, kColPrice, kColDiscPrice, kColRate, kColAmount, kColRemark, kColCost,
    kColBonus, kColSerialFlag, kColSerials, kColItemID, kColProdID, kColRowID, kColDeduct,
    kColFileKeyIn,
  };

  int OnCommand(int nCmd, const VekCmdArg& p2 = {}, const VekCmdArg& p3 = {},
                const VekCmdArg& p4 = {}, const VekCmdArg& p5 = {}) override;

  void OnToolCommand(int id);
  // A choice of the line menu for the grid's row.
  void OnLineMenu(int id, int row);
  // A cell typed in the grid.
  void OnCellChanged(int row, int col);

  // "单据是否保存？" first when the bill has unsaved changes; false when cancelled.
  bool NewBill();
  bool SaveBill();
  bool LoadBill(int64_t saleId);
  // "单据未保存，是否先保存？" when unsaved; "没有了！" at the end.
  bool StepBill(bool next);
  bool PrintBill(const CVekPrint::PrintTarget& target);
  // Adds lines (import, mobile order, consigned lines, sizes) to the bill.
  void AddLines(const std::vector<CCustomerBLL::SaleDraftLine>& lines);

  // Starts an unsaved bill made elsewhere (an order's lines to deliver, a quotation turned
  // into a sale), after offering to save an edit in progress; false when that save failed.
  bool StartFrom(const CCustomerBLL::SaleDraft& d);

  // The line grid's columns, a line's cells, and a typed cell applied to its line (false with
  // the tip naming the value when it is refused): shared with the order and offer editors.
  static std::vector<BillEditColumn> LineColumns();
  static std::vector<std::string> LineCells(const CCustomerBLL::SaleDraftLine& l, int index);
  static bool EditLineCell(CCustomerBLL::SaleDraftLine& l, int col, std::string text,
                           std::string& tip);

  const CCustomerBLL::SaleDraft& Draft() const { return draft_; }
  bool Dirty() const { return dirty_; }
  bool IsConsignMode() const { return mode_ == kModeConsign; }
  CVekToolBar* ToolBar() const { return toolbar_; }
  CVekSelectWnd* Customer() const { return customer_; }
  CVekDateTime* DateEdit() const { return date_; }
  CVekSelectWnd* Salesman() const { return salesman_; }
  CVekSelectWnd* Warehouse() const { return warehouse_; }
  CVekSelectWnd* BillKind() const { return billKind_; }
  CVekEdit* RateEdit() const { return rate_; }
  CVekEdit* CopiesEdit() const { return copies_; }
  CVekEdit* ReceivedEdit() const { return received_; }
  CVekSelectWnd* AccountSel() const { return account_; }
  CVekEdit* BalanceEdit() const { return balance_; }
  CVekEdit* CardEdit() const { return card_; }
  CVekEdit* RemarkEdit() const { return remark_; }
  CBillExtendWnd* ExtendWnd() const { return extend_; }
  CVekBillEditDLg* LinePanel() const { return panel_; }
  HBILLEDIT Grid() const { return grid_; }
  std::string TotalsText() const;
  std::string StatusText() const;
  std::string BillCodeText() const;

 protected:
  bool OnInitDialog() override;

 private:
  void BuildToolBar();
  void BuildHeader(class QGridLayout* form);
  void BuildGrid();
  void LoadPickLists();
  // Header fields into draft_; false (tip at the field) for a bad number.
  bool GatherHeader();
  void ShowHeader();
  void ShowLines();
  void ShowTotals();
  void ShowState();
  void MarkDirty();
  bool CommitLine(const CCustomerBLL::SaleDraftLine& line, int index);
  bool ShowLineInPanel(int index);
  void OfferKeptDraft();
  void SplitPayments();
  void EditAllExtendFields();
  void EditExtendSettings();
  void PickSizes();
  void PickConsigned();
  void ImportLines();
  void LoadMobile();
  void Audit(bool audit);
  void PrintMenu();
  void ExportSerials();
  void UpdateBalanceLabel();
  // Opens the customer's record in the customer editor (not the default customer).
  void EditCustomer();

  int mode_;
  CCustomerBLL::SaleDraft draft_;
  bool dirty_ = false;
  bool loading_ = false;
  bool receivedTyped_ = false;
  bool headerTyped_ = false;  // a header field was typed in since it was shown

  CVekToolBar* toolbar_ = nullptr;
  CVekStatic* code_ = nullptr;
  CVekStatic* state_ = nullptr;
  CVekSelectWnd* customer_ = nullptr;
  CVekDateTime* date_ = nullptr;
  CVekSelectWnd* salesman_ = nullptr;
  CVekSelectWnd* warehouse_ = nullptr;
  CVekSelectWnd* billKind_ = nullptr;
  CVekEdit* rate_ = nullptr;
  CVekEdit* copies_ = nullptr;
  CVekEdit* received_ = nullptr;
  CVekSelectWnd* account_ = nullptr;
  CVekEdit* balance_ = nullptr;
  CVekStatic* balanceInfo_ = nullptr;
  CVekSelectWnd* currency_ = nullptr;
  CVekEdit* card_ = nullptr;
  CVekEdit* remark_ = nullptr;
  CVekEdit* sendAddr_ = nullptr;
  CBillExtendWnd* extend_ = nullptr;
  CVekBillEditDLg* panel_ = nullptr;
  HBILLEDIT grid_ = nullptr;
  CVekStatic* totals_ = nullptr;
  QLabel* splitInfo_ = nullptr;
};

// CDelegateBillDlg ("FDXD01", 代销单): the sale bill editor in its consignment mode. A
// consignment settlement bill ("代销结算单", the default) takes consigned lines not yet
// settled ("选择代销货品") and books the money owed for them without moving stock again; a
// consignment bill ("代销发货单") sends goods out without booking money.
class CDelegateBillDlg : public CSaleBillDlg {
 public:
  explicit CDelegateBillDlg(int mode = 0);
};
