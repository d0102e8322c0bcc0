/*
 * Turns PDF functions of one input (sampled type 0, exponential type 2, stitching type 3, and
 * arrays of one-output functions) into objects that give outputs for an input and gradient stops
 * along an interval. read picks the class by FunctionType and recurses, with a depth count, into
 * stitched pieces and array parts; each reader fills the base's domain, range and output count.
 * The public evaluate and stops clamp their input into the domain, call the subclass's
 * evaluateInDomain or stopsInDomain, then clamp outputs into the range.
 */
#include "document/TDPdfFunction.h"

#include "document/TDPdfObjects.h"

#include "document/TDQpdf.h"

#include <algorithm>
#include <cmath>

namespace scrivane {

namespace {

// The number of equal steps an exponential curve with N other than 1 is cut into, giving 17 stops
// from one end to the other.
constexpr int CurveSamples = 16;

// Sets the reason only when the caller gave somewhere to put it, and returns false so readers can
// return its result directly.
bool fail(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return false;
}

// The dictionary of a function object (a stream's own dictionary).
QPDFObjectHandle dictionaryOf(QPDFObjectHandle object)
{
    // Sampled functions are streams whose keys live in the stream's dictionary; any other object
    // is passed through as it is.
    return object.isStream() ? object.getDict() : object;
}

// Reads "Domain" (one input only) and "Range" (optional) into `domain`
// and `range`.
bool readDomainAndRange(QPDFObjectHandle dictionary, double domain[2], std::vector<double> &range, QString *why)
{
    // Domain must be exactly two numbers with the first no greater than the second; writing the
    // test as a negated less-or-equal also turns away NaN.
    const auto d = TDPdfObjects::numbers(dictionary.getKey("/Domain"), 2);
    if (!d || d->size() != 2 || !((*d)[0] <= (*d)[1]))
        return fail(why, QStringLiteral("its domain is not one interval"));
    domain[0] = (*d)[0];
    domain[1] = (*d)[1];
    QPDFObjectHandle r = dictionary.getKey("/Range");
    if (!r.isNull()) {
        // A present Range must hold an even, non-zero count of numbers, one low and high pair per
        // output; an absent one leaves range empty, so clampToRange then only replaces non-finite
        // outputs.
        const auto values = TDPdfObjects::numbers(r, 2 * TDPdfFunction::MaximumOutputs);
        if (!values || values->empty() || values->size() % 2 != 0)
            return fail(why, QStringLiteral("its range is malformed"));
        range = *values;
    }
    return true;
}

double interpolate(double x, double x0, double x1, double y0, double y1)
{
    // Maps x linearly from x0..x1 onto y0..y1, so 0.25 in 0..1 onto 10..20 gives 12.5; an interval
    // of no width gives y0 instead of dividing by zero.
    return x1 == x0 ? y0 : y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

// Keeps stops sorted by position, one stop per position unless the values
// jump there, and at most the maximum number.
void appendStops(std::vector<TDPdfFunction::Stop> &stops, std::vector<TDPdfFunction::Stop> more)
{
    // The stable sort keeps stops of equal position in the order given, so at a jump the value
    // from the left stays before the value from the right.
    std::stable_sort(more.begin(), more.end(),
                     [](const TDPdfFunction::Stop &a, const TDPdfFunction::Stop &b) { return a.position < b.position; });
    for (auto &stop : more) {
        // Once MaximumStops stops are kept the rest are dropped; since more is sorted, these are
        // its furthest positions.
        if (stops.size() >= size_t(TDPdfFunction::MaximumStops))
            return;
        // Only a stop repeating both the position and the values of the last kept one is dropped;
        // the same position with other values stays as a jump.
        if (!stops.empty() && stops.back().position == stop.position && stops.back().values == stop.values)
            continue;
        stops.push_back(std::move(stop));
    }
}

// Type 2: C0 + x^N (C1 - C0).
class ExponentialFunction : public TDPdfFunction {
public:
    // C0 and C1 default to 0 and 1, so an absent pair gives one output rising from 0 to 1. An
    // unreadable array becomes empty and fails the check below, as do a missing N and C0 and C1 of
    // different lengths; the output count is the length of C0.
    static std::shared_ptr<const TDPdfFunction> read(QPDFObjectHandle dictionary, QString *why)
    {
        auto f = std::make_shared<ExponentialFunction>();
        if (!readDomainAndRange(dictionary, f->m_domain, f->m_range, why))
            return nullptr;
        QPDFObjectHandle c0 = dictionary.getKey("/C0");
        QPDFObjectHandle c1 = dictionary.getKey("/C1");
        f->m_c0 = c0.isNull() ? std::vector<double>{0} : TDPdfObjects::numbers(c0, MaximumOutputs).value_or(std::vector<double>());
        f->m_c1 = c1.isNull() ? std::vector<double>{1} : TDPdfObjects::numbers(c1, MaximumOutputs).value_or(std::vector<double>());
        const auto n = TDPdfObjects::number(dictionary.getKey("/N"));
        if (f->m_c0.empty() || f->m_c0.size() != f->m_c1.size() || !n) {
            fail(why, QStringLiteral("its C0, C1 or N is malformed"));
            return nullptr;
        }
        f->m_n = *n;
        f->m_outputs = int(f->m_c0.size());
        return f;
    }

protected:
    std::vector<double> evaluateInDomain(double x) const override
    {
        // A negative x with a fractional N, or 0 with a negative N, gives NaN or infinity; such a
        // power counts as 0, so the output falls back to C0.
        double p = std::pow(x, m_n);
        if (!std::isfinite(p))
            p = 0;
        std::vector<double> y(m_c0.size());
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = m_c0[i] + p * (m_c1[i] - m_c0[i]);
        return y;
    }
    std::vector<Stop> stopsInDomain(double from, double to) const override
    {
        // With N equal to 1 the curve is a straight line and its two ends reproduce it exactly;
        // otherwise it is sampled at 17 evenly spaced inputs, over 0..1 at 0, 0.0625, 0.125 and so
        // on up to 1.
        if (m_n == 1)
            return stopsAt({from, to});
        std::vector<double> positions;
        for (int i = 0; i <= CurveSamples; ++i)
            positions.push_back(from + (to - from) * i / CurveSamples);
        return stopsAt(positions);
    }

private:
    std::vector<double> m_c0;
    std::vector<double> m_c1;
    double m_n = 1;
};

// Type 0 of one input: samples linear between them.
class SampledFunction : public TDPdfFunction {
public:
    // Range is required and sets the output count at half its length. Size must be one count from
    // 1 to MaximumSamples and BitsPerSample one of the listed widths. Encode defaults to 0 and
    // samples minus 1, mapping the domain onto the sample indices, and Decode defaults to Range.
    static std::shared_ptr<const TDPdfFunction> read(QPDFObjectHandle stream, QString *why)
    {
        QPDFObjectHandle dictionary = stream.getDict();
        auto f = std::make_shared<SampledFunction>();
        if (!readDomainAndRange(dictionary, f->m_domain, f->m_range, why))
            return nullptr;
        if (f->m_range.empty()) {
            fail(why, QStringLiteral("a sampled function needs a range"));
            return nullptr;
        }
        f->m_outputs = int(f->m_range.size() / 2);
        const auto size = TDPdfObjects::numbers(dictionary.getKey("/Size"), 1);
        const auto bits = TDPdfObjects::integer(dictionary.getKey("/BitsPerSample"));
        if (!size || size->size() != 1 || (*size)[0] < 1 || (*size)[0] > MaximumSamples) {
            fail(why, QStringLiteral("its size is not one count of 1 to %1 samples").arg(MaximumSamples));
            return nullptr;
        }
        static const int allowedBits[] = {1, 2, 4, 8, 12, 16, 24, 32};
        if (!bits || std::find(std::begin(allowedBits), std::end(allowedBits), *bits) == std::end(allowedBits)) {
            fail(why, QStringLiteral("its bits per sample are not 1, 2, 4, 8, 12, 16, 24 or 32"));
            return nullptr;
        }
        f->m_samples = int((*size)[0]);
        f->m_bits = *bits;
        f->m_encode = {0, double(f->m_samples - 1)};
        if (QPDFObjectHandle e = dictionary.getKey("/Encode"); !e.isNull()) {
            const auto values = TDPdfObjects::numbers(e, 2);
            if (!values || values->size() != 2) {
                fail(why, QStringLiteral("its encode array is malformed"));
                return nullptr;
            }
            f->m_encode = *values;
        }
        f->m_decode = f->m_range;
        if (QPDFObjectHandle d = dictionary.getKey("/Decode"); !d.isNull()) {
            const auto values = TDPdfObjects::numbers(d, f->m_range.size());
            if (!values || values->size() != f->m_range.size()) {
                fail(why, QStringLiteral("its decode array is malformed"));
                return nullptr;
            }
            f->m_decode = *values;
        }
        // Samples are packed with no padding and their outputs interleaved: 256 samples of 3
        // outputs at 8 bits need (6144 + 7) / 8 = 768 bytes, and 5 one-output samples of 12 bits
        // need (60 + 7) / 8 = 8 bytes.
        const size_t needed = (size_t(f->m_samples) * size_t(f->m_outputs) * size_t(f->m_bits) + 7) / 8;
        const auto data = TDPdfObjects::streamData(stream, needed + 1024, false);
        if (!data) {
            fail(why, QStringLiteral("its samples cannot be read: %1").arg(data.message()));
            return nullptr;
        }
        // Checking the length here keeps the bit loop below within data.
        if (data->size() < needed) {
            fail(why, QStringLiteral("it holds %1 bytes of samples where %2 are needed").arg(data->size()).arg(needed));
            return nullptr;
        }
        // Every sample decoded once.
        const double maximum = std::ldexp(1.0, f->m_bits) - 1;
        f->m_values.resize(size_t(f->m_samples) * size_t(f->m_outputs));
        size_t bit = 0;
        // Each value is read most significant bit first, straight across byte boundaries: at 12
        // bits the first value is all of byte 0 and the high four bits of byte 1. The raw value
        // over 2^bits minus 1 (255 for 8 bits) scales it into its output's Decode pair.
        for (size_t i = 0; i < f->m_values.size(); ++i) {
            unsigned long long raw = 0;
            for (int b = 0; b < f->m_bits; ++b, ++bit) {
                const auto byte = static_cast<unsigned char>((*data)[bit / 8]);
                raw = (raw << 1) | ((byte >> (7 - bit % 8)) & 1u);
            }
            // Consecutive values cycle through the outputs, so value i belongs to output i modulo
            // the output count and sample i divided by it.
            const size_t output = i % size_t(f->m_outputs);
            f->m_values[i] = f->m_decode[2 * output] + double(raw) / maximum * (f->m_decode[2 * output + 1] - f->m_decode[2 * output]);
        }
        return f;
    }

protected:
    // The position of the input in samples, within [0, samples - 1].
    double samplePosition(double x) const
    {
        // Maps the domain onto the Encode interval; a non-finite result counts as sample 0, and
        // anything outside the samples is clamped to the first or last.
        const double e = interpolate(x, m_domain[0], m_domain[1], m_encode[0], m_encode[1]);
        return std::clamp(std::isfinite(e) ? e : 0.0, 0.0, double(m_samples - 1));
    }
    std::vector<double> evaluateInDomain(double x) const override
    {
        const double e = samplePosition(x);
        // Blends the two samples around the position: at 2.25 it takes 0.75 of sample 2 and 0.25
        // of sample 3. At the last sample i1 stays on the same index and t is 0, so nothing past
        // the end is read.
        const auto i0 = size_t(std::floor(e));
        const size_t i1 = std::min(i0 + 1, size_t(m_samples - 1));
        const double t = e - double(i0);
        const auto n = size_t(m_outputs);
        std::vector<double> y(n);
        for (size_t k = 0; k < n; ++k)
            y[k] = m_values[i0 * n + k] + t * (m_values[i1 * n + k] - m_values[i0 * n + k]);
        return y;
    }
    std::vector<Stop> stopsInDomain(double from, double to) const override
    {
        // Samples are joined by straight lines, so stops at the interval's ends and at each sample
        // inside it reproduce the function exactly.
        std::vector<double> positions{from};
        // The inputs that fall on a sample.
        if (m_encode[1] != m_encode[0] && m_domain[1] != m_domain[0]) {
            for (int j = 0; j < m_samples; ++j) {
                const double x = interpolate(j, m_encode[0], m_encode[1], m_domain[0], m_domain[1]);
                // Open bounds keep a sample at either end from doubling the from or to stop.
                if (x > from && x < to)
                    positions.push_back(x);
            }
        }
        positions.push_back(to);
        // A decreasing Encode maps samples to falling inputs, so the positions are sorted before
        // evaluation.
        std::sort(positions.begin(), positions.end());
        return stopsAt(positions);
    }

private:
    int m_samples = 1;
    int m_bits = 8;
    std::vector<double> m_encode;
    std::vector<double> m_decode;
    std::vector<double> m_values;
};

// Type 3: pieces side by side, each another function.
class StitchingFunction : public TDPdfFunction {
public:
    // The bounds become the list domain start, Bounds, domain end, so piece i spans entries i and
    // i + 1. Bounds must not decrease or leave the domain, though equal bounds are allowed and
    // give a piece of no width. Each piece is read one level deeper, so read's depth limit covers
    // the nesting, and every piece must give as many outputs as the first.
    static std::shared_ptr<const TDPdfFunction> read(QPDFObjectHandle dictionary, int depth, QString *why)
    {
        auto f = std::make_shared<StitchingFunction>();
        if (!readDomainAndRange(dictionary, f->m_domain, f->m_range, why))
            return nullptr;
        QPDFObjectHandle functions = dictionary.getKey("/Functions");
        if (!functions.isArray() || functions.getArrayNItems() < 1 || functions.getArrayNItems() > MaximumStops) {
            fail(why, QStringLiteral("it stitches no functions"));
            return nullptr;
        }
        const size_t k = size_t(functions.getArrayNItems());
        const auto bounds = TDPdfObjects::numbers(dictionary.getKey("/Bounds"), k);
        const auto encode = TDPdfObjects::numbers(dictionary.getKey("/Encode"), 2 * k);
        // Bounds must hold one number fewer than there are functions, and Encode two per function.
        if (!bounds || bounds->size() != k - 1 || !encode || encode->size() != 2 * k) {
            fail(why, QStringLiteral("its bounds or encode array does not match its %1 functions").arg(k));
            return nullptr;
        }
        f->m_bounds.push_back(f->m_domain[0]);
        for (double b : *bounds) {
            if (b < f->m_bounds.back() || b > f->m_domain[1]) {
                fail(why, QStringLiteral("its bounds are not in order within its domain"));
                return nullptr;
            }
            f->m_bounds.push_back(b);
        }
        f->m_bounds.push_back(f->m_domain[1]);
        f->m_encode = *encode;
        for (size_t i = 0; i < k; ++i) {
            QString reason;
            auto piece = TDPdfFunction::read(functions.getArrayItem(int(i)), depth + 1, &reason);
            if (!piece) {
                fail(why, QStringLiteral("its function %1 cannot be read: %2").arg(i + 1).arg(reason));
                return nullptr;
            }
            if (i > 0 && piece->outputs() != f->m_pieces.front()->outputs()) {
                fail(why, QStringLiteral("its functions differ in their number of outputs"));
                return nullptr;
            }
            f->m_pieces.push_back(std::move(piece));
        }
        f->m_outputs = f->m_pieces.front()->outputs();
        return f;
    }

protected:
    // Gives the first piece whose upper bound lies above x, so an input equal to a bound belongs
    // to the piece on its right and the domain's end to the last piece; with bounds 0, 0.5, 1 the
    // input 0.5 picks piece 1.
    size_t pieceAt(double x) const
    {
        const size_t k = m_pieces.size();
        for (size_t i = 0; i + 1 < k; ++i)
            if (x < m_bounds[i + 1])
                return i;
        return k - 1;
    }
    double encoded(size_t i, double x) const
    {
        // Maps x from its piece's bounds onto that piece's Encode pair; a piece of no width gives
        // the pair's first value.
        return interpolate(x, m_bounds[i], m_bounds[i + 1], m_encode[2 * i], m_encode[2 * i + 1]);
    }
    std::vector<double> evaluateInDomain(double x) const override
    {
        const size_t i = pieceAt(x);
        // The piece's own evaluate clamps the encoded input into its domain and its outputs into
        // its range.
        return m_pieces[i]->evaluate(encoded(i, x));
    }
    std::vector<Stop> stopsInDomain(double from, double to) const override
    {
        // An empty interval gives two stops at one place with the same values, and stops keeps one
        // of them.
        if (!(from < to))
            return stopsAt({from, to});
        std::vector<Stop> result;
        for (size_t i = 0; i < m_pieces.size(); ++i) {
            // Pieces of no width are never evaluated.
            const double lo = std::max(from, m_bounds[i]);
            // lo and hi are the part of the requested interval that lies in this piece.
            const double hi = std::min(to, m_bounds[i + 1]);
            if (!(lo < hi))
                continue;
            const double e0 = m_encode[2 * i];
            const double e1 = m_encode[2 * i + 1];
            std::vector<Stop> piece;
            // With equal Encode values every input of the piece maps to one input of its function,
            // so one evaluation gives both stops.
            if (e0 == e1) {
                // A constant piece.
                const std::vector<double> values = m_pieces[i]->evaluate(encoded(i, lo));
                piece = {{lo, values}, {hi, values}};
            } else {
                // The piece's function gives its stops over the encoded interval, taken low to
                // high since Encode may fall; each is mapped back to this function's input and
                // clamped into the piece. With bounds 0.5 and 1 and Encode 0 and 1, a stop at 0.5
                // lands at 0.75.
                const double a = encoded(i, lo);
                const double b = encoded(i, hi);
                piece = m_pieces[i]->stops(std::min(a, b), std::max(a, b));
                for (Stop &stop : piece)
                    stop.position = std::clamp(
                        interpolate(stop.position, e0, e1, m_bounds[i], m_bounds[i + 1]), lo, hi);
            }
            // Where two pieces meet, appendStops drops the second stop if the values agree and
            // keeps both as a jump if they differ.
            appendStops(result, std::move(piece));
        }
        return result;
    }

private:
    std::vector<double> m_bounds;
    std::vector<double> m_encode;
    std::vector<std::shared_ptr<const TDPdfFunction>> m_pieces;
};

// An array of functions of one output each: their outputs side by side.
class FunctionArray : public TDPdfFunction {
public:
    // Takes 1 to MaximumOutputs functions of one output each, whose outputs become this function's
    // outputs in order. The domain comes from the first part alone and the range stays empty, so
    // output clamping comes only from each part's own range.
    static std::shared_ptr<const TDPdfFunction> read(QPDFObjectHandle array, int depth, QString *why)
    {
        auto f = std::make_shared<FunctionArray>();
        const int count = array.getArrayNItems();
        if (count < 1 || count > MaximumOutputs) {
            fail(why, QStringLiteral("an array of %1 functions gives no colour").arg(count));
            return nullptr;
        }
        for (int i = 0; i < count; ++i) {
            QString reason;
            auto part = TDPdfFunction::read(array.getArrayItem(i), depth + 1, &reason);
            if (!part || part->outputs() != 1) {
                fail(why, part ? QStringLiteral("function %1 of the array has more than one output").arg(i + 1)
                               : QStringLiteral("function %1 of the array cannot be read: %2").arg(i + 1).arg(reason));
                return nullptr;
            }
            if (i == 0) {
                f->m_domain[0] = part->domainStart();
                f->m_domain[1] = part->domainEnd();
            }
            f->m_parts.push_back(std::move(part));
        }
        f->m_outputs = count;
        return f;
    }

protected:
    std::vector<double> evaluateInDomain(double x) const override
    {
        std::vector<double> y;
        for (const auto &part : m_parts)
            y.push_back(part->evaluate(x).front());
        return y;
    }
    std::vector<Stop> stopsInDomain(double from, double to) const override
    {
        // Merges every part's stop positions, sorted and without repeats, and evaluates all parts
        // at each, so every output has a value at every stop; past MaximumStops only the lowest
        // positions are kept.
        std::vector<double> positions;
        for (const auto &part : m_parts)
            for (const Stop &stop : part->stops(from, to))
                positions.push_back(stop.position);
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        if (positions.size() > size_t(MaximumStops))
            positions.resize(size_t(MaximumStops));
        return stopsAt(positions);
    }

private:
    std::vector<std::shared_ptr<const TDPdfFunction>> m_parts;
};

} // namespace

std::shared_ptr<const TDPdfFunction> TDPdfFunction::fromObject(QPDFObjectHandle object, QString *why)
{
    // Reading starts at depth 0.
    return read(object, 0, why);
}

std::shared_ptr<const TDPdfFunction> TDPdfFunction::read(QPDFObjectHandle object, int depth, QString *why)
{
    // Checked before anything else, so stitched functions and arrays inside one another stop at
    // MaximumDepth levels.
    if (depth > MaximumDepth) {
        fail(why, QStringLiteral("functions nest more than %1 deep").arg(MaximumDepth));
        return nullptr;
    }
    if (object.isArray())
        return FunctionArray::read(object, depth, why);
    QPDFObjectHandle dictionary = dictionaryOf(object);
    if (!dictionary.isDictionary()) {
        fail(why, QStringLiteral("it is no function"));
        return nullptr;
    }
    // A FunctionType that is missing or not an integer becomes -1, reaches the default case and is
    // named in the message. Type 0 is accepted only from a stream, since its samples are the
    // stream's data; any type without a case, 4 among them, falls through to the same failure.
    const auto type = TDPdfObjects::integer(dictionary.getKey("/FunctionType"));
    switch (type.value_or(-1)) {
    case 0:
        if (object.isStream())
            return SampledFunction::read(object, why);
        break;
    case 2:
        return ExponentialFunction::read(dictionary, why);
    case 3:
        return StitchingFunction::read(dictionary, depth, why);
    default:
        break;
    }
    fail(why, QStringLiteral("functions of type %1 are not supported").arg(type.value_or(-1)));
    return nullptr;
}

std::vector<double> TDPdfFunction::evaluate(double x) const
{
    // A non-finite input counts as the domain start; any other is clamped into the domain before
    // the subclass sees it, and the outputs are then clamped into the range.
    if (!std::isfinite(x))
        x = m_domain[0];
    std::vector<double> y = evaluateInDomain(std::clamp(x, m_domain[0], m_domain[1]));
    clampToRange(y);
    return y;
}

std::vector<TDPdfFunction::Stop> TDPdfFunction::stops(double from, double to) const
{
    // Both ends are clamped into the domain and to is held at or above from: with domain 0..1, the
    // ends 0.8 and 0.2 become 0.8 and 0.8, and -1 and 0.5 become 0 and 0.5. A non-finite end
    // becomes the domain's matching end.
    from = std::clamp(std::isfinite(from) ? from : m_domain[0], m_domain[0], m_domain[1]);
    to = std::clamp(std::isfinite(to) ? to : m_domain[1], from, m_domain[1]);
    std::vector<Stop> result;
    // The subclass's stops are sorted and thinned by appendStops, then each stop's values are
    // clamped as evaluate clamps its outputs.
    appendStops(result, stopsInDomain(from, to));
    for (Stop &stop : result)
        clampToRange(stop.values);
    return result;
}

std::vector<TDPdfFunction::Stop> TDPdfFunction::stopsAt(const std::vector<double> &positions) const
{
    std::vector<Stop> stops;
    for (double x : positions)
        stops.push_back({x, evaluateInDomain(x)});
    return stops;
}

void TDPdfFunction::clampToRange(std::vector<double> &values) const
{
    for (size_t i = 0; i < values.size(); ++i) {
        // A non-finite output becomes 0; output i is then clamped to range pair i, taken either
        // way round, and outputs without a pair are only cleaned of non-finite values.
        if (!std::isfinite(values[i]))
            values[i] = 0;
        if (2 * i + 1 < m_range.size())
            values[i] = std::clamp(values[i], std::min(m_range[2 * i], m_range[2 * i + 1]),
                                   std::max(m_range[2 * i], m_range[2 * i + 1]));
    }
}

} // namespace scrivane
