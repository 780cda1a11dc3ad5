// The small helpers every section reader of a scenario shares: an object read field by field,
// and the one-line error ("<field>: <problem>") that stops the reading.
#pragma once

#include <cmath>
#include <cstdint>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/core/types.hpp>

namespace zp::sim::reading {

using nlohmann::json;

// Thrown by the section readers; the scenario reader turns it into the one-line error.
struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Builds the one-line "<path>: <problem>" message. [[noreturn]] lets callers use it where a return
// value would otherwise be needed.
[[noreturn]] inline void Fail(const std::string& path, const std::string& problem) {
    throw FieldError(path + ": " + problem);
}

// Dotted field path: Join("camera", "pose") gives "camera.pose"; at the root the path is empty and
// the key stands alone.
inline std::string Join(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
}

// An object of the file whose fields are read one by one; fields nobody asked for are an
// error, so that a misspelt optional field is not silently ignored.
class Object {
public:
    // Keeps only a reference to the JSON value, so the document must outlive the Object. A
    // non-object fails at once, and the root is named "scenario" in that message.
    Object(const json& value, std::string path) : value_(value), path_(std::move(path)) {
        if (!value_.is_object()) {
            Fail(path_.empty() ? "scenario" : path_, "expected an object");
        }
    }

    // Unlike Find, Has does not mark the key as seen, so testing for a field alone leaves it
    // unread for Finish.
    bool Has(const std::string& key) const { return value_.contains(key); }
    // The key is marked seen even when it is absent.
    const json* Find(const std::string& key) {
        seen_.insert(key);
        auto it = value_.find(key);
        return it == value_.end() ? nullptr : &*it;
    }
    const json& Need(const std::string& key) {
        const json* v = Find(key);
        if (v == nullptr) {
            Fail(Join(path_, key), "missing field");
        }
        return *v;
    }
    std::string PathOf(const std::string& key) const { return Join(path_, key); }

    // With required set, a missing field fails through Need; otherwise absence returns the
    // fallback unchecked. Whole numbers are accepted here too.
    double Number(const std::string& key, double fallback, bool required = false) {
        const json* v = required ? &Need(key) : Find(key);
        if (v == nullptr) return fallback;
        if (!v->is_number()) Fail(PathOf(key), "expected a number");
        double d = v->get<double>();
        if (!std::isfinite(d)) Fail(PathOf(key), "expected a finite number");
        return d;
    }
    // The range is inclusive, and the fallback passes through the same check, so a fallback
    // outside [lo, hi] fails even when the field is absent.
    double NumberIn(const std::string& key, double fallback, double lo, double hi,
                    bool required = false) {
        double d = Number(key, fallback, required);
        if (d < lo || d > hi) {
            std::ostringstream s;
            s << "must lie between " << lo << " and " << hi;
            Fail(PathOf(key), s.str());
        }
        return d;
    }
    // The value is read as int64 before the range check, so a value beyond int fails with the
    // range message instead of being narrowed. A JSON value written as 2.0 is not an integer and
    // is rejected.
    int Integer(const std::string& key, int fallback, int lo, int hi, bool required = false) {
        const json* v = required ? &Need(key) : Find(key);
        if (v == nullptr) return fallback;
        if (!v->is_number_integer()) Fail(PathOf(key), "expected a whole number");
        auto i = v->get<int64_t>();
        if (i < lo || i > hi) {
            Fail(PathOf(key), "must lie between " + std::to_string(lo) + " and " + std::to_string(hi));
        }
        return static_cast<int>(i);
    }
    bool Bool(const std::string& key, bool fallback) {
        const json* v = Find(key);
        if (v == nullptr) return fallback;
        if (!v->is_boolean()) Fail(PathOf(key), "expected true or false");
        return v->get<bool>();
    }
    std::string Text(const std::string& key, const std::string& fallback, bool required = false) {
        const json* v = required ? &Need(key) : Find(key);
        if (v == nullptr) return fallback;
        if (!v->is_string()) Fail(PathOf(key), "expected a text");
        return v->get<std::string>();
    }
    // An absent optional field gives an empty vector, which Point takes as the sign to use its
    // fallback.
    std::vector<double> Numbers(const std::string& key, std::size_t count, bool required = false) {
        const json* v = required ? &Need(key) : Find(key);
        if (v == nullptr) return {};
        return NumbersOf(*v, PathOf(key), count);
    }
    // Static so that arrays nested elsewhere can be checked under their own path. The size must
    // match exactly: [1, 2, 3] with a count of 2 fails, as does any non-finite element.
    static std::vector<double> NumbersOf(const json& v, const std::string& path, std::size_t count) {
        std::string want = "expected an array of " + std::to_string(count) + " numbers";
        if (!v.is_array() || v.size() != count) Fail(path, want);
        std::vector<double> out;
        for (const json& e : v) {
            if (!e.is_number() || !std::isfinite(e.get<double>())) Fail(path, want);
            out.push_back(e.get<double>());
        }
        return out;
    }
    cv::Point2d Point(const std::string& key, cv::Point2d fallback, bool required = false) {
        auto n = Numbers(key, 2, required);
        return n.empty() ? fallback : cv::Point2d(n[0], n[1]);
    }
    // Call when every field has been read.
    void Finish() const {
        // "comment" is skipped so any object may carry a note. Any other key that Find never
        // looked up is reported, the first one in the object's iteration order.
        for (auto it = value_.begin(); it != value_.end(); ++it) {
            if (it.key() == "comment") continue;
            if (seen_.count(it.key()) == 0) Fail(Join(path_, it.key()), "unknown field");
        }
    }

private:
    const json& value_;
    std::string path_;
    std::set<std::string> seen_;
};

// When the field is absent, the caller's empty argument is returned by reference, so the result
// must not outlive that argument.
inline const json& ArrayAt(Object& parent, const std::string& key, const json& empty) {
    const json* v = parent.Find(key);
    if (v == nullptr) return empty;
    if (!v->is_array()) Fail(parent.PathOf(key), "expected an array");
    return *v;
}

// Element path for error messages: Index("pen.path", 2) gives "pen.path[2]".
inline std::string Index(const std::string& path, std::size_t i) {
    return path + "[" + std::to_string(i) + "]";
}

}  // namespace zp::sim::reading
