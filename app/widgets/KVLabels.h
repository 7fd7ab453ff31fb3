#pragma once
// The labels every sheet and page is made of: a bold heading and a wrapping message.

#include <QString>

class QLabel;
class QWidget;

QLabel* kvHeadingLabel(const QString& text, QWidget* parent);
// Wraps at the width it is given, never narrower than minimumWidth.
QLabel* kvMessageLabel(const QString& text, QWidget* parent, int minimumWidth = 0);
