// Precompiled for the targets that link Qt Gui but no widgets: core.h and the painting and
// font headers of the report engine.
#pragma once

#include "core.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
