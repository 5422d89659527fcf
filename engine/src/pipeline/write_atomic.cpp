#include "pipeline/write_atomic.hpp"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "descriptor.hpp"
#include "error_texts.hpp"
#include "pipeline/file_system.hpp"
#include "pipeline/names.hpp"
#include "pipeline/path_parts.hpp"

namespace engine {

namespace {

// A folder lock held by someone who never lets go must not hang the run: after this
// long the write goes on without it (the checks below still hold, only races between
// engines are no longer ruled out).
constexpr auto kFolderLockPatience = std::chrono::seconds(10);

/// Engines writing into one folder take turns: between removing a stale temporary file
/// and renaming their own, nobody else may touch that name.
void lock_folder(int folder_fd) {
    const auto give_up = std::chrono::steady_clock::now() + kFolderLockPatience;
    while (::flock(folder_fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return;  // no locks on this file system
        if (std::chrono::steady_clock::now() >= give_up) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

int write_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A write that takes nothing would be retried for ever.
        if (n == 0) return EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

/// A new file at the name that only this call holds: whatever is there (a file left by
/// a killed run, or a link planted by someone else) is removed, never opened.
int create_exclusive(int folder_fd, const char* name) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (::unlinkat(folder_fd, name, 0) != 0 && errno != ENOENT) return -1;
        const int fd = ::openat(folder_fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

Result<std::uint64_t> write_atomic(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
    const std::string_view native = target.native();
    const std::string name(path_parts::file_name(native).value_or(""));
    const auto parent = path_parts::parent(native);
    const std::string folder = parent && !parent->empty() ? std::string(*parent) : std::string(".");
    const std::string hidden = temporary_name_for(name);

    const Descriptor folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder_fd.get() < 0) return fail(system_error_text(errno));
    lock_folder(folder_fd.get());  // released when folder_fd closes

    Descriptor file(create_exclusive(folder_fd.get(), hidden.c_str()));
    if (file.get() < 0) return fail(system_error_text(errno));
    const auto discard = [&](int error) {
        file.close();
        ::unlinkat(folder_fd.get(), hidden.c_str(), 0);
        return fail(system_error_text(error));
    };
    if (const int error = write_all(file.get(), bytes); error != 0) return discard(error);
    struct stat written {};
    if (::fstat(file.get(), &written) != 0) return discard(errno);
    if (const int error = file.close(); error != 0) return discard(error);

    if (::renameat(folder_fd.get(), hidden.c_str(), folder_fd.get(), name.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(folder_fd.get(), hidden.c_str(), 0);
        return fail(texts::fill(texts::kAtomicWriteFailed, system_error_text(error)));
    }
    // What now stands at the name must be the file written here, or the size reported
    // would be someone else's.
    struct stat published {};
    if (::fstatat(folder_fd.get(), name.c_str(), &published, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(system_error_text(errno));
    if (published.st_dev != written.st_dev || published.st_ino != written.st_ino)
        return fail(texts::fill(texts::kAtomicWriteFailed, texts::kOutputReplaced));
    return static_cast<std::uint64_t>(written.st_size);
}

}  // namespace engine
