#pragma once

#include <QString>

namespace embedding {

/// Where the user's key-value preferences live. `App` keeps them with its own typed store
/// (app/core/storage/PreferenceStore) in the file this plugin names, so a test or another
/// host points the whole application at another file without touching the store itself.
///
///     PreferenceStore store(registry.require<KeyValueStore>("KeyValueStore")->filePath());
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    /// The JSON file of the store (its folder is made on the first write).
    virtual QString filePath() const = 0;
};

}  // namespace embedding
