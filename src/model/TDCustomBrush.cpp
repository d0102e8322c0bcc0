/*
 * Reads a custom brush's document on demand through the reader it was given, and renders a preview
 * of it. load() moves the brush from NotRead through Reading to Ready or Failed, so the document
 * is read at most once; image() depends on load() and caches what it draws.
 */
#include "model/TDCustomBrush.h"

#include "model/TDBezierGraphic.h"
#include "model/TDResourceList.h"
#include "model/TDStrokeStyle.h"

#include <QFileInfo>

namespace scrivane {

TDCustomBrush::TDCustomBrush(const QString &path, int index, TDBrushDocumentReader reader)
    : m_path(path), m_name(QFileInfo(path).completeBaseName()), m_index(index), m_reader(std::move(reader))
{
}

bool TDCustomBrush::load()
{
    // Failed is final: later calls answer false without reading or logging again.
    if (m_state != State::NotRead)
        return m_state == State::Ready;
    m_state = State::Reading;
    Outcome<TDBrushDocument> document =
        m_reader ? m_reader(m_path)
                 : Failure{FailureCode::Unsupported,
                           QStringLiteral("brush documents cannot be read in this program")};
    // A document that reads but has empty paper is turned into a failure, so it takes the same
    // warning and Failed path.
    if (document && document->paperBounds.isEmpty())
        document = Failure{FailureCode::Unreadable, QStringLiteral("its paper has no area")};
    if (!document) {
        // A stroke drawn with the brush draws nothing; nobody waits on the
        // brush to tell.
        qWarning("The brush document “%s” is no brush: %s", qPrintable(m_path),
                 qPrintable(document.message()));
        m_state = State::Failed;
        return false;
    }
    m_document = std::move(*document);
    m_state = State::Ready;
    return true;
}

QImage TDCustomBrush::image()
{
    // A brush that fails to load keeps a null image; a loaded one draws only while m_image is
    // still null.
    if (!m_image.isNull() || !load())
        return m_image;
    const auto graphic = TDResourceList::lineGraphic(Point(0, 0), Point(200, 0));
    TDStrokeStyle &stroke = *graphic->strokeStyle();
    stroke.setStyle(TDStrokeStyle::BrushStroke);
    stroke.setStrokeWidth(20);
    // shared_from_this() needs the brush to be owned by a shared_ptr, as customBrushes() makes it.
    stroke.setBrushDict(shared_from_this());
    if (keyColor())
        stroke.setColor(*keyColor());
    m_image = TDResourceList::previewImage(*graphic);
    return m_image;
}

} // namespace scrivane
