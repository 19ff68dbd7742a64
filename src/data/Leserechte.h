#pragma once

#include <QString>

/// The process-wide read-only flag: false until it is set once at start-up from the private
/// setting Rights, then true exactly when Rights is "L". Read by the change-mode gate and by
/// every command that writes on the user's behalf.
extern bool NurLeserechte;

/// Sets NurLeserechte from the current row of the private settings ("L", exactly: read only).
/// A closed or empty settings table leaves read and write rights.
void NurLeserechteSetzen();

/// The text of a refused write for read-only users.
QString NurLeserechteText();
