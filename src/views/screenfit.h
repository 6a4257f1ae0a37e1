#pragma once

// Where top-level windows go on the desktop: a stored place that is kept where it still fits,
// and tool windows beside the view they belong to rather than over the frame's menu bar.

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

// Where a tool window of `size` goes beside the rectangle `owner` (global coordinates): right
// of it where `available` has room, else left of it, else over its right part; at height `top`;
// never larger than `available` nor outside it.
QRect besideRect(const QRect &owner, QSize size, int top, const QRect &available);

// Places the tool window `tool` beside the widget `owner` (a view), below the menu bar and tool
// bars of the owner's window; never larger than the screen.
void placeBeside(QWidget &tool, const QWidget &owner);
// Shows `tool`, placed beside `owner` the first time it is shown.
void showBeside(QWidget &tool, const QWidget &owner);

} // namespace quivra
