/*
 * Wraps Qt input widgets in the suite's control style: UTF-8 std::string text accessors, colours
 * given as packed integers, and callbacks such as onEnter, onClick and onChange in place of
 * signals. CVekNumberEdit keeps a regular-expression validator rebuilt from positive_ and
 * decimals_ whenever either changes. CVekDateTime keeps display format and text format in step
 * through showTime_.
 */
#include "vekcontrol/vek_edits.h"

#include <QRegularExpressionValidator>

#include <cmath>
#include <cstdlib>

#include "vekcontrol/qt_text.h"

namespace {
// Red sits in the low byte: 0x0000FF gives pure red and 0xFF0000 pure blue.
QColor ColorOf(unsigned rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

void Place(QWidget* w, QWidget* parent, int id) {
  w->setParent(parent);
  // setParent hides a widget, so show() restores it; a non-zero id becomes the object name as
  // decimal text.
  if (id) w->setObjectName(QString::number(id));
  w->show();
}

void SetPaletteColor(QWidget* w, QPalette::ColorRole role, unsigned rgb) {
  QPalette p = w->palette();
  p.setColor(role, ColorOf(rgb));
  w->setPalette(p);
}
}  // namespace

CVekEdit::CVekEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::returnPressed, this, [this] {
    if (onEnter) onEnter();
  });
}
bool CVekEdit::Create(QWidget* parent, int id) {
  Place(this, parent, id);
  return true;
}
std::string CVekEdit::GetWindowTextW() const { return FromQ(text()); }
void CVekEdit::SetWindowTextW(const std::string& t) { setText(ToQ(t)); }
void CVekEdit::SetTextColor(unsigned rgb) { SetPaletteColor(this, QPalette::Text, rgb); }
void CVekEdit::SetBkColor(unsigned rgb) { SetPaletteColor(this, QPalette::Base, rgb); }
void CVekEdit::SetTipText(const std::string& t) { setPlaceholderText(ToQ(t)); }

CVekNumberEdit::CVekNumberEdit(QWidget* parent) : CVekEdit(parent) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  UpdateValidator();
}
// strtod parses the leading number of the text and ignores the rest; empty text gives 0.
double CVekNumberEdit::GetDouble() const { return std::strtod(text().toUtf8().constData(), nullptr); }
// Truncates toward zero, so -3.7 becomes -3.
long CVekNumberEdit::GetLong() const { return static_cast<long>(std::trunc(GetDouble())); }
void CVekNumberEdit::SetDouble(double value, int decimals) {
  // The decimals argument sets the digits shown, except that once decimals_ is 0 the value is
  // always shown whole.
  setText(QString::number(value, 'f', decimals_ == 0 ? 0 : decimals));
}
void CVekNumberEdit::SetLong(long value) { setText(QString::number(value)); }
void CVekNumberEdit::SetPositiveNumber(bool positiveOnly) {
  positive_ = positiveOnly;
  UpdateValidator();
}
void CVekNumberEdit::SetDecimals(int decimals) {
  decimals_ = decimals < 0 ? 0 : decimals;
  UpdateValidator();
}
void CVekNumberEdit::UpdateValidator() {
  // For positive_ false and decimals_ 2 the pattern is ^-?[0-9]*(\.[0-9]{0,2})?$, so -12.5 passes
  // and a third decimal is refused.
  QString pattern = positive_ ? "" : "-?";
  pattern += "[0-9]*";
  if (decimals_ > 0) pattern += QString("(\\.[0-9]{0,%1})?").arg(decimals_);
  setValidator(new QRegularExpressionValidator(QRegularExpression("^" + pattern + "$"), this));
}

CVekStatic::CVekStatic(QWidget* parent) : QLabel(parent) {}
bool CVekStatic::Create(QWidget* parent, int id) {
  Place(this, parent, id);
  return true;
}
std::string CVekStatic::GetWindowTextW() const { return FromQ(text()); }
void CVekStatic::SetWindowTextW(const std::string& t) { setText(ToQ(t)); }
void CVekStatic::SetTextColor(unsigned rgb) { SetPaletteColor(this, QPalette::WindowText, rgb); }
void CVekStatic::SetImage(const std::string& path) {
  if (path.empty()) {
    setPixmap(QPixmap());
    return;
  }
  QPixmap pm(ToQ(path));
  // Scales to the label's current size, so size it first; an unreadable path keeps the previous
  // picture.
  if (!pm.isNull()) setPixmap(pm.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

CVekBtn::CVekBtn(QWidget* parent) : QPushButton(parent) {
  connect(this, &QPushButton::clicked, this, [this] {
    if (onClick) onClick();
  });
}
bool CVekBtn::Create(QWidget* parent, const std::string& caption, int id) {
  setText(ToQ(caption));
  Place(this, parent, id);
  return true;
}
std::string CVekBtn::GetWindowTextW() const { return FromQ(text()); }
void CVekBtn::SetWindowTextW(const std::string& t) { setText(ToQ(t)); }
void CVekBtn::SetImage(const std::string& path) { setIcon(QIcon(ToQ(path))); }

CVekCheckBox::CVekCheckBox(QWidget* parent) : QCheckBox(parent) {
  // clicked is not emitted by setChecked, so SetCheck never triggers onClick.
  connect(this, &QCheckBox::clicked, this, [this](bool on) {
    if (onClick) onClick(on ? 1 : 0);
  });
}
bool CVekCheckBox::Create(QWidget* parent, const std::string& caption, int id) {
  setText(ToQ(caption));
  Place(this, parent, id);
  return true;
}
int CVekCheckBox::GetCheck() const { return isChecked() ? 1 : 0; }
void CVekCheckBox::SetCheck(int checked) { setChecked(checked != 0); }

CVekRadioBox::CVekRadioBox(QWidget* parent) : QRadioButton(parent) {
  connect(this, &QRadioButton::clicked, this, [this] {
    if (onClick) onClick();
  });
}
bool CVekRadioBox::Create(QWidget* parent, const std::string& caption, int id) {
  setText(ToQ(caption));
  Place(this, parent, id);
  return true;
}
int CVekRadioBox::GetCheck() const { return isChecked() ? 1 : 0; }
void CVekRadioBox::SetCheck(int checked) { setChecked(checked != 0); }

CVekDateTime::CVekDateTime(QWidget* parent) : QDateTimeEdit(QDateTime::currentDateTime(), parent) {
  setCalendarPopup(true);
  setDisplayFormat("yyyy-MM-dd");
  // Connected after the initial value is set, so construction does not fire onChange; later
  // SetTimeText calls do.
  connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
    if (onChange) onChange();
  });
}
bool CVekDateTime::Create(QWidget* parent, int id) {
  Place(this, parent, id);
  return true;
}
void CVekDateTime::SetShowTime(bool showTime) {
  showTime_ = showTime;
  setDisplayFormat(showTime ? "yyyy-MM-dd HH:mm:ss" : "yyyy-MM-dd");
}
std::string CVekDateTime::GetTimeText() const {
  return FromQ(dateTime().toString(showTime_ ? "yyyy-MM-dd HH:mm:ss" : "yyyy-MM-dd"));
}
bool CVekDateTime::SetTimeText(const std::string& text) {
  QString t = ToQ(text).trimmed();
  // The full date-and-time form is tried first.
  QDateTime v = QDateTime::fromString(t, "yyyy-MM-dd HH:mm:ss");
  // Otherwise the first ten characters are read as a date at midnight; an invalid date leaves the
  // value unchanged and returns false.
  if (!v.isValid()) v = QDateTime(QDate::fromString(t.left(10), "yyyy-MM-dd"), QTime(0, 0));
  if (!v.isValid()) return false;
  setDateTime(v);
  return true;
}
