// A Qt class of the lot window, read by moc.
#pragma once
#include <QObject>
class LotView : public QObject {
  Q_OBJECT
};
