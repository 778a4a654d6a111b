// Paged item pads and function tiles. Items carry a caption, an image file, a function
// code and an enabled flag; a click on an enabled item calls onItemClick with the item
// and the screen point of the tile's centre. Items that do not fit one page are paged
// with the pad's previous and next buttons.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QGridLayout;
class QToolButton;
class QLabel;

struct VekItem {
  std::string caption;
  std::string image;
  std::string code;
  bool enabled = true;
  std::string tip;
};

class CVekItemWnd : public QWidget {
 public:
  explicit CVekItemWnd(QWidget* parent = nullptr, int columns = 4, int rows = 3);
  bool Create(QWidget* parent, int id = 0);
  void SetItems(const std::vector<VekItem>& items);
  void AddItem(const VekItem& item);
  void DeleteAllItems();
  const std::vector<VekItem>& Items() const { return items_; }
  int GetItemCount() const { return static_cast<int>(items_.size()); }
  int PageCount() const;
  int CurrentPage() const { return page_; }
  void SetPage(int page);
  // A click by program on item index (ignored for a disabled or unknown item).
  void ClickItem(int index);
  // The tile widget of item index while it is on the current page, else null.
  QWidget* TileOf(int index) const;
  std::function<void(const VekItem& item, const QPoint& screenPos)> onItemClick;

 protected:
  virtual QToolButton* MakeTile(const VekItem& item);
  int columns_;
  int rows_;

 private:
  void Rebuild();
  std::vector<VekItem> items_;
  std::vector<QToolButton*> tiles_;
  QGridLayout* grid_;
  QWidget* pager_;
  QLabel* pageLabel_;
  int page_ = 0;
};

// The big function tiles of a start page.
class CVekFuncItemWnd : public CVekItemWnd {
 public:
  explicit CVekFuncItemWnd(QWidget* parent = nullptr);

 protected:
  QToolButton* MakeTile(const VekItem& item) override;
};

// The strip of related functions: one row of small tiles.
class CVekRelFuncItemWnd : public CVekItemWnd {
 public:
  explicit CVekRelFuncItemWnd(QWidget* parent = nullptr);

 protected:
  QToolButton* MakeTile(const VekItem& item) override;
};
