#pragma once
// The tips of the set-trading-password sheet, recomputed on every keystroke.

#include <QString>

struct KVPasswordTip {
    QString text;
    bool red = false; // a problem, not a hint
    bool ok = false;  // the password may be used / the confirmation matches
};

// Empty: the hint (acceptable); 1–5 characters: too short; six or more of one character: refused;
// otherwise weak, medium or strong by how many of digits, letters and other characters it has.
KVPasswordTip kvPasswordTip(const QString& password);
// Empty confirmation: the hint (not confirmed); equal: no tip (confirmed); else: a mismatch.
KVPasswordTip kvConfirmTip(const QString& password, const QString& confirmation);
