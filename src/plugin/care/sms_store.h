// What the shop keeps for its text messages: templates with their approval state
// (T_SMS_Template), the signature and the five blanks (settings SMSSign, SMSBlank1..5, the
// signature mirrored in the client file as SYSCONFIG SMSSIGN), the cloud account that sends,
// and the receivers chosen from customers and contacts.
//
// Writes are user actions owning their transaction (RunUserAction); reads throw like
// db_read.h unless said otherwise. The service itself (submitting a template, asking for its
// approval) is the window's to call off the user-interface thread; these functions record
// what it answered. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "care/sms_text.h"

namespace CCustomerBLL {

// ---- Templates ----
struct SmsTemplate {
  int64_t id = 0;
  std::string title, content, orderNo;
  int isAudit = 0;  // 1 approved and usable, 0 submitted and waiting
  bool IsNotice() const;
};

// Approved templates: only notification templates (title holding "【通知】") with
// noticesOnly, else all of them.
std::vector<SmsTemplate> GetSmsTemplates(bool noticesOnly);
// Every template, approved or waiting, by title.
std::vector<SmsTemplate> GetAllSmsTemplates();
// Order numbers of the templates waiting for approval.
std::vector<std::string> GetPendingTemplateNos();
bool SmsTemplateExists(const std::string& title);
bool SmsTemplateOrderExists(const std::string& orderNo);

// Updates the template of a known order number (content, title, approval), else inserts it.
bool SaveSmsTemplate(const SmsTemplate& t, std::string& msg);
// "请选择要删除的短信模板！" without a title; "删除成功！".
bool DeleteSmsTemplate(const std::string& title, std::string& msg);
// The checks before a template goes to the service: "短信模板标题必填！", "短信模板内容必填！",
// "此短信模板已存在，请另取一个标题！".
bool CheckNewSmsTemplate(const std::string& title, const std::string& content, std::string& msg);
// Records a template the service took under orderNo, waiting for approval: "您的模板已成功提交，
// 审核通过后会自动出现在选择模板列表中！"; an empty orderNo: "服务器错误，无法生成本次申请单号，
// 请稍候重试！"; "Error": "服务器异常，模板提交失败，请稍候重试！".
bool StoreSubmittedTemplate(const std::string& title, const std::string& content,
                            const std::string& orderNo, std::string& msg);
// Applies the service's answer about waiting templates (the JSON array of
// CHttpHelper::QuerySMSTemplates): each approved one gets IsAudit 1. Returns how many were
// approved now; -1 when the answer is no array or could not be stored.
int ApplyTemplateApprovals(const std::string& contentsJson);

// ---- Signature and blanks ----
// The saved signature; without one the current cloud user's company, else the shop's title
// when it is Chinese, else "".
std::string GetSmsSign();
// Saves the signature (and its copy SYSCONFIG SMSSIGN once committed): "保存签名成功！";
// refused: "请填短信签名，可以填您的公司名电话等！", "签名不能包含电话号码或字母，必须是中文！".
bool SaveSmsSign(const std::string& sign, std::string& msg);
CareSms::Blanks GetSmsBlanks();
bool SaveSmsBlanks(const CareSms::Blanks& blanks, std::string& msg);
// Both in one transaction, with the signature's refusals; msg "" on success.
bool SaveSmsSignAndBlanks(const std::string& sign, const CareSms::Blanks& blanks,
                          std::string& msg);
// The refusal of a signature ("" when it may be saved).
std::string SmsSignRefusal(const std::string& sign);

// ---- The sending account ----
// The shop's cloud account: the run-time value APPACCOUNT, else SYSCONFIG APPACCOUNT of the
// client file, else the current cloud user (T_CloudUser IsCurrent=1); "" when there is none.
// Never throws.
std::string SmsAccount();

// ---- Receivers ----
struct SmsRecipient {
  std::string name;
  std::string phone;  // as stored (checked when the send is planned)
};

struct SmsRecipientFilter {
  enum Source { kCustomers, kContacts, kCheckedContacts } source = kCustomers;
  std::string category;  // customer category (VipTypeName); "" any
  std::string group;     // contact group; "" any (contacts only)
  int birthMonth = 0;    // 1..12; 0 any
  double minOwed = 0;    // owed at least (CurAmount + InitAmount); 0 any
};
// Customers (of type 1, not deleted): mobile from Email, else Tel. Contacts: their phone,
// the category being their customer's. Checked contacts: the ticked ones (GetCheckedPhones).
std::vector<SmsRecipient> FindSmsRecipients(const SmsRecipientFilter& f);
// Names for the filter's choices.
std::vector<std::string> GetSmsCategories();
std::vector<std::string> GetSmsContactGroups();

}  // namespace CCustomerBLL
