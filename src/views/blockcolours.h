#pragma once

// The colour of a block symbol of block scheduling: a fixed palette, one colour per symbol, the
// same in the "Block scheduling" dialog and in the Timetables view.

#include "commands/tools/blockscheduling.h"

#include <QColor>

namespace quivra {

inline QColor blockSymbolColour(char symbol)
{
    const auto at = BlockSymbols.find(symbol);
    if (at == std::string_view::npos)
        return {};
    return QColor::fromHsv(static_cast<int>(at * 47 % 360), 90, 245);
}

} // namespace quivra
