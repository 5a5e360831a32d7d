// PCBoard's file security list: a level and a password per directory and file pattern.
#pragma once
#include <string_view>

// True when the caller may see the file; the first matching entry of the list decides.
bool check_file_access(std::string_view file_path, std::string_view list_path);
// The level and password test of one entry (the password prompt reads with echo off).
bool check_access_password(std::string_view label, int required_level, std::string_view password,
                           std::string_view refusal_text);
