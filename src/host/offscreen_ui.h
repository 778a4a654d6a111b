// The interaction object of an offscreen run: nobody can answer, so boxes are logged and
// questions answered "no", modal dialogs are shown, pictured and cancelled, and nothing
// waits for a user.
#pragma once

#include <string>

#include "vekcontrol/interaction.h"

class COffscreenUI : public CVekInteraction {
 public:
  // The next modal dialog is saved to this picture file (then forgotten).
  void PictureNextDialogTo(const std::string& file) { pictureFile_ = file; }
  bool DialogPictured() const { return pictured_; }

  int MessageBox(const std::string& text, int icon, int buttons, QWidget* owner) override;
  void PopupTips(const std::string& text, const QPoint& at, QWidget* owner) override;
  void ToolTips(const std::string& text, const QPoint& at, int ms, int icon, QWidget* owner) override;
  int RunModal(QDialog& dialog, const std::string& name) override;
  bool InputText(const std::string& prompt, bool secret, std::string& value, QWidget* owner) override;
  int PopupMenu(const std::vector<VekMenuItem>& items, const QPoint& at, QWidget* owner) override;
  bool CaptureImage(const std::string& path, QWidget* owner) override;
  void ShowPicture(const std::string& path, QWidget* owner) override;

 private:
  std::string pictureFile_;
  bool pictured_ = false;
};
