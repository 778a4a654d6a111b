// CSalePosReceiveDlg: the receiving dialog of a checkout. It shows what is due in large
// digits and takes the money: cash (F1), or the same amount swiped by bank card into the
// account bound to card payments (F2 刷卡), up to three further accounts, and a member card's
// stored value (F3 reads the card through CSalePosBillVipCard, then the amount taken from it;
// F4 keeps the change on the card instead of handing it out). The change is shown large as it
// is typed. Enter confirms: the amounts are read (refused at the field with a text naming the
// value: not a number, negative, above 1e9), then the checks 1 to 5 of CheckPosReceive in
// order, each refusal shown at its field; the dialog closes only on a payment that stands.
// Runs modally through the interaction object as "CSalePosReceiveDlg".
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "sales/pos_checkout.h"

class CVekCheckBox;
class CVekEdit;
class CVekSelectWnd;
class CVekStatic;

class CSalePosReceiveDlg : public QDialog {
 public:
  // pay: what is due and the member card the ticket already names (its number).
  CSalePosReceiveDlg(QWidget* owner, const CCustomerBLL::PosPayment& pay);

  // True when a payment was confirmed (Payment(), Change()).
  bool Run();
  // What Enter and "确定" do; false keeps the dialog open with the refusal shown.
  bool Confirm();
  // F3: reads a member card; its balance becomes V and the amount taken from it is offered.
  bool ReadCard();
  // The fields as a payment; false (tip at the field) for an amount that cannot stand.
  bool Gather(CCustomerBLL::PosPayment& pay);

  const CCustomerBLL::PosPayment& Payment() const { return pay_; }
  double Change() const { return change_; }
  std::string DueText() const;
  std::string ChangeText() const;

  CVekEdit* CashEdit() const { return cash_; }
  CVekCheckBox* BankCardCheck() const { return bankCard_; }
  CVekSelectWnd* AccountSel(int i) const { return accountSel_[i]; }
  CVekEdit* AccountEdit(int i) const { return accountAmount_[i]; }
  CVekEdit* CardAmountEdit() const { return cardAmount_; }
  CVekCheckBox* KeepChangeCheck() const { return keepChange_; }

  void done(int result) override;

 protected:
  void keyPressEvent(class QKeyEvent* e) override;

 private:
  void ShowChange();
  void ShowCard();

  CCustomerBLL::PosPayment pay_;
  double change_ = 0;
  bool confirmed_ = false;
  CVekStatic* due_;
  CVekStatic* change_label_;
  CVekStatic* cardInfo_;
  CVekEdit* cash_;
  CVekCheckBox* bankCard_;
  std::vector<CVekSelectWnd*> accountSel_;
  std::vector<CVekEdit*> accountAmount_;
  CVekEdit* cardAmount_;
  CVekCheckBox* keepChange_;
};
