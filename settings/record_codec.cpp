/*
 * Converts each settings record to its fixed-size byte form and back through ByteWriter and
 * ByteReader, field by field in file order. Each encoder and decoder pair must list the fields in
 * the same order, and asserts check that positions meet the layout offsets. Decoders repair values
 * that later index arrays or select texts, such as stage channels, the alignment grade, the lens
 * index, the point count and the aspect sizes; option and board fields are passed through
 * unchecked. Parameter texts are stored with a per-character offset up to their terminator.
 */
#include "settings/record_codec.h"

#include <cassert>
#include <cmath>

#include "settings/byte_io.h"
#include "settings/lens_table.h"

namespace zp {
namespace {

// The order here must match ReadStage exactly; the ten values take the same places in both
// alignStages and thresholdStages.
void WriteStage(ByteWriter& w, const StageSet& s) {
    for (int32_t v : {s.brightness, s.contrast, s.hue, s.saturation, s.sharpness, s.gamma,
                      s.exposureTime, s.thresGap, s.range, s.channel}) {
        w.I32(v);
    }
}

StageSet ReadStage(ByteReader& r) {
    StageSet s;
    s.brightness = r.I32();
    s.contrast = r.I32();
    s.hue = r.I32();
    s.saturation = r.I32();
    s.sharpness = r.I32();
    s.gamma = r.I32();
    s.exposureTime = r.I32();
    s.thresGap = r.I32();
    s.range = r.I32();
    s.channel = r.I32();
    // The channel picks a colour plane; anything else would index past the frame's planes.
    if (s.channel < kChannelBlue || s.channel > kChannelRed) s.channel = kChannelRed;
    return s;
}

template <std::size_t N>
void WriteScrambled(ByteWriter& w, const WideText<N>& text) {
    bool ended = false;
    for (char16_t c : text) {
        if (c == u'\0') ended = true;
        w.U16(ended ? c : static_cast<uint16_t>(c + kParamTextScrambleOffset));
    }
}

template <std::size_t N>
WideText<N> ReadScrambled(ByteReader& r) {
    WideText<N> text{};
    bool ended = false;
    for (char16_t& c : text) {
        const uint16_t stored = r.U16();
        if (ended) {
            c = stored;
            continue;
        }
        // Undoes the offset. A stored value equal to the offset also decodes to zero and ends the
        // text, and a stored zero ends it whatever the offset is.
        c = static_cast<char16_t>(stored - kParamTextScrambleOffset);
        if (stored == 0) c = u'\0';
        if (c == u'\0') ended = true;
    }
    return text;
}

void WritePoint(ByteWriter& w, cv::Point2f p) {
    w.F32(p.x);
    w.F32(p.y);
}

cv::Point2f ReadPoint(ByteReader& r) {
    const float x = r.F32();
    const float y = r.F32();
    return {x, y};
}

// NaN, infinities, zero and negative values all become 0; for example, -3.0 or a NaN read from a
// damaged file both give 0.
float PositiveFiniteOrZero(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }

}  // namespace

OptionBytes EncodeOptionRecord(const OptionRecord& record) {
    OptionBytes bytes{};
    ByteWriter w(bytes);
    w.I32(record.gainDontAsk);
    w.I32(record.minimizeToTray);
    w.I32(record.skipAlignIfGood);
    w.I32(record.alignGainLevel);
    w.I32(record.findGainLevel);
    w.I32(record.introDontAsk);
    w.I32(record.defaultAlignManual);
    assert(w.Position() == bytes.size());
    return bytes;
}

// No range checks here; ReadOptionRecord rejects bad gain levels after decoding.
OptionRecord DecodeOptionRecord(std::span<const uint8_t, kOptionRecordSize> bytes) {
    ByteReader r(bytes);
    OptionRecord record;
    record.gainDontAsk = r.I32();
    record.minimizeToTray = r.I32();
    record.skipAlignIfGood = r.I32();
    record.alignGainLevel = r.I32();
    record.findGainLevel = r.I32();
    record.introDontAsk = r.I32();
    record.defaultAlignManual = r.I32();
    return record;
}

ParamBytes EncodeParamRecord(const ParamRecord& p) {
    ParamBytes bytes{};
    ByteWriter w(bytes);
    for (int32_t v : {p.frequency, p.colorEnabled, p.whiteBalance, p.backlightComp, p.gain}) w.I32(v);
    for (const StageSet& s : p.alignStages) WriteStage(w, s);
    for (const StageSet& s : p.thresholdStages) WriteStage(w, s);
    for (int32_t v : {p.dilateCount, p.spotMaxBand, p.spotMinArea, p.spyVariance, p.spyInterval,
                      p.noiseThres, p.noiseRatio, p.maxAveNoise, p.hotSpotRatio, p.tuneMax,
                      p.tuneMin, p.tuneStep}) {
        w.I32(v);
    }
    // The texts must start, and the trailing integers must resume, at the fixed offsets; a change
    // in a field count or a text capacity trips these asserts in debug builds.
    assert(w.Position() == kParamCompanyNameOffset);
    WriteScrambled(w, p.companyName);
    WriteScrambled(w, p.productName);
    WriteScrambled(w, p.sensorVidPid);
    WriteScrambled(w, p.sensorUserName);
    WriteScrambled(w, p.sensorDefName);
    assert(w.Position() == kParamFindFlipOffset);
    for (int32_t v : {p.findFlip, p.chbSkips, p.lightRatio, p.reserve3, p.reserve4}) w.I32(v);
    assert(w.Position() == bytes.size());
    return bytes;
}

ParamRecord DecodeParamRecord(std::span<const uint8_t, kParamRecordSize> bytes) {
    ByteReader r(bytes);
    ParamRecord p;
    p.frequency = r.I32();
    p.colorEnabled = r.I32();
    p.whiteBalance = r.I32();
    p.backlightComp = r.I32();
    p.gain = r.I32();
    for (StageSet& s : p.alignStages) s = ReadStage(r);
    for (StageSet& s : p.thresholdStages) s = ReadStage(r);
    for (int32_t* v : {&p.dilateCount, &p.spotMaxBand, &p.spotMinArea, &p.spyVariance,
                       &p.spyInterval, &p.noiseThres, &p.noiseRatio, &p.maxAveNoise,
                       &p.hotSpotRatio, &p.tuneMax, &p.tuneMin, &p.tuneStep}) {
        *v = r.I32();
    }
    p.companyName = ReadScrambled<kNameTextCapacity>(r);
    p.productName = ReadScrambled<kNameTextCapacity>(r);
    p.sensorVidPid = ReadScrambled<kSensorTextCapacity>(r);
    p.sensorUserName = ReadScrambled<kSensorTextCapacity>(r);
    p.sensorDefName = ReadScrambled<kSensorTextCapacity>(r);
    for (int32_t* v : {&p.findFlip, &p.chbSkips, &p.lightRatio, &p.reserve3, &p.reserve4}) *v = r.I32();
    return p;
}

PointSetBytes EncodePointSet(const PointSet& points) {
    PointSetBytes bytes{};
    ByteWriter w(bytes);
    for (const cv::Point2f& p : points.camera) WritePoint(w, p);
    for (const cv::Point3f& p : points.plane) {
        w.F32(p.x);
        w.F32(p.y);
        w.F32(p.z);
    }
    // The count comes after all the camera and plane slots, which are written in full whatever the
    // count says.
    w.I32(points.count);
    assert(w.Position() == bytes.size());
    return bytes;
}

PointSet DecodePointSet(std::span<const uint8_t, kPointSetEncodedSize> bytes) {
    ByteReader r(bytes);
    PointSet points;
    for (cv::Point2f& p : points.camera) p = ReadPoint(r);
    for (cv::Point3f& p : points.plane) {
        p.x = r.F32();
        p.y = r.F32();
        p.z = r.F32();
    }
    points.count = r.I32();
    // The count bounds every loop over the pairs; a damaged one must not reach past the arrays.
    if (points.count < 0 || points.count > kMaxBoardPoints) points.count = 0;
    return points;
}

AlignmentBytes EncodeAlignmentRecord(const AlignmentRecord& a) {
    AlignmentBytes bytes{};
    ByteWriter w(bytes);
    w.I32(a.grade);
    WritePoint(w, a.maxError);
    WritePoint(w, a.averageError);
    w.I32(a.lostCorners);
    w.I32(a.badCorners);
    WritePoint(w, a.displayAspect);
    w.I32(a.screenSize.width);
    w.I32(a.screenSize.height);
    WritePoint(w, a.principalPoint);
    // Pose, point set and lens index sit at fixed offsets. The decoder reaches the point set and
    // the lens index by subspan rather than by reading on, so these asserts keep both sides in
    // step.
    assert(w.Position() == kAlignmentPoseOffset);
    for (int i = 0; i < 3; ++i) w.F32(a.pose.translation[i]);
    for (int i = 0; i < 3; ++i) w.F32(a.pose.rotation[i]);
    w.Bytes(EncodePointSet(a.pointSet));
    assert(w.Position() == kAlignmentLensIndexOffset);
    w.I32(a.lensIndex);
    w.Bytes(a.reserved);
    assert(w.Position() == bytes.size());
    return bytes;
}

AlignmentRecord DecodeAlignmentRecord(std::span<const uint8_t, kAlignmentRecordSize> bytes) {
    ByteReader r(bytes);
    AlignmentRecord a;
    a.grade = r.I32();
    // The grade picks a display text; an unknown one means the record says nothing usable.
    if (a.grade < kGradeNotAligned || a.grade > kGradeGood) a.grade = kGradeNotAligned;
    a.maxError = ReadPoint(r);
    a.averageError = ReadPoint(r);
    a.lostCorners = r.I32();
    a.badCorners = r.I32();
    a.displayAspect = ReadPoint(r);
    a.screenSize.width = r.I32();
    a.screenSize.height = r.I32();
    a.principalPoint = ReadPoint(r);
    for (int i = 0; i < 3; ++i) a.pose.translation[i] = r.F32();
    for (int i = 0; i < 3; ++i) a.pose.rotation[i] = r.F32();
    // The point set is taken from its fixed offset, and a second reader starts at the lens index,
    // so r is not used past the pose.
    a.pointSet = DecodePointSet(bytes.subspan<kAlignmentPointSetOffset, kPointSetEncodedSize>());
    ByteReader tail(bytes.subspan<kAlignmentLensIndexOffset>());
    a.lensIndex = tail.I32();
    // An index outside the table's capacity becomes kNoLens, so a damaged record does not select a
    // lens entry.
    if (a.lensIndex < 0 || a.lensIndex >= kLensTableCapacity) a.lensIndex = kNoLens;
    tail.Bytes(a.reserved);
    return a;
}

BoardLayoutBytes EncodeBoardLayoutRecord(const BoardLayoutRecord& b) {
    BoardLayoutBytes bytes{};
    ByteWriter w(bytes);
    // Five int32 values in this order; DecodeBoardLayoutRecord reads them back in the same order.
    for (int32_t v : {b.xOffset, b.yOffset, b.cellWidth, b.cellHeight, b.extra}) w.I32(v);
    assert(w.Position() == bytes.size());
    return bytes;
}

BoardLayoutRecord DecodeBoardLayoutRecord(std::span<const uint8_t, kBoardLayoutRecordSize> bytes) {
    ByteReader r(bytes);
    BoardLayoutRecord b;
    b.xOffset = r.I32();
    b.yOffset = r.I32();
    b.cellWidth = r.I32();
    b.cellHeight = r.I32();
    b.extra = r.I32();
    return b;
}

DisplayAspectBytes EncodeDisplayAspectRecord(const DisplayAspectRecord& d) {
    DisplayAspectBytes bytes{};
    ByteWriter w(bytes);
    w.F32(d.width);
    w.F32(d.height);
    w.I32(d.autoDetect);
    assert(w.Position() == bytes.size());
    return bytes;
}

DisplayAspectRecord DecodeDisplayAspectRecord(std::span<const uint8_t, kDisplayAspectRecordSize> bytes) {
    ByteReader r(bytes);
    DisplayAspectRecord d;
    // Width and height divide screen coordinates; 0 tells the user of the record to take the
    // desktop size instead.
    d.width = PositiveFiniteOrZero(r.F32());
    d.height = PositiveFiniteOrZero(r.F32());
    // autoDetect is kept as read, with no range check.
    d.autoDetect = r.I32();
    return d;
}

}  // namespace zp
