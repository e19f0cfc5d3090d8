#include "platform/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

#include "platform/text.h"

namespace platform {
namespace {

// fontconfig names a face with its foundry, "Nimbus Sans [urw]"; the face
// name alone is what a font is asked for by.
QString FamilyOnly(const QString& family) {
  const qsizetype bracket = family.indexOf(" [");
  return bracket > 0 && family.endsWith(']') ? family.left(bracket) : family;
}

QString Matched(const QString& name) { return FamilyOnly(QFontInfo(QFont(name)).family()); }

// The face the system falls back to for a name it does not know at all.
QString Fallback() {
  static const QString face = Matched(QStringLiteral("Plotward No Such Face 7f3a"));
  return face;
}

}  // namespace

std::string GivenFontName(const std::string& name) {
  const QString wanted = FromCp1252(name);
  if (wanted.trimmed().isEmpty()) return ToCp1252(Fallback());
  if (QFontDatabase::hasFamily(wanted)) return name;
  const QString matched = Matched(wanted);
  if (matched.compare(wanted, Qt::CaseInsensitive) == 0) return name;
  // A face other than the general fallback was picked for this name on
  // purpose: the system stands it in for the name.
  if (matched != Fallback()) return name;
  return ToCp1252(matched);
}

std::string FaceOf(const QFont& font) { return ToCp1252(FamilyOnly(QFontInfo(font).family())); }

}  // namespace platform
