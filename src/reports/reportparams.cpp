/*
 * Reads, clamps and writes the report settings of an ini file, converts between report numbers,
 * report slots and variants, and resolves the selected codes and week ranges. Tables of member
 * pointers drive both readReportParams and writeReportParams, so each setting is read and written
 * under the same section and key. Reading keeps the defaults of a fresh ReportParams for missing
 * keys and then clamps. Writing clamps a copy and first erases the three sections it owns.
 */
#include "reports/reportparams.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/textutil.h"

#include <algorithm>

namespace quivra {

namespace {

// Index k holds the report number of slot k, and index 0 is unused. Two-digit values are report *
// 10 + variant, so 41 is report 4 with variant 1.
constexpr std::array<int, ReportSlotCount + 1> SlotNumbers = {0, 1, 2, 3, 41, 42, 5, 61, 62, 63};

// The HTML switches with their keys, in stored order.
struct HtmlFlag
{
    const char *key;
    // A pointer to a bool member lets one loop read or write every switch. "Titles" and "Footer"
    // also appear in ReportFlags, but they go to the "Reports" section, so the keys do not clash.
    bool ReportParams::*field;
};
constexpr HtmlFlag HtmlFlags[] = {
    {"Titles", &ReportParams::titles},
    {"Colors", &ReportParams::colours},
    {"Fontface", &ReportParams::fontFace},
    {"EqualWidth", &ReportParams::equalWidth},
    {"LeftAlign", &ReportParams::leftAlign},
    {"CourseRef", &ReportParams::eventRefs},
    {"CompRef", &ReportParams::resourceRefs},
    {"LowerCase", &ReportParams::lowerCase},
    {"TimePeriodsOnBothSides", &ReportParams::bellsBothSides},
    {"FBLogo", &ReportParams::facebook},
    {"Transparent", &ReportParams::transparent},
    {"DailyTimetables", &ReportParams::dailyPages},
    {"ICSFiles", &ReportParams::icsFiles},
    {"Header", &ReportParams::headerFile},
    {"Footer", &ReportParams::footerFile},
    {"Intranet", &ReportParams::intranet},
};

struct ReportFlag
{
    const char *key;
    bool ReportParams::*field;
};
constexpr ReportFlag ReportFlags[] = {
    {"Titles", &ReportParams::threeLineHeaders},
    {"UnAssigned", &ReportParams::unscheduled},
    {"EmptyTables", &ReportParams::emptyTables},
    {"VertCenter", &ReportParams::verticalCentre},
    {"NumberLessons", &ReportParams::numberedLessons},
    {"HideMatches", &ReportParams::hideMatches},
    {"SuppressLastCells", &ReportParams::suppressLastCells},
    {"WrapLines", &ReportParams::wrapLines},
    {"Footer", &ReportParams::footer},
};

struct IntField
{
    const char *section;
    const char *key;
    int ReportParams::*field;
};
// These are read before the per-category table masks, which fall back to the tableMask read here.
constexpr IntField IntFields[] = {
    {"Reports", "ShowFields", &ReportParams::showFields},
    {"Reports", "FormatChoice", &ReportParams::formatChoice},
    {"Reports", "TableMask", &ReportParams::tableMask},
    {"Reports", "WeekOptions", &ReportParams::weekOptions},
    {"Reports", "MiscOptions", &ReportParams::miscOptions},
    {"Reports", "MinCellRows", &ReportParams::minCellRows},
    {"Reports", "MaxCellRows", &ReportParams::maxCellRows},
    {"Reports", "WeekFormat", &ReportParams::weekFormat},
    {"Reports", "CodeFormat", &ReportParams::codeFormat},
    {"Reports", "LogoSpace", &ReportParams::logoSpace},
    {"Reports", "FirstWeek", &ReportParams::firstWeek},
    {"Reports", "LastWeek", &ReportParams::lastWeek},
    {"Reports", "LastReport", &ReportParams::report},
    {"HTML", "Cellspacing", &ReportParams::cellSpacing},
    {"HTML", "Cellpadding", &ReportParams::cellPadding},
    {"HTML", "Border", &ReportParams::border},
    {"HTML", "Width", &ReportParams::width},
    {"HTML", "Suffix", &ReportParams::suffix},
    {"HTML", "CategoryMode", &ReportParams::categoryMode},
    {"HTML", "PublishMemos", &ReportParams::publishMemos},
    {"HTML", "HTMLReports", &ReportParams::htmlReports},
    {"HTML", "DaySlotUse", &ReportParams::daySlotUse},
};

struct TextField
{
    const char *section;
    const char *key;
    std::string ReportParams::*field;
};
constexpr TextField TextFields[] = {
    {"Reports", "PrintFile", &ReportParams::printFile},
    {"HTML", "tdFont", &ReportParams::cellFont},
    {"HTML", "Tag", &ReportParams::tag},
    {"HTML", "Prefix", &ReportParams::prefix},
    {"HTML", "Charset", &ReportParams::charset},
};

// The value from readInteger is narrowed to int.
int readInt(const IniFile &ini, const char *section, const std::string &key, int fallback)
{
    return static_cast<int>(ini.readInteger(section, key, fallback));
}

} // namespace

// Report 4 keeps its variant in bits 3-5 of miscOptions and report 6 in bits 6-8, stored
// zero-based. For example, miscOptions 16 gives (16 >> 3) & 7 = 2, so report 4 has variant 3.
// Every other report has variant 0.
int ReportParams::variant() const
{
    if (report == 4)
        return ((miscOptions >> 3) & 7) + 1;
    if (report == 6)
        return ((miscOptions >> 6) & 7) + 1;
    return 0;
}

void ReportParams::setVariant(int v)
{
    // Clamping to 1..8 keeps the zero-based value within three bits. Only the field of the current
    // report is replaced, and the other bits stay as they were.
    const int zeroBased = clampInt(v, 1, 8) - 1;
    if (report == 4)
        miscOptions = (miscOptions & ~(7 << 3)) | (zeroBased << 3);
    else if (report == 6)
        miscOptions = (miscOptions & ~(7 << 6)) | (zeroBased << 6);
}

int ReportParams::reportNumber() const
{
    // For example, report 6 with variant 2 gives 62, and report 3 gives 3.
    return report == 4 || report == 6 ? report * 10 + variant() : report;
}

void ReportParams::setReportNumber(int number)
{
    // A number such as 63 sets report 6 first, so that setVariant(3) writes into the bit field of
    // report 6. Numbers up to 10 set only report and leave miscOptions unchanged.
    if (number > 10) {
        report = number / 10;
        setVariant(number % 10);
    } else {
        report = number;
    }
}

int ReportParams::cellFormat(int category) const
{
    // The per-category mask is used only when the switch is on and the category is 0..7. Otherwise
    // the single tableMask applies.
    if (!tableMaskByCategory || category < 0 || category > 7)
        return tableMask;
    return tableMaskCat[static_cast<std::size_t>(category)];
}

int slotReportNumber(int slot)
{
    // A slot outside 1..ReportSlotCount gives 0.
    return slot >= 1 && slot <= ReportSlotCount ? SlotNumbers[static_cast<std::size_t>(slot)] : 0;
}

int reportNumberSlot(int number)
{
    // This linear search is the inverse of slotReportNumber: 41 gives slot 4. A plain 4, which has
    // no variant, matches no slot and gives 0.
    for (int slot = 1; slot <= ReportSlotCount; ++slot)
        if (SlotNumbers[static_cast<std::size_t>(slot)] == number)
            return slot;
    return 0;
}

std::string reportTitle(int report)
{
    // The empty entry 0 lets the report number index the table directly.
    static const char *const Titles[] = {"",
                                         "Events",
                                         "Resources",
                                         "Timetables",
                                         "Events by resources",
                                         "Resources by events",
                                         "Timeline report"};
    return report >= 1 && report <= 6 ? Titles[report] : "";
}

bool reportListsEvents(int report)
{
    // Only reports 1 and 5 list event codes, and the others list the remaining codes.
    // selectAllCodes picks codes by this test.
    return report == 1 || report == 5;
}

void clampReportParams(ReportParams &p)
{
    p.report = clampInt(p.report, 1, 6);
    p.weekFormat = clampInt(p.weekFormat, 0, 3);
    p.codeFormat = clampInt(p.codeFormat, 0, 3);
    p.logoSpace = clampInt(p.logoSpace, 0, 30);
    // Only the low nine field bits are kept, and FieldFirst, FieldNumber and FieldCode are always
    // set.
    p.showFields = (p.showFields & 0x1FF) | FieldFirst | FieldNumber | FieldCode;
    p.minCellRows = clampInt(p.minCellRows, 1, 129);
    p.maxCellRows = clampInt(p.maxCellRows, 1, 241);
    // This is done after both clamps so the maximum is never below the minimum. For example, min
    // 50 and max 20 become max 50.
    p.maxCellRows = std::max(p.maxCellRows, p.minCellRows);
    p.formatChoice = clampInt(p.formatChoice, 1, 3);
    p.cellSpacing = clampInt(p.cellSpacing, 0, 99);
    p.cellPadding = clampInt(p.cellPadding, 0, 99);
    p.border = clampInt(p.border, 0, 99);
    p.width = clampInt(p.width, 0, 100);
    p.suffix = clampInt(p.suffix, 0, 2);
    p.firstChar = static_cast<char>(clampInt(p.firstChar, 'a', 'z'));
    p.categoryMode = clampInt(p.categoryMode, 0, 2);
    p.publishMemos &= 3;
    // Week 0 is kept because reportWeeks and publishWeeks read it as a default week.
    p.firstWeek = clampInt(p.firstWeek, 0, MaxWeeks);
    p.lastWeek = clampInt(p.lastWeek, 0, MaxWeeks);
}

ReportParams readReportParams(const IniFile &ini)
{
    // Each read uses the current field as its fallback, so a missing key keeps the default of
    // ReportParams.
    ReportParams p;
    for (const IntField &f : IntFields)
        p.*f.field = readInt(ini, f.section, f.key, p.*f.field);
    for (const TextField &f : TextFields)
        p.*f.field = ini.readString(f.section, f.key, p.*f.field);
    for (const ReportFlag &f : ReportFlags)
        p.*f.field = ini.readBool("Reports", f.key, p.*f.field);
    for (const HtmlFlag &f : HtmlFlags)
        p.*f.field = ini.readBool("HTML", f.key, p.*f.field);
    p.tableMaskByCategory = ini.readBool("Reports", "TableMaskByCategory", false);
    // Each category mask falls back to the tableMask already read above.
    for (std::size_t k = 0; k < p.tableMaskCat.size(); ++k)
        p.tableMaskCat[k] =
            readInt(ini, "Reports", "TableMaskCat" + std::to_string(k), p.tableMask);
    p.firstChar =
        static_cast<char>(clampInt(readInt(ini, "HTML", "FirstChar", p.firstChar), 'a', 'z'));
    for (std::size_t k = 0; k < p.tableColours.size(); ++k)
        p.tableColours[k] = static_cast<std::int32_t>(
            ini.readInteger("HTML", "Color" + std::to_string(k), p.tableColours[k]));
    for (std::size_t k = 0; k < p.linkColours.size(); ++k)
        p.linkColours[k] = static_cast<std::int32_t>(
            ini.readInteger("HTML", "BodyLink" + std::to_string(k), p.linkColours[k]));
    // Entry 0 of daySlots is neither read nor written, and a missing key clears the entry.
    for (std::size_t k = 1; k < p.daySlots.size(); ++k)
        p.daySlots[k] = ini.readString("HTML", "DaySlot" + std::to_string(k), "");
    p.webFont.name = ini.readString("HTMLFont", "Name", p.webFont.name);
    p.webFont.style = ini.readString("HTMLFont", "Style", p.webFont.style);
    p.webFont.height = readInt(ini, "HTMLFont", "Height", p.webFont.height);
    p.webFont.size = readInt(ini, "HTMLFont", "Size", p.webFont.size);
    p.webFont.charset = readInt(ini, "HTMLFont", "Charset", p.webFont.charset);
    // Gaps in the Code numbering are skipped. The marks of each code default to 1 and are clamped
    // to 1..31.
    for (int i = 1; i <= MaxCodes; ++i) {
        const std::string key = std::to_string(i);
        const auto code = ini.value("Codes", "Code" + key);
        if (!code)
            continue;
        const int marks = clampInt(readInt(ini, "Codes", "Attr" + key, 1), 1, 31);
        p.codes.emplace_back(*code, marks);
    }
    // This overrides whatever the "LowerCase" key held, so lowerCase is always true after reading.
    p.lowerCase = true;
    clampReportParams(p);
    return p;
}

void writeReportParams(const ReportParams &p, IniFile &ini)
{
    // Clamping a copy leaves the caller's parameters untouched.
    ReportParams c = p;
    clampReportParams(c);
    // Erasing the sections first drops keys this function no longer writes, such as Code entries
    // beyond the current count.
    for (const char *section : {"Reports", "HTML", "Codes"})
        ini.eraseSection(section);
    for (const IntField &f : IntFields)
        ini.writeInteger(f.section, f.key, c.*f.field);
    for (const TextField &f : TextFields)
        ini.writeString(f.section, f.key, c.*f.field);
    // "ToPrinter" is always stored as false.
    ini.writeBool("Reports", "ToPrinter", false);
    for (const ReportFlag &f : ReportFlags)
        ini.writeBool("Reports", f.key, c.*f.field);
    ini.writeBool("Reports", "TableMaskByCategory", c.tableMaskByCategory);
    for (std::size_t k = 0; k < c.tableMaskCat.size(); ++k)
        ini.writeInteger("Reports", "TableMaskCat" + std::to_string(k), c.tableMaskCat[k]);
    for (const HtmlFlag &f : HtmlFlags)
        ini.writeBool("HTML", f.key, c.*f.field);
    ini.writeInteger("HTML", "FirstChar", c.firstChar);
    for (std::size_t k = 0; k < c.tableColours.size(); ++k)
        ini.writeInteger("HTML", "Color" + std::to_string(k), c.tableColours[k]);
    for (std::size_t k = 0; k < c.linkColours.size(); ++k)
        ini.writeInteger("HTML", "BodyLink" + std::to_string(k), c.linkColours[k]);
    for (std::size_t k = 1; k < c.daySlots.size(); ++k)
        ini.writeString("HTML", "DaySlot" + std::to_string(k), c.daySlots[k]);
    ini.writeString("HTMLFont", "Name", c.webFont.name);
    ini.writeString("HTMLFont", "Style", c.webFont.style);
    ini.writeInteger("HTMLFont", "Height", c.webFont.height);
    ini.writeInteger("HTMLFont", "Size", c.webFont.size);
    ini.writeInteger("HTMLFont", "Charset", c.webFont.charset);
    // Codes are renumbered from 1 without gaps, whatever numbers they had when read.
    int i = 0;
    for (const auto &[code, marks] : c.codes) {
        ++i;
        ini.writeString("Codes", "Code" + std::to_string(i), code);
        ini.writeInteger("Codes", "Attr" + std::to_string(i), clampInt(marks, 1, 31));
    }
}

std::vector<CodeId> selectedCodes(const ScheduleData &d, const ReportParams &p)
{
    std::vector<CodeId> ids;
    for (const auto &entry : p.codes) {
        // A code that findCode does not know (id 0) is dropped, and its marks are not used here.
        const CodeId c = findCode(d, entry.first);
        if (c != 0)
            ids.push_back(c);
    }
    // Sorting and deduplicating turn a code listed twice into one id.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

void selectAllCodes(const ScheduleData &d, ReportParams &p)
{
    // Replaces the selection with every code of the kind the report lists, each with marks 1.
    p.codes.clear();
    const bool events = reportListsEvents(p.report);
    for (int c = 1; c <= d.codeCount; ++c) {
        const auto id = static_cast<CodeId>(c);
        if (isEventCode(d, id) == events)
            p.codes.emplace_back(d.codes[id].code.str(), 1);
    }
}

std::pair<int, int> reportWeeks(const ScheduleData &d, const ReportParams &p)
{
    // With no used weeks the range is still week 1. A stored week of 0 means the current week.
    const int used = std::max(1, usedWeeks(d));
    const int current = clampInt(d.currentWeek, 1, used);
    const int first = clampInt(p.firstWeek == 0 ? current : p.firstWeek, 1, used);
    // The last week is clamped to be no earlier than the first. For example, with 10 used weeks,
    // current week 4, firstWeek 0 and lastWeek 12, the result is 4..10. With firstWeek 7 and
    // lastWeek 3, it is 7..7.
    const int last = clampInt(p.lastWeek == 0 ? current : p.lastWeek, first, used);
    return {first, last};
}

// Unlike reportWeeks, a stored 0 here means the whole run of used weeks: week 1 for the first week
// and the last used week for the last.
std::pair<int, int> publishWeeks(const ScheduleData &d, const ReportParams &p)
{
    const int used = std::max(1, usedWeeks(d));
    const int first = clampInt(p.firstWeek == 0 ? 1 : p.firstWeek, 1, used);
    const int last = clampInt(p.lastWeek == 0 ? used : p.lastWeek, first, used);
    return {first, last};
}

} // namespace quivra
