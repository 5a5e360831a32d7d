/*
 * Sets printer names through environment variables and overrides, prints single characters, and
 * checks both the time-out bit and the bytes that reach the file. Printers are numbered from 0, so
 * number 1 uses LINTEL_LPT2. The reset comes before each look at the file and after names change,
 * so no check rests on a printer opened earlier.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/host_env.h"
#include "platform/host_printer.h"

namespace {

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(HostPrinter, NamedPrinterAppendsAndUnnamedTimesOut) {
    std::string path = testing::TempDir() + "host_printer_lpt2.txt";
    {
        std::ofstream out(path, std::ios::binary);
        // This text must survive in front of the printed bytes: a printer that truncated its file
        // would leave only "ok\r\n".
        out << "old ";
    }
    reset_host_printer();
    unsetenv("LINTEL_LPT1");
    setenv("LINTEL_LPT2", path.c_str(), 1);

    EXPECT_TRUE(host_printer.print_char(0, 'x') & printer_status_timeout);
    for (char c : std::string("ok\r\n")) {
        uint8_t status = host_printer.print_char(1, uint8_t(c));
        EXPECT_FALSE(status & printer_status_timeout);
    }
    EXPECT_TRUE(host_printer.print_char(3, 'x') & printer_status_timeout);
    reset_host_printer();
    EXPECT_EQ(file_text(path), "old ok\r\n");

    // A name that cannot be opened answers as a time-out too.
    setenv("LINTEL_LPT3", "/nonexistent-dir/printer", 1);
    EXPECT_TRUE(host_printer.print_char(2, 'x') & printer_status_timeout);

    // The name is read through the environment layer, so its overrides name printers too.
    unsetenv("LINTEL_LPT3");
    reset_host_printer();
    std::remove(path.c_str());
    host_env_override("LINTEL_LPT1", path.c_str());
    EXPECT_FALSE(host_printer.print_char(0, 'y') & printer_status_timeout);
    reset_host_printer();
    EXPECT_EQ(file_text(path), "y");

    reset_host_env();
    unsetenv("LINTEL_LPT2");
    reset_host_printer();
    std::remove(path.c_str());
}

}  // namespace
