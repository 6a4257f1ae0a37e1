#pragma once

// What the files of the Collections editor share.

#include <sstream>
#include <string>
#include <string_view>

namespace quivra::collections {

// The message `pattern` with each "{}" replaced by the next argument, in order.
template <typename... Args> std::string fill(std::string_view pattern, const Args &...args)
{
    std::ostringstream out;
    std::size_t at = 0;
    auto one = [&](const auto &arg) {
        const std::size_t hole = pattern.find("{}", at);
        if (hole == std::string_view::npos)
            return;
        out << pattern.substr(at, hole - at) << arg;
        at = hole + 2;
    };
    (one(args), ...);
    out << pattern.substr(at);
    return out.str();
}

} // namespace quivra::collections
