// Tool bar and tab strips whose clicks arrive as commands: each item has a command id,
// and a click calls onCommand(id).
#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QTabBar;
class QTabWidget;
class QToolButton;
class QHBoxLayout;

class CVekToolBar : public QWidget {
 public:
  explicit CVekToolBar(QWidget* parent = nullptr);
  bool Create(QWidget* parent, int id = 0);
  // Adds a button at the end; id 0 adds a separator. image may be "".
  void AddItem(int id, const std::string& caption, const std::string& image = "",
               const std::string& tip = "");
  void SetItemText(int id, const std::string& caption);
  std::string GetItemText(int id) const;
  void SetItemEnable(int id, bool enable);
  bool IsItemEnable(int id) const;
  void SetItemVisible(int id, bool visible);
  bool HasItem(int id) const { return buttons_.count(id) != 0; }
  // A click by program (does nothing for a disabled or unknown item).
  void ClickItem(int id);
  std::function<void(int id)> onCommand;

 private:
  QHBoxLayout* layout_;
  std::map<int, QToolButton*> buttons_;
};

// A strip of tabs without pages.
class CVekTabBar : public QWidget {
 public:
  explicit CVekTabBar(QWidget* parent = nullptr);
  bool Create(QWidget* parent, int id = 0);
  void AddItem(int id, const std::string& caption);
  void DeleteAllItems();
  int GetCurSel() const;  // the id of the current tab, 0 when none
  void SetCurSel(int id);
  int GetCount() const;
  std::function<void(int id)> onCommand;

 private:
  QTabBar* bar_;
  std::vector<int> ids_;
  bool busy_ = false;
};

// Tabs with pages (the customer editor's tab set). A page can be chosen by caption.
class CVekSSTab : public QWidget {
 public:
  explicit CVekSSTab(QWidget* parent = nullptr);
  bool Create(QWidget* parent, int id = 0);
  // The page becomes a child of the tab set.
  void AddPage(int id, const std::string& caption, QWidget* page);
  int GetCurPage() const;  // id, 0 when none
  void SetCurPage(int id);
  // False when no tab has that caption.
  bool SetCurPageByCaption(const std::string& caption);
  std::string GetPageCaption(int id) const;
  int GetCount() const;
  std::function<void(int id)> onCommand;

 private:
  QTabWidget* tabs_;
  std::vector<int> ids_;
};
