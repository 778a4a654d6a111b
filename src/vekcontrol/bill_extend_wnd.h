// CBillExtendWnd: the panel of a bill's extension fields. It takes the field document
// (a JSON object with the arrays "Text", "Date", "Fee" and "User"; each element has
// "FieldKey", "DataType", "Caption", "DecimalDot", "IsFee", "Value", "AccoutName",
// "IsShow", all text), shows the elements whose "IsShow" is "1" on pages "文本信息",
// "日期信息", "费用信息" and "人员信息", and gives the document back with the values
// typed. Hidden elements keep their values. Fee fields have an account choice, user
// fields a choice of users.
#pragma once

#include <QWidget>

#include <json/json.h>

#include <string>
#include <vector>

class QTabWidget;

class CBillExtendWnd : public QWidget {
 public:
  explicit CBillExtendWnd(QWidget* parent = nullptr);
  ~CBillExtendWnd() override;
  bool Create(QWidget* parent, const std::string& billType, int id = 0);
  const std::string& BillType() const { return billType_; }
  void SetUserList(const std::vector<std::string>& users);
  void SetAccountList(const std::vector<std::string>& accounts);
  // Shows a document; false (panel emptied) for text that is no JSON object.
  bool SetJsonVal(const std::string& document);
  // The document with the values now shown.
  std::string GetExtendValue() const;
  // Value of the element with that FieldKey ("" when there is none).
  std::string GetItemValue(const std::string& fieldKey) const;
  bool SetItemValue(const std::string& fieldKey, const std::string& value);
  std::string GetItemAccount(const std::string& fieldKey) const;
  bool SetItemAccount(const std::string& fieldKey, const std::string& account);
  // Sum of the decimal ("小数") fee fields.
  double GetFeeSum() const;
  void SetReadOnly(bool readOnly);

 private:
  struct Field;
  void Build();
  void Collect(Json::Value& doc) const;
  Field* Find(const std::string& fieldKey) const;
  std::string billType_;
  Json::Value doc_;
  std::vector<std::string> users_;
  std::vector<std::string> accounts_;
  std::vector<Field*> fields_;
  QTabWidget* pages_;
};
