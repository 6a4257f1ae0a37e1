/*
 * Fits top-level windows onto the desktop's screens. fitRect is the plain geometry, moving and
 * shrinking a rectangle into an area. availableAreaFor picks the screen that overlaps a rectangle
 * most and gives that screen's available area. placeWindow restores a stored place through these
 * two. placeBeside puts a tool window right of its owner's frame, level with the top of the
 * owner's central widget.
 */
#include "shell/platform/screenfit.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace quivra {

QRect fitRect(QRect wanted, const QRect &available, const QSize &fallback, const QSize &smallest)
{
    // If either dimension is below smallest, the whole size is replaced by fallback while the
    // top-left stays.
    if (wanted.width() < smallest.width() || wanted.height() < smallest.height())
        wanted.setSize(fallback);
    // An empty area, as when no screen exists, leaves the rectangle unclamped.
    if (available.isEmpty())
        return wanted;
    // Shrinking first keeps the clamp bounds in order, as std::clamp needs. With an area spanning
    // 0 to 1920, a rectangle at x 1800 that is 400 wide moves to 1520.
    wanted.setWidth(std::min(wanted.width(), available.width()));
    wanted.setHeight(std::min(wanted.height(), available.height()));
    const int left = std::clamp(wanted.left(), available.left(),
                                available.left() + available.width() - wanted.width());
    const int top = std::clamp(wanted.top(), available.top(),
                               available.top() + available.height() - wanted.height());
    wanted.moveTo(left, top);
    return wanted;
}

QRect availableAreaFor(const QRect &area)
{
    QScreen *best = nullptr;
    long long bestOverlap = 0;
    // Overlap is measured against each screen's full geometry. The strict comparison lets the
    // first screen win ties, and a rectangle on no screen falls to the primary screen.
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect common = screen->geometry().intersected(area);
        const long long overlap = static_cast<long long>(common.width()) * common.height();
        if (overlap > bestOverlap) {
            best = screen;
            bestOverlap = overlap;
        }
    }
    if (!best)
        best = QGuiApplication::primaryScreen();
    return best ? best->availableGeometry() : QRect();
}

void placeWindow(QWidget &window, const QRect &wanted, const QSize &fallback)
{
    const QRect place = fitRect(wanted, availableAreaFor(wanted), fallback);
    // move() and pos() both place the window's frame, so a place read back with pos() and
    // stored comes back where it was.
    window.resize(place.size());
    window.move(place.topLeft());
}

void placeBeside(QWidget &tool, const QWidget &owner)
{
    const QWidget &window = *owner.window();
    const QRect frame = window.frameGeometry();
    const QRect available = availableAreaFor(frame);
    // Below the owner's title, menu bar and tool bars: the top of its central widget.
    int top = window.mapToGlobal(QPoint(0, 0)).y();
    if (const auto *main = qobject_cast<const QMainWindow *>(&window);
        main && main->centralWidget())
        top = main->centralWidget()->mapToGlobal(QPoint(0, 0)).y();
    QSize size = tool.size();
    size.setWidth(std::min(size.width(), available.width()));
    size.setHeight(std::min(size.height(), available.height()));
    // If the right side lacks room, the tool's right edge lines up with the frame's right edge.
    // Frame right edge 999, tool 300 wide, screen ending at 1200: 1000 + 300 > 1200, so left
    // becomes 700.
    int left = frame.right() + 1;
    if (left + size.width() > available.left() + available.width())
        left = frame.right() + 1 - size.width();
    // Passing the tool's own size as fallback, with a 1 by 1 smallest, keeps fitRect from ever
    // swapping the size for a default.
    const QRect place = fitRect(QRect(QPoint(left, top), size), available, size, QSize(1, 1));
    tool.resize(place.size());
    tool.move(place.topLeft());
}

} // namespace quivra
