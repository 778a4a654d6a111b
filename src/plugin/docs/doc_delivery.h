// Getting a written document (docs/bill_documents.h) to the customer: as a PDF beside it
// (Qt print support, CVekPrint::PrintHtmlDocument), as a copy the user saves elsewhere, on a
// printer or in the preview, and as an e-mail attachment through the user's own mail program:
// "xdg-email" with the subject, the covering text and the PDF attached, or, where the desktop
// has no xdg-email, a mailto: link (which can carry no attachment, so its body names the
// file). Programs are started with their arguments as a list, never through a shell.
//
// User-interface thread only. Never throws.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "docs/bill_documents.h"

namespace CCustomerBLL {

struct DocMail {
  std::string to;  // address, "" lets the user fill it in
  std::string subject, body;
  std::vector<std::string> attachments;  // files
};

// The subject of a document's mail: "<公司>对账单" / "<公司>报价单[<code>]" (the current online
// account's company name, when there is one).
std::string DocMailSubject(const BillDocument& doc);
// xdg-email's arguments for the mail (without the program).
std::vector<std::string> XdgEmailArgs(const DocMail& m);
// The mailto: link of the mail (percent-encoded; the attachments named in the body).
std::string MailtoUrl(const DocMail& m);

// Starts a program detached; true when it started. Tests install their own.
using ProgramLauncher =
    std::function<bool(const std::string& program, const std::vector<std::string>& args)>;
// Opens a URL with the desktop's handler; true when one took it. Tests install their own.
using UrlOpener = std::function<bool(const std::string& url)>;
// Null puts back the real ones.
void SetDocLaunchers(ProgramLauncher launcher, UrlOpener opener);

// The PDF of the document, beside it with the same name; false with msg.
bool WriteDocumentPdf(const BillDocument& doc, std::string& pdfPath, std::string& msg);
// A copy of the document (HTML, or the PDF when target ends with ".pdf") at target.
bool SaveDocumentAs(const BillDocument& doc, const std::string& target, std::string& msg);
// Writes the PDF and hands a mail with it attached to the user's mail program. msg says what
// happened ("已打开邮件程序，请确认后发送！", or that only a link could be opened, or
// "没有找到邮件程序，文件已保存在：<path>").
bool MailDocument(const BillDocument& doc, const std::string& address, std::string& msg);

}  // namespace CCustomerBLL
