/*
 * Checks a gradient of colour stops: how colorAtPosition mixes them, how stops are indexed, sorted
 * and cached, the shading function and the PDF decision, and how the stop list survives dictionary
 * and keyed-archive round trips and a stop budget. The indices taken by setPosition, setColor,
 * markerPosition and markerColor follow the order in which stops were added. sortedMarkers and the
 * cache follow position instead. A stop at a negative position counts as a marker but not as a
 * colour, and copy dropped both a stop at -1 and one at 1.5.
 */
#include "model/TDGradient.h"

#include "platform/ArchivedColor.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace scrivane;

namespace {

void expectComponents(const TDGradient::Components &c, float r, float g, float b, float a)
{
    // Each channel is compared within 1e-5, because mixing is done in float.
    EXPECT_NEAR(c[0], r, 1e-5f);
    EXPECT_NEAR(c[1], g, 1e-5f);
    EXPECT_NEAR(c[2], b, 1e-5f);
    EXPECT_NEAR(c[3], a, 1e-5f);
}

std::shared_ptr<TDGradient> redToBlue()
{
    // Red at 0.2 and blue at 0.8: positions below 0.2 give red, positions above 0.8 give blue, and
    // those between mix the two.
    auto gradient = std::make_shared<TDGradient>();
    gradient->addColor(Color::red(), 0.2f);
    gradient->addColor(Color::blue(), 0.8f);
    return gradient;
}

} // namespace

TEST(TDGradient, EmptyGradientIsOpaqueMidGrey)
{
    TDGradient gradient;
    // With no stops, every position, including ones outside 0 to 1 and NaN, gives opaque grey 0.5.
    for (float t : {-1.0f, 0.0f, 0.5f, 2.0f, NAN})
        expectComponents(gradient.colorAtPosition(t), 0.5f, 0.5f, 0.5f, 1);
}

TEST(TDGradient, EvaluatesBeforeBetweenAndAfterTheStops)
{
    const auto gradient = redToBlue();
    expectComponents(gradient->colorAtPosition(0.1f), 1, 0, 0, 1);
    expectComponents(gradient->colorAtPosition(0.9f), 0, 0, 1, 1);
    // 0.5 lies (0.5-0.2)/(0.8-0.2) = 0.5 of the way from red to blue, so the result is (0.5, 0,
    // 0.5, 1).
    expectComponents(gradient->colorAtPosition(0.5f), 0.5f, 0, 0.5f, 1);
    // Straight alpha: a transparent stop does not darken the mix.
    TDGradient fading;
    fading.addColor(Color::calibratedRGB(1, 1, 1, 1), 0);
    fading.addColor(Color::calibratedRGB(1, 1, 1, 0), 1);
    // A quarter of the way from alpha 1 to alpha 0 gives alpha 0.75, while the colour stays white
    // instead of being pulled toward black.
    expectComponents(fading.colorAtPosition(0.25f), 1, 1, 1, 0.75f);
    // Colours of other spaces are mixed in calibrated RGB.
    TDGradient grey;
    grey.addColor(Color::calibratedWhite(0), 0);
    grey.addColor(Color::calibratedWhite(1), 1);
    // White 0 and white 1 are mixed as RGB, giving grey 0.5 in each of the three channels.
    expectComponents(grey.colorAtPosition(0.5f), 0.5f, 0.5f, 0.5f, 1);
}

TEST(TDGradient, TwoStopsAtOnePlaceMakeAHardEdge)
{
    TDGradient gradient;
    gradient.addColor(Color::red(), 0);
    gradient.addColor(Color::red(), 0.5f);
    gradient.addColor(Color::blue(), 0.5f);
    gradient.addColor(Color::blue(), 1);
    // Just below the shared position the earlier stop's red holds; at exactly 0.5 the later stop's
    // blue takes over.
    expectComponents(gradient.colorAtPosition(0.4999f), 1, 0, 0, 1);
    expectComponents(gradient.colorAtPosition(0.5f), 0, 0, 1, 1);
}

TEST(TDGradient, StopOffTheGradientCountsInTheListButNotInTheColours)
{
    const auto gradient = redToBlue();
    // The returned index is the count before the add, 2, even though 0.5 sorts between red and
    // blue.
    const int index = gradient->addColor(Color::green(), 0.5f);
    EXPECT_EQ(index, 2); // the previous count, though it sorts between
    EXPECT_EQ(gradient->setPosition(-1, index), index);
    // Green moved to -1 still counts as a marker but not as a colour, so there are 3 markers and 2
    // colours.
    EXPECT_EQ(gradient->numberOfmarkers(), 3);
    EXPECT_EQ(gradient->numberOfColors(), 2);
    EXPECT_FLOAT_EQ(gradient->markerPosition(2), -1);
    // The stop at -1 has no effect on the mixed colour: 0.5 is still half red, half blue.
    expectComponents(gradient->colorAtPosition(0.5f), 0.5f, 0, 0.5f, 1);
    // sortedMarkers puts the stop at -1 first.
    EXPECT_EQ(gradient->sortedMarkers().front()->color(), Color::green());
    const auto copy = gradient->copy();
    // The copy leaves out the stop at -1.
    EXPECT_EQ(copy->numberOfmarkers(), 2);
    // Positions above 1 stay in the cache; copy drops them.
    gradient->setPosition(1.5f, 1);
    EXPECT_EQ(gradient->numberOfColors(), 2);
    EXPECT_EQ(gradient->copy()->numberOfmarkers(), 1);
}

TEST(TDGradient, IndexOperationsOutOfRangeChangeNothing)
{
    const auto gradient = redToBlue();
    // An index past the end is returned as it was given and changes nothing, as does a negative
    // index in setColor.
    EXPECT_EQ(gradient->setPosition(0.5f, 7), 7);
    gradient->setColor(Color::green(), -1);
    // Reading a missing index gives position 0 and black, and red at index 0 is untouched.
    EXPECT_FLOAT_EQ(gradient->markerPosition(9), 0);
    EXPECT_EQ(gradient->markerColor(9), Color::black());
    EXPECT_EQ(gradient->markerColor(0), Color::red());
    // A position that is no number takes the stop off the gradient rather
    // than breaking the sort.
    gradient->setPosition(NAN, 0);
    EXPECT_FLOAT_EQ(gradient->markerPosition(0), -1);
    EXPECT_EQ(gradient->numberOfColors(), 1);
}

TEST(TDGradient, ColourChangeReachesAnEarlierFunction)
{
    const auto gradient = redToBlue();
    const ShadingFunction function = gradient->function();
    // Opaque stops draw at alpha 0.995 and components are lowered alike.
    const auto before = function(0.0f);
    EXPECT_NEAR(before[0], 0.995f, 1e-6f);
    EXPECT_NEAR(before[1], 0.0f, 1e-6f);
    EXPECT_NEAR(before[3], 0.995f, 1e-6f);
    // Changing a stop's colour changes what a function obtained earlier returns, so the function
    // reads the gradient's current stops.
    gradient->setColor(Color::green(), 0);
    const auto after = function(0.0f);
    EXPECT_NEAR(after[0], 0.0f, 1e-6f);
    EXPECT_NEAR(after[1], 0.995f, 1e-6f);
    const std::vector<float> expected{0.2f, 0.8f};
    // The breakpoints are the stop positions in order, 0.2 and 0.8.
    EXPECT_EQ(gradient->breakpoints(), expected);
}

TEST(TDGradient, FunctionOutlivesItsGradient)
{
    ShadingFunction function;
    {
        auto gradient = redToBlue();
        function = gradient->function();
    }
    // The function still gives blue at 1 after the gradient's last owner here has gone out of
    // scope.
    EXPECT_NEAR(function(1.0f)[2], 0.995f, 1e-6f);
}

TEST(TDGradient, PdfDecision)
{
    struct Case {
        std::vector<std::pair<float, float>> stops; // position, alpha
        bool rasterise;
    };
    // Two opaque stops at 0 and 1 are drawn natively. The same pair added in the other order is
    // rasterised, so the decision looks at stops in the order they were added. A third stop, a
    // translucent stop, a first stop at 0.02 or a last at 0.98 also force rasterising. Stops at
    // 0.005 and 0.995 still count as the ends.
    const Case cases[] = {
        {{{0, 1}, {1, 1}}, false},
        {{{1, 1}, {0, 1}}, true},
        {{{0, 1}, {1, 1}, {0.5f, 1}}, true},
        {{{0, 1}, {1, 0.5f}}, true},
        {{{0.005f, 1}, {0.995f, 1}}, false},
        {{{0.02f, 1}, {1, 1}}, true},
        {{{0, 1}, {0.98f, 1}}, true},
        // Fewer than two stops: one colour, drawn natively unless transparent.
        {{}, false},
        {{{0.5f, 1}}, false},
        {{{0.5f, 0.5f}}, true},
    };
    for (const Case &c : cases) {
        TDGradient gradient;
        for (auto [position, alpha] : c.stops)
            gradient.addColor(Color::calibratedRGB(1, 0, 0, alpha), position);
        EXPECT_EQ(gradient.needsRasterizingForPDF(), c.rasterise) << c.stops.size() << " stops";
    }
}

TEST(TDGradient, DictionaryKeepsStopsInSortedOrder)
{
    TDGradient gradient;
    gradient.addColor(Color::calibratedRGB(0, 0, 1, 0.5f), 0.9f);
    // The CMYK stop is added second but sits first by position.
    gradient.addColor(Color::deviceCMYK(0, 1, 0, 0), 0.1f);
    const PropertyList dictionary = gradient.toYAML();
    ASSERT_EQ(dictionary.value("Markers").size(), 2u);
    // The dictionary's Markers array is in position order, so its first entry is the stop at 0.1.
    const auto first = dictionary.value("Markers").at(0).objectAs<TDGradientMarker>();
    ASSERT_TRUE(first);
    EXPECT_FLOAT_EQ(first->markerPosition(), 0.1f);

    const auto read = TDGradient::objectWithYAML(dictionary);
    // After reading, index 0 is the stop at 0.1, because the stops are added back in the stored
    // order.
    ASSERT_EQ(read->numberOfmarkers(), 2);
    EXPECT_FLOAT_EQ(read->markerPosition(0), 0.1f);
    EXPECT_EQ(read->markerColor(0), Color::deviceCMYK(0, 1, 0, 0));
    EXPECT_EQ(read->markerColor(1), Color::calibratedRGB(0, 0, 1, 0.5f));
    EXPECT_EQ(read->toYAML(), dictionary);
}

TEST(TDGradient, DictionaryFormsFromOutside)
{
    // Stops as plain dictionaries; a stop missing its colour keeps black; a
    // stop of the wrong kind and a position of the wrong kind are skipped.
    PropertyList red{PropertyList::Dictionary()};
    red.insert("Color", ArchivedColor::value(Color::red()));
    red.insert("Position", 0.25);
    PropertyList noColor{PropertyList::Dictionary()};
    noColor.insert("Position", 0.75);
    PropertyList badPosition{PropertyList::Dictionary()};
    badPosition.insert("Color", ArchivedColor::value(Color::blue()));
    badPosition.insert("Position", "far");
    PropertyList markers{PropertyList::Array()};
    markers.append(red);
    markers.append(noColor);
    markers.append(PropertyList(42));
    markers.append(badPosition);
    PropertyList dictionary{PropertyList::Dictionary()};
    dictionary.insert("Markers", markers);

    const auto gradient = TDGradient::objectWithYAML(dictionary);
    // The integer entry is skipped, leaving three markers. The stop without a colour gets black,
    // and the stop whose position is a string gets position 0.
    ASSERT_EQ(gradient->numberOfmarkers(), 3);
    EXPECT_EQ(gradient->markerColor(0), Color::red());
    EXPECT_EQ(gradient->markerColor(1), Color::black());
    EXPECT_FLOAT_EQ(gradient->markerPosition(2), 0);

    PropertyList wrongKind{PropertyList::Dictionary()};
    wrongKind.insert("Markers", "none");
    // Markers of the wrong kind, or an empty root, give a gradient with no stops.
    EXPECT_EQ(TDGradient::objectWithYAML(wrongKind)->numberOfmarkers(), 0);
    EXPECT_EQ(TDGradient::objectWithYAML(PropertyList())->numberOfmarkers(), 0);
}

TEST(TDGradient, KeyedArchiveRoundTrip)
{
    // Registers the gradient's class so that its keyed archive can be decoded.
    TDGradient::registerArchiveClass();
    const auto gradient = redToBlue();
    gradient->addColor(Color::calibratedWhite(0.5f, 0.25f), 0.5f);
    const auto data = KeyedArchiver::archivedData(PropertyList(gradient));
    ASSERT_TRUE(data);
    const auto root = KeyedUnarchiver::unarchive(*data);
    ASSERT_TRUE(root);
    const auto read = root->objectAs<TDGradient>();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->toYAML(), gradient->toYAML());
    EXPECT_EQ(read->numberOfColors(), 3);
    // The translucent grey added at 0.5 comes back with its alpha 0.25, not blended with its
    // neighbours.
    expectComponents(read->colorAtPosition(0.5f), 0.5f, 0.5f, 0.5f, 0.25f);
}

// Stops added one at a time land where sorting the whole list would put
// them, the cache with them, up to the budget; past it nothing is added.
TEST(TDGradient, ManyStopsAreKeptInOrderUpToTheBudget)
{
    TDGradient gradient;
    // Positions in a scrambled order, some repeated, some off the gradient.
    for (int i = 0; i < TDGradient::MaximumStops; ++i) {
        // For example, i = 0 gives 0/999 - 2 = -2, which is off the gradient, while i = 1 gives
        // 919/999, about 0.92. Every 97th stop is moved 2 lower.
        const float position = float((i * 7919) % 1000) / 999.0f - (i % 97 == 0 ? 2.0f : 0.0f);
        const float grey = float(i % 256) / 255.0f;
        // Each add returns i, the count before that add.
        ASSERT_EQ(gradient.addColor(Color::calibratedRGB(grey, grey, grey, 1), position), i);
    }
    // Once the budget is full, an add returns -1 and the marker count stays at MaximumStops.
    EXPECT_EQ(gradient.addColor(Color::red(), 0.5f), -1);
    EXPECT_EQ(gradient.numberOfmarkers(), TDGradient::MaximumStops);

    // The incrementally kept order and cache must match those of the clone stop for stop, and
    // sampling at the positions below must agree.
    const auto rebuilt = gradient.clone();
    ASSERT_EQ(rebuilt->numberOfColors(), gradient.numberOfColors());
    for (int i = 0; i < gradient.numberOfColors(); ++i) {
        EXPECT_EQ(gradient.cachedMarkers()[size_t(i)].position, rebuilt->cachedMarkers()[size_t(i)].position);
        EXPECT_EQ(gradient.cachedMarkers()[size_t(i)].color, rebuilt->cachedMarkers()[size_t(i)].color);
    }
    for (size_t i = 0; i < gradient.sortedMarkers().size(); ++i)
        EXPECT_TRUE(gradient.sortedMarkers()[i]->isEqualTo(*rebuilt->sortedMarkers()[i]));
    for (float t : {0.0f, 0.25f, 0.5005f, 0.9999f, 1.0f})
        EXPECT_EQ(gradient.colorAtPosition(t), rebuilt->colorAtPosition(t)) << t;

    // Stops read from a stranger's package beyond the budget are left out.
    std::vector<std::shared_ptr<TDGradientMarker>> many;
    for (int i = 0; i < 50'000; ++i)
        many.push_back(std::make_shared<TDGradientMarker>(Color::blue(), float(i) / 50'000.0f));
    TDGradient read;
    // setMarkers keeps MaximumStops of the 50,000 markers given, with the first one given kept as
    // the very same object.
    read.setMarkers(many);
    EXPECT_EQ(read.numberOfmarkers(), TDGradient::MaximumStops);
    EXPECT_EQ(read.markers().front(), many.front());
}
