/*
 * Builds PDF colour spaces and turns their component values into colours, one colour at a time
 * through color or a run of image samples through toRGB. The device families convert with plain
 * formulas. An ICC-based space opens its embedded profile with lcms2 and keeps a shared Profile
 * that holds a float transform into sRGB. It falls back to the device family with the same
 * component count when the profile is missing, unreadable or of another colour model. Counts other
 * than 1, 3 and 4 become a Tint space, read as one ink whose full value shows black.
 */
#include "document/TDPdfColorSpace.h"

#include "platform/LcmsLibrary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace scrivane {

namespace {

// Non-finite components, such as a NaN from a bad operand or an infinity, become 0 before they
// reach a colour or the transform; finite ones are held within 0 to 1.
float clamped(double v)
{
    return std::isfinite(v) ? float(std::clamp(v, 0.0, 1.0)) : 0.0f;
}

// Rounds to the nearest of 256 levels: 0.5 gives lround(127.5) = 128.
uint8_t byteOf(float v)
{
    return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

} // namespace

// One profile's transform into sRGB, floats in and out.
struct TDPdfColorSpace::Profile {
    cmsHTRANSFORM transform = nullptr;
    // CMYK floats are percentages for lcms2.
    float inputScale = 1;

    Profile() = default;
    Profile(const Profile &) = delete;
    Profile &operator=(const Profile &) = delete;
    // The Profile owns the transform, and copying is deleted so that only one object deletes it;
    // spaces share a Profile through a shared_ptr.
    ~Profile()
    {
        if (transform)
            LcmsLibrary::shared()->deleteTransform(transform);
    }
};

TDPdfColorSpace TDPdfColorSpace::tint(int components)
{
    // The count is held between 1 and MaximumComponents so that color can index its fixed-size
    // array.
    return TDPdfColorSpace(Family::Tint, std::clamp(components, 1, MaximumComponents));
}

TDPdfColorSpace TDPdfColorSpace::iccBased(const QByteArray &data, int components)
{
    // The fallback is chosen first so that every early return below yields a usable space; a count
    // of 2 gives a Tint of 2.
    TDPdfColorSpace fallback = components == 4   ? deviceCMYK()
                               : components == 3 ? deviceRGB()
                               : components == 1 ? deviceGray()
                                                 : tint(components);
    if (fallback.m_family == Family::Tint || data.isEmpty())
        return fallback;
    // A profile from a stranger's PDF: lcms2 reports what it cannot read
    // through our handler.
    const LcmsLibrary *cms = LcmsLibrary::shared();
    cmsHPROFILE input =
        cms ? cms->openProfileFromMem(data.constData(), cmsUInt32Number(data.size())) : nullptr;
    if (!input)
        return fallback;
    const cmsColorSpaceSignature signature = cms->getColorSpace(input);
    cmsUInt32Number format = 0;
    float scale = 1;
    // The profile's own colour model must match the component count; for example, 4 components
    // with an RGB profile leave format at 0 and take the fallback.
    if (components == 1 && signature == cmsSigGrayData) {
        format = TYPE_GRAY_FLT;
    } else if (components == 3 && signature == cmsSigRgbData) {
        format = TYPE_RGB_FLT;
    } else if (components == 4 && signature == cmsSigCmykData) {
        format = TYPE_CMYK_FLT;
        // lcms2 reads CMYK floats as 0 to 100, so a PDF value of 0.4 is sent as 40.
        scale = 100;
    }
    if (format == 0) {
        cms->closeProfile(input);
        return fallback;
    }
    cmsHPROFILE output = cms->createSRGBProfile();
    auto profile = std::make_shared<Profile>();
    profile->transform =
        output ? cms->createTransform(input, format, output, TYPE_RGB_FLT, INTENT_PERCEPTUAL, 0) : nullptr;
    profile->inputScale = scale;
    // Both profiles are closed on every path once the transform has been attempted.
    cms->closeProfile(input);
    if (output)
        cms->closeProfile(output);
    if (!profile->transform)
        return fallback;
    TDPdfColorSpace space(Family::ICCBased, components);
    space.m_profile = std::move(profile);
    return space;
}

Color TDPdfColorSpace::color(std::span<const double> components, float alpha) const
{
    std::array<float, MaximumComponents> c{};
    // Missing components stay 0, and components beyond the space's count are ignored.
    for (size_t i = 0; i < components.size() && i < size_t(m_components); ++i)
        c[i] = clamped(components[i]);
    switch (m_family) {
    case Family::DeviceGray:
        return Color::deviceWhite(c[0], alpha);
    case Family::DeviceRGB:
        return Color::deviceRGB(c[0], c[1], c[2], alpha);
    case Family::DeviceCMYK:
        return Color::deviceCMYK(c[0], c[1], c[2], c[3], alpha);
    case Family::ICCBased: {
        std::array<float, 4> in{};
        // The input is zero-padded to four floats, the most that any of the three input formats
        // reads.
        for (int i = 0; i < m_components && i < 4; ++i)
            in[size_t(i)] = c[size_t(i)] * m_profile->inputScale;
        std::array<float, 3> rgb{};
        LcmsLibrary::shared()->doTransform(m_profile->transform, in.data(), rgb.data(), 1);
        return Color::calibratedRGB(rgb[0], rgb[1], rgb[2], alpha);
    }
    case Family::Tint:
        // A tint of 1 is full ink and shows black; a tint of 0.25 gives white 0.75.
        return Color::calibratedWhite(1 - c[0], alpha);
    }
    return Color::black();
}

Color TDPdfColorSpace::initialColor() const
{
    std::array<double, MaximumComponents> c{};
    // The initial colour is black: all zeros for gray and RGB, K = 1 for four-component spaces,
    // and a tint of 1 for a Tint space.
    if (m_family == Family::DeviceCMYK || (m_family == Family::ICCBased && m_components == 4))
        c[3] = 1;
    if (m_family == Family::Tint)
        c[0] = 1;
    return color(std::span<const double>(c.data(), size_t(m_components)));
}

void TDPdfColorSpace::toRGB(const float *samples, uint8_t *rgb, size_t pixels) const
{
    const size_t n = size_t(m_components);
    switch (m_family) {
    case Family::DeviceGray:
        // samples holds m_components floats per pixel, and rgb receives three bytes per pixel.
        for (size_t i = 0; i < pixels; ++i)
            rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = byteOf(samples[i]);
        return;
    case Family::Tint:
        for (size_t i = 0; i < pixels; ++i)
            rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = byteOf(1 - samples[i * n]);
        return;
    case Family::DeviceRGB:
        for (size_t i = 0; i < 3 * pixels; ++i)
            rgb[i] = byteOf(samples[i]);
        return;
    case Family::DeviceCMYK:
        // The same plain conversion as every CMYK colour of the drawing.
        for (size_t i = 0; i < pixels; ++i) {
            const float *s = samples + 4 * i;
            for (int k = 0; k < 3; ++k)
                rgb[3 * i + size_t(k)] = byteOf(1 - std::min(1.0f, s[k] + s[3]));
        }
        return;
    case Family::ICCBased: {
        // The samples are copied because they are const and CMYK input must be scaled to
        // percentages; the whole run then goes through a single transform call.
        std::vector<float> in(samples, samples + n * pixels);
        if (m_profile->inputScale != 1)
            for (float &v : in)
                v *= m_profile->inputScale;
        std::vector<float> out(3 * pixels);
        LcmsLibrary::shared()->doTransform(m_profile->transform, in.data(), out.data(),
                                           cmsUInt32Number(pixels));
        for (size_t i = 0; i < 3 * pixels; ++i)
            rgb[i] = byteOf(out[i]);
        return;
    }
    }
}

} // namespace scrivane
