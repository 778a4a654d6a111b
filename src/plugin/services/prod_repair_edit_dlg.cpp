/*
 * Edits one repair in a form dialog. The constructor builds the fields, loads an existing repair
 * by file key and looks its serial number up, and OK runs Save. LookUp normalizes the serial and
 * shows the unit's sale. Save calls it first, hands the fields to SaveRepair and points any
 * refusal at the field it names. changed_ records a save or deletion and is what Run returns.
 */
#include "services/prod_repair_edit_dlg.h"

#include <QPushButton>

#include "services/repairs.h"
#include "services/service_wnd.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_select_wnd.h"

CProdRepairEditDlg::CProdRepairEditDlg(QWidget* owner, const std::string& fileKey,
                                       const std::string& serial)
    : CFormDialog(owner, fileKey.empty() ? "新增返修记录" : "修改返修记录"), fileKey_(fileKey) {
  serial_ = new CVekEdit(this);
  serial_->SetTipText("输入或扫描串号后回车");
  serial_->SetWindowTextW(serial);
  serial_->onEnter = [this] {
    if (LookUp()) code_->setFocus();
  };
  AddRow("串号", serial_);
  sale_ = new CVekStatic(this);
  AddRow("销售", sale_);
  code_ = new CVekEdit(this);
  code_->SetTipText("保存时自动生成");
  AddRow("返修单号", code_);
  date_ = new CVekDateTime(this);
  date_->SetTimeText(CUtil::GetCurDateTimeString(0));
  AddRow("返修日期", date_);
  amount_ = ServiceWnd::NewAmountEdit(this);
  AddRow("维修费用", amount_);
  state_ = new CVekSelectWnd(this);
  std::vector<std::string> states;
  // Each state is given with the same string on both sides of '|', and the first, "维修中", is
  // preselected for a new repair.
  for (const std::string& s : CCustomerBLL::RepairStates()) states.push_back(s + "|" + s);
  state_->SetListData(states);
  state_->SetCurSel(0);
  AddRow("维修状态", state_);
  remark_ = new CVekEdit(this);
  AddRow("备注", remark_);
  if (!fileKey_.empty()) {
    Json::Value row;
    if (CCustomerBLL::GetRepairRow(fileKey_, row)) {
      serial_->SetWindowTextW(row["IMEINO"].asString());
      code_->SetWindowTextW(row["RepBillCode"].asString());
      date_->SetTimeText(row["RepBillDate"].asString());
      amount_->SetDouble(CUtil::ToDouble(row["Amount"].asString()));
      std::string state, remark;
      // The state is stored at the head of the remark, so it is split off again. A remark without
      // a known state leaves the default selection and keeps the text whole.
      CCustomerBLL::SplitRepairRemark(row["Remark"].asString(), state, remark);
      if (!state.empty()) state_->SetSelItemByVal(state);
      remark_->SetWindowTextW(remark);
    }
    auto* del = new QPushButton(QString::fromUtf8("删除"), this);
    connect(del, &QPushButton::clicked, this, [this] {
      // After a deletion the dialog closes; changed_ is already true, so Run still reports the
      // change.
      if (Delete()) reject();
    });
    AddRow("", del);
  }
  // A prefilled or loaded serial number shows its sale at once, without an Enter.
  if (!CUtil::Trim(serial_->GetWindowTextW()).empty()) LookUp();
  onAccept = [this] { return Save(); };
}

bool CProdRepairEditDlg::LookUp() {
  const std::string serial = CCustomerBLL::NormalizeSerial(serial_->GetWindowTextW());
  if (serial.empty()) {
    ShowPopupTips("请输入串号！", serial_);
    serial_->setFocus();
    return false;
  }
  // The normalized form is written back, e.g. " sn 100a " becomes "SN100A".
  serial_->SetWindowTextW(serial);
  CCustomerBLL::SerialSale sale;
  sale_->SetWindowTextW(CCustomerBLL::GetSerialSale(serial, sale)
                            ? "客户：" + sale.custName + "  销售单：" + sale.billCode +
                                  "  销售日期：" + sale.billDate
                            : "该串号没有销售记录");
  return true;
}

bool CProdRepairEditDlg::Save() {
  // Checking the serial here gives the hint at the serial field before anything is sent.
  if (!LookUp()) return false;
  CCustomerBLL::RepairInput in;
  in.fileKey = fileKey_;
  in.serial = serial_->GetWindowTextW();
  in.repBillCode = code_->GetWindowTextW();
  in.repBillDate = date_->GetTimeText();
  in.state = state_->GetSelValByIndex(0);
  in.remark = remark_->GetWindowTextW();
  if (!ServiceWnd::ReadAmount(amount_, "维修费用", in.amount)) return false;
  CCustomerBLL::RepairResult out;
  if (!CCustomerBLL::SaveRepair(in, out)) {
    using R = CCustomerBLL::RepairResult;
    // The refusal's field picks the widget to point at; kNone, used for a duplicate reference,
    // falls to the reference field.
    QWidget* at = out.field == R::kSerial   ? static_cast<QWidget*>(serial_)
                  : out.field == R::kAmount ? static_cast<QWidget*>(amount_)
                  : out.field == R::kState  ? static_cast<QWidget*>(state_)
                  : out.field == R::kDate   ? static_cast<QWidget*>(date_)
                                            : static_cast<QWidget*>(code_);
    // The general failure text goes to an error box, while refusals appear as a tip beside their
    // field.
    if (out.msg == "保存失败！")
      CustWnd::Say(out.msg, this, VEK_ICON_ERROR);
    else
      CustWnd::Tip(out.msg, at);
    return false;
  }
  // Keeping the returned key means a second OK replaces the same row instead of adding another,
  // and the drawn reference is shown.
  fileKey_ = out.fileKey;
  code_->SetWindowTextW(out.repBillCode);
  changed_ = true;
  CustWnd::Tip(out.msg, serial_);
  return true;
}

bool CProdRepairEditDlg::Delete() {
  if (fileKey_.empty()) return false;
  if (!CustWnd::AskDestructive("您确认要删除这个返修记录吗？", this)) return false;
  std::string msg;
  const bool ok = CCustomerBLL::DeleteRepair(fileKey_, msg);
  CustWnd::Tip(msg, serial_);
  if (ok) changed_ = true;
  return ok;
}

bool CProdRepairEditDlg::Run() {
  // Reset on every run, so only this run's save or deletion counts.
  changed_ = false;
  CFormDialog::Run("CProdRepairEditDlg");
  return changed_;
}
