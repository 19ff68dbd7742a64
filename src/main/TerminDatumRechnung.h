#pragma once

// The roll-forward's month arithmetic belongs to the domain layer (domain/Termine.h); the
// main window's code and its tests know it by these names.

#include "domain/Termine.h"

using domain::datumsFehlerText;
using domain::naechsterTermin;
