/*
 * Delivers a written bill document by writing a PDF beside its HTML file, copying or printing it
 * to a chosen path, or handing it to the user's mail program. MailDocument runs the chain in
 * order: WriteDocumentPdf first, then the subject from DocMailSubject and the covering text, then
 * the launcher with XdgEmailArgs, and only if that fails the URL opener with MailtoUrl. The
 * launcher and opener are function-local statics that SetDocLaunchers replaces, so tests can swap
 * them without starting real programs.
 */
#include "docs/doc_delivery.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <filesystem>

#include "data/db_read.h"
#include "docs/vek_print.h"
#include "vekcommon/encode.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace fs = std::filesystem;

namespace {

// The program is looked up on PATH first, and an unfound one returns false without starting
// anything, which is what lets MailDocument fall back to the mailto link.
bool StartProgram(const std::string& program, const std::vector<std::string>& args) {
  const QString path = QStandardPaths::findExecutable(QString::fromStdString(program));
  if (path.isEmpty()) return false;
  QStringList list;
  for (const std::string& a : args) list << QString::fromUtf8(a.c_str());
  return QProcess::startDetached(path, list);
}

bool OpenUrl(const std::string& url) {
  // StrictMode leaves a malformed URL invalid instead of repairing it; the result is false when no
  // handler accepted the URL.
  return QDesktopServices::openUrl(QUrl(QString::fromUtf8(url.c_str()), QUrl::StrictMode));
}

// Initialised on first use; SetDocLaunchers assigns through the returned reference.
ProgramLauncher& Launcher() {
  static ProgramLauncher launcher = StartProgram;
  return launcher;
}
UrlOpener& Opener() {
  static UrlOpener opener = OpenUrl;
  return opener;
}

// Same folder and stem with the extension replaced: "a/bill.html" gives "a/bill.pdf", and a path
// without an extension gets ".pdf" appended.
std::string PdfPathOf(const BillDocument& doc) {
  return fs::path(doc.path).replace_extension(".pdf").string();
}

}  // namespace

void SetDocLaunchers(ProgramLauncher launcher, UrlOpener opener) {
  // An empty std::function puts the real launcher back.
  Launcher() = launcher ? std::move(launcher) : ProgramLauncher(StartProgram);
  Opener() = opener ? std::move(opener) : UrlOpener(OpenUrl);
}

std::string DocMailSubject(const BillDocument& doc) {
  std::string company;
  try {
    company = ReadText("select CompanyName from t_CloudUser where IsCurrent=1 order by ID limit 1",
                       {});
  } catch (const std::exception&) {
    company.clear();  // logged by the adapter; the subject goes without it
  }
  // The company is read with no parameters; example: company "甲", kind "报价单", code "Q1" gives
  // "甲报价单[Q1]", and without a company just "报价单[Q1]".
  std::string subject = company + doc.kind;
  if (!doc.billCode.empty()) subject += "[" + doc.billCode + "]";
  return subject;
}

std::vector<std::string> XdgEmailArgs(const DocMail& m) {
  // Options come first and the address last, as the positional recipient.
  std::vector<std::string> args = {"--utf8", "--subject", m.subject, "--body", m.body};
  for (const std::string& f : m.attachments) {
    args.push_back("--attach");
    args.push_back(f);
  }
  // An address that could pass for an option is not passed at all.
  if (!m.to.empty() && m.to[0] != '-') args.push_back(m.to);
  return args;
}

std::string MailtoUrl(const DocMail& m) {
  std::string body = m.body;
  // A mailto link carries no attachment, so each file path is appended to the body on its own
  // line.
  for (const std::string& f : m.attachments) body += "\r\n附件：" + f;
  // An address holding "?", "&", CR or LF is dropped, so it cannot start extra query fields or
  // lines in the link; an empty address lets the mail program ask for one.
  std::string to = m.to.find_first_of("?&\r\n") == std::string::npos ? m.to : std::string();
  return "mailto:" + CEncode::EncodeURL(to) + "?subject=" + CEncode::EncodeURL(m.subject) +
         "&body=" + CEncode::EncodeURL(body);
}

bool WriteDocumentPdf(const BillDocument& doc, std::string& pdfPath, std::string& msg) {
  // The path is cleared again on failure, so the caller never receives a path for a file that was
  // not written.
  pdfPath = PdfPathOf(doc);
  if (!CVekPrint::PrintHtmlDocument(doc.path, CVekPrint::PrintTarget::Pdf(pdfPath), msg)) {
    pdfPath.clear();
    return false;
  }
  return true;
}

bool SaveDocumentAs(const BillDocument& doc, const std::string& target, std::string& msg) {
  // An empty target returns false without setting msg.
  if (target.empty()) return false;
  // The comparison is case-sensitive: "x.PDF" gets a copy of the HTML, not a PDF.
  const bool pdf = fs::path(target).extension() == ".pdf";
  if (pdf) {
    if (!CVekPrint::PrintHtmlDocument(doc.path, CVekPrint::PrintTarget::Pdf(target), msg))
      return false;
  } else {
    std::error_code ec;
    // Replaces any file already at target; errors come back through ec instead of an exception.
    fs::copy_file(doc.path, target, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      msg = "文件[" + target + "]无法写入！";
      return false;
    }
  }
  msg = "已保存到：" + target;
  return true;
}

bool MailDocument(const BillDocument& doc, const std::string& address, std::string& msg) {
  std::string pdf;
  // The PDF is written before any mail program is tried, so even the final failure message can
  // point to a file on disk.
  if (!WriteDocumentPdf(doc, pdf, msg)) return false;
  DocMail m;
  m.to = CUtil::Trim(address);
  m.subject = DocMailSubject(doc);
  m.body = doc.cover;
  m.attachments = {pdf};
  // xdg-email goes first because it can attach the file; the launcher starts it detached, so true
  // only means that it started.
  if (Launcher()("xdg-email", XdgEmailArgs(m))) {
    msg = "已打开邮件程序，请确认后发送！";
    return true;
  }
  if (Opener()(MailtoUrl(m))) {
    msg = "已打开邮件程序，请把文件作为附件添加后发送：" + pdf;
    return true;
  }
  msg = "没有找到邮件程序，文件已保存在：" + pdf;
  return false;
}

}  // namespace CCustomerBLL
