// Held directories: an flock on the directory itself, taken before a mark file is made in
// it. The descriptor is inherited by children, so the lock lasts while any of them runs. A
// directory found unlocked with its mark in it has lost every holder; one without the mark
// may be a moment old (made, not yet locked) and is left alone.
#include "platform/host_held_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/host_env.h"

namespace {

constexpr const char* mark_name = ".held";

int open_directory(const std::string& path) {
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

bool host_hold_directory(std::string_view path, std::string* error) {
    std::string dir(path);
    // Not close-on-exec: the children hold the lock too.
    int fd = open_directory(dir);
    int rc = fd < 0 ? -1 : 0;
    if (rc == 0) {
        do rc = ::flock(fd, LOCK_EX);
        while (rc != 0 && errno == EINTR);
    }
    int mark = rc == 0 ? ::openat(fd, mark_name, O_WRONLY | O_CREAT | O_CLOEXEC, 0600) : -1;
    if (mark < 0) {
        if (error) *error = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    ::close(mark);
    return true;  // fd stays open for the life of the process
}

int host_remove_abandoned_directories(std::string_view prefix) {
    std::string_view tmp = host_getenv("TMPDIR");
    std::string base = tmp.empty() ? std::string("/tmp") : std::string(tmp);
    DIR* listing = ::opendir(base.c_str());
    if (!listing) return 0;
    int removed = 0;
    while (dirent* entry = ::readdir(listing)) {
        std::string_view name = entry->d_name;
        if (name.substr(0, prefix.size()) != prefix) continue;
        std::string path = base + "/" + std::string(name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
        int fd = open_directory(path);
        if (fd < 0) continue;
        struct stat mark {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(fd, mark_name, &mark, AT_SYMLINK_NOFOLLOW) == 0) {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
            if (!ec) removed++;
        }
        ::close(fd);
    }
    ::closedir(listing);
    return removed;
}
