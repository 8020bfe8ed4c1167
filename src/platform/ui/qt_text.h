// The small conversions every window needs: the program's texts (UTF-8) as Qt strings, and a
// widget given the object name its window and its tests find it by.
#pragma once

#include <QObject>
#include <QString>

#include <string_view>

namespace kl {

inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace kl
