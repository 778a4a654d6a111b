// CHttpHelper: HTTP over libcurl, and the text-message service of the suite.
// Every call is blocking, bounded by a connect time-out and a total time-out, and any
// failure (no connection, time-out, HTTP status >= 400) gives the text "Error", which
// callers treat as failure. Safe to call from worker threads.
#pragma once

#include <string>

class CHttpHelper {
 public:
  static std::string SendRequestByGet(const std::string& url);
  static std::string SendRequestByPost(const std::string& url, const std::string& body,
                                       const std::string& contentType = "application/json");
  // Non-zero when the suite server named by the configuration (SYSCONFIG "SUITESERVERURL",
  // else "SMSSERVERURL") accepts a connection; 0 when neither is configured.
  static int IsNetworkOnline();
  // Non-zero when the server of that URL accepts a connection.
  static int IsNetworkOnline(const std::string& url);
  // Time-outs in milliseconds (defaults 3000 connect, 10000 total).
  static void SetTimeouts(long connectMs, long totalMs);

  // ---- Text-message service (protocol in sms_protocol.md beside this file) ----
  // Service address: client configuration SYSCONFIG "SMSSERVERURL".
  // Results: "0" sent, "-2" balance exhausted, another code for any other refusal, "Error"
  // when the service could not be reached. kind: 1 notification, 3 marketing.
  static std::string SendSMS(const std::string& account, const std::string& numbers,
                             const std::string& message, int kind);
  // The same with a request id: the service sends a request of that id once, and answers a
  // repeat "0" without sending again, so a batch tried again after a lost reply is never
  // sent twice.
  static std::string SendSMS(const std::string& account, const std::string& numbers,
                             const std::string& message, int kind, const std::string& requestId);
  // Messages left as a decimal count, or "Error".
  static std::string GetSMSBalance(const std::string& account);
  // Approval state of a template: "1" approved, "0" waiting, "-1" refused, or "Error".
  static std::string GetSMSTemplate(const std::string& account, const std::string& templateId);
  // Messages sent this month as a decimal count, or "Error".
  static std::string GetSendNum(const std::string& account);
  // Submits a template for approval: the service's order number; "" when the service
  // answered without one (it refused); "Error" when it could not be reached or answered
  // garbage.
  static std::string SubmitSMSTemplate(const std::string& account, const std::string& title,
                                       const std::string& content);
  // The approval of submitted templates (order numbers separated by ","): the JSON text of
  // the reply's "contents" array, one object per template with "orderNumb", "status" ("1"
  // approved, "0" waiting, "-1" refused), "auditTitle", "auditInfo" and "content"; "Error"
  // on failure.
  static std::string QuerySMSTemplates(const std::string& account, const std::string& orderNumbers);

  // The reply of each request of the message service, and what the call above gives for the
  // reply's text: "Error" for one that is no JSON object with a "code" member, else as each
  // call describes. Pure; the calls above use it after their request.
  enum class SmsReply { kSend, kBalance, kTemplate, kSendNum, kSubmit, kTemplates };
  static std::string ReadSmsReply(SmsReply kind, const std::string& text);
};
