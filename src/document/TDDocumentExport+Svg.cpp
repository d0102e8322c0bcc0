/*
 * SVG export of a document. svgScope picks the graphics and the viewBox, and both the in-memory
 * and the file path build the SVG from that scope through TDSvgExport. The selection scope takes
 * the selected graphics in sorted order, framed by their drawing bounds. The document scope takes
 * all graphics framed by the paper.
 */
#include "document/TDDocumentExport.h"

#include "document/TDDocument.h"
#include "document/TDGraphicsRendering.h"
#include "document/TDPackageFileSystem.h"
#include "document/TDSvgExport.h"
#include "model/TDLayer.h"

#include <algorithm>

namespace scrivane {

namespace {

struct SvgScope {
    TDGraphicArray graphics;
    Rect viewBox;
};

SvgScope svgScope(const TDDocument &document, bool selectionOnly)
{
    if (selectionOnly) {
        TDGraphicArray selection = document.sortedSelectedGraphics();
        const Rect bounds = TDGraphicsRendering::drawingBoundsForGraphics(selection);
        return {std::move(selection), bounds};
    }
    const Rect paper = document.paperBounds();
    // The viewBox keeps the paper's size but starts at the origin: paper at 10,20 sized 600 by 800
    // gives a 0,0,600,800 viewBox.
    return {document.graphics(), Rect(0, 0, paper.width(), paper.height())};
}

} // namespace

QByteArray TDDocumentExport::SVGRepresentationFromSelection(bool selectionOnly, bool opaque) const
{
    const SvgScope scope = svgScope(m_document, selectionOnly);
    TDSvgExport svg;
    return svg.build(scope.graphics, scope.viewBox, opaque);
}

Outcome<void> TDDocumentExport::writeSVGRepresentationToFile(const QString &path, bool selectionOnly,
                                                             bool opaque, int dpi) const
{
    const SvgScope scope = svgScope(m_document, selectionOnly);
    // Only the file path refuses an empty scope; SVGRepresentationFromSelection builds the SVG
    // regardless.
    if (scope.graphics.empty())
        return Failure{FailureCode::Refused, QStringLiteral("There is nothing to export.")};
    TDSvgExport svg;
    // Picture resolution is a scale from 72 dpi: 144 dpi gives 2.0, and a dpi below 1 is treated
    // as 1.
    svg.setPictureResolution(float(std::max(dpi, 1)) / 72.0f);
    const QByteArray document = svg.build(scope.graphics, scope.viewBox, opaque);
    return svg.write(path, document, m_document.fileSystem());
}

} // namespace scrivane
