/*
 * Helpers for command tests: snapshots of a document's graphic tree that can be compared and
 * explained, builders for filled path, circle and oval graphics, and CommandTest::prepare, which
 * sets up a selection without leaving undo history. A snapshot records each graphic's address and
 * its YAML form in depth-first order. Comparing two snapshots therefore catches both a replaced
 * object and a changed property. differenceOf turns an unequal pair into a message naming the
 * first mismatch.
 */
#include "CommandTestSupport.h"

#include "model/TDFillStyle.h"
#include "model/TDStrokeStyle.h"

namespace scrivane::canvastest {

namespace {

// Pre-order walk: a group is recorded before its members, and the members are walked recursively,
// so nested graphics sit in the flat lists at their depth-first position.
void collect(const TDGraphicArray &graphics, TreeSnapshot &snapshot)
{
    for (const TDGraphicPtr &graphic : graphics) {
        snapshot.graphics.push_back(graphic.get());
        snapshot.stored.push_back(graphic->toYAML());
        if (const auto group = std::dynamic_pointer_cast<TDGroup>(graphic))
            collect(group->graphics(), snapshot);
    }
}

} // namespace

TreeSnapshot snapshotOf(const TDDocument &document)
{
    TreeSnapshot snapshot;
    collect(document.graphics(), snapshot);
    return snapshot;
}

// Returns an empty string when the snapshots match. Otherwise the message names the first
// difference found: differing counts first, then by index a different object, then the first key
// of a's stored dictionary that b lacks or holds with another value. Keys present only in b are
// not named, so that case falls to the plain "differs" message.
std::string differenceOf(const TreeSnapshot &a, const TreeSnapshot &b)
{
    if (a.graphics.size() != b.graphics.size())
        return "the trees hold " + std::to_string(a.graphics.size()) + " and " + std::to_string(b.graphics.size())
            + " graphics";
    for (std::size_t i = 0; i < a.graphics.size(); ++i) {
        if (a.graphics[i] != b.graphics[i])
            return "graphic " + std::to_string(i) + " is another object";
        // Equal stored forms need no key-by-key search.
        if (a.stored[i] == b.stored[i])
            continue;
        const auto &da = a.stored[i].toDictionary(), &db = b.stored[i].toDictionary();
        for (const auto &[key, value] : da) {
            const auto other = db.find(key);
            if (other == db.end() || !(other->second == value))
                return "graphic " + std::to_string(i) + " differs in \"" + key.toStdString() + "\"";
        }
        return "graphic " + std::to_string(i) + " differs";
    }
    return {};
}

// The first point starts the path and each later one adds a straight line, so three points give a
// move and two lines; closed adds a closing element. A colour fill is set and the path
// recalculated before the graphic is returned.
std::shared_ptr<TDBezierGraphic> pathGraphic(std::initializer_list<Point> points, bool closed)
{
    PathBase path;
    bool first = true;
    for (const Point &p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    if (closed)
        path.close();
    auto graphic = TDBezierGraphic::graphicWithBezierPath(path);
    graphic->fillStyle()->setStyle(TDFillColor);
    graphic->recalculatePath();
    return graphic;
}

// The oval fits a square of side 2 * radius centred on centre; for example, centre (50, 50) and
// radius 10 give the square (40, 40, 20, 20).
std::shared_ptr<TDBezierGraphic> circleGraphic(Point centre, float radius)
{
    auto graphic = TDBezierGraphic::graphicWithBezierPath(
        PathBase::withOvalInRect(Rect(centre.x - radius, centre.y - radius, 2 * radius, 2 * radius)));
    graphic->fillStyle()->setStyle(TDFillColor);
    graphic->recalculatePath();
    return graphic;
}

// Unlike the path builders, the oval is placed through its transformation, which maps it onto
// rect.
std::shared_ptr<TDOval> ovalGraphic(const Rect &rect)
{
    auto graphic = std::make_shared<TDOval>();
    graphic->setTransformation(TDGraphic::transformForBounds(rect));
    graphic->fillStyle()->setStyle(TDFillColor);
    graphic->recalculatePath();
    return graphic;
}

// Graphics are selected in list order, so the first listed is the first selected. Undo history is
// emptied last, so a test's first undoable step is the command under test.
void CommandTest::prepare(const TDGraphicArray &graphics)
{
    view->clearSelection();
    for (const TDGraphicPtr &graphic : graphics)
        addQuietly(graphic);
    for (const TDGraphicPtr &graphic : graphics)
        view->selectionController().selectGraphic(graphic);
    endEvent();
    document->undoManager()->removeAllActions();
}

} // namespace scrivane::canvastest
