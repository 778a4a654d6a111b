// CCustNewCardDetail: a customer's service cards and the care records of the card chosen. The
// operation area on top issues a box set or a course card and records a treatment (the care
// record editor, opened through the modal dialog registry); a customer without an open card
// reads "您还没有开卡或已消耗完，请点上方操作区开卡！". The records show "行号", "客户", "服务项目",
// "日期/工时", "价格/收款", "顾问/技师", "备注", "操作"; the link "删除" in "操作" deletes a record
// after "是否确认要删除该条护理记录？" ("否" the default), "客户护理记录删除失败！" on failure.
// Run modally.
#pragma once

#include <string>
#include <vector>

#include "frame/cust_base_dlg.h"

class CVekListCtrl;
class CVekSelectWnd;
class CVekStatic;

class CCustNewCardDetail : public CustWnd::CFormDialog {
 public:
  // cscid "" shows the customer's newest open card.
  CCustNewCardDetail(QWidget* owner, const std::string& custName, const std::string& cscid = "");
  void Run();
  // Reads the customer's cards again (keeping the chosen one) and the records of the chosen.
  void Reload();
  void ShowRecords();
  bool IssueCard(int cardType);
  bool RecordCare();
  bool DeleteRecord(int row);
  // True when something was issued, recorded or deleted.
  bool Changed() const { return changed_; }

  CVekSelectWnd* Cards() const { return cards_; }
  CVekListCtrl* List() const { return list_; }
  CVekStatic* Note() const { return note_; }
  const std::vector<CustWnd::Row>& Records() const { return records_; }

 private:
  std::string custName_, custCode_, cscid_;
  CVekSelectWnd* cards_ = nullptr;
  CVekStatic* note_ = nullptr;
  CVekListCtrl* list_ = nullptr;
  std::vector<CustWnd::Row> records_;
  bool changed_ = false;
};
