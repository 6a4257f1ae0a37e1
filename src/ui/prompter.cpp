/*
 * Turns the program's questions into requests for the Dialogs backend and checks what comes back
 * before callers see it. Message questions all pass through ask, which answers silenced slots
 * without drawing, adds the silence check box, repeats the question after each Help press, turns
 * answers for buttons not offered into Closed and records a new silence in a bit set that a hook
 * receives. The option pickers build an OptionsRequest from a '$'-separated list, categories,
 * weeks, codes or lines, and accept a reply only when it names one shown option; otherwise they
 * return 0 or nothing. pickCodes also writes the answer into the codes' link marks and gives the
 * dialog a callback that changes event locks at once. The input, file, colour and font wrappers
 * bound or normalise what the backend returns.
 */
#include "ui/prompter.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/lectures.h"
#include "engine/textutil.h"

#include <algorithm>
#include <array>

namespace quivra {

namespace {

// Indexed by bit index: entry i belongs to the button bit 1 << i, so both tables must keep the
// order of the Buttons bits. For example, index 2 is the Ok bit, captioned "OK" and answering
// Answer::Ok.
constexpr std::array<const char *, Buttons::Count> ButtonCaptions = {
    "Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "No to All", "Yes to All"};
constexpr std::array<int, Buttons::Count> ButtonAnswers = {
    Answer::Yes,   Answer::No,     Answer::Ok,  Answer::Cancel,  Answer::Abort,
    Answer::Retry, Answer::Ignore, Answer::All, Answer::NoToAll, Answer::YesToAll};

// The answer a silenced question gives, which is also the only answer that may silence it.
int silencedAnswer(std::uint16_t buttons)
{
    // Yes wins over Ok when both bits are set, so Yes|No|Ok gives Yes and Ok|Cancel gives Ok. A
    // set with neither, such as Abort|Retry, gives Closed, and ask then never offers the silence
    // box.
    if (buttons & Buttons::Yes)
        return Answer::Yes;
    if (buttons & Buttons::Ok)
        return Answer::Ok;
    return Answer::Closed;
}

// Used on every reply so that a number the backend invents, or one skipped by listOptions, is
// never returned.
bool offered(const std::vector<OptionItem> &options, int number)
{
    return std::ranges::any_of(options,
                               [number](const OptionItem &o) { return o.number == number; });
}

// The shown option nearest to `number`: itself, else the next one after it, else the last.
int clampToShown(const std::vector<OptionItem> &options, int number)
{
    // Assumes the options ascend by number, as listOptions builds them, and that the list is not
    // empty, since back() is read. With shown numbers 1, 3 and 5, asking for 4 gives 5, 9 gives 5
    // and 0 gives 1.
    for (const OptionItem &o : options) {
        if (o.number >= number)
            return o.number;
    }
    return options.back().number;
}

// resize pads a short text with spaces and cuts a longer one to exactly `width` bytes, so labels
// of any length fill the same column.
std::string padOrCut(std::string text, std::size_t width)
{
    text.resize(width, ' ');
    return text;
}

} // namespace

const char *buttonCaption(int bitIndex)
{
    // An index outside 0..Count-1 gives an empty caption instead of reading past the table.
    return bitIndex >= 0 && bitIndex < Buttons::Count ? ButtonCaptions[bitIndex] : "";
}

int buttonAnswer(int bitIndex)
{
    return bitIndex >= 0 && bitIndex < Buttons::Count ? ButtonAnswers[bitIndex] : Answer::Closed;
}

// Plain has no caption of its own, so the dialog is drawn with an empty title.
std::string kindCaption(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Warning:
        return "Warning";
    case DialogKind::Error:
        return "Error";
    case DialogKind::Information:
        return "Information";
    case DialogKind::Confirm:
        return "Confirm";
    case DialogKind::Plain:
        break;
    }
    return {};
}

// Items are numbered by their position among the '$' separators, and empty or single-space items
// still use up a number, leaving a gap. For example, "Red$$ $Blue" gives {1, "Red"} and {4,
// "Blue"}. A trailing '$' adds nothing, because start then passes the end.
std::vector<OptionItem> listOptions(std::string_view list)
{
    std::vector<OptionItem> options;
    int number = 0;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find('$', start);
        if (end == std::string_view::npos)
            end = list.size();
        ++number;
        const std::string_view item = list.substr(start, end - start);
        if (!item.empty() && item != " ")
            options.push_back({number, std::string(item)});
        start = end + 1;
    }
    return options;
}

// Drops control bytes below 0x20, DEL and any character of `forbidden`, and stops once `maxBytes`
// bytes have been kept. Bytes from 0x80 up pass, so code-page letters survive. With maxBytes 1,
// "a\tb" becomes "a"; with maxBytes 0 the result is always empty.
std::string limitInput(std::string_view text, std::size_t maxBytes, std::string_view forbidden)
{
    std::string out;
    for (const char ch : text) {
        if (out.size() >= maxBytes)
            break;
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte == 0x7F || forbidden.find(ch) != std::string_view::npos)
            continue;
        out += ch;
    }
    return out;
}

// Slot 1 is bit 0 of m_silenced. Slot 0 and slots above SilenceSlots are never silenced, which is
// why destructiveDlg, always passing slot 0, always asks.
bool Prompter::silenced(int slot) const
{
    return slot >= 1 && slot <= SilenceSlots && (m_silenced & (1u << (slot - 1)));
}

// The non-destructive path of ask, shared by the plain question helpers.
int Prompter::dlg(std::string_view message, int slot, int helpTopic, std::uint16_t buttons,
                  DialogKind kind)
{
    return ask(message, slot, helpTopic, buttons, kind, false);
}

int Prompter::ask(std::string_view message, int slot, int helpTopic, std::uint16_t buttons,
                  DialogKind kind, bool destructive)
{
    // A silenced question returns the answer it was silenced with and draws nothing.
    if (silenced(slot))
        return silencedAnswer(buttons);

    MessageRequest request;
    request.caption = kindCaption(kind);
    request.text = std::string(message);
    // Bits above YesToAll are masked off, so the backend only sees buttons that have a caption and
    // an answer.
    request.buttons = buttons & ((1u << Buttons::Count) - 1);
    request.kind = kind;
    // A negative topic becomes 0, which means no Help button.
    request.helpTopic = std::max(helpTopic, 0);
    request.destructive = destructive;
    // The box is offered only for a real slot and only when Yes or Ok is on offer, since that is
    // the answer a silenced question can give.
    const bool canSilence =
        slot >= 1 && slot <= SilenceSlots && silencedAnswer(buttons) != Answer::Closed;
    if (canSilence)
        request.silenceLabel =
            kind == DialogKind::Confirm ? "Do not ask this again" : "Do not show this again";

    MessageReply reply = m_dialogs.message(request);
    // Help shows the topic beside the question, which then waits for its answer again.
    while (reply.answer == Answer::Help && request.helpTopic > 0) {
        // The same request is shown again after the help page opens, so the answer, and any ticked
        // box, come from the final showing.
        m_dialogs.showHelp(request.helpTopic);
        reply = m_dialogs.message(request);
    }
    // An answer the dialog did not offer is a fault of the backend; treat it as a close.
    int answer = reply.answer;
    // Help can still arrive here when the request had no topic; it counts as a close.
    if (answer == Answer::Help) {
        answer = Answer::Closed;
    } else if (answer != Answer::Closed) {
        bool known = false;
        // An answer is kept only if some set button bit maps to it. A Yes reply from an Ok-only
        // dialog, for example, becomes Closed.
        for (int i = 0; i < Buttons::Count; ++i)
            known = known || ((request.buttons & (1u << i)) && ButtonAnswers[i] == answer);
        if (!known)
            answer = Answer::Closed;
    }
    // The slot is silenced only when the user picked the answer a silenced question would later
    // return. Ticking the box and then pressing No silences nothing. The hook receives the whole
    // bit set, not just the new bit.
    if (canSilence && reply.silence && answer == silencedAnswer(buttons)) {
        m_silenced |= 1u << (slot - 1);
        if (m_silencedHook)
            m_silencedHook(m_silenced);
    }
    return answer;
}

bool Prompter::sureDlg(std::string_view middle, int slot, int helpTopic)
{
    // A middle of "you want to quit" gives "Are you sure you want to quit?".
    const std::string text = "Are you sure " + std::string(middle) + "?";
    return dlg(text, slot, helpTopic, Buttons::Yes | Buttons::No, DialogKind::Warning) ==
           Answer::Yes;
}

int Prompter::infoDlg(std::string_view message, int slot, int helpTopic)
{
    return dlg(message, slot, helpTopic, Buttons::Ok, DialogKind::Information);
}

bool Prompter::yesNoDlg(std::string_view message, int slot, int helpTopic)
{
    return dlg(message, slot, helpTopic, Buttons::Yes | Buttons::No, DialogKind::Confirm) ==
           Answer::Yes;
}

int Prompter::yesNoCancelDlg(std::string_view message, int slot, int helpTopic)
{
    const int answer = dlg(message, slot, helpTopic, Buttons::Yes | Buttons::No | Buttons::Cancel,
                           DialogKind::Confirm);
    // Closed, or any answer other than Yes or No, is reported as Cancel, so callers need handle
    // only three values.
    return answer == Answer::Yes || answer == Answer::No ? answer : Answer::Cancel;
}

bool Prompter::destructiveDlg(std::string_view message, int helpTopic)
{
    // Slot 0 means it can never be silenced, and the destructive flag makes No the default button.
    return ask(message, 0, helpTopic, Buttons::Yes | Buttons::No, DialogKind::Warning, true) ==
           Answer::Yes;
}

bool Prompter::sureDestructiveDlg(std::string_view middle, int helpTopic)
{
    return destructiveDlg("Are you sure " + std::string(middle) + "?", helpTopic);
}

int Prompter::warnDlg(std::string_view message, int slot, int helpTopic)
{
    return dlg(message, slot, helpTopic, Buttons::Ok, DialogKind::Warning);
}

// Returns the chosen option number, or 0 when the list yields no options, the user cancels or the
// reply names anything other than one shown option. The "don't ask" box appears only when
// keepAsking is non-null and currently true; an accepted reply with the box ticked sets it to
// false.
int Prompter::choice(std::string_view question, int helpTopic, int defaultItem,
                     std::string_view list, bool *keepAsking, std::string_view caption)
{
    OptionsRequest request;
    request.options = listOptions(list);
    if (request.options.empty())
        return 0;
    request.caption = caption.empty() ? "Select an option" : std::string(caption);
    request.question = std::string(question);
    request.helpTopic = std::max(helpTopic, 0);
    // One column per ten options, rounded up from a count below ten: 9 options give 1 column, 10
    // give 2 and 25 give 3.
    request.columns = static_cast<int>(request.options.size()) / 10 + 1;
    // A default that is not shown moves to the nearest shown option at or after it, so exactly one
    // option starts checked.
    request.checked = {clampToShown(request.options, defaultItem)};
    const bool offerDontAsk = keepAsking != nullptr && *keepAsking;
    if (offerDontAsk)
        request.dontAskLabel = "Don't ask this again";

    const OptionsReply reply = m_dialogs.options(request);
    if (!reply.accepted || reply.chosen.size() != 1 || !offered(request.options, reply.chosen[0]))
        return 0;
    if (offerDontAsk && reply.dontAsk)
        *keepAsking = false;
    return reply.chosen[0];
}

// `bits` holds bit n for option n. Options numbered above 31 are dropped, because their bit does
// not fit in 32 bits. Returns the number of shown options, or 0 when there are none or the user
// cancels, leaving `bits` untouched in both cases.
int Prompter::multiChoice(std::string_view question, int helpTopic, std::uint32_t &bits,
                          std::string_view list)
{
    OptionsRequest request;
    for (OptionItem &o : listOptions(list)) {
        if (o.number <= 31)
            request.options.push_back(std::move(o));
    }
    if (request.options.empty())
        return 0;
    request.caption = "Select options";
    request.question = std::string(question);
    request.helpTopic = std::max(helpTopic, 0);
    request.multiple = true;
    request.columns = static_cast<int>(request.options.size()) / 10 + 1;
    for (const OptionItem &o : request.options) {
        if (bits & (1u << o.number))
            request.checked.push_back(o.number);
    }

    const OptionsReply reply = m_dialogs.options(request);
    if (!reply.accepted)
        return 0;
    std::uint32_t chosen = 0;
    for (const int k : reply.chosen) {
        if (offered(request.options, k))
            chosen |= 1u << k;
    }
    // An accepted reply replaces every bit, so the bits of options not shown are cleared too.
    bits = chosen;
    return static_cast<int>(request.options.size());
}

// Returns the chosen numbers in the request's option order, whatever order the backend used, with
// repeated and unknown numbers dropped. An empty list returns nothing without drawing.
std::optional<std::vector<int>> Prompter::checkList(OptionsRequest request)
{
    request.multiple = true;
    if (request.options.empty())
        return std::nullopt;
    const OptionsReply reply = m_dialogs.options(request);
    if (!reply.accepted)
        return std::nullopt;
    std::vector<int> chosen;
    for (const OptionItem &o : request.options) {
        if (std::find(reply.chosen.begin(), reply.chosen.end(), o.number) != reply.chosen.end())
            chosen.push_back(o.number);
    }
    return chosen;
}

std::optional<OrderedSelection> Prompter::orderedChoice(OptionsRequest request)
{
    request.multiple = true;
    if (request.options.empty())
        return std::nullopt;
    const std::optional<OrderedSelection> answer = m_dialogs.orderedOptions(request);
    if (!answer)
        return std::nullopt;
    // Whatever the backend returned: each offered option once, those it left out after the
    // others in their given order, and only offered options checked.
    OrderedSelection clean;
    const auto listed = [](const std::vector<int> &v, int k) {
        return std::find(v.begin(), v.end(), k) != v.end();
    };
    // For example, with options 1, 2 and 3 and a backend order of {3, 3, 9}, this pass keeps {3},
    // and the next pass appends 1 and 2.
    for (const int k : answer->order) {
        if (offered(request.options, k) && !listed(clean.order, k))
            clean.order.push_back(k);
    }
    for (const OptionItem &o : request.options) {
        if (!listed(clean.order, o.number))
            clean.order.push_back(o.number);
    }
    for (const int k : answer->checked) {
        if (offered(request.options, k) && !listed(clean.checked, k))
            clean.checked.push_back(k);
    }
    return clean;
}

// Counts the codes of the asked kind in each category and lists only the categories that have
// members, each labelled with its name and that count. Returns the chosen category, the number 8
// for the optional "All" entry, or 0 when nothing is listed or the reply is not accepted.
int Prompter::categoryChoice(const ScheduleData &d, std::string_view question, int helpTopic,
                             int defaultCategory, CategoryChoiceOptions choiceOptions)
{
    const bool events = choiceOptions.events;
    // Indexed by category number; the loop assumes categoryOf yields 0..MaxCategories.
    std::array<int, MaxCategories + 1> members{};
    int codes = 0;
    for (int c = 1; c <= d.codeCount; ++c) {
        if (d.codes[c].isEvent() != events)
            continue;
        ++codes;
        ++members[categoryOf(d, static_cast<CodeId>(c))];
    }

    OptionsRequest request;
    const auto &names = events ? d.eventCategories : d.resourceCategories;
    for (int k = 1; k <= MaxCategories; ++k) {
        if (members[k] == 0)
            continue;
        // Without allCategories, a resource choice hides the rooms category and every category
        // whose bit is set in noTimetableMasks[1].
        if (!events && !choiceOptions.allCategories &&
            (k == d.roomsCategory || (d.noTimetableMasks[1] & (1u << k))))
            continue;
        request.options.push_back(
            {k, listItem(names.view(), k) + " (" + std::to_string(members[k]) + ")"});
    }
    if (choiceOptions.offerAll) {
        request.options.push_back({8, std::string(events ? "All events" : "All resources") + " (" +
                                          std::to_string(codes) + ")"});
    }
    if (request.options.empty())
        return 0;
    request.caption = "Select a category";
    request.question = std::string(question);
    request.helpTopic = std::max(helpTopic, 0);
    request.columns = static_cast<int>(request.options.size()) / 10 + 1;
    // A default that is not listed falls back to the first listed category.
    request.checked = {offered(request.options, defaultCategory) ? defaultCategory
                                                                 : request.options[0].number};

    const OptionsReply reply = m_dialogs.options(request);
    if (!reply.accepted || reply.chosen.size() != 1 || !offered(request.options, reply.chosen[0]))
        return 0;
    return reply.chosen[0];
}

// Offers the weeks firstWeek..lastWeek, clipped to 1..weekLimit, and returns 0 when that range is
// empty. Without `multiple` it returns one chosen week or 0. With `multiple` it rewrites the set's
// bits for the range only and returns the focused week, else the lowest checked week, else the
// preset; a cancel returns 0 and leaves the set as it was.
int Prompter::pickWeek(const ScheduleData &d, int defaultWeek, std::string_view message,
                       int lastWeek, int firstWeek, std::bitset<WeekTableSize> *multiple)
{
    const int first = std::max(firstWeek, 1);
    const int last = std::min(lastWeek, d.coding.weekLimit);
    if (first > last)
        return 0;

    // Allocated and scheduled periods of every week, over all events.
    std::array<int, WeekTableSize> allocated{};
    std::array<int, WeekTableSize> scheduled{};
    WeekAllocation wa;
    // The totals cover every event, so each line shows how full the whole week is.
    for (int c = 1; c <= d.codeCount; ++c) {
        if (!d.codes[c].isEvent())
            continue;
        loadWeekAllocation(d, static_cast<CodeId>(c), wa);
        for (int w = first; w <= last; ++w) {
            allocated[w] += wa.allocated[w];
            scheduled[w] += wa.scheduled[w];
        }
    }

    OptionsRequest request;
    request.question = std::string(message);
    request.columns = 0;
    const bool dated = weeksDated(d);
    for (int w = first; w <= last; ++w) {
        std::string line = padOrCut(formatWeek(d, w, 7), 10);
        if (dated) {
            const std::int32_t start = weekDate(d, w);
            const int days = std::max(usedDays(d), 1);
            // days is at least 1, so the range never ends before its start. For example, a
            // weekLength of 2 and 5 used days give an end of start + 7 + 4, that is start + 11.
            const DateRange range{true, start, start + (weekLength(d, w) - 1) * 7 + days - 1};
            line += "  " + formatDateRange(d, range);
        }
        line += "   [" + std::to_string(scheduled[w]) + " out of " + std::to_string(allocated[w]) +
                " periods scheduled]";
        request.options.push_back({w, std::move(line)});
    }
    // The preset is clamped into the range, so a default outside it still checks a shown week.
    const int preset = clampInt(defaultWeek, first, last);

    if (multiple == nullptr) {
        request.caption = "Select the week from the list below";
        request.checked = {preset};
        const OptionsReply reply = m_dialogs.options(request);
        if (!reply.accepted || reply.chosen.size() != 1 ||
            !offered(request.options, reply.chosen[0]))
            return 0;
        return reply.chosen[0];
    }

    request.caption = "Select multiple weeks";
    request.multiple = true;
    request.counterFormat = "%d checked";
    for (int w = first; w <= last; ++w) {
        if (multiple->test(w))
            request.checked.push_back(w);
    }
    const OptionsReply reply = m_dialogs.options(request);
    if (!reply.accepted)
        return 0;
    // Weeks outside first..last keep their bits, so a caller can keep a selection made over other
    // weeks.
    for (int w = first; w <= last; ++w)
        multiple->reset(w);
    int firstChecked = 0;
    for (const int w : reply.chosen) {
        if (w < first || w > last)
            continue;
        multiple->set(w);
        if (firstChecked == 0 || w < firstChecked)
            firstChecked = w;
    }
    // A focused week is preferred even when it is not checked.
    if (reply.focused >= first && reply.focused <= last)
        return reply.focused;
    return firstChecked != 0 ? firstChecked : preset;
}

// Lists every code of the asked kind by number, preselecting the current code when it is listed
// and the first one otherwise. Returns 0 when there is none or the reply is not accepted.
CodeId Prompter::selectCode(const ScheduleData &d, bool events)
{
    OptionsRequest request;
    request.caption = events ? "Select an event" : "Select a resource";
    request.question = "\r\n\r\nSelect code from the list";
    request.columns = 0;
    for (int c = 1; c <= d.codeCount; ++c) {
        if (d.codes[c].isEvent() == events)
            request.options.push_back({c, formatCode(d, static_cast<CodeId>(c), ShowCodeAndName)});
    }
    if (request.options.empty())
        return 0;
    request.checked = {offered(request.options, d.currentCode) ? d.currentCode
                                                               : request.options[0].number};
    const OptionsReply reply = m_dialogs.options(request);
    if (!reply.accepted || reply.chosen.size() != 1 || !offered(request.options, reply.chosen[0]))
        return 0;
    return static_cast<CodeId>(reply.chosen[0]);
}

// Invalid codes always fail. The category filter applies to both kinds, but the event filters
// apply only to events; resources pass them.
bool passesPickFilter(const ScheduleData &d, CodeId c, const CodePickFilter &filter)
{
    if (!validCode(d, c))
        return false;
    if (filter.fixedCategory != 0 && categoryOf(d, c) != filter.fixedCategory)
        return false;
    if (!d.codes[c].isEvent() || filter.events == EventFilter::All)
        return true;
    const CodeRecord &r = d.codes[c];
    switch (filter.events) {
    case EventFilter::WithRoom:
    case EventFilter::WithoutRoom: {
        const MemberList members = collectionOf(d, c);
        bool room = false;
        // The collection's element 0 holds its member count, capped here at MaxMembers. The event
        // has a room when some member is a valid resource of the rooms category.
        for (int i = 1; i <= std::min<int>(members[0], MaxMembers) && !room; ++i) {
            const CodeId m = members[static_cast<std::size_t>(i)];
            room = validCode(d, m) && !d.codes[m].isEvent() && categoryOf(d, m) == d.roomsCategory;
        }
        return room == (filter.events == EventFilter::WithRoom);
    }
    case EventFilter::FullyScheduled:
        return r.scheduled == r.allocated;
    case EventFilter::AnyScheduled:
        return r.scheduled > 0;
    case EventFilter::NotFullyScheduled:
        return r.scheduled < r.allocated;
    case EventFilter::All:
        break;
    }
    return true;
}

// Offers the codes of eventList and then resourceList, in their order, for the kinds in kindMask
// (0 meaning both), and preselects each offered code whose link marks are all set. An accepted
// answer is returned sorted ascending without repeats and is written into the marks; a cancel
// returns nothing.
std::optional<std::vector<CodeId>> Prompter::pickCodes(ScheduleData &d, std::string_view caption,
                                                       int mode, std::uint16_t kindMask,
                                                       const CodePickFilter &filter)
{
    CodePickRequest request;
    request.caption = std::string(caption);
    request.mode = mode;
    request.kindMask = kindMask;
    request.fixedCategory = filter.fixedCategory;
    request.eventFilter = filter.events;
    std::vector<CodeId> leftOut;
    // Only the kinds asked for are offered, events first, each in its list's order; only they
    // can start checked, so a selection of the other kind never shows through.
    const bool events = kindMask == 0 || (kindMask & PickEvents);
    const bool resources = kindMask == 0 || (kindMask & PickResources);
    for (const auto *order : {&d.eventList, &d.resourceList}) {
        if (order == &d.eventList ? !events : !resources)
            continue;
        // Element 0 of each list holds its length, capped at MaxCodes so a bad count cannot run
        // past the array.
        const int count = std::min<int>((*order)[0], MaxCodes);
        for (int i = 1; i <= count; ++i) {
            const CodeId c = (*order)[i];
            // A list entry of the wrong kind is skipped, so each list only contributes codes of
            // its own kind.
            if (!validCode(d, c) || d.codes[c].isEvent() != (order == &d.eventList))
                continue;
            // Codes hidden by the filter are remembered so that their old marks can be cleared on
            // acceptance; otherwise they would count as chosen although the user never saw them.
            if (!passesPickFilter(d, c, filter)) {
                leftOut.push_back(c);
                continue;
            }
            request.offered.push_back(c);
            if ((d.codes[c].flags & LinkMarksMask) == AllMarks)
                request.preset.push_back(c);
        }
    }
    // The dialog's Lock button changes the events' locks at once, whatever the answer.
    request.setLocks = [&d](const std::vector<CodeId> &chosenEvents, bool lock) {
        // Invalid codes and resources are ignored, so only events are locked or unlocked.
        for (const CodeId e : chosenEvents)
            if (validCode(d, e) && d.codes[e].isEvent())
                setLock(d, e, lock ? LockMode::Lock : LockMode::Unlock);
    };
    // Cancel changes nothing: an earlier selection left in the marks survives.
    std::optional<std::vector<CodeId>> reply = m_dialogs.pickCodes(request);
    if (!reply)
        return std::nullopt;

    std::vector<CodeId> chosen;
    // Only codes that were offered can be chosen.
    for (const CodeId c : *reply) {
        // A chosen code is kept only if it was offered, and the sort and unique below remove
        // repeats.
        if (validCode(d, c) && std::ranges::find(request.offered, c) != request.offered.end())
            chosen.push_back(c);
    }
    std::ranges::sort(chosen);
    const auto tail = std::ranges::unique(chosen);
    chosen.erase(tail.begin(), tail.end());

    // The answer is written over the codes offered only: a selection of the other kind, left
    // in the marks by an earlier pick, survives a pick of events or of resources.
    for (const CodeId c : request.offered)
        d.codes[c].flags &= static_cast<std::uint16_t>(~LinkMarksMask);
    for (const CodeId c : leftOut)
        d.codes[c].flags &= static_cast<std::uint16_t>(~LinkMarksMask);
    // AllMarks is set, which is exactly the state the preset test above reads back at the next
    // pick.
    for (const CodeId c : chosen)
        d.codes[c].flags |= AllMarks;
    return chosen;
}

// Returns the typed text within the given limits, or nothing on cancel.
std::optional<std::string> Prompter::input(std::string_view caption, std::string_view prompt,
                                           std::string_view initial, std::size_t maxBytes,
                                           std::string_view forbidden)
{
    InputRequest request;
    request.caption = std::string(caption);
    request.prompt = std::string(prompt);
    request.maxBytes = maxBytes;
    request.forbidden = std::string(forbidden);
    // The initial text is limited first, so the dialog never starts on text it would not accept.
    request.initial = limitInput(initial, maxBytes, forbidden);
    std::optional<std::string> reply = m_dialogs.input(request);
    if (!reply)
        return std::nullopt;
    // The reply is limited again, because a backend may ignore maxBytes and forbidden.
    return limitInput(*reply, maxBytes, forbidden);
}

std::optional<std::string> Prompter::openFile(const FileRequest &request)
{
    std::optional<std::string> path = m_dialogs.openFile(request);
    // An empty path counts as a cancel.
    if (!path || path->empty())
        return std::nullopt;
    return path;
}

std::optional<std::string> Prompter::saveFile(const FileRequest &request)
{
    std::optional<std::string> path = m_dialogs.saveFile(request);
    if (!path || path->empty())
        return std::nullopt;
    // Only '/' is treated as a separator, and only the last segment is checked for a dot.
    // "/tmp/plan" with extension "qvf" becomes "/tmp/plan.qvf", while "/tmp/plan.v2" and a path
    // ending in '/' are left as they are.
    const std::size_t slash = path->find_last_of('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    if (!request.defaultExtension.empty() && base < path->size() &&
        path->find('.', base) == std::string::npos)
        *path += "." + request.defaultExtension;
    return path;
}

std::optional<std::uint32_t> Prompter::chooseColour(std::string_view caption, std::uint32_t initial)
{
    ColourRequest request;
    request.caption = std::string(caption);
    // The top byte is cleared both ways, so only 0xRRGGBB values cross the interface.
    request.initial = initial & 0xFFFFFF;
    std::optional<std::uint32_t> colour = m_dialogs.chooseColour(request);
    if (!colour)
        return std::nullopt;
    return *colour & 0xFFFFFF;
}

// ---- Pickers over codes the caller lists ----------------------------------------------------

std::optional<std::vector<CodeId>> Prompter::pickAmong(const ScheduleData &d,
                                                       std::string_view caption,
                                                       const std::vector<CodeId> &offered,
                                                       const std::vector<CodeId> &preset)
{
    // An empty list gives an empty selection, not a cancel, and draws no dialog.
    if (offered.empty())
        return std::vector<CodeId>{};
    CodePickRequest request;
    request.caption = std::string(caption);
    bool events = false, resources = false;
    // kindMask is built from the kinds actually offered; an invalid code counts as a resource.
    for (const CodeId c : offered) {
        request.offered.push_back(c);
        (validCode(d, c) && d.codes[c].isEvent() ? events : resources) = true;
        if (std::ranges::find(preset, c) != preset.end())
            request.preset.push_back(c);
    }
    request.kindMask =
        static_cast<std::uint16_t>((events ? PickEvents : 0) | (resources ? PickResources : 0));
    const std::optional<std::vector<CodeId>> reply = m_dialogs.pickCodes(request);
    if (!reply)
        return std::nullopt;
    // The reply is filtered to offered codes and returned in the caller's order.
    std::vector<CodeId> chosen;
    for (const CodeId c : offered)
        if (std::ranges::find(*reply, c) != reply->end())
            chosen.push_back(c);
    return chosen;
}

// Single choice among the given codes. lines[i] labels offered[i], and codes without a line fall
// back to their code and name. Returns 0 on an empty list, a cancel or a reply naming a code that
// was not offered.
CodeId Prompter::chooseAmong(const ScheduleData &d, std::string_view caption,
                             const std::vector<CodeId> &offered,
                             const std::vector<std::string> &lines)
{
    if (offered.empty())
        return 0;
    OptionsRequest request;
    request.caption = std::string(caption);
    request.question = std::string(caption);
    request.columns = 0;
    for (std::size_t i = 0; i < offered.size(); ++i)
        request.options.push_back(
            {offered[i], i < lines.size() ? lines[i] : formatCode(d, offered[i], ShowCodeAndName)});
    // The first code always starts checked; the caption is also used as the question.
    request.checked = {offered.front()};
    const OptionsReply reply = m_dialogs.options(request);
    if (!reply.accepted || reply.chosen.size() != 1 ||
        std::ranges::find(offered, reply.chosen[0]) == offered.end())
        return 0;
    return static_cast<CodeId>(reply.chosen[0]);
}

// Lines are numbered from 1 in the order given, and a Copy button is always offered. Returns the
// chosen line number, or 0 when there are no lines or the reply is not accepted.
int Prompter::selectLine(std::string_view caption, std::string_view title,
                         const std::vector<std::string> &lines, int preselected, int helpTopic,
                         bool fixedPitch)
{
    if (lines.empty())
        return 0;
    OptionsRequest request;
    request.caption = std::string(caption);
    request.question = std::string(title);
    request.helpTopic = std::max(helpTopic, 0);
    request.columns = 0;
    request.fixedPitch = fixedPitch;
    request.copyButton = true;
    for (std::size_t i = 0; i < lines.size(); ++i)
        request.options.push_back({static_cast<int>(i + 1), lines[i]});
    request.checked = {std::clamp(preselected, 1, static_cast<int>(lines.size()))};
    const OptionsReply reply = m_dialogs.options(request);
    if (!reply.accepted || reply.chosen.size() != 1 || reply.chosen[0] < 1 ||
        reply.chosen[0] > static_cast<int>(lines.size()))
        return 0;
    return reply.chosen[0];
}

std::optional<FontChoice> Prompter::chooseFont(std::string_view caption, const FontChoice &initial)
{
    FontRequest request;
    request.caption = std::string(caption);
    request.initial = initial;
    std::optional<FontChoice> font = m_dialogs.chooseFont(request);
    // A font without a positive point size is treated as a cancel. The default backend always
    // cancels.
    if (font && font->pointSize <= 0)
        return std::nullopt;
    return font;
}

} // namespace quivra
