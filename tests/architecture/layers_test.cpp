// Every include of a source file under src/ names a header of its own layer or of a layer its
// library links, directly or through the layers below; only layers that link Qt include Qt.
// A header-only breach (an include of a layer that is never linked, resolved only because every
// folder shares one include root) fails here although it builds.
//
// Inside a layer, feature folders stand in an order: a file may include the headers of its own
// folder and of the folders before it, never of one after it (FolderOrders below). In commands/
// and views/ the files at the layer's root are the shared ones every feature may use; in shell/
// the root holds the frame, which uses everything.
//
// The links come from the build itself: CMake writes, for every layer target of this build, the
// layers and the outside libraries it links (layers.txt, one line per layer:
// "folder: linked-folder ... | library ...").

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Layer
{
    std::set<std::string> links;     // layer folders linked directly
    std::set<std::string> libraries; // outside libraries linked directly
};

std::map<std::string, Layer> readLayers(const fs::path &file)
{
    std::map<std::string, Layer> layers;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        Layer &layer = layers[line.substr(0, colon)];
        std::istringstream words(line.substr(colon + 1));
        bool outside = false;
        for (std::string word; words >> word;) {
            if (word == "|")
                outside = true;
            else
                (outside ? layer.libraries : layer.links).insert(word);
        }
    }
    return layers;
}

// The layer folders `name` reaches through its links, itself included.
std::set<std::string> reach(const std::map<std::string, Layer> &layers, const std::string &name)
{
    std::set<std::string> seen{name};
    std::vector<std::string> todo{name};
    while (!todo.empty()) {
        const std::string next = todo.back();
        todo.pop_back();
        const auto it = layers.find(next);
        if (it == layers.end())
            continue;
        for (const std::string &link : it->second.links) {
            if (seen.insert(link).second)
                todo.push_back(link);
        }
    }
    return seen;
}

bool linksQt(const std::map<std::string, Layer> &layers, const std::set<std::string> &reached)
{
    for (const std::string &name : reached) {
        const auto it = layers.find(name);
        if (it == layers.end())
            continue;
        for (const std::string &library : it->second.libraries) {
            if (library.starts_with("Qt6::") || library.starts_with("Qt::"))
                return true;
        }
    }
    return false;
}

// The folders of a layer in the order they may include each other; "" is the layer's root.
// A layer without an entry has no feature folders.
const std::map<std::string, std::vector<std::string>> FolderOrders = {
    {"commands",
     {"", "publish", "file", "options", "tools", "cover", "collections", "codelists", "events",
      "weeks", "timetables", "clipboard"}},
    {"views", {"", "codelists", "weeks", "timetables"}},
    {"shell", {"platform", "dialogs", ""}},
};

// The feature folder of a path below src/ ("commands/events/eventsplit.h" -> "events"), "" for
// a file at its layer's root.
std::string featureFolder(const fs::path &relative)
{
    auto part = relative.begin();
    if (part == relative.end() || ++part == relative.end())
        return {};
    const fs::path folder = *part;
    return ++part == relative.end() ? std::string() : folder.string();
}

// Whether a file of `layer` in folder `from` may include a header in folder `to` of the same
// layer; an explanation when not.
std::string folderOrderBreach(const std::string &layer, const std::string &from,
                              const std::string &to)
{
    const auto order = FolderOrders.find(layer);
    if (order == FolderOrders.end() || from == to)
        return {};
    const auto &folders = order->second;
    const auto position = [&](const std::string &folder) {
        return std::find(folders.begin(), folders.end(), folder) - folders.begin();
    };
    const auto own = position(from);
    const auto other = position(to);
    const auto name = [](const std::string &folder) {
        return folder.empty() ? std::string("the root") : folder + "/";
    };
    if (own == static_cast<std::ptrdiff_t>(folders.size()))
        return name(from) + " is not in the folder order of " + layer;
    if (other == static_cast<std::ptrdiff_t>(folders.size()))
        return name(to) + " is not in the folder order of " + layer;
    if (other > own)
        return name(from) + " comes before " + name(to) + " in " + layer;
    return {};
}

// A circle of includes in `includes` (file -> the files it includes), as the files in order
// with the first repeated at the end; empty when there is none.
using IncludeGraph = std::map<std::string, std::vector<std::string>>;
std::vector<std::string> includeCircle(const IncludeGraph &includes)
{
    enum class Mark { None, Open, Done };
    std::map<std::string, Mark> marks;
    std::vector<std::string> path;
    std::vector<std::string> circle;
    std::function<bool(const std::string &)> visit = [&](const std::string &file) {
        marks[file] = Mark::Open;
        path.push_back(file);
        const auto it = includes.find(file);
        if (it != includes.end()) {
            for (const std::string &next : it->second) {
                if (marks[next] == Mark::Open) {
                    circle.assign(std::find(path.begin(), path.end(), next), path.end());
                    circle.push_back(next);
                    return true;
                }
                if (marks[next] == Mark::None && visit(next))
                    return true;
            }
        }
        path.pop_back();
        marks[file] = Mark::Done;
        return false;
    };
    for (const auto &[file, _] : includes) {
        if (marks[file] == Mark::None && visit(file))
            break;
    }
    return circle;
}

const std::map<std::string, Layer> &layers()
{
    static const std::map<std::string, Layer> map = readLayers(QUIVRA_LAYER_MAP);
    return map;
}

TEST(Layers, TheBuildNamesItsLayers)
{
    ASSERT_FALSE(layers().empty()) << "no layer map at " << QUIVRA_LAYER_MAP;
    for (const char *core : {"engine", "files", "optimise", "ui", "commands", "cli"})
        EXPECT_TRUE(layers().count(core)) << core;
    EXPECT_TRUE(layers().at("engine").links.empty());
    EXPECT_FALSE(linksQt(layers(), reach(layers(), "commands")));
}

TEST(Layers, EveryIncludeStaysWithinTheLinkedLayers)
{
    const fs::path src = fs::path(QUIVRA_SOURCE_DIR) / "src";
    const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::set<std::string> folders;
    for (const auto &entry : fs::directory_iterator(src)) {
        if (entry.is_directory())
            folders.insert(entry.path().filename().string());
    }

    int files = 0;
    for (const auto &entry : fs::recursive_directory_iterator(src)) {
        const fs::path &path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp"))
            continue;
        const std::string layer = fs::relative(path, src).begin()->string();
        if (!layers().count(layer))
            continue; // a layer this build leaves out (the Qt layers without BUILD_GUI)
        const std::set<std::string> reached = reach(layers(), layer);
        const bool qt = linksQt(layers(), reached);
        ++files;

        std::ifstream in(path);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, include))
                continue;
            const std::string header = m[2];
            const std::string where =
                fs::relative(path, src).string() + ":" + std::to_string(number) + " " + header;
            if (m[1] == "\"") {
                const auto slash = header.find('/');
                const std::string target = header.substr(0, slash);
                if (slash == std::string::npos || !folders.count(target))
                    continue; // a header beside the file
                EXPECT_TRUE(reached.count(target))
                    << where << ": layer " << layer << " does not link " << target;
                if (target == layer) {
                    const std::string breach = folderOrderBreach(
                        layer, featureFolder(fs::relative(path, src)), featureFolder(header));
                    EXPECT_TRUE(breach.empty()) << where << ": " << breach;
                }
            } else if (header.starts_with('Q') && !qt) {
                ADD_FAILURE() << where << ": layer " << layer << " does not link Qt";
            }
        }
    }
    EXPECT_GT(files, 0);
}

TEST(Layers, FeatureFoldersIncludeOnlyTheFoldersBeforeThem)
{
    struct Case
    {
        const char *layer, *file, *header;
        bool allowed;
    };
    const Case cases[] = {
        {"commands", "commands/events/eventsplit.cpp", "commands/textfill.h", true},
        {"commands", "commands/events/eventsplit.cpp", "commands/events/eventtools.h", true},
        {"commands", "commands/clipboard/pastecommands.cpp", "commands/tools/conflictcheck.h",
         true},
        {"commands", "commands/tools/colourcommands.cpp", "commands/codelists/codelistcommands.h",
         false},
        {"commands", "commands/session.cpp", "commands/file/filecommands.h", false},
        {"commands", "commands/events/x.cpp", "commands/newfeature/y.h", false},
        {"views", "views/viewcommands.cpp", "views/timetables/timetablesview.h", false},
        {"views", "views/timetables/timetablesview.cpp", "views/viewcommands.h", true},
        {"shell", "shell/mainframe.cpp", "shell/dialogs/optionsdialog.h", true},
        {"shell", "shell/dialogs/optionsdialog.cpp", "shell/mainframe.h", false},
        {"shell", "shell/platform/qtdialogs.cpp", "shell/dialogs/codeselectiondialog.h", false},
        {"engine", "engine/calendar.cpp", "engine/scheduledata.h", true},
    };
    for (const Case &c : cases) {
        const std::string breach =
            folderOrderBreach(c.layer, featureFolder(c.file), featureFolder(c.header));
        EXPECT_EQ(breach.empty(), c.allowed)
            << c.file << " includes " << c.header << ": " << breach;
    }
}

TEST(Layers, NoFileIncludesItselfThroughOthers)
{
    // The finder first, on a small graph with and without a circle.
    IncludeGraph graph = {{"a.h", {"b.h"}}, {"b.h", {"c.h"}}, {"c.h", {}}, {"a.cpp", {"a.h"}}};
    EXPECT_TRUE(includeCircle(graph).empty());
    graph["c.h"] = {"a.h"};
    EXPECT_EQ(includeCircle(graph), (std::vector<std::string>{"a.h", "b.h", "c.h", "a.h"}));

    // Then every include between the files of src/.
    const fs::path src = fs::path(QUIVRA_SOURCE_DIR) / "src";
    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    IncludeGraph includes;
    for (const auto &entry : fs::recursive_directory_iterator(src)) {
        const fs::path &path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp"))
            continue;
        auto &targets = includes[fs::relative(path, src).string()];
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (std::regex_search(line, m, include) && fs::exists(src / m[1].str()))
                targets.push_back(m[1]);
        }
    }
    const std::vector<std::string> circle = includeCircle(includes);
    std::string text;
    for (const std::string &file : circle)
        text += (text.empty() ? "" : " -> ") + file;
    EXPECT_TRUE(circle.empty()) << "include circle: " << text;
}

} // namespace
