// A fresh directory made the current one for one test, with small fixture files.
#pragma once
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "tests/support/text_count.h"

// A fresh directory made the current one for the test's lifetime, with small fixture files.
struct scratch_dir {
    std::filesystem::path path;
    std::filesystem::path previous;
    scratch_dir() {
        previous = std::filesystem::current_path();
        static int serial = 0;
        path = std::filesystem::temp_directory_path() /
               ("rz_test_" + std::to_string(std::random_device{}()) + "_" + std::to_string(serial++));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        std::filesystem::current_path(path);
    }
    ~scratch_dir() {
        std::filesystem::current_path(previous);
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    void write(const std::string& name, std::string_view bytes) const {
        std::ofstream out(path / name, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
};

