/*
 * Writes to descriptors 1 and 2 with raw write calls, retrying interrupted and partial writes.
 * Error lines pass through lossy_utf8 first and share one process-wide mutex, so a line is never
 * split by another thread's. Also fills closed standard descriptors with /dev/null and points the
 * C stderr stream away from descriptor 2.
 */
#include "run/standard_streams.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>

#include "report/lossy_utf8.hpp"

namespace engine {

namespace {

std::mutex& stderr_mutex() {
    static std::mutex mutex;
    return mutex;
}

bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A partial write keeps the rest for the next pass: 10 bytes with 4 written retry with the
        // last 6.
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

void write_error_line(std::string_view line) {
    std::string text = lossy_utf8(line);
    text += '\n';
    write_stderr(text);
}

bool write_stderr(std::string_view text) {
    const std::lock_guard lock(stderr_mutex());
    return write_all(STDERR_FILENO, text);
}

// Takes no lock, unlike write_stderr.
bool write_stdout(std::string_view text) { return write_all(STDOUT_FILENO, text); }

void open_missing_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        // Only a descriptor that fcntl reports closed (EBADF) is filled; open ones and other
        // errors are left alone.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open takes the lowest free number, which is this one.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

void silence_library_logging() {
    if (std::FILE* sink = std::fopen("/dev/null", "we")) stderr = sink;
}

}  // namespace engine
