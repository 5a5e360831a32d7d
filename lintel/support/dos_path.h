// DOS paths as texts: joining, splitting and the wildcard match of file names.
#pragma once
#include <string_view>

#include "lintel/support/counted_string.h"

// The directory, a backslash unless it ends in one, the name; upper-cased.
cstr<50> make_path(std::string_view directory, std::string_view file_name);
// The three texts joined, upper-cased.
cstr<50> make_path3(std::string_view directory, std::string_view base, std::string_view extension);
// The drive and directory (up to the last backslash) with one trailing backslash removed.
cstr<50> path_directory(std::string_view path);
// The file name with its extension when the path starts with a drive or a backslash (or is
// at most 2 long) and its first character is A or above; otherwise the argument unchanged.
cstr<50> strip_directory(std::string_view path);
// DOS wildcards (? and *) against a file name of up to 12 characters.
bool wildcard_match(std::string_view pattern, std::string_view file_name);
