// --help and --version, which every program answers alike before anything else: the usage,
// or "NAME VERSION", on standard output. Header-only, so the sysop tools use it without the kit.
#pragma once
#include <cstdio>
#include <string_view>

#include "rz_version.h"

// True, after writing the answer, when arg is --help or --version.
inline bool answered_standard_option(std::string_view arg, const char* program, const char* usage) {
    if (arg == "--help") {
        std::fputs(usage, stdout);
        return true;
    }
    if (arg == "--version") {
        std::printf("%s %s\n", program, RZ_VERSION);
        return true;
    }
    return false;
}
