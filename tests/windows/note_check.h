#pragma once
// What a note beside a box (platform::NoteBeside) must leave in sight: every
// control and caption of its window. The windows' tests check their notes
// with it.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRect>
#include <QString>
#include <QTextEdit>
#include <QWidget>
#include <string>

namespace note_check {

// The note label of the window (a child of it, inside it or beside it).
inline QLabel* Note(const QWidget* window) {
  return window->findChild<QLabel*>("boxNote", Qt::FindDirectChildrenOnly);
}

// "" when the window's shown note hides no control, no caption and no
// group box title of the window; else what it hides, by class and name.
inline std::string HiddenUnderNote(const QWidget* window) {
  const QLabel* note = Note(window);
  if (!note || note->isHidden()) return "no note shown";
  const QRect placed(note->mapToGlobal(QPoint(0, 0)), note->size());
  std::string hidden;
  for (const QWidget* w : window->findChildren<QWidget*>()) {
    if (w == note || !w->isVisible() || w->isWindow()) continue;
    QRect at(w->mapToGlobal(QPoint(0, 0)), w->size());
    const auto* label = qobject_cast<const QLabel*>(w);
    const auto* group = qobject_cast<const QGroupBox*>(w);
    if (group) {
      if (group->title().isEmpty()) continue;
      at.setHeight(group->fontMetrics().height());
    } else if (label) {
      if (label->text().isEmpty() && label->pixmap().isNull()) continue;
    } else if (!qobject_cast<const QAbstractButton*>(w) && !qobject_cast<const QComboBox*>(w) &&
               !qobject_cast<const QLineEdit*>(w) && !qobject_cast<const QPlainTextEdit*>(w) &&
               !qobject_cast<const QTextEdit*>(w) && !qobject_cast<const QAbstractItemView*>(w) &&
               !qobject_cast<const QAbstractSpinBox*>(w)) {
      continue;
    }
    if (!at.intersects(placed)) continue;
    hidden += std::string(hidden.empty() ? "" : ", ") + w->metaObject()->className() + " " +
              w->objectName().toStdString() + (label ? " \"" + label->text().toStdString() + "\"" : "");
  }
  return hidden;
}

}  // namespace note_check
