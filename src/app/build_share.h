// The program folder of a build-tree run: the build's share folder, one level
// above the executable's own (build/src/plotward beside build/share). Found at
// run time so that no compile command holds the build's path.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <optional>
#include <string>

#include "platform/files.h"

namespace app {

// The folder as an absolute cp1252 path, or nothing when there is none (an
// installed program keeps its default) or cp1252 cannot spell it.
inline std::optional<std::string> BuildShareDir() {
  const QString dir = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share");
  if (!QDir(dir).exists()) return std::nullopt;
  if (auto p = platform::files::FromSystemPath(QFile::encodeName(dir).toStdString()))
    return platform::files::AbsolutePath(*p);
  return std::nullopt;
}

}  // namespace app
