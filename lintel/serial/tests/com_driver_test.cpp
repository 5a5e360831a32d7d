// The driver against the in-memory line: port resolution, the receive rules (XOFF, Ctrl-K,
// 227, the full queue, seven bits), the sending rules and the bounded waits, the BIOS method.
#include "lintel/serial/com_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "lintel/control/modem_control.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/clock_text.h"
#include "lintel/support/dos_file.h"
#include "lintel/terminal/line_input.h"
#include "lintel/terminal/output.h"
#include "platform/host_clock.h"
#include "platform/host_env.h"
#include "platform/host_line.h"
#include "platform/host_process.h"
#include "platform/host_stdio.h"
#include "platform/host_wait.h"
#include "tests/support/kit_fixture.h"

namespace {

class ComDriver : public ::testing::Test {
protected:
    void SetUp() override {
        kit_test::start_world(host_date_time());
        host_env_override("COMBASE", nullptr);
        host_env_override("COMIRQ", nullptr);
    }
    void TearDown() override {
        reset_host_wait();
        reset_host_line();
        reset_host_clock();
        reset_host_env();
    }

    void open_port(bool bios) {
        caller.local_login = false;
        caller.com_port = 1;
        caller.bios_method = bios;
        com_open();
    }
    std::string read_all() {
        std::string got;
        while (com_char_ready()) got.push_back(char(com_read_char()));
        return got;
    }
};

TEST_F(ComDriver, ResolvesPortsFromTableAndEnvironment) {
    struct port_case {
        int port;
        const char* combase;
        const char* comirq;
        bool local;
        int want_port;
        uint16_t want_base;
        uint16_t want_irq;
    };
    const port_case cases[] = {
        {1, nullptr, nullptr, false, 1, 0x3F8, 4},
        {2, "1016", "4", false, 2, 0x3F8, 4},
        {2, "3F8", nullptr, false, 2, 38, 3},   // only the digits count: 3F8 reads as 38
        {4, "", "x", false, 4, 0x2E8, 3},        // no digits: the table's values
        {5, nullptr, nullptr, false, 0, 0, 0},
        {5, "1016", nullptr, false, 0, 1016, 0}, // COM5 needs both variables
        {6, "760", "3", false, 6, 760, 3},
        {7, nullptr, nullptr, false, 7, 0x2E8, 5},
        {8, nullptr, nullptr, false, 8, 0x3E8, 5},
        {3, nullptr, nullptr, true, 0, 0xFFFF, 0xFFFF},  // a local caller has no port
        {9, nullptr, nullptr, false, 0, 0xFFFF, 0xFFFF},
        {0, nullptr, nullptr, false, 0, 0xFFFF, 0xFFFF},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        const port_case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i) + " port " + std::to_string(c.port));
        SetUp();
        host_env_override("COMBASE", c.combase);
        host_env_override("COMIRQ", c.comirq);
        caller.local_login = c.local;
        caller.com_port = int16_t(c.port);
        caller.bios_method = false;
        com_open();
        EXPECT_EQ(caller.com_port, c.want_port);
        EXPECT_EQ(com_driver.base_address, c.want_base);
        EXPECT_EQ(com_driver.irq, c.want_irq);
        if (c.want_port != 0) {
            EXPECT_EQ(com_driver.vector, 8 + c.want_irq);
            EXPECT_EQ(com_driver.irq_mask, 1 << c.want_irq);
            EXPECT_TRUE(fake_line.opened);
            EXPECT_EQ(fake_line.opened_port, c.want_port);
            EXPECT_TRUE(fake_line.dtr && fake_line.rts);
        } else {
            EXPECT_FALSE(fake_line.opened);
            EXPECT_FALSE(com_char_ready());
            EXPECT_FALSE(com_carrier());
            EXPECT_EQ(com_read_char(), carrier_lost_code);
            com_send("x");
            EXPECT_EQ(fake_line.write_calls, 0);
        }
    }
}

// Bytes arriving from the caller in the interrupt method: what the door then reads, what
// it sends, and the pause.
TEST_F(ComDriver, ReceiveRulesOfTheInterruptMethod) {
    struct receive_case {
        const char* name;
        uint8_t xoff;        // the XOFF character while the bytes arrive
        std::string typed;   // what the caller types, before the door sends "out"
        std::string read;    // what the door then reads
        bool paused;         // output stays paused
    };
    const receive_case cases[] = {
        {"plain bytes", 19, "ab", "ab", false},
        {"Ctrl-S pauses", 19, "a\x13", "a", true},
        {"the next byte resumes and is dropped", 19, "\x13xy", "y", false},
        {"Ctrl-S resumes too", 19, "\x13\x13z", "z", false},
        {"during input Ctrl-S is a key", 255, "\x13", "\x13", false},
        {"during input 255 pauses", 255, "a\xff", "a", true},
        {"227 is never delivered", 19, "a\xe3" "b", "ab", false},
        {"a byte 255 is data outside input", 19, "\xff", "\xff", false},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        const receive_case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i) + ": " + c.name);
        SetUp();
        open_port(false);
        com_set_xoff_char(c.xoff);
        fake_line.to_door = c.typed;
        EXPECT_EQ(read_all(), c.read);
        EXPECT_EQ(com_driver.output_paused, c.paused);
        EXPECT_EQ(fake_line.output_paused, c.paused);  // the line pauses what it has too
        com_send("out");
        EXPECT_EQ(com_driver.xoff_char, default_xoff_char);
        com_char_ready();  // the service sends what is queued
        EXPECT_EQ(fake_line.from_door, c.paused ? "" : "out");
        if (c.paused) {
            fake_line.to_door = "q";  // resumes, and is not delivered
            EXPECT_EQ(read_all(), "");
            EXPECT_EQ(fake_line.from_door, "out");
            EXPECT_FALSE(fake_line.output_paused);
        }
    }
}

TEST_F(ComDriver, CtrlKPurgesBothQueuesAndIsNeverAKey) {
    open_port(false);
    fake_line.write_room = 0;
    com_send("waiting output");
    fake_line.to_door = "ab";
    ASSERT_TRUE(com_char_ready());
    EXPECT_EQ(com_driver.transmit.count, 14);
    command_line = "typed ahead";
    type_ahead = "k";
    fake_line.to_door = "\x0b" "c";
    EXPECT_EQ(read_all(), "c");  // "ab" went with the purge; c came after it
    EXPECT_EQ(com_driver.transmit.count, 0);
    EXPECT_EQ(fake_line.drop_calls, 1);  // and what the line itself held
    EXPECT_EQ(line_counter, line_counter_purged);
    EXPECT_TRUE(command_line.empty());
    EXPECT_TRUE(type_ahead.empty());
}

// A display that backs up the line: the line end waits for room, and that wait takes the
// caller's Ctrl-K, so the queued lines are dropped and the display stops at this line.
TEST_F(ComDriver, CtrlKDuringBackedUpOutputIsTakenAtTheNextLineEnd) {
    open_port(false);
    fake_line.write_room = 0;
    while (com_driver.transmit.count <= com_room_level) put_text(std::string(78, 'x'));
    fake_line.to_door = "\x0b";
    put_newline();
    EXPECT_GE(line_counter, line_counter_aborted);  // the display's next more check stops it
    fake_line.write_room = -1;
    com_flush();
    EXPECT_EQ(fake_line.from_door.find('x'), std::string::npos) << fake_line.from_door;
    EXPECT_NE(fake_line.from_door.find("^K"), std::string::npos) << fake_line.from_door;
}

// The queue holds 3000 bytes; what the caller sent beyond them waits with the line, in
// order, until the door has taken keys, on both methods.
TEST_F(ComDriver, ReceiveQueueTakesNoMoreThanItHoldsAndLeavesTheRestWithTheLine) {
    for (bool bios : {false, true}) {
        SCOPED_TRACE(bios ? "BIOS" : "interrupt");
        SetUp();
        open_port(bios);
        std::string flood;
        for (int i = 0; i < 3 * com_queue_size; i++) flood += char('a' + i % 26);
        fake_line.to_door = flood;
        for (int i = 0; i < com_queue_size + 10; i++) ASSERT_TRUE(com_char_ready());
        int16_t queued = com_driver.receive.count;
        EXPECT_LE(queued, com_queue_size);
        EXPECT_GT(queued, com_queue_size - 512);
        EXPECT_EQ(fake_line.to_door, flood.substr(size_t(queued)));
        EXPECT_EQ(read_all(), flood);
        // The indices wrapped past 3000; the ring works on.
        fake_line.to_door = "next";
        EXPECT_EQ(read_all(), "next");
    }
}

// A caller who pauses output with the queue nearly full: the byte that resumes output is still
// read (and dropped), so that a wait for the resume never finds the line readable for ever.
TEST_F(ComDriver, ResumeByteIsReadWhileTheQueueIsFull) {
    open_port(false);
    // The XOFF ends the fifth read of 512 bytes: the queue then has less room than a read.
    const std::string typed(5 * 512 - 1, 'a');
    fake_line.to_door = typed + "\x13" + "r" + std::string(1000, 'b');
    for (int i = 0; i < 10; i++) ASSERT_TRUE(com_char_ready());
    EXPECT_FALSE(com_driver.output_paused);
    EXPECT_EQ(read_all(), typed + std::string(1000, 'b'));
}

TEST_F(ComDriver, SevenBitStrippingOnlyInTheInterruptMethod) {
    for (bool bios : {false, true}) {
        SCOPED_TRACE(bios ? "BIOS" : "interrupt");
        SetUp();
        caller.seven_bit = true;
        open_port(bios);
        fake_line.to_door = "\xc1";
        EXPECT_EQ(com_read_char(), bios ? 0xC1 : 0x41);
    }
}

TEST_F(ComDriver, ReadWithoutCarrierGives227AndResumesOutput) {
    open_port(false);
    fake_line.to_door = "\x13";
    com_char_ready();
    ASSERT_TRUE(com_driver.output_paused);
    fake_line.carrier = false;
    EXPECT_EQ(com_read_char(), carrier_lost_code);
    EXPECT_FALSE(com_driver.output_paused);
    EXPECT_FALSE(com_carrier());
}

// Queued output leaves when the door next reads, waits or flushes, or when the queue passes
// the room level: many lines in one write, and a long run of output in few large writes.
TEST_F(ComDriver, QueuedOutputLeavesInFewWrites) {
    open_port(false);
    for (int i = 0; i < 3; i++) {
        com_send("0123456789");
        com_send("\r");
        com_send("\n");
    }
    com_send("prompt > ");
    EXPECT_EQ(fake_line.write_calls, 0);
    EXPECT_FALSE(com_char_ready());  // a read sends what is queued
    EXPECT_EQ(fake_line.write_calls, 1);
    EXPECT_EQ(fake_line.from_door, "0123456789\r\n0123456789\r\n0123456789\r\nprompt > ");
    com_send("waits");
    com_pump(0);  // so does the door's wait
    EXPECT_EQ(fake_line.from_door.substr(45), "waits");

    fake_line.write_room = 0;
    for (int i = 0; i < 10; i++) com_send("0123456789\r\n");
    EXPECT_EQ(com_driver.transmit.count, 120);
    fake_line.write_room = -1;
    int before = fake_line.write_calls;
    com_flush();
    EXPECT_EQ(fake_line.write_calls - before, 1);

    // Past the room level the queue goes to the line without a wait, in one piece or two
    // where the ring wraps.
    before = fake_line.write_calls;
    for (int i = 0; i < 40; i++) com_send(std::string(250, char('a' + i % 26)));
    EXPECT_LE(com_driver.transmit.count, com_room_level);
    com_flush();
    EXPECT_LE(fake_line.write_calls - before, 8);
    std::string expected;
    for (int i = 0; i < 40; i++) expected += std::string(250, char('a' + i % 26));
    EXPECT_EQ(fake_line.from_door.substr(50 + 120), expected);
}

// Lines put together (put_ended_lines) reach the line at once while the queue is empty, and
// queue behind what it holds otherwise, what the line does not take, and while paused by XOFF.
TEST_F(ComDriver, LongTextsGoToTheLineAtOnceWhileTheQueueIsEmpty) {
    open_port(false);
    const std::string block(600, 'b'), other(600, 'o');
    com_send_lines(block);
    EXPECT_EQ(fake_line.from_door, block);
    EXPECT_EQ(com_driver.transmit.count, 0);

    com_send("short");  // a line's text waits in the queue as before
    com_send_lines(other);
    EXPECT_EQ(fake_line.from_door, block);
    EXPECT_EQ(com_driver.transmit.count, 605);
    com_flush();
    EXPECT_EQ(fake_line.from_door, block + "short" + other);

    fake_line.from_door.clear();
    fake_line.write_room = 100;  // the line takes part of it: the rest queues, in order
    com_send_lines(block);
    EXPECT_EQ(com_driver.transmit.count, 500);
    fake_line.write_room = -1;
    com_flush();
    EXPECT_EQ(fake_line.from_door, block);

    fake_line.from_door.clear();
    fake_line.to_door = "\x13";  // XOFF: nothing leaves until any byte resumes
    EXPECT_FALSE(com_char_ready());
    com_send_lines(block);
    EXPECT_EQ(fake_line.from_door, "");
    EXPECT_EQ(com_driver.transmit.count, 600);
    fake_line.to_door = "x";
    EXPECT_FALSE(com_char_ready());
    com_flush();
    EXPECT_EQ(fake_line.from_door, block);
}

// Random texts within the queue's room, on a line that takes random parts of writes and is
// held by XOFF at random: texts handed to the line at once (com_send_lines) leave on the line
// the bytes that the same texts queued 255 at a time (com_send) leave.
TEST_F(ComDriver, TextsSentAtOnceLeaveWhatQueuedTextsLeave) {
    std::mt19937 random(20270103);
    for (int round = 0; round < 40; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        const unsigned seed = unsigned(random());
        std::string on_line[2];
        for (int way = 0; way < 2; way++) {
            SetUp();
            open_port(false);
            std::mt19937 steps(seed);  // both ways take the same steps
            auto drain = [this] {
                fake_line.write_room = -1;
                fake_line.to_door += "r";  // any byte resumes
                read_all();
                com_flush();
            };
            int unsent_most = 0;  // what the queue can hold at most: the texts since the last drain
            for (int step = 0; step < 30; step++) {
                std::string text(size_t(steps() % 1201), '\0');
                for (char& c : text) c = char(' ' + steps() % 95);
                if (unsent_most + int(text.size()) > com_room_level) {
                    drain();
                    unsent_most = 0;
                }
                unsent_most += int(text.size());
                fake_line.write_room = steps() % 3 == 0 ? -1 : int(steps() % 900);
                if (steps() % 8 == 0) fake_line.to_door += steps() % 2 ? "\x13" : "r";
                if (way == 0) {
                    com_send_lines(text);
                } else {
                    for (size_t at = 0; at < text.size(); at += 255) com_send(std::string_view(text).substr(at, 255));
                }
                if (steps() % 4 == 0) com_pump(0);
            }
            drain();
            EXPECT_EQ(com_driver.transmit.count, 0);
            on_line[way] = fake_line.from_door;
        }
        auto differ = std::mismatch(on_line[0].begin(), on_line[0].end(), on_line[1].begin(), on_line[1].end());
        EXPECT_TRUE(on_line[0] == on_line[1]) << "sizes " << on_line[0].size() << " and " << on_line[1].size()
                                              << ", first difference at " << (differ.first - on_line[0].begin());
    }
}

TEST_F(ComDriver, TextWaitsForRoomAbove2700UntilTheQueueIsDownTo2400) {
    open_port(false);
    fake_line.write_room = 0;
    std::string text(255, 't');
    while (com_driver.transmit.count <= com_send_limit - 255) com_send(text);
    // Exactly 2700 waiting: a further text is queued at once.
    com_send(std::string(com_send_limit - com_driver.transmit.count, 'u'));
    ASSERT_EQ(com_driver.transmit.count, com_send_limit);
    com_send("v");
    EXPECT_EQ(fake_line.wait_calls, 0);
    EXPECT_EQ(com_driver.transmit.count, com_send_limit + 1);
    // 2701 waiting: the line drains 10 bytes per wait; the text goes in at 2400 or less.
    fake_line.room_per_wait = 10;
    com_send(text);
    EXPECT_GT(fake_line.wait_calls, 0);
    size_t sent = fake_line.from_door.size();
    EXPECT_GE(sent, size_t(com_send_limit + 1 - com_room_level));
    EXPECT_LT(sent, size_t(com_send_limit + 1 - com_room_level + 10));
    EXPECT_EQ(com_driver.transmit.count, int(com_send_limit + 1 + 255 - sent));
    EXPECT_LE(com_driver.transmit.count, com_room_level + 255);
}

// The waits the driver bounds: a caller who pauses with XOFF, a line that takes nothing, CTS
// low, a line that is gone. None keeps the door waiting for long.
TEST_F(ComDriver, WaitsForOutputAreBounded) {
    struct stall_case {
        const char* name;
        bool xoff;
        int room;
        bool cts;
        bool alive;
        bool bios;
        bool signalled;  // SIGHUP or SIGTERM came
        int64_t at_most_ms;
    };
    const int64_t stall = com_stall_limit_ms + 200;
    const int64_t ending = com_ending_stall_limit_ms + 200;
    const stall_case cases[] = {
        {"XOFF pause", true, -1, true, true, false, false, stall},
        {"line takes nothing", false, 0, true, true, false, false, stall},
        {"CTS low", false, -1, false, true, false, false, stall},
        {"line gone", false, -1, true, false, false, false, 0},
        {"BIOS with CTS low", false, -1, false, true, true, false, stall},
        {"BIOS, line takes nothing", false, 0, true, true, true, false, stall},
        {"XOFF pause while the door must end", true, -1, true, true, false, true, ending},
        {"BIOS, CTS low while the door must end", false, -1, false, true, true, true, ending},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        const stall_case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i) + ": " + c.name);
        SetUp();
        open_port(c.bios);
        if (c.xoff) {
            fake_line.to_door = "\x13";
            com_char_ready();
        }
        fake_line.write_room = c.room;
        fake_line.cts = c.cts;
        fake_line.alive = c.alive;
        if (c.signalled) host_signal_hangup_for_test();
        int64_t start = host_monotonic_ms();
        com_send("first");
        com_flush();
        int64_t took = host_monotonic_ms() - start;
        EXPECT_LE(took, c.at_most_ms);
        EXPECT_EQ(com_driver.transmit.count, 0);
        // Once stuck, further output does not wait again until a byte gets through.
        start = host_monotonic_ms();
        for (int n = 0; n < 20; n++) com_send(std::string(255, 'x'));
        com_flush();
        EXPECT_LE(host_monotonic_ms() - start, 200);
        EXPECT_TRUE(fake_line.from_door.empty());
    }
}

// What the line had taken when the first sleep of a pause began (-1: none slept).
int sent_at_first_sleep = -1;
void (*clock_sleep)(int32_t) = nullptr;
void sleep_noting_sent(int32_t ms) {
    if (sent_at_first_sleep < 0) sent_at_first_sleep = int(fake_line.from_door.size());
    clock_sleep(ms);
}

// A pause is a wait: text queued before it reaches the caller before the door sleeps, and
// the pause lasts as long as asked whether or not the line takes the text.
TEST_F(ComDriver, PausesSendQueuedTextBeforeTheySleep) {
    struct pause_case {
        const char* name;
        void (*pause)();
        int64_t pause_ms;
        bool flushes_first;  // waits for the line, within the stall limit, before it pauses
    };
    const pause_case cases[] = {
        {"delay", [] { delay_millis(500); }, 500, false},
        {"DOS error report", [] { dos_error_report(5, op_open); }, 3000, false},
        {"hang-up", [] { hang_up(); }, 1000, true},
    };
    for (const pause_case& c : cases) {
        for (bool line_full : {false, true}) {
            if (line_full && c.flushes_first) continue;
            SCOPED_TRACE(std::string(c.name) + (line_full ? ", line takes nothing" : ""));
            SetUp();
            open_port(false);
            clock_sleep = host_clock.sleep_ms;
            host_clock.sleep_ms = sleep_noting_sent;
            sent_at_first_sleep = -1;
            fake_line.write_room = line_full ? 0 : -1;
            com_send("Error report\r\n");
            int64_t start = host_monotonic_ms();
            c.pause();
            int64_t took = host_monotonic_ms() - start;
            if (line_full) {
                EXPECT_EQ(fake_line.from_door, "");
                EXPECT_GE(took, c.pause_ms);
                EXPECT_LE(took, c.pause_ms + 200);
            } else {
                EXPECT_EQ(sent_at_first_sleep, int(std::string("Error report\r\n").size()));
                EXPECT_GE(took, c.pause_ms);
                EXPECT_LE(took, c.pause_ms + 20);
            }
        }
    }
}

TEST_F(ComDriver, CtsCheckOffSendsDespiteLowCts) {
    caller.cts_check_off = true;
    open_port(false);
    fake_line.cts = false;
    com_send("go");
    com_flush();
    EXPECT_EQ(fake_line.from_door, "go");
}

TEST_F(ComDriver, BiosMethodTakesBytesAsTheyAreBut227) {
    open_port(true);
    // Runs of 227 vanish within one poll, so no wait ever finds one queued.
    fake_line.to_door = std::string("\x13\xe3\xe3\x0b\xe3\xff\xe3", 7);
    std::string got;
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(com_char_ready());
        got.push_back(char(com_read_char()));
    }
    EXPECT_EQ(got, std::string("\x13\x0b\xff", 3));
    EXPECT_FALSE(com_char_ready());
    EXPECT_TRUE(fake_line.to_door.empty());
    EXPECT_FALSE(com_driver.output_paused);
    com_send("abc");
    EXPECT_EQ(fake_line.from_door, "abc");
    EXPECT_EQ(fake_line.write_calls, 1);  // the whole text in one write
    // A line that takes two bytes at a time gets the rest after each wait for room.
    fake_line.write_room = 2;
    fake_line.room_per_wait = 2;
    com_send("defgh");
    EXPECT_EQ(fake_line.from_door, "abcdefgh");
}

// The BIOS method has no queue: a line end's CR waits for its LF, so that a line leaves in
// two writes, and any other use of the driver sends a parked CR first.
TEST_F(ComDriver, BiosLineEndLeavesInOneWrite) {
    open_port(true);
    for (int i = 0; i < 3; i++) {
        put_text("0123456789");
        put_newline();
    }
    EXPECT_EQ(fake_line.from_door, "0123456789\r\n0123456789\r\n0123456789\r\n");
    EXPECT_EQ(fake_line.write_calls, 6);
    struct then_case {
        const char* name;
        void (*call)();
    };
    const then_case cases[] = {
        {"read", [] { com_char_ready(); }},
        {"flush", [] { com_flush(); }},
        {"pause", [] { delay_millis(100); }},
        {"close", [] { com_close(); }},
        {"hang-up", [] { com_lower_dtr(); }},
    };
    for (const then_case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_line.from_door.clear();
        com_send_line_end_start("\r");
        EXPECT_EQ(fake_line.from_door, "");
        c.call();
        EXPECT_EQ(fake_line.from_door, "\r");
    }
}

TEST_F(ComDriver, BiosPollTakesOneBytePerCall) {
    open_port(true);
    fake_line.to_door = "xyz";
    ASSERT_TRUE(com_char_ready());
    EXPECT_EQ(com_driver.receive.count, 1);
    EXPECT_EQ(fake_line.to_door, "yz");
}

TEST_F(ComDriver, AfterCloseTrafficGoesThroughTheBios) {
    open_port(false);
    fake_line.write_room = 0;
    com_send("bye");
    fake_line.write_room = -1;
    com_close();
    EXPECT_EQ(fake_line.from_door, "bye");  // drained before the line was given back
    EXPECT_TRUE(caller.bios_method);
    EXPECT_FALSE(com_driver.vector_hooked);
    int before = fake_line.write_calls;
    com_send("ok");
    EXPECT_EQ(fake_line.from_door, "byeok");
    EXPECT_EQ(fake_line.write_calls - before, 1);
    fake_line.to_door = "\x0b";  // no purge any more: Ctrl-K is key 11
    ASSERT_TRUE(com_char_ready());
    EXPECT_EQ(com_read_char(), 11);
    EXPECT_EQ(fake_line.drop_calls, 0);  // what the BIOS was handed counts as sent
}

TEST_F(ComDriver, DtrFollowsLowerAndRaise) {
    open_port(false);
    com_lower_dtr();
    EXPECT_FALSE(fake_line.dtr);
    com_raise_dtr();
    EXPECT_TRUE(fake_line.dtr);
    EXPECT_TRUE(fake_line.rts);
}

}  // namespace

// Without carrier the door's output goes nowhere, as through a modem without carrier: what
// is queued and what follows is dropped at once instead of filling a line still open. Once
// carrier is back, or the door has hung up and talks to the modem, bytes go out again.
TEST_F(ComDriver, OutputWithoutCarrierIsDropped) {
    for (bool bios : {false, true}) {
        SCOPED_TRACE(bios ? "BIOS" : "interrupt");
        SetUp();
        open_port(bios);
        fake_line.write_room = 0;  // the other end reads nothing
        com_send("queued");
        fake_line.carrier = false;
        EXPECT_FALSE(com_carrier());
        EXPECT_EQ(com_driver.transmit.count, 0);
        fake_line.write_room = -1;
        int64_t start = host_monotonic_ms();
        com_send("dropped");
        com_flush();
        EXPECT_EQ(host_monotonic_ms() - start, 0);
        EXPECT_EQ(fake_line.from_door, "");

        fake_line.carrier = true;
        EXPECT_TRUE(com_carrier());
        com_send("back");
        com_flush();
        EXPECT_EQ(fake_line.from_door, "back");

        fake_line.carrier = false;
        EXPECT_FALSE(com_carrier());
        com_lower_dtr();
        com_raise_dtr();
        EXPECT_FALSE(com_carrier());
        com_send("ATH1\r");
        com_flush();
        EXPECT_EQ(fake_line.from_door, "backATH1\r");
    }
}

namespace {

// A long display reads the line only every few hand-overs to it, yet a Ctrl-K typed during
// it is taken within a few queues' worth of output and drops what the line holds.
TEST_F(ComDriver, CtrlKDuringLongOutputIsTakenWithinAFewQueues) {
    open_port(false);
    fake_line.to_door = "\x0b";
    int queued = 0;
    while (!fake_line.to_door.empty() && queued < 1000000) {
        com_send(std::string(100, 'x'));
        queued += 100;
    }
    EXPECT_TRUE(fake_line.to_door.empty());
    EXPECT_LE(queued, 10 * com_queue_size);
    EXPECT_GE(fake_line.drop_calls, 1);

    // Lines put together go to the line at once: it is read as often, by the bytes.
    fake_line.to_door = "\x0b";
    int drops = fake_line.drop_calls;
    queued = 0;
    while (!fake_line.to_door.empty() && queued < 1000000) {
        com_send_lines(std::string(2000, 'y'));
        queued += 2000;
    }
    EXPECT_TRUE(fake_line.to_door.empty());
    EXPECT_LE(queued, 10 * com_queue_size);
    EXPECT_GT(fake_line.drop_calls, drops);
}

}  // namespace
