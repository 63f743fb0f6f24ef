#pragma once
// What every vantrel-cli command shares: exit codes, output that notices a
// failed write, loading a file the way File > Open does, and option parsing.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/edid_data.h"

namespace cli {

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

// The usage lines of every command (vantrel_cli.cpp).
std::string usage_text();

// Writes to stdout or stderr; a failed write is remembered and reported by finish_output().
void write_out(std::FILE* stream, std::string_view s);
// Flushes stdout. On a failed write anywhere before, says so on stderr and
// gives `on_write_failure`; otherwise `status`.
int finish_output(int status, int on_write_failure = EXIT_FAILED);

// "vantrel-cli: {problem}" and the usage lines, on stderr; gives EXIT_USAGE.
int usage_error(std::string_view problem);

// The FILE that is standard input, and the OUT that is standard output.
inline constexpr std::string_view STANDARD_STREAM = "-";

// Loads `path` as File > Open does (pipes and devices too, within the read
// bound); "-" reads standard input, routed by its content. A refusal is
// printed on stderr as one line "FILE: message" and gives nullopt.
std::optional<vantrel::EdidData> load_file(const std::string& path);

// Standard input can be read once: false after a usage error when `files`
// name it more than once.
bool standard_input_once(const std::vector<std::string>& files);

// Saves `bytes` at `path` the way the window saves, or writes them to stdout
// without a path or for "-". A failed save is printed on stderr as one line
// "PATH: message". Gives the exit status (through finish_output).
int write_output(const std::optional<std::string>& path, std::span<const std::uint8_t> bytes);

// Raw bytes are not written to a terminal, which they would garble: true
// after saying so on stderr, with the way round it, when `path` (as for
// write_output) is standard output and that is a terminal.
bool refuse_binary_to_terminal(const std::optional<std::string>& path);

// Raw bytes are saved only under a name the program reads back as raw bytes:
// true after saying why on stderr, with `way_round` of the export format
// ("hex", "xml") and the name that would hold the text, when `path` (as for
// write_output) names a file the program reads as text or XML.
bool refuse_raw_save(const std::optional<std::string>& path,
                     const std::function<std::string(std::string_view format, std::string_view out)>& way_round);

// Writes `doc` to stdout, indented by 2, with a final line break. Texts that
// are not valid UTF-8 (file names) get U+FFFD rather than failing the output.
void write_json(const nlohmann::ordered_json& doc);

// JSON text appended to `out` as it is produced, without a document object
// first: the bytes write_json gives for the same values (indented by 2, texts
// as UTF-8 with U+FFFD for what is not, numbers as the JSON library writes
// them). The caller opens and closes what it writes; key() comes before each
// member's value and item() before each element of an array.
class JsonStream {
public:
    // `depth`: the indentation level the first value stands at.
    explicit JsonStream(std::string& out, int depth = 0) : out_(out), base_depth_(depth) {}
    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }
    void key(std::string_view name);
    // key() of a name of the program's own that needs no escaping.
    void plain_key(std::string_view name);
    void item() { next(); }

    void null() { out_ += "null"; }
    void boolean(bool b) { out_ += b ? "true" : "false"; }
    void number(std::int64_t n);
    void number(std::uint64_t n);
    void number(double d);
    void text(std::string_view s);

private:
    void open(char bracket);
    void close(char bracket);
    // The separator and indentation before the next member or element.
    void next();
    void indent(std::size_t depth);

    std::string& out_;
    int base_depth_;
    // Per open object or array: whether it has a member yet.
    std::vector<std::uint8_t> filled_;
};

// One JSON array written to stdout an element at a time, each as soon as it
// is added, in write_json's form: the same text as write_json of the whole
// array, without holding it.
class JsonArrayWriter {
public:
    void add(const nlohmann::ordered_json& element);
    // An element that `write` streams, one level deep, as it walks its data.
    void add(const std::function<void(JsonStream&)>& write);
    // The closing bracket and the final line break.
    void finish();

private:
    bool any_ = false;
    std::string buffer_;
};

// "[0x{first:04X}-0x{last:04X}]", or "[0x{offset:04X}, 0 bytes]".
std::string byte_range(std::size_t offset, std::size_t length);
void append_byte_range(std::string& out, std::size_t offset, std::size_t length);

// Arguments after the command: options and the rest. "--" ends the options.
struct Args {
    std::vector<std::string> operands;
    // Options in order, with their value where the command's table says they take one.
    std::vector<std::pair<std::string, std::string>> options;
    [[nodiscard]] bool has(std::string_view name) const;
    // The value given to `name`.
    [[nodiscard]] std::optional<std::string> value(std::string_view name) const;
};
struct OptionRule {
    std::string_view name;  // "--json"
    bool takes_value;
    // Only options that each add something (the edits of set) may come more
    // than once; any other given twice is a usage error, not a last one winning.
    bool repeatable = false;
};
// Gives nullopt after printing a usage error for an unknown option, a
// missing value or an option given twice that may come once.
std::optional<Args> parse_args(const std::vector<std::string>& args, const std::vector<OptionRule>& known);

}  // namespace cli
