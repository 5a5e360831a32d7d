// reset_kit_records after a case that changed records of every layer: the next case starts
// as a program that just started.
#include "lintel/control/kit_reset.h"

#include <gtest/gtest.h>

#include <string>

#include "lintel/console/sysop_keys.h"
#include "lintel/control/kit_startup.h"
#include "lintel/serial/serial_hooks.h"
#include "lintel/support/buffered_file.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/dos_file.h"
#include "lintel/support/support_hooks.h"
#include "lintel/terminal/local_console.h"
#include "lintel/terminal/output.h"
#include "lintel/terminal/terminal_hooks.h"
#include "platform/fakes/fake_door_stdio.h"
#include "platform/fakes/fake_line.h"
#include "platform/host_env.h"
#include "platform/host_line.h"
#include "platform/host_stdio.h"

TEST(KitReset, LeavesNothingOfThePreviousCase) {
    std::string program = "rzdoor", config = "RZ.CNF";
    char* argv[] = {program.data(), config.data(), nullptr};
    set_command_line(2, argv);
    buffered_status = true;
    caller.user_name = "JOHN SMITH";
    line_counter = 7;
    host_env_override("LINTEL_TEST_LEFTOVER", "1");
    host_line_use_fake();
    host_door_stdio_use_fake();
    // A case that replaced what the lower folders call upward.
    support_hooks.local_write = [](std::string_view) {};
    serial_hooks.purge_output = [] {};
    terminal_hooks.sysop_key = [] {};

    reset_kit_records();

    EXPECT_EQ(param_count(), 0);
    EXPECT_FALSE(buffered_status);
    EXPECT_TRUE(caller.user_name.empty());
    EXPECT_EQ(line_counter, 0);
    EXPECT_TRUE(host_getenv("LINTEL_TEST_LEFTOVER").empty());
    EXPECT_EQ(host_line.open, host_line_real.open);
    EXPECT_EQ(host_door_stdio.write_error_line, host_door_stdio_real.write_error_line);
    EXPECT_EQ(support_hooks.local_write, &local_write);
    EXPECT_EQ(serial_hooks.purge_output, &com_purge);
    EXPECT_EQ(terminal_hooks.sysop_key, &sysop_key);
}
