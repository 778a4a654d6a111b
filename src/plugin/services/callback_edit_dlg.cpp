/*
 * Form for adding or changing one call-back. The constructor builds the rows and, for an existing
 * call, fills them from GetCallback. LoadRecords keeps the care-record list in step with the
 * chosen customer. Save gathers the fields into one SaveCallback call, and Run reports whether
 * that save succeeded.
 */
#include "services/callback_edit_dlg.h"

#include <QPlainTextEdit>

#include "services/callbacks.h"
#include "services/service_wnd.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_select_wnd.h"

CCallBackEditDlg::CCallBackEditDlg(QWidget* owner, const std::string& custName,
                                   const std::string& callbackID, const std::string& csRecordID)
    : CFormDialog(owner, callbackID.empty() ? "新增回访记录" : "修改回访记录"), id_(callbackID) {
  customer_ = new CVekSelectWnd(this);
  ServiceWnd::FillCustomers(customer_);
  // Customer, caller and record are matched by value, customers and callers in list column 1.
  if (!custName.empty()) customer_->SetSelItemByVal(custName, 1);
  // Choosing another customer reloads the records, so the record list only offers that customer's
  // records.
  customer_->onSelChange = [this](int) { LoadRecords(); };
  AddRow("客户", customer_);
  record_ = new CVekSelectWnd(this);
  AddRow("护理记录", record_);
  date_ = new CVekDateTime(this);
  date_->SetTimeText(CUtil::GetCurDateTimeString(0));
  AddRow("回访日期", date_);
  caller_ = new CVekSelectWnd(this);
  ServiceWnd::FillUsers(caller_, true);
  caller_->SetSelItemByVal(CUtil::GetMemoryValue("_CURUSERNAME"), 1);
  AddRow("回访人", caller_);
  content_ = new QPlainTextEdit(this);
  content_->setPlaceholderText(QString::fromUtf8("回访结果"));
  content_->setMaximumHeight(90);
  AddRow("回访内容", content_);
  next_ = ServiceWnd::NewDayEdit(this);
  AddRow("下次护理", next_);
  remark_ = new CVekEdit(this);
  AddRow("备注", remark_);
  // The preselected record applies to a new call. For an existing call it is replaced by the
  // record the call is linked to.
  ownRecord_ = csRecordID;
  if (!id_.empty()) {
    Json::Value row;
    if (CCustomerBLL::GetCallback(id_, row)) {
      customer_->SetSelItemByVal(row["CustName"].asString(), 1);
      ownRecord_ = row["CSRecordID"].asString();
      // The label joins the service name and the first 10 characters of the done date, matching
      // the "service day" text RecordsWithoutCallback builds.
      ownRecordText_ = row["ServiceName"].asString() + " " + row["DoneDate"].asString().substr(0, 10);
      date_->SetTimeText(row["CallbackDate"].asString());
      caller_->SetSelItemByVal(row["CallerName"].asString(), 1);
      content_->setPlainText(ToQ(row["CallbackContent"].asString()));
      remark_->SetWindowTextW(row["Remark"].asString());
    }
  }
  // Runs after the existing call is loaded, so ownRecordText_ is set and the linked record appears
  // in the list.
  LoadRecords();
  onAccept = [this] { return Save(); };
}

void CCallBackEditDlg::LoadRecords() {
  std::vector<std::string> rows = CCustomerBLL::RecordsWithoutCallback(customer_->GetSelValByIndex(1));
  // The call's own record already has a call linked, so RecordsWithoutCallback leaves it out. It
  // is put back first, in the same "ID|text" form.
  if (!ownRecordText_.empty()) rows.insert(rows.begin(), ownRecord_ + "|" + ownRecordText_);
  record_->SetListData(rows);
  // If there is no preselected record or it is not in the list, the first record is chosen, or
  // none when the list is empty.
  if (ownRecord_.empty() || !record_->SetSelItemByVal(ownRecord_))
    record_->SetCurSel(rows.empty() ? -1 : 0);
}

bool CCallBackEditDlg::Save() {
  // Once a save succeeds, a repeated accept returns true without saving a second time.
  if (saved_) return true;
  CCustomerBLL::CallbackInput in;
  in.callbackID = id_;
  in.custName = customer_->GetSelValByIndex(1);
  // Column 0 of a record entry is the CSRecordID before the "|".
  in.csRecordID = record_->GetSelValByIndex(0);
  in.callbackDate = date_->GetTimeText();
  in.caller = caller_->GetSelValByIndex(1);
  in.content = FromQ(content_->toPlainText());
  in.remark = remark_->GetWindowTextW();
  // An unreadable next-treatment day stops the save before anything is written.
  if (!ServiceWnd::ReadDay(next_, in.nextDate)) return false;
  CCustomerBLL::CallbackResult out;
  if (!CCustomerBLL::SaveCallback(in, out)) {
    using R = CCustomerBLL::CallbackResult;
    // The refused field is paired with the widget that holds it. kDate pairs with the
    // next-treatment field, although CheckCall also uses kDate for the call date.
    CustWnd::ShowRefusal(
        out.msg, out.field,
        {{R::kCustomer, customer_}, {R::kRecord, record_}, {R::kDate, next_}, {R::kUser, caller_}},
        this);
    return false;
  }
  // A new call gets its ID from SaveCallback. Storing it here makes SavedID return it and turns a
  // later save into an update.
  id_ = out.callbackID;
  saved_ = true;
  CustWnd::Tip(out.msg, customer_);
  return true;
}

bool CCallBackEditDlg::Run() {
  // Reset so a dialog run a second time reports only that run's save.
  saved_ = false;
  CFormDialog::Run("CCallBackEditDlg");
  return saved_;
}
