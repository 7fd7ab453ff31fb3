#pragma once
// Amounts of money as the funds and positions tables write them: two decimals, thousands grouped.

#include <QString>

// 1234567.891 -> "1,234,567.89", -0.004 -> "0.00".
QString kvMoneyText(double value);
// The same with "+" before amounts above zero: 12.5 -> "+12.50".
QString kvSignedMoneyText(double value);
// -1, 0 or 1 by the amount in cents, so that what shows as "0.00" is drawn as no change.
int kvMoneySign(double value);
