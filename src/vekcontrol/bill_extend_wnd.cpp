/*
 * Builds the extension-field panel from a JSON document. SetJsonVal parses and stores the
 * document, then Build turns each element of the Text, Date, Fee and User arrays into a Field,
 * adding a labelled input on its group's tab page only when IsShow is "1". Each Field remembers
 * its group and array index, so Collect can write values back into a copy of the stored document
 * at the same positions, leaving every other member as received. User and account lists must be
 * set before SetJsonVal, because Build copies them into the combo boxes when it creates them.
 */
#include "vekcontrol/bill_extend_wnd.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstdlib>

#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_edits.h"

namespace {
// Array names and tab captions share the index that Field::group stores: 1 is dates, 2 fees, 3
// users.
const char* kGroups[] = {"Text", "Date", "Fee", "User"};
const char* kPageCaptions[] = {"文本信息", "日期信息", "费用信息", "人员信息"};

// A missing or null member gives an empty string; a non-string value comes back in JSON text form
// rather than being refused.
std::string Member(const Json::Value& e, const char* key) {
  const Json::Value& v = e[key];
  if (v.isNull()) return "";
  return v.isString() ? v.asString() : v.toStyledString();
}
}  // namespace

// One document element. A shown field reads and writes its widget, a hidden one only hiddenValue
// and hiddenAccount.
struct CBillExtendWnd::Field {
  int group = 0;
  int index = 0;  // element index within its group
  std::string key;
  std::string dataType;
  QLineEdit* edit = nullptr;
  QDateEdit* date = nullptr;
  QComboBox* choice = nullptr;   // user fields
  QComboBox* account = nullptr;  // fee fields
  std::string hiddenValue;       // for elements not shown
  std::string hiddenAccount;
  bool shown = false;

  // Fee and text fields are read through edit; a shown field with none of the three widgets falls
  // back to hiddenValue.
  std::string Value() const {
    if (!shown) return hiddenValue;
    if (edit) return FromQ(edit->text());
    if (date) return FromQ(date->date().toString("yyyy-MM-dd"));
    if (choice) return FromQ(choice->currentText());
    return hiddenValue;
  }
  // hiddenValue is updated even for shown fields. Dates use the first 10 characters, so
  // "2024-03-05 10:15:00" sets 5 March 2024; text that is not a yyyy-MM-dd date leaves the picker
  // as it was.
  void SetValue(const std::string& v) {
    hiddenValue = v;
    if (!shown) return;
    if (edit) edit->setText(ToQ(v));
    if (date) {
      QDate d = QDate::fromString(ToQ(v).left(10), "yyyy-MM-dd");
      if (d.isValid()) date->setDate(d);
    }
    if (choice) choice->setCurrentText(ToQ(v));
  }
  std::string Account() const { return account && shown ? FromQ(account->currentText()) : hiddenAccount; }
};

CBillExtendWnd::CBillExtendWnd(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pages_ = new QTabWidget(this);
  layout->addWidget(pages_);
}

// Widgets belong to the tab pages; only the Field records are owned here.
CBillExtendWnd::~CBillExtendWnd() {
  for (Field* f : fields_) delete f;
}

// Reparents and shows the panel; billType is only stored for BillType().
bool CBillExtendWnd::Create(QWidget* parent, const std::string& billType, int id) {
  billType_ = billType;
  setParent(parent);
  if (id) setObjectName(QString::number(id));
  show();
  return true;
}

void CBillExtendWnd::SetUserList(const std::vector<std::string>& users) { users_ = users; }
void CBillExtendWnd::SetAccountList(const std::vector<std::string>& accounts) { accounts_ = accounts; }

bool CBillExtendWnd::SetJsonVal(const std::string& document) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value doc;
  std::string errors;
  // A parse error and a non-object root both give an empty object, so Build clears the panel and
  // the call returns false.
  bool ok = reader->parse(document.data(), document.data() + document.size(), &doc, &errors) &&
            doc.isObject();
  doc_ = ok ? doc : Json::Value(Json::objectValue);
  Build();
  return ok;
}

void CBillExtendWnd::Build() {
  // removeTab does not delete the page, so each page is deleted here, taking its inputs with it,
  // before the Field records pointing to them are freed.
  while (pages_->count() > 0) {
    QWidget* w = pages_->widget(0);
    pages_->removeTab(0);
    delete w;
  }
  for (Field* f : fields_) delete f;
  fields_.clear();
  for (int g = 0; g < 4; ++g) {
    const Json::Value& arr = doc_[kGroups[g]];
    if (!arr.isArray()) continue;
    QWidget* page = nullptr;
    QFormLayout* form = nullptr;
    for (Json::ArrayIndex i = 0; i < arr.size(); ++i) {
      const Json::Value& e = arr[i];
      auto* f = new Field;
      f->group = g;
      f->index = static_cast<int>(i);
      f->key = Member(e, "FieldKey");
      f->dataType = Member(e, "DataType");
      f->hiddenValue = Member(e, "Value");
      f->hiddenAccount = Member(e, "AccoutName");
      // Any IsShow other than the text "1" hides the element, including a missing member.
      f->shown = Member(e, "IsShow") == "1";
      fields_.push_back(f);
      // Hidden elements still get a Field, so their value and account take part in lookups, the
      // fee sum and GetExtendValue.
      if (!f->shown) continue;
      // A page is made only for a group with at least one shown element.
      if (!page) {
        page = new QWidget;
        form = new QFormLayout(page);
        pages_->addTab(page, QString::fromUtf8(kPageCaptions[g]));
      }
      QWidget* input = nullptr;
      if (g == 1) {
        f->date = new QDateEdit(page);
        f->date->setCalendarPopup(true);
        f->date->setDisplayFormat("yyyy-MM-dd");
        input = f->date;
      } else if (g == 3) {
        f->choice = new QComboBox(page);
        f->choice->setEditable(true);
        for (const auto& u : users_) f->choice->addItem(ToQ(u));
        input = f->choice;
      } else if (f->dataType == "小数") {
        auto* number = new CVekNumberEdit(page);
        int dot = std::atoi(Member(e, "DecimalDot").c_str());
        number->SetDecimals(dot > 0 ? dot : 2);
        f->edit = number;
        input = number;
      } else {
        f->edit = new QLineEdit(page);
        input = f->edit;
      }
      // Fee inputs share one row with an editable account combo, which starts at the element's
      // AccoutName.
      if (g == 2) {
        auto* row = new QWidget(page);
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(0, 0, 0, 0);
        input->setParent(row);
        rl->addWidget(input, 1);
        f->account = new QComboBox(row);
        f->account->setEditable(true);
        for (const auto& a : accounts_) f->account->addItem(ToQ(a));
        f->account->setCurrentText(ToQ(f->hiddenAccount));
        rl->addWidget(f->account, 1);
        input = row;
      }
      // Pushes the document's value into the new widget.
      f->SetValue(f->hiddenValue);
      form->addRow(ToQ(Member(e, "Caption")), input);
    }
  }
}

// Linear search; with duplicate keys, the first element in group order wins.
CBillExtendWnd::Field* CBillExtendWnd::Find(const std::string& fieldKey) const {
  for (Field* f : fields_) {
    if (f->key == fieldKey) return f;
  }
  return nullptr;
}

// Writes by stored group and index, so doc must hold the same arrays Build read.
void CBillExtendWnd::Collect(Json::Value& doc) const {
  for (const Field* f : fields_) {
    Json::Value& e = doc[kGroups[f->group]][f->index];
    e["Value"] = f->Value();
    if (f->group == 2) e["AccoutName"] = f->Account();
  }
}

std::string CBillExtendWnd::GetExtendValue() const {
  Json::Value doc = doc_;
  Collect(doc);
  Json::StreamWriterBuilder w;
  w["indentation"] = "";
  w["emitUTF8"] = true;
  return Json::writeString(w, doc);
}

std::string CBillExtendWnd::GetItemValue(const std::string& fieldKey) const {
  Field* f = Find(fieldKey);
  return f ? f->Value() : std::string();
}

bool CBillExtendWnd::SetItemValue(const std::string& fieldKey, const std::string& value) {
  Field* f = Find(fieldKey);
  if (!f) return false;
  f->SetValue(value);
  return true;
}

std::string CBillExtendWnd::GetItemAccount(const std::string& fieldKey) const {
  Field* f = Find(fieldKey);
  return f ? f->Account() : std::string();
}

bool CBillExtendWnd::SetItemAccount(const std::string& fieldKey, const std::string& account) {
  Field* f = Find(fieldKey);
  // Only fee fields have accounts; other groups return false.
  if (!f || f->group != 2) return false;
  f->hiddenAccount = account;
  if (f->account) f->account->setCurrentText(ToQ(account));
  return true;
}

// Hidden fee fields count through hiddenValue, and text strtod cannot read adds 0; e.g. 10.50 and
// 2 sum to 12.5.
double CBillExtendWnd::GetFeeSum() const {
  double sum = 0;
  for (const Field* f : fields_) {
    if (f->group == 2 && f->dataType == "小数") sum += std::strtod(f->Value().c_str(), nullptr);
  }
  return sum;
}

// Disables whole pages, so every input on them is locked, account combos included.
void CBillExtendWnd::SetReadOnly(bool readOnly) {
  for (int i = 0; i < pages_->count(); ++i) pages_->widget(i)->setEnabled(!readOnly);
}
