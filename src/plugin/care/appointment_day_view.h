// CAppointmentDayView: one day of bookings as blocks in time: a column per employee, a row
// per half hour from 9：00 to 23：00, each booking a block from its start to its end with
// the customer and the remark (reminded ones in green). A click on a block calls
// onBlockClick with the booking's ID; a double click on free space calls onFreeClick with
// the employee and the start slot. Pure drawing: the window hands it the rows.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "care/appointment.h"

class CAppointmentDayView : public QWidget {
 public:
  explicit CAppointmentDayView(QWidget* parent = nullptr);

  // The employees (columns, in order), the one to mark, and the day's bookings.
  void SetDay(const std::vector<std::string>& employees, const std::string& marked,
              const std::vector<CCustomerBLL::Appointment>& bookings);

  struct Block {
    int64_t id = 0;
    int column = 0;
    int fromSlot = 0, toSlot = 0;  // indexes of AppointmentSlots()
    std::string text;
    bool reminded = false;
  };
  const std::vector<Block>& Blocks() const { return blocks_; }
  const std::vector<std::string>& Employees() const { return employees_; }
  // The block's rectangle on screen (empty when unknown).
  QRect BlockRect(int64_t id) const;

  std::function<void(int64_t id)> onBlockClick;
  std::function<void(const std::string& employee, const std::string& slot)> onFreeClick;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  QRect Cell(int column, int fromSlot, int toSlot) const;
  int ColumnWidth() const;
  std::vector<std::string> employees_;
  std::string marked_;
  std::vector<Block> blocks_;
};
