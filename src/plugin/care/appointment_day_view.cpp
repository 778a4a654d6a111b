/*
 * Draws one day of bookings as a grid and turns clicks into callbacks. SetDay turns each booking
 * into a Block holding its employee column and slot indexes, and drops any booking it cannot
 * place. paintEvent, BlockRect and both mouse handlers map a Block or a point through the same
 * geometry in Cell and ColumnWidth, so changing the constants moves drawing and hit-testing
 * together. Grid line i is slot i of CCustomerBLL::AppointmentSlots.
 */
#include "care/appointment_day_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {
constexpr int kTimeWidth = 56;
constexpr int kHeader = 26;
constexpr int kRow = 22;  // one half hour
constexpr int kMinColumn = 110;
int SlotCount() { return static_cast<int>(CCustomerBLL::AppointmentSlots().size()); }
}  // namespace

CAppointmentDayView::CAppointmentDayView(QWidget* parent) : QWidget(parent) {
  // Header plus eight half-hour rows: 26 + 22 × 8 = 208 pixels.
  setMinimumHeight(kHeader + kRow * 8);
  setAutoFillBackground(true);
}

void CAppointmentDayView::SetDay(const std::vector<std::string>& employees,
                                 const std::string& marked,
                                 const std::vector<CCustomerBLL::Appointment>& bookings) {
  employees_ = employees;
  marked_ = marked;
  blocks_.clear();
  for (const auto& b : bookings) {
    const auto it = std::find(employees_.begin(), employees_.end(), b.empName);
    const int from = CCustomerBLL::AppointmentSlotIndex(b.timeFrom);
    const int to = CCustomerBLL::AppointmentSlotIndex(b.timeTo);
    // A booking is skipped when its employee is not a column, its start is not a slot text, or its
    // end is not after its start. An unknown end gives -1, which to <= from also catches once from
    // is at least 0.
    if (it == employees_.end() || from < 0 || to <= from) continue;
    // The column is the employee's position in employees_. The text is the customer name, followed
    // by the remark after a space when there is one. Status 1 draws as reminded.
    blocks_.push_back({b.id, static_cast<int>(it - employees_.begin()), from, to,
                       b.custName + (b.remark.empty() ? "" : " " + b.remark), b.status == 1});
  }
  // updateGeometry lets an enclosing scroll area pick up the new sizeHint, whose width depends on
  // the employee count.
  updateGeometry();
  update();
}

int CAppointmentDayView::ColumnWidth() const {
  // Columns share the width right of the time labels but never go below kMinColumn. At width 1000
  // with 4 employees, (1000 - 56) / 4 = 236; with 10 employees, 94 is raised to 110. An empty list
  // counts as one column.
  const int n = std::max<int>(1, static_cast<int>(employees_.size()));
  return std::max(kMinColumn, (width() - kTimeWidth) / n);
}

QSize CAppointmentDayView::sizeHint() const {
  // Each slot after the first adds a row, because the last slot is only ever an end: 29 slots give
  // 26 + 22 × 28 + 1 = 643 pixels high.
  return QSize(kTimeWidth + kMinColumn * std::max<int>(1, static_cast<int>(employees_.size())),
               kHeader + kRow * (SlotCount() - 1) + 1);
}

QRect CAppointmentDayView::Cell(int column, int fromSlot, int toSlot) const {
  const int w = ColumnWidth();
  // The cell is inset 2 pixels at the sides and 1 at top and bottom, so grid lines show between
  // blocks. Slots 2 to 5 in column 0 of width 236 start at (58, 71) and measure 232 × 64.
  return QRect(kTimeWidth + column * w + 2, kHeader + fromSlot * kRow + 1, w - 4,
               (toSlot - fromSlot) * kRow - 2);
}

QRect CAppointmentDayView::BlockRect(int64_t id) const {
  for (const Block& b : blocks_)
    if (b.id == id) return Cell(b.column, b.fromSlot, b.toSlot);
  return {};
}

void CAppointmentDayView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0xFF, 0xFF, 0xFF));
  const auto& times = CCustomerBLL::AppointmentSlots();
  const int w = ColumnWidth();
  // Half-hour lines with the time at each hour.
  for (int i = 0; i < SlotCount(); ++i) {
    const int y = kHeader + i * kRow;
    // Even lines fall on the hour and are drawn darker than the half-hour lines.
    p.setPen(QColor(i % 2 ? 0xEE : 0xD8, i % 2 ? 0xEE : 0xD8, i % 2 ? 0xEE : 0xD8));
    p.drawLine(kTimeWidth, y, width(), y);
    if (i % 2 == 0) {
      p.setPen(QColor(0x55, 0x55, 0x55));
      // The label is centred on its line by starting half a row above it.
      p.drawText(QRect(0, y - kRow / 2, kTimeWidth - 6, kRow), Qt::AlignRight | Qt::AlignVCenter,
                 QString::fromUtf8(times[i].c_str()));
    }
  }
  // Employee columns, the chosen one marked.
  for (size_t c = 0; c < employees_.size(); ++c) {
    const int x = kTimeWidth + static_cast<int>(c) * w;
    const bool marked = employees_[c] == marked_;
    // The marked employee's column is tinted over its full height before its divider and header
    // are drawn on top.
    if (marked) p.fillRect(QRect(x, 0, w, height()), QColor(0xF3, 0xF8, 0xFF));
    p.setPen(QColor(0xC8, 0xC8, 0xC8));
    p.drawLine(x, 0, x, height());
    QFont f = font();
    f.setBold(marked);
    p.setFont(f);
    p.setPen(QColor(0x22, 0x22, 0x22));
    p.drawText(QRect(x, 0, w, kHeader), Qt::AlignCenter, QString::fromUtf8(employees_[c].c_str()));
  }
  p.setFont(font());
  for (const Block& b : blocks_) {
    const QRect r = Cell(b.column, b.fromSlot, b.toSlot);
    const QColor fill = b.reminded ? QColor(0xD9, 0xF2, 0xD9) : QColor(0xD6, 0xE6, 0xFA);
    const QColor edge = b.reminded ? QColor(0x3C, 0x9A, 0x3C) : QColor(0x2F, 0x6F, 0xC8);
    p.fillRect(r, fill);
    p.fillRect(QRect(r.left(), r.top(), 4, r.height()), edge);
    p.setPen(edge.darker(150));
    const auto& s = CCustomerBLL::AppointmentSlots();
    // b.toSlot always indexes a real slot, since SetDay drops blocks whose end text was not found.
    const QString text = QString::fromUtf8((s[b.fromSlot] + "-" + s[b.toSlot] + " " + b.text).c_str());
    // Text starts 8 pixels in to clear the 4-pixel edge bar, and wraps inside the block.
    p.drawText(r.adjusted(8, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
  }
}

void CAppointmentDayView::mousePressEvent(QMouseEvent* e) {
  // The first block whose cell holds the point wins; a press anywhere else goes to QWidget's
  // handler.
  for (const Block& b : blocks_) {
    if (Cell(b.column, b.fromSlot, b.toSlot).contains(e->pos())) {
      if (onBlockClick) onBlockClick(b.id);
      return;
    }
  }
  QWidget::mousePressEvent(e);
}

void CAppointmentDayView::mouseDoubleClickEvent(QMouseEvent* e) {
  const int w = ColumnWidth();
  // Integer division maps the point to a column and a half-hour slot: y = 26 + 3 × 22 + 5 = 97
  // gives slot 3.
  const int column = (e->pos().x() - kTimeWidth) / std::max(1, w);
  const int slot = (e->pos().y() - kHeader) / kRow;
  // The x check is needed because division truncates toward zero, so a point just left of the grid
  // would otherwise land in column 0. The last slot is excluded because it can only be an end.
  if (e->pos().x() < kTimeWidth || column >= static_cast<int>(employees_.size()) || slot < 0 ||
      slot >= SlotCount() - 1)
    return;
  // A slot inside an existing block of that column is not free. End slots are exclusive, so the
  // slot right after a booking counts as free.
  for (const Block& b : blocks_)
    if (b.column == column && slot >= b.fromSlot && slot < b.toSlot) return;
  // Reports the employee name and the start slot's text, not their indexes.
  if (onFreeClick) onFreeClick(employees_[column], CCustomerBLL::AppointmentSlots()[slot]);
}
