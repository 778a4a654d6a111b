/*
 * Builds and runs the account-statement dialog for one customer. Run first calls Refresh, which
 * writes the statement through MakeStatementDocument and keeps it in doc_; only when that succeeds
 * is the dialog shown. Each button then works on doc_: preview and print pass its HTML file to
 * CVekPrint, and the save buttons copy it to a path the user picks. Mail sends it to the trimmed
 * address typed in the mail field. Pressing Enter in the message field writes the statement again,
 * so the covering text and preview follow the message.
 */
#include "docs/cust_owe_money_send_bill_dlg.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <fstream>
#include <functional>
#include <sstream>

#include "data/vocabulary.h"
#include "docs/doc_delivery.h"
#include "docs/vek_print.h"
#include "frame/cust_base_dlg.h"
#include "frame/modal_dialogs.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_edits.h"

VEK_REGISTER_MODAL_DIALOG(CCustOweMoneySendBillDlg);

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Returns "" when the user cancels or selects nothing. A chosen name without the extension gets it
// appended, for example "abc" becomes "abc.pdf".
std::string PickTarget(QWidget* owner, bool pdf, const std::string& suggested) {
  QFileDialog dlg(owner);
  dlg.setWindowTitle(QString::fromUtf8("保存文件"));
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setNameFilter(pdf ? "PDF (*.pdf)" : QString::fromUtf8("网页 (*.html)"));
  dlg.setDirectory(ToQ(CUtil::GetCurrentPath()));
  dlg.selectFile(ToQ(suggested));
  if (RunModalDialog(dlg, pdf ? "StatementPdfFileDlg" : "StatementSaveFileDlg") != QDialog::Accepted ||
      dlg.selectedFiles().isEmpty())
    return "";
  std::string path = FromQ(dlg.selectedFiles().front());
  const std::string ext = pdf ? ".pdf" : ".html";
  if (path.size() < ext.size() || path.compare(path.size() - ext.size(), ext.size(), ext) != 0)
    path += ext;
  return path;
}

}  // namespace

CCustOweMoneySendBillDlg::CCustOweMoneySendBillDlg(QWidget* owner, const std::string& custName)
    : QDialog(owner), custName_(custName) {
  setWindowTitle(ToQ("发送对账单 - " + custName));
  Build();
}

void CCustOweMoneySendBillDlg::Build() {
  auto* layout = new QVBoxLayout(this);
  info_ = new CVekStatic(this);
  info_->setStyleSheet("QLabel{font-weight:bold;}");
  layout->addWidget(info_);
  auto* form = new QFormLayout;
  mobile_ = new CVekEdit(this);
  mobile_->setReadOnly(true);
  mail_ = new CVekEdit(this);
  mail_->SetTipText("客户的电子邮箱");
  message_ = new CVekEdit(this);
  message_->SetTipText("附言（可以不填），回车更新对账单");
  message_->onEnter = [this] { Refresh(); };
  form->addRow(QString::fromUtf8("手机"), mobile_);
  form->addRow(QString::fromUtf8("邮箱"), mail_);
  form->addRow(QString::fromUtf8("附言"), message_);
  layout->addLayout(form);
  cover_ = new QPlainTextEdit(this);
  cover_->setReadOnly(true);
  cover_->setMaximumHeight(60);
  layout->addWidget(cover_);
  view_ = new QTextBrowser(this);
  view_->setMinimumSize(640, 360);
  layout->addWidget(view_, 1);
  auto* buttons = new QHBoxLayout;
  // The lambda captures buttons by reference, which is only valid during Build; each click action
  // is copied into its connection.
  auto add = [&](const char* caption, std::function<void()> click) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    connect(b, &QPushButton::clicked, this, [click] { click(); });
    buttons->addWidget(b);
  };
  add("打印预览", [this] { Preview(); });
  add("打印", [this] { Print(); });
  add("保存为PDF", [this] { SavePdf(); });
  add("另存为网页", [this] { SaveHtml(); });
  add("发送邮件", [this] { Mail(); });
  buttons->addStretch(1);
  add("关闭", [this] { reject(); });
  layout->addLayout(buttons);
  resize(760, 620);
}

bool CCustOweMoneySendBillDlg::Run() {
  // When the statement cannot be written, Refresh has already shown the message, and the dialog is
  // never opened.
  if (!Refresh()) return false;
  RunModalDialog(*this, "CCustOweMoneySendBillDlg");
  return false;
}

bool CCustOweMoneySendBillDlg::Refresh() {
  CCustomerBLL::BillDocument doc;
  std::string msg;
  if (!CCustomerBLL::MakeStatementDocument(custName_, message_->GetWindowTextW(), doc, msg)) {
    // The warning is owned by the parent widget when there is one, else by the dialog itself.
    CustWnd::Say(msg, parentWidget() ? parentWidget() : this, VEK_ICON_WARNING);
    return false;
  }
  // doc_.path is empty only before the first successful Refresh. The mail field takes the
  // recipient's address then, or whenever the field is blank; otherwise an address the user typed
  // is kept.
  const bool firstTime = doc_.path.empty();
  doc_ = doc;
  if (firstTime || CUtil::Trim(mail_->GetWindowTextW()).empty()) mail_->SetWindowTextW(doc_.to.email);
  ShowDocument();
  return true;
}

void CCustOweMoneySendBillDlg::ShowDocument() {
  info_->SetWindowTextW("客户：" + custName_ + "    当前欠款：" + vek::MoneyText(doc_.amount) + " 元");
  // Shows the telephone number when no mobile is known.
  mobile_->SetWindowTextW(doc_.to.mobile.empty() ? doc_.to.tel : doc_.to.mobile);
  cover_->setPlainText(ToQ(doc_.cover));
  // The trailing "/" makes the folder the base for resolving relative URLs, so the template's
  // relative images load in the view.
  view_->document()->setBaseUrl(QUrl::fromLocalFile(ToQ(CCustomerBLL::DocumentFolder() + "/")));
  view_->setHtml(ToQ(ReadAll(doc_.path)));
}

std::string CCustOweMoneySendBillDlg::CoverText() const { return FromQ(cover_->toPlainText()); }
std::string CCustOweMoneySendBillDlg::PreviewHtml() const { return ReadAll(doc_.path); }

bool CCustOweMoneySendBillDlg::Preview() {
  std::string msg;
  if (CVekPrint::PrintHtmlDocument(doc_.path, CVekPrint::PrintTarget::Preview(), msg)) return true;
  CustWnd::Say(msg, this, VEK_ICON_WARNING);
  return false;
}

bool CCustOweMoneySendBillDlg::Print() {
  std::string msg;
  if (CVekPrint::PrintHtmlDocument(doc_.path, CVekPrint::PrintTarget::Printer(), msg)) {
    CustWnd::Tip("已发送到打印机！", this);
    return true;
  }
  CustWnd::Say(msg, this, VEK_ICON_WARNING);
  return false;
}

bool CCustOweMoneySendBillDlg::SaveAs(bool pdf) {
  // The suggested name comes from the current date-time, made fit for a file name.
  const std::string code = CUtil::SafeFileName(CUtil::GetCurDateTimeString(0));
  const std::string path = PickTarget(this, pdf, "对账单_" + code + (pdf ? ".pdf" : ".html"));
  if (path.empty()) return false;
  std::string msg;
  const bool ok = CCustomerBLL::SaveDocumentAs(doc_, path, msg);
  if (ok)
    CustWnd::Tip(msg, this, 2000);
  else
    CustWnd::Say(msg, this, VEK_ICON_WARNING);
  return ok;
}

bool CCustOweMoneySendBillDlg::SavePdf() { return SaveAs(true); }
bool CCustOweMoneySendBillDlg::SaveHtml() { return SaveAs(false); }

bool CCustOweMoneySendBillDlg::Mail() {
  const std::string address = CUtil::Trim(mail_->GetWindowTextW());
  std::string msg;
  const bool ok = CCustomerBLL::MailDocument(doc_, address, msg);
  if (ok)
    CustWnd::Tip(msg, this, 3000);
  else
    CustWnd::Say(msg, this, VEK_ICON_WARNING);
  return ok;
}
