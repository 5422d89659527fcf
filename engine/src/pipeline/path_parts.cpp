/*
 * Splits a path into components with byte offsets. file_name, parent and strip_prefix build on
 * those offsets and return views into the caller's string, valid only while it lives. extension,
 * stem and join work on a single name or on plain text.
 */
#include "pipeline/path_parts.hpp"

#include <algorithm>

namespace engine::path_parts {

std::vector<Component> components(std::string_view path) {
    std::vector<Component> out;
    std::size_t i = 0;
    // A leading separator becomes a Root component of its own.
    if (!path.empty() && path[0] == '/') {
        out.push_back({ComponentKind::Root, path.substr(0, 1), 0, 1});
        i = 1;
    }
    bool first = true;
    while (i < path.size()) {
        if (path[i] == '/') {
            ++i;
            continue;
        }
        // find gives npos for the last component, and min clamps that to the path's end.
        const std::size_t end = std::min(path.find('/', i), path.size());
        const std::string_view text = path.substr(i, end - i);
        if (text == "..") {
            out.push_back({ComponentKind::ParentDir, text, i, end});
        } else if (text == ".") {
            // Only a leading "." of a relative path is a component of its own.
            if (first && out.empty()) out.push_back({ComponentKind::CurDir, text, i, end});
        } else {
            out.push_back({ComponentKind::Normal, text, i, end});
        }
        first = false;
        i = end;
    }
    return out;
}

std::optional<std::string_view> file_name(std::string_view path) {
    const auto parts = components(path);
    if (parts.empty() || parts.back().kind != ComponentKind::Normal) return std::nullopt;
    return parts.back().text;
}

std::optional<std::string_view> parent(std::string_view path) {
    const auto parts = components(path);
    if (parts.empty() || parts.back().kind == ComponentKind::Root) return std::nullopt;
    if (parts.size() == 1) return path.substr(0, 0);
    // Cuts after the second-last component's end: "a//b/" gives a(0,1) and b(3,4), so the parent
    // is "a"; "/a" keeps the root and gives "/".
    return path.substr(0, parts[parts.size() - 2].end);
}

std::optional<std::string_view> extension(std::string_view name) {
    if (name == "..") return std::nullopt;
    const std::size_t dot = name.rfind('.');
    // A dot that is only the first character, as in ".x", gives no extension.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

std::string_view stem(std::string_view name) {
    if (!extension(name)) return name;
    return name.substr(0, name.rfind('.'));
}

std::string join(std::string_view head, std::string_view tail) {
    if (!tail.empty() && tail[0] == '/') return std::string(tail);
    std::string out(head);
    if (!out.empty() && out.back() != '/') out += '/';
    out += tail;
    return out;
}

std::optional<std::string_view> strip_prefix(std::string_view path, std::string_view prefix) {
    const auto whole = components(path);
    const auto lead = components(prefix);
    if (lead.size() > whole.size()) return std::nullopt;
    for (std::size_t k = 0; k < lead.size(); ++k) {
        if (!whole[k].same_as(lead[k])) return std::nullopt;
    }
    // A path whose components equal the prefix's leaves an empty view.
    if (lead.size() == whole.size()) return path.substr(0, 0);
    const std::size_t begin = whole[lead.size()].begin;
    // Runs from the first unmatched component to the last one's end: "a/./b/c/" minus "a" gives
    // "b/c", with the skipped "." and the trailing separator left out.
    return path.substr(begin, whole.back().end - begin);
}

}  // namespace engine::path_parts
