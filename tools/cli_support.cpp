#include "cli_support.h"

#include <fmt/compile.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <exception>
#include <memory>
#include <variant>

#include "base/text_rules.h"
#include "document/edid_document.h"
#include "io/file_io.h"
#include "io/input_rules.h"
#include "io/save_rules.h"

namespace cli {

namespace {
// Set and never cleared, so one lost write anywhere decides the status at the end.
bool write_failed = false;
}  // namespace

void write_out(std::FILE* stream, std::string_view s) {
    // Only stdout counts: a lost message on stderr leaves the status alone. An empty text writes 0
    // of 0 bytes and passes.
    if (std::fwrite(s.data(), 1, s.size(), stream) != s.size() && stream == stdout) write_failed = true;
}

int finish_output(int status, int on_write_failure) {
    // stdout is buffered, so fwrite can succeed while the disk is full; the flush is where that
    // failure shows.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) write_failed = true;
    if (write_failed) {
        std::fputs("vantrel-cli: could not write the output\n", stderr);
        return on_write_failure;
    }
    return status;
}

int usage_error(std::string_view problem) {
    write_out(stderr, fmt::format("vantrel-cli: {}\n{}", problem, usage_text()));
    return EXIT_USAGE;
}

namespace {

bool is_standard_stream(const std::optional<std::string>& path) {
    return !path || *path == STANDARD_STREAM;
}

void file_message(const std::string& path, std::string_view message) {
    write_out(stderr, fmt::format("{}: {}\n", vantrel::text::visible(path),
                                  vantrel::text::visible(vantrel::one_line(message))));
}

}  // namespace

std::optional<vantrel::EdidData> load_file(const std::string& path) {
    vantrel::InputResult input = path == STANDARD_STREAM ? vantrel::open_standard_input()
                                                         : vantrel::open_edid_file(path, vantrel::ReadFrom::any_file);
    if (const auto* refusal = std::get_if<vantrel::InputError>(&input)) {
        file_message(path, refusal->message);
        return std::nullopt;
    }
    try {
        // The bytes are moved out of `input`, which must not be read after this.
        return vantrel::load_edid_document(
            std::make_shared<vantrel::Bytes>(std::move(std::get<vantrel::Bytes>(input))));
    } catch (const std::exception& e) {
        file_message(path, vantrel::read_error_message(e.what()));
        return std::nullopt;
    }
}

bool standard_input_once(const std::vector<std::string>& files) {
    // Only the exact text "-" counts, so "./-" may be repeated as an ordinary file.
    if (std::count(files.begin(), files.end(), STANDARD_STREAM) < 2) return true;
    usage_error("standard input (-) can be read only once");
    return false;
}

bool refuse_binary_to_terminal(const std::optional<std::string>& path) {
    if (!is_standard_stream(path) || ::isatty(STDOUT_FILENO) == 0) return false;
    write_out(stderr,
              "vantrel-cli: raw bytes are not written to a terminal: give --output FILE, or pipe them on "
              "(| xxd, | vantrel-cli dump -)\n");
    return true;
}

bool refuse_raw_save(const std::optional<std::string>& path,
                     const std::function<std::string(std::string_view format, std::string_view out)>& way_round) {
    if (is_standard_stream(path)) return false;
    const std::optional<vantrel::RawSaveRefusal> refused = vantrel::raw_save_refusal(*path);
    if (!refused) return false;
    const std::string_view format = refused->text_form == vantrel::ExportFormat::xml ? "xml" : "hex";
    write_out(stderr,
              fmt::format("vantrel-cli: {} {}\n", refused->message, way_round(format, vantrel::text::visible(*path))));
    return true;
}

int write_output(const std::optional<std::string>& path, std::span<const std::uint8_t> bytes) {
    if (is_standard_stream(path)) {
        // The view carries its length, so zero bytes inside the EDID do not cut the output short.
        write_out(stdout, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return finish_output(EXIT_OK);
    }
    try {
        vantrel::save_file(*path, bytes);
    } catch (const std::exception& e) {
        // FileError, and whatever else stops a save (no memory for the old content, say).
        file_message(*path, vantrel::save_error_message(e.what()));
        return finish_output(EXIT_FAILED);
    }
    return finish_output(EXIT_OK);
}

namespace {
std::string json_text(const nlohmann::ordered_json& doc) {
    return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
}  // namespace

void write_json(const nlohmann::ordered_json& doc) {
    write_out(stdout, json_text(doc));
    write_out(stdout, "\n");
}

void JsonArrayWriter::add(const nlohmann::ordered_json& element) {
    // One level deeper than on its own: every line indented by two more
    // blanks. No line break stands inside a JSON string, so each one starts a line.
    std::string text = json_text(element);
    // The separator goes before an element because add cannot know whether another will follow.
    std::string out = any_ ? ",\n  " : "[\n  ";
    out.reserve(out.size() + text.size() + text.size() / 8);
    for (char c : text) {
        out += c;
        // {"a": 1} comes out as "  {", then "a" behind four blanks, then "  }".
        if (c == '\n') out += "  ";
    }
    write_out(stdout, out);
    any_ = true;
}

void JsonArrayWriter::add(const std::function<void(JsonStream&)>& write) {
    buffer_.assign(any_ ? ",\n  " : "[\n  ");
    JsonStream stream(buffer_, 1);
    write(stream);
    write_out(stdout, buffer_);
    any_ = true;
}

void JsonArrayWriter::finish() {
    write_out(stdout, any_ ? "\n]\n" : "[]\n");
}

void JsonStream::open(char bracket) {
    out_ += bracket;
    filled_.push_back(0);
}

void JsonStream::indent(std::size_t depth) {
    static constexpr std::string_view BLANKS = "                                                                ";
    for (std::size_t n = depth * 2; n > 0;) {
        const std::size_t piece = std::min(n, BLANKS.size());
        out_.append(BLANKS.data(), piece);
        n -= piece;
    }
}

void JsonStream::close(char bracket) {
    const bool filled = filled_.back() != 0;
    filled_.pop_back();
    if (filled) {
        out_ += '\n';
        indent(static_cast<std::size_t>(base_depth_) + filled_.size());
    }
    out_ += bracket;
}

void JsonStream::next() {
    if (filled_.back()) out_ += ',';
    out_ += '\n';
    filled_.back() = 1;
    indent(static_cast<std::size_t>(base_depth_) + filled_.size());
}

void JsonStream::key(std::string_view name) {
    next();
    text(name);
    out_.append(": ", 2);
}

void JsonStream::plain_key(std::string_view name) {
    next();
    out_ += '"';
    out_.append(name);
    out_.append("\": ", 3);
}

namespace {
template <class I>
void append_integer(std::string& out, I n) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}
}  // namespace

void JsonStream::number(std::int64_t n) {
    append_integer(out_, n);
}

void JsonStream::number(std::uint64_t n) {
    append_integer(out_, n);
}

void JsonStream::number(double d) {
    // The library's own shortest form ("60.0", "1e-05", null for NaN): there
    // are few reals, and their digits must be the library's.
    out_ += nlohmann::ordered_json(d).dump();
}

namespace {

// The bytes that a JSON text cannot copy as they are: the control
// characters, the quotation mark and the backslash, and (to be checked for
// UTF-8) every byte from 0x80.
constexpr std::array<bool, 256> JSON_TEXT_CARE = [] {
    std::array<bool, 256> care{};
    for (std::size_t c = 0; c < care.size(); ++c) care[c] = c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
    return care;
}();

// Whether any of the eight bytes of `x` is one of JSON_TEXT_CARE's (the
// bit tricks tell exactly whether there is one, not which).
bool any_care(std::uint64_t x) {
    constexpr std::uint64_t ONES = 0x0101010101010101, HIGHS = 0x8080808080808080;
    const auto any_zero = [](std::uint64_t v) { return (v - ONES) & ~v & HIGHS; };
    const std::uint64_t below_blank = (x - ONES * 0x20) & ~x & HIGHS;
    return ((x & HIGHS) | below_blank | any_zero(x ^ (ONES * '"')) | any_zero(x ^ (ONES * '\\'))) != 0;
}

// Where the first byte of JSON_TEXT_CARE's stands from `i` on, or s.size().
std::size_t next_care(std::string_view s, std::size_t i) {
    for (std::uint64_t x; i + 8 <= s.size(); i += 8) {
        std::memcpy(&x, s.data() + i, 8);
        if (any_care(x)) break;
    }
    while (i < s.size() && !JSON_TEXT_CARE[static_cast<unsigned char>(s[i])]) ++i;
    return i;
}
}  // namespace

void JsonStream::text(std::string_view s) {
    const std::size_t start = out_.size();
    out_ += '"';
    std::size_t plain = 0;  // start of the run not yet copied
    for (std::size_t i = 0;;) {
        i = next_care(s, i);
        if (i == s.size()) break;
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            // U+FFFD stands for what is not UTF-8, unless it was there.
            const std::size_t from = i;
            if (vantrel::text::decode_utf8(s, i) == 0xFFFD && s.substr(from, i - from) != "\uFFFD") {
                // The library's rule of replacement, whole.
                out_.resize(start);
                out_ += nlohmann::ordered_json(std::string(s))
                            .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
                return;
            }
            continue;
        }
        out_.append(s.data() + plain, i - plain);
        switch (c) {
            case '"':
                out_ += "\\\"";
                break;
            case '\\':
                out_ += "\\\\";
                break;
            case '\b':
                out_ += "\\b";
                break;
            case '\t':
                out_ += "\\t";
                break;
            case '\n':
                out_ += "\\n";
                break;
            case '\f':
                out_ += "\\f";
                break;
            case '\r':
                out_ += "\\r";
                break;
            default:
                fmt::format_to(std::back_inserter(out_), "\\u{:04x}", c);
        }
        plain = ++i;
    }
    out_.append(s.data() + plain, s.size() - plain);
    out_ += '"';
}

void append_byte_range(std::string& out, std::size_t offset, std::size_t length) {
    // Compiled formats: the text dump writes one for every node.
    if (length == 0)
        fmt::format_to(std::back_inserter(out), FMT_COMPILE("[0x{:04X}, 0 bytes]"), offset);
    else
        fmt::format_to(std::back_inserter(out), FMT_COMPILE("[0x{:04X}-0x{:04X}]"), offset, offset + length - 1);
}

std::string byte_range(std::size_t offset, std::size_t length) {
    std::string out;
    append_byte_range(out, offset, length);
    return out;
}

bool Args::has(std::string_view name) const {
    for (const auto& [n, v] : options)
        if (n == name) return true;
    return false;
}

std::optional<std::string> Args::value(std::string_view name) const {
    std::optional<std::string> found;
    for (const auto& [n, v] : options)
        if (n == name) found = v;
    return found;
}

std::optional<Args> parse_args(const std::vector<std::string>& args, const std::vector<OptionRule>& known) {
    Args out;
    bool options_done = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" is shorter than 2 and so becomes an operand, which is how standard input gets
        // through.
        if (options_done || a.size() < 2 || a[0] != '-') {
            out.operands.push_back(a);
            continue;
        }
        if (a == "--") {
            options_done = true;
            continue;
        }
        // "--name=value" or "--name value"
        const std::size_t eq = a.find('=');
        // Splits at the first '=' only, so a value may hold more of them; without one, npos makes
        // the whole argument the name.
        const std::string name = a.substr(0, eq);
        const OptionRule* rule = nullptr;
        for (const OptionRule& s : known)
            if (s.name == name) rule = &s;
        if (rule == nullptr) {
            usage_error(fmt::format("unknown option '{}'", vantrel::text::visible(a)));
            return std::nullopt;
        }
        if (!rule->repeatable && out.has(name)) {
            usage_error(fmt::format("option '{}' given more than once", name));
            return std::nullopt;
        }
        if (!rule->takes_value) {
            if (eq != std::string::npos) {
                usage_error(fmt::format("option '{}' takes no value", name));
                return std::nullopt;
            }
            out.options.emplace_back(name, std::string());
        } else if (eq != std::string::npos) {
            out.options.emplace_back(name, a.substr(eq + 1));
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like, which lets "--output -" work; ++i
            // keeps the loop from reading it again.
            out.options.emplace_back(name, args[++i]);
        } else {
            usage_error(fmt::format("option '{}' needs a value", name));
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace cli
