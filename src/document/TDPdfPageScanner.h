#pragma once

// Private to the PDF importer (TDPdfImporter): the scanner works on qpdf's
// objects, which nothing else of the program sees.

#include "document/TDImportReport.h"
#include "document/TDPdfContentLexer.h"
#include "document/TDPdfColorSpace.h"
#include "document/TDPdfFont.h"
#include "document/TDPdfLimits.h"
#include "model/TDModelTypes.h"
#include "platform/AffineTransform.h"
#include "platform/Color.h"
#include "platform/PathBase.h"

#include "document/TDQpdf.h"

#include <QSet>
#include <QString>

#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivane {

class TDFillStyle;
class TDGradient;
class TDGroup;
class TDPdfTextScanner;

// Runs over the content stream of one PDF page and builds the graphics it
// draws: paths with fill and stroke styles, clipping groups, groups of
// forms, image rectangles, gradient-filled shapes and text rectangles, in
// the order the page paints them.  It keeps a stack of graphics states
// (q and Q, forms) and the current path, and hands every operator to the
// entry of its operator table after checking its operands; an operator
// whose operands are too few or of the wrong kind is skipped.  What the
// importer does not support is logged once per page and skipped.
//
// The page is a stranger's: forms nest no deeper than the limit and never
// draw themselves, every stream is read up to a size, images up to a
// number of pixels, and the whole page up to a number of operators and
// graphics (beyond those the scan fails).
class TDPdfPageScanner {
public:
    using Limits = TDPdfLimits;

    // A PDF matrix [a b c d e f] in double precision: (x, y) goes to
    // (a·x + c·y + e, b·x + d·y + f).
    struct Matrix {
        double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
        // This one first, then `other`.  (Inline: every glyph shown takes
        // a few of these.)
        Matrix then(const Matrix &o) const
        {
            return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c,
                    c * o.b + d * o.d, e * o.a + f * o.c + o.e, e * o.b + f * o.d + o.f};
        }
        std::optional<Matrix> inverted() const;
        Point map(double x, double y) const { return Point(float(a * x + c * y + e), float(b * x + d * y + f)); }
        AffineTransform toAffine() const;
        bool isFinite() const
        {
            // Single precision must hold it too: that is what graphics keep.
            for (double v : {a, b, c, d, e, f})
                if (!std::isfinite(v) || std::fabs(v) > 1e30)
                    return false;
            return true;
        }
    };

    // `pageToDocument` maps page space into the document; `pageBox` is the
    // visible part of the page in page space.
    TDPdfPageScanner(QPDF &pdf, const Matrix &pageToDocument, const Rect &pageBox, const Limits &limits);
    ~TDPdfPageScanner();

    // Scans the page; false, with the reason, when a limit was passed or
    // the content cannot be read.  The graphics built are then dropped.
    bool scanPage(QPDFObjectHandle page, QString *error);
    // The page's graphics, bottom first (after a successful scan).
    TDGraphicArray takeGraphics();
    // What was skipped as unsupported, each message once (for the log).
    const QStringList &messages() const { return m_messageList; }
    // What the page draws that was left out or drawn otherwise, counted,
    // in words for the person.
    const TDImportReport &report() const { return m_report; }

    // The operators that have an entry in the table.
    static QStringList operatorNames();

private:
    // A group being built: its children are kept here until it is
    // finished, then given to the group at once.
    struct Node {
        std::shared_ptr<TDGroup> group; // null for the page itself
        TDGraphicArray children;
        Node *parent = nullptr;
        bool clipping = false;
        // Clipping by text: its clip graphic is text, never folded.
        bool textClip = false;
    };

    // A shading pattern chosen as the fill colour.
    struct ShadingPaint {
        QPDFObjectHandle shading;
        // From the pattern's space to page space.
        Matrix matrix;
    };

    struct State {
        // PDF starts both paints black, in DeviceGray.
        Color fillColor = Color::black();
        Color strokeColor = Color::black();
        std::optional<float> fillAlpha;
        std::optional<float> strokeAlpha;
        float strokeWidth = 1;
        int lineCap = 0;
        int lineJoin = 0;
        std::vector<float> dashes;
        std::optional<int> blendMode;
        Matrix ctm;
        // Where patterns are placed: the page's space, or a form's.
        Matrix patternSpace;
        Node *layer = nullptr;
        // None: a pattern.
        std::optional<TDPdfColorSpace> fillSpace = TDPdfColorSpace::deviceGray();
        std::optional<TDPdfColorSpace> strokeSpace = TDPdfColorSpace::deviceGray();
        std::shared_ptr<const ShadingPaint> fillShading;
        // Text.
        Matrix textMatrix;
        Matrix textLineMatrix;
        float leading = 0;
        std::shared_ptr<const TDPdfFont> font;
        double fontSize = 0;
        double charSpacing = 0;
        double wordSpacing = 0;
        // Tz as a factor.
        double horizontalScale = 1;
        double rise = 0;
        int renderMode = 0;
        // The resources of the content being scanned.
        QPDFObjectHandle resources;
    };

    // One operand as the scanner keeps it.
    using Operand = TDPdfContentLexer::Operand;
    using Operands = std::vector<Operand>;
    // Operators of the text object are the text scanner's.
    using Handler = void (*)(TDPdfPageScanner &, Operands &);
    template <void (TDPdfPageScanner::*Op)(Operands &)> static void run(TDPdfPageScanner &s, Operands &o)
    {
        (s.*Op)(o);
    }
    template <void (TDPdfTextScanner::*Op)(Operands &)> static void runText(TDPdfPageScanner &s, Operands &o)
    {
        ((*s.m_textScanner).*Op)(o);
    }
    struct Operator {
        // One letter per operand: n number, N name, s string, a array;
        // an empty signature takes any operands.
        const char *signature;
        Handler handler;
    };
    static const std::map<std::string, Operator, std::less<>> &operatorTable();
    // The table's entry for an operator's bytes; null for one it lacks.
    static const Operator *operatorNamed(std::string_view name);
    // Runs an operator on the operands gathered for it; those before the
    // ones it takes are dropped.
    void dispatch(std::string_view name, Operands &operands);

    // --- State ----------------------------------------------------------------------------
    State &state() { return m_states.back(); }
    void pushState();
    void popState();
    void fixGroup();
    void finishNode(Node *node);
    Node *newNode(const std::shared_ptr<TDGroup> &group, Node *parent, bool clipping);
    // Gives a new graphic the state's style and placement and adds it to
    // the state's layer.
    void importGraphic(const TDGraphicPtr &graphic);
    // The same for a path graphic whose points are in the document already.
    void importPlacedPath(const TDGraphicPtr &graphic);
    // The state's style, line width scaled by `widthScale`.
    void applyStyle(TDGraphic &graphic, double widthScale);
    static void applyStyle(TDGraphic &graphic, const State &state, double widthScale);
    // Where path operands go: the current space followed by the page's.
    Matrix pathToDocument() const;
    // Places the graphic by `matrix` followed by the page transform.
    void placeGraphic(const TDGraphicPtr &graphic, const Matrix &matrix);
    void addToLayer(const TDGraphicPtr &graphic);
    bool countGraphic();
    void note(const QString &message);
    // One more of a kind of content that was left out or drawn otherwise
    // (sentences for one and for several, as TDImportReport takes them);
    // logged once like a note.
    void leftOut(const QString &one, const QString &several);
    void fail(const QString &reason);
    QPDFObjectHandle resource(const char *category, const std::string &name);

    // --- Operators: state, path, painting, clipping, colour (TDPdfPageScanner.cpp) ---------
    void opConcat(Operands &o);
    void opSave(Operands &o);
    void opRestore(Operands &o);
    void opLineWidth(Operands &o);
    void opLineCap(Operands &o);
    void opLineJoin(Operands &o);
    void opMiterLimit(Operands &o);
    void opDash(Operands &o);
    void opIntent(Operands &o);
    void opFlatness(Operands &o);
    void opGraphicsState(Operands &o);
    void opMoveTo(Operands &o);
    void opLineTo(Operands &o);
    void opCurveTo(Operands &o);
    void opCurveToV(Operands &o);
    void opCurveToY(Operands &o);
    void opClosePath(Operands &o);
    void opRectangle(Operands &o);
    void opStroke(Operands &o);
    void opCloseStroke(Operands &o);
    void opFill(Operands &o);
    void opFillEvenOdd(Operands &o);
    void opFillStroke(Operands &o);
    void opFillStrokeEvenOdd(Operands &o);
    void opCloseFillStroke(Operands &o);
    void opCloseFillStrokeEvenOdd(Operands &o);
    void opEndPath(Operands &o);
    void opClip(Operands &o);
    void opClipEvenOdd(Operands &o);
    void opGrayFill(Operands &o);
    void opGrayStroke(Operands &o);
    void opRGBFill(Operands &o);
    void opRGBStroke(Operands &o);
    void opCMYKFill(Operands &o);
    void opCMYKStroke(Operands &o);
    void opFillSpace(Operands &o);
    void opStrokeSpace(Operands &o);
    void opFillColor(Operands &o);
    void opStrokeColor(Operands &o);
    void paint(bool fill, bool stroke, WindingRule rule);
    void clip(WindingRule rule);
    // An image's colour space is refused where a colour operator's is read
    // as a tint.
    std::optional<TDPdfColorSpace> colorSpaceNamed(QPDFObjectHandle object, bool forImage = false);
    void setColorSpace(bool fill, Operands &o);
    void setColor(bool fill, Operands &o);

    // --- XObjects: forms and images (TDPdfPageScanner+XObjects.cpp) --------------------------------
    void opXObject(Operands &o);
    void drawForm(QPDFObjectHandle form);
    void drawImage(QPDFObjectHandle image);
    // Inline images: BI, then the dictionary's keys and values, ID, the
    // data, EI.
    void opBeginInlineImage(Operands &o);
    void opInlineImageData(Operands &o);
    void opEndInlineImage(Operands &o);
    // Scans a content stream (page or form) with the current state.
    bool scanContent(QPDFObjectHandle content);

    // --- Shadings (TDPdfPageScanner+Shading.cpp) ----------------------------------------------------
    void opShading(Operands &o);
    struct GradientFill {
        std::shared_ptr<TDGradient> gradient;
        Point start;
        Point end;
        int style = 0;
        // Radial: the first circle.
        Point focus;
        float focusRadius = 0;
        bool extendStart = false;
        bool extendEnd = false;
        void applyTo(TDFillStyle &fill) const;
    };
    // The gradient a shading dictionary describes; nothing (logged) for
    // kinds the importer does not read.
    std::optional<GradientFill> gradientForShading(QPDFObjectHandle shading);
    // Fills the graphic with the gradient of a shading pattern, in the
    // pattern's space.
    bool applyShadingPaint(const TDGraphicPtr &graphic, const ShadingPaint &paint);
    void setPattern(Operands &o);

    QPDF &m_pdf;
    Matrix m_pageToDocument;
    Rect m_pageBox;
    Limits m_limits;
    std::deque<State> m_states;
    std::deque<std::unique_ptr<Node>> m_nodes;
    Node *m_root = nullptr;
    // The current path, its points in the document's space.
    PathBase m_path;
    Operands m_operands;
    // Forms being drawn, outermost first.
    std::vector<QPDFObjGen> m_forms;
    // A restore never pops the state a form started with, nor the page's.
    size_t m_stateFloor = 1;
    std::map<QPDFObjGen, TDPdfColorSpace> m_iccSpaces;
    qint64 m_operatorCount = 0;
    qint64 m_graphicCount = 0;
    bool m_stopped = false;
    QString m_failure;
    QSet<QString> m_messages;
    QStringList m_messageList;
    TDImportReport m_report;
    // Text objects: the text gathered into boxes, and the clip by text.
    friend class TDPdfTextScanner;
    std::unique_ptr<TDPdfTextScanner> m_textScanner;
    // The dictionary of the inline image being read (between ID and EI),
    // and whether its keys are being read (between BI and ID).
    QPDFObjectHandle m_inlineImage;
    bool m_readingInlineImage = false;
    // Set while pending text joins its layer (addToLayer would flush it).
    bool m_flushing = false;
};

} // namespace scrivane
