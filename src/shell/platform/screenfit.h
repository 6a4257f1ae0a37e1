#pragma once

// Where top-level windows go on the desktop: a stored place that is kept where it still fits,
// and tool windows beside their owner rather than over its menu bar.

#include <QRect>

class QWidget;

namespace quivra {

// `wanted` moved and, where it must, shrunk to lie within `available`. A size below
// `smallest` in either direction is not a size anybody chose (a settings file without the
// keys, a damaged value): `fallback` is used instead, at `wanted`'s place.
QRect fitRect(QRect wanted, const QRect &available, const QSize &fallback,
              const QSize &smallest = QSize(320, 240));

// The available area of the screen that holds most of `area`, else of the primary screen.
QRect availableAreaFor(const QRect &area);

// Gives `window` (a top-level window, not yet shown) the place `wanted` as far as the desktop
// allows (see fitRect).
void placeWindow(QWidget &window, const QRect &wanted, const QSize &fallback);

// Shows the tool window `tool` beside `owner`: to the right of it where the screen has room,
// else at its right edge, below its menu bar and tool bars; never larger than the screen.
void placeBeside(QWidget &tool, const QWidget &owner);

} // namespace quivra
