// Standard input and output for the console tools: whole lines in, text out, and whether
// standard output is a terminal (colours and screen clears are sent only then); the door's
// standard error and the terminal on its standard input before the console takes it.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

struct host_stdio_table {
    // Reads the next line of standard input without its line end (LF, or CR LF).
    // False at end of input or on a read error; a last line without LF is still returned.
    bool (*read_line)(std::string& line);
    // Writes the bytes to standard output; false when they could not all be written.
    bool (*write)(const char* data, size_t size);
    // Sends what is buffered.
    void (*flush)();
    // True when standard output is a terminal.
    bool (*output_is_terminal)();
    // True when standard input is a terminal (which then echoes what is typed).
    bool (*input_is_terminal)();
};

extern host_stdio_table host_stdio;

// Puts the real standard input and output back into the table.
void reset_host_stdio();

// The DOS console of the tools on top of the table: text written as it is, PC text colours
// (0 to 15) as ANSI colours and the screen clear as ANSI, both only on a terminal.
void host_stdio_put(std::string_view text);
void host_stdio_put_line(std::string_view text);
void host_stdio_color(int pc_color);
void host_stdio_clear_screen();
// Sends what was written, then reads a whole line; false at the end of input. Piped answers
// are echoed with their line end only on a terminal screen, so that the screen reads as if
// they were typed; output that is not a terminal holds the program's own texts alone.
bool host_stdio_get_line(std::string& line);
// Puts the terminal's own colours back (on a terminal) and sends what was written.
void host_stdio_finish();

// The door's standard error and the terminal on its standard input. BBS hosts log what a
// door writes to standard error; before the console has the terminal, keys typed there are
// read here so that none reach the sysop's shell when the door ends.
struct host_door_stdio_table {
    // True when standard error is open and is neither the caller's line nor the local
    // console's terminal (nor standard input/output while the console's choice is deferred).
    bool (*error_is_separate)();
    // True when standard error is the terminal the console draws its screen on.
    bool (*error_on_console_screen)();
    // Writes the text and a line end to standard error in one write.
    void (*write_error_line)(std::string_view text);
    // Takes the terminal on standard input into raw mode without echo when neither the
    // console nor the caller's line has it; false when there is no such terminal.
    bool (*take_terminal)();
    // Blocks until a key is typed on the taken terminal (true) or timeout_ms pass (false);
    // what was typed is read and dropped.
    bool (*terminal_key)(int timeout_ms);
    // Gives the taken terminal back as it was found.
    void (*give_terminal_back)();
};
extern host_door_stdio_table host_door_stdio;
extern const host_door_stdio_table host_door_stdio_real;

// The real table, the terminal given back first.
void reset_host_door_stdio();
