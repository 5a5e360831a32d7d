// Test fixture of the sysop tools: a scripted standard input, a captured standard output and
// a temporary working directory, with the host file layer and stdio reset around each test.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/host_files.h"
#include "platform/host_stdio.h"

inline std::deque<std::string> script;  // lines standard input will give, oldest first
inline std::string screen;              // everything written to standard output
inline bool on_terminal = false;        // whether standard input counts as a terminal

inline bool script_line(std::string& line) {
    if (script.empty()) return false;
    line = script.front();
    script.pop_front();
    return true;
}
inline bool screen_write(const char* data, size_t size) {
    screen.append(data, size);
    return true;
}
inline void no_flush() {}
inline bool terminal_answer() { return on_terminal; }
inline bool never_terminal() { return false; }

class tool_test : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::filesystem::path previous;

    void SetUp() override {
        previous = std::filesystem::current_path();
        char pattern[] = "/tmp/rztool_test_XXXXXX";
        dir = mkdtemp(pattern);
        std::filesystem::current_path(dir);
        reset_host_files();
        host_stdio = {script_line, screen_write, no_flush, terminal_answer, never_terminal};
        script.clear();
        screen.clear();
        on_terminal = false;
    }
    void TearDown() override {
        reset_host_stdio();
        reset_host_files();
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(dir);
    }
    static void write_file(const std::string& name, const std::string& data) {
        std::ofstream(name, std::ios::binary) << data;
    }
    static std::string read_file(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};
