/*
 * Shows a picture that another program edits through a link service. A double click opens the
 * link, or shows the editor again if it is already open. An edit sent back replaces the fill image
 * and rescales the graphic in one undo group, and closing the link drops it. The link data is
 * stored as a binary keyed archive under "LinkBack" and read back with a guard against nested
 * archives. The shape is the unit square, placed and sized by the graphic's transformation.
 */
#include "model/TDLinkBackGraphic.h"

#include "model/TDBezierPath.h"
#include "model/TDDictionaryReader.h"
#include "model/TDDocumentInterface.h"
#include "model/TDDrawProtocol.h"
#include "model/TDFillStyle.h"
#include "model/TDGraphicArchive.h"
#include "model/TDImageStore.h"
#include "model/TDUndoManager.h"
#include "platform/GraphicsContext.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/StoredValues.h"

#include <QDebug>

namespace scrivane {

namespace {
const QString LinkBackKey = QStringLiteral("LinkBack");
} // namespace

TDLinkBackGraphic::TDLinkBackGraphic() = default;

TDLinkBackGraphic::~TDLinkBackGraphic()
{
    // The program editing the item learns that nobody waits for it.
    if (m_link)
        m_link->closeLink();
}

std::shared_ptr<TDLinkBackGraphic> TDLinkBackGraphic::withLinkData(const PropertyList &linkData)
{
    auto graphic = std::make_shared<TDLinkBackGraphic>();
    graphic->setLinkBackData(linkData);
    return graphic;
}

QString TDLinkBackGraphic::linkBackItemKey()
{
    // The key is made on the first request and then kept, so every call to the service passes the
    // same one.
    if (m_itemKey.isEmpty())
        m_itemKey = LinkService::uniqueItemKey();
    return m_itemKey;
}

std::shared_ptr<TDBezierPath> TDLinkBackGraphic::bezierPath() const
{
    // A fresh unit square each call; the transformation, which edits rescale, gives it its size on
    // the page.
    auto path = std::make_shared<TDBezierPath>();
    path->appendRect(Rect(0, 0, 1, 1));
    return path;
}

void TDLinkBackGraphic::startEditingWithEvent(const TDEvent *, TDGraphicViewInterface *)
{
    // Without a shared service a double click does nothing; without a document the source name is
    // empty.
    if (LinkService *service = LinkService::shared())
        startEditing(*service, document() ? document()->displayName() : QString());
}

void TDLinkBackGraphic::startEditing(LinkService &service, const QString &sourceName)
{
    if (m_link && m_link->isOpen()) {
        // Already under way: the server shows its editor again.
        service.editLinkData(m_linkBackData, sourceName, this, linkBackItemKey());
        return;
    }
    // A null answer leaves no link, so the next double click tries to open one again.
    m_link = service.editLinkData(m_linkBackData, sourceName, this, linkBackItemKey());
    if (m_link)
        m_link->setRepresentedObject(this);
}

void TDLinkBackGraphic::linkServerDidSendEdit(Link &link)
{
    TDImageStore *store = TDImageStore::shared();
    // Nothing changes when there is no store or no image data, or when the decoded image is
    // missing or has no area.
    if (!store || link.imageData().isEmpty())
        return;
    // The picture comes from another program: the store decodes it within
    // its limits, or refuses it, before anything changes.
    const QString key = store->addGlobalImage(link.imageData(), QString(), link.imageExtension(),
                                              static_cast<const TDDocumentInterface *>(document()));
    const auto image = store->image(key);
    if (!image || image->size.width <= 0 || image->size.height <= 0)
        return;

    // The fill, transformation and link data changes form one undo group inside one change
    // bracket.
    TDUndoManager *undo = undoManager();
    if (undo)
        undo->beginUndoGrouping();
    willChange();
    const auto old = fillStyle()->image();
    // The old image's size, read before the key is switched, is the measure for the rescale.
    const Size before = old ? old->size : Size();
    fillStyle()->setImageKey(key);
    // The graphic keeps its origin and grows or shrinks with the item; a
    // picture that had no size gives no measure to scale by.
    if (before.width > 0 && before.height > 0) {
        // Example: an old 100×50 image replaced by a 200×50 one gives a scale of (2, 1).
        // Prepended, it acts in the unit space first, so the graphic doubles in width while its
        // origin stays put.
        const AffineTransform scaling =
            AffineTransform::makeScale(image->size.width / before.width, image->size.height / before.height);
        AffineTransform fill = fillTransformation();
        fill.prepend(scaling);
        AffineTransform shape = transformation();
        shape.prepend(scaling);
        setFillTransformation(fill);
        setTransformation(shape);
    }
    setLinkBackDataUndoably(link.linkData());
    didChange();
    if (undo)
        undo->endUndoGrouping();
}

void TDLinkBackGraphic::setLinkBackDataUndoably(const PropertyList &data)
{
    // The inverse calls this method again with the data captured now, so undoing also registers an
    // inverse.
    registerUndo(Registration::Ordinary, QStringLiteral("setLinkBackData"),
                 [previous = m_linkBackData](TDGraphic &graphic) {
                     static_cast<TDLinkBackGraphic &>(graphic).setLinkBackDataUndoably(previous);
                 });
    m_linkBackData = data;
}

void TDLinkBackGraphic::linkDidClose(Link &)
{
    // A later double click opens a new link.
    m_link.reset();
}

void TDLinkBackGraphic::drawInView(TDDrawProtocol *view, GraphicsContext &context)
{
    // An invisible graphic draws nothing, not even the badge.
    if (!visible())
        return;
    TDGraphic::drawInView(view, context);
    if (!view || !view->graphicIsSelected(this))
        return;
    // The badge that tells a linked item from a picture.
    const float zoom = view->zoom() > 0 ? view->zoom() : 1;
    const Rect b = bounds();
    // Dividing by zoom keeps the badge 18 by 12 screen points at any zoom. It ends 4 points short
    // of maxX and starts 4 points past maxY; at zoom 2 it is 9 by 6 document units.
    const Rect badge(b.maxX() - 22 / zoom, b.maxY() + 4 / zoom, 18 / zoom, 12 / zoom);
    context.save();
    context.setFillColor(Color::calibratedRGB(0.2f, 0.4f, 0.9f));
    context.fillRect(badge);
    context.setFillColor(Color::white());
    // A white bar 10 by 2 points, centred in the badge both ways.
    context.fillRect(Rect(badge.minX() + 4 / zoom, badge.midY() - 1 / zoom, 10 / zoom, 2 / zoom));
    context.restore();
}

// --- Dictionary form -------------------------------------------------------------------------

void TDLinkBackGraphic::storeValues(StoredValues &values) const
{
    TDGraphic::storeValues(values);
    // Null link data writes no key, and an archive that cannot be made also leaves the key out.
    if (!m_linkBackData.isNull())
        if (const auto archived = KeyedArchiver::archivedData(m_linkBackData, PropertyList::Format::Binary))
            values.put(LinkBackKey, *archived);
}

std::optional<PropertyList> TDLinkBackGraphic::readLinkData(const PropertyList &stored)
{
    // Any stored value other than data yields no link data.
    if (stored.kind() != PropertyList::Kind::Data)
        return std::nullopt;
    // The stored data is an archive of its own, which may hold linked
    // graphics with archives of their own: a hostile file could nest them
    // until the stack runs out.  Link data holds no graphics at all.
    thread_local int nesting = 0;
    // A call made while another is unarchiving on this thread is refused, so link data is read at
    // most one level deep.
    if (nesting > 0) {
        qWarning().noquote() << QStringLiteral("A linked item's data holds another linked item; it was dropped.");
        return std::nullopt;
    }
    // The guard's destructor decrements the count on every exit, the early returns below included.
    struct Nesting {
        Nesting() { ++nesting; }
        ~Nesting() { --nesting; }
    } inside;
    Outcome<PropertyList> data = KeyedUnarchiver::unarchive(stored.toData());
    // An unreadable archive and a result that is not a dictionary are both logged and dropped.
    if (!data || !data->isDictionary()) {
        qWarning().noquote() << QStringLiteral("A linked item's data cannot be read: %1")
                                    .arg(data ? QStringLiteral("it is no dictionary") : data.message());
        return std::nullopt;
    }
    return std::move(*data);
}

std::shared_ptr<TDLinkBackGraphic> TDLinkBackGraphic::objectWithYAML(const PropertyList &dictionary)
{
    auto graphic = std::make_shared<TDLinkBackGraphic>();
    graphic->initWithDictionary(dictionary);
    // A value that is not a dictionary keeps only what initWithDictionary read; the path is
    // rebuilt in either case.
    if (dictionary.isDictionary())
        if (const auto data = readLinkData(dictionary.value(LinkBackKey)))
            graphic->m_linkBackData = *data;
    graphic->recalculatePath();
    return graphic;
}

QStringList TDLinkBackGraphic::archiveClassHierarchy() const
{
    return {QStringLiteral("TDLinkBackGraphic"), QStringLiteral("TDGraphic"), QStringLiteral("NSObject")};
}

std::shared_ptr<Archivable> TDLinkBackGraphic::decode(KeyedUnarchiver &unarchiver)
{
    return TDGraphicArchive::decodeStored(unarchiver, "TDLinkBackGraphic",
                                          std::make_shared<TDLinkBackGraphic>(),
                                          [](TDGraphic &graphic, const TDDictionaryReader &r) {
                                              auto &linked = static_cast<TDLinkBackGraphic &>(graphic);
                                              // The link data is read after the common values and
                                              // before the path is rebuilt, all inside one change
                                              // bracket.
                                              linked.willChange();
                                              linked.initWithValues(r);
                                              if (const auto data = readLinkData(r.value(LinkBackKey)))
                                                  linked.m_linkBackData = *data;
                                              linked.recalculatePath();
                                              linked.didChange();
                                          });
}

} // namespace scrivane
