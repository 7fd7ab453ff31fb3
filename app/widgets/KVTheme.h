#pragma once
// The colours of rises and falls: the user's convention (setting 2002, red for rises when true)
// turned into text colours for prices and changes and background colours for cells that flash when
// a quantity grows or shrinks. One instance for the program, on the main thread; it rereads the
// setting on "kKLNotifyRedIncreaseChange", and displays take the new colours at their next redraw.

#include <QColor>

class KVTheme {
public:
    static KVTheme& currentTheme();

    // Text colour of a change: rise, fall, or black for none.
    static QColor textColorForValue(int64_t value);
    // Background of a cell whose value grew, shrank, or transparent for no change.
    static QColor backgroundColorForValue(int64_t value);

    bool redIncrease() const { return redIncrease_; }
    QColor textIncreaseColor() const { return textIncrease_; }
    QColor textDecreaseColor() const { return textDecrease_; }
    QColor backgroundIncreaseColor() const { return backgroundIncrease_; }
    QColor backgroundDecreaseColor() const { return backgroundDecrease_; }

    // Reads setting 2002 again.
    void reload();

private:
    KVTheme();

    bool redIncrease_ = true;
    QColor textIncrease_, textDecrease_, backgroundIncrease_, backgroundDecrease_;
};
