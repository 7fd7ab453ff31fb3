#pragma once
// The simulator's log: one line per event on standard error. Never pass a password or a key.

void simLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
