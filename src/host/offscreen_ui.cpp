/*
 * Stands in for a person during an offscreen run. Boxes and tips go to the log; every question,
 * menu, input and capture gets its negative result; and modal dialogs are cancelled.
 */
#include "host/offscreen_ui.h"

#include <QApplication>
#include <QDialog>

#include "vekcommon/super_log.h"
#include "vekcontrol/qt_text.h"

int COffscreenUI::MessageBox(const std::string& text, int, int buttons, QWidget*) {
  CSuperLog::WriteLog("offscreen box: " + text, 1, true);
  // 1 only when the box offers just OK; any other button set answers 0.
  return buttons == VEK_BTN_OK ? 1 : 0;
}

void COffscreenUI::PopupTips(const std::string& text, const QPoint&, QWidget*) {
  CSuperLog::WriteLog("offscreen tip: " + text, 1, true);
}

void COffscreenUI::ToolTips(const std::string& text, const QPoint&, int, int, QWidget*) {
  CSuperLog::WriteLog("offscreen tip: " + text, 1, true);
}

int COffscreenUI::RunModal(QDialog& dialog, const std::string& name) {
  if (!pictureFile_.empty()) {
    // Sized to at least 640 by 420 and laid out by one event round before the grab; clearing the
    // name limits this to one dialog.
    dialog.resize(dialog.sizeHint().expandedTo(QSize(640, 420)));
    dialog.show();
    QApplication::processEvents();
    pictured_ = dialog.grab().save(ToQ(pictureFile_));
    dialog.hide();
    pictureFile_.clear();
  }
  CSuperLog::WriteLog("offscreen dialog cancelled: " + name, 1, true);
  dialog.setResult(QDialog::Rejected);
  return QDialog::Rejected;
}

bool COffscreenUI::InputText(const std::string&, bool, std::string&, QWidget*) { return false; }

int COffscreenUI::PopupMenu(const std::vector<VekMenuItem>&, const QPoint&, QWidget*) { return 0; }

bool COffscreenUI::CaptureImage(const std::string&, QWidget*) { return false; }

void COffscreenUI::ShowPicture(const std::string&, QWidget*) {}
