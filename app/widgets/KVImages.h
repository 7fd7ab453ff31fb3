#pragma once
// The program's images by name (":/icons/<name>.svg"), drawn at any size.

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// Null for a name the program does not ship.
QIcon kvIcon(const QString& name);
QPixmap kvPixmap(const QString& name, const QSize& size);
// A cursor from the image, hot spot at (8, 8) of its 16 × 16 points.
QCursor kvCursor(const QString& name);
