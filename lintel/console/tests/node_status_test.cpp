// The node list and the chat-request watch on a node file made by the test; input from a
// file; the shell with the command processor replaced.
#include <gtest/gtest.h>

#include "lintel/console/dos_shell.h"
#include "lintel/console/tests/console_test_setup.h"
#include "lintel/terminal/screen_record.h"

using namespace console_test;

namespace {

std::string node_record(std::string_view status, std::string_view number, std::string_view name,
                        std::string_view city) {
    return padded(std::string(status), 2) + padded(std::string(number), 2) + padded(std::string(name), 25) +
           padded(std::string(city), 24);
}

// Records: 1 available, 2 unused (its status would call node 5), 3 and 4 calling node 5 as
// "5 " and "05", 5 chatting with node 6.
std::string node_file() {
    return node_record("A", "1", "ANN ARBOR", "DETROIT, MI") + node_record("5", "  ", "GHOST", "") +
           node_record("5", "3", "MARY", "") + node_record("05", "4", "BOB SMITH", "AUSTIN, TX") +
           node_record("6", "5", "ME", "");
}

void network_node(const scratch_dir& dir) {
    dir.write("NODES.DAT", node_file());
    caller.system_settings.network = true;
    savestr(caller.system_settings.node_name, "5");
    savestr(caller.system_settings.node_file_path, "NODES.DAT");
    caller.system_settings.chat_poll_seconds = 15;
}

TEST(ChatRequest, EveryCallingNodeIsAnnouncedOncePerRun) {
    scratch_dir dir;
    start_console_call();
    network_node(dir);
    check_chat_request();
    std::string out = sent();
    EXPECT_NE(out.find("(MARY) on node (3) wants to CHAT with you!\x07"), std::string::npos);
    EXPECT_NE(out.find("(BOB SMITH) on node (4) wants to CHAT with you!\x07"), std::string::npos);
    EXPECT_EQ(count_of(out, "wants to CHAT"), 2u);
    EXPECT_FALSE(chat_watch);

    fake_line.from_door.clear();
    host_clock_advance(60000);
    check_chat_request();
    EXPECT_EQ(sent(), "");
}

TEST(ChatRequest, PollIntervalAndNodesWithoutANetwork) {
    struct poll_case {
        int number;
        bool network;
        int32_t last_poll;
        host_date_time now;
        int poll_seconds;
        bool scans;
    } cases[] = {
        {1, true, 86390, test_day_at(0, 0, 5), 15, true},    // 15 seconds across midnight
        {2, true, 86390, test_day_at(0, 0, 5), 16, false},
        {3, true, 36000, test_day_at(10, 0, 10), 15, false},
        {4, true, 36000, test_day_at(10, 0, 15), 15, true},
        {5, false, 0, test_day_at(10, 0), 0, false},
    };
    for (const poll_case& c : cases) {
        scratch_dir dir;
        start_console_call(c.now);
        network_node(dir);
        caller.system_settings.network = c.network;
        caller.system_settings.chat_poll_seconds = int16_t(c.poll_seconds);
        last_chat_poll = c.last_poll;
        check_chat_request();
        EXPECT_EQ(sent().find("wants to CHAT") != std::string::npos, c.scans) << "case " << c.number;
    }
}

TEST(ChatRequest, MissingNodeFileStaysSilentAndTriesAgain) {
    scratch_dir dir;
    start_console_call();
    network_node(dir);
    savestr(caller.system_settings.node_file_path, "MISSING.DAT");
    check_chat_request();
    EXPECT_EQ(sent(), "");
    EXPECT_TRUE(chat_watch);
    savestr(caller.system_settings.node_file_path, "NODES.DAT");
    host_clock_advance(15000);
    check_chat_request();
    EXPECT_NE(sent().find("(MARY) on node (3)"), std::string::npos);
}

TEST(NodeStatus, ListsTheNodesInUse) {
    scratch_dir dir;
    start_console_call();
    network_node(dir);
    node_status();
    std::string out = sent();
    EXPECT_NE(out.find("Node          Status                     Caller\r\n"
                       "----   ---------------------   -------------------------\r\n"),
              std::string::npos);
    EXPECT_NE(out.find(" 1     Available for Chat      ANN ARBOR - DETROIT, MI"), std::string::npos);
    EXPECT_NE(out.find(" 3     Chatting with Node      MARY"), std::string::npos);
    EXPECT_NE(out.find(" 4     Chatting with Node      BOB SMITH - AUSTIN, TX"), std::string::npos);
    EXPECT_EQ(out.find("GHOST"), std::string::npos);
    EXPECT_EQ(node_status_text(' '), "No Caller this Node");
    EXPECT_EQ(node_status_text('X'), "Drop to DOS Pending");

    fake_line.from_door.clear();
    savestr(caller.system_settings.node_file_path, "MISSING.DAT");
    node_status();
    EXPECT_EQ(sent(), "");
}

TEST(InputFile, FileFeedsTheKeysUntilItsEnd) {
    scratch_dir dir;
    start_console_call();
    dir.write("KEYS.TXT", "ab");
    caller_types("KEYS.TXT\r");
    input_from_file();
    EXPECT_TRUE(input_file_open);
    EXPECT_TRUE(command_line.empty());
    EXPECT_EQ(get_key(), 'a');
    EXPECT_EQ(get_key(), 'b');
    caller_types("c");
    EXPECT_EQ(get_key(), 'c');
    EXPECT_FALSE(input_file_open);
}

TEST(InputFile, MissingNameOrSecondAltIDoNothingMore) {
    scratch_dir dir;
    start_console_call();
    caller_types("NOFILE.TXT\r");
    input_from_file();
    EXPECT_FALSE(input_file_open);
    EXPECT_TRUE(command_line.empty());

    dir.write("KEYS.TXT", "xyz");
    caller_types("KEYS.TXT\r");
    input_from_file();
    ASSERT_TRUE(input_file_open);
    input_from_file();  // Alt-I again closes it
    EXPECT_FALSE(input_file_open);
}

std::string shell_program;
int shell_fd = -2;
std::string screen_during_shell;
int fake_shell(std::string_view program, int fd, void (*while_waiting)()) {
    shell_program = std::string(program);
    shell_fd = fd;
    // The caller types while the shell runs: the bytes wait in the receive queue.
    caller_types("typed during the shell");
    while_waiting();
    screen_during_shell = row(1) + row(2) + row(3) + row(4) + row(5) + row(6);
    return -1;  // as if the program could not be started
}

TEST(DosShell, RunsTheCommandProcessorAndComesBack) {
    start_console_call();
    caller.bios_method = false;  // the interrupt method queues what the caller sends
    com_open();
    caller.comspec_path = "/bin/false";
    host_shell.run = fake_shell;
    local_write("old text");
    sysop_key_scan(scan_f5);
    EXPECT_EQ(shell_program, "/bin/false");
    EXPECT_EQ(shell_fd, -1);  // no host terminal: the shell is not given the caller's line
    EXPECT_NE(screen_during_shell.find("Sysop exited to DOS at 10:00"), std::string::npos);
    EXPECT_NE(screen_during_shell.find("Type EXIT to return to RZ 1.9"), std::string::npos);
    EXPECT_EQ(screen_during_shell.find("old text"), std::string::npos);
    com_flush();  // what is queued goes out when the door next waits
    std::string out = sent();
    EXPECT_NE(out.find("Sysop exited to DOS at 10:00"), std::string::npos);
    EXPECT_NE(out.find("Sysop back from DOS at 10:00"), std::string::npos);
    EXPECT_EQ(out.find("Type EXIT"), std::string::npos);
    EXPECT_GE(line_counter, line_counter_aborted);  // the prompt is shown again
    EXPECT_EQ(current_screen().window_bottom, 23);
    EXPECT_EQ(row(24).substr(0, 2), " (");
    EXPECT_EQ(com_driver.receive.count, int(std::string("typed during the shell").size()));
}

}  // namespace
