// A door installation for end-to-end runs: drive C: in a temporary directory with the
// PCBoard system directory C:\PCB and the door's working directory C:\WORK.
#pragma once
#include <ctime>
#include <string>
#include <vector>

#include "lintel/control/tests/pcboard_fixture.h"
#include "tests/e2e/pty_harness.h"
#include "tests/support/question_records.h"

struct question_line {
    std::string clue, word1, word2;
};

struct door_site {
    pcboard_fixture::system_directory dir;
    pcboard_fixture::caller_fields caller;
    pcboard_fixture::user_fields user;
    std::map<int, std::string> dat = pcboard_fixture::default_dat_lines();
    std::vector<std::string> config = {"INTERRUPT", "Test Board BBS", "Jory", "Tamberlin", "",
                                       "RZ.BLT",    "5",              "3",    "3",         "N", "Y"};
    std::vector<question_line> questions = {{"Overweight feline", "FAT", "CAT"},
                                            {"Damp canine", "SOGGY", "DOGGY"},
                                            {"Quick sketch of a reptile", "LIZARD", "BLIZZARD"}};

    door_site() {
        // The call starts now, so that it has its whole time allowance.
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        caller.logon_minute = int16_t(tm.tm_hour * 60 + tm.tm_min);
        char hhmm[40];
        std::snprintf(hhmm, sizeof hhmm, "%02d:%02d", tm.tm_hour, tm.tm_min);
        caller.logon_time = hhmm;
        caller.time_allowed = 60;
        caller.minutes_left = 60;
        dat[89] = "5";  // keyboard time-out in minutes
    }

    std::string root() const { return dir.root.string(); }
    std::string work() const { return dir.work.string(); }
    std::string pcb() const { return dir.pcb.string(); }

    void write() {
        dir.write_all(caller, user, dat);
        std::string cnf;
        for (auto& l : config) cnf += l + "\r\n";
        write_file(work() + "/RZ.CNF", cnf);
        write_file(work() + "/rz.scr", "Welcome to the maze of rhymes\r\n");
        write_file(work() + "/rz.hlp", "Pick three letters, then guess both words.\r\n");
        std::string dat_bytes;
        for (auto& q : questions) {
            dat_bytes += question_bytes(q.clue, q.word1, q.word2);
        }
        write_file(work() + "/rhymaze.dat", dat_bytes);
    }

    // Starts the door for the PCBoard caller on a pty standing for COM1.
    bool start_remote(pty_process& p, std::vector<std::string> args = {"RZ.CNF", "C:\\PCB"},
                      std::vector<std::string> env = {}) {
        spawn_options o;
        o.program = std::string(RZ_BIN_DIR) + "/rzdoor";
        o.args = args;
        o.env = {"LINTEL_DRIVE_C=" + root(), "LINTEL_CONSOLE=none"};
        for (auto& e : env) o.env.push_back(e);
        o.cwd = work();
        o.slave_as_stdio = false;
        o.slave_env_name = "LINTEL_COM1";
        return pty_spawn(p, o);
    }

    // Starts the door with the caller on its standard input and output, as BBS hosts do.
    bool start_stdio(pty_process& p, std::vector<std::string> args = {"RZ.CNF", "C:\\PCB"}) {
        spawn_options o;
        o.program = std::string(RZ_BIN_DIR) + "/rzdoor";
        o.args = args;
        o.env = {"LINTEL_DRIVE_C=" + root()};
        o.cwd = work();
        o.slave_as_stdio = true;
        return pty_spawn(p, o);
    }

    std::string caller_log() const { return read_file(pcb() + "/CALLER"); }
};
