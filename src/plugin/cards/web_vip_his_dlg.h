// CWebVipHisDlg: the history page of a card on the online card service. No browser control
// is built into the client: the page is opened in the user's own browser, and the dialog says
// "正在加载中。。。" while it asks the system to open it, then shows the page's address and a
// button to open it again. Address: SYSCONFIG SUITESERVERURL + "/zadezOri/intf_vipCardHis"
// with the request parameter "userName=%s|cardNo=%s|shopName=%s" encoded as every request to
// the service is (online_card.h). Run modally through the interaction object.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class CVekStatic;

class CWebVipHisDlg : public QDialog {
 public:
  CWebVipHisDlg(QWidget* owner, const std::string& cardNo);
  // Opens the page and runs the dialog; false when no address can be made.
  bool Run();
  // The page's address ("" when the service address is not set or the card is empty).
  static std::string PageUrl(const std::string& cardNo);
  std::string StatusText() const;

  // Opens an address in the user's browser (QDesktopServices); tests replace it.
  static std::function<bool(const std::string& url)>& Opener();

 private:
  bool Open();
  std::string cardNo_, url_;
  CVekStatic* status_;
};
