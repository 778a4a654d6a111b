// CSaleOfferBill ("FKHBJ01" quotation to a customer, "FKHBJ02" inquiry to a supplier): one
// offer bill in the sale editor's line panel and grid. Tool bar: new (F2), save (F8),
// "报价单转为销售单" (opens the sale bill editor filled with the quotation) or, for an
// inquiry, "询价单转为进货单" (the purchase side is not part of this module: it says so),
// "通过短信和邮件发送报价单给客户/供应商" (the quotation sheet: preview, print, PDF, save a copy,
// e-mail), and the list. A bill not saved is not sent ("请先保存报价单！").
//
// Keys: F2 new, F4 customer, F5 add or save the line, F8 save. Host commands: 101 with a
// number opens that bill (SaleID), anything else a new one; 105 reloads the customer (in
// mode 2 supplier) list and the bill shown.
#pragma once

#include <string>

#include "frame/plugin_dlg.h"
#include "sales/sale_offer_actions.h"
#include "vekcontrol/bill_edit.h"

class CVekBillEditDLg;
class CVekDateTime;
class CVekEdit;
class CVekSelectWnd;
class CVekStatic;
class CVekToolBar;

class CSaleOfferBill : public CPluginDlg {
 public:
  explicit CSaleOfferBill(int mode = CCustomerBLL::kOfferQuotation);
  ~CSaleOfferBill() override;

  enum Command { kCmdNew = 601, kCmdSave, kCmdConvert, kCmdSend, kCmdList };
  // The send menu.
  static constexpr int kSendPreview = 9601, kSendPrint = 9602, kSendPdf = 9603,
                       kSendSaveAs = 9604, kSendMail = 9605;

  int OnCommand(int nCmd, const VekCmdArg& p2 = {}, const VekCmdArg& p3 = {},
                const VekCmdArg& p4 = {}, const VekCmdArg& p5 = {}) override;
  void OnToolCommand(int id);
  void OnCellChanged(int row, int col);

  bool NewOffer();
  bool SaveOffer();
  bool LoadOffer(int64_t saleId);
  bool Convert();
  // One choice of the send menu; false when refused or failed (said to the user).
  bool Send(int choice);
  void DeleteLine(int row);

  int Mode() const { return mode_; }
  const CCustomerBLL::SaleOffer& Offer() const { return offer_; }
  bool Dirty() const { return dirty_; }
  CVekToolBar* ToolBar() const { return toolbar_; }
  CVekSelectWnd* CustomerSel() const { return customer_; }
  CVekDateTime* DateEdit() const { return date_; }
  CVekEdit* RateEdit() const { return rate_; }
  CVekEdit* RemarkEdit() const { return remark_; }
  CVekBillEditDLg* LinePanel() const { return panel_; }
  HBILLEDIT Grid() const { return grid_; }
  std::string BillCodeText() const;
  std::string TotalsText() const;
  // The document the latest send wrote ("" none).
  const std::string& LastDocument() const { return lastDocument_; }

 protected:
  bool OnInitDialog() override;

 private:
  void BuildHeader(class QGridLayout* form);
  void BuildGrid();
  void LoadPickLists();
  bool GatherHeader();
  void ShowHeader();
  void ShowLines();
  void MarkDirty();
  bool CommitLine(const CCustomerBLL::SaleDraftLine& line, int index);
  bool ShowLineInPanel(int index);

  int mode_;
  CCustomerBLL::SaleOffer offer_;
  bool dirty_ = false;
  bool loading_ = false;
  std::string lastDocument_;

  CVekToolBar* toolbar_ = nullptr;
  CVekStatic* code_ = nullptr;
  CVekSelectWnd* customer_ = nullptr;
  CVekDateTime* date_ = nullptr;
  CVekEdit* rate_ = nullptr;
  CVekEdit* remark_ = nullptr;
  CVekEdit* sendAddr_ = nullptr;
  CVekBillEditDLg* panel_ = nullptr;
  HBILLEDIT grid_ = nullptr;
  CVekStatic* totals_ = nullptr;
};
