#pragma once
// The simulator's log: one line per event on standard error. Never pass a password or a key.

void simLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// On by default; a program that runs the simulator inside it (the CLI's demo) may keep its standard
// error for its own messages.
void simLogSetEnabled(bool enabled);
