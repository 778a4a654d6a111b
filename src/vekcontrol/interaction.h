// The interaction object: every message box, question, tip, pop-up menu and modal
// sub-dialog of the suite goes through it. The application uses real Qt widgets; tests
// install CScriptedInteraction, which records what was shown and answers from queues.
// User-interface thread only.
#pragma once

#include <QPoint>

#include <string>
#include <utility>
#include <vector>

class QDialog;
class QWidget;

// Icons of a message box.
constexpr int VEK_ICON_ERROR = 0x10;
constexpr int VEK_ICON_QUESTION = 0x20;
constexpr int VEK_ICON_WARNING = 0x30;
constexpr int VEK_ICON_NOTICE = 0x60;
// Buttons of a message box. A confirmation (OK, Yes) is the result 1 for every set.
constexpr int VEK_BTN_OK = 0;
constexpr int VEK_BTN_OKCANCEL = 1;
constexpr int VEK_BTN_YESNO = 4;
// Yes and No with No as the default button: the question before something that cannot be
// undone, so that Enter does not confirm it.
constexpr int VEK_BTN_YESNO_DEFNO = 0x104;

// A pop-up menu entry: command id (non-zero) and caption; id 0 is a separator.
using VekMenuItem = std::pair<int, std::string>;

class CVekInteraction {
 public:
  virtual ~CVekInteraction() = default;
  // Modal box. 1 when the user confirms (OK or Yes), 0 otherwise.
  virtual int MessageBox(const std::string& text, int icon, int buttons, QWidget* owner) = 0;
  // A hint at a screen point that stays until clicked or for a few seconds.
  virtual void PopupTips(const std::string& text, const QPoint& at, QWidget* owner) = 0;
  // A transient tip at a screen point that disappears after ms milliseconds.
  virtual void ToolTips(const std::string& text, const QPoint& at, int ms, int icon,
                        QWidget* owner) = 0;
  // Runs a modal sub-dialog (password prompt, picker, editor); its QDialog result.
  // name tells a script which dialog it is.
  virtual int RunModal(QDialog& dialog, const std::string& name) = 0;
  // Asks for one line of text; false when cancelled. secret hides the typing.
  virtual bool InputText(const std::string& prompt, bool secret, std::string& value,
                         QWidget* owner) = 0;
  // A pop-up menu at a screen point: the chosen id, 0 when dismissed.
  virtual int PopupMenu(const std::vector<VekMenuItem>& items, const QPoint& at,
                        QWidget* owner) = 0;
  // Takes a picture into the file path (a JPEG or PNG by its extension). Where the
  // machine has no camera the user picks an image file instead. False when nothing was
  // taken.
  virtual bool CaptureImage(const std::string& path, QWidget* owner) = 0;
  // Shows a picture file modally.
  virtual void ShowPicture(const std::string& path, QWidget* owner) = 0;
};

// The object in use (the Qt one unless a test installed another).
CVekInteraction& VekUI();
// Installs an object (not owned; it must outlive its installation) and gives back the
// one it replaces. Null goes back to the Qt one.
CVekInteraction* SetVekUI(CVekInteraction* ui);

// ---- The suite's call names ----
int ShowMessageBox(const std::string& text, int icon = VEK_ICON_NOTICE, int buttons = VEK_BTN_OK,
                   QWidget* owner = nullptr);
void ShowPopupTips(const std::string& text, const QPoint& at);
void ShowPopupTips(const std::string& text, QWidget* control);
// Transient tip, 1000 ms in the notice style unless told otherwise.
void ShowToolTips(const std::string& text, const QPoint& at, int ms = 1000,
                  int icon = VEK_ICON_NOTICE);
void ShowToolTips(const std::string& text, QWidget* control, int ms = 1000,
                  int icon = VEK_ICON_NOTICE);
bool ShowCameraDlg(const std::string& path, QWidget* owner = nullptr);
void ShowPictureDlg(const std::string& path, QWidget* owner = nullptr);
int RunModalDialog(QDialog& dialog, const std::string& name);
