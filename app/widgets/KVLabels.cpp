/*
 * Builds the two standard labels: a heading that copies the label's own font with bold set, and a
 * message that word-wraps and takes a minimum width only when one above zero is given.
 */
#include "widgets/KVLabels.h"

#include <QLabel>

QLabel* kvHeadingLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QLabel* kvMessageLabel(const QString& text, QWidget* parent, int minimumWidth) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (minimumWidth > 0) label->setMinimumWidth(minimumWidth);
    return label;
}
