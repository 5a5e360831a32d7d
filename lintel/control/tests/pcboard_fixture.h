// Fixture PCBoard system directories for tests: a temporary host directory standing for
// drive C:, with PCBOARD.SYS, PCBOARD.DAT and USERS made from a few readable settings.
#pragma once
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace pcboard_fixture {

// The caller PCBoard has logged in, as PCBOARD.SYS tells the door.
struct caller_fields {
    std::string switches = "-1 0 0-1";  // display, printer, page bell, caller alarm (offsets 0-7)
    char sysop_flag = ' ';
    std::string error_corrected = "-1";
    char graphics_mode = 'Y';
    std::string port_speed = "38400";
    std::string connect_speed = "14400";  // "Local" for a caller at the console
    int16_t record_number = 2;           // in USERS, from 1
    std::string first_name = "JOHN";
    std::string password = "SECRET";
    int16_t logon_minute = 20 * 60 + 40;
    int16_t time_adjustment = 0;
    std::string logon_time = "20:40";
    int16_t time_allowed = 60;
    int16_t download_limit = 100;  // K bytes, 32767 = unlimited
    uint8_t conference = 0;
    int16_t add_time = 0;
    int16_t credit_minutes = 0;
    std::string language = "";
    std::string full_name = "JOHN SMITH";
    int16_t minutes_left = 60;
    int size = 144;        // bytes of the file's first part (128 for an old PCBoard)
    int extra_bytes = 0;   // further bytes after the 144, kept as a pattern
};

inline void put_text(std::vector<uint8_t>& image, int offset, int width, const std::string& text) {
    for (int i = 0; i < width; i++)
        image[size_t(offset + i)] = uint8_t(size_t(i) < text.size() ? text[size_t(i)] : ' ');
}
inline void put_word(std::vector<uint8_t>& image, int offset, int value) {
    image[size_t(offset)] = uint8_t(value);
    image[size_t(offset + 1)] = uint8_t(value >> 8);
}

// PCBOARD.SYS bytes. Bytes the door does not know hold a recognisable pattern, so that a
// test comparing the file byte for byte sees any that were lost or moved.
inline std::vector<uint8_t> pcboard_sys_bytes(const caller_fields& f) {
    std::vector<uint8_t> image(144);
    for (size_t i = 0; i < image.size(); i++) image[i] = uint8_t('a' + i % 26);
    put_text(image, 0, 8, f.switches);
    image[8] = uint8_t(f.sysop_flag);
    put_text(image, 9, 2, f.error_corrected);
    image[11] = uint8_t(f.graphics_mode);
    image[12] = ' ';
    put_text(image, 13, 5, f.port_speed);
    put_text(image, 18, 5, f.connect_speed);
    put_word(image, 23, f.record_number);
    put_text(image, 25, 15, f.first_name);
    put_text(image, 40, 12, f.password);
    put_word(image, 52, f.logon_minute);
    put_word(image, 54, f.time_adjustment);
    put_text(image, 56, 5, f.logon_time);
    put_word(image, 61, f.time_allowed);
    put_word(image, 63, f.download_limit);
    image[65] = f.conference;
    put_word(image, 76, f.add_time);
    put_word(image, 78, f.credit_minutes);
    put_text(image, 80, 4, f.language);
    put_text(image, 84, 25, f.full_name);
    put_word(image, 109, f.minutes_left);
    put_word(image, 142, 0x4242);
    image.resize(size_t(f.size));
    for (int i = 0; i < f.extra_bytes; i++) image.push_back(uint8_t(0x80 + i % 100));
    return image;
}

// One 400-byte USERS record: a pattern of bytes with the fields the door reads set.
struct user_fields {
    std::string city = "SPRINGFIELD";
    std::string last_date_on = "910416";
    std::string last_time_on = "19:00";
    char expert = 'N';
    uint8_t security = 20;
    uint8_t expired_security = 5;
    int minutes_today = 30;
    std::string expiration = "000000";
    uint8_t last_conference = 3;
    uint8_t work_file_number = 2;
    int extra_download_k = 0;
    uint8_t bytes_today_mbf[8] = {0, 0, 0, 0, 0, 0, 0, 0};  // MBF double, 0 = nothing
};

inline std::vector<uint8_t> user_record_bytes(const user_fields& f, int record_number) {
    std::vector<uint8_t> r(400);
    for (size_t i = 0; i < r.size(); i++) r[i] = uint8_t((i * 7 + size_t(record_number) * 13) % 251);
    put_text(r, 0, 25, "USER " + std::to_string(record_number));
    put_text(r, 25, 24, f.city);
    put_text(r, 87, 6, f.last_date_on);
    put_text(r, 93, 5, f.last_time_on);
    r[98] = uint8_t(f.expert);
    r[107] = f.security;
    put_word(r, 183, f.minutes_today);
    put_text(r, 185, 6, f.expiration);
    r[191] = f.expired_security;
    r[192] = f.last_conference;
    std::memcpy(r.data() + 115, f.bytes_today_mbf, 8);
    r[394] = f.work_file_number;
    put_word(r, 396, f.extra_download_k);
    return r;
}

// A USERS file of count records, record `caller_number` made from `caller`, the others
// from default fields.
inline std::vector<uint8_t> users_file_bytes(int count, int caller_number, const user_fields& caller) {
    std::vector<uint8_t> file;
    for (int n = 1; n <= count; n++) {
        std::vector<uint8_t> r = user_record_bytes(n == caller_number ? caller : user_fields{}, n);
        file.insert(file.end(), r.begin(), r.end());
    }
    return file;
}

// PCBOARD.DAT: 150 numbered lines, each "line N" unless given; CR LF line ends. The
// defaults name the USERS file and the caller log in C:\PCB.
inline std::map<int, std::string> default_dat_lines() {
    return {
        {1, "*** PCBoard Version 14.5 data file ***"},
        {2, "SYSOP BOB"},
        {5, " 0"},
        {29, "C:\\PCB\\USERS"},
        {30, "C:\\PCB\\CALLER"},
        {33, "C:\\PCB\\FSEC"},
        {41, "C:\\PCB\\USERNET.DAT"},
        {47, "C:\\PCB\\LOGOFF"},
        {52, "COM1"},
        {56, "ATH1M0"},
        {57, " 0"},
        {61, " 0"},
        {71, " 0"},
        {78, " 0"},
        {81, " 0"},
        {82, " 0"},
        {89, "3"},
        {90, " 0"},
        {91, "1"},
        {93, "15"},
        {94, "THE TEST BOARD"},
        {96, ".ZIP"},
        {110, "37"},
        {111, "1"},
        {112, " 0"},
        {113, "04:00"},
        {114, "5"},
        {116, " 0"},
        {119, "0"},
    };
}

inline std::string pcboard_dat_text(const std::map<int, std::string>& lines, int count = 150) {
    std::string text;
    for (int n = 1; n <= count; n++) {
        auto it = lines.find(n);
        text += it != lines.end() ? it->second : "line " + std::to_string(n);
        text += "\r\n";
    }
    return text;
}

inline void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
inline void write_file(const std::filesystem::path& path, const std::string& text) {
    write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}
inline std::vector<uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline std::string read_text(const std::filesystem::path& path) {
    std::vector<uint8_t> b = read_file(path);
    return std::string(b.begin(), b.end());
}

// A fresh temporary host directory standing for drive C:, with the system directory PCB
// in it (DOS name C:\PCB) and a work directory for the door's own files. Removed on
// destruction.
struct system_directory {
    std::filesystem::path root;
    std::filesystem::path pcb;   // host path of C:\PCB
    std::filesystem::path work;  // host path of C:\WORK

    system_directory() {
        std::random_device seed;
        for (;;) {
            root = std::filesystem::temp_directory_path() / ("rzfix" + std::to_string(seed()));
            if (std::filesystem::create_directory(root)) break;
        }
        pcb = root / "PCB";
        work = root / "WORK";
        std::filesystem::create_directories(pcb);
        std::filesystem::create_directories(work);
    }
    ~system_directory() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    system_directory(const system_directory&) = delete;
    system_directory& operator=(const system_directory&) = delete;

    // A remote caller (or, with connect speed "Local", one at the console) in PCBOARD.SYS,
    // the USERS file and PCBOARD.DAT.
    void write_all(const caller_fields& sys = {}, const user_fields& user = {},
                   const std::map<int, std::string>& dat = default_dat_lines(), int user_count = 3) {
        write_file(pcb / "PCBOARD.SYS", pcboard_sys_bytes(sys));
        write_file(pcb / "USERS", users_file_bytes(user_count, sys.record_number, user));
        write_file(pcb / "PCBOARD.DAT", pcboard_dat_text(dat));
    }
    std::vector<uint8_t> file(const std::string& name) const { return read_file(pcb / name); }
    bool exists(const std::string& name) const { return std::filesystem::exists(pcb / name); }
};

}  // namespace pcboard_fixture
