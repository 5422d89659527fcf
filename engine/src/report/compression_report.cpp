#include "report/compression_report.hpp"

#include <charconv>
#include <string_view>

namespace engine {

FileResult make_file_result(std::string file, std::uint64_t original_bytes, std::uint64_t compressed_bytes,
                            bool alpha_warning) {
    FileResult r;
    r.file = std::move(file);
    r.original_bytes = original_bytes;
    r.compressed_bytes = compressed_bytes;
    r.original_kb = original_bytes / 1024;
    r.compressed_kb = compressed_bytes / 1024;
    if (original_bytes > 0 && original_bytes >= compressed_bytes) {
        // Wide product, so that no byte count can overflow it; the quotient is at most 100.
        __extension__ using Wide = unsigned __int128;
        r.saved_percent = static_cast<std::uint64_t>(Wide{original_bytes - compressed_bytes} * 100 / original_bytes);
    }
    r.size_increased = compressed_bytes > original_bytes;
    r.alpha_warning = alpha_warning;
    return r;
}

CompressionResponse make_response(std::vector<std::optional<FileResult>> slots) {
    CompressionResponse response;
    response.total = slots.size();
    for (auto& slot : slots) {
        if (slot) response.files.push_back(std::move(*slot));
    }
    response.success = response.files.size();
    response.failed = response.total - response.success;
    return response;
}

namespace {

void put_number(std::string& out, std::uint64_t value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

void put_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (u < 0x20) {
                    out += "\\u00";
                    out += kHex[u >> 4];
                    out += kHex[u & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void put_member(std::string& out, std::string_view key, std::uint64_t value) {
    put_string(out, key);
    out += ':';
    put_number(out, value);
}

void put_member(std::string& out, std::string_view key, bool value) {
    put_string(out, key);
    out += ':';
    out += value ? "true" : "false";
}

}  // namespace

std::string serialize_report(const CompressionResponse& response) {
    std::string out;
    out.reserve(64 + response.files.size() * 200);
    out += '{';
    put_member(out, "total", response.total);
    out += ',';
    put_member(out, "success", response.success);
    out += ',';
    put_member(out, "failed", response.failed);
    out += ',';
    put_string(out, "files");
    out += ":[";
    bool first = true;
    for (const FileResult& f : response.files) {
        if (!first) out += ',';
        first = false;
        out += '{';
        put_string(out, "file");
        out += ':';
        put_string(out, f.file);
        out += ',';
        put_member(out, "original_bytes", f.original_bytes);
        out += ',';
        put_member(out, "compressed_bytes", f.compressed_bytes);
        out += ',';
        put_member(out, "original_kb", f.original_kb);
        out += ',';
        put_member(out, "compressed_kb", f.compressed_kb);
        out += ',';
        put_member(out, "saved_percent", f.saved_percent);
        out += ',';
        put_member(out, "size_increased", f.size_increased);
        out += ',';
        put_member(out, "alpha_warning", f.alpha_warning);
        out += '}';
    }
    out += "]}";
    return out;
}

}  // namespace engine
