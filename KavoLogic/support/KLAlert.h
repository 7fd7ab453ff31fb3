#pragma once
// A price alert for one stock, kept in a small property-list file of its own under the user's
// private folder (<privatePath>/alerts/<code>.alert, readable by the user only). Every value is
// stored as text: prices and percentages with three decimals, wantNews as 0 or 1.

#include <QString>

#include <memory>

class KLAlert {
public:
    // The alert of code, read from its file when there is one (a missing file or value reads as 0
    // and false, a malformed file as an empty alert). Null when code is not 1 to 32 ASCII letters,
    // digits and dots, or is "." or "..": the code names a file.
    static std::shared_ptr<KLAlert> initWithCode(const QString& code);

    // Writes the file atomically with mode 0600. False when the symbol is not a valid code, the
    // folder cannot be made private, the target is a symlink, or the write fails.
    bool save() const;

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol) { symbol_ = symbol; }
    float highPrice() const { return highPrice_; }
    void setHighPrice(float price) { highPrice_ = price; }
    float lowPrice() const { return lowPrice_; }
    void setLowPrice(float price) { lowPrice_ = price; }
    float highPercentage() const { return highPercentage_; }
    void setHighPercentage(float percentage) { highPercentage_ = percentage; }
    float lowPercentage() const { return lowPercentage_; }
    void setLowPercentage(float percentage) { lowPercentage_ = percentage; }
    bool wantNews() const { return wantNews_; }
    void setWantNews(bool wantNews) { wantNews_ = wantNews; }

private:
    void read();

    QString symbol_;
    float highPrice_ = 0;
    float lowPrice_ = 0;
    float highPercentage_ = 0;
    float lowPercentage_ = 0;
    bool wantNews_ = false;
};

using KLAlertRef = std::shared_ptr<KLAlert>;
