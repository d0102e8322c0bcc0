// Keyed archives of drawings: 10,000 graphics, each stored as one object
// holding a dictionary the size of a rectangle's (styles, shadow, colours,
// a transformation).  Peers in the same run: the same values as a plain
// binary property list (libplist alone, no archive layout) and as CBOR
// (Qt's QCborValue).

#include "BenchSupport.h"

#include "platform/ArchivedColor.h"
#include "platform/ArchivedTransform.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>

using namespace scrivane;

namespace {

// An Archivable holding one property-list dictionary. The same name serves as the archive class
// name and as the key `registerBenchGraphic` registers, so archived graphics decode back into this
// class.
class BenchGraphic : public Archivable {
public:
    explicit BenchGraphic(PropertyList dictionary) : m_dictionary(std::move(dictionary)) {}
    static QString name() { return QStringLiteral("BenchGraphic"); }
    QString archiveClassName() const override { return name(); }
    // Writes the whole dictionary as one object. The factory in `registerBenchGraphic` reads it
    // back with one `decodeObject`, so encoding and decoding must stay symmetric.
    void encode(KeyedArchiver &archiver) const override { archiver.encodeObject(m_dictionary); }

private:
    PropertyList m_dictionary;
};

void registerBenchGraphic()
{
    // A function-local static runs the registering lambda once, on the first call. Later calls
    // from other benchmarks do not register the class again.
    static const bool done = [] {
        KeyedUnarchiver::registerClass(BenchGraphic::name(),
                                       [](KeyedUnarchiver &u) -> std::shared_ptr<Archivable> {
                                           return std::make_shared<BenchGraphic>(u.decodeObject());
                                       });
        return true;
    }();
    (void)done;
}

// The dictionary of graphic i, with plain values in place of objects when
// `plain` is set (for the peers, which cannot hold objects).
PropertyList graphicDictionary(int i, bool plain)
{
    // In plain mode a colour is four doubles, red, green, blue and alpha 1.0; for example,
    // colour(0, 0, 0) gives [0, 0, 0, 1]. Otherwise it is the archived colour object.
    const auto colour = [plain](float r, float g, float b) {
        return plain ? PropertyList(PropertyList::Array{double(r), double(g), double(b), 1.0})
                     : ArchivedColor::value(Color::calibratedRGB(r, g, b));
    };
    // f runs from 0 to 96/97 and repeats every 97 graphics; for example, i = 100 gives 3/97 ≈
    // 0.031.
    const float f = float(i % 97) / 97.0f;
    PropertyList fill = PropertyList::Dictionary{
        {"Style", 1}, {"Color", colour(f, 0.5f, 1 - f)}, {"Winding", 1}, {"ImageAlpha", 1.0}};
    PropertyList stroke = PropertyList::Dictionary{{"Style", 1},
                                                   {"Color", colour(0, 0, f)},
                                                   {"Width", 1.0 + i % 5},
                                                   {"Cap", 0},
                                                   {"Join", 0},
                                                   {"Dash", PropertyList::Array{4.0, 2.0}}};
    // The scale is 1+f by 1−f/2. The translation steps 10 along x for each i modulo 100, and 7
    // along y for each whole hundred; for example, i = 250 gives tX = 500 and tY = 14.
    const AffineTransform placement(1 + f, 0, 0, 1 - f / 2, 10.0f * float(i % 100), 7.0f * float(i / 100));
    return PropertyList::Dictionary{
        {"Name", QStringLiteral("Rect %1").arg(i)},
        {"Fill", plain ? fill : PropertyList(std::make_shared<BenchGraphic>(fill))},
        {"Stroke", plain ? stroke : PropertyList(std::make_shared<BenchGraphic>(stroke))},
        {"ShadowRadius", 3.0},
        {"ShadowOffset", 5.0},
        {"ShadowAngle", 2.356},
        {"ShadowColor", colour(0, 0, 0)},
        {"blendMode", i % 16},
        {"alphaValue", 0.75},
        {"Visible", true},
        {"Locked", false},
        {"Transformation", plain
                               ? PropertyList(PropertyList::Array{placement.m11, placement.m12, placement.m21,
                                                                  placement.m22, placement.tX, placement.tY})
                               : ArchivedTransform::value(placement)},
        {"Roundness", 0.1},
    };
}

PropertyList drawing(bool plain)
{
    // This is 10,000 graphics normally and 100 in a smoke run.
    const long count = scrivane::bench::size(10000, 100);
    PropertyList::Array graphics;
    graphics.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        PropertyList dictionary = graphicDictionary(i, plain);
        // The peers get the bare dictionary; the archive variant wraps each graphic in its own
        // BenchGraphic.
        graphics.push_back(plain ? dictionary : PropertyList(std::make_shared<BenchGraphic>(dictionary)));
    }
    // The root is a dictionary holding one layer with every graphic, plus a grid spacing.
    return PropertyList::Dictionary{
        {"Layers", PropertyList::Array{PropertyList::Dictionary{{"Graphics", graphics}}}},
        {"GridSpacing", 28.35}};
}

// Converts a plain tree recursively, kind by kind. Any other kind, such as an archived object,
// becomes a default (undefined) QCborValue, which is why the CBOR peer is built with `plain` set.
QCborValue toCbor(const PropertyList &value)
{
    switch (value.kind()) {
    case PropertyList::Kind::String:
        return value.toString();
    case PropertyList::Kind::Integer:
        return value.toInteger();
    case PropertyList::Kind::Real:
        return value.toReal();
    case PropertyList::Kind::Boolean:
        return value.toBool();
    case PropertyList::Kind::Array: {
        QCborArray array;
        for (const PropertyList &element : value.toArray())
            array.append(toCbor(element));
        return array;
    }
    case PropertyList::Kind::Dictionary: {
        QCborMap map;
        for (const auto &[key, element] : value.toDictionary())
            map.insert(key, toCbor(element));
        return map;
    }
    default:
        return {};
    }
}

void BM_ArchiveEncode(benchmark::State &state)
{
    // The drawing is built once, outside the timed loop, so only the archiving is measured.
    const PropertyList root = drawing(false);
    size_t bytes = 0;
    for (auto _ : state) {
        // The size is overwritten each iteration, so the counter reports the last archive's size.
        const auto data = KeyedArchiver::archivedData(root);
        bytes = size_t(data->size());
        benchmark::DoNotOptimize(data);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ArchiveEncode)->Unit(benchmark::kMillisecond);

// The archive's bytes handed to a sink that copies them where a file's
// bytes would go, by an archiver told the sizes of the last archive (as a
// document's save is): once the archive is whole (Finished), or while it is
// being written, from the writer's own thread (Streamed).  A smoke run's
// archive is too small to stream, and is finished.
void archiveIntoSink(benchmark::State &state, bool streamed)
{
    // An untimed first pass yields the sizes each timed archiver reserves, and the reference bytes
    // the sink's copy is checked against.
    const PropertyList root = drawing(false);
    KeyedArchiver first;
    if (!first.prepare(root))
        state.SkipWithError("the archive was not written");
    const KeyedArchiver::Sizes sizes = first.sizes();
    const QByteArray whole = first.finish();
    // The copy is sized exactly to the reference archive. The sink rejects any write past its end,
    // which makes the handover fail and skips the benchmark.
    QByteArray copy(whole.size(), Qt::Uninitialized);
    // A write fits only when offset+size ≤ the copy's size; for example, offset 100 and size 50
    // against a 120-byte copy gives 150 > 120 and returns false.
    const auto sink = [&copy](uint64_t offset, const char *bytes, size_t size) {
        if (offset + size > uint64_t(copy.size()))
            return false;
        std::memcpy(copy.data() + offset, bytes, size);
        return true;
    };
    // How long the bytes keep the caller waiting once the archive is
    // prepared.
    double waitedSeconds = 0;
    for (auto _ : state) {
        KeyedArchiver archiver;
        archiver.reserve(sizes);
        // The `&&` means the finished variant never starts streaming. If `startStreaming`
        // declines, as for a smoke run's small archive, the finished path `finish(sink)` is used
        // instead.
        const bool streaming = streamed && archiver.startStreaming(sink);
        if (!archiver.prepare(root))
            state.SkipWithError("the archive was not written");
        // The clock starts only after `prepare`, so `waited_ms` counts just the handing over of
        // bytes.
        const auto prepared = std::chrono::steady_clock::now();
        // A streamed archive counts as written only when `finishStreaming` reports the archive
        // Whole.
        const bool written =
            streaming ? archiver.finishStreaming() == KeyedArchiver::Streamed::Whole : archiver.finish(sink);
        waitedSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - prepared).count();
        if (!written)
            state.SkipWithError("the archive was not handed over");
    }
    // This is the mean wait per iteration; the max with 1 avoids dividing by zero when no
    // iteration ran.
    state.counters["waited_ms"] =
        1000 * waitedSeconds / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    // Every iteration writes into the same buffer, so this single check after the loop compares
    // the bytes left by the iterations with the reference.
    if (copy != whole)
        state.SkipWithError("the bytes handed over are not the archive's");
    state.counters["bytes"] = double(whole.size());
}

void BM_ArchiveFinishedIntoSink(benchmark::State &state)
{
    archiveIntoSink(state, false);
}
// Wall-clock time is measured rather than the calling thread's CPU time, so the streamed and
// finished variants compare on elapsed time.
BENCHMARK(BM_ArchiveFinishedIntoSink)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ArchiveStreamedIntoSink(benchmark::State &state)
{
    archiveIntoSink(state, true);
}
BENCHMARK(BM_ArchiveStreamedIntoSink)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ArchiveDecode(benchmark::State &state)
{
    // The class must be registered before unarchiving, or the BenchGraphic objects could not be
    // rebuilt; the encoding benchmarks need no registration.
    registerBenchGraphic();
    // The archive is built once before the loop, so only decoding is timed.
    const QByteArray data = *KeyedArchiver::archivedData(drawing(false));
    for (auto _ : state) {
        auto root = KeyedUnarchiver::unarchive(data);
        if (!root)
            state.SkipWithError("the archive did not decode");
        benchmark::DoNotOptimize(root);
    }
}
BENCHMARK(BM_ArchiveDecode)->Unit(benchmark::kMillisecond);

void BM_PlainPlistEncode(benchmark::State &state)
{
    const PropertyList root = drawing(true);
    for (auto _ : state) {
        auto data = root.toData(PropertyList::Format::Binary);
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_PlainPlistEncode)->Unit(benchmark::kMillisecond);

void BM_PlainPlistDecode(benchmark::State &state)
{
    const QByteArray data = *drawing(true).toData(PropertyList::Format::Binary);
    for (auto _ : state) {
        auto root = PropertyList::fromData(data);
        benchmark::DoNotOptimize(root);
    }
}
BENCHMARK(BM_PlainPlistDecode)->Unit(benchmark::kMillisecond);

void BM_CborEncode(benchmark::State &state)
{
    // The conversion to CBOR values happens before the loop, so only serialising them is timed.
    const QCborValue root = toCbor(drawing(true));
    for (auto _ : state) {
        QByteArray data = root.toCbor();
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_CborEncode)->Unit(benchmark::kMillisecond);

void BM_CborDecode(benchmark::State &state)
{
    const QByteArray data = toCbor(drawing(true)).toCbor();
    for (auto _ : state) {
        QCborValue root = QCborValue::fromCbor(data);
        benchmark::DoNotOptimize(root);
    }
}
BENCHMARK(BM_CborDecode)->Unit(benchmark::kMillisecond);

} // namespace
