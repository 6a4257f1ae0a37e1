#include "commands/undohistory.h"

#include "files/datafile.h"

#include <zstd.h>

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

namespace quivra {

namespace {

// Fast enough to record a step of the largest data set in a few milliseconds; the snapshots'
// fixed records and long runs of zeros compress well even so.
constexpr int CompressionLevel = 1;

// Folds `value` into the hash `h` (the finaliser of splitmix64 over their sum).
std::uint64_t mix(std::uint64_t h, std::uint64_t value)
{
    std::uint64_t z = h + 0x9E3779B97F4A7C15ULL + value;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::uint64_t textHash(std::string_view text)
{
    return mix(0, std::hash<std::string_view>{}(text));
}

// The number of elements of sorted `a` not matched in sorted `b`, and the other way round.
std::pair<int, int> unmatched(const std::vector<std::uint64_t> &a,
                              const std::vector<std::uint64_t> &b)
{
    int onlyA = 0, onlyB = 0;
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i < *j) {
            ++onlyA;
            ++i;
        } else if (*j < *i) {
            ++onlyB;
            ++j;
        } else {
            ++i;
            ++j;
        }
    }
    onlyA += static_cast<int>(a.end() - i);
    onlyB += static_cast<int>(b.end() - j);
    return {onlyA, onlyB};
}

// Sorts `keys` ascending: a radix sort, eight bits at a time, for the tens of thousands of
// hashes of a large data set.
void sortKeys(std::vector<std::uint64_t> &keys)
{
    if (keys.size() < 256) {
        std::ranges::sort(keys);
        return;
    }
    std::vector<std::uint64_t> other(keys.size());
    for (int shift = 0; shift < 64; shift += 8) {
        std::array<std::size_t, 257> start{};
        for (const std::uint64_t k : keys)
            ++start[((k >> shift) & 0xFF) + 1];
        for (std::size_t b = 1; b < start.size(); ++b)
            start[b] += start[b - 1];
        for (const std::uint64_t k : keys)
            other[start[(k >> shift) & 0xFF]++] = k;
        keys.swap(other);
    }
}

} // namespace

std::string stepTitle(const UndoStep &step)
{
    if (!step.code.empty())
        return step.name + " \"" + step.code + "\"";
    if (step.changes > 0)
        return step.name + " (" + std::to_string(step.changes) +
               (step.changes == 1 ? " change)" : " changes)");
    return step.name;
}

UndoHistory::Print UndoHistory::printOf(const ScheduleData &d)
{
    // Codes go by their text, so a renumbering (a sort, a deletion before them) changes nothing
    // of what the other codes and their entries hash to.
    std::vector<std::uint64_t> codeKeys(static_cast<std::size_t>(d.codeCount) + 1);
    Print p;
    p.codes.reserve(static_cast<std::size_t>(d.codeCount));
    for (int c = 1; c <= d.codeCount; ++c) {
        const CodeRecord &r = d.codes[static_cast<std::size_t>(c)];
        const std::uint64_t key = textHash(r.code.view());
        codeKeys[static_cast<std::size_t>(c)] = key;
        std::uint64_t h = mix(key, textHash(r.name.view()));
        h = mix(h, r.planned);
        h = mix(h, r.flags);
        h = mix(h, static_cast<std::uint32_t>(r.colour));
        p.codes.push_back(h);
    }
    p.entries.reserve(static_cast<std::size_t>(d.lectureCount));
    for (int i = 1; i <= d.lectureCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const std::uint16_t word = d.lectureWord[k];
        const CodeId c = lectureCode(d, word);
        std::uint64_t h = mix(c < codeKeys.size() ? codeKeys[c] : c, word & ~d.lectureCodeMask);
        h = mix(h, d.lectureStart[k]);
        h = mix(h, d.lectureEnd[k]);
        h = mix(h, static_cast<std::uint16_t>(d.bookingKind[k]));
        p.entries.push_back(h);
    }
    for (const std::string &text : d.comments)
        p.notes.push_back(mix(1, textHash(text)));
    for (const std::string &text : d.memos)
        p.notes.push_back(mix(2, textHash(text)));
    sortKeys(p.codes);
    sortKeys(p.entries);
    sortKeys(p.notes);
    return p;
}

int UndoHistory::changesBetween(const Print &before, const Print &after)
{
    // What went and what came pair up as changed elements; the rest were removed or added.
    int total = 0;
    for (const auto &[a, b] :
         {std::pair{&before.codes, &after.codes}, std::pair{&before.entries, &after.entries},
          std::pair{&before.notes, &after.notes}}) {
        const auto [gone, came] = unmatched(*a, *b);
        total += std::max(gone, came);
    }
    return total;
}

// One held state: the compressed snapshot (shared by states of equal data), its figures and the
// codes the session had current, which the file does not hold (a restored state has the same
// code table, so the ids still fit).
struct UndoHistory::State
{
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::size_t rawSize = 0;
    StateCounts counts;
    Marks marks;
};

struct UndoHistory::Codec
{
    Codec() : compress(ZSTD_createCCtx()), decompress(ZSTD_createDCtx()) {}
    ~Codec()
    {
        ZSTD_freeCCtx(compress);
        ZSTD_freeDCtx(decompress);
    }
    Codec(const Codec &) = delete;
    Codec &operator=(const Codec &) = delete;

    ZSTD_CCtx *compress;
    ZSTD_DCtx *decompress;
};

StateCounts stateCounts(const ScheduleData &d)
{
    return {d.codeCount, d.lectureCount, d.counters.scheduledTotal};
}

UndoHistory::UndoHistory(std::size_t budgetBytes)
    : m_codec(std::make_unique<Codec>()), m_budget(budgetBytes)
{}

UndoHistory::~UndoHistory() = default;

void UndoHistory::reset(const ScheduleData &d)
{
    m_steps.clear();
    m_position = 0;
    m_saved = d.modified ? -1 : 0;
    m_dropped = 0;
    m_droppedLog.clear();
    setTop(encodeDataSnapshot(d), stateCounts(d), marksOf(d), nullptr, printOf(d));
    m_keptState = nullptr;
    m_keptAtBegin = false;
    m_discard = m_depth > 0;
}

UndoHistory::Marks UndoHistory::marksOf(const ScheduleData &d)
{
    const FileHeaderState &h = d.header;
    return {d.currentCode,
            d.currentEvent,
            d.lockOthersResource,
            {h.savedDay, h.savedTicks, h.openedDay, h.openedTicks, h.editingDays, h.editingTicks,
             h.versionRead}};
}

std::shared_ptr<const UndoHistory::State>
UndoHistory::makeState(const std::vector<std::uint8_t> &raw, const StateCounts &counts,
                       const Marks &marks)
{
    auto state = std::make_shared<State>();
    state->rawSize = raw.size();
    state->counts = counts;
    state->marks = marks;
    // Equal data share their bytes: the state the data set is at was compressed already.
    if (m_top && raw == m_topRaw) {
        state->bytes = m_top->bytes;
        return state;
    }
    std::vector<std::uint8_t> bytes(ZSTD_compressBound(raw.size()));
    const std::size_t n = ZSTD_compressCCtx(m_codec->compress, bytes.data(), bytes.size(),
                                            raw.data(), raw.size(), CompressionLevel);
    if (ZSTD_isError(n))
        return nullptr;
    bytes.resize(n);
    bytes.shrink_to_fit();
    state->bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    return state;
}

bool UndoHistory::catchUp(const ScheduleData &d, std::int64_t when)
{
    std::vector<std::uint8_t> now = encodeDataSnapshot(d);
    if (!m_topKnown) {
        setTop(std::move(now), stateCounts(d), marksOf(d), nullptr, printOf(d));
        return false;
    }
    if (now == m_topRaw)
        return false;
    push(OutsideChangesStep, {}, when, m_topMarks, std::move(now), d);
    return true;
}

void UndoHistory::begin(const ScheduleData &d)
{
    if (m_depth++ > 0)
        return;
    m_discard = false;
    catchUp(d);
    m_pendingMarks = marksOf(d);
    m_pendingModified = d.modified;
    // The data set as it is now is the state before the step, should the command make one: kept
    // whole, an undo right after the command needs no decoding.
    if (!m_keptData)
        m_keptData = makeScheduleData();
    *m_keptData = d;
    m_keptState = nullptr;
    m_keptAtBegin = true;
}

bool UndoHistory::commit(const ScheduleData &d, const std::string &name, std::int64_t when,
                         const std::string &code)
{
    if (m_depth == 0 || --m_depth > 0)
        return false;
    const bool keptAtBegin = std::exchange(m_keptAtBegin, false);
    if (m_discard) {
        m_discard = false;
        return false;
    }
    std::vector<std::uint8_t> after = encodeDataSnapshot(d);
    if (after == m_topRaw) {
        noteSaved(d);
        return false;
    }
    m_keptAtBegin = keptAtBegin;
    // A command that began modified and ended unmodified saved the data set.
    m_savedByCommand = m_pendingModified && !d.modified;
    return push(name, code, when, m_pendingMarks, std::move(after), d);
}

void UndoHistory::setTop(std::vector<std::uint8_t> raw, const StateCounts &counts,
                         const Marks &marks, std::shared_ptr<const State> state, Print print)
{
    m_topRaw = std::move(raw);
    m_topPrint = std::move(print);
    m_topCounts = counts;
    m_topMarks = marks;
    m_top = std::move(state);
    m_topKnown = true;
}

bool UndoHistory::push(const std::string &name, const std::string &code, std::int64_t when,
                       const Marks &beforeMarks, std::vector<std::uint8_t> afterRaw,
                       const ScheduleData &d)
{
    auto before = makeState(m_topRaw, m_topCounts, beforeMarks);
    auto after = makeState(afterRaw, stateCounts(d), marksOf(d));
    Print print = printOf(d);
    const bool keptBefore = std::exchange(m_keptAtBegin, false);
    m_keptState = nullptr;
    if (!before || !after) {
        // Nothing can be held: the history goes on from the state as it is now.
        setTop(std::move(afterRaw), stateCounts(d), marksOf(d), nullptr, std::move(print));
        return false;
    }
    const int changes = changesBetween(m_topPrint, print);
    if (keptBefore) {
        // Kept as the state an undo of this step goes to (the one the history holds for the
        // current position).
        m_keptState = m_position == 0 ? before : m_top;
        m_keptRaw = std::move(m_topRaw);
        m_keptPrint = std::move(m_topPrint);
    }
    // A new step drops the steps ahead of the current position (and the saved state with them).
    if (m_saved > static_cast<std::ptrdiff_t>(m_position))
        m_saved = -1;
    m_steps.erase(m_steps.begin() + static_cast<std::ptrdiff_t>(m_position), m_steps.end());
    UndoStep step{name, code, changes, when, before->counts, after->counts};
    ChangeLogEntry log{
        stepTitle(step),        when, changes, after->counts.codes, after->counts.lectures,
        after->counts.scheduled};
    m_steps.push_back({std::move(step), before, after, std::move(log)});
    ++m_position;
    // An unmodified data set after a change is the saved one only when the command saved it
    // (stamped the clock); a change left unmarked is one more change to save.
    const bool stamped = std::exchange(m_savedByCommand, false) ||
                         beforeMarks.clock[0] != after->marks.clock[0] ||
                         beforeMarks.clock[1] != after->marks.clock[1];
    setTop(std::move(afterRaw), after->counts, after->marks, after, std::move(print));
    if (stamped)
        noteSaved(d);
    holdBudget();
    return true;
}

void UndoHistory::noteSaved(const ScheduleData &d)
{
    if (!d.modified)
        m_saved = static_cast<std::ptrdiff_t>(m_position);
}

std::size_t UndoHistory::bytesHeld() const
{
    std::size_t total = 0;
    const std::vector<std::uint8_t> *previous = nullptr;
    for (const Entry &e : m_steps) {
        if (e.before->bytes.get() != previous)
            total += e.before->bytes->size();
        if (e.after->bytes != e.before->bytes)
            total += e.after->bytes->size();
        previous = e.after->bytes.get();
    }
    return total;
}

void UndoHistory::setBudget(std::size_t bytes)
{
    m_budget = bytes;
    holdBudget();
}

void UndoHistory::holdBudget()
{
    // The newest step always stays, and so does the step leading to the current position.
    while (m_steps.size() > 1 && m_position > 1 && bytesHeld() > m_budget) {
        m_droppedLog.push_back(std::move(m_steps.front().log));
        m_steps.pop_front();
        --m_position;
        m_saved = m_saved > 0 ? m_saved - 1 : -1;
        ++m_dropped;
    }
}

bool UndoHistory::restore(ScheduleData &d, const std::shared_ptr<const State> &state,
                          bool takeClock)
{
    if (!m_scratch)
        m_scratch = makeScheduleData();
    if (!m_keptData)
        m_keptData = makeScheduleData();
    // The state kept whole is taken as it is; any other is decompressed and read back.
    const bool kept = m_keptState == state;
    std::vector<std::uint8_t> raw;
    if (!kept) {
        raw.resize(state->rawSize);
        const std::size_t n = ZSTD_decompressDCtx(m_codec->decompress, raw.data(), raw.size(),
                                                  state->bytes->data(), state->bytes->size());
        if (ZSTD_isError(n) || n != raw.size())
            return false;
        auto read = decodeDataSnapshot(raw, *m_scratch);
        if (!read || !read->complete)
            return false;
    }
    ScheduleData &fresh = kept ? *m_keptData : *m_scratch;
    // The clock and the switches of the open file are no content: they stay, unless a step
    // crossed on the way replaced them (an import brings a data set of its own), when they are
    // the ones the restored state had.
    FileHeaderState &h = fresh.header;
    const std::array<std::int32_t, 7> clock = takeClock ? state->marks.clock : marksOf(d).clock;
    h.savedDay = clock[0];
    h.savedTicks = clock[1];
    h.openedDay = clock[2];
    h.openedTicks = clock[3];
    h.editingDays = clock[4];
    h.editingTicks = clock[5];
    h.versionRead = static_cast<std::uint16_t>(clock[6]);
    fresh.settleRuns = d.settleRuns;
    fresh.examMode = d.examMode;
    fresh.examTwoDays = d.examTwoDays;
    fresh.currentCode = state->marks.currentCode;
    fresh.currentEvent = state->marks.currentEvent;
    fresh.lockOthersResource = state->marks.lockOthersResource;

    // The state left is kept whole in turn (the history looked at the data set just before, so
    // it is the top state): the way back needs no decoding either.
    Print print = kept ? std::move(m_keptPrint) : printOf(fresh);
    if (kept) {
        raw = std::move(m_keptRaw);
        *m_scratch = d;
        d = fresh;
        std::swap(m_keptData, m_scratch);
    } else {
        *m_keptData = d;
        d = fresh;
    }
    m_keptState = m_top;
    m_keptRaw = std::move(m_topRaw);
    m_keptPrint = std::move(m_topPrint);
    m_keptAtBegin = false;
    setTop(std::move(raw), state->counts, state->marks, state, std::move(print));
    return true;
}

bool UndoHistory::undo(ScheduleData &d)
{
    if (m_depth > 0)
        return false;
    catchUp(d);
    return m_position > 0 && moveTo(d, m_position - 1);
}

bool UndoHistory::redo(ScheduleData &d)
{
    if (m_depth > 0)
        return false;
    catchUp(d);
    return m_position < m_steps.size() && moveTo(d, m_position + 1);
}

bool UndoHistory::jumpTo(ScheduleData &d, std::size_t position)
{
    if (m_depth > 0)
        return false;
    catchUp(d);
    return position <= m_steps.size() && moveTo(d, position);
}

bool UndoHistory::moveTo(ScheduleData &d, std::size_t position)
{
    if (position == m_position)
        return true;
    const auto &state = position == 0 ? m_steps.front().before : m_steps[position - 1].after;
    bool takeClock = false;
    for (std::size_t i = std::min(position, m_position); i < std::max(position, m_position); ++i)
        takeClock |= m_steps[i].before->marks.clock != m_steps[i].after->marks.clock;
    if (!restore(d, state, takeClock))
        return false;
    m_position = position;
    d.modified = static_cast<std::ptrdiff_t>(m_position) != m_saved;
    return true;
}

std::vector<UndoStep> UndoHistory::steps() const
{
    std::vector<UndoStep> out;
    out.reserve(m_steps.size());
    for (const Entry &e : m_steps)
        out.push_back(e.step);
    return out;
}

std::string UndoHistory::undoName() const
{
    return canUndo() ? m_steps[m_position - 1].step.name : std::string();
}

std::string UndoHistory::redoName() const
{
    return canRedo() ? m_steps[m_position].step.name : std::string();
}

ChangeLog UndoHistory::stepLog() const
{
    ChangeLog log = m_droppedLog;
    for (std::size_t i = 0; i < m_position; ++i)
        log.push_back(m_steps[i].log);
    return log;
}

std::string UndoHistory::undoTitle() const
{
    return canUndo() ? stepTitle(m_steps[m_position - 1].step) : std::string();
}

std::string UndoHistory::redoTitle() const
{
    return canRedo() ? stepTitle(m_steps[m_position].step) : std::string();
}

} // namespace quivra
