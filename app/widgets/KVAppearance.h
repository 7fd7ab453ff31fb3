#pragma once
// The program's look: the Fusion style with our palette and one CJK-capable font family at the
// system size, the variant following the language the program speaks.

class QApplication;
class QString;

// languageKey: the data center's "zh", "hk" or "en".
void kvApplyAppearance(QApplication& app, const QString& languageKey);
