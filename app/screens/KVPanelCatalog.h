#pragma once
// The program's panel classes, registered by name so that a saved layout can make them and
// nothing else.

// Registers every panel class; harmless to call again.
void kvRegisterPanelClasses();
