/*
 * Records each input's (device, inode) pair, sorted so that is_input can binary-search a path's
 * identity. lock_output gives each folder identity and file name one mutex, made on first use in a
 * map under its own lock.
 */
#include "pipeline/output_guard.hpp"

#include <algorithm>
#include <sys/stat.h>

namespace engine {

namespace fs = std::filesystem;

OutputGuard::OutputGuard(const std::vector<fs::path>& inputs) {
    m_inputs.reserve(inputs.size());
    for (const fs::path& input : inputs) {
        struct stat st {};
        if (::stat(input.c_str(), &st) == 0) m_inputs.emplace_back(st.st_dev, st.st_ino);
    }
    std::sort(m_inputs.begin(), m_inputs.end());
}

bool OutputGuard::is_input(const fs::path& path) const {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return std::binary_search(m_inputs.begin(), m_inputs.end(), Identity{st.st_dev, st.st_ino});
}

std::unique_lock<std::mutex> OutputGuard::lock_output(const fs::path& folder, const std::string& name) {
    struct stat st {};
    std::string where = folder.native();
    if (::stat(folder.c_str(), &st) == 0) {
        where = std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino);
    }
    std::mutex* lock = nullptr;
    {
        const std::lock_guard guard(m_locksMutex);
        // Map nodes never move, so this address stays valid once the guard drops, and waiting on
        // the mutex happens outside it.
        lock = &m_locks.try_emplace(OutputKey{std::move(where), name}).first->second;
    }
    return std::unique_lock(*lock);
}

}  // namespace engine
