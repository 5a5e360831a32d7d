// Small-file reads: opened without blocking and without becoming a controlling terminal,
// judged by fstat before any read, read to at most one byte past the limit.
#include "platform/host_small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

std::string error_text(int error) {
    std::string text = std::strerror(error);
    if (!text.empty()) text[0] = char(std::tolower(uint8_t(text[0])));
    return text;
}

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "of an unknown kind";
}

}  // namespace

bool host_read_small_file(std::string_view path, int max_bytes, std::string* data, std::string* why) {
    data->clear();
    std::string name(path);
    int fd;
    do fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *why = error_text(errno);
        return false;
    }
    struct stat st {};
    bool ok = false;
    if (::fstat(fd, &st) != 0) {
        *why = error_text(errno);
    } else if (!S_ISREG(st.st_mode)) {
        *why = std::string("not a regular file but ") + kind_of(st.st_mode);
    } else if (st.st_size > max_bytes) {
        *why = std::to_string(st.st_size) + " bytes, more than " + std::to_string(max_bytes);
    } else {
        // The file may grow meanwhile: one byte past the limit tells.
        data->resize(size_t(max_bytes) + 1);
        size_t got = 0;
        ok = true;
        while (got < data->size()) {
            ssize_t n = ::read(fd, data->data() + got, data->size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                *why = error_text(errno);
                ok = false;
                break;
            }
            if (n == 0) break;
            got += size_t(n);
        }
        data->resize(got);
        if (ok && got > size_t(max_bytes)) {
            *why = "more than " + std::to_string(max_bytes) + " bytes";
            ok = false;
        }
    }
    ::close(fd);
    if (!ok) data->clear();
    return ok;
}
