/*
 * Shows a card's online history page by handing its address to the user's browser instead of
 * displaying it. Run builds the address once with PageUrl, tries Open at once, then runs the
 * dialog modally; the button calls Open again on the same url_. Opener is a replaceable static
 * function, so the real opening can be swapped without touching the dialog.
 */
#include "cards/web_vip_his_dlg.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "member/online_card.h"
#include "vekcommon/encode.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_edits.h"

CWebVipHisDlg::CWebVipHisDlg(QWidget* owner, const std::string& cardNo)
    : QDialog(owner), cardNo_(cardNo) {
  setWindowTitle(QString::fromUtf8("会员卡网页消费记录"));
  auto* layout = new QVBoxLayout(this);
  status_ = new CVekStatic(this);
  status_->SetWindowTextW("正在加载中。。。");
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(status_);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* again = buttons->addButton(QString::fromUtf8("在浏览器中打开"), QDialogButtonBox::ActionRole);
  buttons->addButton(QString::fromUtf8("关闭"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  connect(again, &QPushButton::clicked, this, [this] { Open(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

std::function<bool(const std::string&)>& CWebVipHisDlg::Opener() {
  // A function-local static: one opener for the whole process, built on first use. The returned
  // reference lets callers assign a replacement.
  static std::function<bool(const std::string&)> opener = [](const std::string& url) {
    return QDesktopServices::openUrl(QUrl(ToQ(url)));
  };
  return opener;
}

std::string CWebVipHisDlg::PageUrl(const std::string& cardNo) {
  const std::string server = CUtil::GetVekClientINIVal("SYSCONFIG", "SUITESERVERURL", "");
  // Either value empty gives "", which Open reports as a missing service address.
  if (server.empty() || cardNo.empty()) return "";
  std::string account = CUtil::GetMemoryValue("APPACCOUNT");
  const std::string param = CVekDataCommon::EncodeOnlineCardParam(
      "userName=" + account + "|cardNo=" + cardNo + "|shopName=" +
      CUtil::GetVekClientINIVal("SYSCONFIG", "MOBDATASHOPNAME", ""));
  // An empty encoded parameter also gives "". Otherwise the encoded parameter is URL-escaped once
  // more before it becomes the query value.
  if (param.empty()) return "";
  return server + "/zadezOri/intf_vipCardHis?param=" + CEncode::EncodeURL(param);
}

std::string CWebVipHisDlg::StatusText() const { return status_->GetWindowTextW(); }

bool CWebVipHisDlg::Open() {
  if (url_.empty()) {
    status_->SetWindowTextW("未设置会员卡服务地址，无法查看网页消费记录！");
    return false;
  }
  const bool opened = Opener()(url_);
  status_->SetWindowTextW(opened ? "已在浏览器中打开会员卡消费记录：\n" + url_
                                 : "无法打开浏览器，请复制地址到浏览器中查看：\n" + url_);
  return opened;
}

bool CWebVipHisDlg::Run() {
  url_ = PageUrl(cardNo_);
  // Run returns the result of this first attempt; reopening with the button later does not change
  // it.
  const bool ok = Open();
  RunModalDialog(*this, "CWebVipHisDlg");
  return ok;
}
