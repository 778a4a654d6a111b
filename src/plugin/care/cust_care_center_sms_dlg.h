// CCustCareCenterSMSDlg ("FKFFDX01", 短信群发): composes a text message from an approved
// template, its five blanks and the signature, shows its size ("（字数%d，约%d条）"), picks the
// receivers from customers and contacts (by category, contact group, birthday month or owed
// amount, or the ticked contacts) or takes typed numbers, and sends it as a notification or a
// marketing message through the suite's message service.
//
// The balance, the send count, template submissions and approval queries and the send
// itself run on worker threads; the window stays responsive, shows the progress of a send
// with a cancel button, and reports "已发送n个号码，跳过m个：号码不正确". What was not sent
// (a failure, a cancel, a send cut short) is kept and sent by "重发未发送" without sending
// anything twice.
//
// Host command 101 puts a delivered list of numbers into the numbers field. Keys: F5 send,
// F6 resend what is unsent, F7 add the chosen receivers, F8 cancel the send.
// User-interface thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "care/sms_send.h"
#include "frame/plugin_dlg.h"

class CSmsBatchRunner;
class CSmsCalls;
class CVekEdit;
class CVekListCtrl;
class CVekNumberEdit;
class CVekRadioBox;
class CVekSelectWnd;
class CVekStatic;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class CCustCareCenterSMSDlg : public CPluginDlg {
 public:
  explicit CCustCareCenterSMSDlg(int mode = 0);
  ~CCustCareCenterSMSDlg() override;

  int OnCommand(int nCmd, const VekCmdArg& p2 = {}, const VekCmdArg& p3 = {},
                const VekCmdArg& p4 = {}, const VekCmdArg& p5 = {}) override;

  // ---- The window's actions ----
  // Starts a send: the checks, then the balance is asked for on a worker thread; the
  // question and the send follow when it answers. False when refused at once.
  bool Send();
  // Sends what earlier sends left unsent; false when nothing is left or a send runs.
  bool ResendUnsent();
  void CancelSend();
  // Adds the receivers the filter finds; their count.
  int AddReceivers();
  void ClearReceivers();
  bool SaveSign();
  // Asks for a title and a content, then submits them for approval (worker thread).
  bool SubmitTemplate();
  bool DeleteTemplate();
  // Asks the service about the templates waiting for approval (worker thread).
  bool RefreshApprovals();
  void LoadTemplates();

  // True while a send or a call of the service is under way.
  bool Busy() const;
  bool Sending() const;

  // ---- Controls (for tests) ----
  CVekRadioBox* MarketingKind() const { return marketing_; }
  CVekRadioBox* NoticeKind() const { return notice_; }
  CVekSelectWnd* Templates() const { return templates_; }
  CVekEdit* Blank(int n) const { return blanks_[n - 1]; }
  CVekEdit* SignEdit() const { return sign_; }
  QPlainTextEdit* NumbersEdit() const { return numbers_; }
  CVekStatic* SizeLabel() const { return size_; }
  QPlainTextEdit* Preview() const { return preview_; }
  CVekSelectWnd* Source() const { return source_; }
  CVekSelectWnd* Category() const { return category_; }
  CVekSelectWnd* Group() const { return group_; }
  CVekSelectWnd* BirthMonth() const { return birthMonth_; }
  CVekNumberEdit* MinOwed() const { return minOwed_; }
  CVekListCtrl* Receivers() const { return receiverList_; }
  const std::vector<CCustomerBLL::SmsRecipient>& Chosen() const { return chosen_; }
  QProgressBar* Progress() const { return progress_; }
  QPushButton* CancelButton() const { return cancel_; }
  CVekStatic* Report() const { return report_; }
  CVekStatic* Balance() const { return balance_; }
  std::string LastSendId() const { return lastSendId_; }

 protected:
  bool OnInitDialog() override;

 private:
  void BuildComposer(class QVBoxLayout* column);
  void BuildReceivers(class QVBoxLayout* column);
  void BuildFooter(class QVBoxLayout* layout);
  CCustomerBLL::SmsSendInput Input() const;
  void UpdatePreview();
  void ShowReceivers();
  void LoadBalance();
  void OnBalance(const std::string& reply);
  void StartBatches(std::vector<CCustomerBLL::SmsBatch> batches);
  void OnProgress(int recorded, int total);
  void OnFinished(bool cancelled);
  void SetSending(bool on);

  CVekRadioBox* marketing_ = nullptr;
  CVekRadioBox* notice_ = nullptr;
  CVekSelectWnd* templates_ = nullptr;
  CVekStatic* templateText_ = nullptr;
  CVekEdit* blanks_[5] = {};
  CVekEdit* sign_ = nullptr;
  QPlainTextEdit* preview_ = nullptr;
  CVekStatic* size_ = nullptr;
  CVekSelectWnd* source_ = nullptr;
  CVekSelectWnd* category_ = nullptr;
  CVekSelectWnd* group_ = nullptr;
  CVekSelectWnd* birthMonth_ = nullptr;
  CVekNumberEdit* minOwed_ = nullptr;
  CVekListCtrl* receiverList_ = nullptr;
  CVekStatic* receiverCount_ = nullptr;
  QPlainTextEdit* numbers_ = nullptr;
  CVekStatic* balance_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* send_ = nullptr;
  QPushButton* resend_ = nullptr;
  QPushButton* cancel_ = nullptr;
  CVekStatic* report_ = nullptr;

  std::vector<CCustomerBLL::SmsTemplate> templateRows_;
  std::vector<CCustomerBLL::SmsRecipient> chosen_;
  CCustomerBLL::SmsPlan plan_;  // the send waiting for the balance
  bool planWaiting_ = false;
  std::string lastSendId_;
  std::vector<std::string> runningSends_;
  std::unique_ptr<CSmsCalls> calls_;
  std::unique_ptr<CSmsBatchRunner> runner_;
};
