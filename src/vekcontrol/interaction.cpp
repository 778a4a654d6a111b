/*
 * Puts the interaction calls on screen with Qt widgets and routes the suite's free call names to
 * whichever object is installed. Each free function goes through VekUI(), which returns the object
 * set by SetVekUI or, when none is set, a function-local QtInteraction. QtInteraction turns each
 * call into a modal QMessageBox, QInputDialog, QMenu, QFileDialog or QDialog, or a timed tip. It
 * reports results as 1/0, command ids or booleans. The choice is one global pointer, so the whole
 * suite and any test see the same object.
 */
#include "vekcontrol/interaction.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidget>

#include "vekcontrol/qt_text.h"

namespace {

// VEK_ICON_NOTICE and any unlisted value fall to the default and get the Information icon.
QMessageBox::Icon IconOf(int icon) {
  switch (icon) {
    case VEK_ICON_ERROR: return QMessageBox::Critical;
    case VEK_ICON_QUESTION: return QMessageBox::Question;
    case VEK_ICON_WARNING: return QMessageBox::Warning;
    default: return QMessageBox::Information;
  }
}

QWidget* OwnerOr(QWidget* owner) { return owner ? owner : QApplication::activeWindow(); }

// A frameless label that closes itself: the transient tip.
void ShowFloatingTip(const std::string& text, const QPoint& at, int ms, int icon) {
  auto* tip = new QLabel(ToQ(text), nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
  // Paired with the timer below: close() then deletes the label, so nothing else has to free it.
  tip->setAttribute(Qt::WA_DeleteOnClose);
  tip->setAttribute(Qt::WA_ShowWithoutActivating);
  const char* colour = icon == VEK_ICON_ERROR ? "#fde2e1" : icon == VEK_ICON_WARNING ? "#fff4d6" : "#e8f3ff";
  tip->setStyleSheet(QString("QLabel{background:%1;border:1px solid #8aa4c8;padding:6px 10px;}").arg(colour));
  tip->adjustSize();
  tip->move(at);
  tip->show();
  // The timer's context is the tip, so the call is dropped if the tip is already gone; a zero or
  // negative ms becomes 1000, so ms = -5 still shows the tip for one second.
  QTimer::singleShot(ms > 0 ? ms : 1000, tip, &QWidget::close);
}

class QtInteraction : public CVekInteraction {
 public:
  // Returns 1 only when the clicked button is the Yes-role or Accept-role one kept in yes; any
  // other outcome gives 0.
  int MessageBox(const std::string& text, int icon, int buttons, QWidget* owner) override {
    QMessageBox box(IconOf(icon), QApplication::applicationDisplayName(), ToQ(text),
                    QMessageBox::NoButton, OwnerOr(owner));
    QAbstractButton* yes = nullptr;
    if (buttons == VEK_BTN_YESNO || buttons == VEK_BTN_YESNO_DEFNO) {
      yes = box.addButton(QString::fromUtf8("是"), QMessageBox::YesRole);
      QPushButton* no = box.addButton(QString::fromUtf8("否"), QMessageBox::NoRole);
      if (buttons == VEK_BTN_YESNO_DEFNO) box.setDefaultButton(no);
    } else {
      // VEK_BTN_OK, VEK_BTN_OKCANCEL and any unknown value land here with a single confirming
      // button; only OKCANCEL adds a Reject-role button.
      yes = box.addButton(QString::fromUtf8("确定"), QMessageBox::AcceptRole);
      if (buttons == VEK_BTN_OKCANCEL) box.addButton(QString::fromUtf8("取消"), QMessageBox::RejectRole);
    }
    box.exec();
    return box.clickedButton() == yes ? 1 : 0;
  }

  void PopupTips(const std::string& text, const QPoint& at, QWidget* owner) override {
    QToolTip::showText(at, ToQ(text), owner, QRect(), 3000);
  }

  void ToolTips(const std::string& text, const QPoint& at, int ms, int icon, QWidget*) override {
    ShowFloatingTip(text, at, ms, icon);
  }

  int RunModal(QDialog& dialog, const std::string&) override { return dialog.exec(); }

  bool InputText(const std::string& prompt, bool secret, std::string& value,
                 QWidget* owner) override {
    bool ok = false;
    // A secret prompt hides the typing and starts empty, so the current value is never displayed;
    // otherwise value pre-fills the field.
    QString got = QInputDialog::getText(OwnerOr(owner), QApplication::applicationDisplayName(),
                                        ToQ(prompt), secret ? QLineEdit::Password : QLineEdit::Normal,
                                        secret ? QString() : ToQ(value), &ok);
    // value changes only on OK; on cancel the caller's text is left as it was.
    if (ok) value = FromQ(got);
    return ok;
  }

  int PopupMenu(const std::vector<VekMenuItem>& items, const QPoint& at, QWidget* owner) override {
    QMenu menu(OwnerOr(owner));
    for (const auto& [id, caption] : items) {
      if (id == 0) {
        menu.addSeparator();
      } else {
        // The command id rides on the action's data and is read back after exec.
        menu.addAction(ToQ(caption))->setData(id);
      }
    }
    QAction* chosen = menu.exec(at);
    // A dismissed menu returns no action, hence 0, which is why id 0 can only be a separator.
    return chosen ? chosen->data().toInt() : 0;
  }

  bool CaptureImage(const std::string& path, QWidget* owner) override {
    // No camera support on this platform: the user picks a picture file, which is stored
    // under the requested name in the requested format.
    QString file = QFileDialog::getOpenFileName(OwnerOr(owner), QString::fromUtf8("选择照片"), QString(),
                                                QString::fromUtf8("图片 (*.jpg *.jpeg *.png *.bmp)"));
    if (file.isEmpty()) return false;
    QImage image(file);
    // QImage::save picks the format from the path's suffix, so a .jpg path gets a JPEG even when a
    // PNG was picked; false when the file does not decode or cannot be written.
    return !image.isNull() && image.save(ToQ(path));
  }

  void ShowPicture(const std::string& path, QWidget* owner) override {
    QDialog dlg(OwnerOr(owner));
    dlg.setWindowTitle(QString::fromUtf8("查看图片"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* area = new QScrollArea(&dlg);
    auto* label = new QLabel;
    QImage image(ToQ(path));
    // A missing or unreadable file still opens the dialog, showing a text notice instead of the
    // picture.
    if (image.isNull()) {
      label->setText(QString::fromUtf8("无法打开图片"));
    } else {
      label->setPixmap(QPixmap::fromImage(image));
    }
    area->setWidget(label);
    layout->addWidget(area);
    dlg.resize(640, 480);
    dlg.exec();
  }
};

QtInteraction& QtUI() {
  static QtInteraction ui;
  return ui;
}

CVekInteraction* g_ui = nullptr;

QPoint BelowRight(QWidget* control) {
  if (!control) return QPoint(0, 0);
  // Global position of the control's bottom-left corner, so the tip appears just under it; a null
  // control gives the screen origin.
  return control->mapToGlobal(QPoint(0, control->height()));
}

}  // namespace

CVekInteraction& VekUI() { return g_ui ? *g_ui : static_cast<CVekInteraction&>(QtUI()); }

CVekInteraction* SetVekUI(CVekInteraction* ui) {
  // Hands back the replaced pointer, which is null when the Qt object was active, so installs can
  // nest and be undone in reverse order, as CScriptedInteraction does.
  CVekInteraction* previous = g_ui;
  g_ui = ui;
  return previous;
}

int ShowMessageBox(const std::string& text, int icon, int buttons, QWidget* owner) {
  return VekUI().MessageBox(text, icon, buttons, owner);
}

void ShowPopupTips(const std::string& text, const QPoint& at) { VekUI().PopupTips(text, at, nullptr); }

void ShowPopupTips(const std::string& text, QWidget* control) {
  VekUI().PopupTips(text, BelowRight(control), control);
}

void ShowToolTips(const std::string& text, const QPoint& at, int ms, int icon) {
  VekUI().ToolTips(text, at, ms, icon, nullptr);
}

void ShowToolTips(const std::string& text, QWidget* control, int ms, int icon) {
  VekUI().ToolTips(text, BelowRight(control), ms, icon, control);
}

bool ShowCameraDlg(const std::string& path, QWidget* owner) { return VekUI().CaptureImage(path, owner); }

void ShowPictureDlg(const std::string& path, QWidget* owner) { VekUI().ShowPicture(path, owner); }

int RunModalDialog(QDialog& dialog, const std::string& name) { return VekUI().RunModal(dialog, name); }
