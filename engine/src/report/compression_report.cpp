/*
 * Builds the per-file and per-run report records and writes them as compact JSON. make_file_result
 * derives the kilobyte and percent fields from two byte counts. make_response keeps the filled
 * slots in order and counts the empty ones as failures. serialize_report nests ObjectWriter
 * scopes, whose constructor writes '{' and whose destructor writes '}'. Where each writer goes out
 * of scope therefore decides where each object closes.
 */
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
    // Integer division rounds down; for example, 1500 bytes gives 1.
    r.original_kb = original_bytes / 1024;
    r.compressed_kb = compressed_bytes / 1024;
    // When the file grew, or the original was empty, saved_percent stays 0.
    if (original_bytes > 0 && original_bytes >= compressed_bytes) {
        // Wide product, so that no byte count can overflow it; the quotient is at most 100.
        __extension__ using Wide = unsigned __int128;
        // For example, 1000 bytes compressed to 250 gives 750 × 100 / 1000 = 75. A 64-bit product
        // could overflow for differences above 2^64 / 100.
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
    // success never exceeds total, because files come only from the slots.
    response.failed = response.total - response.success;
    return response;
}

namespace {

void put_number(std::string& out, std::uint64_t value) {
    char buffer[24];
    // 24 characters hold the 20 digits of the largest uint64. to_chars writes no terminator, so
    // the text is appended up to the returned end pointer.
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
                // The comparison uses the unsigned byte, since a plain char may be signed. Bytes
                // of 0x80 and above pass through unchanged, keeping UTF-8 sequences intact.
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

void put_value(std::string& out, std::uint64_t value) { put_number(out, value); }
void put_value(std::string& out, bool value) { out += value ? "true" : "false"; }
void put_value(std::string& out, std::string_view value) { put_string(out, value); }

/// Writes the members of one object, with "," between them and ":" after each key.
class ObjectWriter {
public:
    // The braces come from the constructor and destructor, so the object closes exactly when the
    // writer leaves scope.
    explicit ObjectWriter(std::string& out) : m_out(out) { m_out += '{'; }
    ~ObjectWriter() { m_out += '}'; }
    ObjectWriter(const ObjectWriter&) = delete;
    ObjectWriter& operator=(const ObjectWriter&) = delete;

    /// Starts a member; the caller writes its value.
    std::string& key(std::string_view name) {
        // A comma goes before every member except the first.
        if (!m_first) m_out += ',';
        m_first = false;
        put_string(m_out, name);
        m_out += ':';
        // The same string is returned so the caller writes the value right after the colon.
        return m_out;
    }

    template <typename T>
    void member(std::string_view name, const T& value) {
        // The put_value overload is chosen by T: number, bool or string_view.
        put_value(key(name), value);
    }

private:
    std::string& m_out;
    bool m_first = true;
};

}  // namespace

std::string serialize_report(const CompressionResponse& response) {
    std::string out;
    out.reserve(64 + response.files.size() * 200);
    {
        // The inner block ends this writer's life, so its closing '}' is appended before out is
        // returned.
        ObjectWriter report(out);
        report.member("total", response.total);
        report.member("success", response.success);
        report.member("failed", response.failed);
        // The value of files is an array written by hand, not a put_value call.
        std::string& files = report.key("files");
        files += '[';
        for (std::size_t i = 0; i < response.files.size(); ++i) {
            const FileResult& f = response.files[i];
            if (i > 0) files += ',';
            // Declared inside the loop body, each entry's object closes at the end of its
            // iteration, before the next comma.
            ObjectWriter entry(files);
            entry.member("file", std::string_view(f.file));
            entry.member("original_bytes", f.original_bytes);
            entry.member("compressed_bytes", f.compressed_bytes);
            entry.member("original_kb", f.original_kb);
            entry.member("compressed_kb", f.compressed_kb);
            entry.member("saved_percent", f.saved_percent);
            entry.member("size_increased", f.size_increased);
            entry.member("alpha_warning", f.alpha_warning);
        }
        // ']' must come before the report writer's destructor appends the final '}'.
        files += ']';
    }
    return out;
}

}  // namespace engine
