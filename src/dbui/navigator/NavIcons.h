#pragma once

#include "dbui/navigator/NavButton.h"

#include <QIcon>

namespace dbui {

// A small drawn icon for each navigator function (no image files to ship).
QIcon navIcon(NavButton button);

} // namespace dbui
