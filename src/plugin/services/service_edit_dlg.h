// CServiceEditDlg: one service item of the catalogue, new or existing: kind ("服务项目" or
// "服务疗程卡"), service type, code, name, standard price, cost price, work hours and remark,
// saved with one call (SaveServiceItemAction). Run modally.
#pragma once

#include <string>

#include "frame/cust_base_dlg.h"

class CVekEdit;
class CVekNumberEdit;
class CVekSelectWnd;

class CServiceEditDlg : public CustWnd::CFormDialog {
 public:
  // serviceID "" for a new item.
  CServiceEditDlg(QWidget* owner, const std::string& serviceID);
  // True when the item was saved.
  bool Run();
  bool Save();

  CVekSelectWnd* Kind() const { return kind_; }
  CVekSelectWnd* Type() const { return type_; }
  CVekEdit* CodeEdit() const { return code_; }
  CVekEdit* NameEdit() const { return name_; }
  CVekNumberEdit* PriceEdit() const { return price_; }
  CVekNumberEdit* CostEdit() const { return cost_; }
  CVekNumberEdit* TimesEdit() const { return times_; }
  CVekEdit* RemarkEdit() const { return remark_; }
  const std::string& SavedID() const { return id_; }

 private:
  std::string id_;
  CVekSelectWnd* kind_ = nullptr;
  CVekSelectWnd* type_ = nullptr;
  CVekEdit* code_ = nullptr;
  CVekEdit* name_ = nullptr;
  CVekNumberEdit* price_ = nullptr;
  CVekNumberEdit* cost_ = nullptr;
  CVekNumberEdit* times_ = nullptr;
  CVekEdit* remark_ = nullptr;
  bool saved_ = false;
};
