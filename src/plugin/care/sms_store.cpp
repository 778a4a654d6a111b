/*
 * Reads and writes the message templates, the signature, the five stored blanks and the account,
 * and picks recipients from customers or contacts. Writes run inside RunUserAction, which puts the
 * given failure text in msg when the work fails. Settings go to S_SysSetting through PutSetting,
 * whose client-file copy is written only after commit. Recipient queries append one clause and one
 * bound parameter for each filter field that is set, so the SQL placeholders and the parameter
 * list stay in the same order.
 */
#include "care/sms_store.h"

#include <json/json.h>

#include <exception>

#include "customer/contacts.h"
#include "data/db_read.h"
#include "data/user_action.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

constexpr const char* kSignKey = "SMSSign";

// Called with n from 1 to 5, giving the keys SMSBlank1 to SMSBlank5.
std::string BlankKey(int n) { return "SMSBlank" + std::to_string(n); }

std::string ReadSetting(const std::string& key) {
  return ReadText("select SetVal from S_SysSetting where SetType=?", {key});
}

// Writes a setting inside the caller's transaction; the settings cache of the client file
// follows once it is committed. (The existence check throws on failure, so a failed read
// never adds a second row.)
void PutSetting(const std::string& key, const std::string& value) {
  if (ReadInt("select count(*) from S_SysSetting where SetType=?", {key}) > 0)
    Db().ExecDML("update S_SysSetting set SetVal=? where SetType=?", {value, key});
  else
    Db().ExecDML("insert into S_SysSetting(SetType,SetVal) values(?,?)", {key, value});
  // The lambda holds its own copies of key and value, so they outlive the call until the commit.
  Db().AfterCommit([key, value] { CUtil::SetVekClientINIVal("S_SysSetting", key, value); });
}

// The query must return the columns ID, Title, Content, OrderNo and IsAudit by name.
// kTemplateColumns supplies them and ends in a space, so a where or order clause can follow.
std::vector<SmsTemplate> ReadTemplates(const std::string& sql, const DbParams& params) {
  std::vector<SmsTemplate> out;
  CDbQuery q = Db().ExecQuery(sql, params);
  for (; !q.eof(); q.nextRow())
    out.push_back({q.getInt64Field("ID"), q.getStringField("Title"), q.getStringField("Content"),
                   q.getStringField("OrderNo"), q.getIntField("IsAudit")});
  return out;
}

constexpr const char* kTemplateColumns = "select ID,Title,Content,OrderNo,IsAudit from T_SMS_Template ";

// "03" of March, as dates write the month.
std::string MonthText(int month) { return (month < 10 ? "0" : "") + std::to_string(month); }

// The number a customer's messages go to: its mobile (Email), else its telephone.
std::string CustomerPhone(const std::string& mobile, const std::string& tel) {
  // The condition reads as (mobile is a mobile number || tel is empty) ? mobile : tel. An invalid
  // mobile with tel "1234" gives "1234", and with no tel it keeps the mobile.
  return CareSms::IsMobileNumber(CareSms::NormaliseNumber(mobile)) || tel.empty() ? mobile : tel;
}

std::vector<SmsRecipient> FindCustomers(const SmsRecipientFilter& f) {
  std::string sql =
      "select CustName,Email,Tel from T_Customer where CustType=1 and IsDelete=0 ";
  DbParams p;
  if (!f.category.empty()) {
    sql += "and VipTypeName=? ";
    p.emplace_back(f.category);
  }
  // A month outside 1..12, such as 0, adds no filter. For a date stored as 1990-03-15, substr
  // gives "03", which MonthText(3) matches.
  if (f.birthMonth >= 1 && f.birthMonth <= 12) {
    sql += "and substr(BirthDay,6,2)=? ";
    p.emplace_back(MonthText(f.birthMonth));
  }
  // A minOwed of zero or less adds no filter. The test is on CurAmount plus InitAmount.
  if (f.minOwed > 0) {
    sql += "and CurAmount+InitAmount>=? ";
    p.emplace_back(f.minOwed);
  }
  std::vector<SmsRecipient> out;
  CDbQuery q = Db().ExecQuery(sql + "order by ID", p);
  for (; !q.eof(); q.nextRow())
    out.push_back({q.getStringField(0), CustomerPhone(q.getStringField(1), q.getStringField(2))});
  return out;
}

std::vector<SmsRecipient> FindContacts(const SmsRecipientFilter& f) {
  // The left join keeps contacts without a matching customer. The category and owed filters test
  // cust columns, though, and a null never passes them, so those contacts drop out once either
  // filter is set.
  std::string sql =
      "select distinct c.ID,c.ContactName,c.ContactPhone from T_Contact c left join T_Customer "
      "cust on cust.CustCode=c.CompanyCode ";
  DbParams p;
  if (!f.group.empty()) {
    // The group join must come before the where clause added next.
    sql += "join T_ContactGroup g on g.ContactID=c.ID and g.BaseTypeName=? ";
    p.emplace_back(f.group);
  }
  // "1=1" lets every filter clause start with "and".
  sql += "where 1=1 ";
  if (!f.category.empty()) {
    sql += "and cust.VipTypeName=? ";
    p.emplace_back(f.category);
  }
  if (f.birthMonth >= 1 && f.birthMonth <= 12) {
    sql += "and substr(c.ContactBirth,6,2)=? ";
    p.emplace_back(MonthText(f.birthMonth));
  }
  if (f.minOwed > 0) {
    sql += "and cust.CurAmount+cust.InitAmount>=? ";
    p.emplace_back(f.minOwed);
  }
  std::vector<SmsRecipient> out;
  CDbQuery q = Db().ExecQuery(sql + "order by c.ID", p);
  // The ID is selected only for distinct and order, so two contacts with the same name and phone
  // both stay.
  for (; !q.eof(); q.nextRow()) out.push_back({q.getStringField(1), q.getStringField(2)});
  return out;
}

}  // namespace

// ---- Templates ----

bool SmsTemplate::IsNotice() const { return title.find(CareSms::kNoticeMark) != std::string::npos; }

std::vector<SmsTemplate> GetSmsTemplates(bool noticesOnly) {
  // Only approved templates whose title contains kNoticeMark, the same test IsNotice uses.
  if (noticesOnly)
    return ReadTemplates(std::string(kTemplateColumns) +
                             "where IsAudit = 1 AND Title like ? order by ID",
                         {std::string("%") + CareSms::kNoticeMark + "%"});
  return ReadTemplates(std::string(kTemplateColumns) + "where IsAudit = 1 order by ID", {});
}

std::vector<SmsTemplate> GetAllSmsTemplates() {
  // Unapproved templates are included here, ordered by title.
  return ReadTemplates(std::string(kTemplateColumns) + "order by Title", {});
}

std::vector<std::string> GetPendingTemplateNos() {
  std::vector<std::string> out;
  CDbQuery q = Db().ExecQuery(
      "select OrderNo from T_SMS_Template where IsAudit = 0 and OrderNo <> '' order by ID");
  for (; !q.eof(); q.nextRow()) out.push_back(q.getStringField(0));
  return out;
}

bool SmsTemplateExists(const std::string& title) {
  return ReadInt("select count(*) from T_SMS_Template where Title=?", {title}) > 0;
}

bool SmsTemplateOrderExists(const std::string& orderNo) {
  return ReadInt("select count(*) from T_SMS_Template where OrderNo=?", {orderNo}) > 0;
}

bool SaveSmsTemplate(const SmsTemplate& t, std::string& msg) {
  return RunUserAction("CCustomerBLL::SaveSmsTemplate", "保存短信模板失败！", msg, [&] {
    // An order number that already exists updates that row. An empty or unknown order number
    // always inserts a new row.
    if (!t.orderNo.empty() && SmsTemplateOrderExists(t.orderNo))
      Db().ExecDML("update T_SMS_Template set Content=?, Title=?, IsAudit=? where OrderNo=?",
                   {t.content, t.title, t.isAudit, t.orderNo});
    else
      Db().ExecDML("insert into T_SMS_Template(Title, Content, OrderNo, IsAudit) values(?,?,?,?)",
                   {t.title, t.content, t.orderNo, t.isAudit});
    return true;
  });
}

bool DeleteSmsTemplate(const std::string& title, std::string& msg) {
  if (title.empty()) {
    msg = "请选择要删除的短信模板！";
    return false;
  }
  const bool ok = RunUserAction("CCustomerBLL::DeleteSmsTemplate", "删除短信模板失败！", msg, [&] {
    // Every template with this title is deleted.
    Db().ExecDML("delete from T_SMS_Template where Title=?", {title});
    return true;
  });
  // On success, msg is replaced with the success text.
  if (ok) msg = "删除成功！";
  return ok;
}

bool CheckNewSmsTemplate(const std::string& title, const std::string& content,
                         std::string& msg) {
  if (CUtil::Trim(title).empty()) {
    msg = "短信模板标题必填！";
  } else if (CUtil::Trim(content).empty()) {
    msg = "短信模板内容必填！";
  } else {
    try {
      // The title is trimmed before the existence check, so " A " and "A" count as the same title.
      if (!SmsTemplateExists(CUtil::Trim(title))) return true;
      msg = "此短信模板已存在，请另取一个标题！";
    } catch (const std::exception& e) {
      // A failed read is reported in msg and counts as a refusal.
      LogOpError("CCustomerBLL::CheckNewSmsTemplate", e);
      msg = "读取短信模板失败！";
    }
  }
  return false;
}

bool StoreSubmittedTemplate(const std::string& title, const std::string& content,
                            const std::string& orderNo, std::string& msg) {
  if (orderNo == "Error") {
    msg = "服务器异常，模板提交失败，请稍候重试！";
    return false;
  }
  if (orderNo.empty()) {
    msg = "服务器错误，无法生成本次申请单号，请稍候重试！";
    return false;
  }
  // Stored as unapproved (IsAudit 0) under the trimmed title, with the content as given.
  if (!SaveSmsTemplate({0, CUtil::Trim(title), content, orderNo, 0}, msg)) return false;
  msg = "您的模板已成功提交，审核通过后会自动出现在选择模板列表中！";
  return true;
}

int ApplyTemplateApprovals(const std::string& contentsJson) {
  Json::Value contents;
  // Returns -1 for text that is not a JSON array or when the action fails; otherwise it returns
  // the sum of what each update returns.
  if (!CJsonHelper::ParseJsonData(contentsJson, contents) || !contents.isArray()) return -1;
  int approved = 0;
  std::string msg;
  const bool ok = RunUserAction("CCustomerBLL::ApplyTemplateApprovals", "", msg, [&] {
    for (const Json::Value& t : contents) {
      if (CJsonHelper::AsText(t, "status") != "1") continue;
      // Only rows still unapproved with a non-empty order number change, so a repeated approval
      // adds nothing.
      approved += Db().ExecDML(
          "update T_SMS_Template set IsAudit=1 where OrderNo=? and OrderNo<>'' and IsAudit=0",
          {CJsonHelper::AsText(t, "orderNumb")});
    }
    return true;
  });
  return ok ? approved : -1;
}

// ---- Signature and blanks ----

std::string GetSmsSign() {
  // The sources are tried in order: the stored setting, the current cloud user's company name,
  // then the customer title if it passes IsChineseSignature; otherwise the result is an empty
  // string.
  std::string sign = ReadSetting(kSignKey);
  if (!sign.empty()) return sign;
  sign = ReadText("select CompanyName from T_CloudUser where IsCurrent=1 order by ID limit 1", {});
  if (!sign.empty()) return sign;
  const std::string title = CUtil::GetMemoryValue("CUSTOMERTITLE");
  return CareSms::IsChineseSignature(title) ? title : "";
}

std::string SmsSignRefusal(const std::string& sign) {
  const std::string text = CUtil::Trim(sign);
  // The checks run on the trimmed text, and an empty return means the signature is accepted.
  if (text.empty()) return "请填短信签名，可以填您的公司名电话等！";
  if (!CareSms::IsChineseSignature(text)) return "签名不能包含电话号码或字母，必须是中文！";
  return "";
}

namespace {
// The signature and its copy in the client file (SYSCONFIG SMSSIGN, read by the automatic
// notices) once committed.
void PutSign(const std::string& text) {
  PutSetting(kSignKey, text);
  // With PutSetting, two client-file writes are queued, and both run only after commit.
  Db().AfterCommit([text] { CUtil::SetVekClientINIVal("SYSCONFIG", "SMSSIGN", text); });
}
}  // namespace

bool SaveSmsSign(const std::string& sign, std::string& msg) {
  msg = SmsSignRefusal(sign);
  if (!msg.empty()) return false;
  const bool ok = RunUserAction("CCustomerBLL::SaveSmsSign", "保存签名失败！", msg, [&] {
    PutSign(CUtil::Trim(sign));
    return true;
  });
  if (ok) msg = "保存签名成功！";
  return ok;
}

bool SaveSmsSignAndBlanks(const std::string& sign, const CareSms::Blanks& blanks,
                          std::string& msg) {
  msg = SmsSignRefusal(sign);
  if (!msg.empty()) return false;
  return RunUserAction("CCustomerBLL::SaveSmsSignAndBlanks", "保存短信签名失败！", msg, [&] {
    PutSign(CUtil::Trim(sign));
    // Index 0..4 maps to keys 1..5. The signature and blanks are written in one action.
    for (int n = 1; n <= 5; ++n) PutSetting(BlankKey(n), blanks[n - 1]);
    return true;
  });
}

CareSms::Blanks GetSmsBlanks() {
  CareSms::Blanks blanks;
  for (int n = 1; n <= 5; ++n) blanks[n - 1] = ReadSetting(BlankKey(n));
  return blanks;
}

bool SaveSmsBlanks(const CareSms::Blanks& blanks, std::string& msg) {
  return RunUserAction("CCustomerBLL::SaveSmsBlanks", "保存短信内容失败！", msg, [&] {
    for (int n = 1; n <= 5; ++n) PutSetting(BlankKey(n), blanks[n - 1]);
    return true;
  });
}

// ---- Account ----

std::string SmsAccount() {
  std::string account = CUtil::GetMemoryValue("APPACCOUNT");
  // The memory value comes first, then the client file, then the current cloud user.
  if (account.empty()) account = CUtil::GetVekClientINIVal("SYSCONFIG", "APPACCOUNT", "");
  if (!account.empty()) return account;
  try {
    return ReadText("select UserName from T_CloudUser where IsCurrent=1 order by ID limit 1", {});
  } catch (const std::exception&) {
    // A read failure gives an empty account instead of throwing.
    return "";  // logged by the adapter
  }
}

// ---- Receivers ----

std::vector<SmsRecipient> FindSmsRecipients(const SmsRecipientFilter& f) {
  switch (f.source) {
    case SmsRecipientFilter::kContacts:
      return FindContacts(f);
    case SmsRecipientFilter::kCheckedContacts: {
      std::vector<SmsRecipient> out;
      // These recipients have no name, only the checked phones.
      for (const std::string& phone : GetCheckedPhones()) out.push_back({"", phone});
      return out;
    }
    case SmsRecipientFilter::kCustomers:
      // kCustomers falls through to the customer query below.
      break;
  }
  return FindCustomers(f);
}

std::vector<std::string> GetSmsCategories() {
  std::vector<std::string> out;
  CDbQuery q = Db().ExecQuery("select LevelName from T_VipLevelSet where LevelType=1 order by ID");
  for (; !q.eof(); q.nextRow()) out.push_back(q.getStringField(0));
  return out;
}

std::vector<std::string> GetSmsContactGroups() {
  std::vector<std::string> out;
  CDbQuery q = Db().ExecQuery(
      "select distinct BaseTypeName from T_ContactGroup where BaseTypeName<>'' order by 1");
  for (; !q.eof(); q.nextRow()) out.push_back(q.getStringField(0));
  return out;
}

}  // namespace CCustomerBLL
