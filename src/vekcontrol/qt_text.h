// Text at the widget edge: the suite keeps UTF-8 std::string, Qt wants QString.
#pragma once

#include <QString>

#include <string>

inline QString ToQ(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
inline std::string FromQ(const QString& text) { return text.toUtf8().toStdString(); }
