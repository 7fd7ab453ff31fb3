/*
 * Loads the program's SVG images from the resource path :/icons/<name>.svg. kvIcon caches by name,
 * including a null icon for a missing file, so each name is looked up once. kvPixmap renders
 * afresh on each call at the application's pixel ratio, and kvCursor is built on kvPixmap.
 */
#include "widgets/KVImages.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace {

QString pathOf(const QString& name) {
    return QStringLiteral(":/icons/%1.svg").arg(name);
}

} // namespace

QIcon kvIcon(const QString& name) {
    // The cache is never cleared, so a missing file stays a null icon for the life of the program.
    static QHash<QString, QIcon> cache; // main thread only
    if (const auto it = cache.constFind(name); it != cache.constEnd()) return *it;
    const QString path = pathOf(name);
    QIcon icon = QFile::exists(path) ? QIcon(path) : QIcon();
    cache.insert(name, icon);
    return icon;
}

QPixmap kvPixmap(const QString& name, const QSize& size) {
    // At a ratio of 2, a 64×64 request renders 128×128 device pixels. It is then tagged with ratio
    // 2, so it lays out at 64×64.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QSvgRenderer renderer(pathOf(name));
    if (!renderer.isValid()) return {};
    QPixmap pixmap(size * ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QCursor kvCursor(const QString& name) {
    const QPixmap pixmap = kvPixmap(name, QSize(16, 16));
    if (pixmap.isNull()) return QCursor(Qt::ArrowCursor);
    // The hotspot is the centre of the 16×16 image; a missing image falls back to the arrow.
    return QCursor(pixmap, 8, 8);
}
