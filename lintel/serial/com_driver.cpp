// The com_* operations of the interrupt and BIOS methods over the host line, the two ring
// queues, and com_service, which does the interrupt handler's receive and transmit work
// whenever the door calls the driver or waits. Ctrl-K's purge itself is the terminal's
// com_purge, registered in serial_hooks.
#include "lintel/serial/com_driver.h"

#include <cstring>

#include "lintel/serial/serial_hooks.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/env_flag.h"
#include "lintel/support/give_up_time.h"
#include "lintel/support/number_text.h"
#include "lintel/support/short_copy.h"
#include "platform/host_clock.h"
#include "platform/host_env.h"
#include "platform/host_line.h"
#include "platform/host_process.h"
#include "platform/host_wait.h"

com_driver_state com_driver;

namespace {

struct port_address {
    uint16_t base;
    uint16_t irq;
};

// Base address and interrupt line of COM1 to COM8. COM5 and COM6 have none: they need
// both COMBASE and COMIRQ.
constexpr port_address default_ports[8] = {
    {0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}, {0, 0}, {0, 0}, {0x2E8, 5}, {0x3E8, 5},
};

constexpr int read_chunk = 512;     // bytes taken from the line per read call
constexpr int receive_budget = 4096;  // bytes one service call takes, so a flood cannot hold it
constexpr int wait_poll_ms = 100;     // one blocking wait on the line alone
constexpr int cts_poll_ms = 20;       // how often a low CTS is looked at again

// During a long display the caller's line is read after about eight hand-overs of the queue
// at its room level have gone to the line (the line's buffer has not sent those bytes yet,
// and a Ctrl-K drops them and an XOFF pauses them), not with a system call each time.
constexpr int bytes_per_receive = 8 * com_room_level;
int bytes_since_receive = 0;
// Texts longer than a line that find the queue empty go to the line's buffer at once, as a
// UART takes bytes while its queue is empty.
constexpr size_t direct_text_least = 256;
// What the door's wait was last told, so it is told again only on a change, and the look
// com_pump takes at the line before it blocks (nullptr = none).
int watched_input_fd = -2;
int watched_output_fd = -2;
bool (*pump_look)() = nullptr;
host_watch watched_what = host_watch::input;

bool interrupt_method() { return !caller.bios_method && com_driver.vector_hooked; }

int16_t advance(int16_t index) { return index >= com_queue_size ? 1 : int16_t(index + 1); }

void reset_queue(com_queue& q) {
    q.write_index = 1;
    q.read_index = 1;
    q.count = 0;
}

void store(com_queue& q, uint8_t byte) {
    q.bytes[q.write_index] = byte;
    q.write_index = advance(q.write_index);
    q.count++;
}

// Queues count bytes (the caller made room) in at most two copies around the wrap.
void store_bytes(com_queue& q, const uint8_t* bytes, int count) {
    int to_end = com_queue_size + 1 - q.write_index;
    int first = count < to_end ? count : to_end;
    copy_short(q.bytes + q.write_index, bytes, size_t(first));
    if (count > first) copy_short(q.bytes + 1, bytes + first, size_t(count - first));
    int next = q.write_index + count;
    q.write_index = int16_t(next > com_queue_size ? next - com_queue_size : next);
    q.count = int16_t(q.count + count);
}

uint8_t take(com_queue& q) {
    uint8_t byte = q.bytes[q.read_index];
    q.read_index = advance(q.read_index);
    q.count--;
    return byte;
}

// Drops the count oldest bytes (at most what is queued).
void drop_bytes(com_queue& q, int count) {
    int next = q.read_index + count;
    q.read_index = int16_t(next > com_queue_size ? next - com_queue_size : next);
    q.count = int16_t(q.count - count);
}

// The oldest bytes that lie in one piece up to the end of the ring.
int contiguous_count(const com_queue& q) {
    int to_end = com_queue_size + 1 - q.read_index;
    return q.count < to_end ? q.count : to_end;
}

// Opens the host endpoint of com_port once; after com_close the BIOS method opens it again
// for any later traffic.
bool line_ready() {
    if (caller.com_port < 1 || caller.com_port > 8) return false;
    if (!com_driver.line_open && !com_driver.line_failed) {
        com_driver.line_open = host_line.open(caller.com_port);
        com_driver.line_failed = !com_driver.line_open;
    }
    return com_driver.line_open;
}

bool line_ready_now();
bool bios_ready_now();

// The interrupt method reads the line while the receive queue is empty or has room for a
// whole read, so that a paste costs a read per chunk, not one per key the door takes; and
// while the caller has paused output, since the byte that resumes it is dropped, never queued.
bool room_to_receive() {
    int16_t count = com_driver.receive.count;
    return count == 0 || com_queue_size - count >= read_chunk || com_driver.output_paused;
}

// How many bytes the next read of the line may take.
int receive_read_size() {
    if (com_driver.output_paused) return 1;  // the resume byte; what follows waits for room
    int room = com_queue_size - com_driver.receive.count;
    return room < read_chunk ? room : read_chunk;
}

// Tells the door's wait which descriptors matter now: the line's input while the line
// lives and the receive queue has room for it (for the BIOS method only while nothing waits
// in the queue, since it takes one byte per poll), else only its hang-up; and its output
// while the transmit queue has bytes it may send or the line's buffer holds bytes the
// endpoint refused. Sets com_pump's look at the line to match.
void update_watch() {
    int input = -1;
    int output = -1;
    bool (*ready_now)() = nullptr;
    // Both methods read in com_pump's look, also what is queued behind a hang-up.
    host_watch what = host_watch::input_to_end;
    if (caller.com_port != 0 && com_driver.line_open && host_line.alive()) {
        input = host_line.input_fd();
        if (interrupt_method()) {
            // The check also reads again once the door has taken keys from a full queue.
            ready_now = line_ready_now;
            if (!room_to_receive()) what = host_watch::hang_up;
            if (com_driver.transmit.count > 0 && !com_driver.output_paused &&
                (caller.cts_check_off || host_line.cts()))
                output = host_line.output_fd();
        } else if (com_driver.receive.count == 0) {
            // A wait that does not read the line (the sysop's shell) would find it readable
            // on every call: the wait itself polls the byte in, and then watches for a hang-up.
            ready_now = bios_ready_now;
        } else {
            what = host_watch::hang_up;
        }
        if (host_line.waiting_for_room()) output = host_line.output_fd();
    }
    if (input != watched_input_fd || ready_now != pump_look || what != watched_what) {
        host_wait_watch(host_wait_line_slot, input, nullptr, what);
        watched_input_fd = input;
        pump_look = ready_now;
        watched_what = what;
    }
    if (output != watched_output_fd) {
        host_wait_want_output(host_wait_line_slot, output);
        watched_output_fd = output;
    }
}

// Set by the receive rules when the caller's Ctrl-K purged the output.
bool purged_by_caller = false;

// com_pump's look before it blocks: the line's bytes go through the receive rules and
// queued output is sent now. The wait ends at once when new bytes were queued,
// the caller aborted the output or the line went away. Bytes queued earlier are the
// waiting loop's own business (a loop that does not read them would spin).
bool line_ready_now() {
    int16_t before = com_driver.receive.count;
    bool was_alive = host_line.alive();
    purged_by_caller = false;
    com_service();
    bool went_away = was_alive && !host_line.alive();
    return com_driver.receive.count > before || purged_by_caller || went_away;
}

void bios_poll();
void send_bios_parked_cr();

// The BIOS method's look before com_pump blocks: one poll, true when it queued a byte.
bool bios_ready_now() {
    if (interrupt_method() || com_driver.receive.count != 0) return false;
    bios_poll();
    return com_driver.receive.count != 0;
}

// The caller's XOFF pauses the queue and what the line has of it alike.
void set_output_paused(bool on) {
    com_driver.output_paused = on;
    if (com_driver.line_open) host_line.pause_output(on);
}

// What the interrupt handler did with one received byte.
void receive_byte(uint8_t byte) {
    if (com_driver.output_paused) {
        set_output_paused(false);  // any byte resumes output and is itself dropped
        return;
    }
    if (byte == com_driver.xoff_char) {
        set_output_paused(true);
        return;
    }
    if (byte == abort_output_char) {
        serial_hooks.purge_output();
        purged_by_caller = true;
        return;
    }
    if (byte == carrier_lost_code || com_driver.receive.count >= com_queue_size) return;
    store(com_driver.receive, byte);
}

// Takes from the line only what the receive queue has room for: the rest stays with the
// endpoint (in the kernel), in order, until the door has taken keys. The line's filters never
// give more bytes than they read.
void receive_from_line() {
    uint8_t chunk[read_chunk];
    int budget = receive_budget;
    while (budget > 0 && room_to_receive()) {
        int wanted = receive_read_size();
        int n = host_line.read(chunk, wanted);
        if (n <= 0) break;
        for (int i = 0; i < n; i++) receive_byte(chunk[i]);
        budget -= n;
        // A short read took all that was waiting: another would only find nothing.
        if (n < wanted) break;
    }
}

// Sends what the transmit queue holds straight from the ring, in one write per piece (two
// where the queue wraps), as far as the line takes it.
void transmit_to_line() {
    com_queue& q = com_driver.transmit;
    while (q.count > 0 && !com_driver.output_paused && (caller.cts_check_off || host_line.cts())) {
        int piece = contiguous_count(q);
        int sent = host_line.write(q.bytes + q.read_index, piece);
        if (sent <= 0) break;
        com_driver.output_stuck = false;
        drop_bytes(q, sent);
        if (sent < piece) break;  // the line is full for now
    }
}

// How long output may make no progress before it is dropped: shorter once SIGHUP or
// SIGTERM asked the door to end, so that it ends within seconds.
int stall_limit_ms() { return host_hangup_signalled() ? com_ending_stall_limit_ms : com_stall_limit_ms; }

// One pause of a wait for output: blocks on the line alone, for room when the queue may
// send, else for the caller's resume byte. The door's general wait would end at once, over
// and over, while a local key waits unread, and this loop reads no keys.
void wait_on_line(int32_t timeout_ms = wait_poll_ms) {
    bool may_send = !com_driver.output_paused && (caller.cts_check_off || host_line.cts());
    com_pump(timeout_ms, may_send ? pump_wait::line_room : pump_wait::line_resume);
}

// Waits until the transmit queue holds at most level bytes. The wait ends early when the
// line is gone (the bytes are dropped) and when no byte has left for the stall limit (the
// caller has paused output, CTS stays low or the other end reads nothing): the bytes are then
// dropped and later waits do not wait until a byte gets through again.
void wait_for_transmit(int16_t level) {
    com_queue& q = com_driver.transmit;
    if (q.count <= level) return;  // the common case, without a look at the clock
    int64_t last_progress = host_monotonic_ms();
    int16_t last_count = q.count;
    for (;;) {
        if (q.count <= level) return;
        com_service();
        if (q.count <= level) return;
        if (!host_line.alive() || com_driver.output_stuck) {
            reset_queue(q);
            update_watch();
            return;
        }
        int64_t now = host_monotonic_ms();
        if (q.count < last_count) {
            last_count = q.count;
            last_progress = now;
        } else if (now - last_progress >= stall_limit_ms()) {
            com_driver.output_stuck = true;
            reset_queue(q);
            host_line.drop_output();
            update_watch();
            return;
        }
        wait_on_line();
    }
}

// One BIOS poll: a waiting byte goes into the receive queue while it has room. Received
// 227s are taken from the line and dropped, as the interrupt method drops them: the code
// means a call that ended, and a queued one would only be skipped by the waits.
void bios_poll() {
    if (caller.com_port == 0 || !line_ready()) return;
    send_bios_parked_cr();
    // A full queue leaves the caller's bytes with the endpoint.
    if (com_driver.receive.count < com_queue_size) {
        uint8_t byte;
        int n;
        while ((n = host_line.read(&byte, 1)) == 1 && byte == carrier_lost_code) {
        }
        if (n == 1) store(com_driver.receive, byte);
    }
    update_watch();
}

// The BIOS send of a text: as much of it as the line takes in one write while CTS is on,
// the rest after a wait for room, within the same bound as the interrupt method's waits.
void bios_send_text(std::string_view text) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int left = int(text.size());
    int64_t last_progress = -1;  // the clock is read only once a write leaves some unsent
    while (left > 0) {
        if (!host_line.alive()) return;
        bool cts_on = caller.cts_check_off || host_line.cts();
        int sent = cts_on ? host_line.write(bytes, left) : 0;
        if (sent > 0) {
            com_driver.output_stuck = false;
            last_progress = -1;
            bytes += sent;
            left -= sent;
            continue;
        }
        if (com_driver.output_stuck) return;
        int64_t now = host_monotonic_ms();
        if (last_progress < 0) last_progress = now;
        if (now - last_progress >= stall_limit_ms()) {
            com_driver.output_stuck = true;
            return;
        }
        if (cts_on) com_pump(wait_poll_ms, pump_wait::line_room);
        else com_pump(cts_poll_ms, pump_wait::cts_low);
    }
}

// The BIOS method's parked CR: the CR of a line end, kept back until the text after it so
// that both leave in one write, and sent by any other driver call.
char bios_parked_cr[1];
int bios_parked_count = 0;

void send_bios_parked_cr() {
    if (bios_parked_count == 0) return;
    bios_parked_count = 0;
    if (line_ready()) bios_send_text(std::string_view(bios_parked_cr, 1));
}

// First step of com_open in both methods.
void resolve_port() {
    set_output_paused(false);
    com_driver.carrier_gone = false;
    com_driver.hung_up = false;
    if (caller.local_login) caller.com_port = 0;
    if (caller.com_port >= 1 && caller.com_port <= 8) {
        const port_address& table = default_ports[caller.com_port - 1];
        uint16_t base = text_to_word(host_getenv("COMBASE"));
        if (base == 0) base = table.base;
        uint16_t irq = text_to_word(host_getenv("COMIRQ"));
        if (irq == 0) irq = table.irq;
        com_driver.base_address = base;
        com_driver.irq = irq;
        if (base == 0 || irq == 0) caller.com_port = 0;
        com_driver.vector = uint16_t(8 + irq);
        com_driver.irq_mask = irq < 16 ? uint16_t(1u << irq) : 0;
    } else {
        caller.com_port = 0;  // ports beyond COM8 have no table entry: no port
    }
    reset_queue(com_driver.receive);
    reset_queue(com_driver.transmit);
    if (caller.com_port != 0) {
        line_ready();
        com_raise_dtr();
    }
}

}  // namespace

void reset_com_driver() {
    com_driver = com_driver_state();
    bios_parked_count = 0;
    bytes_since_receive = 0;
    purged_by_caller = false;
    watched_input_fd = -2;
    watched_output_fd = -2;
    pump_look = nullptr;
    watched_what = host_watch::input;
}

void com_reset_queues() {
    reset_queue(com_driver.receive);
    reset_queue(com_driver.transmit);
    // What the line itself still holds goes with the queue, so a purge stops output at once.
    // The BIOS method has no queue: what it handed over counts as sent.
    if (com_driver.line_open && interrupt_method()) host_line.drop_output();
}

void com_set_xoff_char(uint8_t c) { com_driver.xoff_char = c; }

namespace {
// The transmit half of the service, without a read of the line.
void transmit_only() {
    if (caller.com_port == 0 || !com_driver.line_open || !interrupt_method()) return;
    transmit_to_line();
    update_watch();
}
}  // namespace

// Nothing the service calls (the host line, the wait's registrations, com_purge) enters the
// driver again: the platform's wait calls nothing of the kit, com_pump looks at the line itself.
void com_service() {
    if (caller.com_port == 0 || !com_driver.line_open) return;
    if (!interrupt_method()) return;
    bytes_since_receive = 0;
    receive_from_line();
    transmit_to_line();
    update_watch();
}

namespace {
// Hands what the transmit queue holds to the line and has the line send what the endpoint
// takes now, without receiving or waiting. False when the line was found gone meanwhile.
bool push_output() {
    if (caller.com_port == 0 || !com_driver.line_open) return true;
    bool was_alive = host_line.alive();
    send_bios_parked_cr();
    transmit_only();
    host_line.send_left(0);
    return !was_alive || host_line.alive();
}
}  // namespace

bool com_pump(int32_t timeout_ms, pump_wait what) {
    switch (what) {
    case pump_wait::input: {
        // A hang-up found while the output left ends the wait, as the look's own finding does.
        if (!push_output()) return true;
        bool ready = pump_look && pump_look();
        serial_hooks.show_console();
        if (ready) return true;
        // What the look moved to the line's buffer (output the caller resumed) goes too, and
        // what the endpoint refuses wakes the wait once it has room: the door may have nothing
        // more to write.
        if (com_driver.line_open) {
            host_line.send_left(0);
            update_watch();
        }
        return host_wait_for_input(timeout_ms);
    }
    case pump_wait::line_input:
        return host_line.wait_readable(timeout_ms);
    case pump_wait::line_resume:
        serial_hooks.show_console();
        return host_line.wait_readable(timeout_ms);
    case pump_wait::line_room:
        serial_hooks.show_console_due();
        return host_line.wait_writable(timeout_ms);
    case pump_wait::cts_low:
        serial_hooks.show_console_due();
        host_sleep_ms(timeout_ms);
        return false;
    }
    return false;
}

void com_open() {
    resolve_port();
    if (caller.bios_method || caller.com_port == 0) {
        update_watch();
        return;
    }
    // The interrupt method takes the line over: the door's waits now run its service.
    com_driver.vector_hooked = true;
    reset_queue(com_driver.receive);
    update_watch();
}

void com_close() {
    send_bios_parked_cr();
    if (com_driver.base_address != 0xFFFF && com_driver.vector_hooked) {
        if (!caller.bios_method) com_flush();
        com_driver.vector_hooked = false;
    }
    caller.bios_method = true;
    if (com_driver.line_open) {
        // Give the line back now; later BIOS traffic opens it again.
        host_line.close();
        com_driver.line_open = false;
    }
    update_watch();
}

namespace {

// Hands text to the line while the transmit queue is empty and output may go; true when the
// line took all of it, else the rest is left in text for the queue.
bool send_direct(std::string_view& text) {
    if (!com_driver.line_open || com_driver.output_paused || !(caller.cts_check_off || host_line.cts()))
        return false;
    int sent = host_line.write(reinterpret_cast<const uint8_t*>(text.data()), int(text.size()));
    if (sent <= 0) return false;
    com_driver.output_stuck = false;
    text.remove_prefix(size_t(sent));
    bytes_since_receive += sent;
    if (bytes_since_receive >= bytes_per_receive) com_service();
    return text.empty();
}

}  // namespace

void com_send(std::string_view text) { com_send_lines(text.substr(0, 255)); }

void com_send_lines(std::string_view text) {
    com_driver.xoff_char = default_xoff_char;
    if (caller.com_port == 0 || com_driver.carrier_gone) return;
    if (!interrupt_method()) {
        if (!line_ready()) return;
        if (bios_parked_count == 0) {
            bios_send_text(text);
            return;
        }
        bios_parked_count = 0;
        if (text.size() > 255) {
            bios_send_text(std::string_view(bios_parked_cr, 1));
            bios_send_text(text);
            return;
        }
        char joined[256];
        joined[0] = bios_parked_cr[0];
        copy_short(joined + 1, text.data(), text.size());
        bios_send_text(std::string_view(joined, text.size() + 1));
        return;
    }
    com_queue& q = com_driver.transmit;
    if (q.count == 0 && text.size() >= direct_text_least && send_direct(text)) return;
    if (q.count > com_send_limit) com_wait_room();
    int room = com_queue_size - q.count;
    int count = int(text.size()) < room ? int(text.size()) : room;  // a full queue drops the rest
    store_bytes(q, reinterpret_cast<const uint8_t*>(text.data()), count);
    bytes_since_receive += count;
    // Queued bytes leave together when the queue passes the room level, or when the door
    // next waits, reads or flushes: many lines in one write instead of a write per line.
    if (q.count <= com_room_level) return;
    if (bytes_since_receive < bytes_per_receive) transmit_only();
    else com_service();
}

void com_send_line_end_start(std::string_view cr) {
    if (caller.com_port == 0 || com_driver.carrier_gone || cr.size() != 1 || interrupt_method() ||
        bios_parked_count != 0) {
        com_send(cr);
        return;
    }
    com_driver.xoff_char = default_xoff_char;
    bios_parked_cr[0] = cr[0];
    bios_parked_count = 1;
}

bool com_char_ready() {
    if (caller.com_port == 0) return false;
    if (interrupt_method()) com_service();
    else bios_poll();
    return com_driver.receive.count > 0;
}

uint8_t com_read_char() {
    if (caller.com_port == 0) return carrier_lost_code;
    if (!interrupt_method()) {
        for (;;) {
            bios_poll();
            if (com_driver.receive.count > 0) {
                uint8_t byte = take(com_driver.receive);
                update_watch();
                return byte;
            }
            if (!com_carrier() && com_driver.receive.count == 0) return carrier_lost_code;
            if (com_driver.receive.count == 0) com_pump(wait_poll_ms, pump_wait::line_input);
        }
    }
    for (;;) {
        if (com_char_ready()) {
            uint8_t byte = take(com_driver.receive);
            return caller.seven_bit ? uint8_t(byte & 0x7F) : byte;
        }
        give_up_time();
        if (!com_carrier()) {
            set_output_paused(false);
            com_service();
            return carrier_lost_code;
        }
    }
}

bool com_wait_char(int32_t timeout_ms) {
    if (com_char_ready()) return true;
    if (caller.com_port == 0 || !com_driver.line_open || !host_line.alive()) return false;
    com_pump(timeout_ms, pump_wait::line_input);
    return com_char_ready() || host_line.alive();
}

bool com_carrier() {
    if (caller.com_port == 0 || !line_ready()) return false;
    if (!interrupt_method()) bios_poll();
    bool carrier = host_line.carrier();
    // Without carrier the modem sends nothing on: what is queued and what follows is dropped
    // until carrier is seen again, or until the door hangs up and talks to the modem itself.
    if (!carrier && !com_driver.carrier_gone && !com_driver.hung_up) {
        reset_queue(com_driver.transmit);
        host_line.drop_output();
        update_watch();
    }
    com_driver.carrier_gone = !carrier && !com_driver.hung_up;
    return carrier;
}

void com_flush() {
    send_bios_parked_cr();
    if (caller.com_port != 0 && interrupt_method()) wait_for_transmit(0);
    // What the line itself holds goes as far as it takes it now; while the caller's bytes are
    // already queued (a paste) the door reads on without blocking, and it goes with what
    // follows, at the latest when the door next blocks, instead of a system call per key.
    if (com_driver.receive.count == 0 && com_driver.line_open) host_line.send_left(0);
}

void com_wait_room() {
    if (caller.com_port == 0 || !interrupt_method()) return;
    wait_for_transmit(com_room_level);
}

bool com_pause_on_line(int32_t ms) {
    send_bios_parked_cr();
    if (caller.com_port == 0 || !interrupt_method() || !com_driver.line_open) return false;
    com_queue& q = com_driver.transmit;
    if (q.count == 0) return false;
    com_service();
    if (q.count == 0 || !host_line.alive()) return false;
    wait_on_line(ms);
    com_service();
    return true;
}

void com_lower_dtr() {
    if (caller.com_port == 0 || !line_ready()) return;
    send_bios_parked_cr();
    host_line.set_dtr(false);
    // The call is over: what is sent from now on are commands to the modem.
    com_driver.hung_up = true;
    com_driver.carrier_gone = false;
}

void com_raise_dtr() {
    if (caller.com_port == 0 || !line_ready()) return;
    host_line.set_dtr(true);
    host_line.set_rts(true);
}
