// Replies of the text-message service: each request's reply read as the sending windows get
// it. What comes back is always one of the forms the calls promise.
#include <string>

#include "fuzz_home.h"
#include "vekcommon/http_helper.h"
#include "vekcommon/json_helper.h"

namespace {

bool IsCount(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Kind = CHttpHelper::SmsReply;
  const std::string text = fuzz::Text(data, size);

  fuzz::Check(!CHttpHelper::ReadSmsReply(Kind::kSend, text).empty(), "a send gives a code");
  for (Kind k : {Kind::kBalance, Kind::kSendNum}) {
    const std::string n = CHttpHelper::ReadSmsReply(k, text);
    fuzz::Check(n == "Error" || IsCount(n), "a count is digits or Error");
  }
  const std::string state = CHttpHelper::ReadSmsReply(Kind::kTemplate, text);
  fuzz::Check(state == "1" || state == "0" || state == "-1" || state == "Error",
              "a template state is 1, 0, -1 or Error");
  CHttpHelper::ReadSmsReply(Kind::kSubmit, text);
  const std::string contents = CHttpHelper::ReadSmsReply(Kind::kTemplates, text);
  if (contents != "Error") {
    Json::Value list;
    fuzz::Check(CJsonHelper::ParseJsonData(contents, list) && list.isArray(),
                "the template list is a JSON array");
    for (const Json::Value& t : list) {
      CJsonHelper::AsText(t, "status");
      CJsonHelper::AsText(t, "orderNumb");
    }
  }
  return 0;
}
