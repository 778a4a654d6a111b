// CVipCardHisDlg: the operation history of one card ("消费记录" of the card window) between
// two dates, of one operation type or all: each row with its amounts, validity, money,
// discount, product, remark and operator. A row is deleted from its "删除" link (right 012005,
// after the question, "否" the default), previewed as its ticket, and the rows are exported to
// an .xlsx sheet "<card>的消费记录" (right 012006) on a worker thread with a progress bar.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "frame/cust_base_dlg.h"
#include "member/card_read.h"

class CExportBar;
class CVekDateTime;
class CVekListCtrl;
class CVekSelectWnd;

class CVipCardHisDlg : public QWidget {
 public:
  explicit CVipCardHisDlg(QWidget* parent);
  void SetCard(const CVekDataCommon::MemberCard& card);
  void Reload();
  bool DeleteRow(int row);
  bool Preview(int row);
  // Picks the file and starts the export; false when refused or cancelled.
  bool Export();

  CVekListCtrl* List() const { return list_; }
  CVekDateTime* From() const { return from_; }
  CVekDateTime* To() const { return to_; }
  CVekSelectWnd* Type() const { return type_; }
  CExportBar* ExportBar() const { return export_; }
  const std::vector<CustWnd::Row>& Rows() const { return rows_; }
  // Called after a row was deleted (the card's figures moved).
  std::function<void()> onChanged;

  // The sheet's header and a row's cells as exported.
  static std::vector<std::string> ExportHeader();
  static std::vector<std::string> ExportCells(const CustWnd::Row& row);

 private:
  CVekDataCommon::MemberCard card_;
  std::vector<CustWnd::Row> rows_;
  CVekListCtrl* list_;
  CVekDateTime* from_;
  CVekDateTime* to_;
  CVekSelectWnd* type_;
  CExportBar* export_;
};
