#pragma once

#include <QString>

class QWidget;
class UserPreferences;

// Where a window was and how big, kept in the user's preferences under a name so the next run
// puts it back. Every resizable window of the program goes through here.
namespace WindowPlacement {

// Puts window where it was last; false when nothing was remembered (the window stays as it is).
bool restore(QWidget* window, const UserPreferences& preferences, const QString& name);
// Remembers window's place and writes the preferences. A failed write loses only the place.
void remember(const QWidget* window, UserPreferences& preferences, const QString& name);
// Gives target the same place, size and maximised state as source.
void copy(const QWidget* source, QWidget* target);

} // namespace WindowPlacement
