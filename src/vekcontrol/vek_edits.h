// The suite's simple controls on Qt widgets: styled edit, number edit, label, button,
// check box, radio box and date picker. Texts are UTF-8; colours are 0x00BBGGRR values
// as the suite passes them.
#pragma once

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <string>

class CVekEdit : public QLineEdit {
 public:
  explicit CVekEdit(QWidget* parent = nullptr);
  bool Create(QWidget* parent, int id = 0);
  std::string GetWindowTextW() const;
  void SetWindowTextW(const std::string& text);
  void SetTextColor(unsigned rgb);
  void SetBkColor(unsigned rgb);
  // Shown while empty.
  void SetTipText(const std::string& text);
  // Called on Enter.
  std::function<void()> onEnter;
};

// A number edit: accepts digits, one decimal point and (unless positive-only) a leading
// minus sign; anything else typed is refused. Reads as 0 when empty.
class CVekNumberEdit : public CVekEdit {
 public:
  explicit CVekNumberEdit(QWidget* parent = nullptr);
  double GetDouble() const;
  long GetLong() const;
  void SetDouble(double value, int decimals = 2);
  void SetLong(long value);
  void SetPositiveNumber(bool positiveOnly);
  // 0 makes it a whole-number edit.
  void SetDecimals(int decimals);

 private:
  void UpdateValidator();
  bool positive_ = false;
  int decimals_ = 8;
};

class CVekStatic : public QLabel {
 public:
  explicit CVekStatic(QWidget* parent = nullptr);
  bool Create(QWidget* parent, int id = 0);
  std::string GetWindowTextW() const;
  void SetWindowTextW(const std::string& text);
  void SetTextColor(unsigned rgb);
  // An image file shown instead of the text ("" goes back to the text).
  void SetImage(const std::string& path);
};

class CVekBtn : public QPushButton {
 public:
  explicit CVekBtn(QWidget* parent = nullptr);
  bool Create(QWidget* parent, const std::string& caption, int id = 0);
  std::string GetWindowTextW() const;
  void SetWindowTextW(const std::string& text);
  void SetImage(const std::string& path);
  std::function<void()> onClick;
};

class CVekCheckBox : public QCheckBox {
 public:
  explicit CVekCheckBox(QWidget* parent = nullptr);
  bool Create(QWidget* parent, const std::string& caption, int id = 0);
  int GetCheck() const;  // 1 checked, 0 not
  void SetCheck(int checked);
  std::function<void(int checked)> onClick;
};

class CVekRadioBox : public QRadioButton {
 public:
  explicit CVekRadioBox(QWidget* parent = nullptr);
  bool Create(QWidget* parent, const std::string& caption, int id = 0);
  int GetCheck() const;
  void SetCheck(int checked);
  std::function<void()> onClick;
};

// A date picker with a drop-down calendar; with SetShowTime(true) also the time.
// Text form: "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss".
class CVekDateTime : public QDateTimeEdit {
 public:
  explicit CVekDateTime(QWidget* parent = nullptr);
  bool Create(QWidget* parent, int id = 0);
  void SetShowTime(bool showTime);
  std::string GetTimeText() const;
  // False (value unchanged) for text that is no date.
  bool SetTimeText(const std::string& text);
  std::function<void()> onChange;

 private:
  bool showTime_ = false;
};
