#pragma once
// How many shares the order screen lets the user buy or sell at the entered price, from the
// user's purchasing power and positions. A change of a working order (orderID non-zero) first
// releases the order's unfilled part. Called on the main thread.

#include "model/KLOrder.h"
#include "model/KLUser.h"

// Whole lots, in shares; 0 for a price of 0 or below, a lot size of 0 or no user.
double maxBuyForOrder(const KLOrder& order, const KLUser& user);
// Tradeable shares of the first position of the code, not rounded to lots.
double maxSellForOrder(const KLOrder& order, const KLUser& user);

// The same for the data center's user.
double maxBuyForOrder(const KLOrder& order);
double maxSellForOrder(const KLOrder& order);
