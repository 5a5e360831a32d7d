// Display files: variant choice, @X colours, macros, directives, paging, and the
// interactive help topics; display requests checked against the file security list.
#pragma once
#include <cstdint>
#include <string_view>

enum class display_mode : uint8_t { normal, macro_lines, help };

void display_file(std::string_view file_name, display_mode mode = display_mode::normal);
void display_help(std::string_view file_name);
void display_request(std::string_view file_name);
