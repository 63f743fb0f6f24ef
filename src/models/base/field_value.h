#pragma once
// The decoded value of a field: nothing, a flag, an integer, a real, a text,
// a list of texts, a byte string, or a record of named values in the
// decoder's own key order.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace vantrel {

using Bytes = std::vector<std::uint8_t>;

// Text that lives as long as the program: a literal, or (through
// of_static) a view of a table with static storage. A node refers to such a
// description rather than copying it into its tree.
class StaticText {
public:
    template <std::size_t N>
    consteval StaticText(const char (&literal)[N]) : text_(literal, N - 1) {}
    static constexpr StaticText of_static(std::string_view text) { return StaticText(text); }
    [[nodiscard]] constexpr std::string_view view() const { return text_; }

private:
    constexpr explicit StaticText(std::string_view text) : text_(text) {}
    std::string_view text_;
};

struct RecordEntry;
using Record = std::vector<RecordEntry>;

// In the order of Value's alternatives (checked below).
enum class ValueKind { nothing, boolean, integer, real, text, text_list, byte_string, record };

class Value {
public:
    Value() = default;
    // Defined below RecordEntry: clang instantiates the variant's destructor
    // in every constructor, which needs the record's element type complete.
    Value(bool b);
    template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
    Value(I i);
    Value(double d);
    Value(std::string s);
    Value(const char* s);
    Value(std::vector<std::string> l);
    Value(Bytes b);
    Value(Record r);

    [[nodiscard]] ValueKind kind() const { return static_cast<ValueKind>(v_.index()); }
    [[nodiscard]] bool is_nothing() const { return kind() == ValueKind::nothing; }

    // Each accessor requires the matching kind (std::bad_variant_access otherwise).
    [[nodiscard]] bool as_bool() const { return std::get<bool>(v_); }
    [[nodiscard]] std::int64_t as_int() const { return std::get<std::int64_t>(v_); }
    [[nodiscard]] double as_real() const { return std::get<double>(v_); }
    [[nodiscard]] const std::string& as_text() const { return std::get<std::string>(v_); }
    [[nodiscard]] const std::vector<std::string>& as_text_list() const {
        return std::get<std::vector<std::string>>(v_);
    }
    [[nodiscard]] const Bytes& as_bytes() const { return std::get<Bytes>(v_); }
    [[nodiscard]] const Record& as_record() const { return std::get<Record>(v_); }

    // Record lookup; nullptr when this is not a record or the key is absent.
    [[nodiscard]] const Value* find(std::string_view key) const;
    // Lookups with a default, for readers of records (the summary line reads
    // h_active, v_active, refresh_hz and interlaced this way). An integer
    // reads as a real where a real is asked for.
    [[nodiscard]] std::int64_t get_int(std::string_view key, std::int64_t fallback) const;
    [[nodiscard]] double get_real(std::string_view key, double fallback) const;
    [[nodiscard]] bool get_bool(std::string_view key, bool fallback) const;

    [[nodiscard]] bool is_nonempty_record() const;

    friend bool operator==(const Value&, const Value&);

    // The alternatives, in ValueKind's order.
    using Storage =
        std::variant<std::monostate, bool, std::int64_t, double, std::string, std::vector<std::string>, Bytes, Record>;

private:
    Storage v_;
};

// A trait, named as the standard's are.
template <ValueKind K, class T>
// NOLINTNEXTLINE(readability-identifier-naming)
constexpr bool holds_at = std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(K), Value::Storage>, T>;
static_assert(holds_at<ValueKind::nothing, std::monostate> && holds_at<ValueKind::boolean, bool> &&
                  holds_at<ValueKind::integer, std::int64_t> && holds_at<ValueKind::real, double> &&
                  holds_at<ValueKind::text, std::string> && holds_at<ValueKind::text_list, std::vector<std::string>> &&
                  holds_at<ValueKind::byte_string, Bytes> && holds_at<ValueKind::record, Record> &&
                  std::variant_size_v<Value::Storage> == static_cast<std::size_t>(ValueKind::record) + 1,
              "ValueKind must follow the order of Value's alternatives");

struct RecordEntry {
    // Keys are fixed by the decoders: a literal, never a view of a temporary.
    StaticText key;
    Value value;
    friend bool operator==(const RecordEntry& a, const RecordEntry& b) {
        return a.key.view() == b.key.view() && a.value == b.value;
    }
};

inline Value::Value(bool b) : v_(b) {}
template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int>>
Value::Value(I i) : v_(static_cast<std::int64_t>(i)) {}
inline Value::Value(double d) : v_(d) {}
inline Value::Value(std::string s) : v_(std::move(s)) {}
inline Value::Value(const char* s) : v_(std::string(s)) {}
inline Value::Value(std::vector<std::string> l) : v_(std::move(l)) {}
inline Value::Value(Bytes b) : v_(std::move(b)) {}

}  // namespace vantrel
