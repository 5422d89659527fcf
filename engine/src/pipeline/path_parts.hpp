#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Lexical path operations on the bytes of a path, with the component rules the engine's
// names and folders follow: repeated separators and inner "." components are ignored, a
// leading "." is kept, ".." is never a file name, a trailing separator is ignored.
namespace engine::path_parts {

enum class ComponentKind { Root, CurDir, ParentDir, Normal };

struct Component {
    ComponentKind kind;
    std::string_view text;
    std::size_t begin;  ///< offset in the path of the first byte
    std::size_t end;    ///< offset after the last byte

    bool same_as(const Component& other) const { return kind == other.kind && text == other.text; }
};

std::vector<Component> components(std::string_view path);

/// The last component when it is a normal name; none for "", "/", "." or a path ending in "..".
std::optional<std::string_view> file_name(std::string_view path);

/// The path without its last component; none for "" and "/". A bare name has "" as parent.
std::optional<std::string_view> parent(std::string_view path);

/// After the last "." of a name; none when there is no ".", or the only one is the first
/// character, or the name is "..". A name ending in "." has an empty extension.
std::optional<std::string_view> extension(std::string_view name);

/// The name without its extension and that dot; the whole name when it has no extension.
std::string_view stem(std::string_view name);

/// `tail` appended below `head` with one separator; an absolute `tail` replaces `head`.
std::string join(std::string_view head, std::string_view tail);

/// The rest of `path` after the components of `prefix`, when they all match in order.
std::optional<std::string_view> strip_prefix(std::string_view path, std::string_view prefix);

}  // namespace engine::path_parts
