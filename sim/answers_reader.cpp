// Reads the scenario's scripted user: the answers to "messages" and "dialogs", and "user".
#include "sim/scenario_sections.h"

#include <cstdlib>
#include <set>

namespace zp::sim::reading {

namespace {

// A function-local static, built once on first use. Every answer word is checked against it.
const std::set<std::string>& MessageAnswers() {
    static const std::set<std::string> answers = {"ok", "yes", "no", "cancel", "help", "wait", "quit"};
    return answers;
}

constexpr const char* kAnswerExpected =
    "expected \"ok\", \"yes\", \"no\", \"cancel\", \"help\", \"wait\", \"quit\", an object "
    "{\"answer\", \"after\"} or a list of these";

// A bare string is the answer itself, and an object supplies "answer" plus an "after" between 0
// and 3600. The word from either form is then checked against MessageAnswers, so an unknown word
// fails in both cases.
MessageAnswer ReadMessageAnswer(const json& v, const std::string& path) {
    MessageAnswer a;
    if (v.is_string()) {
        a.answer = v.get<std::string>();
    } else if (v.is_object()) {
        Object o(v, path);
        a.answer = o.Text("answer", "", true);
        a.after = o.NumberIn("after", 0, 0, 3600);
        o.Finish();
    } else {
        Fail(path, kAnswerExpected);
    }
    if (MessageAnswers().count(a.answer) == 0) Fail(path, kAnswerExpected);
    return a;
}

// A single answer becomes a one-entry list. An empty array fails rather than yielding no answers,
// and each entry reports errors under its own indexed path.
std::vector<MessageAnswer> ReadMessageAnswers(const json& v, const std::string& path) {
    std::vector<MessageAnswer> list;
    if (!v.is_array()) {
        list.push_back(ReadMessageAnswer(v, path));
        return list;
    }
    if (v.empty()) Fail(path, kAnswerExpected);
    for (std::size_t i = 0; i < v.size(); ++i) list.push_back(ReadMessageAnswer(v[i], Index(path, i)));
    return list;
}

}  // namespace

// Keys are "default" or a decimal message id; "comment" is skipped before any check.
void ReadMessages(Object& root, Scenario& s) {
    const json* v = root.Find("messages");
    if (v == nullptr) return;
    Object o(*v, "messages");
    for (auto it = v->begin(); it != v->end(); ++it) {
        if (it.key() == "comment") continue;
        std::string path = "messages." + it.key();
        o.Find(it.key());
        std::vector<MessageAnswer> answers = ReadMessageAnswers(*it, path);
        if (it.key() == "default") {
            s.defaultMessageAnswer = std::move(answers);
            continue;
        }
        // strtol must consume the whole key: "10001" passes, "1e4" stops at 'e' and fails, and
        // "30000" fails the range.
        char* end = nullptr;
        long id = std::strtol(it.key().c_str(), &end, 10);
        if (it.key().empty() || *end != '\0' || id < 10001 || id > 29999) {
            Fail(path, "expected a message id (10001 ...) or \"default\"");
        }
        // The range check above keeps the cast to int from overflowing.
        s.messageAnswers[static_cast<int>(id)] = std::move(answers);
    }
    o.Finish();
}

// Each named dialog gets a button of ok, cancel or open, starting from DialogAnswer's own default,
// plus optional numeric fields.
void ReadDialogs(Object& root, Scenario& s) {
    static const std::set<std::string> names = {"options", "gain_level", "display_aspect",
                                                "introduction", "about", "pen_button"};
    const json* v = root.Find("dialogs");
    if (v == nullptr) return;
    Object o(*v, "dialogs");
    for (auto it = v->begin(); it != v->end(); ++it) {
        if (it.key() == "comment") continue;
        std::string path = "dialogs." + it.key();
        o.Find(it.key());
        if (names.count(it.key()) == 0) {
            Fail(path, "expected one of options, gain_level, display_aspect, introduction, about, pen_button");
        }
        Object d(*it, path);
        DialogAnswer a;
        a.button = d.Text("button", a.button);
        if (a.button != "ok" && a.button != "cancel" && a.button != "open") {
            Fail(path + ".button", "expected \"ok\", \"cancel\" or \"open\"");
        }
        if (const json* f = d.Find("fields")) {
            Object fo(*f, path + ".fields");
            for (auto fi = f->begin(); fi != f->end(); ++fi) {
                fo.Find(fi.key());
                // Booleans are stored as 1.0 or 0.0 so every field is a double; field names are
                // not checked against the dialog here.
                if (fi->is_boolean()) a.fields[fi.key()] = fi->get<bool>() ? 1.0 : 0.0;
                else if (fi->is_number()) a.fields[fi.key()] = fi->get<double>();
                else Fail(path + ".fields." + fi.key(), "expected a number or true/false");
            }
        }
        d.Finish();
        s.dialogAnswers[it.key()] = a;
    }
    o.Finish();
}

void ReadUser(Object& root, UserSpec& u) {
    const json* v = root.Find("user");
    if (v == nullptr) return;
    Object o(*v, "user");
    u.manualAlignment = o.Bool("manual_alignment", u.manualAlignment);
    // Unlike manual_alignment, start_alignment is written only when the key is present, so an
    // absent key keeps the value u already held.
    if (o.Has("start_alignment")) u.startAlignment = o.Bool("start_alignment", true);
    o.Finish();
}

}  // namespace zp::sim::reading
