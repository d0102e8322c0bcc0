/*
 * Turns one PDF page's content stream into drawing graphics: each operator is looked up by name,
 * its operands are checked against a short signature, and a member handler runs. The handlers
 * share a stack of graphics states and one current path, and text operators go to a separate text
 * scanner that calls back into this one. Painted paths are placed in document space at once and
 * added to the current state's layer node. Clips and forms open nested group nodes that are
 * finished when the state that opened them is popped. After scanPage succeeds, takeGraphics hands
 * over the root node's children.
 */
#include "document/TDPdfPageScanner.h"

#include "document/TDPdfObjects.h"
#include "document/TDPdfTextScanner.h"
#include "model/TDBezierGraphic.h"
#include "model/TDFillStyle.h"
#include "model/TDGroup.h"
#include "model/TDStrokeStyle.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace scrivane {

namespace {

// The blend modes by their PDF names, numbered as the drawing stores them.
std::optional<int> blendModeNamed(const std::string &name)
{
    // Both "Normal" and "Compatible" map to 0. Any name not in the table gives nullopt, and
    // callers decide whether to note it.
    static const std::map<std::string, int, std::less<>> modes{
        {"Normal", 0},      {"Compatible", 0}, {"Multiply", 1},    {"Screen", 2},      {"Overlay", 3},
        {"Darken", 4},      {"Lighten", 5},    {"ColorDodge", 6},  {"ColorBurn", 7},   {"SoftLight", 8},
        {"HardLight", 9},   {"Difference", 10}, {"Exclusion", 11}, {"Hue", 12},        {"Saturation", 13},
        {"Color", 14},      {"Luminosity", 15},
    };
    const auto found = modes.find(name);
    if (found == modes.end())
        return std::nullopt;
    return found->second;
}

// Reads an operand that is not a number as 0. Operands marked 'n' in a signature have already been
// checked by dispatch, so this default only applies to operators whose signature skips the check.
double number(const TDPdfContentLexer::Operand &o)
{
    return o.number().value_or(0);
}

} // namespace

// --- Matrix -------------------------------------------------------------------------------------

std::optional<TDPdfPageScanner::Matrix> TDPdfPageScanner::Matrix::inverted() const
{
    // Inverse of the affine matrix [a b c d e f]. For example, a uniform scale of 2 (a=d=2, e=f=0)
    // has det 4 and gives a=d=0.5. A singular or overflowing determinant, or any non-finite entry
    // in the result, gives nullopt.
    const double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det) || !std::isfinite(1 / det))
        return std::nullopt;
    const Matrix inverse{d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
    if (!inverse.isFinite())
        return std::nullopt;
    return inverse;
}

AffineTransform TDPdfPageScanner::Matrix::toAffine() const
{
    // Each entry is narrowed to float, so very large or very precise doubles lose precision here.
    return AffineTransform(float(a), float(b), float(c), float(d), float(e), float(f));
}

// --- Scanning -------------------------------------------------------------------------------------

TDPdfPageScanner::TDPdfPageScanner(QPDF &pdf, const Matrix &pageToDocument, const Rect &pageBox,
                                   const Limits &limits)
    : m_pdf(pdf), m_pageToDocument(pageToDocument), m_pageBox(pageBox), m_limits(limits),
      m_textScanner(std::make_unique<TDPdfTextScanner>(*this))
{
    // The root node has no group and no parent. fixGroup stops at it because it has no group, and
    // takeGraphics reads its children.
    m_root = newNode(nullptr, nullptr, false);
    State initial;
    initial.layer = m_root;
    m_states.push_back(initial);
}

TDPdfPageScanner::~TDPdfPageScanner() = default;

TDPdfPageScanner::Node *TDPdfPageScanner::newNode(const std::shared_ptr<TDGroup> &group, Node *parent,
                                                   bool clipping)
{
    // Nodes are owned by m_nodes through unique_ptr, so the raw Node pointers held by states and
    // parents stay valid while the vector grows.
    auto node = std::make_unique<Node>();
    node->group = group;
    node->parent = parent;
    node->clipping = clipping;
    m_nodes.push_back(std::move(node));
    return m_nodes.back().get();
}

bool TDPdfPageScanner::scanPage(QPDFObjectHandle page, QString *error)
{
    // A page without its own dictionary inherits one from the page tree. The walk follows /Parent
    // up to 64 levels and stops early at the first dictionary found or at a parent that is not a
    // dictionary.
    state().resources = page.getKey("/Resources");
    // Resources may be inherited from the page tree.
    QPDFObjectHandle node = page;
    for (int depth = 0; depth < 64 && !state().resources.isDictionary(); ++depth) {
        node = node.getKey("/Parent");
        if (!node.isDictionary())
            break;
        state().resources = node.getKey("/Resources");
    }
    // Pending text is flushed before the remaining states are popped, so it lands in the layer
    // that is still open. After a failure both steps are skipped, because the graphics will not be
    // used.
    const bool scanned = scanContent(page.getKey("/Contents"));
    if (!m_stopped)
        m_textScanner->flushPendingText();
    // Whatever is still saved at the end is finished like a restore.
    while (!m_states.empty() && !m_stopped)
        popState();
    // A failure recorded through fail takes priority; otherwise a generic message is reported. The
    // error pointer may be null.
    if (!scanned || m_stopped) {
        if (error)
            *error = m_failure.isEmpty() ? QStringLiteral("The page cannot be read.") : m_failure;
        return false;
    }
    return true;
}

TDGraphicArray TDPdfPageScanner::takeGraphics()
{
    // The root's children are moved out, so the scanner no longer holds them after this call.
    return std::move(m_root->children);
}

void TDPdfPageScanner::dispatch(std::string_view name, Operands &operands)
{
    // Unknown operators are dropped without a note.
    const Operator *entry = operatorNamed(name);
    if (!entry)
        return;
    const std::string_view signature = entry->signature;
    // An empty signature means the handler gets every operand unchecked. sc, scn, SC and SCN rely
    // on this, because their operand count depends on the colour space.
    if (!signature.empty()) {
        // Extra operands before the ones the operator takes are ignored,
        // as a stack of operands would.
        if (operands.size() < signature.size()) {
            // Example: "re" needs "nnnn", so three operands skip it, while five operands drop the
            // first and keep the last four.
            note(QStringLiteral("The operator %1 with too few operands was skipped.")
                     .arg(QString::fromLatin1(name.data(), qsizetype(name.size()))));
            return;
        }
        if (operands.size() > signature.size())
            operands.erase(operands.begin(), operands.end() - std::ptrdiff_t(signature.size()));
        for (size_t i = 0; i < signature.size(); ++i) {
            const Operand &o = operands[i];
            bool ok = false;
            // Each signature letter checks one operand: 'n' a number, 'N' a name, 's' a string,
            // 'a' an array. Any other letter leaves ok false, so the operator is skipped.
            switch (signature[i]) {
            case 'n':
                ok = o.number().has_value();
                break;
            case 'N':
                ok = o.isName();
                break;
            case 's':
                ok = o.isString();
                break;
            case 'a':
                ok = o.isArray();
                break;
            }
            if (!ok) {
                note(QStringLiteral("The operator %1 with operands of the wrong kind was skipped.")
                         .arg(QString::fromLatin1(name.data(), qsizetype(name.size()))));
                return;
            }
        }
    }
    entry->handler(*this, operands);
}

namespace {

// Operators are at most three bytes: packed into a number, they are found
// without a string comparison.
constexpr size_t LongestOperator = 3;

std::uint32_t operatorCode(std::string_view name)
{
    // Each byte is shifted in from the right, so "cm" becomes 0x636D. Names of one to three bytes
    // fit in the 32-bit code.
    std::uint32_t code = 0;
    for (char c : name)
        code = code << 8 | std::uint8_t(c);
    return code;
}

} // namespace

const TDPdfPageScanner::Operator *TDPdfPageScanner::operatorNamed(std::string_view name)
{
    // The code map is built once, on first use, from the table. Names longer than three bytes
    // cannot be operators and are rejected before lookup, so the packed code never overflows.
    static const std::unordered_map<std::uint32_t, Operator> byCode = [] {
        std::unordered_map<std::uint32_t, Operator> codes;
        for (const auto &[text, entry] : operatorTable())
            codes.emplace(operatorCode(text), entry);
        return codes;
    }();
    if (name.empty() || name.size() > LongestOperator)
        return nullptr;
    const auto found = byCode.find(operatorCode(name));
    return found == byCode.end() ? nullptr : &found->second;
}

const std::map<std::string, TDPdfPageScanner::Operator, std::less<>> &TDPdfPageScanner::operatorTable()
{
    using S = TDPdfPageScanner;
    // Each entry pairs an operand signature with a wrapper that calls the handler. run targets
    // this scanner, and runText forwards to the text scanner. F shares the f handler, and sc/scn
    // and SC/SCN share one handler per pair.
    static const std::map<std::string, Operator, std::less<>> table{
        {"cm", {"nnnnnn", &S::run<&S::opConcat>}},
        {"q", {"", &S::run<&S::opSave>}},
        {"Q", {"", &S::run<&S::opRestore>}},
        {"w", {"n", &S::run<&S::opLineWidth>}},
        {"J", {"n", &S::run<&S::opLineCap>}},
        {"j", {"n", &S::run<&S::opLineJoin>}},
        {"M", {"", &S::run<&S::opMiterLimit>}},
        {"d", {"an", &S::run<&S::opDash>}},
        {"ri", {"", &S::run<&S::opIntent>}},
        {"i", {"n", &S::run<&S::opFlatness>}},
        {"gs", {"N", &S::run<&S::opGraphicsState>}},
        {"m", {"nn", &S::run<&S::opMoveTo>}},
        {"l", {"nn", &S::run<&S::opLineTo>}},
        {"c", {"nnnnnn", &S::run<&S::opCurveTo>}},
        {"v", {"nnnn", &S::run<&S::opCurveToV>}},
        {"y", {"nnnn", &S::run<&S::opCurveToY>}},
        {"h", {"", &S::run<&S::opClosePath>}},
        {"re", {"nnnn", &S::run<&S::opRectangle>}},
        {"S", {"", &S::run<&S::opStroke>}},
        {"s", {"", &S::run<&S::opCloseStroke>}},
        {"f", {"", &S::run<&S::opFill>}},
        {"F", {"", &S::run<&S::opFill>}},
        {"f*", {"", &S::run<&S::opFillEvenOdd>}},
        {"B", {"", &S::run<&S::opFillStroke>}},
        {"B*", {"", &S::run<&S::opFillStrokeEvenOdd>}},
        {"b", {"", &S::run<&S::opCloseFillStroke>}},
        {"b*", {"", &S::run<&S::opCloseFillStrokeEvenOdd>}},
        {"n", {"", &S::run<&S::opEndPath>}},
        {"W", {"", &S::run<&S::opClip>}},
        {"W*", {"", &S::run<&S::opClipEvenOdd>}},
        {"g", {"n", &S::run<&S::opGrayFill>}},
        {"G", {"n", &S::run<&S::opGrayStroke>}},
        {"rg", {"nnn", &S::run<&S::opRGBFill>}},
        {"RG", {"nnn", &S::run<&S::opRGBStroke>}},
        {"k", {"nnnn", &S::run<&S::opCMYKFill>}},
        {"K", {"nnnn", &S::run<&S::opCMYKStroke>}},
        {"cs", {"N", &S::run<&S::opFillSpace>}},
        {"CS", {"N", &S::run<&S::opStrokeSpace>}},
        {"sc", {"", &S::run<&S::opFillColor>}},
        {"scn", {"", &S::run<&S::opFillColor>}},
        {"SC", {"", &S::run<&S::opStrokeColor>}},
        {"SCN", {"", &S::run<&S::opStrokeColor>}},
        {"BT", {"", &S::runText<&TDPdfTextScanner::opBeginText>}},
        {"TL", {"n", &S::runText<&TDPdfTextScanner::opLeading>}},
        {"Td", {"nn", &S::runText<&TDPdfTextScanner::opMoveText>}},
        {"TD", {"nn", &S::runText<&TDPdfTextScanner::opMoveTextLeading>}},
        {"T*", {"", &S::runText<&TDPdfTextScanner::opNextLine>}},
        {"Tm", {"nnnnnn", &S::runText<&TDPdfTextScanner::opTextMatrix>}},
        {"Tf", {"Nn", &S::runText<&TDPdfTextScanner::opFont>}},
        {"Tj", {"s", &S::runText<&TDPdfTextScanner::opShowText>}},
        {"'", {"s", &S::runText<&TDPdfTextScanner::opNextLineShowText>}},
        {"\"", {"nns", &S::runText<&TDPdfTextScanner::opSpacingShowText>}},
        {"TJ", {"a", &S::runText<&TDPdfTextScanner::opShowTextArray>}},
        {"ET", {"", &S::runText<&TDPdfTextScanner::opEndText>}},
        {"Tc", {"n", &S::runText<&TDPdfTextScanner::opCharSpacing>}},
        {"Tw", {"n", &S::runText<&TDPdfTextScanner::opWordSpacing>}},
        {"Tz", {"n", &S::runText<&TDPdfTextScanner::opHorizontalScale>}},
        {"Ts", {"n", &S::runText<&TDPdfTextScanner::opRise>}},
        {"Tr", {"n", &S::runText<&TDPdfTextScanner::opRenderMode>}},
        {"Do", {"N", &S::run<&S::opXObject>}},
        {"BI", {"", &S::run<&S::opBeginInlineImage>}},
        {"ID", {"", &S::run<&S::opInlineImageData>}},
        {"EI", {"", &S::run<&S::opEndInlineImage>}},
        {"sh", {"N", &S::run<&S::opShading>}},
    };
    return table;
}

QStringList TDPdfPageScanner::operatorNames()
{
    // The names come out in the std::map's sorted order, not in the order of the table literal.
    QStringList names;
    for (const auto &[name, entry] : operatorTable())
        names << QString::fromStdString(name);
    return names;
}

void TDPdfPageScanner::note(const QString &message)
{
    // Each distinct message is recorded and logged once per scanner. Repeats, including the notes
    // from leftOut, are dropped here.
    if (m_messages.contains(message))
        return;
    m_messages.insert(message);
    m_messageList << message;
    qWarning().noquote() << QStringLiteral("PDF import:") << message;
}

void TDPdfPageScanner::leftOut(const QString &one, const QString &several)
{
    // The report counts every occurrence, using the singular and plural texts. The logged note
    // always uses the count 1, and after the first time it is deduplicated by note.
    m_report.add(one, several);
    note(one.arg(1));
}

void TDPdfPageScanner::fail(const QString &reason)
{
    // Only the first reason is kept. Once stopped, scanPage skips its final flush and pops and
    // reports the failure.
    if (!m_stopped)
        m_failure = reason;
    m_stopped = true;
}

QPDFObjectHandle TDPdfPageScanner::resource(const char *category, const std::string &name)
{
    // Resources come from the current state, so a form that installs its own resources changes
    // what later lookups find. A missing dictionary or category gives a null object instead of
    // throwing.
    QPDFObjectHandle resources = state().resources;
    if (!resources.isDictionary())
        return QPDFObjectHandle::newNull();
    QPDFObjectHandle group = resources.getKey(category);
    if (!group.isDictionary())
        return QPDFObjectHandle::newNull();
    // Categories are passed with their slash, such as "/ExtGState", and the operand name gets one
    // added.
    return group.getKey("/" + name);
}

// --- State stack and groups -----------------------------------------------------------------------

void TDPdfPageScanner::pushState()
{
    // The copy shares the parent's layer node and matrix. Only later changes, such as a clip, make
    // the two states differ.
    m_states.push_back(m_states.back());
}

void TDPdfPageScanner::popState()
{
    // Text gathered in a group that ends now belongs to it.
    if (m_states.size() < 2 || m_states[m_states.size() - 2].layer != state().layer)
        m_textScanner->flushPendingText();
    // The groups are finished before the state is dropped, because fixGroup reads both this
    // state's layer and the layer of the state below it.
    fixGroup();
    m_states.pop_back();
}

// Finishes the groups the current state opened (clips, forms): from the
// state's layer up to the layer of the state below.
void TDPdfPageScanner::fixGroup()
{
    // When the stack holds one state, below is null and the walk runs up to the root, which has no
    // group.
    Node *below = m_states.size() > 1 ? m_states[m_states.size() - 2].layer : nullptr;
    // Example: a state that set two clips has layer C2 → C1 → L, where L belongs to the state
    // below. C2 is finished first, then C1, and the walk stops at L.
    for (Node *node = state().layer; node && node != below && node->group;) {
        Node *parent = node->parent;
        finishNode(node);
        // Stopping when the parent is the lower state's layer avoids finishing that layer, which
        // its own state still uses.
        if (parent == below)
            break;
        node = parent;
    }
}

void TDPdfPageScanner::finishNode(Node *node)
{
    // The group was added to the parent's children when it was opened. Here it is found again so
    // it can be removed or replaced in place.
    TDGraphicArray children = std::move(node->children);
    Node *parent = node->parent;
    const auto place = parent ? std::find(parent->children.begin(), parent->children.end(), node->group)
                              : TDGraphicArray::iterator();
    const bool placed = parent && place != parent->children.end();
    // A clipping node's first child is always its clip path, because clip adds the path right
    // after opening the node.
    if (node->clipping && !children.empty()) {
        const TDGraphicPtr clipPath = children.front();
        if (children.size() == 1) {
            // A clip around nothing paints nothing; its path would show as
            // a line.
            if (placed)
                parent->children.erase(place);
            return;
        }
        // A clip path holding only one gradient-filled shape takes over that shape's fill, fill
        // transformation, blend mode and alpha. The clip path then stands in the group's place, so
        // no group is kept.
        if (children.size() == 2 && !node->textClip &&
            children[1]->fillStyle()->style() == TDFillStyle::GradientFill) {
            // A shading inside a clip is one gradient-filled shape.
            clipPath->copyStyleFrom(*children[1]);
            clipPath->setFillTransformation(children[1]->fillTransformation());
            clipPath->compositing().setBlendMode(children[1]->compositing().blendMode());
            clipPath->compositing().setAlphaValue(children[1]->compositing().alphaValue());
            if (placed)
                *place = clipPath;
            return;
        }
        // The last child of a clipping group clips the others.
        children.erase(children.begin());
        // Example: children [clip, A, B] become [A, B, clip] before they are handed to the group.
        children.push_back(clipPath);
    }
    // An empty group, such as a form that drew nothing, is removed from its parent, so no empty
    // groups are left.
    if (children.empty()) {
        if (placed)
            parent->children.erase(place);
        return;
    }
    // Each child's layer is set to the group before the bounds are calculated from the children.
    node->group->initWithGraphics(children);
    for (const TDGraphicPtr &child : children)
        child->setLayer(node->group);
    node->group->calculateBounds();
}

bool TDPdfPageScanner::countGraphic()
{
    // Every painted path and every clip counts, including those that end up removed. Passing the
    // limit stops the whole scan rather than skipping just one graphic.
    if (++m_graphicCount > m_limits.graphics) {
        fail(QStringLiteral("The page holds more than %1 graphics.").arg(m_limits.graphics));
        return false;
    }
    return true;
}

void TDPdfPageScanner::placeGraphic(const TDGraphicPtr &graphic, const Matrix &matrix)
{
    // The graphic's own matrix is applied first, then the page-to-document matrix.
    const Matrix total = matrix.then(m_pageToDocument);
    graphic->startManipulation();
    graphic->transformWithTransformation(total.toAffine());
    graphic->stopManipulation();
}

void TDPdfPageScanner::addToLayer(const TDGraphicPtr &graphic)
{
    // Text gathered before lies under what comes after it.
    if (!m_flushing)
        m_textScanner->flushPendingText();
    // Flushing first puts earlier text below this graphic, as the page paints it. While m_flushing
    // is set, no new flush starts, so graphics added during a flush do not trigger another one.
    state().layer->children.push_back(graphic);
}

void TDPdfPageScanner::applyStyle(TDGraphic &graphic, double widthScale)
{
    applyStyle(graphic, state(), widthScale);
}

void TDPdfPageScanner::applyStyle(TDGraphic &graphic, const State &s, double widthScale)
{
    // A set alpha from a graphics state replaces the colour's alpha. Without one, the colour is
    // used as it stands.
    graphic.fillStyle()->setColor(s.fillAlpha ? s.fillColor.withAlpha(*s.fillAlpha) : s.fillColor);
    TDStrokeStyle &stroke = *graphic.strokeStyle();
    stroke.setColor(s.strokeAlpha ? s.strokeColor.withAlpha(*s.strokeAlpha) : s.strokeColor);
    stroke.setStrokeWidth(float(s.strokeWidth * widthScale));
    stroke.setCapStyle(s.lineCap);
    stroke.setJoinStyle(s.lineJoin);
    // An empty dash list leaves the stroke's existing pattern alone instead of clearing it.
    if (!s.dashes.empty())
        stroke.dashPattern().setDashesUnscaled(s.dashes);
    if (s.blendMode)
        graphic.compositing().setBlendMode(*s.blendMode);
}

void TDPdfPageScanner::importGraphic(const TDGraphicPtr &graphic)
{
    // The width is applied unscaled, because transforming the graphic afterwards scales it along
    // with the geometry.
    applyStyle(*graphic, 1);
    placeGraphic(graphic, state().ctm);
    addToLayer(graphic);
}

TDPdfPageScanner::Matrix TDPdfPageScanner::pathToDocument() const
{
    // Path points are multiplied through this at the moment they are read, so a later cm does not
    // move points that were already read.
    return m_states.back().ctm.then(m_pageToDocument);
}

void TDPdfPageScanner::importPlacedPath(const TDGraphicPtr &graphic)
{
    // What placing the graphic would give its paints: the fill follows the
    // whole transformation, the line width its mean scale.
    const Matrix toDocument = pathToDocument();
    // The line width scales by the geometric mean of the lengths of the two axes. For example, a
    // scale of 2 in x and 8 in y gives sqrt(2·8) = 4, so a width of 1 becomes 4.
    applyStyle(*graphic, std::sqrt(std::hypot(toDocument.a, toDocument.b) * std::hypot(toDocument.c, toDocument.d)));
    graphic->setFillTransformation(toDocument.toAffine());
    addToLayer(graphic);
}

// --- Graphics state operators ---------------------------------------------------------------------------

void TDPdfPageScanner::opConcat(Operands &o)
{
    // The new matrix is combined with the current one through then. If the result is not finite,
    // the old matrix is kept.
    const Matrix m{number(o[0]), number(o[1]), number(o[2]), number(o[3]), number(o[4]), number(o[5])};
    const Matrix ctm = m.then(state().ctm);
    if (!ctm.isFinite()) {
        note(QStringLiteral("A transformation too large to draw was skipped."));
        return;
    }
    state().ctm = ctm;
}

void TDPdfPageScanner::opSave(Operands &)
{
    // The limit counts every state on the stack, including the initial one, and exceeding it stops
    // the scan.
    if (int(m_states.size()) > m_limits.savedStates) {
        fail(QStringLiteral("The page saves the graphics state more than %1 times without restoring it.")
                 .arg(m_limits.savedStates));
        return;
    }
    pushState();
}

void TDPdfPageScanner::opRestore(Operands &)
{
    // A restore without its save would leave the page with no state at all.
    if (m_states.size() <= m_stateFloor) {
        note(QStringLiteral("A restore without a save was ignored."));
        return;
    }
    // Restores are ignored at or below m_stateFloor, so a content stream cannot pop states that
    // belong to an enclosing level.
    popState();
}

void TDPdfPageScanner::opLineWidth(Operands &o)
{
    const double width = number(o[0]);
    // Negative widths use their magnitude, so -2 becomes 2. Values are capped at 1e6.
    state().strokeWidth = float(std::clamp(std::fabs(width), 0.0, 1e6));
}

void TDPdfPageScanner::opLineCap(Operands &o)
{
    // The number is truncated before clamping, so 3.7 becomes 3 and then 2, and -1 becomes 0.
    state().lineCap = std::clamp(int(number(o[0])), 0, 2);
}

void TDPdfPageScanner::opLineJoin(Operands &o)
{
    state().lineJoin = std::clamp(int(number(o[0])), 0, 2);
}

void TDPdfPageScanner::opMiterLimit(Operands &)
{
    note(QStringLiteral("Mitre limit unsupported"));
}

void TDPdfPageScanner::opDash(Operands &o)
{
    // The array is read through numbers(64), and whatever that rejects skips the whole operator.
    const auto dashes = o[0].numbers(64);
    if (!dashes) {
        note(QStringLiteral("A dash pattern that is not a short list of numbers was skipped."));
        return;
    }
    std::vector<float> lengths;
    bool drawn = false;
    for (double d : *dashes) {
        // One negative or oversized length discards the whole pattern and leaves the previous one
        // in place.
        if (d < 0 || d > 1e6) {
            note(QStringLiteral("A dash pattern with lengths out of range was skipped."));
            return;
        }
        // Example: [0 0] gives a solid line, while [3 0] is kept as a dash pattern.
        drawn = drawn || d > 0;
        lengths.push_back(float(d));
    }
    // Lengths that are all zero draw a solid line.
    state().dashes = drawn ? lengths : std::vector<float>();
}

void TDPdfPageScanner::opIntent(Operands &)
{
    note(QStringLiteral("Rendering intent unsupported"));
}

void TDPdfPageScanner::opFlatness(Operands &o)
{
    const double flatness = number(o[0]);
    // A value of 0 and values within 1e-7 of 0.6 pass silently; any other flatness is noted.
    if (flatness != 0 && std::fabs(flatness - 0.6) > 1e-7)
        note(QStringLiteral("Flatness unsupported"));
}

void TDPdfPageScanner::opGraphicsState(Operands &o)
{
    // The operand names an /ExtGState entry in the current resources.
    QPDFObjectHandle gs = resource("/ExtGState", o[0].name());
    if (!gs.isDictionary()) {
        note(QStringLiteral("A graphics state that is not among the resources was skipped."));
        return;
    }
    State &s = state();
    // Width, cap and join are limited in the same ways as the w, J and j operators.
    if (const auto width = TDPdfObjects::number(gs.getKey("/LW")))
        s.strokeWidth = float(std::clamp(std::fabs(*width), 0.0, 1e6));
    if (const auto cap = TDPdfObjects::integer(gs.getKey("/LC")))
        s.lineCap = std::clamp(*cap, 0, 2);
    if (const auto join = TDPdfObjects::integer(gs.getKey("/LJ")))
        s.lineJoin = std::clamp(*join, 0, 2);
    if (const auto alpha = TDPdfObjects::number(gs.getKey("/CA")))
        s.strokeAlpha = float(std::clamp(*alpha, 0.0, 1.0));
    if (const auto alpha = TDPdfObjects::number(gs.getKey("/ca")))
        s.fillAlpha = float(std::clamp(*alpha, 0.0, 1.0));
    // Alpha is stored apart from the colour, so later colour operators do not reset it.
    QPDFObjectHandle blend = gs.getKey("/BM");
    if (blend.isName()) {
        if (const auto mode = blendModeNamed(TDPdfObjects::name(blend)))
            s.blendMode = *mode;
        else
            note(QStringLiteral("An unknown blend mode was ignored."));
    } else if (blend.isArray()) {
        // The first mode of the list that is known, as readers should.
        for (int i = 0; i < blend.getArrayNItems(); ++i) {
            if (const auto mode = blendModeNamed(TDPdfObjects::name(blend.getArrayItem(i)))) {
                s.blendMode = *mode;
                break;
            }
        }
    }
    if (gs.hasKey("/ML"))
        note(QStringLiteral("Graphics state mitre limit unsupported"));
    if (gs.hasKey("/D"))
        note(QStringLiteral("Graphics state dash array unsupported"));
    if (gs.hasKey("/RI"))
        note(QStringLiteral("Graphics state rendering intent unsupported"));
    // An /SMask key whose value is the name None is not counted. Any other value is reported as
    // left out.
    if (gs.hasKey("/SMask") && TDPdfObjects::name(gs.getKey("/SMask")) != "None")
        leftOut(QStringLiteral("%1 soft mask (transparency drawn from a picture) was left out."),
                QStringLiteral("%1 soft masks (transparency drawn from pictures) were left out."));
}

// --- Path construction ------------------------------------------------------------------------------------

// The points of a path are placed in the document as they are read, once:
// a path is painted or clips in the space it was built in (a page cannot
// change the transformation while it builds one).

void TDPdfPageScanner::opMoveTo(Operands &o)
{
    m_path.moveTo(pathToDocument().map(number(o[0]), number(o[1])));
}

void TDPdfPageScanner::opLineTo(Operands &o)
{
    m_path.lineTo(pathToDocument().map(number(o[0]), number(o[1])));
}

void TDPdfPageScanner::opCurveTo(Operands &o)
{
    const Matrix m = pathToDocument();
    // curveTo takes the end point first and then the two control points, so the operands are
    // reordered: o[4],o[5] is the end, o[0],o[1] the first control point and o[2],o[3] the second.
    m_path.curveTo(m.map(number(o[4]), number(o[5])), m.map(number(o[0]), number(o[1])),
                   m.map(number(o[2]), number(o[3])));
}

void TDPdfPageScanner::opCurveToV(Operands &o)
{
    const Matrix m = pathToDocument();
    // For v, the first control point is the current point, which is already in document space.
    m_path.curveTo(m.map(number(o[2]), number(o[3])), m_path.currentPoint(), m.map(number(o[0]), number(o[1])));
}

void TDPdfPageScanner::opCurveToY(Operands &o)
{
    const Matrix m = pathToDocument();
    const Point end = m.map(number(o[2]), number(o[3]));
    // For y, the second control point equals the end point. For example, "1 1 4 4 y" gives
    // controls (1,1) and (4,4) and ends at (4,4), all mapped.
    m_path.curveTo(end, m.map(number(o[0]), number(o[1])), end);
}

void TDPdfPageScanner::opClosePath(Operands &)
{
    m_path.close();
}

void TDPdfPageScanner::opRectangle(Operands &o)
{
    // Drawn as the PDF operator draws it, so that the winding of a
    // rectangle with a negative width or height is kept.
    const double x = number(o[0]);
    const double y = number(o[1]);
    const double w = number(o[2]);
    const double h = number(o[3]);
    const Matrix m = pathToDocument();
    // Example: x=0, y=0, w=-10, h=5 visits (0,0), (-10,0), (-10,5), (0,5), which is the reverse of
    // the direction a positive width gives.
    m_path.moveTo(m.map(x, y));
    m_path.lineTo(m.map(x + w, y));
    m_path.lineTo(m.map(x + w, y + h));
    m_path.lineTo(m.map(x, y + h));
    m_path.close();
}

// --- Painting ----------------------------------------------------------------------------------------------

void TDPdfPageScanner::paint(bool fill, bool stroke, WindingRule rule)
{
    // The graphic copies the path; the current path keeps its storage for
    // the next one, as a page of paths builds thousands of them.
    if (m_path.elementCount() < 2 || !m_path.hasFinitePoints() || !countGraphic()) {
        // A lone moveTo, non-finite points or a graphic over the limit clear the path without
        // painting.
        m_path.removeAllPoints();
        return;
    }
    // The path is cleared right after the graphic is made from it.
    const auto graphic = TDBezierGraphic::graphicWithBezierPath(m_path);
    m_path.removeAllPoints();
    graphic->fillStyle()->setStyle(fill ? TDFillStyle::ColorFill : TDFillStyle::None);
    graphic->fillStyle()->setWinding(int(rule));
    graphic->strokeStyle()->setStyle(stroke ? TDStrokeStyle::Line : TDStrokeStyle::None);
    // The shading is read before importPlacedPath, and only for fills. importPlacedPath sets the
    // solid fill colour first, and a shading paint then replaces it.
    const std::shared_ptr<const ShadingPaint> shading = fill ? state().fillShading : nullptr;
    importPlacedPath(graphic);
    // If the shading cannot be applied, the fill falls back to white.
    if (shading && !applyShadingPaint(graphic, *shading))
        graphic->fillStyle()->setColor(Color::white());
}

void TDPdfPageScanner::opStroke(Operands &)
{
    paint(false, true, WindingRule::NonZero);
}

void TDPdfPageScanner::opCloseStroke(Operands &)
{
    m_path.close();
    paint(false, true, WindingRule::NonZero);
}

void TDPdfPageScanner::opFill(Operands &)
{
    paint(true, false, WindingRule::NonZero);
}

void TDPdfPageScanner::opFillEvenOdd(Operands &)
{
    paint(true, false, WindingRule::EvenOdd);
}

void TDPdfPageScanner::opFillStroke(Operands &)
{
    paint(true, true, WindingRule::NonZero);
}

void TDPdfPageScanner::opFillStrokeEvenOdd(Operands &)
{
    paint(true, true, WindingRule::EvenOdd);
}

void TDPdfPageScanner::opCloseFillStroke(Operands &)
{
    m_path.close();
    paint(true, true, WindingRule::NonZero);
}

void TDPdfPageScanner::opCloseFillStrokeEvenOdd(Operands &)
{
    m_path.close();
    paint(true, true, WindingRule::EvenOdd);
}

void TDPdfPageScanner::opEndPath(Operands &)
{
    m_path.removeAllPoints();
}

// --- Clipping ------------------------------------------------------------------------------------------------

void TDPdfPageScanner::clip(WindingRule rule)
{
    // An empty or non-finite clip path opens no group. The painting operator that follows still
    // paints or discards the path.
    if (m_path.elementCount() < 2 || !m_path.hasFinitePoints() || !countGraphic())
        return;
    // The group is placed like any graphic and added to the current layer. It then becomes the
    // layer of the current state, so everything painted until the matching Q goes inside it.
    const auto group = std::make_shared<TDGroup>();
    group->setClip(true);
    importGraphic(group);
    // The new node's parent is the old layer, so fixGroup can walk back up to it when the state is
    // popped.
    state().layer = newNode(group, state().layer, true);
    // The path stays current: the n or painting operator that follows ends it.
    const auto clipPath = TDBezierGraphic::graphicWithBezierPath(m_path);
    // The clip path is built before the path is cleared, because the following paint or n operator
    // clears it.
    clipPath->strokeStyle()->setStyle(TDStrokeStyle::Line);
    if (rule == WindingRule::NonZero)
        clipPath->fillStyle()->setWinding(int(WindingRule::NonZero));
    // The clip path becomes the node's first child. finishNode relies on this when it moves the
    // path to the end.
    importPlacedPath(clipPath);
}

void TDPdfPageScanner::opClip(Operands &)
{
    clip(WindingRule::NonZero);
}

void TDPdfPageScanner::opClipEvenOdd(Operands &)
{
    clip(WindingRule::EvenOdd);
}

// --- Colour --------------------------------------------------------------------------------------------------

// The device colour operators also set their space, which later sc and
// SC operators read.

void TDPdfPageScanner::opGrayFill(Operands &o)
{
    state().fillColor = Color::deviceWhite(float(number(o[0])));
    state().fillSpace = TDPdfColorSpace::deviceGray();
    // Setting a solid fill colour drops any shading pattern set by an earlier scn. Stroke colours
    // have no shading to clear.
    state().fillShading = nullptr;
}

void TDPdfPageScanner::opGrayStroke(Operands &o)
{
    state().strokeColor = Color::deviceWhite(float(number(o[0])));
    state().strokeSpace = TDPdfColorSpace::deviceGray();
}

void TDPdfPageScanner::opRGBFill(Operands &o)
{
    state().fillColor = Color::deviceRGB(float(number(o[0])), float(number(o[1])), float(number(o[2])));
    state().fillSpace = TDPdfColorSpace::deviceRGB();
    state().fillShading = nullptr;
}

void TDPdfPageScanner::opRGBStroke(Operands &o)
{
    state().strokeColor = Color::deviceRGB(float(number(o[0])), float(number(o[1])), float(number(o[2])));
    state().strokeSpace = TDPdfColorSpace::deviceRGB();
}

void TDPdfPageScanner::opCMYKFill(Operands &o)
{
    state().fillColor =
        Color::deviceCMYK(float(number(o[0])), float(number(o[1])), float(number(o[2])), float(number(o[3])));
    state().fillSpace = TDPdfColorSpace::deviceCMYK();
    state().fillShading = nullptr;
}

void TDPdfPageScanner::opCMYKStroke(Operands &o)
{
    state().strokeColor =
        Color::deviceCMYK(float(number(o[0])), float(number(o[1])), float(number(o[2])), float(number(o[3])));
    state().strokeSpace = TDPdfColorSpace::deviceCMYK();
}

std::optional<TDPdfColorSpace> TDPdfPageScanner::colorSpaceNamed(QPDFObjectHandle object, bool forImage)
{
    // The lambda's outer optional means a device or calibrated name was recognised. Its inner
    // value is empty for Pattern. For example, "RGB" gives DeviceRGB, "Pattern" gives an empty
    // space, and "Sep1" gives no match, so the name is then looked up as a resource.
    const auto device = [](const std::string &name) -> std::optional<std::optional<TDPdfColorSpace>> {
        if (name == "DeviceGray" || name == "G" || name == "CalGray")
            return TDPdfColorSpace::deviceGray();
        if (name == "DeviceRGB" || name == "RGB" || name == "CalRGB")
            return TDPdfColorSpace::deviceRGB();
        if (name == "DeviceCMYK" || name == "CMYK")
            return TDPdfColorSpace::deviceCMYK();
        if (name == "Pattern")
            return std::optional<TDPdfColorSpace>();
        return std::nullopt;
    };
    // Array spaces go straight to the family checks below. Names are first tried as device names
    // and then as /ColorSpace resources.
    QPDFObjectHandle space = object;
    if (object.isName()) {
        const std::string name = TDPdfObjects::name(object);
        if (const auto known = device(name))
            return *known;
        space = resource("/ColorSpace", name);
        // A resource may name a device space, never another resource.
        if (space.isName()) {
            if (const auto known = device(TDPdfObjects::name(space)))
                return *known;
        }
    }
    // A space that cannot be resolved falls back to a one-component tint for painting. For images,
    // nullopt is returned so the caller decides what to do.
    if (!space.isArray() || space.getArrayNItems() < 1) {
        if (forImage)
            return std::nullopt;
        note(QStringLiteral("A colour space that is not among the resources was read as a tint."));
        return TDPdfColorSpace::tint(1);
    }
    const std::string family = TDPdfObjects::name(space.getArrayItem(0));
    // Profiles are cached by object and generation, so each indirect profile stream is read once.
    // Direct objects have object number 0 and are neither looked up nor stored.
    if (family == "ICCBased" && space.getArrayNItems() >= 2 && space.getArrayItem(1).isStream()) {
        QPDFObjectHandle stream = space.getArrayItem(1);
        const QPDFObjGen id = stream.getObjGen();
        if (const auto known = m_iccSpaces.find(id); known != m_iccSpaces.end() && id.getObj() != 0)
            return known->second;
        // A missing /N reads as 0, which is not 1, 3 or 4, and so gives a tint of clamp(0) = 1
        // component.
        const int components = TDPdfObjects::integer(stream.getDict().getKey("/N")).value_or(0);
        if (components != 1 && components != 3 && components != 4) {
            note(QStringLiteral("An ICC colour space of %1 components was read as a tint.").arg(components));
            return TDPdfColorSpace::tint(std::clamp(components, 1, TDPdfColorSpace::MaximumComponents));
        }
        // Profile data is read up to 4 MiB (4 << 20 bytes). If it cannot be read, iccBased gets
        // empty data and the component count, and the note says device colours were used.
        const auto profile = TDPdfObjects::streamData(stream, size_t(4) << 20, false);
        if (!profile)
            note(QStringLiteral("An ICC profile cannot be read (%1): its device colours were used.")
                     .arg(profile.message()));
        const TDPdfColorSpace result =
            TDPdfColorSpace::iccBased(profile ? QByteArray::fromStdString(*profile) : QByteArray(), components);
        // Falling back to another family after a readable profile means the profile itself was not
        // usable, which is reported apart from read failures.
        if (result.family() != TDPdfColorSpace::Family::ICCBased && profile)
            note(QStringLiteral("An ICC profile lcms2 cannot use was replaced by device colours."));
        if (id.getObj() != 0)
            m_iccSpaces.emplace(id, result);
        return result;
    }
    if (family == "CalRGB")
        return TDPdfColorSpace::deviceRGB();
    if (family == "CalGray")
        return TDPdfColorSpace::deviceGray();
    if (family == "Pattern")
        return std::nullopt;
    // Separations and the rest: their tints, read as grey.
    int components = 1;
    // DeviceN takes its component count from the size of its name array, between 1 and
    // MaximumComponents. Separation keeps 1 component.
    if (family == "DeviceN" && space.getArrayNItems() >= 2 && space.getArrayItem(1).isArray())
        components = std::clamp(space.getArrayItem(1).getArrayNItems(), 1, TDPdfColorSpace::MaximumComponents);
    else if (forImage && family != "Separation")
        return std::nullopt;
    note(QStringLiteral("Unknown colorspace model %1").arg(QString::fromStdString(family)));
    leftOut(
        QStringLiteral("%1 colour in a colour space Scrivane does not read was drawn as a shade of grey."),
        QStringLiteral("%1 colours in colour spaces Scrivane does not read were drawn as shades of grey."));
    // The note and report are made only when a tint is returned. Image lookups of families other
    // than DeviceN or Separation return nullopt above without either.
    return TDPdfColorSpace::tint(components);
}

void TDPdfPageScanner::setColorSpace(bool fill, Operands &o)
{
    const std::optional<TDPdfColorSpace> space = colorSpaceNamed(o[0].object());
    State &s = state();
    // Selecting a space resets the colour to that space's initial colour. An empty space, meaning
    // Pattern, starts as black until an scn sets it.
    const Color initial = space ? space->initialColor() : Color::black();
    if (fill) {
        s.fillSpace = space;
        s.fillColor = initial;
        s.fillShading = nullptr;
    } else {
        s.strokeSpace = space;
        s.strokeColor = initial;
    }
}

void TDPdfPageScanner::opFillSpace(Operands &o)
{
    setColorSpace(true, o);
}

void TDPdfPageScanner::opStrokeSpace(Operands &o)
{
    setColorSpace(false, o);
}

void TDPdfPageScanner::setColor(bool fill, Operands &o)
{
    State &s = state();
    // References into the state, so the assignments below change the current state's colour
    // directly.
    const std::optional<TDPdfColorSpace> &space = fill ? s.fillSpace : s.strokeSpace;
    Color &color = fill ? s.fillColor : s.strokeColor;
    if (fill)
        s.fillShading = nullptr;
    if (!space) {
        // A pattern: a shading pattern fills; other paints are white.
        color = Color::white();
        if (fill && !o.empty() && o.back().isName())
            setPattern(o);
        return;
    }
    // The last operands, as many as the space has components.
    const size_t n = size_t(space->components());
    // A space with n components takes the last n operands. For example, DeviceRGB given "0.5 1 0
    // 0" uses 1 0 0, and fewer than n operands leave the colour unchanged.
    if (o.size() < n) {
        note(QStringLiteral("A colour with fewer operands than its colour space has components was skipped."));
        return;
    }
    std::vector<double> components;
    // Every one of those operands must be a number; one bad operand skips the whole colour.
    for (size_t i = o.size() - n; i < o.size(); ++i) {
        const auto v = o[i].number();
        if (!v) {
            note(QStringLiteral("A colour with operands that are not numbers was skipped."));
            return;
        }
        components.push_back(*v);
    }
    // The space turns the component values into a colour, whether it is a device space, an ICC
    // profile or a tint read as grey.
    color = space->color(components);
}

void TDPdfPageScanner::opFillColor(Operands &o)
{
    setColor(true, o);
}

void TDPdfPageScanner::opStrokeColor(Operands &o)
{
    setColor(false, o);
}

} // namespace scrivane
