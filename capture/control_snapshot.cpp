/*
 * Turns the saved camera settings into text and back, refusing anything short of a whole,
 * well-formed snapshot. WriteControlSnapshot formats the snapshot and hands it to AtomicWriteFile.
 * ReadControlSnapshot reads the raw bytes and passes them to ParseControlSnapshot, which takes the
 * layout that FormatControlSnapshot writes.
 */
#include "capture/control_snapshot.h"

#include <fstream>
#include <sstream>

#include "settings/atomic_file.h"

namespace zp {

std::string FormatControlSnapshot(const ControlSnapshot& snapshot) {
    std::ostringstream out;
    out << "camera " << snapshot.camera << '\n';
    // Id in hex, value in decimal: id 0x980900 with value 128 is written as "980900 128".
    for (const RawControl& c : snapshot.controls) out << std::hex << c.id << std::dec << ' ' << c.value << '\n';
    return out.str();
}

std::optional<ControlSnapshot> ParseControlSnapshot(const std::string& text) {
    std::istringstream in(text);
    ControlSnapshot snapshot;
    std::string word;
    // The camera text is read as one word, so only text up to its first whitespace round-trips.
    if (!(in >> word) || word != "camera" || !(in >> snapshot.camera)) return std::nullopt;
    std::string line;
    std::getline(in, line);  // the rest of the camera line
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::istringstream fields(line);
        RawControl c;
        std::string rest;
        // A bad number or a third field on any line rejects the whole text.
        if (!(fields >> std::hex >> c.id >> std::dec >> c.value) || (fields >> rest)) return std::nullopt;
        snapshot.controls.push_back(c);
    }
    // A file cut short loses its last line's end.
    if (!text.empty() && text.back() != '\n') return std::nullopt;
    return snapshot;
}

bool WriteControlSnapshot(const std::filesystem::path& file, const ControlSnapshot& snapshot) {
    const std::string text = FormatControlSnapshot(snapshot);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    return AtomicWriteFile(file, std::span<const uint8_t>(bytes, text.size())) == AtomicWriteResult::Ok;
}

std::optional<ControlSnapshot> ReadControlSnapshot(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    char chunk[4096];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) text.append(chunk, static_cast<std::size_t>(in.gcount()));
    return ParseControlSnapshot(text);
}

}  // namespace zp
