#include "views/screenfit.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace quivra {

QRect fitRect(QRect wanted, const QRect &available, const QSize &fallback, const QSize &smallest)
{
    if (wanted.width() < smallest.width() || wanted.height() < smallest.height())
        wanted.setSize(fallback);
    if (available.isEmpty())
        return wanted;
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

QRect besideRect(const QRect &owner, QSize size, int top, const QRect &available)
{
    size.setWidth(std::min(size.width(), available.width()));
    size.setHeight(std::min(size.height(), available.height()));
    const int right = available.left() + available.width();
    int left = owner.left() + owner.width(); // right of the owner
    if (left + size.width() > right) {
        left = owner.left() - size.width(); // left of it
        if (left < available.left())
            left = owner.left() + owner.width() - size.width(); // over its right part
    }
    return fitRect(QRect(QPoint(left, top), size), available, size, QSize(1, 1));
}

void placeBeside(QWidget &tool, const QWidget &owner)
{
    const QWidget &window = *owner.window();
    const QRect area(owner.mapToGlobal(QPoint(0, 0)), owner.size());
    const QRect available = availableAreaFor(window.frameGeometry());
    // Never above the owner, nor over the menu bar and tool bars of its window.
    int top = area.top();
    if (const auto *main = qobject_cast<const QMainWindow *>(&window);
        main && main->centralWidget())
        top = std::max(top, main->centralWidget()->mapToGlobal(QPoint(0, 0)).y());
    // A window whose least size is more than the screen would stand out of it.
    if (QLayout *layout = tool.layout()) {
        const QSize least = tool.minimumSizeHint();
        if (least.width() > available.width() || least.height() > available.height()) {
            layout->setSizeConstraint(QLayout::SetNoConstraint);
            tool.setMinimumSize(0, 0);
        }
    }
    // The window's frame (known once it is shown) counts too.
    const QSize margins = tool.frameGeometry().size() - tool.size();
    const QRect place = besideRect(area, tool.size() + margins, top, available);
    tool.resize(place.size() - margins);
    tool.move(place.topLeft());
}

void showBeside(QWidget &tool, const QWidget &owner)
{
    // Placed the first time only: where the user moves it afterwards, it stays.
    static const char *const placed = "quivraPlacedBeside";
    const bool first = !tool.isVisible() && !tool.property(placed).toBool();
    tool.show();
    if (first) {
        placeBeside(tool, owner);
        tool.setProperty(placed, true);
    }
}

} // namespace quivra
