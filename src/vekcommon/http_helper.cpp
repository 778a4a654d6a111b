/*
 * Sends HTTP requests through the libcurl engine, which is looked up by symbol name on each call
 * through LazySymbol, and builds the requests of the text-message service. Both time-outs are kept
 * in atomics that every request reads when it starts, and SetTimeouts can change them at any time.
 * Each message-service call builds a JSON object and passes it to SmsCall. SmsCall posts it to
 * SMSSERVERURL plus the call's path and lets ReadSmsReply turn the reply text into the call's
 * result. Every failure on that path ends in the text "Error".
 */
#include "vekcommon/http_helper.h"

#include <atomic>

#include "vekcommon/engines.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/lazy_module.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace {

// "Error" is the result of every failure. SmsCall compares against it to tell a transport failure
// from a reply.
const char kError[] = "Error";
// Being atomic lets SetTimeouts run on one thread while requests on other threads read whole
// values.
std::atomic<long> g_connectMs{3000};
std::atomic<long> g_totalMs{10000};

constexpr const char* kEngine = "libVekCommonHttp.so";

// One blocking request. A post when body is given. "Error" for every failure; the reason
// goes to the log (without the body, which may carry account data).
std::string Perform(const std::string& url, const std::string* body,
                    const std::string& contentType) {
  // A null pointer here, meaning the engine or its entry could not be found, gives "Error" without
  // a log line.
  auto perform =
      reinterpret_cast<VekHttpPerformFn>(vekcommon::LazySymbol(kEngine, "VekHttpPerform"));
  if (!perform) return kError;
  std::string reply, error;
  if (!perform(url, body, contentType, g_connectMs.load(), g_totalMs.load(), reply, error)) {
    // Only the scheme, host and path: a query string may carry account data.
    CSuperLog::WriteLog("CHttpHelper::Perform:Error +" + url.substr(0, url.find('?')) + " " + error,
                        1, true);
    return kError;
  }
  return reply;
}

std::string SmsBase() {
  std::string base = CUtil::Trim(CUtil::GetVekClientINIVal("SYSCONFIG", "SMSSERVERURL", ""));
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

// The reply as an object with a "code" member; false otherwise.
bool ReplyObject(const std::string& text, Json::Value& reply) {
  // All three checks must pass, so an array, or an object without "code", is treated as garbage.
  return CJsonHelper::ParseJsonData(text, reply) && reply.isObject() && reply.isMember("code");
}

// Posts a request of the message service and reads its reply; "Error" when it could not be
// reached.
std::string SmsCall(const char* path, CHttpHelper::SmsReply kind, const Json::Value& request) {
  const std::string base = SmsBase();
  if (base.empty()) {
    CSuperLog::WriteLog("CHttpHelper::SmsCall:Error +SMSSERVERURL is not configured", 1, true);
    return kError;
  }
  const std::string text = CHttpHelper::SendRequestByPost(
      base + path, CJsonHelper::JsonValue2CString(request), "application/json");
  // Perform has already logged the transport failure, so this returns without a second log line.
  if (text == kError) return kError;
  const std::string result = CHttpHelper::ReadSmsReply(kind, text);
  Json::Value reply;
  // Only a malformed reply is logged. A well-formed refusal that still maps to "Error", such as a
  // nonzero code for a balance request, is not logged.
  if (result == kError && !ReplyObject(text, reply))
    CSuperLog::WriteLog(std::string("CHttpHelper::SmsCall:Error +bad reply from ") + path, 1, true);
  return result;
}

bool IsCount(const std::string& s) {
  // Only digits are accepted, so a negative or fractional count becomes "Error".
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// A count member of a successful reply, or "Error".
std::string CountOf(const Json::Value& reply, const char* member) {
  if (CJsonHelper::AsText(reply, "code") != "0") return kError;
  std::string n = CJsonHelper::AsText(reply, member);
  return IsCount(n) ? n : kError;
}

}  // namespace

std::string CHttpHelper::SendRequestByGet(const std::string& url) {
  // With a null body, Perform makes a GET, and the empty content type is never used.
  return Perform(url, nullptr, {});
}

std::string CHttpHelper::SendRequestByPost(const std::string& url, const std::string& body,
                                           const std::string& contentType) {
  return Perform(url, &body, contentType);
}

int CHttpHelper::IsNetworkOnline(const std::string& url) {
  // An empty URL gives 0 without loading the engine.
  if (url.empty()) return 0;
  auto connects =
      reinterpret_cast<VekHttpConnectsFn>(vekcommon::LazySymbol(kEngine, "VekHttpConnects"));
  // The result is also 0 when the engine cannot be loaded.
  return connects && connects(url, g_connectMs.load(), g_totalMs.load()) ? 1 : 0;
}

int CHttpHelper::IsNetworkOnline() {
  std::string url = CUtil::Trim(CUtil::GetVekClientINIVal("SYSCONFIG", "SUITESERVERURL", ""));
  // When no suite server is configured, the message service's base address is tried instead.
  if (url.empty()) url = SmsBase();
  return IsNetworkOnline(url);
}

void CHttpHelper::SetTimeouts(long connectMs, long totalMs) {
  // A value of zero or less restores that time-out's default. For example, SetTimeouts(0, 5000)
  // gives 3000 and 5000.
  g_connectMs = connectMs > 0 ? connectMs : 3000;
  g_totalMs = totalMs > 0 ? totalMs : 10000;
}

std::string CHttpHelper::SendSMS(const std::string& account, const std::string& numbers,
                                 const std::string& message, int kind) {
  // With an empty request id, the request carries no "requestId" member.
  return SendSMS(account, numbers, message, kind, "");
}

std::string CHttpHelper::SendSMS(const std::string& account, const std::string& numbers,
                                 const std::string& message, int kind,
                                 const std::string& requestId) {
  Json::Value request(Json::objectValue);
  request["account"] = account;
  request["numbers"] = numbers;
  request["message"] = message;
  request["kind"] = kind;
  if (!requestId.empty()) request["requestId"] = requestId;
  return SmsCall("/sms/send", SmsReply::kSend, request);
}

std::string CHttpHelper::GetSMSBalance(const std::string& account) {
  Json::Value request(Json::objectValue);
  request["account"] = account;
  return SmsCall("/sms/balance", SmsReply::kBalance, request);
}

std::string CHttpHelper::GetSMSTemplate(const std::string& account, const std::string& templateId) {
  Json::Value request(Json::objectValue);
  request["account"] = account;
  request["templateId"] = templateId;
  return SmsCall("/sms/template", SmsReply::kTemplate, request);
}

std::string CHttpHelper::GetSendNum(const std::string& account) {
  Json::Value request(Json::objectValue);
  request["account"] = account;
  return SmsCall("/sms/sendnum", SmsReply::kSendNum, request);
}

std::string CHttpHelper::SubmitSMSTemplate(const std::string& account, const std::string& title,
                                           const std::string& content) {
  Json::Value request(Json::objectValue);
  request["account"] = account;
  request["title"] = title;
  request["content"] = content;
  return SmsCall("/sms/submit", SmsReply::kSubmit, request);
}

std::string CHttpHelper::QuerySMSTemplates(const std::string& account,
                                           const std::string& orderNumbers) {
  Json::Value request(Json::objectValue);
  request["account"] = account;
  request["orderNumbs"] = orderNumbers;
  return SmsCall("/sms/templates", SmsReply::kTemplates, request);
}

std::string CHttpHelper::ReadSmsReply(SmsReply kind, const std::string& text) {
  Json::Value reply;
  if (!ReplyObject(text, reply)) return kError;
  const std::string code = CJsonHelper::AsText(reply, "code");
  switch (kind) {
    case SmsReply::kSend:
      // A send returns any non-empty code as it stands, so "-2" reaches the caller unchanged.
      return code.empty() ? std::string(kError) : code;
    case SmsReply::kBalance:
      return CountOf(reply, "balance");
    case SmsReply::kSendNum:
      return CountOf(reply, "count");
    case SmsReply::kTemplate: {
      if (code != "0") return kError;
      const std::string state = CJsonHelper::AsText(reply, "state");
      // Only these three states pass through. Any other value becomes "Error".
      return state == "1" || state == "0" || state == "-1" ? state : std::string(kError);
    }
    case SmsReply::kSubmit:
      // A refusal gives "" rather than "Error", so callers can tell a refusal apart from an
      // unreachable service.
      return code != "0" ? std::string() : CJsonHelper::AsText(reply, "orderNumb");
    case SmsReply::kTemplates:
      // "contents" must be an array, and it is returned serialised again as JSON text.
      if (code != "0" || !reply["contents"].isArray()) return kError;
      return CJsonHelper::JsonValue2CString(reply["contents"]);
  }
  // This is reached only for a kind value outside the listed enumerators.
  return kError;
}
