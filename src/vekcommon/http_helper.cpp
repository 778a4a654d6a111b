#include "vekcommon/http_helper.h"

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "vekcommon/json_helper.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace {

const char kError[] = "Error";
std::atomic<long> g_connectMs{3000};
std::atomic<long> g_totalMs{10000};

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// One blocking request. A post when body is given. "Error" for every failure; the reason
// goes to the log (without the body, which may carry account data).
std::string Perform(const std::string& url, const std::string* body,
                    const std::string& contentType) {
  GlobalInit();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return kError;
  std::string reply;
  std::unique_ptr<curl_slist, SlistDeleter> headers;
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // time-outs without signals: thread-safe
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, g_connectMs.load());
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, g_totalMs.load());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply);
  if (body) {
    headers.reset(curl_slist_append(nullptr, ("Content-Type: " + contentType).c_str()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  }
  CURLcode rc = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (rc != CURLE_OK || status >= 400) {
    // Only the scheme, host and path: a query string may carry account data.
    std::string where = url.substr(0, url.find('?'));
    CSuperLog::WriteLog(
        "CHttpHelper::Perform:Error +" + where + " " +
            (rc != CURLE_OK ? curl_easy_strerror(rc) : "HTTP " + std::to_string(status)),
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

// Posts a request of the message service; false when the reply is no JSON object with a
// "code" member (the caller then answers "Error").
bool SmsCall(const char* path, const Json::Value& request, Json::Value& reply) {
  const std::string base = SmsBase();
  if (base.empty()) {
    CSuperLog::WriteLog("CHttpHelper::SmsCall:Error +SMSSERVERURL is not configured", 1, true);
    return false;
  }
  const std::string text = CHttpHelper::SendRequestByPost(
      base + path, CJsonHelper::JsonValue2CString(request), "application/json");
  if (text == kError) return false;
  if (!CJsonHelper::ParseJsonData(text, reply) || !reply.isObject() || !reply.isMember("code")) {
    CSuperLog::WriteLog(std::string("CHttpHelper::SmsCall:Error +bad reply from ") + path, 1, true);
    return false;
  }
  return true;
}

bool IsCount(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// A count member of a successful reply, or "Error".
std::string CountOf(const char* path, const Json::Value& request, const char* member) {
  Json::Value reply;
  if (!SmsCall(path, request, reply) || CJsonHelper::AsText(reply, "code") != "0") return kError;
  std::string n = CJsonHelper::AsText(reply, member);
  return IsCount(n) ? n : kError;
}

}  // namespace

std::string CHttpHelper::SendRequestByGet(const std::string& url) {
  return Perform(url, nullptr, {});
}

std::string CHttpHelper::SendRequestByPost(const std::string& url, const std::string& body,
                                           const std::string& contentType) {
  return Perform(url, &body, contentType);
}

int CHttpHelper::IsNetworkOnline(const std::string& url) {
  if (url.empty()) return 0;
  GlobalInit();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return 0;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, g_connectMs.load());
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, g_totalMs.load());
  return curl_easy_perform(curl.get()) == CURLE_OK ? 1 : 0;
}

int CHttpHelper::IsNetworkOnline() {
  std::string url = CUtil::Trim(CUtil::GetVekClientINIVal("SYSCONFIG", "SUITESERVERURL", ""));
  if (url.empty()) url = SmsBase();
  return IsNetworkOnline(url);
}

void CHttpHelper::SetTimeouts(long connectMs, long totalMs) {
  g_connectMs = connectMs > 0 ? connectMs : 3000;
  g_totalMs = totalMs > 0 ? totalMs : 10000;
}

std::string CHttpHelper::SendSMS(const std::string& account, const std::string& numbers,
                                 const std::string& message, int kind) {
  Json::Value request(Json::objectValue);
  request["account"] = account;
  request["numbers"] = numbers;
  request["message"] = message;
  request["kind"] = kind;
  Json::Value reply;
  if (!SmsCall("/sms/send", request, reply)) return kError;
  std::string code = CJsonHelper::AsText(reply, "code");
  return code.empty() ? std::string(kError) : code;
}

std::string CHttpHelper::GetSMSBalance(const std::string& account) {
  Json::Value request(Json::objectValue);
  request["account"] = account;
  return CountOf("/sms/balance", request, "balance");
}

std::string CHttpHelper::GetSMSTemplate(const std::string& account, const std::string& templateId) {
  Json::Value request(Json::objectValue);
  request["account"] = account;
  request["templateId"] = templateId;
  Json::Value reply;
  if (!SmsCall("/sms/template", request, reply) || CJsonHelper::AsText(reply, "code") != "0") {
    return kError;
  }
  std::string state = CJsonHelper::AsText(reply, "state");
  return state == "1" || state == "0" || state == "-1" ? state : std::string(kError);
}

std::string CHttpHelper::GetSendNum(const std::string& account) {
  Json::Value request(Json::objectValue);
  request["account"] = account;
  return CountOf("/sms/sendnum", request, "count");
}
