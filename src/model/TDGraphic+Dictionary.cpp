/*
 * Converts a graphic to its dictionary form and back. Writing collects keys through the
 * StoredValues interface, into a StoredDictionary for toYAML. Name, fill and stroke are put every
 * time. Shadow, blend mode, opacity, transformations and effect settings are put only when they
 * differ from a neutral value, so a plain graphic stores few keys. Reading wraps the dictionary in
 * a TDDictionaryReader and leaves the key handling to TDGraphicArchive.
 */
#include "model/TDGraphic.h"

#include "model/TDDictionaryReader.h"
#include "model/TDFillStyle.h"
#include "model/TDGraphicArchive.h"
#include "model/TDStrokeStyle.h"
#include "platform/ArchivedColor.h"
#include "platform/ArchivedTransform.h"
#include "platform/StoredValues.h"

#include <QDebug>

#include <array>
#include <typeinfo>

namespace scrivane {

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
    const TDGraphicCompositing &c = m_compositing;
    // The four shadow keys are written together or not at all.
    if (c.hasShadow()) {
        d.putReal(QStringLiteral("ShadowRadius"), double(c.shadowRadius()));
        d.putReal(QStringLiteral("ShadowOffset"), double(c.shadowOffset()));
        d.putReal(QStringLiteral("ShadowAngle"), double(c.shadowAngle()));
        d.putColor(QStringLiteral("ShadowColor"), c.shadowColor());
    }
    if (c.blendMode() != 0)
        d.putInteger(QStringLiteral("blendMode"), c.blendMode());
    // A NaN opacity is unequal to 1, so it is written.
    if (c.alphaValue() != 1.0f)
        d.putReal(QStringLiteral("alphaValue"), double(c.alphaValue()));
    d.putBooleanUnlessDefault(QStringLiteral("Visible"), m_visible, m_visible);
    d.putBooleanUnlessDefault(QStringLiteral("Locked"), m_locked, !m_locked);
    // Each transformation is written only when it moves something; an identity writes no key.
    if (!m_transformation.isIdentity())
        d.putTransform(QStringLiteral("Transformation"), m_transformation);
    if (!m_fillTransformation.isIdentity())
        d.putTransform(QStringLiteral("FillTransformation"), m_fillTransformation);
    if (!m_strokeTransformation.isIdentity())
        d.putTransform(QStringLiteral("StrokeTransformation"), m_strokeTransformation);
    if (!m_textTransformation.isIdentity())
        d.putTransform(QStringLiteral("TextTransformation"), m_textTransformation);
    const TDFilterArray &effects = m_effects.filterArray();
    // Each filter becomes one entry of the Filters array, in chain order. An empty chain writes no
    // key.
    if (!effects.empty()) {
        PropertyList::Array filters;
        filters.reserve(effects.size());
        for (const auto &filter : effects)
            filters.emplace_back(filter);
        d.put(QStringLiteral("Filters"), PropertyList(std::move(filters)));
    }
    if (m_effects.usesFilters())
        d.putBoolean(QStringLiteral("Uses Filters"), true);
    if (m_effects.filterResolution() != 1)
        d.putInteger(QStringLiteral("Filter Resolution"), m_effects.filterResolution());
}

void TDGraphic::initWithDictionary(const PropertyList &dictionary)
{
    initWithValues(TDDictionaryReader(dictionary, "TDGraphic"));
}

void TDGraphic::initWithValues(const TDDictionaryReader &values)
{
    // The graphic is read in place; no new object is made.
    TDGraphicArchive(*this).readStoredValues(values, nullptr);
}

std::shared_ptr<TDGraphic> TDGraphic::objectWithYAML(const PropertyList &dictionary)
{
    // A fresh graphic, filled from the dictionary.
    auto graphic = std::make_shared<TDGraphic>();
    graphic->initWithDictionary(dictionary);
    return graphic;
}

} // namespace scrivane
