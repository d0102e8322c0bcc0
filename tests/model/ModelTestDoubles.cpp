/*
 * Test doubles that record what the model asks of a document and a canvas, plus helpers that
 * render drawings to images and compare their pixels. A RecordingDocument and a RecordingCanvas
 * point at each other: the canvas registers itself with the document when built and unregisters
 * when destroyed, and the document passes graphic repaints on to whichever canvas is attached.
 * Knob tracking only stores the completion; the test later ends it with finishTracking. The image
 * helpers draw into a transparent image and compare painted pixels with one pixel of tolerance.
 */
#include "ModelTestDoubles.h"

#include "model/TDGroup.h"
#include "model/TDHandleImages.h"
#include "platform/GraphicsContext.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <algorithm>

namespace scrivane::test {

RecordingDocument::~RecordingDocument()
{
    // Graphics held elsewhere (by the test) must not reach a dead document.
    for (const auto &layer : layers)
        layer->setDocument(nullptr);
}

TDGraphicViewInterface *RecordingDocument::graphicView() const
{
    return m_canvas;
}

void RecordingDocument::invalidateGraphic(TDGraphic *graphic)
{
    // The graphic is recorded here first and then, if a canvas is attached, also in the canvas's
    // own list.
    invalidatedGraphics.push_back(graphic);
    if (m_canvas)
        m_canvas->invalidateGraphic(graphic);
}

bool RecordingDocument::removeFromGraphics(TDGraphic *graphic)
{
    // Only the first layer entry holding this graphic is erased, so duplicates remain. If the
    // graphic is absent, the call returns false and nothing changes.
    const auto it = std::find_if(layers.begin(), layers.end(),
                                 [graphic](const TDGraphicPtr &g) { return g.get() == graphic; });
    if (it == layers.end())
        return false;
    layers.erase(it);
    return true;
}

RecordingCanvas::RecordingCanvas(RecordingDocument *document) : m_document(document)
{
    // A null document is allowed; the canvas then reports no document, and selection changes
    // invalidate nothing.
    if (document)
        document->setCanvas(this);
}

RecordingCanvas::~RecordingCanvas()
{
    // Clearing the document's pointer keeps invalidateGraphic from reaching a destroyed canvas.
    if (m_document)
        m_document->setCanvas(nullptr);
}

bool RecordingCanvas::graphicIsSelected(const TDGraphic *graphic) const
{
    return std::any_of(selection.begin(), selection.end(),
                       [graphic](const auto &g) { return g.get() == graphic; });
}

bool RecordingCanvas::graphicIsEditing(const TDGraphic *graphic) const
{
    // In Edit mode every selected graphic counts as editing. The graphic set with
    // setEditingGraphic counts in any mode.
    return (mode == Tool::Edit && graphicIsSelected(graphic)) || graphic == editing;
}

void RecordingCanvas::deselectGraphic(TDGraphic *graphic)
{
    const auto it = std::find_if(selection.begin(), selection.end(),
                                 [graphic](const auto &g) { return g.get() == graphic; });
    if (it == selection.end())
        return;
    selection.erase(it);
    // Only graphics that were actually selected are recorded, and only the first matching entry is
    // removed.
    deselected.push_back(graphic);
}

void RecordingCanvas::trackKnob(Knob knob, const TDGraphicArray &graphics, const TDEvent &,
                                TrackingCompletion completion)
{
    trackedKnob = knob;
    trackedGraphics = graphics;
    pendingCompletion = std::move(completion);
}

void RecordingCanvas::finishTracking(bool completed, bool pointerDidMove)
{
    // The completion is taken out and cleared before it runs. This lets a completion start new
    // tracking without losing it, and a second call runs nothing.
    auto completion = std::move(pendingCompletion);
    pendingCompletion = nullptr;
    if (completion)
        completion({completed, pointerDidMove});
}

bool RecordingCanvas::isEventEscape(const TDEvent &event) const
{
    const bool key = event.type == TDEvent::Type::KeyDown || event.type == TDEvent::Type::KeyUp;
    // Escape (character 27) or Command-period counts, on key down or key up alike.
    return key && (event.characters == QString(QChar(27)) ||
                   (event.characters == QStringLiteral(".") && (event.modifierFlags & TDEvent::Command)));
}

bool RecordingCanvas::pointInHandleAtPoint(Point point, Point handle, HandleType type) const
{
    return TDHandleImages::pointInHandleAtPoint(point, handle, type, zoomFactor);
}

bool RecordingCanvas::rectOverHandleAtPoint(const Rect &rect, Point handle, HandleType type) const
{
    return TDHandleImages::rectOverHandleAtPoint(rect, handle, type, zoomFactor);
}

TestShape::TestShape() : TestShape(PathBase::withRect(Rect(0, 0, 1, 1))) {}

TestShape::TestShape(const PathBase &path) : m_path(std::make_shared<TDBezierPath>(path)) {}

std::shared_ptr<TestShape> TestShape::withPath(const PathBase &path)
{
    auto shape = std::make_shared<TestShape>(path);
    shape->recalculatePath();
    return shape;
}

std::shared_ptr<TestShape> TestShape::inRect(const Rect &rect)
{
    auto shape = std::make_shared<TestShape>();
    shape->setInitialTransformation(transformForBounds(rect));
    shape->recalculatePath();
    return shape;
}

std::shared_ptr<Archivable> TestShape::decode(KeyedUnarchiver &unarchiver)
{
    auto shape = std::make_shared<TestShape>();
    shape->initWithDictionary(unarchiver.decodeObject());
    return shape;
}

void TestShape::registerArchiveClass()
{
    KeyedUnarchiver::registerClass(QStringLiteral("TDTestShape"), &TestShape::decode);
}

QImage renderImage(int width, int height, const std::function<void(GraphicsContext &)> &draw)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The context is flushed and destroyed in this inner scope before the image is returned.
        auto context = GraphicsContext::forImage(image, true);
        draw(*context);
        context->flush();
    }
    return image;
}

namespace {

bool paintedNear(const QImage &image, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = x + dx, py = y + dy;
            // Neighbours outside the image are skipped. Any alpha above zero counts as painted,
            // which is looser than the 128 used for solid pixels.
            if (px >= 0 && py >= 0 && px < image.width() && py < image.height() && image.pixelColor(px, py).alpha() > 0)
                return true;
        }
    return false;
}

} // namespace

// The loop covers a's size and checks both directions at each pixel. For example, a solid pixel of
// a at (5, 5) with b painted at (6, 6) adds nothing; with b painted only at (7, 7) it adds one.
int pixelsApart(const QImage &a, const QImage &b)
{
    int apart = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixelColor(x, y).alpha() > 128 && !paintedNear(b, x, y))
                ++apart;
            if (b.pixelColor(x, y).alpha() > 128 && !paintedNear(a, x, y))
                ++apart;
        }
    return apart;
}

int solidPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y).alpha() > 128 ? 1 : 0;
    return n;
}

Pixel pixelAt(const QImage &image, int x, int y)
{
    // QImage::pixelColor gives an unpremultiplied colour, so the components are straight even in a
    // premultiplied image.
    const QColor c = image.pixelColor(x, y);
    return Pixel{c.red(), c.green(), c.blue(), c.alpha()};
}

} // namespace scrivane::test
