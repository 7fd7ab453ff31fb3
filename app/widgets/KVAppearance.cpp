/*
 * Sets the application-wide look: the Fusion style, a fixed light palette and, when it is
 * installed, a Noto Sans CJK family picked by the language key. Style and palette are set on
 * QApplication, so every widget gets them. The font keeps its current size and only changes
 * family.
 */
#include "widgets/KVAppearance.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QStyleFactory>

void kvApplyAppearance(QApplication& app, const QString& languageKey) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    // Calm greys with one blue for selection and focus.
    QPalette p;
    // setColor without a colour group sets the role for every group; only the Disabled lines below
    // override a single group.
    p.setColor(QPalette::Window, QColor(0xF4, 0xF5, 0xF7));
    p.setColor(QPalette::WindowText, QColor(0x2B, 0x30, 0x36));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xF7, 0xF8, 0xFA));
    p.setColor(QPalette::Text, QColor(0x2B, 0x30, 0x36));
    p.setColor(QPalette::PlaceholderText, QColor(0x9A, 0xA1, 0xAB));
    p.setColor(QPalette::Button, QColor(0xEC, 0xEE, 0xF1));
    p.setColor(QPalette::ButtonText, QColor(0x2B, 0x30, 0x36));
    p.setColor(QPalette::Highlight, QColor(0x2F, 0x6F, 0xB5));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x2F, 0x6F, 0xB5));
    p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFD, 0xF2));
    p.setColor(QPalette::ToolTipText, QColor(0x2B, 0x30, 0x36));
    // Disabled text roles get a lighter grey than the shared text colour, so disabled controls
    // read as inactive.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0xA8, 0xAE, 0xB6));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xA8, 0xAE, 0xB6));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0xA8, 0xAE, 0xB6));
    QApplication::setPalette(p);

    // The CJK family draws Latin text too; its regional variant picks the right glyph forms.
    const QString family = languageKey == QLatin1String("hk") ? QStringLiteral("Noto Sans CJK HK")
                                                              : QStringLiteral("Noto Sans CJK SC");
    // When the family is not installed, the application font is left as it was.
    if (QFontDatabase::families().contains(family)) {
        QFont font = QApplication::font();
        font.setFamily(family);
        app.setFont(font);
    }
}
