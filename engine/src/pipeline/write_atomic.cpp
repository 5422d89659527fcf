#include "pipeline/write_atomic.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "error_texts.hpp"
#include "pipeline/file_system.hpp"
#include "pipeline/names.hpp"

namespace engine {

namespace {

int write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return error;
        }
        done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 ? 0 : errno;
}

}  // namespace

Result<void> write_atomic(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
    const std::filesystem::path temporary = temporary_path_for(target);
    if (const int error = write_file(temporary, bytes); error != 0) return fail(system_error_text(error));
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return fail(texts::fill(texts::kAtomicWriteFailed, system_error_text(error)));
    }
    return {};
}

}  // namespace engine
