// CSalePosBillItemModify: changes one line of the till's ticket, its quantity ("修改数量")
// or its price ("修改价格"). Under BILLSETTING SALEPRICECHANGEBYPSW a price change also takes
// the manager's or owner's password and a remark. Enter moves from field to field and
// confirms; the rules (ModifyPosLine, pos_ticket.h) refuse at the field with their texts and
// leave the ticket as it was. Runs modally through the interaction object as
// "CSalePosBillItemModify". The password is only passed to the check.
#pragma once

#include <QDialog>

#include "sales/pos_ticket.h"

class CVekEdit;
class CVekStatic;

class CSalePosBillItemModify : public QDialog {
 public:
  // Changes line index of the ticket (the ticket is changed only on success).
  CSalePosBillItemModify(QWidget* owner, CCustomerBLL::PosTicket& ticket, int index,
                         CCustomerBLL::PosChange what);

  bool Run();
  bool Confirm();

  CVekEdit* ValueEdit() const { return value_; }
  CVekEdit* PasswordEdit() const { return password_; }
  CVekEdit* RemarkEdit() const { return remark_; }
  bool AsksPassword() const { return asksPassword_; }

  void done(int result) override;

 private:
  CCustomerBLL::PosTicket& ticket_;
  int index_;
  CCustomerBLL::PosChange what_;
  bool asksPassword_ = false;
  bool confirmed_ = false;
  CVekEdit* value_;
  CVekEdit* password_;
  CVekEdit* remark_;
};
