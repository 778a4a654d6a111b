// CProdRepairEditDlg: one repair of a serial-numbered unit. The serial number is typed or
// scanned (Enter looks it up; an empty one gives the hint "请输入串号！"); the unit's sale fills
// the customer, the sale bill and the sale day. Then the repair reference (drawn when left
// empty), its day, the amount charged, its state and a remark. Saved with one call
// (SaveRepair), "保存失败！" on failure; deleting asks "您确认要删除这个返修记录吗？". Run modally.
#pragma once

#include <string>

#include "frame/cust_base_dlg.h"

class CVekDateTime;
class CVekEdit;
class CVekNumberEdit;
class CVekSelectWnd;
class CVekStatic;

class CProdRepairEditDlg : public CustWnd::CFormDialog {
 public:
  // fileKey "" for a new repair; serial prefills the serial number.
  CProdRepairEditDlg(QWidget* owner, const std::string& fileKey, const std::string& serial = "");
  // True when the repair was saved or deleted.
  bool Run();
  // Looks the typed serial number up and shows its sale; false (hint shown) when empty.
  bool LookUp();
  bool Save();
  bool Delete();

  CVekEdit* SerialEdit() const { return serial_; }
  CVekStatic* SaleText() const { return sale_; }
  CVekEdit* CodeEdit() const { return code_; }
  CVekDateTime* DateEdit() const { return date_; }
  CVekNumberEdit* AmountEdit() const { return amount_; }
  CVekSelectWnd* State() const { return state_; }
  CVekEdit* RemarkEdit() const { return remark_; }
  const std::string& SavedKey() const { return fileKey_; }

 private:
  std::string fileKey_;
  CVekEdit* serial_ = nullptr;
  CVekStatic* sale_ = nullptr;
  CVekEdit* code_ = nullptr;
  CVekDateTime* date_ = nullptr;
  CVekNumberEdit* amount_ = nullptr;
  CVekSelectWnd* state_ = nullptr;
  CVekEdit* remark_ = nullptr;
  bool changed_ = false;
};
