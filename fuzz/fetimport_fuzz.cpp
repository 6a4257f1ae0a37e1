// A FET file of arbitrary bytes is imported into a fresh data set, and the timetable is written
// back into it. Neither may crash; a refused file leaves the data set empty, and an accepted
// one is written back into a file that imports again.

#include "files/fetimport.h"

#include "engine/scheduledata.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace quivra;
    static auto d = makeScheduleData(); // reused between runs: allocating it is the slow part
    static auto again = makeScheduleData();
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const auto imported = importFet(bytes, *d);
    if (!imported) {
        if (d->codeCount != 0 || !d->rules.list.empty())
            std::abort();
        return 0;
    }
    const auto text = exportFet(*d, bytes);
    if (!text || !importFet(*text, *again))
        std::abort();
    return 0;
}
