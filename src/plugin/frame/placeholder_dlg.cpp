#include "frame/placeholder_dlg.h"

#include <QLabel>
#include <QVBoxLayout>

#include "vekcontrol/qt_text.h"

CFuncPlaceholderDlg::CFuncPlaceholderDlg(int resourceId, const std::string& title)
    : CPluginDlg(resourceId, title) {}

bool CFuncPlaceholderDlg::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(ToQ(Title()), this);
  title->setStyleSheet("QLabel{font-size:20px;font-weight:bold;color:#1a3d6d;}");
  auto* note = new QLabel(QString::fromUtf8("该功能正在建设中"), this);
  note->setStyleSheet("QLabel{font-size:14px;color:#666666;}");
  // Stretch factors 1 above and 2 below place the labels above the vertical centre, with twice as
  // much space beneath them.
  layout->addStretch(1);
  layout->addWidget(title, 0, Qt::AlignHCenter);
  layout->addWidget(note, 0, Qt::AlignHCenter);
  layout->addStretch(2);
  resize(640, 420);
  return true;
}
