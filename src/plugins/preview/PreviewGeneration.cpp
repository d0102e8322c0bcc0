/*
 * Produces previews and thumbnails of drawing packages through a request's callback table. Effect
 * filters are first registered once per process. A document is then loaded with a shared
 * WorkBudget, and its stored paths are charged before anything is drawn. drawInto gets a cairo
 * context from the request, applies a y-flip, and charges the raster rows the paths would sweep at
 * the device scale. Only then does it draw every visible graphic over white paper, flushing the
 * context when the drawing completed and reporting a failure otherwise. Preview and thumbnail
 * differ only in the area drawn, paper bounds or drawing bounds, and in the bitmap flag.
 */
#include "PreviewGeneration.h"

#include "document/TDDocument.h"
#include "document/TDGraphicsRendering.h"
#include "document/TDPackageWrapper.h"
#include "model/TDBezierPath.h"
#include "model/TDGraphic.h"
#include "model/TDGroup.h"
#include "platform/GraphicsContext.h"
#include "platform/WorkBudget.h"
#include "platform/effects/EffectRegistry.h"
#include "plugins/effects/MirrorFilter.h"
#include "plugins/effects/ShadowFilter.h"

#include <QFileInfo>
#include <QUrl>

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace scrivane {

namespace {
void reportFailure(PreviewRequest *request, const QString &message)
{
    // Reporting is optional for the host. Callers pass a request whose functions table is already
    // in use, so it is not checked here.
    if (request->functions->reportFailure)
        request->functions->reportFailure(request, message.toUtf8().constData());
}

QString overBudget(const WorkBudget &budget)
{
    // Wraps the budget's own reason for refusing into one sentence.
    return QStringLiteral("The drawing is not drawn: %1.").arg(budget.failure());
}

// Every graphic that draws a path of its own: the visible graphics and,
// inside groups, their children.
template <class Visit>
bool forEachDrawnGraphic(const TDGraphicArray &graphics, const Visit &visit)
{
    // Groups are not visited themselves: the walk recurses into their children, and the first
    // visit answering false ends the whole walk with false.
    for (const TDGraphicPtr &graphic : graphics) {
        if (const auto group = std::dynamic_pointer_cast<TDGroup>(graphic)) {
            if (!forEachDrawnGraphic(group->graphics(), visit))
                return false;
        } else if (!visit(*graphic)) {
            return false;
        }
    }
    return true;
}

// Draws the document into a context of `area`'s size that the request
// hands out: `flip` maps the document's y-down points into the context's
// y-up ones.
void drawInto(PreviewRequest *request, TDDocument &document, const Rect &area, bool isBitmap,
              const cairo_matrix_t &flip, const char *what, WorkBudget &budget)
{
    // The size comes from `area` in points. A null context is reported and nothing more happens,
    // so no flushContext call is made.
    cairo_t *cr = request->functions->createContext(request, area.width(), area.height(), isBitmap);
    if (!cr) {
        reportFailure(request, QStringLiteral("The %1 of %2 × %3 points cannot be drawn.")
                                   .arg(QLatin1String(what))
                                   .arg(double(area.width()))
                                   .arg(double(area.height())));
        return;
    }
    // Saving before the flip and restoring after drawing leaves the context handed to flushContext
    // in its original state.
    cairo_save(cr);
    cairo_transform(cr, &flip);
    // Maps a vertical distance of one document point into device units; with the plain flip and no
    // device scaling, (0, 1) becomes (0, -1) and the scale is 1, while a context scaled by 2 gives
    // 2.
    double dx = 0, dy = 1;
    cairo_user_to_device_distance(cr, &dx, &dy);
    // Rows are charged before any drawing, so a drawing that would cost too much fails with
    // nothing drawn.
    bool drawn = PreviewGeneration::chargeRasterRows(document, std::hypot(dx, dy), budget);
    if (drawn) {
        GraphicsContext context(cr, true);
        drawn = PreviewGeneration::drawDocument(document, context, &budget);
    }
    cairo_restore(cr);
    // Nothing is handed back of a drawing that stopped half-way.
    if (drawn)
        request->functions->flushContext(request, cr);
    else
        reportFailure(request, overBudget(budget));
    cairo_destroy(cr);
}

// A document read within the budget whose paths stay within it too.
std::unique_ptr<TDDocument> loadWithinBudget(PreviewRequest *request, const QString &url,
                                             const QString &contentType, const std::shared_ptr<WorkBudget> &budget)
{
    // Loading is itself charged to `budget`, so it may already be spent when this returns.
    auto loaded = PreviewGeneration::loadDocument(url, contentType, budget);
    if (!loaded) {
        reportFailure(request, loaded.message());
        return nullptr;
    }
    std::unique_ptr<TDDocument> document = std::move(*loaded);
    // The exhausted check catches a budget spent during loading; only then are the stored paths
    // charged.
    if (budget->exhausted() || !PreviewGeneration::chargePathElements(*document, *budget)) {
        reportFailure(request, overBudget(*budget));
        return nullptr;
    }
    return document;
}
} // namespace

void PreviewGeneration::registerEffectFilters()
{
    // As the program registers them when it loads the effect plug-in, from
    // the copies this module carries: thumbnails show the reflections and
    // drop shadows that the drawing shows.
    static std::once_flag once;
    // call_once keeps the registration to one per process, however many previews or thumbnails are
    // made, even from several threads.
    std::call_once(once, [] {
        const EffectPluginLoad load = EffectRegistry::shared().registerLinkedPlugin(
            QStringLiteral("Lumenfold"), [](EffectPluginHost &host) {
                // Both filters are registered before their results are combined; writing mirror &&
                // shadow in one expression would skip the shadow filter whenever the mirror
                // failed.
                const bool mirror = MirrorFilter::registerFilter(host);
                const bool shadow = ShadowFilter::registerFilter(host);
                return mirror && shadow;
            });
        // A failed registration is only logged; drawings still load and are drawn without those
        // filters.
        if (!load.ok())
            qWarning().noquote() << load.error;
    });
}

Outcome<std::unique_ptr<TDDocument>> PreviewGeneration::loadDocument(const QString &url,
                                                                     const QString &contentType,
                                                                     const std::shared_ptr<WorkBudget> &budget)
{
    // Older packages keep their drawing as YAML; the YAML reader is part of
    // the runtime services linked into this module, so there is nothing
    // to load before reading.
    registerEffectFilters();
    auto document = std::make_unique<TDDocument>();
    // The budget is set before loading so that everything the document reads is charged to it.
    document->setWorkBudget(budget);
    const QUrl location(url);
    // Only file URLs are read; anything else fails as NotFound before the disk is touched.
    if (!location.isLocalFile())
        return Failure{FailureCode::NotFound, QStringLiteral("“%1” is not a file.").arg(url)};
    // canonicalFilePath resolves links and is empty when the file does not exist, which is what
    // the check below relies on.
    const QString path = QFileInfo(location.toLocalFile()).canonicalFilePath();
    if (path.isEmpty())
        return Failure{FailureCode::NotFound, QStringLiteral("“%1” does not exist.").arg(location.toLocalFile())};
    const auto wrapper = TDPackageWrapper::read(path);
    if (!wrapper)
        return wrapper.failure();
    // The content type chooses how the package's representation is read; its Failure is returned
    // as it is.
    if (const auto loaded = document->loadFileWrapperRepresentation(*wrapper, contentType); !loaded)
        return loaded.failure();
    return document;
}

bool PreviewGeneration::chargePathElements(const TDDocument &document, WorkBudget &budget)
{
    // The paths as stored, before any is copied into document coordinates.
    qint64 total = 0;
    // Walks every graphic, visible or not, and always answers true, so all stored paths are
    // counted before the single charge below.
    forEachDrawnGraphic(document.graphics(), [&total](const TDGraphic &graphic) {
        if (const auto path = graphic.bezierPath())
            total += path->elementCount();
        return true;
    });
    // The total is charged once, in qint64, instead of graphic by graphic.
    return budget.chargePathElementsInAll(total);
}

bool PreviewGeneration::chargeRasterRows(const TDDocument &document, double scale, WorkBudget &budget)
{
    // Only visible graphics, through their cached paths. Each element adds the rows its vertical
    // span sweeps at `scale`, and each graphic's sum is charged separately, ending the walk at the
    // first refusal.
    return forEachDrawnGraphic(document.visibleGraphics(), [&](TDGraphic &graphic) {
        const auto path = graphic.cachedBezierPath();
        if (!path)
            return true;
        double rows = 0;
        Point current, start;
        for (const PathBase::Element &element : path->elements()) {
            // Starting from the current point's y, the span covers the segment from where it
            // begins.
            float low = current.y, high = current.y;
            switch (element.type) {
            case PathElementType::MoveTo:
                // A move draws nothing, so it only sets the current and start points and adds no
                // rows.
                current = start = element.points[0];
                continue;
            case PathElementType::LineTo:
                low = std::min(low, element.points[0].y);
                high = std::max(high, element.points[0].y);
                current = element.points[0];
                break;
            case PathElementType::CurveTo:
                // A curve stays inside the hull of its control points, so their spread bounds the
                // rows it can touch.
                for (const Point &p : element.points) {
                    low = std::min(low, p.y);
                    high = std::max(high, p.y);
                }
                current = element.points[2];
                break;
            case PathElementType::ClosePath:
                // Closing draws back to the subpath's start, so the span reaches the start's y.
                low = std::min(low, start.y);
                high = std::max(high, start.y);
                current = start;
                break;
            }
            // One row is added so a flat segment still counts; a line from y = 10 to y = 30 at
            // scale 2 counts (30 − 10) × 2 + 1 = 41 rows.
            const double swept = (double(high) - double(low)) * scale + 1;
            // A non-finite span, from infinite or NaN coordinates, is charged as a huge number of
            // rows, so such a path is refused.
            rows += std::isfinite(swept) ? swept : 1e18;
        }
        // The sum is capped at 9e18 so the conversion stays within qint64's range, which ends just
        // above 9.22e18.
        return budget.chargeRasterRows(qint64(std::min(rows, 9e18)));
    });
}

bool PreviewGeneration::drawDocument(TDDocument &document, GraphicsContext &context, WorkBudget *budget)
{
    context.save();
    context.setFillColor(Color::white());
    // Copy replaces what is under the paper instead of blending with it; save and restore keep the
    // white fill colour from reaching the graphics.
    context.fillRect(document.paperBounds(), CompositeOperation::Copy);
    context.restore();
    for (const TDGraphicPtr &graphic : document.visibleGraphics()) {
        // Time is checked before each graphic, so a slow drawing stops between graphics and
        // returns false with part drawn; a null budget means no checks.
        if (budget && !budget->checkTime())
            return false;
        context.save();
        graphic->drawInView(&document, context);
        context.restore();
    }
    return true;
}

void PreviewGeneration::generatePreview(PreviewRequest *request, const QString &url, const QString &contentType)
{
    const auto budget = std::make_shared<WorkBudget>();
    const auto document = loadWithinBudget(request, url, contentType, budget);
    if (!document)
        return;
    const Rect r = document->paperBounds();
    // (x, y) -> (x, r.height - y): a scale by (1, -1) after a translation
    // by (0, -r.height).
    cairo_matrix_t flip;
    // y' = h − y: with a paper 100 points high, y = 0 maps to 100 and y = 100 maps to 0.
    cairo_matrix_init(&flip, 1, 0, 0, -1, 0, double(r.height()));
    drawInto(request, *document, r, true, flip, "preview", *budget);
}

void PreviewGeneration::generateThumbnail(PreviewRequest *request, const QString &url,
                                          const QString &contentType)
{
    const auto budget = std::make_shared<WorkBudget>();
    const auto document = loadWithinBudget(request, url, contentType, budget);
    if (!document)
        return;
    const Rect b = TDGraphicsRendering::drawingBoundsForGraphics(document->graphics());
    // With no drawn bounds there is nothing to show, so the thumbnail is refused instead of
    // producing an empty context.
    if (b.isEmpty()) {
        reportFailure(request, QStringLiteral("The drawing is empty."));
        return;
    }
    // (x, y) -> (x - b.x, b.height - (y - b.y)): a translation by (-b.x,
    // -b.y), a scale by (1, -1), a translation by (0, b.height).
    cairo_matrix_t flip;
    // y' = b.height + b.minY − y: with b.minY = 20 and b.height = 50, y = 20 maps to 50 and y = 70
    // maps to 0, while x' = x − b.minX puts the left edge at 0.
    cairo_matrix_init(&flip, 1, 0, 0, -1, -double(b.minX()), double(b.height()) + double(b.minY()));
    drawInto(request, *document, b, false, flip, "thumbnail", *budget);
}

} // namespace scrivane
