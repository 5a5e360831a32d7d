// The sysop's host terminal as a device table: draws the screen record (cells of code page 437
// glyphs and PC attributes), queues its keys as PC keys (0 + scan code for extended keys), and
// gives the terminal back on every way out. LINTEL_CONSOLE picks tty, a device path or none.
#pragma once
#include <cstdint>
#include <string_view>

// One character cell: its code page 437 glyph and its PC attribute (fg bits 0-2, bright 3,
// bg 4-6, blink 7).
struct host_cell {
    uint8_t glyph = ' ';
    uint8_t attribute = 7;
};

constexpr int host_console_columns = 80;
constexpr int host_console_max_rows = 50;

enum class host_console_mode : uint8_t {
    none,      // the screen lives in memory only
    tty,       // the terminal on standard input and output
    device,    // a terminal device named by LINTEL_CONSOLE
    deferred,  // unset LINTEL_CONSOLE on a terminal: decided by attach (caller on stdio or not)
};

// The replaceable part (tests keep the in-memory default by choosing none).
struct host_console_device {
    // Reads LINTEL_CONSOLE; a tty or device is taken into curses mode at once.
    // Returns the host terminal's row count, or 0 when there is none (yet).
    int (*prepare)();
    // Settles a deferred choice once the caller's line is known (caller_on_stdio:
    // the caller is on standard input/output, so the console stays in memory).
    void (*attach)(bool caller_on_stdio);
    // Draws what changed. cells: rows x 80, row-major; cursor 1-based; visible false hides it.
    void (*draw)(const host_cell* cells, int rows, int cursor_x, int cursor_y, bool cursor_visible);
    // Sounds the bell.
    void (*beep)();
    // Reads what the terminal has typed into the key queue (blocks at most for the rest of a
    // key sequence).
    void (*read_keys)();
    // Hands the terminal over in its normal mode (a shell runs on it) and takes it back.
    void (*suspend)();
    void (*resume)();
    // Gives the terminal back for good (also from a fatal-signal path).
    void (*restore)();
};
extern host_console_device host_console;
extern const host_console_device host_console_real;

// The mode in use.
host_console_mode host_console_current_mode();
// True once prepare (and attach) left the door with no terminal for the local screen and
// keyboard: nobody sees the screen and no key can come (the tests' in-memory console, never
// prepared, is not unseen).
bool host_console_unseen();
// Descriptor of the console terminal for a shell's standard input/output, -1 with none.
int host_console_terminal_fd();

// Decoded keys: PC key bytes (an extended key is 0 followed by its scan code).
// key_ready reads what the terminal has and answers whether a byte is queued.
bool host_console_key_ready();
// Whether a byte is queued, without reading the terminal.
bool host_console_keys_queued();
// Queues a PC key byte as typed (the terminal's reader, and fakes of it).
void host_console_queue_key(uint8_t byte);
// Next queued byte, -1 when none (never blocks).
int host_console_next_key();
// The in-memory keyboard: queues bytes as if typed (tests, and the none console).
void host_console_feed_keys(std::string_view bytes);

// While the choice of terminal is deferred, text written to the local screen goes straight
// to standard output (only the kit's start-up messages come before the choice is settled).
void host_console_write_through(std::string_view text);

// Back to the real table, mode none, empty key queue (the terminal is restored first).
void reset_host_console();
