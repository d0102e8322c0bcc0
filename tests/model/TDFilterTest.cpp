// One effect of a graphic: made by name, copied, rescaled to a filter
// resolution, and stored in keyed archives, including effects whose filter
// this program does not know and stored inputs that do not fit.

#include "model/TDFilter.h"
#include "model/TDModelArchiving.h"
#include "platform/ArchivedTransform.h"
#include "platform/EncodedDictionary.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/effects/ArchivedEffectValue.h"
#include "platform/effects/EffectFilter.h"
#include "platform/effects/EffectRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace scrivane;

namespace {

// Writes the root as a binary keyed archive. On failure the expectation reports the archiver's
// message and an empty byte array is returned, so the caller still has something to pass on.
QByteArray archive(const PropertyList &root)
{
    QString error;
    const auto data = KeyedArchiver::archivedData(root, PropertyList::Format::Binary, &error);
    EXPECT_TRUE(data) << error.toStdString();
    return data.value_or(QByteArray());
}

PropertyList unarchive(const QByteArray &data)
{
    // Registration comes before the read; the tests below rely on the stored class name "TDFilter"
    // coming back as a TDFilter object.
    TDModelArchiving::registerClasses();
    const auto root = KeyedUnarchiver::unarchive(data);
    EXPECT_TRUE(root) << root.message().toStdString();
    // A failed read gives an empty PropertyList, whose objectAs yields null, so the caller's
    // ASSERT_TRUE stops the test instead of dereferencing.
    return root ? *root : PropertyList();
}

std::shared_ptr<TDFilter> roundTrip(const std::shared_ptr<TDFilter> &filter)
{
    // Writes one effect and reads it back. The result is null when the root did not decode to a
    // TDFilter.
    return unarchive(archive(PropertyList(filter))).objectAs<TDFilter>();
}

// An effect as another program (or a newer version) stores it: the entries
// are written as given.
class StoredEffect : public Archivable {
public:
    explicit StoredEffect(PropertyList filter, qint64 scale = 1) : m_filter(std::move(filter)), m_scale(scale)
    {
    }
    // Claiming the class name "TDFilter" makes the reader decode these entries with TDFilter's own
    // decoder. That lets a test feed it inputs, kinds and scales that TDFilter would never write
    // itself.
    QString archiveClassName() const override { return QStringLiteral("TDFilter"); }
    // Writes the four keys the reader looks for. enabled is always true and expanded always false,
    // so a test can tell that both flags came through from the stored entries rather than from a
    // new effect's defaults, which has both true. The scale goes in as a plain integer, so values
    // such as 0 can be stored.
    void encode(KeyedArchiver &archiver) const override
    {
        archiver.encodeObject(m_filter, QStringLiteral("filter"));
        archiver.encodeBool(true, QStringLiteral("enabled"));
        archiver.encodeBool(false, QStringLiteral("expanded"));
        archiver.encodeInteger(m_scale, QStringLiteral("scale"));
    }

private:
    PropertyList m_filter;
    qint64 m_scale;
};

PropertyList settings(const char *name, std::initializer_list<std::pair<const char *, PropertyList>> inputs)
{
    // The name goes under TDFilter::NameKey and each input goes under its own key, with the value
    // exactly as given. Values of the wrong kind, or keys the filter lacks, are therefore stored
    // untouched for the reader to judge.
    PropertyList d{PropertyList::Dictionary()};
    d.insert(TDFilter::NameKey, QString::fromLatin1(name));
    for (const auto &[key, value] : inputs)
        d.insert(QString::fromLatin1(key), value);
    return d;
}

PropertyList vectorValue(const EffectVector &v)
{
    // Puts a vector into the archived effect-value form, the same form ArchivedEffectValue::value
    // gives a colour, so the reader sees a well-formed value of the vector kind.
    return ArchivedEffectValue::value(v);
}

// A load starts with nothing lost, and leaves the flag as it found it.
struct LostEffectsWatch {
    // The lost-filters flag is set and read through static calls, so it outlives any one test. It
    // is cleared on entry so that a check sees only this test's loads, and cleared on exit so that
    // it cannot leak into a later test.
    LostEffectsWatch() { EncodedDictionary::setFiltersLost(false); }
    ~LostEffectsWatch() { EncodedDictionary::setFiltersLost(false); }
};

} // namespace

TEST(TDFilter, MadeByNameWithDefaultsEnabledAndExpanded)
{
    // A known name gives an effect that is enabled, expanded and at scale 1, whose filter holds
    // that filter's default inputs: radius 10 here, and the four corners below for the perspective
    // filter.
    const auto blur = TDFilter::filterWithName(QStringLiteral("CIGaussianBlur"));
    ASSERT_TRUE(blur);
    EXPECT_EQ(blur->filterName(), QStringLiteral("CIGaussianBlur"));
    EXPECT_TRUE(blur->enabled());
    EXPECT_TRUE(blur->expanded());
    EXPECT_EQ(blur->scale(), 1.0f);
    EXPECT_EQ(blur->filter()->value(QStringLiteral("inputRadius")), EffectValue(10.0));

    const auto perspective = TDFilter::filterWithName(QStringLiteral("CIPerspectiveTransform"));
    ASSERT_TRUE(perspective);
    const EffectFilter &f = *perspective->filter();
    EXPECT_EQ(f.vector(QStringLiteral("inputBottomLeft")), EffectVector(0, 0));
    EXPECT_EQ(f.vector(QStringLiteral("inputBottomRight")), EffectVector(200, 50));
    EXPECT_EQ(f.vector(QStringLiteral("inputTopLeft")), EffectVector(0, 200));
    EXPECT_EQ(f.vector(QStringLiteral("inputTopRight")), EffectVector(200, 150));

    // An unknown name gives no effect at all. This differs from reading an archive, where an
    // unknown filter still comes back as a TDFilter with a null filter().
    EXPECT_FALSE(TDFilter::filterWithName(QStringLiteral("NoSuchFilter")));
}

TEST(TDFilter, ScaleToRescalesLengthsAndPositionsOnly)
{
    struct Case {
        const char *filter;
        const char *key;
        EffectValue before;
        EffectValue after; // at scale 2
    } cases[] = {
        {"CIGaussianBlur", "inputRadius", 5.0, 10.0},
        {"CIZoomBlur", "inputCenter", EffectVector(10, 20), EffectVector(20, 40)},
        // The zoom blur's amount is relative: it stays.
        {"CIZoomBlur", "inputAmount", 20.0, 20.0},
        {"CICheckerboardGenerator", "inputColor0", EffectColor(1, 0, 0, 1), EffectColor(1, 0, 0, 1)},
        {"CICheckerboardGenerator", "inputWidth", 80.0, 160.0},
        // A number that is not a length.
        {"CICheckerboardGenerator", "inputSharpness", 0.5, 0.5},
        {"CIMotionBlur", "inputAngle", 1.0, 1.0},
        {"CIAffineTransform", "inputTransform", EffectTransform(2, 0, 0, 3, 4, 5),
         EffectTransform(2, 0, 0, 3, 8, 10)},
    };
    for (const Case &c : cases) {
        const auto effect = TDFilter::filterWithName(QString::fromLatin1(c.filter));
        ASSERT_TRUE(effect) << c.filter;
        const QString key = QString::fromLatin1(c.key);
        ASSERT_EQ(effect->filter()->setValue(key, c.before), ValueCheck::Accepted)
            << c.filter << " " << c.key;
        // Scaling to the scale the effect already has must leave the input exactly as set.
        effect->scaleTo(1); // the current scale: nothing
        EXPECT_EQ(effect->filter()->value(key), c.before) << c.filter << " " << c.key;
        // Going from scale 1 to 2 doubles lengths and positions only. The radius goes 5 to 10 and
        // the centre (10,20) to (20,40). For the transform, only the translation doubles, (4,5) to
        // (8,10); its 2,0,0,3 part stays, and so do angles, colours, sharpness and the relative
        // amount.
        effect->scaleTo_n(PropertyList(2.0));
        EXPECT_EQ(effect->scale(), 2.0f);
        EXPECT_EQ(effect->filter()->value(key), c.after) << c.filter << " " << c.key;
        // And back.
        effect->scaleTo(1);
        EXPECT_EQ(effect->filter()->value(key), c.before) << c.filter << " " << c.key;
    }

    // Scales that are not positive numbers change nothing.
    const auto blur = TDFilter::filterWithName(QStringLiteral("CIGaussianBlur"));
    // Zero, a negative, NaN and infinity are each ignored: afterwards the scale is still 1 and the
    // radius is still the default 10.
    for (float bad :
         {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        blur->scaleTo(bad);
    EXPECT_EQ(blur->scale(), 1.0f);
    EXPECT_EQ(blur->filter()->value(QStringLiteral("inputRadius")), EffectValue(10.0));
    // setScale records the scale without touching the inputs.
    blur->setScale(4);
    EXPECT_EQ(blur->filter()->value(QStringLiteral("inputRadius")), EffectValue(10.0));
}

TEST(TDFilter, CopyIsIndependentAndLeavesImagesOut)
{
    const auto effect = TDFilter::filterWithName(QStringLiteral("CIMultiplyBlendMode"));
    ASSERT_TRUE(effect);
    effect->setEnabled(false);
    effect->setExpanded(false);
    effect->setScale(3);
    // An image input is set so the copy can be checked for leaving it out.
    effect->filter()->setValue(QStringLiteral("inputImage"),
                               EffectImage::constantColor(EffectColor(1, 0, 0)));
    // The copy has its own EffectFilter object, with the same name, flags and scale as the
    // original, but without the image input.
    const auto copy = effect->copy();
    EXPECT_NE(copy->filter(), effect->filter());
    EXPECT_EQ(copy->filterName(), effect->filterName());
    EXPECT_FALSE(copy->enabled());
    EXPECT_FALSE(copy->expanded());
    EXPECT_EQ(copy->scale(), 3.0f);
    EXPECT_FALSE(copy->filter()->image(QStringLiteral("inputImage")));

    const auto blur = TDFilter::filterWithName(QStringLiteral("CIGaussianBlur"));
    blur->filter()->setValue(QStringLiteral("inputRadius"), 3.5);
    const auto blurCopy = blur->copy();
    EXPECT_TRUE(blurCopy->isEqualTo(*blur));
    // Changing the copy's radius leaves the original at 3.5, and isEqualTo then reports a
    // difference, so equality compares input values and not just the filter name.
    blurCopy->filter()->setValue(QStringLiteral("inputRadius"), 7.0);
    EXPECT_EQ(blur->filter()->value(QStringLiteral("inputRadius")), EffectValue(3.5));
    EXPECT_FALSE(blurCopy->isEqualTo(*blur));
}

TEST(TDFilter, ArchiveRoundTripKeepsNameInputsFlagsAndWholeScale)
{
    struct Case {
        const char *filter;
        const char *key;
        EffectValue value;
    } cases[] = {
        {"CIGaussianBlur", "inputRadius", 4.25},
        {"CIZoomBlur", "inputCenter", EffectVector(12.5, -3)},
        {"CICheckerboardGenerator", "inputColor1", EffectColor(0.25, 0.5, 0.75, 0.5)},
        {"CIAffineTransform", "inputTransform", EffectTransform(1, 0.5, -0.5, 1, 7, 8)},
        {"CICrop", "inputRectangle", EffectVector(1, 2, 3, 4)},
    };
    for (const Case &c : cases) {
        const auto effect = TDFilter::filterWithName(QString::fromLatin1(c.filter));
        ASSERT_TRUE(effect);
        const QString key = QString::fromLatin1(c.key);
        ASSERT_EQ(effect->filter()->setValue(key, c.value), ValueCheck::Accepted);
        effect->setExpanded(false);
        // The scale is stored without its fraction: 2.75 reads back as 2, not 3.
        effect->setScale(2.75f);
        const auto back = roundTrip(effect);
        ASSERT_TRUE(back) << c.filter;
        ASSERT_TRUE(back->filter()) << c.filter;
        EXPECT_EQ(back->filterName(), effect->filterName());
        EXPECT_EQ(back->filter()->value(key), c.value) << c.filter;
        EXPECT_TRUE(back->enabled());
        EXPECT_FALSE(back->expanded());
        EXPECT_EQ(back->scale(), 2.0f) << "the scale is stored as a whole number";
        // Every stored input was one the filter knows, so nothing is set aside.
        EXPECT_TRUE(back->setAsideInputs().empty());
        // Every other input came back as it was too.
        for (const QString &input : effect->filter()->inputKeys()) {
            // Keys that start with "input" and end with "Image" are skipped; image inputs are not
            // carried, as the copy test and the stored "inputImage" below show.
            if (!input.startsWith(QLatin1String("input")) || !input.endsWith(QLatin1String("Image"))) {
                EXPECT_EQ(back->filter()->value(input), effect->filter()->value(input))
                    << c.filter << " " << input.toStdString();
            }
        }
    }
}

TEST(TDFilter, StoredInputsAreCheckedAgainstTheFiltersInputs)
{
    // Each entry tests one rule. A value of the wrong kind for a known input is refused. A key the
    // filter lacks is kept aside. The image input is not read, whatever is stored there.
    const PropertyList stored =
        settings("CIZoomBlur", {
                                   {"inputAmount", QStringLiteral("lots")},                    // wrong kind
                                   {"inputCenter", ArchivedEffectValue::value(EffectColor())}, // wrong kind
                                   {"inputFuture", 3.5},                            // unknown: kept aside
                                   {"inputImage", vectorValue(EffectVector(1, 2))}, // never read
                               });
    // The stored effect says scale 2 and expanded false; both are read as stored.
    const auto read =
        unarchive(archive(PropertyList(std::make_shared<StoredEffect>(stored, 2)))).objectAs<TDFilter>();
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->filter());
    // The refused inputs keep the filter's defaults.
    EXPECT_EQ(read->filter()->number(QStringLiteral("inputAmount")), 20.0);
    EXPECT_EQ(read->filter()->vector(QStringLiteral("inputCenter")), EffectVector(150, 150));
    EXPECT_FALSE(read->filter()->image(QStringLiteral("inputImage")));
    EXPECT_EQ(read->scale(), 2.0f);
    EXPECT_FALSE(read->expanded());
    // Only the unknown key is set aside. The refused known inputs are dropped, not kept.
    ASSERT_EQ(read->setAsideInputs().size(), 1u);
    EXPECT_EQ(read->setAsideInputs().at(QStringLiteral("inputFuture")), PropertyList(3.5));

    // Written again, the unknown input goes with it.
    const auto again = roundTrip(read);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->setAsideInputs(), read->setAsideInputs());

    // A number that is not finite is refused as well; a scale below 1 is
    // skipped.
    const auto infinite =
        unarchive(
            archive(PropertyList(std::make_shared<StoredEffect>(
                settings("CIGaussianBlur", {{"inputRadius", std::numeric_limits<double>::infinity()}}), 0))))
            .objectAs<TDFilter>();
    ASSERT_TRUE(infinite && infinite->filter());
    EXPECT_EQ(infinite->filter()->number(QStringLiteral("inputRadius")), 10.0);
    EXPECT_EQ(infinite->scale(), 1.0f);
}

TEST(TDFilter, UnknownFilterIsKeptAsStoredAndWarnsOncePerLoad)
{
    LostEffectsWatch watch;
    PropertyList::Array list;
    // Two effects that name filters the registry does not know. The second has no inputs and the
    // default stored scale of 1.
    list.emplace_back(std::make_shared<StoredEffect>(
        settings("XYRipple", {{"inputWaves", 7}, {"inputCenter", vectorValue(EffectVector(1, 2))}}), 3));
    list.emplace_back(std::make_shared<StoredEffect>(settings("XYOther", {})));
    const QByteArray data = archive(PropertyList(list));

    const PropertyList read = unarchive(data);
    ASSERT_EQ(read.size(), 2u);
    // fromStoredValue turns one decoded array element into a TDFilter.
    const auto ripple = TDFilter::fromStoredValue(read.at(0));
    ASSERT_TRUE(ripple);
    // There is no EffectFilter, yet the name, the flags and scale 3 are all kept from the stored
    // entries.
    EXPECT_FALSE(ripple->filter());
    EXPECT_EQ(ripple->filterName(), QStringLiteral("XYRipple"));
    EXPECT_TRUE(ripple->enabled());
    EXPECT_FALSE(ripple->expanded());
    EXPECT_EQ(ripple->scale(), 3.0f);
    // Rescaling cannot touch what it does not understand.
    ripple->scaleTo(6);
    EXPECT_EQ(ripple->scale(), 3.0f);
    // Reading an unknown filter sets the shared lost-filters flag.
    EXPECT_TRUE(EncodedDictionary::filtersLost());

    // Written back unchanged: reading the new archive (a new load, which
    // warns again) gives the same entries.
    EncodedDictionary::setFiltersLost(false);
    PropertyList::Array effects{PropertyList(ripple), PropertyList(TDFilter::fromStoredValue(read.at(1)))};
    const PropertyList again = unarchive(archive(PropertyList(effects)));
    ASSERT_EQ(again.size(), 2u);
    const auto rippleAgain = again.at(0).objectAs<TDFilter>();
    ASSERT_TRUE(rippleAgain);
    // The rewritten unknown effect reads back equal to the first read, so its stored entries were
    // written out as they came in.
    EXPECT_TRUE(rippleAgain->isEqualTo(*ripple));
    EXPECT_TRUE(EncodedDictionary::filtersLost()) << "the new load lost it again";

    // A copy keeps the record.
    EXPECT_TRUE(ripple->copy()->isEqualTo(*ripple));
}

TEST(TDFilter, PlaceholdersOfKnownFiltersAreBuilt)
{
    // A reader that maps the class to placeholders on purpose (as the text
    // importer does) still hands the graphic something it can build.
    LostEffectsWatch watch;
    const QByteArray data = archive(
        PropertyList(std::make_shared<StoredEffect>(settings("CIGaussianBlur", {{"inputRadius", 2.5}}))));
    KeyedUnarchiver unarchiver(data);
    // Maps the stored class name to EncodedDictionary::decode, so the root arrives as an
    // EncodedDictionary instead of a TDFilter.
    unarchiver.setClass(&EncodedDictionary::decode, QStringLiteral("TDFilter"));
    const auto root = unarchiver.decodeRoot();
    ASSERT_TRUE(root);
    ASSERT_TRUE(root->objectAs<EncodedDictionary>());
    // fromStoredValue still builds a working effect from that dictionary, with its stored radius
    // of 2.5.
    const auto effect = TDFilter::fromStoredValue(*root);
    ASSERT_TRUE(effect && effect->filter());
    EXPECT_EQ(effect->filter()->number(QStringLiteral("inputRadius")), 2.5);
    // Anything else is no effect.
    EXPECT_FALSE(TDFilter::fromStoredValue(PropertyList(QStringLiteral("blur"))));
    EXPECT_FALSE(TDFilter::fromStoredValue(ArchivedTransform::value(AffineTransform())));
}

TEST(TDFilter, PositionalInputs)
{
    // The zoom blur, which has a centre, and the crop, which has a rectangle, report a positional
    // input; the Gaussian blur, with only a radius, does not.
    EXPECT_TRUE(TDFilter::filterWithName(QStringLiteral("CIZoomBlur"))->hasPositionalInput());
    EXPECT_TRUE(TDFilter::filterWithName(QStringLiteral("CICrop"))->hasPositionalInput());
    EXPECT_FALSE(TDFilter::filterWithName(QStringLiteral("CIGaussianBlur"))->hasPositionalInput());
}
