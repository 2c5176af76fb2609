#pragma once
// Fonts named by the window's design, which may be missing on the system.

#include <QStringList>

// The families of the list that are installed, in the list's order; the whole list
// when none is. Qt picks the same face either way, but a missing first family makes
// it ask fontconfig for a sorted fallback of every font before it tries the next one.
QStringList installedFamilies(const QStringList& families);

// Reads the list of installed families, which starts fontconfig the first time: the
// program does that before its first text anyway, and can do it while it waits.
void readInstalledFamilies();
