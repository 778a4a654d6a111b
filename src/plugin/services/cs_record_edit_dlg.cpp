/*
 * Provides a modal form for one care record. The constructor builds the rows, wires the customer,
 * card and service pickers to each other, and loads an existing record through GetCareRecord
 * before it builds the card list, so that the record's own card (ownCard_) stays selectable.
 * Choosing a card sets the discounted and received amounts to 0; choosing no card refills them
 * from the service's price. Save reads and checks the fields, hands them to SaveCareRecord, and
 * maps a refusal to the widget to focus. saved_ makes a repeated accept a no-op, and Run returns
 * it.
 */
#include "services/cs_record_edit_dlg.h"

#include "frame/modal_dialogs.h"
#include "ledger/customer_amounts.h"
#include "services/care_records.h"
#include "services/service_wnd.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_select_wnd.h"

// The registration lets other areas open this dialog by its class name.
VEK_REGISTER_MODAL_DIALOG(CCSRecordEditDlg);

using CustWnd::Get;

namespace {
// This label belongs to the first card row, whose value column is empty; everywhere an empty card
// value means "paid on the spot".
const char kNoCard[] = "不使用服务卡（现场付款）";
}

CCSRecordEditDlg::CCSRecordEditDlg(QWidget* owner, const std::string& custName,
                                   const std::string& csRecordID, const std::string& cscid)
    : CFormDialog(owner, csRecordID.empty() ? "新增护理记录" : "修改护理记录"), id_(csRecordID) {
  customer_ = new CVekSelectWnd(this);
  ServiceWnd::FillCustomers(customer_);
  if (!custName.empty()) customer_->SetSelItemByVal(custName, 1);
  customer_->onSelChange = [this](int) { LoadCards(); };
  AddRow("客户", customer_);
  card_ = new CVekSelectWnd(this);
  card_->onSelChange = [this](int) { CardChosen(); };
  AddRow("服务卡", card_);
  service_ = new CVekSelectWnd(this);
  service_->SetListData(CCustomerBLL::CareServices());
  service_->onSelChange = [this](int) { ServiceChosen(); };
  AddRow("服务项目", service_);
  times_ = new CVekEdit(this);
  AddRow("工时", times_);
  price_ = ServiceWnd::NewAmountEdit(this);
  AddRow("原价", price_);
  discount_ = ServiceWnd::NewAmountEdit(this);
  AddRow("折后价", discount_);
  received_ = ServiceWnd::NewAmountEdit(this);
  AddRow("本次收款", received_);
  account_ = new CVekSelectWnd(this);
  ServiceWnd::FillAccounts(account_);
  AddRow("收款账户", account_);
  free_ = new CVekCheckBox(this);
  free_->setText(QString::fromUtf8("免单"));
  AddRow("", free_);
  done_ = new CVekDateTime(this);
  done_->SetTimeText(CUtil::GetCurDateTimeString(0));
  AddRow("护理日期", done_);
  next_ = ServiceWnd::NewDayEdit(this);
  AddRow("下次护理", next_);
  callback_ = ServiceWnd::NewDayEdit(
      this, CUtil::COleDateTime2CString(CUtil::AddDays(CUtil::Now(), 1)));
  AddRow("回访日期", callback_);
  adviser_ = new CVekSelectWnd(this);
  ServiceWnd::FillUsers(adviser_, true);
  AddRow("顾问", adviser_);
  doUser_ = new CVekSelectWnd(this);
  ServiceWnd::FillUsers(doUser_, true);
  AddRow("技师", doUser_);
  remark_ = new CVekEdit(this);
  AddRow("备注", remark_);
  // Load has to run before LoadCards so that ownCard_ is set when the card list is built.
  if (!id_.empty()) Load(id_);
  LoadCards();
  // A preselected card only applies to a new record; an existing record keeps its own card.
  if (id_.empty() && !cscid.empty()) {
    card_->SetSelItemByVal(cscid);
    CardChosen();
  }
  // Accepting the form saves it, and a failed save keeps the dialog open.
  onAccept = [this] { return Save(); };
}

void CCSRecordEditDlg::Load(const std::string& csRecordID) {
  Json::Value row;
  if (!CCustomerBLL::GetCareRecord(csRecordID, row)) return;
  auto text = [&](const char* col) { return row[col].asString(); };
  customer_->SetSelItemByVal(text("CustName"), 1);
  // Remembering the record's card lets UsableCards list it even if it is expired or used up.
  ownCard_ = text("CSCID");
  service_->SetSelItemByVal(text("ServiceID"));
  times_->SetWindowTextW(CUtil::GetFormatString(CUtil::ToDouble(text("Times")), 2, 1));
  price_->SetDouble(CUtil::ToDouble(text("SalePrice")));
  discount_->SetDouble(CUtil::ToDouble(text("DiscountPrice")));
  received_->SetDouble(CUtil::ToDouble(text("GetAmount")));
  free_->SetCheck(text("IsFree") == "1" ? 1 : 0);
  done_->SetTimeText(text("DoneDate"));
  next_->SetWindowTextW(text("NextDate"));
  // For an existing record the call-back day starts empty, so saving without typing a day passes
  // "" for it.
  callback_->SetWindowTextW("");
  adviser_->SetSelItemByVal(text("AdviserName"), 1);
  doUser_->SetSelItemByVal(text("DoUserName"), 1);
  remark_->SetWindowTextW(text("Remark"));
}

void CCSRecordEditDlg::LoadCards() {
  const std::string code = customer_->GetSelValByIndex(0);
  // The "no card" row always comes first, so index 0 means no card and index 1 is the first usable
  // card.
  std::vector<std::string> rows{std::string("|") + kNoCard};
  if (!code.empty())
    for (const std::string& r : CCustomerBLL::UsableCards(code, ownCard_)) rows.push_back(r);
  card_->SetListData(rows);
  // When the record's own card is still listed it is selected, and the loaded amounts are not
  // reset.
  if (!ownCard_.empty() && card_->SetSelItemByVal(ownCard_)) return;
  // A new treatment of a customer with a card in use goes on the newest card.
  card_->SetCurSel(id_.empty() && rows.size() > 1 ? 1 : 0);
  // Only a new record gets its amounts reset. An existing record whose card is no longer listed
  // falls back to "no card" but keeps its loaded prices.
  if (id_.empty()) CardChosen();
}

void CCSRecordEditDlg::ServiceChosen() {
  // Columns 2 and 3 of a service row are SalePrice and Times, as listed by CareServices.
  const double price = CUtil::ToDouble(service_->GetSelValByIndex(2));
  price_->SetDouble(price);
  times_->SetWindowTextW(CUtil::GetFormatString(CUtil::ToDouble(service_->GetSelValByIndex(3)), 2, 1));
  // A treatment on a card is paid with the card.
  const bool onCard = !card_->GetSelValByIndex(0).empty();
  // For example, choosing a service priced 80 with no card sets both the discounted price and the
  // amount received to 80.
  discount_->SetDouble(onCard ? 0 : price);
  received_->SetDouble(onCard ? 0 : price);
}

void CCSRecordEditDlg::CardChosen() {
  if (card_->GetSelValByIndex(0).empty()) {
    // With no card the amounts follow the chosen service's price again.
    ServiceChosen();
    return;
  }
  discount_->SetDouble(0);
  received_->SetDouble(0);
}

bool CCSRecordEditDlg::Save() {
  // A second accept after a successful save returns at once instead of saving twice.
  if (saved_) return true;
  CCustomerBLL::CareRecordInput in;
  in.csRecordID = id_;
  in.custName = customer_->GetSelValByIndex(1);
  in.cscid = card_->GetSelValByIndex(0);
  in.serviceName = service_->GetSelValByIndex(1);
  in.times = times_->GetWindowTextW();
  in.isFree = free_->GetCheck() == 1;
  // The amounts and the two optional days are read first. Any bad entry stops the save before
  // SaveCareRecord is called.
  if (!ServiceWnd::ReadAmount(price_, "原价", in.salePrice) ||
      !ServiceWnd::ReadAmount(discount_, "折后价", in.discountPrice) ||
      !ServiceWnd::ReadAmount(received_, "本次收款", in.getAmount) ||
      !ServiceWnd::ReadDay(next_, in.nextDate) || !ServiceWnd::ReadDay(callback_, in.callbackDate))
    return false;
  // The 0.005 allowance keeps amounts that are equal at two decimals from being refused. A free
  // record skips this check.
  if (!in.isFree && in.getAmount > in.discountPrice + 0.005) {
    CustWnd::Tip("收款金额不能大于折后金额！", received_);
    received_->setFocus();
    return false;
  }
  in.account = account_->GetSelValByIndex(0);
  in.doneDate = done_->GetTimeText();
  in.adviser = adviser_->GetSelValByIndex(1);
  in.doUser = doUser_->GetSelValByIndex(1);
  in.remark = remark_->GetWindowTextW();
  CCustomerBLL::CareRecordResult out;
  if (!CCustomerBLL::SaveCareRecord(in, out)) {
    using R = CCustomerBLL::CareRecordResult;
    // Each refusal field is mapped to one widget: a date refusal focuses the next-treatment day,
    // and a user refusal focuses the adviser picker.
    CustWnd::ShowRefusal(out.msg, out.field,
                         {{R::kCustomer, customer_},
                          {R::kService, service_},
                          {R::kCard, card_},
                          {R::kAmount, received_},
                          {R::kDate, next_},
                          {R::kUser, adviser_}},
                         this);
    return false;
  }
  // Storing the new ID means SavedID returns it, and any further save from this dialog edits the
  // same record.
  id_ = out.csRecordID;
  saved_ = true;
  CustWnd::Tip(out.msg, customer_);
  return true;
}

bool CCSRecordEditDlg::Run() {
  // Each run starts unsaved, so the result reflects this run only.
  saved_ = false;
  CFormDialog::Run("CCSRecordEditDlg");
  return saved_;
}
