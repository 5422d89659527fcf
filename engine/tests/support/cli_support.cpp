/*
 * Starts a binary as a child process with its standard output and error on pipes, and reads both
 * until they close or the timeout passes. It then reaps the child and records its exit status.
 * Before exec, the child applies the RunOptions: output file, environment, preload, closed
 * descriptors, address-space limit and user. Setup failures in the child show up as statuses 125,
 * 126 and 127. Helpers split standard error into lines, parse standard output as the JSON report,
 * list the files left in a folder and make fixed pseudo-random bytes.
 */
#include "cli_support.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace engine::test {

namespace fs = std::filesystem;

std::vector<std::string> EngineRun::err_lines() const {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

nlohmann::json EngineRun::report() const { return nlohmann::json::parse(out); }

EngineRun run_binary(const std::string& binary, const std::vector<std::string>& args, const RunOptions& options) {
    std::vector<std::string> argv_text;
    // argv[0] is what the program sees as its own name. The file executed is always binary.
    argv_text.push_back(options.program_name.empty() ? binary : options.program_name);
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers point into argv_text's strings, which are not changed after this, so they stay
    // valid through execv.
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out_pipe[2], err_pipe[2];
    // O_CLOEXEC keeps the pipe ends out of the executed program. dup2 below makes copies on 1 and
    // 2 without that flag, so only those survive exec.
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        if (options.stdout_file.empty()) {
            ::dup2(out_pipe[1], STDOUT_FILENO);
        } else {
            const int fd = ::open(options.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // 125 marks a failure to set up the child, told apart from 126 (dropping privileges)
            // and 127 (exec failed).
            if (fd < 0) _exit(125);
            ::dup2(fd, STDOUT_FILENO);
        }
        ::dup2(err_pipe[1], STDERR_FILENO);
        // putenv keeps a pointer to the string. The child's copy of options lives until execv
        // replaces the process.
        for (const std::string& entry : options.environment) ::putenv(const_cast<char*>(entry.c_str()));
        if (!options.preload.empty()) {
            ::setenv("LD_PRELOAD", options.preload.c_str(), 1);
            // A sanitized binary insists on coming first; the shim only wraps libc calls.
            std::string asan = ::getenv("ASAN_OPTIONS") ? ::getenv("ASAN_OPTIONS") : "";
            // Other ASAN options already set are kept, separated by ":".
            asan += (asan.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
            ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
        }
        // This runs after the dup2 calls, so closing 1 or 2 undoes the redirection, and that
        // collected stream sees only end-of-file.
        for (const int fd : options.closed) ::close(fd);
        if (options.address_space) {
            // The soft and hard limits are both set, so the program cannot raise its own limit.
            const struct rlimit limit{*options.address_space, *options.address_space};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
        }
        if (options.as_user) {
            // The order matters: supplementary groups and gid must be dropped while still root,
            // because after setuid the process can no longer change them. The uid is used as the
            // gid too.
            if (::setgroups(0, nullptr) != 0 || ::setgid(*options.as_user) != 0 || ::setuid(*options.as_user) != 0) {
                _exit(126);
            }
        }
        ::execv(binary.c_str(), argv.data());
        _exit(127);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);

    // The parent closed its write ends above. Otherwise reads would never see end-of-file while
    // the parent itself held a writer open.
    EngineRun run;
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open_count = 2;
    // Both pipes are read as data arrives, so a child that fills one pipe while the test waits on
    // the other cannot deadlock.
    while (open_count > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Once the deadline passes, the child is killed and the loop ends. The open read ends are
        // closed below, and waitpid reaps the killed child, whose status becomes -1.
        if (left.count() <= 0) {
            run.timed_out = true;
            ::kill(pid, SIGKILL);
            break;
        }
        const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        for (int k = 0; k < 2; ++k) {
            // POLLHUP and POLLERR also trigger a read, which returns 0 or an error and closes that
            // stream.
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[65536];
            const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
            // A read interrupted by a signal leaves the descriptor open for the next poll.
            // End-of-file or any other error closes it.
            if (n > 0) {
                sinks[k]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[k].fd);
                fds[k].fd = -1;
                --open_count;
            }
        }
    }
    for (auto& fd : fds) {
        if (fd.fd >= 0) ::close(fd.fd);
    }
    int wstatus = 0;
    // Retries only on EINTR, so the child is always reaped before its status is read.
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal, including the SIGKILL on timeout, reports -1.
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return run;
}

std::vector<std::string> files_below(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Symlinks are listed, not followed, including links to folders, which the iterator does
        // not descend into. An error ends the walk quietly with whatever was found so far.
        if (!it->is_directory() || it->is_symlink()) names.push_back(fs::relative(it->path(), folder).string());
    }
    // Sorting makes the list independent of the order the filesystem returns entries in.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint8_t> random_bytes(std::size_t count, unsigned seed) {
    // A fixed seed gives the same bytes on every run. Each byte is the low 8 bits of one generator
    // output.
    std::mt19937 generator(seed);
    std::vector<std::uint8_t> bytes(count);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(generator());
    return bytes;
}

}  // namespace engine::test
