// CCustOweMoneySendBillDlg ("催欠款", "对账单"): a customer's account statement, ready to send.
// It writes the statement (docs/bill_documents.h) and shows it with the amount owed, the
// customer's mobile and e-mail address, an added message and the covering text; from there the
// user previews or prints it, saves it as a PDF or a web page, or hands it with the covering
// text to the mail program. Registered as a modal dialog (frame/modal_dialogs.h) so that the
// customer and receivables windows open it for a customer by name. Saves nothing: Run()
// returns false.
//
// User-interface thread only.
#pragma once

#include <QDialog>

#include <string>

#include "docs/bill_documents.h"

class CVekEdit;
class CVekStatic;
class QPlainTextEdit;
class QTextBrowser;

class CCustOweMoneySendBillDlg : public QDialog {
 public:
  CCustOweMoneySendBillDlg(QWidget* owner, const std::string& custName);

  // Writes the statement and runs the dialog through the interaction object (a statement
  // that cannot be written is said, and nothing is shown). Returns false.
  bool Run();

  // The dialog's actions (its buttons).
  bool Refresh();  // the statement again, with the message typed
  bool Preview();
  bool Print();
  bool SavePdf();
  bool SaveHtml();
  bool Mail();

  const CCustomerBLL::BillDocument& Document() const { return doc_; }
  CVekEdit* MailEdit() const { return mail_; }
  CVekEdit* MessageEdit() const { return message_; }
  std::string CoverText() const;
  std::string PreviewHtml() const;

 private:
  void Build();
  void ShowDocument();
  bool SaveAs(bool pdf);

  std::string custName_;
  CCustomerBLL::BillDocument doc_;
  CVekStatic* info_ = nullptr;
  CVekEdit* mobile_ = nullptr;
  CVekEdit* mail_ = nullptr;
  CVekEdit* message_ = nullptr;
  QPlainTextEdit* cover_ = nullptr;
  QTextBrowser* view_ = nullptr;
};
