// A window's widget as a user's tools see it: by its object name, not by the window's members.
// The name must be unique among the window's children of that type, or the test stops naming
// what it looked for: a renamed or duplicated widget fails loudly instead of testing another.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>

namespace kl::test {

template <typename T>
T* Find(const QObject& window, const char* name) {
  const QList<T*> found = window.findChildren<T*>(QString::fromLatin1(name));
  if (found.size() != 1) {
    qFatal("%s: %lld children named \"%s\" of the type asked for, not one",
           qPrintable(window.objectName()), static_cast<long long>(found.size()), name);
  }
  return found.front();
}

}  // namespace kl::test
