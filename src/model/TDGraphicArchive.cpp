// Reading a stored graphic: the keys looked up at once, the styles read into
// the graphic's own where only the graphic refers to them, and the values
// set through the graphic's setters inside one change bracket.

#include "model/TDGraphicArchive.h"

#include "model/TDDictionaryReader.h"
#include "model/TDFillStyle.h"
#include "model/TDGraphic.h"
#include "model/TDStrokeStyle.h"
#include "platform/ArchivedColor.h"
#include "platform/ArchivedTransform.h"
#include "platform/KeyedUnarchiver.h"

#include <QDebug>

#include <array>
#include <typeinfo>

namespace scrivane {

namespace {
// A stored style: the archived object, or its dictionary in older text
// documents.
template <class Style>
std::shared_ptr<Style> storedStyle(const TDDictionaryReader &reader, ArchivedValue found,
                                   QLatin1StringView key)
{
    // The style object itself, as nearly every graphic stores it: taken
    // without a copy of the stored value or a cast that searches.
    if (const PropertyList *stored = found.stored())
        if (const std::shared_ptr<Archivable> *object = stored->objectIfAny(); object && *object) {
            const Archivable &held = **object;
            if (typeid(held) == typeid(Style))
                return std::static_pointer_cast<Style>(*object);
        }
    const auto value = reader.objectOrDictionary(found, key);
    if (!value)
        return nullptr;
    if (value->isDictionary())
        return Style::objectWithYAML(*value);
    if (auto style = value->objectAs<Style>())
        return style;
    reader.skip(key, Style::className() == QStringLiteral("TDFillStyle") ? "a fill style" : "a stroke style");
    return nullptr;
}

// The stored style made the graphic's own style (`own`): copied, or, when
// it was read into `own` itself (see TDGraphicArchive::decodeStored), settled as
// the copy would leave it; what only a copy reproduces is copied into a
// new style after all.
template <class Style>
void takeStoredStyle(TDGraphic *graphic, std::shared_ptr<Style> &own, const Style &stored,
                     std::shared_ptr<Style> (*makeNew)(TDGraphic *))
{
    if (&stored != own.get()) {
        own->copyStyleFrom(stored);
        return;
    }
    if (own->settleAsCopied()) {
        own->setGraphic(graphic);
        return;
    }
    std::shared_ptr<Style> copy = makeNew(graphic);
    copy->copyStyleFrom(stored);
    own = std::move(copy);
}

// The keys a graphic reads, looked up at once.
enum StoredKey : size_t {
    NameKey,
    FillKey,
    StrokeKey,
    TransformationKey,
    FillTransformationKey,
    TextTransformationKey,
    StrokeTransformationKey,
    BlendModeKey,
    AlphaKey,
    ShadowRadiusKey,
    ShadowOffsetKey,
    ShadowAngleKey,
    ShadowColorKey,
    VisibleKey,
    LockedKey,
    FiltersKey,
    UsesFiltersKey,
    FilterResolutionKey,
    StoredKeyCount
};
constexpr ArchivedDictionary::Keys graphicKeys = {
    QLatin1StringView("Name"),
    QLatin1StringView("Fill"),
    QLatin1StringView("Stroke"),
    QLatin1StringView("Transformation"),
    QLatin1StringView("FillTransformation"),
    QLatin1StringView("TextTransformation"),
    QLatin1StringView("StrokeTransformation"),
    QLatin1StringView("blendMode"),
    QLatin1StringView("alphaValue"),
    QLatin1StringView("ShadowRadius"),
    QLatin1StringView("ShadowOffset"),
    QLatin1StringView("ShadowAngle"),
    QLatin1StringView("ShadowColor"),
    QLatin1StringView("Visible"),
    QLatin1StringView("Locked"),
    QLatin1StringView("Filters"),
    QLatin1StringView("Uses Filters"),
    QLatin1StringView("Filter Resolution"),
};
} // namespace

const ArchivedDictionary::Keys &TDGraphicArchive::storedKeys()
{
    return graphicKeys;
}

std::array<Archivable *, 3> TDGraphicArchive::ownStylesToReadInto() const
{
    static_assert(FillKey == 1 && StrokeKey == 2);
    return {nullptr, m_graphic.m_fillStyle.get(), m_graphic.m_strokeStyle.get()};
}

void TDGraphicArchive::dropStylesReadButNotTaken()
{
    // Read into, a style is detached until it is taken.
    if (!m_graphic.m_fillStyle->graphic())
        m_graphic.m_fillStyle = TDFillStyle::fillStyleForGraphic(&m_graphic);
    if (!m_graphic.m_strokeStyle->graphic())
        m_graphic.m_strokeStyle = TDStrokeStyle::strokeStyleForGraphic(&m_graphic);
}

void TDGraphicArchive::readStoredValues(const TDDictionaryReader &values, ShapeReader readShape)
{
    if (!values.isDictionary()) {
        qWarning().noquote() << QStringLiteral("A stored %1 is not a dictionary; it was read as a new one")
                                    .arg(m_graphic.archiveClassName());
        return;
    }
    TDGraphic &g = m_graphic;
    const TDDictionaryReader r = values.withOwner("TDGraphic");
    g.create(true);
    g.willChange();

    FoundValues<StoredKeyCount> v;
    r.findAll(graphicKeys, v);
    const auto key = [](StoredKey k) { return graphicKeys[k]; };
    if (const auto name = r.string(v[NameKey], key(NameKey)))
        g.setName(*name);
    if (const auto fill = storedStyle<TDFillStyle>(r, v[FillKey], key(FillKey)))
        takeStoredStyle(&m_graphic, m_graphic.m_fillStyle, *fill, &TDFillStyle::fillStyleForGraphic);
    if (const auto stroke = storedStyle<TDStrokeStyle>(r, v[StrokeKey], key(StrokeKey)))
        takeStoredStyle(&m_graphic, m_graphic.m_strokeStyle, *stroke, &TDStrokeStyle::strokeStyleForGraphic);
    if (const auto t = r.transform(v[TransformationKey], key(TransformationKey)))
        g.setInitialTransformation(*t);
    if (const auto t = r.transform(v[FillTransformationKey], key(FillTransformationKey)))
        g.setFillTransformation(*t);
    if (const auto t = r.transform(v[TextTransformationKey], key(TextTransformationKey)))
        g.setTextTransformation(*t);
    if (const auto t = r.transform(v[StrokeTransformationKey], key(StrokeTransformationKey)))
        g.setStrokeTransformation(*t);
    if (const auto mode = r.integer(v[BlendModeKey], key(BlendModeKey)))
        g.compositing().setBlendMode(*mode);
    if (const auto alpha = r.number(v[AlphaKey], key(AlphaKey)))
        g.compositing().setAlphaValue(*alpha);
    // The switch itself is not stored: a stored radius turns the shadow on.
    if (const auto radius = r.number(v[ShadowRadiusKey], key(ShadowRadiusKey))) {
        g.compositing().setShadowRadius(*radius);
        g.compositing().setHasShadow(true);
    }
    if (const auto distance = r.number(v[ShadowOffsetKey], key(ShadowOffsetKey)))
        g.compositing().setShadowDistance(*distance);
    if (const auto angle = r.number(v[ShadowAngleKey], key(ShadowAngleKey)))
        g.compositing().setShadowAngle(*angle);
    if (const auto color = r.color(v[ShadowColorKey], key(ShadowColorKey)))
        g.compositing().setShadowColor(*color);
    if (const auto visible = r.boolean(v[VisibleKey], key(VisibleKey)))
        g.setVisible(*visible);
    if (const auto locked = r.boolean(v[LockedKey], key(LockedKey)))
        g.setLocked(*locked);
    if (const auto stored = r.array(v[FiltersKey], key(FiltersKey))) {
        TDFilterArray filters;
        for (const PropertyList &value : stored->toArray()) {
            if (auto filter = TDFilter::fromStoredValue(value))
                filters.push_back(std::move(filter));
            else
                r.skip(key(FiltersKey), "a list of effects (an element)");
        }
        g.effects().setFilterArray(filters);
    }
    if (const auto uses = r.boolean(v[UsesFiltersKey], key(UsesFiltersKey)))
        g.effects().m_usesFilters = *uses;
    if (const auto resolution = r.integer(v[FilterResolutionKey], key(FilterResolutionKey))) {
        // The effect buffer holds this many pixels per point and effects
        // divide by it.
        if (*resolution >= 1)
            g.effects().m_filterResolution = *resolution;
        else
            r.skip(key(FilterResolutionKey), "a resolution of at least 1");
    }

    if (readShape)
        readShape(g, values);
    g.create(false);
    g.recalculatePath();
    g.didChange();
}

std::shared_ptr<Archivable> TDGraphicArchive::decodeStored(KeyedUnarchiver &unarchiver, const char *owner,
                                                           std::shared_ptr<TDGraphic> graphic,
                                                           const StoredReader &read,
                                                           const ArchivedDictionary::Keys *shapeKeys)
{
    // Nothing but the dictionary is read of the object: typed reading.  The
    // stored styles are read into the graphic's own where only the graphic
    // refers to them.
    const std::array<Archivable *, 3> into = TDGraphicArchive(*graphic).ownStylesToReadInto();
    const ArchivedDictionary stored = shapeKeys
                                          ? ArchivedDictionary(unarchiver, {&storedKeys(), shapeKeys}, into)
                                          : ArchivedDictionary(unarchiver, {&storedKeys()}, into);
    // Once the archive failed, everything read from it is empty: its error
    // says why, once, without a warning for each value that follows.
    if (unarchiver.failed())
        return nullptr;
    if (!stored.isDictionary()) {
        qWarning().noquote()
            << QStringLiteral("A stored %1 holds no dictionary; it was skipped").arg(unarchiver.className());
        return nullptr;
    }
    const TDDictionaryReader values(stored, owner);
    if (read)
        read(*graphic, values);
    else
        graphic->initWithValues(values);
    TDGraphicArchive(*graphic).dropStylesReadButNotTaken();
    return graphic;
}

} // namespace scrivane
