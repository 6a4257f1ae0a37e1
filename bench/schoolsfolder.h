#pragma once

// The folder of real schools the school benchmarks read: "--schools=DIR" on the command line or
// QUIVRA_SCHOOLS, the rest of the arguments going to the benchmark library.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace quivra::benchdata {

// Initialises the benchmark library with every argument but "--schools=" and returns the folder
// (empty when none is given).
inline std::string initialiseWithSchools(int argc, char **argv)
{
    const char *env = std::getenv("QUIVRA_SCHOOLS");
    std::string folder = env ? env : "";
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a.starts_with("--schools="))
            folder = std::string(a.substr(10));
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    return folder;
}

} // namespace quivra::benchdata
