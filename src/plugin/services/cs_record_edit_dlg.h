// CCSRecordEditDlg: one care record, new or existing: the customer, the service card it uses
// (or none: paid on the spot), the service, work hours, list and discounted price, the amount
// received and its account or "免单", the day of the treatment, of the next one and of the
// follow-up call, the adviser and the technician, a remark. Saved with one call
// (SaveCareRecord). Run modally; registered as a modal dialog for other areas.
#pragma once

#include <string>

#include "frame/cust_base_dlg.h"

class CVekCheckBox;
class CVekDateTime;
class CVekEdit;
class CVekNumberEdit;
class CVekSelectWnd;

class CCSRecordEditDlg : public CustWnd::CFormDialog {
 public:
  // custName "" lets the user choose; csRecordID "" for a new record; cscid preselects a card.
  CCSRecordEditDlg(QWidget* owner, const std::string& custName,
                   const std::string& csRecordID = "", const std::string& cscid = "");
  // True when the record was saved.
  bool Run();
  bool Save();
  // The customer's usable cards, keeping the record's own; a new record takes the newest.
  void LoadCards();

  CVekSelectWnd* Customer() const { return customer_; }
  CVekSelectWnd* Card() const { return card_; }
  CVekSelectWnd* Service() const { return service_; }
  CVekEdit* TimesEdit() const { return times_; }
  CVekNumberEdit* PriceEdit() const { return price_; }
  CVekNumberEdit* DiscountEdit() const { return discount_; }
  CVekNumberEdit* ReceivedEdit() const { return received_; }
  CVekCheckBox* FreeCheck() const { return free_; }
  CVekSelectWnd* Account() const { return account_; }
  CVekDateTime* DoneDate() const { return done_; }
  CVekEdit* NextEdit() const { return next_; }
  CVekEdit* CallbackEdit() const { return callback_; }
  CVekSelectWnd* Adviser() const { return adviser_; }
  CVekSelectWnd* DoUser() const { return doUser_; }
  CVekEdit* RemarkEdit() const { return remark_; }
  const std::string& SavedID() const { return id_; }

 private:
  void Load(const std::string& csRecordID);
  void ServiceChosen();
  void CardChosen();
  std::string id_;
  std::string ownCard_;
  CVekSelectWnd* customer_ = nullptr;
  CVekSelectWnd* card_ = nullptr;
  CVekSelectWnd* service_ = nullptr;
  CVekEdit* times_ = nullptr;
  CVekNumberEdit* price_ = nullptr;
  CVekNumberEdit* discount_ = nullptr;
  CVekNumberEdit* received_ = nullptr;
  CVekCheckBox* free_ = nullptr;
  CVekSelectWnd* account_ = nullptr;
  CVekDateTime* done_ = nullptr;
  CVekEdit* next_ = nullptr;
  CVekEdit* callback_ = nullptr;
  CVekSelectWnd* adviser_ = nullptr;
  CVekSelectWnd* doUser_ = nullptr;
  CVekEdit* remark_ = nullptr;
  bool saved_ = false;
};
