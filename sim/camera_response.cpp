/*
 * Models the sensor's response. EffectiveExposure picks the exposure from the manual control, or
 * from an automatic target on the frame's mean radiance. ApplyResponse uses that exposure,
 * together with the gain, gamma, saturation, contrast and brightness controls, to map each float
 * pixel to a byte. A control that is absent from the settings map, or flagged not present, behaves
 * as neutral. Shot and read noise per pixel come from a generator seeded with the scenario seed
 * mixed with the frame number.
 */
#include "sim/camera_response.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zp::sim {

namespace {

// Automatic exposure aims for the mean signal, after sensitivity and gain, to reach this share of
// full scale.
constexpr double kAutoExposureTarget = 0.35;
constexpr double kEncodingGamma = 2.2;

const ControlSpec* Find(const SensorSettings& s, ControlId id) {
    auto it = s.find(id);
    // An entry flagged not present counts as missing, so every caller falls back to its neutral
    // behaviour.
    return (it == s.end() || !it->second.present) ? nullptr : &it->second;
}

// The control's value as a share of its range, 0 without the control.
double Share(const SensorSettings& s, ControlId id) {
    const ControlSpec* c = Find(s, id);
    // A degenerate range yields 0 rather than a division by zero. Gain 32 in a range of 0 to 128
    // gives 0.25.
    if (c == nullptr || c->range.maximum <= c->range.minimum) return 0.0;
    return static_cast<double>(c->value - c->range.minimum) /
           (c->range.maximum - c->range.minimum);
}

// The control's value relative to its default (the neutral setting), 1 without the control.
double RelativeToDefault(const SensorSettings& s, ControlId id) {
    const ControlSpec* c = Find(s, id);
    if (c == nullptr) return 1.0;
    double neutral = c->range.defaultValue;
    // Without a positive default, the midpoint of the range, at least 1, serves as neutral. A
    // range of 0 to 200 with default 0 gives a neutral value of 100.
    if (neutral <= 0.0) neutral = std::max(1.0, (c->range.minimum + c->range.maximum) / 2.0);
    return std::max(0.0, c->value / neutral);
}

double GainFactor(const ResponseSpec& r, const SensorSettings& s) {
    // Full gain adds gainStops stops. With gainStops 3 at a quarter of the range, the signal is
    // multiplied by 2^0.75, about 1.68.
    return std::exp2(r.gainStops * Share(s, ControlId::Gain));
}

uint64_t Mix(uint64_t seed, uint64_t frame) {
    // splitmix64 of the pair: neighbouring frames get unrelated noise.
    uint64_t z = seed * 0x9E3779B97F4A7C15ull + frame + 0x632BE59BD9B4E019ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// std::lround without the library call (a tenth of a frame's time): the same result for the
// levels a pixel can reach, far inside the range where level - trunc(level) is exact.
inline long RoundHalfAway(double level) {
    // The cast truncates toward zero, so rest keeps the sign of level, and negative halves round
    // away from zero: -2.5 becomes -3.
    auto whole = static_cast<long>(level);
    const double rest = level - static_cast<double>(whole);
    if (rest >= 0.5) {
        ++whole;
    } else if (rest <= -0.5) {
        --whole;
    }
    return whole;
}

}  // namespace

double EffectiveExposure(const cv::Mat& radiance, const ResponseSpec& response,
                         const SensorSettings& settings) {
    const ControlSpec* exposure = Find(settings, ControlId::Exposure);
    // Without an exposure control the reference is returned, which makes ApplyResponse's scale
    // exactly sensitivity times gain.
    if (exposure == nullptr) return response.exposureReference;
    const ControlSpec* mode = Find(settings, ControlId::ExposureMode);
    if (mode == nullptr || mode->value == 0) return exposure->value;
    cv::Scalar mean = cv::mean(radiance);
    double level = (mean[0] + mean[1] + mean[2]) / 3.0 * response.sensitivity *
                   GainFactor(response, settings);
    // Each stop doubles the signal, so the correction is log2 of target over level. A mean level
    // of 0.175 gives reference + 1. Levels below 1e-6 are floored to keep the log finite.
    double e = response.exposureReference + std::log2(kAutoExposureTarget / std::max(level, 1e-6));
    return std::clamp(e, static_cast<double>(exposure->range.minimum),
                      static_cast<double>(exposure->range.maximum));
}

cv::Mat ApplyResponse(const cv::Mat& radiance, const cv::Mat& penLayer,
                      const ResponseSpec& response, const NoiseSpec& noise,
                      const SensorSettings& settings, uint64_t frameIndex) {
    CV_Assert(radiance.type() == CV_32FC3);
    CV_Assert(penLayer.empty() || (penLayer.type() == CV_32FC3 && penLayer.size() == radiance.size()));
    // Exposure enters as stops relative to the reference, so at the reference exposure the factor
    // is 1.
    const double scale = response.sensitivity *
                         std::exp2(EffectiveExposure(radiance, response, settings) -
                                   response.exposureReference) *
                         GainFactor(response, settings);
    const ControlSpec* gamma = Find(settings, ControlId::Gamma);
    double gammaRatio = 1.0;
    if (gamma != nullptr && gamma->value > 0 && gamma->range.defaultValue > 0) {
        // A gamma value above its default lowers the exponent, which raises every midtone because
        // the signal lies in 0 to 1.
        gammaRatio = static_cast<double>(gamma->range.defaultValue) / gamma->value;
    }
    const double encode = gammaRatio / kEncodingGamma;
    const ControlSpec* colour = Find(settings, ControlId::ColorEnable);
    const bool grey = colour != nullptr && colour->value == 0;
    // The sensor can only desaturate: more saturation than neutral is not modelled, since
    // it could darken one channel when the light rises.
    const double saturation = grey ? 0.0 : std::min(1.0, RelativeToDefault(settings, ControlId::Saturation));
    const double contrast = RelativeToDefault(settings, ControlId::Contrast);
    double offset = 0.0;
    if (const ControlSpec* b = Find(settings, ControlId::Brightness)) {
        if (b->range.maximum > b->range.minimum) {
            // The offset is brightnessSpan times the control's distance from its default, as a
            // share of the range. At the default the offset is 0.
            offset = response.brightnessSpan * (b->value - b->range.defaultValue) /
                     (b->range.maximum - b->range.minimum);
        }
    }

    // Both noise planes are drawn in a fixed order from one generator, so the same seed and frame
    // always give the same noise.
    cv::RNG rng(Mix(noise.seed, frameIndex));
    cv::Mat shot(radiance.size(), CV_32FC3);
    cv::Mat read(radiance.size(), CV_32FC3);
    rng.fill(shot, cv::RNG::NORMAL, 0.0, 1.0);
    rng.fill(read, cv::RNG::NORMAL, 0.0, 1.0);

    // The encoding curve as a table with linear interpolation: still monotone, and far cheaper
    // than a power per sample.
    constexpr int kSteps = 4096;
    // The table runs to index kSteps + 1 because a signal of exactly 1.0 gives i = kSteps and
    // reads curve[kSteps + 1]. The min keeps that last entry at 1.
    std::vector<double> curve(kSteps + 2);
    for (int i = 0; i <= kSteps + 1; ++i) {
        curve[static_cast<std::size_t>(i)] = std::pow(std::min(1.0, static_cast<double>(i) / kSteps), encode);
    }
    auto encodeSignal = [&curve](double signal) {
        const double at = signal * kSteps;
        const int i = static_cast<int>(at);
        const double f = at - i;
        return curve[static_cast<std::size_t>(i)] * (1.0 - f) + curve[static_cast<std::size_t>(i) + 1] * f;
    };

    cv::Mat out(radiance.size(), CV_8UC3);
    for (int y = 0; y < radiance.rows; ++y) {
        const auto* in = radiance.ptr<cv::Vec3f>(y);
        const auto* pen = penLayer.empty() ? nullptr : penLayer.ptr<cv::Vec3f>(y);
        const auto* ns = shot.ptr<cv::Vec3f>(y);
        const auto* nr = read.ptr<cv::Vec3f>(y);
        auto* o = out.ptr<cv::Vec3b>(y);
        for (int x = 0; x < radiance.cols; ++x) {
            double v[3];
            for (int c = 0; c < 3; ++c) {
                double signal = in[x][c] * scale;
                // Shot noise is multiplicative and floored at zero, so it never flips the signal's
                // sign. The clamp then keeps the signal inside the table.
                signal *= std::max(0.0, 1.0 + noise.shotSigma * ns[x][c]);
                signal = std::clamp(signal, 0.0, 1.0);
                v[c] = encodeSignal(signal);
            }
            // These are BT.601 luma weights in blue, green, red order, OpenCV's channel layout.
            const double luma = 0.114 * v[0] + 0.587 * v[1] + 0.299 * v[2];
            for (int c = 0; c < 3; ++c) {
                double s = luma + saturation * (v[c] - luma);
                s = (s - 0.5) * contrast + 0.5 + offset;
                // Noise before the converter's clip: a saturated pixel reads 255 exactly.
                double level = 255.0 * s + noise.readSigma * nr[x][c];
                // The pen layer is added after encoding and all the controls, so it shifts the
                // byte by the same amount under any settings.
                if (pen != nullptr) level += pen[x][c];
                // Rounds half away from zero, then clips to 0 to 255.
                o[x][c] = cv::saturate_cast<uint8_t>(RoundHalfAway(level));
            }
        }
    }
    return out;
}

}  // namespace zp::sim
