/*
 * Builds a button tool bar and two tab strips that report user choices as command ids through
 * onCommand. Each keeps its own map from id to widget or index; item positions in ids_ follow the
 * tab order. Create reparents and shows a widget built without a parent.
 */
#include "vekcontrol/vek_bars.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>

#include "vekcontrol/qt_text.h"

namespace {
void Place(QWidget* w, QWidget* parent, int id) {
  // setParent hides a widget, so show() is needed afterwards; a non-zero id also becomes the
  // object name as decimal text.
  w->setParent(parent);
  if (id) w->setObjectName(QString::number(id));
  w->show();
}
}  // namespace

CVekToolBar::CVekToolBar(QWidget* parent) : QWidget(parent) {
  layout_ = new QHBoxLayout(this);
  layout_->setContentsMargins(2, 2, 2, 2);
  layout_->setSpacing(2);
  layout_->addStretch(1);
  setStyleSheet("CVekToolBar{background:#eef3f9;} QToolButton{padding:3px 8px;}");
}

bool CVekToolBar::Create(QWidget* parent, int id) {
  Place(this, parent, id);
  return true;
}

void CVekToolBar::AddItem(int id, const std::string& caption, const std::string& image,
                          const std::string& tip) {
  // The constructor's stretch is always the last layout item, so inserting at its index adds items
  // before it and keeps them packed to the left.
  int at = layout_->count() - 1;  // before the stretch
  if (id == 0) {
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    layout_->insertWidget(at, line);
    return;
  }
  auto* b = new QToolButton(this);
  b->setText(ToQ(caption));
  if (!image.empty()) {
    b->setIcon(QIcon(ToQ(image)));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  }
  if (!tip.empty()) b->setToolTip(ToQ(tip));
  connect(b, &QToolButton::clicked, this, [this, id] {
    if (onCommand) onCommand(id);
  });
  layout_->insertWidget(at, b);
  // A repeated id replaces the map entry; the older button stays in the layout but can no longer
  // be reached by id.
  buttons_[id] = b;
}

void CVekToolBar::SetItemText(int id, const std::string& caption) {
  if (HasItem(id)) buttons_[id]->setText(ToQ(caption));
}
std::string CVekToolBar::GetItemText(int id) const {
  auto it = buttons_.find(id);
  return it == buttons_.end() ? std::string() : FromQ(it->second->text());
}
void CVekToolBar::SetItemEnable(int id, bool enable) {
  if (HasItem(id)) buttons_[id]->setEnabled(enable);
}
bool CVekToolBar::IsItemEnable(int id) const {
  auto it = buttons_.find(id);
  return it != buttons_.end() && it->second->isEnabled();
}
void CVekToolBar::SetItemVisible(int id, bool visible) {
  if (HasItem(id)) buttons_[id]->setVisible(visible);
}
void CVekToolBar::ClickItem(int id) {
  // IsItemEnable also checks that the id exists; click() emits clicked, so onCommand runs even for
  // a hidden item.
  if (IsItemEnable(id)) buttons_[id]->click();
}

CVekTabBar::CVekTabBar(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  bar_ = new QTabBar(this);
  bar_->setExpanding(false);
  layout->addWidget(bar_);
  layout->addStretch(1);
  connect(bar_, &QTabBar::currentChanged, this, [this](int index) {
    // busy_ silences the signal that adding or removing tabs can emit, so only a user or SetCurSel
    // change reaches onCommand.
    if (busy_ || index < 0 || index >= static_cast<int>(ids_.size())) return;
    if (onCommand) onCommand(ids_[index]);
  });
}
bool CVekTabBar::Create(QWidget* parent, int id) {
  Place(this, parent, id);
  return true;
}
void CVekTabBar::AddItem(int id, const std::string& caption) {
  // The id is pushed before addTab so ids_ and the tab indexes stay aligned even while the signal
  // fires.
  busy_ = true;
  ids_.push_back(id);
  bar_->addTab(ToQ(caption));
  busy_ = false;
}
void CVekTabBar::DeleteAllItems() {
  busy_ = true;
  while (bar_->count() > 0) bar_->removeTab(0);
  ids_.clear();
  busy_ = false;
}
int CVekTabBar::GetCurSel() const {
  int i = bar_->currentIndex();
  // Out-of-range or no current tab gives 0.
  return i < 0 || i >= static_cast<int>(ids_.size()) ? 0 : ids_[i];
}
// An unknown id leaves the selection unchanged; a known one that differs fires onCommand, since
// busy_ is false here.
void CVekTabBar::SetCurSel(int id) {
  auto it = std::find(ids_.begin(), ids_.end(), id);
  if (it != ids_.end()) bar_->setCurrentIndex(static_cast<int>(it - ids_.begin()));
}
int CVekTabBar::GetCount() const { return bar_->count(); }

CVekSSTab::CVekSSTab(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tabs_ = new QTabWidget(this);
  layout->addWidget(tabs_);
  // No busy_ guard here: the signal sent when the first page is added reaches onCommand with that
  // page's id.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (index < 0 || index >= static_cast<int>(ids_.size())) return;
    if (onCommand) onCommand(ids_[index]);
  });
}
bool CVekSSTab::Create(QWidget* parent, int id) {
  Place(this, parent, id);
  return true;
}
void CVekSSTab::AddPage(int id, const std::string& caption, QWidget* page) {
  ids_.push_back(id);
  // A null page is replaced by an empty widget so every tab has a page and indexes stay aligned
  // with ids_.
  tabs_->addTab(page ? page : new QWidget, ToQ(caption));
}
int CVekSSTab::GetCurPage() const {
  int i = tabs_->currentIndex();
  return i < 0 || i >= static_cast<int>(ids_.size()) ? 0 : ids_[i];
}
void CVekSSTab::SetCurPage(int id) {
  auto it = std::find(ids_.begin(), ids_.end(), id);
  if (it != ids_.end()) tabs_->setCurrentIndex(static_cast<int>(it - ids_.begin()));
}
bool CVekSSTab::SetCurPageByCaption(const std::string& caption) {
  for (int i = 0; i < tabs_->count(); ++i) {
    // The first tab whose text matches exactly wins.
    if (tabs_->tabText(i) == ToQ(caption)) {
      tabs_->setCurrentIndex(i);
      return true;
    }
  }
  return false;
}
std::string CVekSSTab::GetPageCaption(int id) const {
  auto it = std::find(ids_.begin(), ids_.end(), id);
  return it == ids_.end() ? std::string() : FromQ(tabs_->tabText(static_cast<int>(it - ids_.begin())));
}
int CVekSSTab::GetCount() const { return tabs_->count(); }
