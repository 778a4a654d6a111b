/*
 * Shows one customer's service cards in a drop-down and the care records of the chosen card, with
 * buttons to issue a card or record care. Reload rebuilds the card list, keeps cscid_ chosen where
 * it can, then calls ShowRecords. ShowRecords reads up to 1000 records of that card into records_
 * and the list, which share row indexes. Each action that succeeds sets changed_ and reloads, so a
 * caller can check Changed after Run.
 */
#include "services/cust_new_card_detail.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "frame/modal_dialogs.h"
#include "ledger/customer_amounts.h"
#include "member/service_cards.h"
#include "services/care_records.h"
#include "services/cust_new_card.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

using namespace CCustomerBLL;
using CustWnd::Get;

namespace {
const char kNoOpenCard[] = "您还没有开卡或已消耗完，请点上方操作区开卡！";
}

CCustNewCardDetail::CCustNewCardDetail(QWidget* owner, const std::string& custName,
                                       const std::string& cscid)
    : CFormDialog(owner, custName + " 的服务卡"), custName_(custName), cscid_(cscid) {
  // If the lookup throws a std::exception, custCode_ stays empty and the dialog still opens.
  try {
    custCode_ = CustCodeByName(custName_);
  } catch (const std::exception&) {
  }
  auto* ops = new QWidget(this);
  auto* row = new QHBoxLayout(ops);
  row->setContentsMargins(0, 0, 0, 0);
  auto add = [&](const char* caption, std::function<void()> click) {
    auto* b = new QPushButton(QString::fromUtf8(caption), ops);
    connect(b, &QPushButton::clicked, this, [click] { click(); });
    row->addWidget(b);
  };
  add("套盒开卡", [this] { IssueCard(kBoxSetCard); });
  add("疗程开卡", [this] { IssueCard(kCourseCard); });
  add("记护理", [this] { RecordCare(); });
  row->addStretch(1);
  AddRow("操作", ops);
  cards_ = new CVekSelectWnd(this);
  // Choosing another card makes it current and refills the records.
  cards_->onSelChange = [this](int) {
    cscid_ = cards_->GetSelValByIndex(0);
    ShowRecords();
  };
  AddRow("服务卡", cards_);
  note_ = new CVekStatic(this);
  note_->setStyleSheet("QLabel{color:#c03000;}");
  AddRow("", note_);
  list_ = new CVekListCtrl(this);
  CustWnd::AddColumns(list_, {{"行号", 40},     {"客户", 70},      {"服务项目", 100},
                              {"日期/工时", 110}, {"价格/收款", 110}, {"顾问/技师", 110},
                              {"备注", 140},    {"操作", 50}});
  // The clicked row index is passed straight to DeleteRecord, which checks it against records_.
  list_->onLinkClick = [this](int r, int) { DeleteRecord(r); };
  list_->setMinimumSize(760, 260);
  AddRow("", list_);
  // Accepting always closes the form; nothing is saved on accept.
  onAccept = [] { return true; };
  Reload();
}

void CCustNewCardDetail::Reload() {
  std::vector<std::string> rows;
  bool shown = false;
  // Each open card reads "id|name 剩N次 至end", with N = TotalTime − UsedTime. For example, 10 total
  // and 3 used shows "剩7次". shown notes whether cscid_ is among the open cards.
  for (const Json::Value& c : GetCustCardItemsList(custCode_)) {
    const std::string id = c["CSCID"].asString();
    shown = shown || id == cscid_;
    rows.push_back(id + "|" + c["ProdName"].asString() + " 剩" +
                   std::to_string(CUtil::ToInt(c["TotalTime"].asString()) -
                                  CUtil::ToInt(c["UsedTime"].asString())) +
                   "次 至" +
                   c["EndDate"].asString());
  }
  // Measured before the used-up card is added, so the note still appears when only a used-up card
  // is listed.
  const bool anyOpen = !rows.empty();
  Json::Value card;
  // A requested card missing from the open list is put first as "已用完", provided the lookup returns
  // zero or more.
  if (!cscid_.empty() && !shown && GetCustCardItemByID(cscid_, &card) >= 0)
    rows.insert(rows.begin(), cscid_ + "|" + card["ProdName"].asString() + " 已用完");
  cards_->SetListData(rows);
  // Falls back to the first card, or to no selection when the list is empty. cscid_ is then synced
  // to what is actually selected.
  if (cscid_.empty() || !cards_->SetSelItemByVal(cscid_)) cards_->SetCurSel(rows.empty() ? -1 : 0);
  cscid_ = cards_->GetSelValByIndex(0);
  note_->SetWindowTextW(anyOpen ? "" : kNoOpenCard);
  ShowRecords();
}

void CCustNewCardDetail::ShowRecords() {
  records_.clear();
  list_->DeleteAllItems();
  if (cscid_.empty()) return;
  CareListFilter f;
  f.cscid = cscid_;
  // Only the first 1000 records of the card are read.
  records_ = CustWnd::Rows(GetCareRecordPage(f, 0, 1000));
  for (size_t i = 0; i < records_.size(); ++i) {
    const CustWnd::Row& r = records_[i];
    const int row = list_->InsertItem(static_cast<int>(i), std::to_string(i + 1));
    list_->SetItemText(row, 1, Get(r, "CustName"));
    list_->SetItemText(row, 2, Get(r, "ServiceName"));
    list_->SetItemText(row, 3, Get(r, "DoneDate").substr(0, 10) + " / " +
                                   CUtil::GetFormatString(CUtil::ToDouble(Get(r, "Times")), 2, 1));
    list_->SetItemText(row, 4, CustWnd::Money2(Get(r, "DiscountPrice")) + " / " +
                                   CustWnd::Money2(Get(r, "PaidAmount")));
    list_->SetItemText(row, 5, Get(r, "AdviserName") + " / " + Get(r, "DoUserName"));
    list_->SetItemText(row, 6, Get(r, "Remark"));
    list_->SetLinkItemText(row, 7, "删除");
  }
}

bool CCustNewCardDetail::IssueCard(int cardType) {
  CCustNewCard dlg(this, custName_, cardType);
  // Only a successful issue makes the new card current.
  if (!dlg.Run()) return false;
  changed_ = true;
  cscid_ = dlg.IssuedCard();
  Reload();
  return true;
}

bool CCustNewCardDetail::RecordCare() {
  // Opens the care record editor by its registered name for this customer.
  if (!RunRegisteredDialog("CCSRecordEditDlg", this, custName_)) return false;
  changed_ = true;
  Reload();
  return true;
}

bool CCustNewCardDetail::DeleteRecord(int row) {
  if (row < 0 || row >= static_cast<int>(records_.size())) return false;
  // Any answer other than 1 cancels the delete.
  if (ShowMessageBox("是否确认要删除该条护理记录？", VEK_ICON_WARNING, VEK_BTN_YESNO_DEFNO, this) != 1)
    return false;
  std::string msg;
  if (!DeleteCareRecord(Get(records_[row], "CSRecordID"), msg)) {
    CustWnd::Say("客户护理记录删除失败！", this, VEK_ICON_ERROR);
    return false;
  }
  changed_ = true;
  Reload();
  return true;
}

void CCustNewCardDetail::Run() { CFormDialog::Run("CCustNewCardDetail"); }
