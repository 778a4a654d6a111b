// Documents of the change files read back by the server: texts of any bytes (names, remarks,
// codes as the shop typed them) placed into the ordered documents print as JSON that reads
// back to the same texts; and the outbox's stored arguments of a file (S_Outbox.Args) read
// back whatever a damaged row holds.
#include <string>
#include <vector>

#include "fuzz_home.h"
#include "sync/ordered_json.h"
#include "sync/outbox.h"
#include "vekcommon/internal.h"
#include "vekcommon/json_helper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz::Text(data, size);
  // Texts separated by zero bytes.
  std::vector<std::string> texts;
  for (size_t start = 0;;) {
    const size_t end = text.find('\0', start);
    texts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }

  OrderedJson inner, doc;
  std::vector<OrderedJson> items;
  for (size_t i = 0; i < texts.size(); ++i) {
    inner.Text("k" + std::to_string(i), texts[i]);
    items.push_back(OrderedJson().Text(texts[i], texts[i]));
  }
  doc.Text("Key", texts.front()).Object("Content", inner).Array("Items", items);
  Json::Value back;
  fuzz::Check(CJsonHelper::ParseJsonData(doc.Str(), back) && back.isObject(),
              "a change document is JSON");
  const bool utf8 = vekcommon::IsValidUtf8(text);
  if (utf8) {
    fuzz::Check(back["Key"].asString() == texts.front(), "a text reads back");
    for (size_t i = 0; i < texts.size(); ++i) {
      fuzz::Check(back["Content"]["k" + std::to_string(i)].asString() == texts[i],
                  "a text of a nested object reads back");
      const Json::Value& item = back["Items"][static_cast<Json::ArrayIndex>(i)];
      fuzz::Check(item.isMember(texts[i]) && item[texts[i]].asString() == texts[i],
                  "a member name reads back");
    }
  }

  VekSync::outbox_detail::ArgsOf(text);
  if (utf8)
    fuzz::Check(VekSync::outbox_detail::ArgsOf(VekSync::outbox_detail::ArgsText(texts)) == texts,
                "stored arguments read back");
  return 0;
}
