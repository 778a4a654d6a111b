// CCallBackEditDlg: one call-back, new or existing: the customer, the care record called about
// (the customer's records without a call, by service and day), the day, who called, what came
// of it, the next treatment agreed and a remark. Saved with one call (SaveCallback); deleting
// asks "您确认要删除该条回访记录吗？". Run modally.
#pragma once

#include <string>

#include "frame/cust_base_dlg.h"

class QPlainTextEdit;
class CVekDateTime;
class CVekEdit;
class CVekSelectWnd;

class CCallBackEditDlg : public CustWnd::CFormDialog {
 public:
  // custName "" lets the user choose; callbackID "" for a new call; csRecordID preselects the
  // record.
  CCallBackEditDlg(QWidget* owner, const std::string& custName,
                   const std::string& callbackID = "", const std::string& csRecordID = "");
  // True when the call was saved.
  bool Run();
  bool Save();
  void LoadRecords();

  CVekSelectWnd* Customer() const { return customer_; }
  CVekSelectWnd* Record() const { return record_; }
  CVekDateTime* DateEdit() const { return date_; }
  CVekSelectWnd* Caller() const { return caller_; }
  QPlainTextEdit* ContentEdit() const { return content_; }
  CVekEdit* NextEdit() const { return next_; }
  CVekEdit* RemarkEdit() const { return remark_; }
  const std::string& SavedID() const { return id_; }

 private:
  std::string id_;
  std::string ownRecord_, ownRecordText_;
  CVekSelectWnd* customer_ = nullptr;
  CVekSelectWnd* record_ = nullptr;
  CVekDateTime* date_ = nullptr;
  CVekSelectWnd* caller_ = nullptr;
  QPlainTextEdit* content_ = nullptr;
  CVekEdit* next_ = nullptr;
  CVekEdit* remark_ = nullptr;
  bool saved_ = false;
};
