/*
 * Saves, reads, deletes and summarises eyeglass fittings stored in T_GlassesHistory as one row per
 * filled section row, with all rows of a fitting sharing a FileKey and bill code. A save is
 * checked with CheckParts, trimmed to its filled rows by StoredParts, and then, inside one
 * RunUserAction transaction, keyed by FindKeys, written by WriteRows with PartJson, linked to the
 * latest sale through LinkSaleBill and marked for sync by OweFiles. Reads go through ReadFittings,
 * which groups adjacent rows of one bill code into a fitting and rebuilds each part with AddRow,
 * putting the section's captions first.
 */
#include "customer/glasses.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "data/bill_code.h"
#include "data/bill_extend.h"
#include "data/db_read.h"
#include "data/user_action.h"
#include "data/vocabulary.h"
#include "sync/change_files.h"
#include "sync/ordered_json.h"
#include "sync/outbox.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// Stored as GlassesDate when the fitting's date trims to empty.
const char kNoDate[] = "1900-01-01";
const char kSaved[] = "保存配镜历史成功！";
const char kSaveFailed[] = "保存配镜历史失败！";
const char kDeleted[] = "删除配镜历史成功！";
const char kDeleteFailed[] = "删除配镜历史失败！";
const char kNoFitting[] = "该配镜记录不存在！";
// Default of BILLSETTING/PJSETTING_PRINT.

struct Range {
  const char* caption;
  // Both ends are allowed: an axis of 180 passes and 180.5 is refused.
  double low, high;
  const char* text;  // how the message states the range
};
// Physical limits of the values an optician types.
const Range kRanges[] = {
    {"球镜", -30, 30, "-30到+30"},   {"柱镜", -10, 10, "-10到+10"},
    {"轴向", 0, 180, "0到180"},      {"瞳距", 40, 80, "40到80"},
    {"配镜瞳距", 40, 80, "40到80"},
};

// A plain decimal number ("-1.25", "+2", ".5"); nothing else (no exponent, no "inf").
bool ParseNumber(const std::string& text, double& value) {
  // One pass over the text: an optional sign, then digits with at most one point. Any other
  // character refuses. "-1.25" passes with three digits; "1.2.3" fails at its second point; "+" or
  // "." alone fails because no digit was seen.
  size_t i = 0, digits = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      ++digits;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  // strtod runs only after the scan has accepted the whole text. isfinite refuses a digit string
  // long enough to overflow to infinity.
  value = std::strtod(text.c_str(), nullptr);
  return std::isfinite(value);
}

// Day handed to the glasses bill-code numbering, both when a new code is taken and when the
// counter is increased.
std::string Today() { return CUtil::GetCurDateTimeString(0); }

// GlassesInfo of a part: 名称 first, then the values in order.
std::string PartJson(const GlassesPart& p) {
  // 名称 is written first, then every caption with its value trimmed. A second prescription row with
  // 球镜 " -1.25" gives 名称 "配镜处方2" and 球镜 "-1.25".
  OrderedJson o;
  o.Text(kGlassRowName, p.rowName);
  for (const auto& [caption, value] : p.values) o.Text(caption, CUtil::Trim(value));
  return o.Str();
}

// The rows a fitting stores: its filled parts, then the wearing condition when filled.
std::vector<GlassesPart> StoredParts(const GlassesFitting& f) {
  // Dropping blank parts changes the indices, so checks run on fitting.parts instead. The wearing
  // row is added as type kGlassCurrent named kGlassWearing, which is exactly the pair AddRow looks
  // for on reading.
  std::vector<GlassesPart> parts;
  for (const GlassesPart& p : f.parts)
    if (!p.Empty()) parts.push_back(p);
  if (WearItemsFilled(f.wearing))
    parts.push_back({kGlassCurrent, kGlassWearing, {{kGlassWearing, WearItemsJson(f.wearing)}}});
  return parts;
}

// The first value out of its range; false with out's refusal set.
bool CheckParts(const GlassesFitting& f, GlassesSaveResult& out) {
  // Blank parts are checked too; their blank values always pass. out.part indexes fitting.parts,
  // not the stored rows.
  for (size_t i = 0; i < f.parts.size(); ++i) {
    for (const auto& [caption, value] : f.parts[i].values) {
      if (CheckGlassesValue(caption, value, out.msg)) continue;
      out.part = static_cast<int>(i);
      out.caption = caption;
      return false;
    }
  }
  out.msg.clear();
  return true;
}

// The record's keys among the customer's fittings: the bill code by the FileKey, or the
// FileKey by the bill code. False when it is not (or no longer) one of them.
bool FindKeys(const std::string& custCode, std::string& fileKey, std::string& billCode) {
  // A FileKey wins when both keys are given, and the bill code is then overwritten by the lookup.
  // Each lookup is limited to this customer, so another customer's key yields "". A FileKey that
  // is not found leaves billCode empty, and the save then treats the fitting as new.
  if (!fileKey.empty()) {
    billCode = ReadText(
        "select BillCode from T_GlassesHistory where FileKey=? And CompanyCode=? limit 1",
        {fileKey, custCode});
  } else if (!billCode.empty()) {
    fileKey = ReadText(
        "select FileKey from T_GlassesHistory where BillCode=? And CompanyCode=? limit 1",
        {billCode, custCode});
  }
  return !fileKey.empty() && !billCode.empty();
}

// Text18 of the bill's extension row; a bill without one gets one in the base currency.
void LinkSaleBill(const std::string& saleCode, const std::string& glassesCode) {
  // Update first; only when no extension row was updated is a new one inserted, in the base
  // currency.
  if (Db().ExecDML("update T_BillExtend set Text18=? where BillID=?", {glassesCode, saleCode}) > 0)
    return;
  Db().ExecDML(
      "insert into T_BillExtend(BillID,CreateDate,CurID,CurName,ExRate,Text18) "
      "values(?,?,?,?,?,?)",
      {saleCode, CUtil::GetCurDateTimeString(1), std::string(CVekDataCommon::kBaseCurID),
       std::string(CVekDataCommon::kBaseCurName), CUtil::ToDouble(CVekDataCommon::kBaseExRate),
       glassesCode});
}

// The rows of the fitting, written in the open transaction.
void WriteRows(const GlassesFitting& f, const std::vector<GlassesPart>& parts,
               const std::string& fileKey, const std::string& billCode,
               const std::string& createDate) {
  // "now" becomes UpdateDate for every row. It is also CreateDate unless the caller passed the
  // earlier creation time of an existing fitting.
  const std::string now = CUtil::GetCurDateTimeString(1);
  const std::string date = CUtil::Trim(f.date).empty() ? kNoDate : CUtil::Trim(f.date);
  for (const GlassesPart& p : parts) {
    Db().ExecDML(
        "insert into T_GlassesHistory(FileKey,BillCode,CompanyCode,CompanyName,GlassesDate,"
        "GlassesModel,GlassesInfoType,GlassesInfo,Remark,CreateDate,UpdateDate) "
        "values(?,?,?,?,?,?,?,?,?,?,?)",
        {fileKey, billCode, f.custCode, f.custName, date, CUtil::Trim(f.model), p.type,
         PartJson(p), CUtil::Trim(f.remark), createDate.empty() ? now : createDate, now});
  }
}

void OweFiles(const std::string& fileKey, bool deleted) {
  // The mobile file is always owed, with "1" for a deletion. Server change files are owed only
  // when WritesChangeFiles is true, of the kind matching deleted.
  VekSync::Owe("MakeMobCustGlass", {fileKey, deleted ? "1" : "0"});
  if (VekSync::WritesChangeFiles())
    VekSync::Owe(deleted ? "MakeDelCustGlass" : "MakeCustGlass", {fileKey});
}

// A member's text; "" for a missing member or one that is not text.
std::string Member(const Json::Value& doc, const std::string& name) {
  // On a const value, jsoncpp's operator[] gives a null value for a missing member, so this yields
  // "".
  const Json::Value& m = doc[name];
  return m.isString() ? m.asString() : std::string();
}

// A fitting's rows read into it.
void AddRow(GlassesFitting& f, int type, const std::string& info) {
  Json::Value doc;
  // Text that fails to parse, or is not an object, reads as an empty object, so the row still
  // gives a part with blank values.
  if (!CJsonHelper::ParseJsonData(info, doc) || !doc.isObject()) doc = Json::objectValue;
  const std::string rowName = Member(doc, kGlassRowName);
  // The wearing row replaces f.wearing instead of becoming a part.
  if (type == kGlassCurrent && rowName == kGlassWearing) {
    f.wearing = WearItemsFromJson(Member(doc, kGlassWearing));
    return;
  }
  GlassesPart p{type, rowName, {}};
  const GlassesSectionDef* s = FindGlassesSection(type);
  std::vector<std::string> order;
  // Each frame caption is stored twice, as the item and its value: "材料" and "材料值".
  if (s && type == kGlassFrame) {
    for (const std::string& c : s->captions) {
      order.push_back(c);
      order.push_back(c + "值");
    }
  } else if (s) {
    order = s->captions;
  }
  // Known captions come first in section order, blank when absent. Extra members follow, so values
  // unknown to the section survive a read and a later save. {"名称":"视力检查2","球镜":"-2"} of type 2
  // gives nine values, with 球镜 "-2" and the rest "".
  for (const std::string& c : order) p.values.emplace_back(c, Member(doc, c));
  for (const std::string& name : doc.getMemberNames()) {
    if (name == kGlassRowName || std::find(order.begin(), order.end(), name) != order.end())
      continue;
    p.values.emplace_back(name, Member(doc, name));
  }
  f.parts.push_back(std::move(p));
}

// Fittings of the customer from a query ordered by code; rows of one code form one fitting.
std::vector<GlassesFitting> ReadFittings(const std::string& where, const DbParams& params) {
  // The ordering keeps rows of one bill code adjacent. A new fitting starts whenever the code
  // changes, and its header fields come from that first row. On any error the partial list is
  // dropped, and both callers log under the same name.
  std::vector<GlassesFitting> out;
  try {
    CDbQuery q = Db().ExecQuery(
        "select FileKey,BillCode,CompanyCode,CompanyName,GlassesDate,GlassesModel,Remark,"
        "CreateDate,GlassesInfoType,GlassesInfo from T_GlassesHistory where " +
            where + " order by GlassesDate desc, BillCode desc, GlassesInfoType asc, ID asc",
        params);
    for (; !q.eof(); q.nextRow()) {
      const std::string code = q.getStringField(1);
      if (out.empty() || out.back().billCode != code) {
        GlassesFitting f;
        f.fileKey = q.getStringField(0);
        f.billCode = code;
        f.custCode = q.getStringField(2);
        f.custName = q.getStringField(3);
        f.date = q.getStringField(4);
        f.model = q.getStringField(5);
        f.remark = q.getStringField(6);
        f.createDate = q.getStringField(7);
        // Defaults come first, so a fitting without a wearing row still has the panel's items.
        f.wearing = DefaultWearItems();
        out.push_back(std::move(f));
      }
      AddRow(out.back(), q.getIntField(8), q.getStringField(9));
    }
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::ReadGlassesHistory", e);
    out.clear();
  }
  return out;
}

}  // namespace

const std::vector<GlassesSectionDef>& GlassesSections() {
  // Built once on first call. FindGlassesSection returns pointers into this vector, which stay
  // valid for the program's life.
  static const std::vector<GlassesSectionDef> sections = {
      {kGlassCurrent,
       "原镜参数",
       {"原镜参数", "原镜参数2", "原镜参数3"},
       {"球镜", "柱镜", "轴向", "矫正视力", "光心距", "棱镜", "基底"}},
      {kGlassExam,
       "视力检查",
       {"视力检查", "视力检查2"},
       {"裸眼视力", "球镜", "柱镜", "轴向", "矫正视力", "瞳距", "棱镜", "基底", "主视眼"}},
      {kGlassPrescription,
       "配镜处方",
       {"配镜处方", "配镜处方2"},
       {"裸眼视力", "球镜", "柱镜", "轴向", "矫正视力", "ADD", "主视眼", "配镜瞳距", "配镜瞳高",
        "棱镜", "基底", "角膜直径", "角膜基弧", "视光师"}},
      {kGlassFrame,
       "镜架镜片",
       {"镜架镜片"},
       {"种类", "材料", "框型", "框高", "鼻轴", "中心距", "弓曲", "镜腿长", "渐进"}},
  };
  return sections;
}

const GlassesSectionDef* FindGlassesSection(int type) {
  for (const GlassesSectionDef& s : GlassesSections())
    if (s.type == type) return &s;
  return nullptr;
}

std::string GlassesRowLabel(int type, const std::string& rowName) {
  // Any prescription row other than "配镜处方2", including an unknown name, is labelled 远用.
  if (type != kGlassPrescription) return rowName;
  return rowName == "配镜处方2" ? "近用" : "远用";
}

std::string GlassesPart::Value(const std::string& caption) const {
  // First match wins; an absent caption and a blank value both give "".
  for (const auto& [c, v] : values)
    if (c == caption) return v;
  return "";
}

bool GlassesPart::Empty() const {
  // True also for a part with no values; whitespace-only values count as blank.
  return std::all_of(values.begin(), values.end(),
                     [](const auto& cv) { return CUtil::Trim(cv.second).empty(); });
}

std::vector<GlassesWearItem> DefaultWearItems() {
  return {{"初戴", "checkbox", "0"},        {"戴镜(年)", "edit", ""},
          {"是否常戴", "checkbox", "0"},    {"常戴框架", "checkbox", "0"},
          {"常戴隐形", "checkbox", "0"},    {"最近验光配镜", "datetime", ""},
          {"框架眼镜镜片模糊", "checkbox", "0"}, {"镜框变形", "checkbox", "0"},
          {"镜眼距", "edit", ""},           {"镜面弯", "edit", ""},
          {"前倾角", "edit", ""}};
}

std::string WearItemsJson(const std::vector<GlassesWearItem>& items) {
  std::string out = "[";
  for (const GlassesWearItem& i : items) {
    // A length above 1 means an item already follows the "[", so a comma is needed. Only values
    // are trimmed.
    if (out.size() > 1) out += ",";
    out += OrderedJson()
               .Text("Caption", i.caption)
               .Text("DataType", i.dataType)
               .Text("Value", CUtil::Trim(i.value))
               .Str();
  }
  return out + "]";
}

std::vector<GlassesWearItem> WearItemsFromJson(const std::string& json) {
  // Starting from the defaults, captions missing from the text keep their default values. A known
  // caption takes only its value and keeps the default data type. Text that fails to parse gives
  // the defaults.
  std::vector<GlassesWearItem> items = DefaultWearItems();
  Json::Value list;
  if (!CJsonHelper::ParseJsonData(json, list) || !list.isArray()) return items;
  for (const Json::Value& e : list) {
    if (!e.isObject()) continue;
    const std::string caption = Member(e, "Caption");
    const std::string value = Member(e, "Value");
    auto it = std::find_if(items.begin(), items.end(),
                           [&](const GlassesWearItem& i) { return i.caption == caption; });
    // A repeated caption matches the item already present, so the later value wins.
    if (it != items.end())
      it->value = value;
    else if (!caption.empty())
      items.push_back({caption, Member(e, "DataType").empty() ? "edit" : Member(e, "DataType"),
                       value});
  }
  return items;
}

bool WearItemsFilled(const std::vector<GlassesWearItem>& items) {
  return std::any_of(items.begin(), items.end(), [](const GlassesWearItem& i) {
    const std::string v = CUtil::Trim(i.value);
    // A check box counts only when it is "1". A datetime never counts, so a panel with only its
    // date filled stores no wearing row.
    if (i.dataType == "checkbox") return v == "1";
    return i.dataType != "datetime" && !v.empty();
  });
}

bool CheckGlassesValue(const std::string& caption, const std::string& value, std::string& msg) {
  const std::string text = CUtil::Trim(value);
  if (text.empty()) return true;
  // The first range whose caption matches decides. A caption with no range accepts any text,
  // numeric or not; "轴向" with "abc" is refused as not a number.
  for (const Range& r : kRanges) {
    if (caption != r.caption) continue;
    double v = 0;
    if (!ParseNumber(text, v)) {
      msg = caption + "[" + text + "]不是有效的数值！";
      return false;
    }
    if (v < r.low || v > r.high) {
      msg = caption + "[" + text + "]超出范围，应在" + r.text + "之间！";
      return false;
    }
    return true;
  }
  return true;
}

bool SaveGlassesFitting(const GlassesFitting& fitting, GlassesSaveResult& out) {
  // Resetting out keeps fields from an earlier call from surviving a refusal.
  out = GlassesSaveResult();
  if (fitting.custCode.empty()) {
    out.msg = "请先保存客户资料！";
    return false;
  }
  // All refusals up to here happen before the transaction, so they touch nothing.
  if (!CheckParts(fitting, out)) return false;
  const std::vector<GlassesPart> parts = StoredParts(fitting);
  if (parts.empty()) {
    out.msg = "请输入配镜数据！";
    return false;
  }
  std::string fileKey = fitting.fileKey, billCode = fitting.billCode;
  GlassesFitting f = fitting;
  const bool ok = RunUserAction("CCustomerBLL::SaveGlassesFitting", kSaveFailed, out.msg, [&] {
    // The rows carry the customer's name as it stands.
    f.custName = ReadText("select CustName from T_Customer where CustCode=? And IsDelete<>1",
                          {fitting.custCode});
    if (f.custName.empty()) throw UserRefusal("请先保存客户资料！");
    CDBAdapter& db = Db();
    // FindKeys changes the local fileKey and billCode, which are reported only after the action
    // succeeds.
    const bool isNew = !FindKeys(fitting.custCode, fileKey, billCode);
    std::string createDate;
    if (isNew) {
      fileKey = CUtil::GetMiliSecondTime();
      billCode = CVekDataCommon::GetNewBillCode(db, vek::kCodeGlasses, Today());
      // Throwing makes RunUserAction fail the save with kSaveFailed.
      if (billCode.empty()) throw std::runtime_error("no fitting code");
    } else {
      // The earliest CreateDate must be read before the rows are deleted, so the rewritten rows
      // keep it.
      createDate = ReadText("select min(CreateDate) from T_GlassesHistory where BillCode=?",
                            {billCode});
      db.ExecDML("Delete From T_GlassesHistory where BillCode=? And CompanyCode=?",
                 {billCode, fitting.custCode});
    }
    WriteRows(f, parts, fileKey, billCode, createDate);
    // The customer's latest sale is matched by customer name, not by code.
    const std::string sale = ReadText(
        "select BillCode from T_Sale where CompanyName=? order by SaleID DESC limit 1",
        {f.custName});
    if (!sale.empty()) LinkSaleBill(sale, billCode);
    // The counter is advanced only after a new fitting's rows are written.
    if (isNew) CVekDataCommon::IncreaseBillCode(db, vek::kCodeGlasses, Today());
    OweFiles(fileKey, false);
    return true;
  });
  if (!ok) return false;
  out.msg = kSaved;
  out.fileKey = fileKey;
  out.billCode = billCode;
  return true;
}

bool DeleteGlassesFitting(const std::string& custCode, const std::string& fileKey,
                          std::string& msg) {
  const bool ok = RunUserAction("CCustomerBLL::DeleteGlassesFitting", kDeleteFailed, msg, [&] {
    std::string key = fileKey, billCode;
    // With billCode empty, FindKeys looks up by FileKey; an empty FileKey finds nothing and is
    // refused.
    if (custCode.empty() || !FindKeys(custCode, key, billCode)) throw UserRefusal(kNoFitting);
    Db().ExecDML("Delete From T_GlassesHistory where BillCode=? And CompanyCode=?",
                 {billCode, custCode});
    // Every extension row carrying this code is cleared, not only the latest sale's.
    Db().ExecDML("update T_BillExtend set Text18='' where Text18=?", {billCode});
    OweFiles(key, true);
    return true;
  });
  // On failure, msg keeps what RunUserAction set.
  if (ok) msg = kDeleted;
  return ok;
}

std::vector<std::string> GetGlassesCodes(const std::string& custCode) {
  std::vector<std::string> codes;
  try {
    // Grouping yields one code per fitting; sorting by the max date and creation time puts the
    // newest first.
    CDbQuery q = Db().ExecQuery(
        "select BillCode from T_GlassesHistory where CompanyCode=? group by BillCode "
        "order by max(GlassesDate) desc, max(CreateDate) desc, BillCode desc",
        {custCode});
    for (; !q.eof(); q.nextRow()) codes.push_back(q.getStringField(0));
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetGlassesCodes", e);
    codes.clear();
  }
  return codes;
}

bool ReadGlassesFitting(const std::string& custCode, const std::string& billCode,
                        GlassesFitting& out) {
  // Both filters together give at most the rows of one fitting.
  std::vector<GlassesFitting> found =
      ReadFittings("CompanyCode=? And BillCode=?", {custCode, billCode});
  if (found.empty()) return false;
  out = std::move(found.front());
  return true;
}

std::vector<GlassesFitting> ReadGlassesHistory(const std::string& custCode) {
  return ReadFittings("CompanyCode=?", {custCode});
}

std::string GlassesSummary(const GlassesFitting& f) {
  std::string text;
  auto add = [&text](const std::string& piece) {
    if (piece.empty()) return;
    // Empty pieces are skipped; the rest are joined by two spaces.
    text += (text.empty() ? "" : "  ") + piece;
  };
  // Prescription rows always come before frame rows, whatever their order in parts.
  for (const GlassesPart& p : f.parts) {
    if (p.type != kGlassPrescription) continue;
    add(GlassesRowLabel(p.type, p.rowName) + " " + p.Value("球镜") + "(球)/" + p.Value("柱镜") +
        "(柱)*" + p.Value("轴向") + "(轴位) ADD:" + p.Value("ADD") +
        " PD:" + p.Value("配镜瞳距"));
  }
  for (const GlassesPart& p : f.parts) {
    if (p.type != kGlassFrame) continue;
    add(p.Value("种类"));
    for (const char* item : {"材料", "渐进", "镜腿长"}) {
      // Item and value are joined by a space and trimmed. 材料 "树脂" with a blank 材料值 gives "材料:树脂";
      // both blank gives nothing.
      const std::string v = CUtil::Trim(p.Value(item) + " " + p.Value(std::string(item) + "值"));
      if (!v.empty()) add(std::string(item) + ":" + v);
    }
  }
  return text;
}

}  // namespace CCustomerBLL
