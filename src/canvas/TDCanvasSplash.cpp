#include "canvas/TDCanvasSplash.h"

#include "canvas/TDGraphicView.h"
#include "document/TDDocument.h"
#include "model/TDLayer.h"
#include "platform/GraphicsContext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace scrivane {

namespace {

// The splash is one per process: the canvas that drew first owns it.
struct SplashState {
    bool enabled = false;
    const TDCanvasSplash *owner = nullptr;
    bool ownerChosen = false;
    double start = -1.0;
    std::function<double()> clock;
};

SplashState &splash()
{
    static SplashState state;
    return state;
}

double splashNow()
{
    SplashState &s = splash();
    if (s.clock)
        return s.clock();
    static QElapsedTimer steady = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(steady.nsecsElapsed()) / 1e9;
}

bool documentIsEmpty(const TDDocument *document)
{
    if (!document)
        return true;
    const auto &layers = document->layers();
    return std::all_of(layers.begin(), layers.end(), [](const auto &layer) { return layer->graphics().empty(); });
}

} // namespace

TDCanvasSplash::~TDCanvasSplash()
{
    // A closed first window takes its splash with it: no other shows it.
    if (splash().owner == this)
        splash().owner = nullptr;
    delete m_timer;
}

QImage TDCanvasSplash::image()
{
    static const QImage picture = [] {
        // The picture of the application's resources, and the version line
        // written into the band at its bottom.
        QImage shown = QImage(QStringLiteral(":/canvas/splash_scrivane.png"))
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (shown.isNull()) {
            qWarning("The splash picture \"splash_scrivane\" could not be loaded");
            return shown;
        }
        QPainter p(&shown);
        p.setRenderHint(QPainter::Antialiasing);
        QFont small(QStringLiteral("DejaVu Sans"));
        small.setPixelSize(12);
        p.setFont(small);
        p.setPen(Qt::black);
        QString version = QCoreApplication::applicationVersion();
        if (version.isEmpty())
            version = QStringLiteral("1.0");
        p.drawText(QRectF(0, 320, 472, 20), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("version %1").arg(version));
        return shown;
    }();
    return picture;
}

bool TDCanvasSplash::ownsSplash() const
{
    return splash().owner == this;
}

double TDCanvasSplash::remaining()
{
    const SplashState &s = splash();
    if (s.start < 0)
        return -1.0;
    return duration + s.start - splashNow();
}

void TDCanvasSplash::shorten()
{
    SplashState &s = splash();
    if (s.start >= 0 && remaining() > 1.0)
        s.start = splashNow() - duration + 1.0;
}

void TDCanvasSplash::reset(bool enabled, std::function<double()> clock)
{
    SplashState &s = splash();
    s.enabled = enabled;
    s.owner = nullptr;
    s.ownerChosen = false;
    s.start = -1.0;
    s.clock = std::move(clock);
}

void TDCanvasSplash::draw(GraphicsContext &context)
{
    SplashState &s = splash();
    if (!s.enabled)
        return;
    // Whose splash it is is settled first, by the first canvas that ever
    // draws, and whether it shows at all with it: only when that canvas's
    // document was empty (in every layer) at that moment.
    if (!s.ownerChosen) {
        s.ownerChosen = true;
        s.owner = this;
        if (documentIsEmpty(m_view.tdDocument()))
            s.start = splashNow();
    }
    if (s.owner != this)
        return;
    const double left = remaining();
    if (left <= 0) {
        if (m_timer)
            m_timer->stop();
        return;
    }
    const QImage shown = image();
    if (shown.isNull())
        return;
    context.drawImage(shown, Rect(0, 0, float(shown.width()), float(shown.height())), Rect(),
                      CompositeOperation::SourceOver, float(std::min(1.0, left)), ImageOrigin::TopLeft);
    // The fade is paced by a timer of this canvas: it goes with the canvas.
    if (!m_timer) {
        m_timer = new QTimer(&m_view);
        m_timer->setInterval(50);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] {
            invalidate();
            if (remaining() <= 0)
                m_timer->stop();
        });
    }
    if (!m_timer->isActive())
        m_timer->start();
}

void TDCanvasSplash::invalidate()
{
    const QImage shown = image();
    m_view.setNeedsDisplayInRect(Rect(0, 0, float(shown.width()), float(shown.height())));
}

} // namespace scrivane
