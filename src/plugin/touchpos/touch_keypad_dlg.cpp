/*
 * An on-screen keypad dialog. Every key button and every accepted typed key goes through Press,
 * which rebuilds the text in the read-only value field. Accepting, through 确定 or Enter, reaches
 * done, which runs the caller's check through Confirm and keeps the dialog open on a refusal. Run
 * clears confirmed_, shows the dialog modally and hands back the text only after it has passed the
 * check. fresh_ makes the first key replace the initial value.
 */
#include "touchpos/touch_keypad_dlg.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "frame/cust_base_dlg.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"

namespace {
constexpr int kKey = 64;  // a key, square, in pixels
}

CTouchKeypadDlg::CTouchKeypadDlg(QWidget* owner, const std::string& title,
                                 const std::string& initial, Kind kind)
    : QDialog(owner), kind_(kind) {
  setWindowTitle(ToQ(title));
  auto* layout = new QVBoxLayout(this);
  prompt_ = new QLabel(ToQ(title), this);
  prompt_->setStyleSheet("font-size:18px;");
  value_ = new QLineEdit(ToQ(initial), this);
  value_->setReadOnly(true);
  value_->setAlignment(Qt::AlignRight);
  value_->setMinimumHeight(kKey);
  value_->setStyleSheet("QLineEdit{font-size:32px;font-weight:bold;}");
  layout->addWidget(prompt_);
  layout->addWidget(value_);
  auto* keys = new QGridLayout;
  // Each button passes its own label to Press, so the label is also the key code Press compares
  // against; NoFocus keeps focus off the keys, so typed keys and Enter reach keyPressEvent.
  auto add = [this, keys](const std::string& key, int row, int col, int span = 1) {
    auto* b = new QPushButton(ToQ(key), this);
    b->setObjectName(ToQ("key_" + key));
    b->setMinimumSize(kKey * span, kKey);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet("QPushButton{font-size:24px;}");
    connect(b, &QPushButton::clicked, this, [this, key] { Press(key); });
    keys->addWidget(b, row, col, 1, span);
  };
  const char* digits[] = {"7", "8", "9", "4", "5", "6", "1", "2", "3"};
  // i / 3 and i % 3 lay the digits out as a 3×3 block; for example, i = 4 puts "5" at row 1,
  // column 1.
  for (int i = 0; i < 9; ++i) add(digits[i], i / 3, i % 3);
  add("0", 3, 0);
  if (kind == Kind::kNumber) {
    add(".", 3, 1);
    add("00", 3, 2);
  } else {
    add("00", 3, 1, 2);  // whole numbers and table numbers have no decimal point
  }
  add("←", 0, 3);
  add("C", 1, 3);
  if (kind == Kind::kTableNo)
    for (int i = 0; i < 8; ++i) add(std::string(1, static_cast<char>('A' + i)), 4 + i / 4, i % 4);
  layout->addLayout(keys);
  auto* row = new QHBoxLayout;
  auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
  auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
  for (QPushButton* b : {ok, cancel}) {
    b->setMinimumHeight(kKey);
    b->setStyleSheet("QPushButton{font-size:22px;}");
    b->setAutoDefault(false);
    row->addWidget(b);
  }
  ok->setObjectName("keypadOk");
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  layout->addLayout(row);
}

void CTouchKeypadDlg::Press(const std::string& key) {
  // Starting from "" on the first key makes it replace the initial value: with initial "3",
  // pressing "5" shows "5", not "35".
  std::string v = fresh_ ? std::string() : Text();
  if (key == "←") v = fresh_ ? Text() : v;  // back on a fresh value edits it
  fresh_ = false;
  if (key == "C") {
    v.clear();
  } else if (key == "←") {
    if (!v.empty()) v.pop_back();
  } else if (key == ".") {
    // A second point is ignored and a point typed first becomes "0."; in the whole-number and
    // table kinds a point, which the physical keyboard can still send, does nothing.
    if (kind_ == Kind::kNumber && v.find('.') == std::string::npos) v += v.empty() ? "0." : ".";
  } else if (v.size() < 12) {
    v += key;
  }
  value_->setText(ToQ(v));
}

std::string CTouchKeypadDlg::Text() const { return FromQ(value_->text()); }

void CTouchKeypadDlg::SetText(const std::string& text) {
  value_->setText(ToQ(text));
  fresh_ = false;
}

bool CTouchKeypadDlg::Confirm() {
  // With no check set, every value passes; a non-empty reason is shown as a tip at the value
  // field.
  const std::string why = check ? check(Text()) : std::string();
  if (why.empty()) return true;
  CustWnd::Tip(why, value_);
  return false;
}

void CTouchKeypadDlg::done(int result) {
  // Only acceptance is checked, so reject closes at once; returning before QDialog::done keeps the
  // dialog open on a refused value.
  if (result == QDialog::Accepted && !confirmed_) {
    if (!Confirm()) return;
    confirmed_ = true;
  }
  QDialog::done(result);
}

bool CTouchKeypadDlg::Run(std::string& value) {
  confirmed_ = false;
  // Clearing confirmed_ here makes a value accepted in an earlier run face the check again.
  if (RunModalDialog(*this, "CTouchKeypadDlg") != QDialog::Accepted) return false;
  // Covers an acceptance that did not go through done's check, so the returned value has always
  // passed Confirm.
  if (!confirmed_ && !Confirm()) return false;
  value = Text();
  return true;
}

void CTouchKeypadDlg::keyPressEvent(QKeyEvent* e) {
  // Upper-casing lets a lower-case letter enter as its capital; for table numbers any letter A to
  // Z is accepted here, more than the A to H keys.
  const QString t = e->text().toUpper();
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    accept();
  } else if (e->key() == Qt::Key_Backspace) {
    Press("←");
  } else if (t.size() == 1 && (t[0].isDigit() || t == "." ||
                               (kind_ == Kind::kTableNo && t[0] >= 'A' && t[0] <= 'Z'))) {
    Press(FromQ(t));
  } else {
    QDialog::keyPressEvent(e);
  }
}
