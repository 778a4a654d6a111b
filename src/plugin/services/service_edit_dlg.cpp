/*
 * Builds a form dialog for one catalogue service item, fills it from its T_Services row when an ID
 * is given, and saves it through SaveServiceItemAction. The constructor sets onAccept to Save, so
 * accepting the form runs validation and the save. Run clears saved_ before showing the form and
 * returns it afterwards, which is how the caller learns whether anything was stored. After a
 * successful save the dialog keeps the returned ID, and any later Save returns true without saving
 * again.
 */
#include "services/service_edit_dlg.h"

#include "data/db_read.h"
#include "services/service_items.h"
#include "services/service_wnd.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_select_wnd.h"

using CustWnd::Get;

CServiceEditDlg::CServiceEditDlg(QWidget* owner, const std::string& serviceID)
    : CFormDialog(owner, serviceID.empty() ? "新增服务项目" : "修改服务项目"), id_(serviceID) {
  kind_ = new CVekSelectWnd(this);
  // Entries are "value|label"; the values 0 and 1 are the SerType codes that the load and Save
  // compare against.
  kind_->SetListData({"0|服务项目", "1|服务疗程卡"});
  kind_->SetCurSel(0);
  AddRow("类型", kind_);
  type_ = new CVekSelectWnd(this);
  // The leading "|" entry is an empty choice, so an item can be saved with no type; ServiceTypes
  // adds entries of the form "ProdTypeID|ProdTypeName".
  std::vector<std::string> types{"|"};
  for (const std::string& t : CCustomerBLL::ServiceTypes()) types.push_back(t);
  type_->SetListData(types);
  AddRow("服务类别", type_);
  code_ = new CVekEdit(this);
  AddRow("项目代码", code_);
  name_ = new CVekEdit(this);
  AddRow("项目名称", name_);
  price_ = ServiceWnd::NewAmountEdit(this);
  AddRow("标准价格", price_);
  cost_ = ServiceWnd::NewAmountEdit(this);
  AddRow("成本价", cost_);
  times_ = ServiceWnd::NewAmountEdit(this);
  AddRow("标准工时", times_);
  remark_ = new CVekEdit(this);
  AddRow("备注", remark_);
  if (!id_.empty()) {
    const std::vector<CustWnd::Row> rows =
        ServiceWnd::Read("select * from T_Services where ServiceID=?", {id_});
    if (!rows.empty()) {
      const CustWnd::Row& r = rows.front();
      // Any SerType other than "1" is shown as a plain service item.
      kind_->SetSelItemByVal(Get(r, "SerType") == "1" ? "1" : "0");
      // TypeID matches the value half of the type entries built above.
      type_->SetSelItemByVal(Get(r, "TypeID"));
      code_->SetWindowTextW(Get(r, "ServiceCode"));
      name_->SetWindowTextW(Get(r, "ServiceName"));
      price_->SetDouble(CUtil::ToDouble(Get(r, "SalePrice")));
      cost_->SetDouble(CUtil::ToDouble(Get(r, "CostPrice")));
      times_->SetDouble(CUtil::ToDouble(Get(r, "Times")));
      remark_->SetWindowTextW(Get(r, "Remark"));
    }
  }
  name_->onEnter = [this] { price_->setFocus(); };
  onAccept = [this] { return Save(); };
}

bool CServiceEditDlg::Save() {
  if (saved_) return true;
  CCustomerBLL::ServiceItemInput in;
  in.serviceID = id_;
  in.serType = kind_->GetSelValByIndex(0) == "1" ? 1 : 0;
  // Index 1 takes the name half of "ProdTypeID|ProdTypeName", because the action looks a type up
  // by name; the empty choice gives "", meaning no type.
  in.typeName = type_->GetSelValByIndex(1);
  in.serviceCode = code_->GetWindowTextW();
  in.serviceName = name_->GetWindowTextW();
  in.remark = remark_->GetWindowTextW();
  // The first amount that cannot be read stops the save before the action is called.
  if (!ServiceWnd::ReadAmount(price_, "标准价格", in.salePrice) ||
      !ServiceWnd::ReadAmount(cost_, "成本价", in.costPrice) ||
      !ServiceWnd::ReadAmount(times_, "标准工时", in.times))
    return false;
  CCustomerBLL::ServiceItemResult out;
  if (!CCustomerBLL::SaveServiceItemAction(in, out)) {
    using R = CCustomerBLL::ServiceItemResult;
    // Only name, type and price refusals map to a control; the action also reports bad cost and
    // hours as kPrice, so those refusals point at the price edit.
    CustWnd::ShowRefusal(out.msg, out.field,
                         {{R::kName, name_}, {R::kType, type_}, {R::kPrice, price_}}, this);
    return false;
  }
  // The stored ID is what SavedID returns to the caller, and for a new item it is the key the
  // action drew.
  id_ = out.serviceID;
  saved_ = true;
  CustWnd::Tip(out.msg, name_);
  return true;
}

bool CServiceEditDlg::Run() {
  // Cleared so a save from an earlier run of the same dialog does not count.
  saved_ = false;
  CFormDialog::Run("CServiceEditDlg");
  return saved_;
}
