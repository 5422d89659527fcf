#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace engine {

/// What the files of one run share so that writing stays safe: the identities of every
/// input file, so that no output replaces an input, and one lock per output path, so that
/// two inputs that map to the same output never write it at the same time.
class OutputGuard {
public:
    /// Notes the (device, inode) of each input, symbolic links followed; inputs that
    /// cannot be read are left out.
    explicit OutputGuard(const std::vector<std::filesystem::path>& inputs);

    /// True when the path names one of the run's input files (through any link or name).
    bool is_input(const std::filesystem::path& path) const;

    /// Holds the output path for its writer until the lock is released. Paths are told
    /// apart by the identity of their folder and the file name, so two spellings of one
    /// folder share the lock.
    std::unique_lock<std::mutex> lock_output(const std::filesystem::path& folder, const std::string& name);

private:
    using Identity = std::pair<dev_t, ino_t>;
    using OutputKey = std::pair<std::string, std::string>;

    std::vector<Identity> m_inputs;  // sorted
    std::mutex m_locksMutex;
    std::map<OutputKey, std::mutex> m_locks;
};

}  // namespace engine
