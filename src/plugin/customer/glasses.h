// Eyeglass fittings of the optical edition (T_GlassesHistory): one record per fitting, keyed by
// a millisecond FileKey and a bill code of kind kCodeGlasses ("PJLS"), stored as one row per
// filled section row. A row's GlassesInfo is a JSON object of caption-value texts; its member
// "名称" names the section row it came from ("配镜处方2"), so a fitting reads back into the
// rows it was typed in even when an earlier row was left empty.
//
// Sections (GlassesInfoType): 1 the current glasses, with the wearing condition as a row of its
// own (名称 "戴镜情况", the panel's JSON list as the text of member "戴镜情况"); 2 the
// examination; 3 the fitted prescription (printed on sale bills); 4 the frame and lens.
//
// Refusals name the value: a sphere outside ±30, a cylinder outside ±10, an axis outside
// 0-180 and a pupil distance outside 40-80 (or any of them not a number) are refused wherever
// they appear.
//
// SaveGlassesFitting and DeleteGlassesFitting are the business calls of the prescription tab:
// each owns its transaction and owes the fitting's mobile file and, unless a synchronisation
// update is being applied, its server change files. Reads give nothing when a statement
// failed (logged). User-interface thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "docs/glasses_print.h"

namespace CCustomerBLL {

enum GlassesSection {
  kGlassCurrent = 1,       // "原镜参数" and the wearing condition
  kGlassExam = 2,          // "视力检查"
  kGlassPrescription = kGlassPrescriptionSection,  // "配镜处方"
  kGlassFrame = 4,         // frame and lens
};

// Member of GlassesInfo naming the section row.
inline constexpr const char* kGlassRowName = "名称";
// The wearing-condition row of section 1 and its member.
inline constexpr const char* kGlassWearing = "戴镜情况";

struct GlassesSectionDef {
  int type = 0;
  std::string title;
  std::vector<std::string> rows;      // the section rows' names, in the window's order
  std::vector<std::string> captions;  // the grid's columns, JSON member names
};
// The four sections in order. The frame-and-lens section's captions are its items; each item
// is stored as the item ("材料") and its value ("材料值").
const std::vector<GlassesSectionDef>& GlassesSections();
const GlassesSectionDef* FindGlassesSection(int type);
// The history's label of a prescription row: "远用" for the first, "近用" for the second.
std::string GlassesRowLabel(int type, const std::string& rowName);

// One filled section row: its members in the window's order (名称 not among them).
struct GlassesPart {
  int type = 0;
  std::string rowName;
  std::vector<std::pair<std::string, std::string>> values;
  std::string Value(const std::string& caption) const;
  bool Empty() const;  // every value blank
};

// One element of the wearing-condition panel.
struct GlassesWearItem {
  std::string caption;
  std::string dataType;  // "checkbox", "edit" or "datetime"
  std::string value;     // "1"/"0" for a check box
};
// The panel's elements with empty values, in the window's order.
std::vector<GlassesWearItem> DefaultWearItems();
// The panel as a JSON list text, and back (unknown captions kept, missing ones default).
std::string WearItemsJson(const std::vector<GlassesWearItem>& items);
std::vector<GlassesWearItem> WearItemsFromJson(const std::string& json);
// True when a check box is ticked or an edit holds text (a date alone is no data).
bool WearItemsFilled(const std::vector<GlassesWearItem>& items);

struct GlassesFitting {
  std::string fileKey;   // "" for a new fitting
  std::string billCode;  // "" for a new fitting
  std::string custCode, custName;
  std::string date;  // "yyyy-MM-dd"; "" is stored as "1900-01-01"
  std::string model;
  std::string remark;
  std::vector<GlassesPart> parts;  // rows left blank are not stored
  std::vector<GlassesWearItem> wearing;
  std::string createDate;  // as read back
};

// Checks one typed value against the physical range of its caption. True for a caption
// without a range and for a blank value; false with msg naming the value otherwise, e.g.
// "球镜[-35]超出范围，应在-30到+30之间！".
bool CheckGlassesValue(const std::string& caption, const std::string& value, std::string& msg);

struct GlassesSaveResult {
  std::string msg;
  // The value a refusal names: the part's index in GlassesFitting::parts and its caption
  // (-1 when the refusal names none).
  int part = -1;
  std::string caption;
  // The fitting as saved.
  std::string fileKey, billCode;
};

// Saves the fitting in one transaction: refuses "请先保存客户资料！" for a customer not saved,
// a value out of range, "请输入配镜数据！" when nothing is filled; finds the record's bill code
// by its FileKey (or the FileKey by its bill code) among the customer's fittings, or gives a
// new record a FileKey and a bill code; replaces all its rows (keeping its creation time);
// writes the fitting's code into extension column Text18 of the customer's latest sale bill;
// owes the files. "保存配镜历史成功！" or "保存配镜历史失败！" in msg.
bool SaveGlassesFitting(const GlassesFitting& fitting, GlassesSaveResult& out);

// Deletes the customer's fitting of that FileKey in one transaction, unlinks it from the sale
// bill that carries its code and owes the deletion files. "删除配镜历史成功！", or the
// refusal "该配镜记录不存在！", or "删除配镜历史失败！" in msg.
bool DeleteGlassesFitting(const std::string& custCode, const std::string& fileKey,
                          std::string& msg);

// The customer's fitting codes, newest first (fitting date, then creation time, then code).
std::vector<std::string> GetGlassesCodes(const std::string& custCode);
// One fitting of the customer by its code; false when there is none.
bool ReadGlassesFitting(const std::string& custCode, const std::string& billCode,
                        GlassesFitting& out);
// Every fitting of the customer, newest first.
std::vector<GlassesFitting> ReadGlassesHistory(const std::string& custCode);
// A fitting in one line for the history list: the prescription rows ("远用 -1.25(球)/...")
// and the frame and lens ("框架 材料:树脂 渐进:否").
std::string GlassesSummary(const GlassesFitting& fitting);

// The printed prescription (GetPJSettingByCode, GetSaleGlassesCode): docs/glasses_print.h.

}  // namespace CCustomerBLL
