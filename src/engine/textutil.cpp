/*
 * Byte-string helpers for separator-terminated lists, text cleaning, trimming and ASCII case,
 * integer parsing, clamping, wrapping and hex output, plus a day-count calendar built on
 * std::chrono civil dates counted from SerialEpoch. The list functions walk the list item by item,
 * using find on the separator. cleanText and hasControlCharacters share isControl, and trim hands
 * its right side to trimRight. The date functions convert through year_month_day; isoWeek,
 * serialToYmd and ymdToSerial rest on dateSerial and serialToDate, which bound the span to
 * FirstSerial..LastSerial.
 */
#include "engine/textutil.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <limits>

namespace quivra {

namespace {

using namespace std::chrono;

// Day 0 of the serial count.
constexpr sys_days SerialEpoch = sys_days{1899y / December / 30};

// Serials of the first and the last day the date helpers accept (years 1..9999).
constexpr std::int32_t FirstSerial =
    static_cast<std::int32_t>((sys_days{year{1} / January / 1} - SerialEpoch).count());
// With FirstSerial this bounds serialToDate and isoWeek, so each serial they convert maps into the
// years 1..9999.
constexpr std::int32_t LastSerial =
    static_cast<std::int32_t>((sys_days{year{9999} / December / 31} - SerialEpoch).count());

bool isBlank(char c)
{
    // Compared as unsigned, so bytes from 0x80 up are not blanks. A space and each byte below it
    // count; 0x7F does not count here, though isControl drops it.
    return static_cast<unsigned char>(c) <= ' ';
}

year_month_day civilOf(std::int32_t serial)
{
    // Inverse of serialOf: serial 0 is SerialEpoch itself, and serial 2 is two days later.
    return year_month_day{SerialEpoch + days{serial}};
}

std::int32_t serialOf(const year_month_day &ymd)
{
    return static_cast<std::int32_t>((sys_days{ymd} - SerialEpoch).count());
}

} // namespace

std::string inQuotes(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

std::string listItem(std::string_view list, int k, char sep)
{
    // A k below 1 gives an empty string. So do a k past the end and an empty item, so callers
    // cannot tell these apart.
    if (k < 1)
        return {};
    std::size_t begin = 0;
    // Each round takes one item, from begin up to the next separator, or to the end when the last
    // item has none. For "a$b$c$" and k 2, the first round covers 0..1 and begin moves to 2, then
    // the second round returns "b". A list ending in its separator stops once begin reaches the
    // size, so no empty item follows it.
    for (int i = 1; begin < list.size(); ++i) {
        std::size_t end = list.find(sep, begin);
        if (end == std::string_view::npos)
            end = list.size();
        if (i == k)
            return std::string(list.substr(begin, end - begin));
        begin = end + 1;
    }
    return {};
}

int listPosition(std::string_view list, std::string_view item, char sep)
{
    std::size_t begin = 0;
    for (int i = 1; begin < list.size(); ++i) {
        std::size_t end = list.find(sep, begin);
        if (end == std::string_view::npos)
            end = list.size();
        // The first matching item wins. An empty item matches an empty item, so "a$$b" gives 2 for
        // "".
        if (list.substr(begin, end - begin) == item)
            return i;
        begin = end + 1;
    }
    return 0;
}

int listCount(std::string_view list, char sep)
{
    // One item per separator, plus one for an unterminated tail. "a$b" has one separator and a
    // tail, giving 2; "a$b$" also gives 2, an empty list 0 and a lone "$" 1.
    int n = countOf(list, sep);
    if (!list.empty() && list.back() != sep)
        ++n; // a last item without its separator
    return n;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    // An empty pattern would be found at every position and never advance, so the text comes back
    // unchanged.
    if (from.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos)
            break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        // Scanning resumes after the match, so matches never overlap: "aaa" with "aa" replaced by
        // "x" gives "xa".
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

namespace {

bool isControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

} // namespace

bool hasControlCharacters(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), isControl);
}

std::string cleanText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue; // CR LF is one break: the LF makes the space
        // An LF followed by a CR is not joined: each gives its own space, so "a\n\rb" becomes "a
        // b".
        if (c == '\r' || c == '\n' || c == '\t')
            out += ' ';
        else if (!isControl(c))
            out += c;
    }
    return out;
}

std::string trim(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size() && isBlank(text[begin]))
        ++begin;
    return trimRight(text.substr(begin));
}

std::string trimRight(std::string_view text)
{
    std::size_t end = text.size();
    while (end > 0 && isBlank(text[end - 1]))
        --end;
    return std::string(text.substr(0, end));
}

int countOf(std::string_view text, char c)
{
    int n = 0;
    for (char x : text)
        n += x == c;
    return n;
}

std::string toUpperAscii(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string toLowerAscii(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

int toInt(std::string_view text, int fallback)
{
    const std::string t = trim(text);
    std::string_view digits = t;
    bool negative = false;
    // One sign is taken here and a digit must follow, so "+-5", "--5" and a lone "-" all give
    // fallback; from_chars alone would accept a leading minus.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.front() < '0' || digits.front() > '9')
        return fallback;
    std::int64_t value = 0;
    // Parsed as int64 with no sign, so the value is non-negative and negating it cannot overflow.
    // Digits beyond int64 make from_chars fail, and trailing bytes such as "12a" leave end short;
    // both give fallback.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc{} || end != digits.data() + digits.size())
        return fallback;
    if (negative)
        value = -value;
    // The int range is checked after the sign is applied, so with a 32-bit int "-2147483648" fits
    // while "2147483648" gives fallback.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(value);
}

int clampInt(int value, int low, int high)
{
    // High is applied first, so when high < low, low wins: clampInt(5, 10, 3) goes to 3, then to
    // 10.
    if (value > high)
        value = high;
    if (value < low)
        value = low;
    return value;
}

int wrapInt(int value, int low, int high)
{
    if (high < low)
        return low;
    // Computed in 64 bits so a span over the whole int range cannot overflow. For wrapInt(0, 1, 7)
    // the offset (0 - 1) % 7 is -1, raised to 6, giving 7; wrapInt(9, 1, 7) gives 2.
    const std::int64_t span = std::int64_t{high} - low + 1;
    std::int64_t offset = (std::int64_t{value} - low) % span;
    if (offset < 0)
        offset += span;
    return static_cast<int>(low + offset);
}

std::string hexText(std::uint32_t value, int digits)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    // The do loop emits at least one digit, so 0 gives "0". Digits are prepended, least
    // significant first.
    do {
        out.insert(out.begin(), Hex[value & 15]);
        value >>= 4;
    } while (value != 0);
    digits = std::min(digits, 32); // no 32-bit value needs more; a wild width pads no further
    // A width of zero or below pads nothing: hexText(255, 4) is "00FF", while hexText(255, -1) is
    // "FF".
    if (static_cast<int>(out.size()) < digits)
        out.insert(0, static_cast<std::size_t>(digits) - out.size(), '0');
    return out;
}

std::int32_t dateSerial(int y, int m, int d)
{
    // Checked before the casts to unsigned, so a negative month or day cannot wrap. ok() then
    // rejects days a month lacks, such as day 31 of month 4. The 0 returned for a refusal is also
    // the serial of SerialEpoch itself.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31)
        return 0;
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(m)},
                             day{static_cast<unsigned>(d)}};
    return ymd.ok() ? serialOf(ymd) : 0;
}

void serialToDate(std::int32_t serial, int &y, int &m, int &d)
{
    if (serial < FirstSerial || serial > LastSerial) {
        y = m = d = 0;
        return;
    }
    const year_month_day ymd = civilOf(serial);
    y = static_cast<int>(ymd.year());
    m = static_cast<int>(static_cast<unsigned>(ymd.month()));
    d = static_cast<int>(static_cast<unsigned>(ymd.day()));
}

int isoWeekday(std::int32_t serial)
{
    // Serial 2 (1 January 1900) was a Monday.
    const std::int64_t offset = (std::int64_t{serial} - 2) % 7;
    // The 64-bit difference keeps the lowest serials from overflowing, and a negative remainder is
    // lifted into 0..6. For serial 1, (1 - 2) % 7 is -1, raised to 6, giving weekday 7.
    return static_cast<int>(offset < 0 ? offset + 7 : offset) + 1;
}

int isoWeek(std::int32_t serial)
{
    // The week belongs to the year of its Thursday.
    const std::int64_t thursday = std::int64_t{serial} - isoWeekday(serial) + 4;
    // A Thursday outside the span has no year to count from, so the result is 0.
    if (thursday < FirstSerial || thursday > LastSerial)
        return 0;
    int y = 0, m = 0, d = 0;
    serialToDate(static_cast<std::int32_t>(thursday), y, m, d);
    // Whole weeks since 1 January of the Thursday's year, plus one. Serial 2 is a Monday: its
    // Thursday is serial 5, year 1900 begins at serial 2, and (5 - 2) / 7 + 1 gives week 1.
    return static_cast<int>((thursday - dateSerial(y, 1, 1)) / 7 + 1);
}

std::string serialToYmd(std::int32_t serial)
{
    int y = 0, m = 0, d = 0;
    serialToDate(serial, y, m, d);
    // serialToDate zeroes all three fields outside the span, and year 0 never comes out inside it.
    if (y == 0)
        return {};
    // Packed as yyyymmdd, then written digit by digit from the right into eight places, so years
    // below 1000 keep their leading zeros: year 1, month 1, day 1 becomes "00010101".
    unsigned value = static_cast<unsigned>(y) * 10000u + static_cast<unsigned>(m) * 100u +
                     static_cast<unsigned>(d);
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i, value /= 10)
        out[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    return out;
}

std::int32_t ymdToSerial(std::string_view yyyymmdd)
{
    if (yyyymmdd.size() != 8)
        return 0;
    // Eight checked digits hold no sign or blank and fit an int at 99999999, so toInt cannot fall
    // back here. A year 0 or a month 13 still reaches dateSerial, which returns 0.
    for (char c : yyyymmdd)
        if (c < '0' || c > '9')
            return 0;
    const int value = toInt(yyyymmdd, 0);
    return dateSerial(value / 10000, value / 100 % 100, value % 100);
}

} // namespace quivra
