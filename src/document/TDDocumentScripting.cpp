/*
 * Gives scripts the page size and four lists of a document's graphics, and lets them change both.
 * elements rebuilds each list from the layers on every call, indices are checked against that
 * snapshot, and asOneStep wraps every change in one named undo step. A page size change copies the
 * current settings, alters the paper and margins, and hands them back through TDPageSetup.
 */
#include "document/TDDocumentScripting.h"

#include "document/TDDocument.h"
#include "document/TDPageSetup.h"
#include "model/TDBezierGraphic.h"
#include "model/TDBezierPath.h"
#include "model/TDLayer.h"
#include "model/TDOval.h"
#include "model/TDRectangle.h"
#include "model/TDUndoManager.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <cmath>

namespace scrivane {

namespace {
// The largest paper side, in points, that a script can set.
constexpr double LargestPaper = 100000;
} // namespace

std::optional<TDDocumentScripting::List> TDDocumentScripting::listNamed(const QString &name)
{
    // Names must match exactly, so "Graphics" gives no list.
    for (List list : {List::Graphics, List::Rectangles, List::Ovals, List::Paths})
        if (name == listName(list))
            return list;
    return std::nullopt;
}

QString TDDocumentScripting::listName(List list)
{
    switch (list) {
    case List::Graphics:
        return QStringLiteral("graphics");
    case List::Rectangles:
        return QStringLiteral("rectangles");
    case List::Ovals:
        return QStringLiteral("ovals");
    case List::Paths:
        return QStringLiteral("paths");
    }
    return QString();
}

bool TDDocumentScripting::belongs(List list, const TDGraphic &graphic)
{
    switch (list) {
    case List::Graphics:
        return true;
    case List::Rectangles:
        // Kinds are told apart by dynamic type, so a subclass of a kind also belongs to that
        // kind's list.
        return dynamic_cast<const TDRectangle *>(&graphic) != nullptr;
    case List::Ovals:
        return dynamic_cast<const TDOval *>(&graphic) != nullptr;
    case List::Paths:
        return dynamic_cast<const TDBezierGraphic *>(&graphic) != nullptr;
    }
    return false;
}

TDGraphicPtr TDDocumentScripting::makeGraphic(List list, const Rect &bounds)
{
    // The shape's box is the fill's too: an image or a gradient spans the
    // graphic, as in a shape drawn with a tool.
    const AffineTransform box = TDGraphic::transformForBounds(bounds);
    TDGraphicPtr graphic;
    switch (list) {
    case List::Ovals: {
        auto oval = std::make_shared<TDOval>();
        oval->setInitialTransformation(box);
        graphic = oval;
        break;
    }
    case List::Paths: {
        // A path gets no initial transformation: its outline is the rectangle of the bounds
        // itself, while the fill still takes the box below.
        auto path = std::make_shared<TDBezierGraphic>();
        auto outline = std::make_shared<TDBezierPath>();
        outline->appendRect(bounds);
        path->setBezierPath(outline);
        graphic = path;
        break;
    }
    case List::Graphics:
    // "graphics" has no kind of its own, so it makes a rectangle.
    case List::Rectangles: {
        auto rectangle = std::make_shared<TDRectangle>();
        rectangle->setInitialTransformation(box);
        graphic = rectangle;
        break;
    }
    }
    graphic->setFillTransformation(box);
    // The path is recalculated last, after every transformation is in place.
    graphic->recalculatePath();
    return graphic;
}

// --- Page ------------------------------------------------------------------------------------

double TDDocumentScripting::pageWidth() const
{
    return m_document.page().pageBounds().width();
}

double TDDocumentScripting::pageHeight() const
{
    return m_document.page().pageBounds().height();
}

bool TDDocumentScripting::setPageWidth(double width, QString *error)
{
    // NaN and infinities are refused here because std::clamp would pass a NaN through unchanged.
    if (!std::isfinite(width)) {
        if (error)
            *error = QStringLiteral("The page width must be a number.");
        return false;
    }
    // The settings are copied, changed and handed back whole, so everything else in them stays as
    // it was.
    TDDocument::PageSettings settings = TDPageSetup(m_document).pageSettings();
    TDPrintInfo &info = settings.printInfo;
    // With the left and right margins at zero, the page width equals the paper width, so pageWidth
    // then returns the clamped value. Example: 0.5 becomes 1 and 1e9 becomes 100000.
    info.setMargins(0, 0, info.topMargin(), info.bottomMargin());
    info.setPaperSize(Size(float(std::clamp(width, 1.0, LargestPaper)), info.paperSize().height));
    asOneStep(QStringLiteral("Set Page Size"), [&] { TDPageSetup(m_document).changePageSettings(settings); });
    return true;
}

// The height is the one between the top and bottom margins, so those are
// the margins that go.
bool TDDocumentScripting::setPageHeight(double height, QString *error)
{
    if (!std::isfinite(height)) {
        if (error)
            *error = QStringLiteral("The page height must be a number.");
        return false;
    }
    TDDocument::PageSettings settings = TDPageSetup(m_document).pageSettings();
    TDPrintInfo &info = settings.printInfo;
    info.setMargins(info.leftMargin(), info.rightMargin(), 0, 0);
    info.setPaperSize(Size(info.paperSize().width, float(std::clamp(height, 1.0, LargestPaper))));
    asOneStep(QStringLiteral("Set Page Size"), [&] { TDPageSetup(m_document).changePageSettings(settings); });
    return true;
}

// --- Element lists -------------------------------------------------------------------------------

TDGraphicArray TDDocumentScripting::elements(List list) const
{
    TDGraphicArray result;
    // Null entries in a layer are skipped, so indices count only real graphics.
    for (const auto &layer : m_document.layers())
        for (const auto &graphic : layer->graphics())
            if (graphic && belongs(list, *graphic))
                result.push_back(graphic);
    return result;
}

bool TDDocumentScripting::checkIndex(const TDGraphicArray &elements, List list, int index, bool end,
                                     QString *error) const
{
    const int size = int(elements.size());
    // `end` allows the one-past-the-end index that insert needs. Example: with 3 elements, insert
    // accepts 0 to 3, while remove and replace accept 0 to 2.
    if (index >= 0 && (index < size || (end && index == size)))
        return true;
    if (error)
        *error = QStringLiteral("There is no place %1 among the %2 %3 (the first is 0).")
                     .arg(index)
                     .arg(size)
                     .arg(listName(list));
    return false;
}

bool TDDocumentScripting::checkNewGraphic(List list, const TDGraphicPtr &graphic, QString *error) const
{
    // The first problem found is the one reported: a missing graphic, then one already placed,
    // then one of the wrong kind.
    const char *problem = nullptr;
    if (!graphic)
        problem = "There is no graphic to place.";
    else if (graphic->layer() || graphic->document())
        problem = "The graphic is in a drawing already.";
    else if (!belongs(list, *graphic))
        problem = "The graphic is not of the list's kind.";
    if (problem && error)
        *error = QString::fromLatin1(problem);
    return !problem;
}

template <typename Change> void TDDocumentScripting::asOneStep(const QString &action, Change &&change)
{
    // Without an undo manager the change still runs, only with no undo step.
    TDUndoManager *undo = m_document.undoManager();
    if (undo)
        undo->beginUndoGrouping();
    change();
    if (undo) {
        // The name is set before the group closes so that it labels this step; it is looked up in
        // the "UndoStrings" table.
        undo->setActionName(StringTable::lookup(QStringLiteral("UndoStrings"), action));
        undo->endUndoGrouping();
    }
}

bool TDDocumentScripting::insert(List list, const TDGraphicPtr &graphic, int index, QString *error)
{
    // The list is taken before the change, so the index refers to the list as the script saw it.
    const TDGraphicArray current = elements(list);
    // The graphic is checked before the index, so an unsuitable graphic is reported even when the
    // index is also wrong.
    if (!checkNewGraphic(list, graphic, error) || !checkIndex(current, list, index, true, error))
        return false;
    asOneStep(QStringLiteral("Add"), [&] {
        if (index > 0) {
            // Directly above the element before the index, so that the new
            // graphic takes that index in the list.  (Beneath that element
            // it would land one place early, before the element the script
            // named.)
            const TDGraphic *before = current[size_t(index) - 1].get();
            if (const auto parent = before->layer())
                parent->insertGraphic(graphic, parent->indexOfGraphic(before) + 1);
        } else if (!m_document.layers().empty()) {
            m_document.layers().front()->insertGraphic(graphic, 0);
        }
    });
    // Success is judged by whether the graphic is now in a layer. This covers the cases where
    // nothing was inserted, and no message is set for them.
    return graphic->layer() != nullptr;
}

bool TDDocumentScripting::remove(List list, int index, QString *error)
{
    const TDGraphicArray current = elements(list);
    if (!checkIndex(current, list, index, false, error))
        return false;
    asOneStep(QStringLiteral("Delete"), [&] { m_document.removeGraphic(current[size_t(index)].get()); });
    return true;
}

bool TDDocumentScripting::replace(List list, int index, const TDGraphicPtr &graphic, QString *error)
{
    const TDGraphicArray current = elements(list);
    // Here the index is checked first, the reverse of insert, so an index error is reported before
    // a graphic error.
    if (!checkIndex(current, list, index, false, error) || !checkNewGraphic(list, graphic, error))
        return false;
    asOneStep(QStringLiteral("Replace"),
              [&] { m_document.replaceGraphic(current[size_t(index)].get(), graphic); });
    // As in insert, this is false with no message when the replacement is in no layer.
    return graphic->layer() != nullptr;
}

} // namespace scrivane
