#include "model/TDGraphic.h"

#include "model/TDDictionaryReader.h"
#include "model/TDFillStyle.h"
#include "model/TDStrokeStyle.h"
#include "platform/ArchivedColor.h"
#include "platform/ArchivedTransform.h"
#include "platform/StoredValues.h"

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
// it was read into `own` itself (see TDGraphic::decodeStored), settled as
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

const ArchivedDictionary::Keys &TDGraphic::storedKeys()
{
    return graphicKeys;
}

std::array<Archivable *, 3> TDGraphic::ownStylesToReadInto() const
{
    static_assert(FillKey == 1 && StrokeKey == 2);
    return {nullptr, m_fillStyle.get(), m_strokeStyle.get()};
}

void TDGraphic::dropStylesReadButNotTaken()
{
    // Read into, a style is detached until it is taken.
    if (!m_fillStyle->graphic())
        m_fillStyle = TDFillStyle::fillStyleForGraphic(this);
    if (!m_strokeStyle->graphic())
        m_strokeStyle = TDStrokeStyle::strokeStyleForGraphic(this);
}

PropertyList TDGraphic::toYAML() const
{
    StoredDictionary dictionary;
    storeValues(dictionary);
    return dictionary.take();
}

void TDGraphic::storeValues(StoredValues &d) const
{
    // The graphic holds its name and styles for as long as it is written.
    d.putHeldString(QStringLiteral("Name"), m_name);
    d.putHeldObject(QStringLiteral("Fill"), m_fillStyle);
    d.putHeldObject(QStringLiteral("Stroke"), m_strokeStyle);
    if (m_hasShadow) {
        d.putReal(QStringLiteral("ShadowRadius"), double(m_shadowRadius));
        d.putReal(QStringLiteral("ShadowOffset"), double(m_shadowOffset));
        d.putReal(QStringLiteral("ShadowAngle"), double(m_shadowAngle));
        d.putColor(QStringLiteral("ShadowColor"), m_shadowColor);
    }
    if (m_blendMode != 0)
        d.putInteger(QStringLiteral("blendMode"), m_blendMode);
    if (m_alphaValue != 1.0f)
        d.putReal(QStringLiteral("alphaValue"), double(m_alphaValue));
    d.putBooleanUnlessDefault(QStringLiteral("Visible"), m_visible, m_visible);
    d.putBooleanUnlessDefault(QStringLiteral("Locked"), m_locked, !m_locked);
    if (!m_transformation.isIdentity())
        d.putTransform(QStringLiteral("Transformation"), m_transformation);
    if (!m_fillTransformation.isIdentity())
        d.putTransform(QStringLiteral("FillTransformation"), m_fillTransformation);
    if (!m_strokeTransformation.isIdentity())
        d.putTransform(QStringLiteral("StrokeTransformation"), m_strokeTransformation);
    if (!m_textTransformation.isIdentity())
        d.putTransform(QStringLiteral("TextTransformation"), m_textTransformation);
    if (!m_filterArray.empty()) {
        PropertyList::Array filters;
        filters.reserve(m_filterArray.size());
        for (const auto &filter : m_filterArray)
            filters.emplace_back(filter);
        d.put(QStringLiteral("Filters"), PropertyList(std::move(filters)));
    }
    if (m_usesFilters)
        d.putBoolean(QStringLiteral("Uses Filters"), true);
    if (m_filterResolution != 1)
        d.putInteger(QStringLiteral("Filter Resolution"), m_filterResolution);
}

void TDGraphic::initWithDictionary(const PropertyList &dictionary)
{
    initWithValues(TDDictionaryReader(dictionary, "TDGraphic"));
}

void TDGraphic::initWithValues(const TDDictionaryReader &values)
{
    readStoredValues(values, nullptr);
}

void TDGraphic::readStoredValues(const TDDictionaryReader &values, ShapeReader readShape)
{
    if (!values.isDictionary()) {
        qWarning().noquote() << QStringLiteral("A stored %1 is not a dictionary; it was read as a new one")
                                    .arg(archiveClassName());
        return;
    }
    const TDDictionaryReader r = values.withOwner("TDGraphic");
    create(true);
    willChange();

    FoundValues<StoredKeyCount> v;
    r.findAll(graphicKeys, v);
    const auto key = [](StoredKey k) { return graphicKeys[k]; };
    if (const auto name = r.string(v[NameKey], key(NameKey)))
        setName(*name);
    if (const auto fill = storedStyle<TDFillStyle>(r, v[FillKey], key(FillKey)))
        takeStoredStyle(this, m_fillStyle, *fill, &TDFillStyle::fillStyleForGraphic);
    if (const auto stroke = storedStyle<TDStrokeStyle>(r, v[StrokeKey], key(StrokeKey)))
        takeStoredStyle(this, m_strokeStyle, *stroke, &TDStrokeStyle::strokeStyleForGraphic);
    if (const auto t = r.transform(v[TransformationKey], key(TransformationKey)))
        setInitialTransformation(*t);
    if (const auto t = r.transform(v[FillTransformationKey], key(FillTransformationKey)))
        setFillTransformation(*t);
    if (const auto t = r.transform(v[TextTransformationKey], key(TextTransformationKey)))
        setTextTransformation(*t);
    if (const auto t = r.transform(v[StrokeTransformationKey], key(StrokeTransformationKey)))
        setStrokeTransformation(*t);
    if (const auto mode = r.integer(v[BlendModeKey], key(BlendModeKey)))
        setBlendMode(*mode);
    if (const auto alpha = r.number(v[AlphaKey], key(AlphaKey)))
        setAlphaValue(*alpha);
    // The switch itself is not stored: a stored radius turns the shadow on.
    if (const auto radius = r.number(v[ShadowRadiusKey], key(ShadowRadiusKey))) {
        setShadowRadius(*radius);
        setHasShadow(true);
    }
    if (const auto distance = r.number(v[ShadowOffsetKey], key(ShadowOffsetKey)))
        setShadowDistance(*distance);
    if (const auto angle = r.number(v[ShadowAngleKey], key(ShadowAngleKey)))
        setShadowAngle(*angle);
    if (const auto color = r.color(v[ShadowColorKey], key(ShadowColorKey)))
        setShadowColor(*color);
    if (const auto visible = r.boolean(v[VisibleKey], key(VisibleKey)))
        setVisible(*visible);
    if (const auto locked = r.boolean(v[LockedKey], key(LockedKey)))
        setLocked(*locked);
    if (const auto stored = r.array(v[FiltersKey], key(FiltersKey))) {
        TDFilterArray filters;
        for (const PropertyList &value : stored->toArray()) {
            if (auto filter = TDFilter::fromStoredValue(value))
                filters.push_back(std::move(filter));
            else
                r.skip(key(FiltersKey), "a list of effects (an element)");
        }
        setFilterArray(filters);
    }
    if (const auto uses = r.boolean(v[UsesFiltersKey], key(UsesFiltersKey)))
        m_usesFilters = *uses;
    if (const auto resolution = r.integer(v[FilterResolutionKey], key(FilterResolutionKey))) {
        // The effect buffer holds this many pixels per point and effects
        // divide by it.
        if (*resolution >= 1)
            m_filterResolution = *resolution;
        else
            r.skip(key(FilterResolutionKey), "a resolution of at least 1");
    }

    if (readShape)
        readShape(*this, values);
    create(false);
    recalculatePath();
    didChange();
}

std::shared_ptr<TDGraphic> TDGraphic::objectWithYAML(const PropertyList &dictionary)
{
    auto graphic = std::make_shared<TDGraphic>();
    graphic->initWithDictionary(dictionary);
    return graphic;
}

} // namespace scrivane
