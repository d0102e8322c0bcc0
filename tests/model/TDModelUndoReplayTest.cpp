// Random sequences of edits, undos and redos end where replaying only the
// edits that remain in effect ends.

#include "ModelTestDoubles.h"

#include "model/TDFillStyle.h"
#include "model/TDGroup.h"
#include "model/TDLayer.h"
#include "model/TDStrokeStyle.h"
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <random>

using namespace scrivane;
using namespace scrivane::test;

namespace {

// One random edit: kind chooses the operation in Model::apply, target and extra choose graphics or
// parameters, value is 1 to 90, and id is the step number that names an added shape.
struct Edit {
    int kind;
    int target;
    int extra;
    float value;
    int id; // names what the edit adds
};

// Like the group tests' scene, but also counts the undo groups closed on the document's undo
// manager, so the test can tell whether an edit recorded a step.
struct Model {
    RecordingDocument document;
    RecordingCanvas canvas{&document};
    std::shared_ptr<TDLayer> layer = TDLayer::layerWithName(QStringLiteral("Layer 1"), &document);

    Model()
    {
        document.layers.push_back(layer);
        document.setCurrentLayer(layer.get());
        // Registered with this as the observer, so the destructor can remove it before the Model
        // is gone.
        NotificationCenter::defaultCenter().addObserver(this, UndoManager::didCloseUndoGroupNotification,
                                                        &document.undo(),
                                                        [this](const Notification &) { ++steps; });
    }
    ~Model() { NotificationCenter::defaultCenter().removeObserver(this); }
    // Steps recorded on the undo stack (an edit that changes nothing
    // records none).
    int steps = 0;

    // Wraps target onto the child list, for example target 5 with three graphics picks index 2;
    // null when the layer is empty.
    TDGraphicPtr pick(int target) const
    {
        const auto &graphics = layer->graphics();
        return graphics.empty() ? nullptr : graphics[size_t(target) % graphics.size()];
    }

    void apply(const Edit &e)
    {
        TDUndoManager &undo = document.undo();
        // Each edit sits in its own undo grouping, so one undo or redo takes back or replays
        // exactly one edit.
        undo.beginUndoGrouping();
        const TDGraphicPtr g = pick(e.target);
        // An empty layer forces an insert; the index target % (count + 1) runs from 0 to count,
        // for example target 6 with two graphics gives 0.
        if (!g || e.kind == 0) {
            auto shape = TestShape::inRect(Rect(e.value, e.value / 2, 10 + e.extra, 5 + e.extra));
            shape->setName(QStringLiteral("n%1").arg(e.id));
            layer->insertGraphic(shape, e.target % int(layer->graphics().size() + 1));
        } else {
            switch (e.kind) {
            case 1:
                layer->removeGraphic(g.get());
                break;
            case 2:
                g->compositing().setAlphaValue(e.value / 100);
                break;
            case 3:
                g->compositing().setHasShadow(!g->compositing().hasShadow());
                break;
            case 4:
                g->compositing().setShadowRadius(e.value / 10);
                break;
            case 5:
                g->startManipulation();
                g->transformWithTransformation(AffineTransform::makeTranslation(e.value, -e.value / 3));
                g->transformWithTransformation(AffineTransform::makeTranslation(e.value / 2, float(e.extra)));
                g->stopManipulation();
                break;
            case 6:
                g->startManipulation();
                g->transformWithTransformation(
                    AffineTransform::makeScale(1 + e.value / 50, 1 + e.extra / 7.0f));
                g->stopManipulation();
                break;
            case 7:
                g->compositing().setBlendMode(e.extra % 16);
                break;
            case 8:
                // extra - 2 ranges from -2 to 2; negative targets clamp to the front.
                layer->moveGraphic(g, e.extra - 2);
                break;
            case 9: {
                // h can be g itself, for example when the layer holds one graphic.
                const TDGraphicPtr h = pick(e.target + e.extra + 1);
                layer->removeGraphics({g, h});
                break;
            }
            case 10:
                g->setName(QStringLiteral("renamed %1").arg(e.extra));
                break;
            case 11:
                g->setVisible(!g->visible());
                break;
            case 12:
                g->fillStyle()->setStyle(TDFillColor);
                g->fillStyle()->setColor(Color::calibratedRGB(e.value / 100, float(e.extra % 3) / 2, 0.5f));
                break;
            case 13:
                g->strokeStyle()->setStrokeWidth(e.value / 10 + 0.5f);
                break;
            case 14:
                g->setFillTransformation(AffineTransform::makeScale(e.value, float(e.extra + 1)));
                break;
            default:
                g->compositing().setShadowAngle(e.value / 30);
                break;
            }
        }
        undo.endUndoGrouping();
    }
};

// The dictionary with every nested model object expanded into its own
// dictionary, so that two separately built models compare by content.
PropertyList expand(const PropertyList &value)
{
    switch (value.kind()) {
    case PropertyList::Kind::Array: {
        PropertyList::Array out;
        for (const auto &element : value.toArray())
            out.push_back(expand(element));
        return PropertyList(std::move(out));
    }
    case PropertyList::Kind::Dictionary: {
        PropertyList::Dictionary out;
        for (const auto &[key, element] : value.toDictionary())
            out.emplace(key, expand(element));
        return PropertyList(std::move(out));
    }
    // Graphics, fill styles and stroke styles are replaced by their own expanded dictionaries; any
    // other object is kept as it is.
    case PropertyList::Kind::Object:
        if (const auto graphic = value.objectAs<TDGraphic>())
            return expand(graphic->toYAML());
        if (const auto fill = value.objectAs<TDFillStyle>())
            return expand(fill->toYAML());
        if (const auto stroke = value.objectAs<TDStrokeStyle>())
            return expand(stroke->toYAML());
        return value;
    default:
        return value;
    }
}

} // namespace

TEST(TDModelUndoReplay, RandomEditsUndosAndRedosMatchTheReplay)
{
    // Twenty-four fixed seeds with 80 steps each keep the runs repeatable.
    for (unsigned seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        auto roll = [&random](int n) { return int(random() % unsigned(n)); };
        Model model;
        std::vector<Edit> history;
        size_t position = 0;
        for (int step = 0; step < 80; ++step) {
            // Rolls 0 and 1 undo, 2 and 3 redo, when possible; anything else makes a new edit.
            const int action = roll(10);
            if (action < 2 && position > 0) {
                model.document.undo().undo();
                --position;
            } else if (action < 4 && position < history.size()) {
                model.document.undo().redo();
                ++position;
            } else {
                const Edit edit{roll(16), roll(7), roll(5), float(roll(90) + 1), step};
                const int before = model.steps;
                model.apply(edit);
                // Only edits that closed an undo group enter history; cutting it to position first
                // drops the redo tail, as a new step on the undo stack does.
                if (model.steps != before) {
                    history.resize(position);
                    history.push_back(edit);
                    ++position;
                }
            }
            // The undo stack must agree with position after each step.
            ASSERT_EQ(model.document.undo().canUndo(), position > 0);
            ASSERT_EQ(model.document.undo().canRedo(), position < history.size());
        }
        // A fresh model replays only the edits still in effect, the first position entries.
        Model replay;
        for (size_t i = 0; i < position; ++i)
            replay.apply(history[i]);
        // Expanded so that the two separately built models compare by content.
        const PropertyList actual = expand(model.layer->toYAML());
        const PropertyList expected = expand(replay.layer->toYAML());
        ASSERT_EQ(actual, expected);
    }
}
