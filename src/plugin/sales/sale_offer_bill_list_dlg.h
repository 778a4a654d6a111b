// CSaleOfferBillList ("FKHBJLB01" quotations, "FKHBJLB02" inquiries): the offer bills of one
// mode in a date range, found by a text and a customer (supplier); as bills or, with
// "显示明细" (kept as SYSCONFIG OFFERLISTSHOWPROD), as lines. Pages on demand with the totals of
// the filter below; a bill opens in the offer window (double click, "查看"), ticked bills can
// be deleted after a question, a quotation can be turned into a sale bill, and "导出" writes
// the filter to .xlsx on a worker thread with a progress bar and "取消导出".
//
// Keys: F2 new, F3 search, F9 export, Delete deletes. Host commands: 105 reloads the rows.
#pragma once

#include <string>
#include <vector>

#include "frame/plugin_dlg.h"
#include "sales/sale_offer_list.h"

class COrderExportBar;
class CVekCheckBox;
class CVekDateTime;
class CVekEdit;
class CVekListCtrl;
class CVekStatic;
class CVekToolBar;
class QPushButton;

class CSaleOfferBillList : public CPluginDlg {
 public:
  explicit CSaleOfferBillList(int mode = 1);

  enum Command { kCmdNew = 701, kCmdOpen, kCmdSearch, kCmdDelete, kCmdConvert, kCmdExport };
  static constexpr int kPageSize = 100;

  int OnCommand(int nCmd, const VekCmdArg& p2 = {}, const VekCmdArg& p3 = {},
                const VekCmdArg& p4 = {}, const VekCmdArg& p5 = {}) override;
  void OnToolCommand(int id);

  void Search();
  bool LoadMore();
  void SetShowLines(bool lines);
  std::vector<int64_t> ChosenBills() const;

  int Mode() const { return mode_; }
  CVekToolBar* ToolBar() const { return toolbar_; }
  CVekDateTime* FromDate() const { return from_; }
  CVekDateTime* ToDate() const { return to_; }
  CVekEdit* TextEdit() const { return text_; }
  CVekEdit* CustomerEdit() const { return customer_; }
  CVekCheckBox* LinesBox() const { return lines_; }
  CVekListCtrl* List() const { return list_; }
  COrderExportBar* ExportBar() const { return export_; }
  const std::vector<CCustomerBLL::OfferListRow>& Rows() const { return rows_; }
  std::string FooterText() const;

 protected:
  bool OnInitDialog() override;

 private:
  void SetColumns();
  void AppendRows(const std::vector<CCustomerBLL::OfferListRow>& rows);
  void OpenRow(int row);
  void DeleteChosen();
  void ConvertChosen();
  void Export();

  int mode_;
  CVekToolBar* toolbar_ = nullptr;
  CVekDateTime* from_ = nullptr;
  CVekDateTime* to_ = nullptr;
  CVekEdit* text_ = nullptr;
  CVekEdit* customer_ = nullptr;
  CVekCheckBox* lines_ = nullptr;
  CVekListCtrl* list_ = nullptr;
  CVekStatic* footer_ = nullptr;
  QPushButton* more_ = nullptr;
  COrderExportBar* export_ = nullptr;
  CCustomerBLL::OfferListFilter filter_;
  std::vector<CCustomerBLL::OfferListRow> rows_;
  bool moreRows_ = false;
};
