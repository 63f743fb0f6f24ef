#include "base/field_value.h"

namespace vantrel {

Value::Value(Record r) : v_(std::move(r)) {}

const Value* Value::find(std::string_view key) const {
    const auto* rec = std::get_if<Record>(&v_);
    if (!rec) return nullptr;
    for (const auto& e : *rec)
        if (e.key.view() == key) return &e.value;
    return nullptr;
}

std::int64_t Value::get_int(std::string_view key, std::int64_t fallback) const {
    const Value* v = find(key);
    if (v && v->kind() == ValueKind::integer) return v->as_int();
    return fallback;
}

double Value::get_real(std::string_view key, double fallback) const {
    const Value* v = find(key);
    if (!v) return fallback;
    if (v->kind() == ValueKind::real) return v->as_real();
    if (v->kind() == ValueKind::integer) return static_cast<double>(v->as_int());
    return fallback;
}

bool Value::get_bool(std::string_view key, bool fallback) const {
    const Value* v = find(key);
    if (v && v->kind() == ValueKind::boolean) return v->as_bool();
    return fallback;
}

bool Value::is_nonempty_record() const {
    const auto* rec = std::get_if<Record>(&v_);
    return rec && !rec->empty();
}

bool operator==(const Value& a, const Value& b) {
    return a.v_ == b.v_;
}

}  // namespace vantrel
