/*
 * Composes and bulk-sends text messages. OnInitDialog creates two helpers: CSmsCalls runs single
 * service calls off this thread and hands each reply to a callback, and CSmsBatchRunner sends
 * stored batches and reports progress and completion. It then builds the composer, receiver and
 * footer areas and fills them from CCustomerBLL. Send plans the message into plan_, sets
 * planWaiting_ and asks for the balance. OnBalance checks the balance, confirms with the user,
 * records the send and starts its unsent batches. ResendUnsent starts the unsent batches of every
 * open send. OnFinished totals the reports of the sends in runningSends_. Busy, Sending and
 * planWaiting_ keep a second send from starting while one is under way.
 */
#include "care/cust_care_center_sms_dlg.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <functional>

#include "care/sms_sender.h"
#include "data/db_read.h"
#include "frame/cust_base_dlg.h"
#include "frame/func_table.h"
#include "vekcommon/http_helper.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

VEK_REGISTER_FUNC_WINDOW(CCustCareCenterSMSDlg);

using CCustomerBLL::SmsRecipientFilter;

namespace {

// The "any" entry. It is placed first in the category, group and birth-month lists, and Picked
// turns it into an empty filter value.
constexpr const char* kAny = "全部";
// Receivers shown in the grid; beyond that only their count.
constexpr int kShownReceivers = 300;

// setAutoDefault(false) stops Qt from making the button the dialog's default when it gets focus.
// The owner is the connection's context object, so the click handler is disconnected once the
// owner is destroyed.
QPushButton* Button(QWidget* owner, const char* caption, std::function<void()> click) {
  auto* b = new QPushButton(QString::fromUtf8(caption), owner);
  b->setAutoDefault(false);
  QObject::connect(b, &QPushButton::clicked, owner, [click] { click(); });
  return b;
}

QLabel* Label(QWidget* owner, const std::string& text) {
  return new QLabel(QString::fromUtf8(text.c_str()), owner);
}

std::string Picked(const CVekSelectWnd* w) {
  const std::string v = w->GetSelValByIndex(0);
  return v == kAny ? "" : v;
}

// The list is taken by value and "any" is put at index 0, which is why OnInitDialog selects index
// 0 afterwards.
std::vector<std::string> WithAny(std::vector<std::string> rows) {
  rows.insert(rows.begin(), kAny);
  return rows;
}

}  // namespace

CCustCareCenterSMSDlg::CCustCareCenterSMSDlg(int) : CPluginDlg(2007, "短信群发") {}

CCustCareCenterSMSDlg::~CCustCareCenterSMSDlg() {
  // A send under way stops after its batch on the wire; every reply that came is recorded
  // (the runner's destructor), the rest waits for "重发未发送".
  runner_.reset();
  calls_.reset();
}

bool CCustCareCenterSMSDlg::OnInitDialog() {
  // Both helpers must exist before LoadBalance and the first action. Their callbacks capture this,
  // and the destructor resets them before the window's members are destroyed.
  calls_ = std::make_unique<CSmsCalls>();
  runner_ = std::make_unique<CSmsBatchRunner>();
  runner_->onProgress = [this](int recorded, int total) { OnProgress(recorded, total); };
  runner_->onFinished = [this](bool cancelled) { OnFinished(cancelled); };

  auto* layout = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  BuildComposer(left);
  BuildReceivers(right);
  columns->addLayout(left, 1);
  columns->addLayout(right, 1);
  layout->addLayout(columns, 1);
  BuildFooter(layout);
  resize(1060, 660);

  LoadTemplates();
  try {
    sign_->SetWindowTextW(CCustomerBLL::GetSmsSign());
    const CareSms::Blanks blanks = CCustomerBLL::GetSmsBlanks();
    // Fills the five blank fields from the stored blanks, index 0 to 4.
    for (int n = 0; n < 5; ++n) blanks_[n]->SetWindowTextW(blanks[n]);
    category_->SetListData(WithAny(CCustomerBLL::GetSmsCategories()));
    group_->SetListData(WithAny(CCustomerBLL::GetSmsContactGroups()));
    // Totals the unsent numbers over every open send. For example, sends with 3 and 4 unsent give
    // 7, and only a total above 0 shows the hint.
    const auto open = CCustomerBLL::OpenSmsSends();
    int unsent = 0;
    for (const auto& s : open) unsent += s.unsent;
    if (unsent > 0) report_->SetWindowTextW("有" + std::to_string(unsent) + "个号码的短信尚未发送，可点“重发未发送”。");
  } catch (const std::exception&) {
    // logged by the adapter; the fields stay empty
  }
  // Runs even when loading failed, so both filters start on "any" whenever the lists were filled.
  category_->SetCurSel(0);
  group_->SetCurSel(0);
  UpdatePreview();
  LoadBalance();
  // VK_F1 + 4 to + 7 are F5 to F8, matching the button captions.
  BindKey(VK_F1 + 4, [this] { Send(); });
  BindKey(VK_F1 + 5, [this] { ResendUnsent(); });
  BindKey(VK_F1 + 6, [this] { AddReceivers(); });
  BindKey(VK_F1 + 7, [this] { CancelSend(); });
  return true;
}

void CCustCareCenterSMSDlg::BuildComposer(QVBoxLayout* column) {
  auto* kinds = new QHBoxLayout;
  marketing_ = new CVekRadioBox(this);
  marketing_->Create(this, "营销短信");
  notice_ = new CVekRadioBox(this);
  notice_->Create(this, "通知短信");
  // Marketing starts checked, so the first template load and Input read the marketing kind.
  marketing_->SetCheck(1);
  // Changing the kind reloads the template list for that kind, keeping the chosen title if it is
  // still present.
  marketing_->onClick = [this] { LoadTemplates(); };
  notice_->onClick = [this] { LoadTemplates(); };
  kinds->addWidget(marketing_);
  kinds->addWidget(notice_);
  kinds->addStretch(1);
  column->addLayout(kinds);
  auto* hint = Label(this, "通知短信：单发，速度快，1分钟左右到达。\n营销短信：群发，速度稍慢，30分钟到达。");
  hint->setStyleSheet("color:#666");
  column->addWidget(hint);

  auto* tplRow = new QHBoxLayout;
  templates_ = new CVekSelectWnd(this);
  templates_->onSelChange = [this](int) { UpdatePreview(); };
  tplRow->addWidget(Label(this, "短信模板"));
  tplRow->addWidget(templates_, 1);
  tplRow->addWidget(Button(this, "提交新模板", [this] { SubmitTemplate(); }));
  tplRow->addWidget(Button(this, "删除模板", [this] { DeleteTemplate(); }));
  tplRow->addWidget(Button(this, "刷新审核", [this] { RefreshApprovals(); }));
  column->addLayout(tplRow);
  templateText_ = new CVekStatic(this);
  templateText_->setWordWrap(true);
  templateText_->setStyleSheet("color:#345");
  column->addWidget(templateText_);

  auto* grid = new QGridLayout;
  // Two blanks per row: blank n goes to row n/2 and column pair (n%2)*2. For example, index 3
  // lands in row 1, columns 2 to 3, and index 4 lands in row 2, columns 0 to 1.
  for (int n = 0; n < 5; ++n) {
    blanks_[n] = new CVekEdit(this);
    blanks_[n]->SetTipText("填入模板中的" + CareSms::Placeholder(n + 1));
    connect(blanks_[n], &QLineEdit::textChanged, this, [this] { UpdatePreview(); });
    grid->addWidget(Label(this, "空白" + std::to_string(n + 1)), n / 2, (n % 2) * 2);
    grid->addWidget(blanks_[n], n / 2, (n % 2) * 2 + 1);
  }
  column->addLayout(grid);
  auto* signRow = new QHBoxLayout;
  sign_ = new CVekEdit(this);
  sign_->SetTipText("公司名，只能是中文");
  connect(sign_, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });
  signRow->addWidget(Label(this, "短信签名"));
  signRow->addWidget(sign_, 1);
  signRow->addWidget(Button(this, "保存签名", [this] { SaveSign(); }));
  column->addLayout(signRow);
  preview_ = new QPlainTextEdit(this);
  preview_->setReadOnly(true);
  preview_->setMaximumHeight(110);
  column->addWidget(preview_);
  size_ = new CVekStatic(this);
  column->addWidget(size_);
  column->addStretch(1);
}

void CCustCareCenterSMSDlg::BuildReceivers(QVBoxLayout* column) {
  auto* box = new QGroupBox(QString::fromUtf8("选择接收人"), this);
  auto* grid = new QGridLayout(box);
  source_ = new CVekSelectWnd(box);
  // The index chosen here is mapped in AddReceivers: 0 customers, 1 contacts, 2 ticked contacts.
  source_->SetListData({"客户", "联系人", "勾选的联系人"});
  source_->SetCurSel(0);
  category_ = new CVekSelectWnd(box);
  group_ = new CVekSelectWnd(box);
  birthMonth_ = new CVekSelectWnd(box);
  // Index 0 is "any" and index m is month m, so AddReceivers can use the selection index directly
  // as the month number.
  std::vector<std::string> months{kAny};
  for (int m = 1; m <= 12; ++m) months.push_back(std::to_string(m) + "月");
  birthMonth_->SetListData(months);
  birthMonth_->SetCurSel(0);
  minOwed_ = new CVekNumberEdit(box);
  minOwed_->SetPositiveNumber(true);
  minOwed_->SetTipText("欠款不少于");
  grid->addWidget(Label(box, "来源"), 0, 0);
  grid->addWidget(source_, 0, 1);
  grid->addWidget(Label(box, "客户类别"), 0, 2);
  grid->addWidget(category_, 0, 3);
  grid->addWidget(Label(box, "联系人分组"), 1, 0);
  grid->addWidget(group_, 1, 1);
  grid->addWidget(Label(box, "生日月份"), 1, 2);
  grid->addWidget(birthMonth_, 1, 3);
  grid->addWidget(Label(box, "欠款≥"), 2, 0);
  grid->addWidget(minOwed_, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button(box, "添加接收人(F7)", [this] { AddReceivers(); }));
  buttons->addWidget(Button(box, "清空", [this] { ClearReceivers(); }));
  grid->addLayout(buttons, 2, 2, 1, 2);
  column->addWidget(box);

  receiverList_ = new CVekListCtrl(this);
  CustWnd::AddColumns(receiverList_, {{"接收人", 140}, {"号码", 140}});
  column->addWidget(receiverList_, 1);
  receiverCount_ = new CVekStatic(this);
  column->addWidget(receiverCount_);
  column->addWidget(Label(this, "手机号码（多个号码用逗号分隔）"));
  numbers_ = new QPlainTextEdit(this);
  numbers_->setMaximumHeight(80);
  column->addWidget(numbers_);
  ShowReceivers();
}

void CCustCareCenterSMSDlg::BuildFooter(QVBoxLayout* layout) {
  auto* row = new QHBoxLayout;
  balance_ = new CVekStatic(this);
  balance_->SetWindowTextW("短信余额：…　短信条数：…");
  row->addWidget(balance_);
  progress_ = new QProgressBar(this);
  // Both Send and OnProgress keep the maximum at least 1, because a 0..0 range turns a Qt progress
  // bar into a busy indicator.
  progress_->setRange(0, 1);
  progress_->setValue(0);
  progress_->setVisible(false);
  row->addWidget(progress_, 1);
  send_ = Button(this, "发送(F5)", [this] { Send(); });
  resend_ = Button(this, "重发未发送(F6)", [this] { ResendUnsent(); });
  cancel_ = Button(this, "取消发送(F8)", [this] { CancelSend(); });
  cancel_->setEnabled(false);
  row->addWidget(send_);
  row->addWidget(resend_);
  row->addWidget(cancel_);
  layout->addLayout(row);
  report_ = new CVekStatic(this);
  report_->setWordWrap(true);
  layout->addWidget(report_);
}

void CCustCareCenterSMSDlg::LoadTemplates() {
  // Reads the selected title before the list is replaced, so the selection can be restored after
  // the reload.
  const std::string current = templates_->GetSelValByIndex(0);
  try {
    // Loads notice templates when the notice kind is checked and marketing templates otherwise. On
    // failure the list is left empty.
    templateRows_ = CCustomerBLL::GetSmsTemplates(notice_->GetCheck() == 1);
  } catch (const std::exception&) {
    templateRows_.clear();  // logged by the adapter
  }
  std::vector<std::string> titles;
  for (const auto& t : templateRows_) titles.push_back(t.title);
  templates_->SetListData(titles);
  if (!current.empty()) templates_->SetSelItemByVal(current);
  UpdatePreview();
}

// Captures everything PlanSmsSend checks: the kind, template title, blanks and sign, the chosen
// receivers and the typed numbers as raw text.
CCustomerBLL::SmsSendInput CCustCareCenterSMSDlg::Input() const {
  CCustomerBLL::SmsSendInput in;
  in.kind = notice_->GetCheck() == 1 ? CareSms::kKindNotice : CareSms::kKindMarketing;
  in.templateTitle = templates_->GetSelValByIndex(0);
  for (int n = 0; n < 5; ++n) in.blanks[n] = blanks_[n]->GetWindowTextW();
  in.sign = sign_->GetWindowTextW();
  in.chosen = chosen_;
  in.typed = numbers_->toPlainText().toStdString();
  return in;
}

void CCustCareCenterSMSDlg::UpdatePreview() {
  // Returns at once while preview_ has not been created yet.
  if (!preview_) return;
  const std::string title = templates_->GetSelValByIndex(0);
  std::string content;
  // The loop does not stop at a match, so with duplicate titles the last row's content is used.
  for (const auto& t : templateRows_)
    if (t.title == title) content = t.content;
  templateText_->SetWindowTextW(content.empty() ? "请选择短信模板" : "模板：" + content);
  CareSms::Blanks blanks;
  for (int n = 0; n < 5; ++n) blanks[n] = blanks_[n]->GetWindowTextW();
  // With no template the preview is empty and the size line is computed for an empty text.
  const std::string text = content.empty() ? "" : CareSms::Compose(content, blanks, sign_->GetWindowTextW());
  preview_->setPlainText(QString::fromUtf8(text.c_str()));
  size_->SetWindowTextW(CareSms::SizeText(text));
}

int CCustCareCenterSMSDlg::AddReceivers() {
  SmsRecipientFilter f;
  const int source = source_->GetCurSel();
  f.source = source == 1   ? SmsRecipientFilter::kContacts
             : source == 2 ? SmsRecipientFilter::kCheckedContacts
                           : SmsRecipientFilter::kCustomers;
  f.category = Picked(category_);
  f.group = Picked(group_);
  // Month number 1 to 12, or 0 for "any".
  f.birthMonth = birthMonth_->GetCurSel() > 0 ? birthMonth_->GetCurSel() : 0;
  f.minOwed = minOwed_->GetDouble();
  std::vector<CCustomerBLL::SmsRecipient> found;
  try {
    found = CCustomerBLL::FindSmsRecipients(f);
  } catch (const std::exception&) {
    CustWnd::Tip("读取接收人失败！", receiverList_);
    return 0;
  }
  // New finds are appended to earlier ones; only ClearReceivers empties chosen_.
  chosen_.insert(chosen_.end(), found.begin(), found.end());
  ShowReceivers();
  CustWnd::Tip("添加了" + std::to_string(found.size()) + "个接收人", receiverList_);
  return static_cast<int>(found.size());
}

void CCustCareCenterSMSDlg::ClearReceivers() {
  chosen_.clear();
  ShowReceivers();
}

void CCustCareCenterSMSDlg::ShowReceivers() {
  receiverList_->DeleteAllItems();
  // Lists at most kShownReceivers rows but counts them all. For example, 450 chosen shows 300 rows
  // and a count of 450 with the note that only the first 300 are listed.
  const int shown = std::min<int>(static_cast<int>(chosen_.size()), kShownReceivers);
  for (int i = 0; i < shown; ++i) {
    const int row = receiverList_->InsertItem(i, chosen_[i].name);
    receiverList_->SetItemText(row, 1, chosen_[i].phone);
  }
  receiverCount_->SetWindowTextW("已选择" + std::to_string(chosen_.size()) + "个接收人" +
                                 (shown < static_cast<int>(chosen_.size()) ? "（列出前300个）" : ""));
}

bool CCustCareCenterSMSDlg::SaveSign() {
  std::string msg;
  const bool ok = CCustomerBLL::SaveSmsSign(sign_->GetWindowTextW(), msg);
  CustWnd::Tip(msg, sign_);
  return ok;
}

bool CCustCareCenterSMSDlg::Busy() const {
  // Also counts calls still waiting in calls_, such as a balance refresh or a template query.
  return Sending() || planWaiting_ || (calls_ && calls_->Pending() > 0);
}

bool CCustCareCenterSMSDlg::Sending() const { return runner_ && runner_->Running(); }

bool CCustCareCenterSMSDlg::Send() {
  // planWaiting_ covers the time between the balance request and its reply, when the runner is not
  // running yet.
  if (Sending() || planWaiting_) {
    CustWnd::Tip("短信正在发送，请稍候！", send_);
    return false;
  }
  std::string msg;
  if (!CCustomerBLL::PlanSmsSend(Input(), plan_, msg)) {
    CustWnd::Tip(msg, send_);
    return false;
  }
  // The account is copied into the worker lambda, which runs after this call returns.
  const std::string account = CCustomerBLL::SmsAccount();
  planWaiting_ = true;
  report_->SetWindowTextW("正在查询短信余额…");
  if (!calls_->Call([account] { return CHttpHelper::GetSMSBalance(account); },
                    [this](const std::string& reply) { OnBalance(reply); })) {
    // The request did not start, so the wait flag is cleared and Send can be tried again.
    planWaiting_ = false;
    CustWnd::Tip("因网络原因，短信发送失败，请检查网络后重试。", send_);
    return false;
  }
  return true;
}

void CCustCareCenterSMSDlg::OnBalance(const std::string& reply) {
  // Cleared first, so every way out of this reply leaves Send usable again.
  planWaiting_ = false;
  std::string msg;
  if (!CCustomerBLL::CheckSmsBalance(plan_, reply, msg)) {
    report_->SetWindowTextW(msg);
    CustWnd::Tip(msg, send_);
    return;
  }
  // A refusal leaves no trace: nothing is recorded and the report line is cleared.
  if (ShowMessageBox(CCustomerBLL::SmsSendQuestion(plan_), VEK_ICON_QUESTION, VEK_BTN_YESNO_DEFNO,
                     this) != 1) {
    report_->SetWindowTextW("");
    return;
  }
  std::string sendId;
  // The send is stored first and its batches are then read back by id, so a new send and a resend
  // go through the same StartBatches path.
  if (!CCustomerBLL::RecordSmsSend(plan_, sendId, msg)) {
    CustWnd::Tip(msg, send_);
    return;
  }
  lastSendId_ = sendId;
  runningSends_ = {sendId};
  try {
    StartBatches(CCustomerBLL::UnsentSmsBatches(sendId));
  } catch (const std::exception&) {
    CustWnd::Tip("读取短信记录失败！", send_);
  }
}

bool CCustCareCenterSMSDlg::ResendUnsent() {
  if (Sending() || planWaiting_) {
    CustWnd::Tip("短信正在发送，请稍候！", resend_);
    return false;
  }
  std::vector<CCustomerBLL::SmsBatch> batches;
  // Only sends that still have unsent batches are kept in runningSends_, so OnFinished totals only
  // the sends that actually run.
  runningSends_.clear();
  try {
    for (const auto& s : CCustomerBLL::OpenSmsSends()) {
      auto more = CCustomerBLL::UnsentSmsBatches(s.sendId);
      if (more.empty()) continue;
      runningSends_.push_back(s.sendId);
      batches.insert(batches.end(), more.begin(), more.end());
    }
  } catch (const std::exception&) {
    CustWnd::Tip("读取短信记录失败！", resend_);
    return false;
  }
  if (batches.empty()) {
    CustWnd::Tip("没有未发送的短信。", resend_);
    return false;
  }
  if (CCustomerBLL::SmsAccount().empty()) {
    CustWnd::Tip("请先登录/注册云账号，注册即送5条体验短信！", resend_);
    return false;
  }
  // LastSendId reports the first of the resumed sends.
  lastSendId_ = runningSends_.front();
  StartBatches(std::move(batches));
  // False when the runner refused to start; StartBatches has already shown the tip.
  return Sending();
}

void CCustCareCenterSMSDlg::StartBatches(std::vector<CCustomerBLL::SmsBatch> batches) {
  // On failure the buttons stay as they are and nothing is marked as sending.
  if (!runner_->Start(CCustomerBLL::SmsAccount(), std::move(batches))) {
    CustWnd::Tip("因网络原因，短信发送失败，请检查网络后重试。", send_);
    return;
  }
  SetSending(true);
  progress_->setRange(0, std::max(1, runner_->Total()));
  progress_->setValue(0);
  report_->SetWindowTextW("正在发送，共" + std::to_string(runner_->Total()) + "个号码…");
}

void CCustCareCenterSMSDlg::CancelSend() {
  if (!Sending()) return;
  // Sending stays true until the runner calls OnFinished, so the buttons stay disabled until then.
  runner_->Cancel();
  report_->SetWindowTextW("正在取消，等待当前一批发送完成…");
}

void CCustCareCenterSMSDlg::SetSending(bool on) {
  progress_->setVisible(on);
  cancel_->setEnabled(on);
  send_->setEnabled(!on);
  resend_->setEnabled(!on);
}

void CCustCareCenterSMSDlg::OnProgress(int recorded, int total) {
  progress_->setRange(0, std::max(1, total));
  progress_->setValue(recorded);
  report_->SetWindowTextW("已处理" + std::to_string(recorded) + "/" + std::to_string(total) +
                          "个号码…");
}

void CCustCareCenterSMSDlg::OnFinished(bool cancelled) {
  SetSending(false);
  CCustomerBLL::SmsSendReport total;
  try {
    // Sums the counts of every send that ran; kind comes from the last report read. If a read
    // fails, the counts gathered so far are still shown.
    for (const std::string& id : runningSends_) {
      const CCustomerBLL::SmsSendReport r = CCustomerBLL::ReadSmsSendReport(id);
      total.kind = r.kind;
      total.sent += r.sent;
      total.failed += r.failed;
      total.waiting += r.waiting;
      total.skipped += r.skipped;
    }
  } catch (const std::exception&) {
    // logged by the adapter; the report shows what was counted
  }
  std::string head;
  // A cancel takes precedence, then any unsent number, then the kind, which decides whether the
  // delivery-time note is added.
  if (cancelled) {
    head = "已取消发送。";
  } else if (total.Unsent() > 0) {
    head = "因网络原因，短信发送失败，请检查网络后重试。";
  } else if (total.kind == CareSms::kKindMarketing) {
    head = "短信已发送！预计３０分钟后送达。";
  } else {
    head = "短信已发送！";
  }
  report_->SetWindowTextW(head + total.Text());
  // A completed marketing send keeps its tip for 3000 instead of 1000.
  CustWnd::Tip(head, send_, !cancelled && total.Unsent() == 0 &&
                                    total.kind == CareSms::kKindMarketing
                                ? 3000
                                : 1000);
  // The balance and send count are asked for again after every send.
  LoadBalance();
}

void CCustCareCenterSMSDlg::LoadBalance() {
  const std::string account = CCustomerBLL::SmsAccount();
  // Without an account no call is made.
  if (account.empty()) {
    balance_->SetWindowTextW("短信余额：未登录云账号");
    return;
  }
  calls_->Call(
      [account] {
        // Both answers travel as one reply joined by '|'. The callback splits it at the first bar
        // and shows "Error" on either side as a failed query.
        return CHttpHelper::GetSMSBalance(account) + "|" + CHttpHelper::GetSendNum(account);
      },
      [this](const std::string& reply) {
        const size_t bar = reply.find('|');
        const std::string left = reply.substr(0, bar), sent = reply.substr(bar + 1);
        balance_->SetWindowTextW("短信余额：" + (left == "Error" ? std::string("查询失败") : left) +
                                 "　短信条数：" + (sent == "Error" ? std::string("查询失败") : sent));
      });
}

bool CCustCareCenterSMSDlg::SubmitTemplate() {
  // The form is local and modal. onAccept captures t and c by reference, which works because it
  // runs inside form.Run, before this function returns.
  CustWnd::CFormDialog form(this, "提交短信模板");
  auto* title = new CVekEdit(&form);
  auto* content = new QPlainTextEdit(&form);
  content->setMinimumHeight(100);
  form.AddRow("模板标题", title);
  form.AddRow("模板内容", content);
  form.Form()->addRow(Label(&form, "可用【空白1】到【空白5】标出每次发送时填写的内容；标题含【通知】为通知模板。"));
  std::string t, c;
  form.onAccept = [&] {
    t = CUtil::Trim(title->GetWindowTextW());
    c = content->toPlainText().toStdString();
    std::string msg;
    // The form closes only after CheckNewSmsTemplate accepts the title and content; otherwise the
    // tip points at the title.
    if (CCustomerBLL::CheckNewSmsTemplate(t, c, msg)) return true;
    CustWnd::Tip(msg, title);
    return false;
  };
  if (!form.Run("CSmsTemplateForm")) return false;
  const std::string account = CCustomerBLL::SmsAccount();
  if (account.empty()) {
    CustWnd::Tip("请先登录/注册云账号，注册即送5条体验短信！", templates_);
    return false;
  }
  // Title and content are copied into both lambdas, because the reply callback runs after this
  // function has returned.
  return calls_->Call([account, t, c] { return CHttpHelper::SubmitSMSTemplate(account, t, c); },
                      [this, t, c](const std::string& orderNo) {
                        std::string msg;
                        CCustomerBLL::StoreSubmittedTemplate(t, c, orderNo, msg);
                        CustWnd::Say(msg, this);
                      });
}

bool CCustCareCenterSMSDlg::DeleteTemplate() {
  const std::string title = templates_->GetSelValByIndex(0);
  if (title.empty()) {
    CustWnd::Tip("请选择要删除的短信模板！", templates_);
    return false;
  }
  if (ShowMessageBox("您确定要删除名为\"" + title + "\"的短信模板吗？", VEK_ICON_QUESTION,
                     VEK_BTN_YESNO_DEFNO, this) != 1)
    return false;
  std::string msg;
  const bool ok = CCustomerBLL::DeleteSmsTemplate(title, msg);
  CustWnd::Tip(msg, templates_);
  if (ok) {
    // The selection is cleared first, so LoadTemplates has no title of the deleted template to
    // restore.
    templates_->SetCurSel(-1);
    LoadTemplates();
  }
  return ok;
}

bool CCustCareCenterSMSDlg::RefreshApprovals() {
  std::vector<std::string> pending;
  try {
    pending = CCustomerBLL::GetPendingTemplateNos();
  } catch (const std::exception&) {
    // A read failure is treated as nothing waiting.
    pending.clear();
  }
  const std::string account = CCustomerBLL::SmsAccount();
  if (pending.empty() || account.empty()) {
    CustWnd::Tip("没有等待审核的短信模板。", templates_);
    return false;
  }
  std::string orders;
  // Joins the order numbers with commas: {"a", "b"} gives "a,b".
  for (const auto& o : pending) orders += (orders.empty() ? "" : ",") + o;
  return calls_->Call([account, orders] { return CHttpHelper::QuerySMSTemplates(account, orders); },
                      [this](const std::string& reply) {
                        // A negative count means a server error, 0 means still in review, and more
                        // than 0 is the number approved. The list is reloaded in every case.
                        const int approved = CCustomerBLL::ApplyTemplateApprovals(reply);
                        CustWnd::Tip(approved < 0 ? "服务器异常，请稍候重试！"
                                                  : approved == 0
                                                        ? "模板还在审核中。"
                                                        : std::to_string(approved) +
                                                              "个模板已审核通过，可以使用了。",
                                     templates_);
                        LoadTemplates();
                      });
}

int CCustCareCenterSMSDlg::OnCommand(int nCmd, const VekCmdArg& p2, const VekCmdArg& p3,
                                     const VekCmdArg&, const VekCmdArg&) {
  // Command 101 takes the text from p2, falling back to p3; if both are empty the numbers field is
  // left unchanged. Every command returns 0.
  if (nCmd == 101 && numbers_) {
    const std::string text = p2.Text().empty() ? p3.Text() : p2.Text();
    if (!text.empty()) numbers_->setPlainText(QString::fromUtf8(text.c_str()));
  }
  return 0;
}

