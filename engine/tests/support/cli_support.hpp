#pragma once

// Running the real `engine` binary and looking at what it left behind.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "build_paths.hpp"
#include "fixtures.hpp"

namespace engine::test {

struct EngineRun {
    int status = -1;       ///< exit status; -1 when the process did not exit normally
    bool timed_out = false;
    std::string out;
    std::string err;

    /// Standard error split into lines, without their line feeds.
    std::vector<std::string> err_lines() const;
    /// Standard output parsed as the one JSON report it must be (throws otherwise).
    nlohmann::json report() const;
};

struct RunOptions {
    /// Shown to the program as its own name (its first argument); the binary's path when empty.
    std::string program_name;
    /// Run under this user and group id (needs root); for tests that need permission bits
    /// to count.
    std::optional<uid_t> as_user;
    std::chrono::seconds timeout{120};
    /// Standard output goes to this file instead of being collected (for example /dev/full).
    std::string stdout_file;
    /// Set in the program's environment, as NAME=VALUE.
    std::vector<std::string> environment;
    /// Loaded before the program's own libraries (a shim of the tests).
    std::string preload;
    /// An address-space limit (RLIMIT_AS) in bytes for the program.
    std::optional<std::uint64_t> address_space;
    /// Standard descriptors (0, 1, 2) that the program starts with closed; the stream
    /// collected for a closed one stays empty.
    std::vector<int> closed;
};

/// Runs the binary with the arguments (not including the program name) and collects its
/// exit status and both streams; a run that passes the timeout is killed.
EngineRun run_binary(const std::string& binary, const std::vector<std::string>& args, const RunOptions& options = {});

/// Runs the `engine` binary of this build.
inline EngineRun run_engine(const std::vector<std::string>& args, const RunOptions& options = {}) {
    return run_binary(engine_binary(), args, options);
}

/// Every regular file and link below a folder, as relative paths, sorted; links are not
/// followed.
std::vector<std::string> files_below(const std::filesystem::path& folder);

/// The user id of "nobody", for runs that must not bypass permission bits.
inline constexpr uid_t kNobody = 65534;

/// Bytes that no image decoder recognises, from a fixed seed.
std::vector<std::uint8_t> random_bytes(std::size_t count, unsigned seed = 7);

}  // namespace engine::test
