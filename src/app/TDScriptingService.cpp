/*
 * Serves a D-Bus object tree for scripting: the application at the root path, each open document
 * under documents/<id>, and each graphic under documents/<id>/graphics/<id>. handleMessage
 * resolves every method call's path to a Target, using the injected document list and a
 * per-document graphic index cache. It answers an unknown path with an error and otherwise passes
 * the call to dispatch, which sends Properties calls to properties() and the rest to the
 * application, document or graphic handler that matches the interface. One table of getters and
 * setters serves Get, Set and GetAll on graphics, and also the property maps that Insert and
 * Replace take. Each call that can change a document runs inside one UndoStep, so one call undoes
 * as one step.
 */
#include "app/TDScriptingService.h"

#include "document/TDDocument.h"
#include "document/TDDocumentScripting.h"
#include "model/TDBezierGraphic.h"
#include "model/TDGraphicScripting.h"
#include "model/TDGroup.h"
#include "model/TDLayer.h"
#include "model/TDOval.h"
#include "model/TDRectangle.h"
#include "model/TDUndoManager.h"
#include "platform/StringTable.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDebug>
#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>

namespace scrivane {

// The bus name, root object path and interface names the service registers and checks messages
// against.
const QString TDScriptingService::ServiceName = QStringLiteral("com.quelmont.Scrivane");
const QString TDScriptingService::RootPath = QStringLiteral("/com/quelmont/Scrivane");
const QString TDScriptingService::ApplicationInterface = QStringLiteral("com.quelmont.Scrivane.Application");
const QString TDScriptingService::DocumentInterface = QStringLiteral("com.quelmont.Scrivane.Document");
const QString TDScriptingService::GraphicInterface = QStringLiteral("com.quelmont.Scrivane.Graphic");
// Sent when a document list operation fails, or when no document is open for CurrentDocument.
const QString TDScriptingService::NoSuchElementError =
    QStringLiteral("com.quelmont.Scrivane.Error.NoSuchElement");

namespace {

// Standard interface and error names of the bus, used to recognise Properties and Introspectable
// calls and to name errors in replies.
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString IntrospectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");
const QString InvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString UnknownObject = QStringLiteral("org.freedesktop.DBus.Error.UnknownObject");
const QString UnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
const QString UnknownProperty = QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty");
const QString UnknownInterface = QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface");
const QString PropertyReadOnly = QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly");

using Numbers = QList<double>;
using NumberLists = QList<QList<double>>;

// --- Values from the bus ----------------------------------------------------------------------

std::optional<std::vector<double>> numbersOf(const QDBusArgument &argument)
{
    const QString signature = argument.currentSignature();
    // Only an array of one basic numeric type is read: the signature must be "a" plus exactly one
    // type code, so nested arrays, structs and strings fail here.
    if (argument.currentType() != QDBusArgument::ArrayType || signature.size() != 2)
        return std::nullopt;
    const char type = signature.at(1).toLatin1();
    // The allowed codes are double, the signed and unsigned integers of each width, and byte; the
    // switch below reads the matching C++ type.
    if (std::string_view("dinuxtqy").find(type) == std::string_view::npos)
        return std::nullopt;
    std::vector<double> numbers;
    argument.beginArray();
    while (!argument.atEnd()) {
        switch (type) {
        case 'd': {
            double v;
            argument >> v;
            numbers.push_back(v);
            break;
        }
        case 'i': {
            int v;
            argument >> v;
            numbers.push_back(v);
            break;
        }
        case 'n': {
            short v;
            argument >> v;
            numbers.push_back(v);
            break;
        }
        case 'u': {
            uint v;
            argument >> v;
            numbers.push_back(v);
            break;
        }
        case 'x': {
            qlonglong v;
            argument >> v;
            // 64-bit integers lose precision above 2^53 when they become doubles.
            numbers.push_back(double(v));
            break;
        }
        case 't': {
            qulonglong v;
            argument >> v;
            numbers.push_back(double(v));
            break;
        }
        case 'q': {
            ushort v;
            argument >> v;
            numbers.push_back(v);
            break;
        }
        // Only the byte code reaches this branch, since every other code was refused above.
        default: {
            uchar v;
            argument >> v;
            numbers.push_back(v);
            break;
        }
        }
    }
    argument.endArray();
    return numbers;
}

std::optional<double> numberOf(const QVariant &value)
{
    // Any plain numeric variant becomes a double; a bool or string gives nullopt, so true is never
    // taken as 1.
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

std::optional<std::vector<double>> numbersOf(const QVariant &value)
{
    // A value from the bus arrives as a QDBusArgument, while a value built in this process arrives
    // as the registered QList<double>; both forms are accepted.
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return numbersOf(value.value<QDBusArgument>());
    if (value.metaType() == QMetaType::fromType<Numbers>()) {
        const Numbers list = value.value<Numbers>();
        return std::vector<double>(list.begin(), list.end());
    }
    return std::nullopt;
}

std::optional<std::vector<std::vector<double>>> numberListsOf(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<NumberLists>()) {
        std::vector<std::vector<double>> lists;
        for (const Numbers &list : value.value<NumberLists>())
            lists.emplace_back(list.begin(), list.end());
        return lists;
    }
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = value.value<QDBusArgument>();
    // The value must be an array of arrays. Each inner array goes through numbersOf, and a single
    // inner array of a non-numeric type fails the whole value.
    if (argument.currentType() != QDBusArgument::ArrayType ||
        !argument.currentSignature().startsWith(QLatin1String("aa")))
        return std::nullopt;
    std::vector<std::vector<double>> lists;
    argument.beginArray();
    while (!argument.atEnd()) {
        auto numbers = numbersOf(argument);
        if (!numbers)
            return std::nullopt;
        lists.push_back(std::move(*numbers));
    }
    argument.endArray();
    return lists;
}

Numbers toNumbers(const std::vector<double> &values)
{
    return Numbers(values.begin(), values.end());
}

std::optional<Point> pointOf(const QVariant &value)
{
    const auto numbers = numbersOf(value);
    // Exactly two numbers make a point; an array of one or three is refused.
    if (!numbers || numbers->size() != 2)
        return std::nullopt;
    return Point(float((*numbers)[0]), float((*numbers)[1]));
}

// --- The graphic's properties --------------------------------------------------------------------

using Getter = QVariant (*)(TDGraphicScripting &);
using Setter = bool (*)(TDGraphicScripting &, const QVariant &, QString *);

// One row per scripted graphic property: the name seen on the bus, a getter, and a setter that
// returns false and fills the error string when the value is refused.
struct GraphicProperty {
    const char *name;
    Getter get;
    Setter set; // null: read only
    // Whether setting it moves or reshapes the graphic (one "Transform").
    bool geometry = false;
};

// Fills the error and returns false, so that setters can return its result directly.
bool wrongKind(QString *error, const char *kind)
{
    *error = QStringLiteral("The value must be %1.").arg(QLatin1String(kind));
    return false;
}

template <typename Apply> bool withNumber(const QVariant &value, QString *error, Apply apply)
{
    const auto number = numberOf(value);
    return number ? apply(*number) : wrongKind(error, "a number");
}

template <typename Apply> bool withNumbers(const QVariant &value, QString *error, Apply apply)
{
    const auto numbers = numbersOf(value);
    return numbers ? apply(*numbers) : wrongKind(error, "an array of numbers");
}

template <typename Apply> bool withPoint(const QVariant &value, QString *error, Apply apply)
{
    const auto point = pointOf(value);
    return point ? apply(*point) : wrongKind(error, "two numbers [x, y]");
}

template <typename Apply> bool withString(const QVariant &value, QString *error, Apply apply)
{
    if (value.metaType().id() != QMetaType::QString)
        return wrongKind(error, "a string");
    apply(value.toString());
    return true;
}

template <typename Apply> bool withText(const QVariant &value, QString *error, Apply apply)
{
    if (value.metaType().id() != QMetaType::QString)
        return wrongKind(error, "a string");
    return apply(value.toString());
}

template <typename Apply> bool withBool(const QVariant &value, QString *error, Apply apply)
{
    if (value.metaType().id() != QMetaType::Bool)
        return wrongKind(error, "a boolean");
    apply(value.toBool());
    return true;
}

template <typename Apply> bool withInteger(const QVariant &value, QString *error, Apply apply)
{
    const auto number = numberOf(value);
    // A whole number must have no fraction and lie within ±1e9, so the cast to int cannot
    // overflow. Example: 3.0 passes as 3, while 3.5 and 2e9 are refused.
    if (!number || *number != std::trunc(*number) || std::abs(*number) > 1e9)
        return wrongKind(error, "a whole number");
    apply(int(*number));
    return true;
}

QString kindOf(const TDGraphic &graphic)
{
    // The exact class names the list, not a subclass.
    const auto &type = typeid(graphic);
    if (type == typeid(TDOval))
        return QStringLiteral("ovals");
    if (type == typeid(TDRectangle))
        return QStringLiteral("rectangles");
    if (type == typeid(TDBezierGraphic))
        return QStringLiteral("paths");
    // Any other class, including a subclass of the three above, is listed as graphics.
    return QStringLiteral("graphics");
}

using S = TDGraphicScripting;
// clang-format off
const GraphicProperty GraphicProperties[] = {
    {"Kind", [](S &s) { return QVariant(kindOf(s.graphic())); }, nullptr},
    {"Selected", [](S &s) { return QVariant(s.isSelected()); }, nullptr},
    {"FillColor", [](S &s) { return QVariant::fromValue(toNumbers(s.fillColor())); },
     [](S &s, const QVariant &v, QString *e) { return withNumbers(v, e, [&](const std::vector<double> &c) { return s.setFillColor(c, e); }); }},
    {"FillType", [](S &s) { return QVariant(s.fillType()); },
     [](S &s, const QVariant &v, QString *e) { return withString(v, e, [&](const QString &c) { s.setFillType(c); }); }},
    {"FillImageLocation", [](S &s) { return QVariant(s.fillImageLocation()); },
     [](S &s, const QVariant &v, QString *e) { return withString(v, e, [&](const QString &c) { s.setFillImageLocation(c); }); }},
    {"FillImageAlpha", [](S &s) { return QVariant(s.fillImageAlpha()); },
     [](S &s, const QVariant &v, QString *e) { return withNumber(v, e, [&](double a) { return s.setFillImageAlpha(a, e); }); }},
    {"FillImageSize", [](S &s) { const Size z = s.fillImageSize(); return QVariant::fromValue(Numbers{z.width, z.height}); }, nullptr},
    {"FillText", [](S &s) { return QVariant(s.fillText()); },
     [](S &s, const QVariant &v, QString *e) { return withString(v, e, [&](const QString &t) { s.setFillText(t); }); }},
    {"FillTextPadding", [](S &s) { return QVariant(s.fillTextPadding()); },
     [](S &s, const QVariant &v, QString *e) { return withNumber(v, e, [&](double p) { return s.setFillTextPadding(p, e); }); }},
    {"FillTextHyphenation", [](S &s) { return QVariant(s.fillTextHyphenation()); },
     [](S &s, const QVariant &v, QString *e) { return withNumber(v, e, [&](double h) { return s.setFillTextHyphenation(h, e); }); }},
    {"FillTextFont", [](S &s) { return QVariant(s.textFont(S::Text::Fill)); },
     [](S &s, const QVariant &v, QString *e) { return withText(v, e, [&](const QString &f) { return s.setTextFont(S::Text::Fill, f, e); }); }},
    {"FillTextSize", [](S &s) { return QVariant(s.textSize(S::Text::Fill)); },
     [](S &s, const QVariant &v, QString *e) { return withNumber(v, e, [&](double z) { return s.setTextSize(S::Text::Fill, z, e); }); }},
    {"FillTextColor", [](S &s) { return QVariant::fromValue(toNumbers(s.textColor(S::Text::Fill))); },
     [](S &s, const QVariant &v, QString *e) { return withNumbers(v, e, [&](const std::vector<double> &c) { return s.setTextColor(S::Text::Fill, c, e); }); }},
    {"GradientInfo",
     [](S &s) {
         // Each stop reads back as one list of its position followed by its colour components.
         // Example: a stop at 0.5 with colour [1, 0, 0, 1] reads [0.5, 1, 0, 0, 1].
         NumberLists stops;
         for (const auto &stop : s.gradientInfo()) {
             Numbers entry{stop.position};
             entry.append(toNumbers(stop.color));
             stops.append(entry);
         }
         return QVariant::fromValue(stops);
     },
     [](S &s, const QVariant &v, QString *e) {
         const auto lists = numberListsOf(v);
         if (!lists)
             return wrongKind(e, "an array of stops [position, red, green, blue(, alpha)]");
         std::vector<S::GradientStop> stops;
         for (const auto &list : *lists) {
             if (list.empty())
                 return wrongKind(e, "an array of stops [position, red, green, blue(, alpha)]");
             // The first number of a stop is its position, and the rest are passed on as its
             // colour; an empty stop is refused just above.
             stops.push_back({list[0], std::vector<double>(list.begin() + 1, list.end())});
         }
         return s.setGradientInfo(stops, e);
     }},
    {"GradientStart", [](S &s) { const Point p = s.gradientStart(); return QVariant::fromValue(Numbers{p.x, p.y}); },
     [](S &s, const QVariant &v, QString *e) { return withPoint(v, e, [&](Point p) { return s.setGradientStart(p, e); }); }},
    {"GradientEnd", [](S &s) { const Point p = s.gradientEnd(); return QVariant::fromValue(Numbers{p.x, p.y}); },
     [](S &s, const QVariant &v, QString *e) { return withPoint(v, e, [&](Point p) { return s.setGradientEnd(p, e); }); }},
    {"StrokeColor", [](S &s) { return QVariant::fromValue(toNumbers(s.strokeColor())); },
     [](S &s, const QVariant &v, QString *e) { return withNumbers(v, e, [&](const std::vector<double> &c) { return s.setStrokeColor(c, e); }); }},
    {"StrokeType", [](S &s) { return QVariant(s.strokeType()); },
     [](S &s, const QVariant &v, QString *e) { return withString(v, e, [&](const QString &c) { s.setStrokeType(c); }); }},
    {"StrokeWidth", [](S &s) { return QVariant(s.strokeWidth()); },
     [](S &s, const QVariant &v, QString *e) { return withNumber(v, e, [&](double w) { return s.setStrokeWidth(w, e); }); }},
    {"StrokeArtType", [](S &s) { return QVariant(s.strokeArtType()); },
     [](S &s, const QVariant &v, QString *e) { return withInteger(v, e, [&](int b) { s.setStrokeArtType(b); }); }},
    {"StrokeStartArrow", [](S &s) { return QVariant(s.strokeStartArrow()); },
     [](S &s, const QVariant &v, QString *e) { return withInteger(v, e, [&](int a) { s.setStrokeStartArrow(a); }); }},
    {"StrokeEndArrow", [](S &s) { return QVariant(s.strokeEndArrow()); },
     [](S &s, const QVariant &v, QString *e) { return withInteger(v, e, [&](int a) { s.setStrokeEndArrow(a); }); }},
    {"StrokeStartArrowSize", [](S &s) { return QVariant(s.strokeStartArrowSize()); },
     [](S &s, const QVariant &v, QString *e) { return withNumber(v, e, [&](double p) { return s.setStrokeStartArrowSize(p, e); }); }},
    {"StrokeEndArrowSize", [](S &s) { return QVariant(s.strokeEndArrowSize()); },
     [](S &s, const QVariant &v, QString *e) { return withNumber(v, e, [&](double p) { return s.setStrokeEndArrowSize(p, e); }); }},
    {"StrokeStartArrowMorph", [](S &s) { return QVariant(s.strokeStartArrowMorph()); },
     [](S &s, const QVariant &v, QString *e) { return withBool(v, e, [&](bool m) { s.setStrokeStartArrowMorph(m); }); }},
    {"StrokeEndArrowMorph", [](S &s) { return QVariant(s.strokeEndArrowMorph()); },
     [](S &s, const QVariant &v, QString *e) { return withBool(v, e, [&](bool m) { s.setStrokeEndArrowMorph(m); }); }},
    {"StrokeDashes", [](S &s) { return QVariant::fromValue(toNumbers(s.strokeDashes())); },
     [](S &s, const QVariant &v, QString *e) { return withNumbers(v, e, [&](const std::vector<double> &d) { return s.setStrokeDashes(d, e); }); }},
    {"StrokeText", [](S &s) { return QVariant(s.strokeText()); },
     [](S &s, const QVariant &v, QString *e) { return withString(v, e, [&](const QString &t) { s.setStrokeText(t); }); }},
    {"StrokeTextFont", [](S &s) { return QVariant(s.textFont(S::Text::Stroke)); },
     [](S &s, const QVariant &v, QString *e) { return withText(v, e, [&](const QString &f) { return s.setTextFont(S::Text::Stroke, f, e); }); }},
    {"StrokeTextSize", [](S &s) { return QVariant(s.textSize(S::Text::Stroke)); },
     [](S &s, const QVariant &v, QString *e) { return withNumber(v, e, [&](double z) { return s.setTextSize(S::Text::Stroke, z, e); }); }},
    {"StrokeTextColor", [](S &s) { return QVariant::fromValue(toNumbers(s.textColor(S::Text::Stroke))); },
     [](S &s, const QVariant &v, QString *e) { return withNumbers(v, e, [&](const std::vector<double> &c) { return s.setTextColor(S::Text::Stroke, c, e); }); }},
    {"XPosition", [](S &s) { return QVariant(s.xPosition()); },
     [](S &s, const QVariant &v, QString *e) { return withNumber(v, e, [&](double x) { return s.setXPosition(x, e); }); }, true},
    {"YPosition", [](S &s) { return QVariant(s.yPosition()); },
     [](S &s, const QVariant &v, QString *e) { return withNumber(v, e, [&](double y) { return s.setYPosition(y, e); }); }, true},
    {"Width", [](S &s) { return QVariant(s.width()); },
     [](S &s, const QVariant &v, QString *e) { return withNumber(v, e, [&](double w) { return s.setWidth(w, e); }); }, true},
    {"Height", [](S &s) { return QVariant(s.height()); },
     [](S &s, const QVariant &v, QString *e) { return withNumber(v, e, [&](double h) { return s.setHeight(h, e); }); }, true},
};
// clang-format on

const GraphicProperty *graphicProperty(const QString &name)
{
    // A linear, case-sensitive search by exact name; an unknown name gives null.
    for (const GraphicProperty &property : GraphicProperties)
        if (name == QLatin1String(property.name))
            return &property;
    return nullptr;
}

// Everything one call changes is one undo step.
class UndoStep {
public:
    // Opens an undo group on construction and closes it on destruction. Because the destructor
    // runs as the handler returns, the group is closed on every early error return too. A document
    // without an undo manager gets no grouping.
    explicit UndoStep(TDDocument &document) : m_undo(document.undoManager())
    {
        if (m_undo)
            m_undo->beginUndoGrouping();
    }
    ~UndoStep()
    {
        if (!m_undo)
            return;
        // The action is named from the UndoStrings table only when name() was called; an unnamed
        // step sets no action name here.
        if (!m_action.isEmpty())
            m_undo->setActionName(StringTable::lookup(QStringLiteral("UndoStrings"), m_action));
        m_undo->endUndoGrouping();
    }
    UndoStep(const UndoStep &) = delete;
    UndoStep &operator=(const UndoStep &) = delete;
    void name(const QString &action) { m_action = action; }

private:
    TDUndoManager *m_undo;
    QString m_action;
};

// Sets the properties of a map on a graphic, stopping at the first that
// fails.
bool applyProperties(TDGraphic &graphic, const QVariantMap &properties, QString *errorName, QString *error)
{
    TDGraphicScripting scripting(graphic);
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        // The error name tells a read-only property (one with a null setter) from an unknown one.
        const GraphicProperty *property = graphicProperty(it.key());
        if (!property || !property->set) {
            *errorName = property ? PropertyReadOnly : UnknownProperty;
            *error = QStringLiteral("A graphic has no property “%1” to set.").arg(it.key());
            return false;
        }
        QVariant value = it.value();
        // Values inside an a{sv} map arrive wrapped in a QDBusVariant; unwrapping them lets the
        // setters see the value itself.
        if (value.metaType() == QMetaType::fromType<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        // QVariantMap keeps its keys sorted, so properties are set in key order, and those set
        // before a failing one stay set on the graphic.
        if (!property->set(scripting, value, error)) {
            *errorName = InvalidArgs;
            *error = QStringLiteral("%1: %2").arg(it.key(), *error);
            return false;
        }
    }
    return true;
}

// The position and size a new graphic is given with (taken out of the
// properties): where it is made, rather than a 100 × 100 square moved and
// scaled there, which would scale its text and fill with it.
bool takeNewBounds(QVariantMap &properties, Rect &bounds, QString *errorName, QString *error)
{
    // Positions are clamped to ±1e7, and sizes to between MinimumSize and 1e7.
    constexpr double Largest = 1e7;
    // Each key is bound to a field of bounds by reference, so one loop fills all four.
    const struct {
        const char *key;
        float &value;
        double low;
    } places[] = {{"XPosition", bounds.origin.x, -Largest},
                  {"YPosition", bounds.origin.y, -Largest},
                  {"Width", bounds.size.width, TDGraphicScripting::MinimumSize},
                  {"Height", bounds.size.height, TDGraphicScripting::MinimumSize}};
    for (const auto &place : places) {
        const QString key = QLatin1String(place.key);
        if (!properties.contains(key))
            continue;
        // take removes the key, so applyProperties does not set it again on the finished graphic.
        QVariant value = properties.take(key);
        if (value.metaType() == QMetaType::fromType<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        const std::optional<double> number = numberOf(value);
        if (!number || !std::isfinite(*number)) {
            *errorName = InvalidArgs;
            *error = QStringLiteral("%1: The value must be a finite number.").arg(key);
            return false;
        }
        // Example: a Width of −5 becomes MinimumSize and an XPosition of 2e7 becomes 1e7; keys
        // that are absent keep the values from newGraphicBounds.
        place.value = float(std::clamp(*number, place.low, Largest));
    }
    return true;
}

std::optional<quint64> idOf(QStringView text)
{
    bool ok = false;
    const quint64 id = text.toULongLong(&ok);
    // The segment must parse whole as an unsigned decimal number; "abc", "7x" and "0" all give
    // nullopt, so 0 never names an object.
    return ok && id ? std::optional<quint64>(id) : std::nullopt;
}

} // namespace

// --- The service ----------------------------------------------------------------------------------

struct TDScriptingService::Target {
    // None means the path names no object; handleMessage answers such a call with UnknownObject.
    enum class Kind { None, Application, Document, Graphic } kind = Kind::None;
    TDDocument *document = nullptr;
    TDGraphic *graphic = nullptr;
};

TDScriptingService::TDScriptingService(DocumentList documents, QObject *parent)
    : QDBusVirtualObject(parent), m_documents(std::move(documents))
{
    // Registering the list types lets QList<double> and its nested form be sent as D-Bus arrays of
    // doubles and arrays of those arrays.
    qDBusRegisterMetaType<Numbers>();
    qDBusRegisterMetaType<NumberLists>();
}

TDScriptingService::~TDScriptingService()
{
    unregister();
}

QString TDScriptingService::instanceServiceName()
{
    // One name per process: the service name followed by ".i" and the process id, so every running
    // instance can be reached by its own name.
    return ServiceName + QStringLiteral(".i") + QString::number(QCoreApplication::applicationPid());
}

bool TDScriptingService::registerOn(QDBusConnection connection)
{
    // Unregistering first lets registerOn be called again, for example on another connection,
    // without leaving the old registration behind.
    unregister();
    if (!connection.isConnected()) {
        qWarning().noquote() << QStringLiteral("Scripting is off: there is no session bus.");
        return false;
    }
    // SubPath makes this one virtual object receive calls for every path below the root, which is
    // how documents and graphics are served without registering each of them.
    if (!connection.registerVirtualObject(RootPath, this, QDBusConnection::SubPath)) {
        qWarning().noquote() << QStringLiteral("Scripting is off: %1").arg(connection.lastError().message());
        return false;
    }
    m_connection = connection;
    m_registered = true;
    // Failing to take the instance name only warns; the object tree stays registered and the call
    // still returns true.
    if (!connection.registerService(instanceServiceName()))
        qWarning().noquote() << QStringLiteral("The name %1 could not be taken on the session bus: %2")
                                    .arg(instanceServiceName(), connection.lastError().message());
    // The plain name belongs to the first instance that runs.
    connection.registerService(ServiceName);
    return true;
}

void TDScriptingService::unregister()
{
    if (!m_registered)
        return;
    m_connection.unregisterObject(RootPath, QDBusConnection::UnregisterTree);
    m_connection.unregisterService(instanceServiceName());
    // The plain name is released only when this connection owns it, so another instance that holds
    // it keeps it.
    if (m_connection.interface() &&
        m_connection.interface()->serviceOwner(ServiceName).value() == m_connection.baseService())
        m_connection.unregisterService(ServiceName);
    m_registered = false;
}

QString TDScriptingService::documentPath(const TDDocument &document)
{
    // Example: a document with id 7 is at the root path plus /documents/7, and its graphic 12 is
    // at that path plus /graphics/12.
    return RootPath + QStringLiteral("/documents/") + QString::number(document.objectId().value);
}

QString TDScriptingService::graphicPath(const TDDocument &document, const TDGraphic &graphic)
{
    return documentPath(document) + QStringLiteral("/graphics/") + QString::number(graphic.objectId().value);
}

QString TDScriptingService::interfaceXml(const QString &interface)
{
    // Reads the interface description from the application's resources and keeps only the
    // interface element plus a newline, so that child nodes can be appended. A missing file or
    // missing tags give an empty string.
    QFile file(QStringLiteral(":/dbus/%1.xml").arg(interface));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype start = text.indexOf(QLatin1String("<interface"));
    const QString end = QStringLiteral("</interface>");
    const qsizetype stop = text.indexOf(end, start);
    // stop + end.size() − start is the length from the opening tag through the closing tag.
    return start < 0 || stop < 0 ? QString() : text.mid(start, stop + end.size() - start) + QLatin1Char('\n');
}

TDScriptingService::Target TDScriptingService::resolve(const QString &path) const
{
    Target target;
    if (path == RootPath) {
        target.kind = Target::Kind::Application;
        return target;
    }
    const QString documentsPrefix = RootPath + QStringLiteral("/documents/");
    if (!path.startsWith(documentsPrefix))
        return target;
    const QStringList parts = path.mid(documentsPrefix.size()).split(QLatin1Char('/'));
    // Only "<doc>" and "<doc>/graphics/<graphic>" name objects here; "<doc>/graphics" is a folder
    // and resolves to None, and introspect handles it.
    if (parts.size() != 1 && !(parts.size() == 3 && parts[1] == QLatin1String("graphics")))
        return target;
    const auto documentId = idOf(parts[0]);
    if (!documentId)
        return target;
    // The open documents are fetched from the injected function on every call, so a closed
    // document's path stops resolving at once.
    const std::vector<TDDocument *> documents = m_documents();
    for (TDDocument *document : documents)
        if (document && document->objectId().value == *documentId)
            target.document = document;
    // The cache is pruned of documents that are no longer open, but only when it holds more
    // entries than there are open documents, so most calls skip the scan.
    if (m_graphicIndexes.size() > documents.size())
        std::erase_if(m_graphicIndexes, [&documents](const auto &entry) {
            return std::find(documents.begin(), documents.end(), entry.first) == documents.end();
        });
    if (!target.document)
        return target;
    if (parts.size() == 1) {
        target.kind = Target::Kind::Document;
        return target;
    }
    const auto graphicId = idOf(parts[2]);
    // operator[] creates a document's index on first use; that index then finds the graphic by id.
    target.graphic = graphicId ? m_graphicIndexes[target.document].find(*target.document, *graphicId) : nullptr;
    // A layer is no graphic of the lists.
    if (target.graphic && !dynamic_cast<TDLayer *>(target.graphic))
        target.kind = Target::Kind::Graphic;
    return target;
}

QString TDScriptingService::introspect(const QString &path) const
{
    const Target target = resolve(path);
    switch (target.kind) {
    case Target::Kind::Application: {
        // The application object also lists a documents child node, so a browser of the tree can
        // walk down into it.
        QString xml = interfaceXml(ApplicationInterface) + QStringLiteral("<node name=\"documents\"/>\n");
        return xml;
    }
    case Target::Kind::Document: {
        QString xml = interfaceXml(DocumentInterface) + QStringLiteral("<node name=\"graphics\"/>\n");
        return xml;
    }
    case Target::Kind::Graphic:
        return interfaceXml(GraphicInterface);
    case Target::Kind::None:
        break;
    }
    // The folders of the tree list what they hold.
    QString xml;
    // Folder paths resolve to None but still introspect, listing their children by id; any other
    // path gives an empty answer.
    if (path == RootPath + QStringLiteral("/documents")) {
        for (TDDocument *document : m_documents())
            if (document)
                xml += QStringLiteral("<node name=\"%1\"/>\n").arg(document->objectId().value);
    } else if (path.endsWith(QLatin1String("/graphics"))) {
        // chopped(9) removes "/graphics", so the owner document's path can be resolved.
        const Target owner = resolve(path.chopped(9));
        if (owner.kind == Target::Kind::Document)
            for (const auto &graphic :
                 TDDocumentScripting(*owner.document).elements(TDDocumentScripting::List::Graphics))
                xml += QStringLiteral("<node name=\"%1\"/>\n").arg(graphic->objectId().value);
    }
    return xml;
}

bool TDScriptingService::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    // Signals and replies that reach the object are not handled; returning false passes them back
    // to the bus library.
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    // Introspection of the tree is answered by the bus library from introspect().
    if (message.interface() == IntrospectableInterface)
        return false;
    const Target target = resolve(message.path());
    QDBusMessage reply =
        target.kind == Target::Kind::None
            ? message.createErrorReply(UnknownObject, QStringLiteral("There is no object at %1; it may "
                                                                     "have been closed or deleted.")
                                                          .arg(message.path()))
            : dispatch(message, target);
    // The call is still carried out when no reply is wanted; only the sending is skipped.
    if (!message.isReplyRequired())
        return true;
    QDBusConnection(connection).send(reply);
    return true;
}

QDBusMessage TDScriptingService::dispatch(const QDBusMessage &message, const Target &target)
{
    // Properties calls go to properties() for any kind of target; other calls must name the
    // object's own interface or none.
    if (message.interface() == PropertiesInterface)
        return properties(message, target);
    switch (target.kind) {
    case Target::Kind::Application:
        if (message.interface().isEmpty() || message.interface() == ApplicationInterface)
            return applicationCall(message);
        break;
    case Target::Kind::Document:
        if (message.interface().isEmpty() || message.interface() == DocumentInterface)
            return documentCall(message, *target.document);
        break;
    case Target::Kind::Graphic:
        if (message.interface().isEmpty() || message.interface() == GraphicInterface)
            return graphicCall(message, *target.document, *target.graphic);
        break;
    case Target::Kind::None:
        break;
    }
    return message.createErrorReply(
        UnknownInterface, QStringLiteral("%1 has no interface %2.").arg(message.path(), message.interface()));
}

QDBusMessage TDScriptingService::properties(const QDBusMessage &message, const Target &target)
{
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    // Each Properties method has one accepted signature; Set, for example, must be called with
    // (ssv).
    const QString expected = member == QLatin1String("Get")      ? QStringLiteral("ss")
                             : member == QLatin1String("GetAll") ? QStringLiteral("s")
                             : member == QLatin1String("Set")    ? QStringLiteral("ssv")
                                                                 : QString();
    if (expected.isEmpty())
        return message.createErrorReply(UnknownMethod,
                                        QStringLiteral("Properties have no method %1.").arg(member));
    if (message.signature() != expected)
        return message.createErrorReply(InvalidArgs, QStringLiteral("%1 takes (%2).").arg(member, expected));
    // The signature check above ensures the arguments are there, so args[0] exists.
    const QString interface = args[0].toString();
    const QString name = args.size() > 1 ? args[1].toString() : QString();

    if (target.kind == Target::Kind::Document) {
        // An empty interface is accepted for Get and Set but not for GetAll. Example: GetAll("")
        // on a document gets UnknownInterface.
        if (interface != DocumentInterface && !(interface.isEmpty() && member != QLatin1String("GetAll")))
            return message.createErrorReply(UnknownInterface,
                                            QStringLiteral("No interface %1 here.").arg(interface));
        TDDocumentScripting scripting(*target.document);
        auto value = [&](const QString &key) -> std::optional<QVariant> {
            if (key == QLatin1String("Name"))
                return QVariant(target.document->displayName());
            if (key == QLatin1String("PageWidth"))
                return QVariant(scripting.pageWidth());
            if (key == QLatin1String("PageHeight"))
                return QVariant(scripting.pageHeight());
            return std::nullopt;
        };
        if (member == QLatin1String("GetAll")) {
            QVariantMap all;
            for (const QString &key :
                 {QStringLiteral("Name"), QStringLiteral("PageWidth"), QStringLiteral("PageHeight")})
                all.insert(key, *value(key));
            return message.createReply(QVariant(all));
        }
        if (member == QLatin1String("Get")) {
            const auto found = value(name);
            return found ? message.createReply(QVariant::fromValue(QDBusVariant(*found)))
                         : message.createErrorReply(
                               UnknownProperty, QStringLiteral("A document has no property “%1”.").arg(name));
        }
        if (name == QLatin1String("Name"))
            return message.createErrorReply(PropertyReadOnly,
                                            QStringLiteral("A document's name cannot be set."));
        if (name != QLatin1String("PageWidth") && name != QLatin1String("PageHeight"))
            return message.createErrorReply(UnknownProperty,
                                            QStringLiteral("A document has no property “%1”.").arg(name));
        // args[2] is the v argument; its inner value must be a plain number.
        const auto number = numberOf(args[2].value<QDBusVariant>().variant());
        if (!number)
            return message.createErrorReply(InvalidArgs, QStringLiteral("%1 must be a number.").arg(name));
        QString error;
        // Changing the page size runs in an unnamed undo step.
        UndoStep step(*target.document);
        const bool done = name == QLatin1String("PageWidth") ? scripting.setPageWidth(*number, &error)
                                                             : scripting.setPageHeight(*number, &error);
        return done ? message.createReply() : message.createErrorReply(InvalidArgs, error);
    }

    if (target.kind == Target::Kind::Graphic) {
        if (interface != GraphicInterface && !(interface.isEmpty() && member != QLatin1String("GetAll")))
            return message.createErrorReply(UnknownInterface,
                                            QStringLiteral("No interface %1 here.").arg(interface));
        TDGraphicScripting scripting(*target.graphic);
        if (member == QLatin1String("GetAll")) {
            QVariantMap all;
            for (const GraphicProperty &property : GraphicProperties)
                all.insert(QLatin1String(property.name), property.get(scripting));
            return message.createReply(QVariant(all));
        }
        const GraphicProperty *property = graphicProperty(name);
        if (!property)
            return message.createErrorReply(UnknownProperty,
                                            QStringLiteral("A graphic has no property “%1”.").arg(name));
        if (member == QLatin1String("Get"))
            return message.createReply(QVariant::fromValue(QDBusVariant(property->get(scripting))));
        if (!property->set)
            return message.createErrorReply(PropertyReadOnly,
                                            QStringLiteral("“%1” cannot be set.").arg(name));
        QString error;
        UndoStep step(*target.document);
        // Only the geometry properties name their step Transform; other properties leave it
        // unnamed.
        if (property->geometry)
            step.name(QStringLiteral("Transform"));
        if (!property->set(scripting, args[2].value<QDBusVariant>().variant(), &error))
            return message.createErrorReply(InvalidArgs, QStringLiteral("%1: %2").arg(name, error));
        return message.createReply();
    }

    // The application object has no properties.
    if (member == QLatin1String("GetAll"))
        return message.createReply(QVariant(QVariantMap()));
    return message.createErrorReply(UnknownProperty,
                                    QStringLiteral("The application has no property “%1”.").arg(name));
}

QDBusMessage TDScriptingService::applicationCall(const QDBusMessage &message)
{
    const std::vector<TDDocument *> documents = m_documents();
    // A method matches only by name and exact signature; Documents called with arguments gets
    // UnknownMethod.
    if (message.member() == QLatin1String("Documents") && message.signature().isEmpty()) {
        QList<QDBusObjectPath> paths;
        for (const TDDocument *document : documents)
            if (document)
                paths.append(QDBusObjectPath(documentPath(*document)));
        return message.createReply(QVariant::fromValue(paths));
    }
    if (message.member() == QLatin1String("CurrentDocument") && message.signature().isEmpty()) {
        // The current document is the first one in the injected list.
        if (documents.empty() || !documents.front())
            return message.createErrorReply(NoSuchElementError, QStringLiteral("No document is open."));
        return message.createReply(QVariant::fromValue(QDBusObjectPath(documentPath(*documents.front()))));
    }
    return message.createErrorReply(
        UnknownMethod,
        QStringLiteral("The application has no method %1(%2).").arg(message.member(), message.signature()));
}

QDBusMessage TDScriptingService::documentCall(const QDBusMessage &message, TDDocument &document)
{
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    const QString signature = message.signature();
    // Elements takes (list); Insert and Replace take (list, index, properties); Remove takes
    // (list, index).
    const bool elements = member == QLatin1String("Elements") && signature == QLatin1String("s");
    const bool insert = member == QLatin1String("Insert") && signature == QLatin1String("sia{sv}");
    const bool remove = member == QLatin1String("Remove") && signature == QLatin1String("si");
    const bool replace = member == QLatin1String("Replace") && signature == QLatin1String("sia{sv}");
    if (!elements && !insert && !remove && !replace)
        return message.createErrorReply(
            UnknownMethod, QStringLiteral("A document has no method %1(%2).").arg(member, signature));
    // The first argument names the list, and the error reply names the four that are accepted.
    const auto list = TDDocumentScripting::listNamed(args[0].toString());
    if (!list)
        return message.createErrorReply(InvalidArgs,
                                        QStringLiteral("There is no list “%1”: the lists are graphics, "
                                                       "rectangles, ovals and paths.")
                                            .arg(args[0].toString()));
    TDDocumentScripting scripting(document);
    if (elements) {
        QList<QDBusObjectPath> paths;
        for (const auto &graphic : scripting.elements(*list))
            paths.append(QDBusObjectPath(graphicPath(document, *graphic)));
        return message.createReply(QVariant::fromValue(paths));
    }
    const int index = args[1].toInt();
    QString error;
    // The step opens after Elements has returned, so a read-only call never opens an undo group.
    UndoStep step(document);
    if (remove) {
        if (!scripting.remove(*list, index, &error))
            return message.createErrorReply(NoSuchElementError, error);
        return message.createReply();
    }
    // The properties are set before the graphic joins the drawing, so that
    // a value that fails leaves the drawing as it was.
    QVariantMap properties = qdbus_cast<QVariantMap>(args[2]);
    QString errorName;
    Rect bounds = TDDocumentScripting::newGraphicBounds();
    // Example: {Width: 50, FillType: …} makes the graphic 50 wide at the default position and then
    // sets FillType on it.
    if (!takeNewBounds(properties, bounds, &errorName, &error))
        return message.createErrorReply(errorName, error);
    const TDGraphicPtr graphic = TDDocumentScripting::makeGraphic(*list, bounds);
    if (!applyProperties(*graphic, properties, &errorName, &error))
        return message.createErrorReply(errorName, error);
    const bool done = insert ? scripting.insert(*list, graphic, index, &error)
                             : scripting.replace(*list, index, graphic, &error);
    // A false from insert or replace is reported as NoSuchElement with their message, and the new
    // graphic never joins the drawing.
    if (!done)
        return message.createErrorReply(NoSuchElementError, error);
    // The reply gives the new graphic's path, so a script can address it next.
    return message.createReply(QVariant::fromValue(QDBusObjectPath(graphicPath(document, *graphic))));
}

QDBusMessage TDScriptingService::graphicCall(const QDBusMessage &message, TDDocument &document,
                                             TDGraphic &graphic)
{
    const QString member = message.member();
    const QString signature = message.signature();
    const QList<QVariant> args = message.arguments();
    TDGraphicScripting scripting(graphic);
    QString error;
    UndoStep step(document);
    // Every graphic method names its step Transform; an unknown method returns before anything
    // changes, and the group closes empty.
    step.name(QStringLiteral("Transform"));
    bool done = false;
    if (member == QLatin1String("Translate") && signature == QLatin1String("dd"))
        done = scripting.translate(args[0].toDouble(), args[1].toDouble(), &error);
    else if (member == QLatin1String("Rotate") && signature == QLatin1String("d"))
        done = scripting.rotate(args[0].toDouble(), &error);
    else if (member == QLatin1String("Scale") && signature == QLatin1String("dd"))
        done = scripting.scale(args[0].toDouble(), args[1].toDouble(), &error);
    else
        return message.createErrorReply(
            UnknownMethod, QStringLiteral("A graphic has no method %1(%2).").arg(member, signature));
    return done ? message.createReply() : message.createErrorReply(InvalidArgs, error);
}

} // namespace scrivane
