// The process-wide image store: de-duplication by digest, keys, users.

#include "DocumentTestSupport.h"
#include "PdfFixtures.h"

#include "document/TDDocument.h"
#include "document/TDGhostscript.h"
#include "document/TDGlobalImageStore.h"
#include "document/TDImageExport.h"
#include "platform/GraphicsContext.h"
#include "platform/NotificationCenter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImageWriter>

#include <cairo.h>

#include "PngHeader.h"

#include <gtest/gtest.h>

using namespace scrivane;
using namespace scrivane::doctest;

namespace {
// Every test reaches the same process-wide store, so entries from earlier tests may still be
// present; counts are compared before and after rather than taken as absolute.
TDGlobalImageStore &store()
{
    return TDGlobalImageStore::instance();
}
} // namespace

TEST(TDGlobalImageStore, SameBytesFromTwoDocumentsShareOneEntryUntilBothRelease)
{
    auto first = std::make_unique<TDDocument>();
    auto second = std::make_unique<TDDocument>();
    const QByteArray png = solidPng(4, 3, Qt::red);
    // Identical bytes added by a second document give back the same key rather than a second
    // entry.
    const QString key = first->addImage(png, "png");
    EXPECT_EQ(second->addImage(png, "png"), key);
    ASSERT_NE(store().entry(key), nullptr);
    // The entry records each document that uses it; the entry lasts only while at least one
    // remains.
    EXPECT_EQ(store().entry(key)->documents.size(), 2u);
    EXPECT_EQ(store().entry(key)->size, Size(4, 3));
    // The base store's shared instance is this same object, so code reaching images through
    // TDImageStore sees these entries.
    EXPECT_EQ(TDImageStore::shared(), &store());

    first.reset(); // a closing document releases its images
    ASSERT_NE(store().entry(key), nullptr);
    EXPECT_EQ(store().entry(key)->documents.size(), 1u);
    second.reset();
    // With its last user gone the entry is removed, and entry() answers nullptr.
    EXPECT_EQ(store().entry(key), nullptr);
}

TEST(TDGlobalImageStore, OnlyLongSafeNamesBecomeKeys)
{
    TDDocument document;
    const QString name51(51, QLatin1Char('k'));
    const QString name52(52, QLatin1Char('m'));
    const QString made = document.addImage(solidPng(1, 1, Qt::blue), name51, "png");
    // A 51-character name is replaced by a made key, while the 52-character name below is kept:
    // the length threshold lies between the two.
    EXPECT_NE(made, name51);
    // What the store makes survives a reload unchanged.
    EXPECT_GT(made.size(), TDGlobalImageStore::KeptNameLength);
    EXPECT_TRUE(TDGlobalImageStore::isSafeKey(made));
    EXPECT_EQ(document.addImage(solidPng(1, 1, Qt::green), name52, "png"), name52);

    // Names that would not be safe file names are never keys.
    const QString longTail(60, QLatin1Char('x'));
    // Each unsafe name gets a picture of a different red, so its bytes differ and a fresh key is
    // made instead of an earlier entry's key being reused.
    int colour = 10;
    // Parent-folder escape, a slash, a leading dot, trailing dots, a newline, and a 300-character
    // name.
    for (const QString &unsafe : {QString("../") + longTail, longTail + "/y", QString(".") + longTail,
                                  longTail + "..", longTail + QChar(0x0a), QString(300, QLatin1Char('z'))}) {
        const QString key = document.addImage(solidPng(1, 1, QColor(colour++, 0, 0)), unsafe, "png");
        EXPECT_NE(key, unsafe);
        EXPECT_TRUE(TDGlobalImageStore::isSafeKey(key)) << key.toStdString();
    }
}

TEST(TDGlobalImageStore, ANameTakenByOtherDataIsNotReplaced)
{
    TDDocument a;
    TDDocument b;
    const QString name(60, QLatin1Char('n'));
    const QString first = a.addImage(solidPng(2, 2, Qt::red), name, "png");
    ASSERT_EQ(first, name);
    // The same name with different bytes must not overwrite the first entry, so the second
    // document gets another key.
    const QString second = b.addImage(solidPng(2, 2, Qt::yellow), name, "png");
    EXPECT_NE(second, name);
    EXPECT_EQ(store().entry(first)->data, solidPng(2, 2, Qt::red));
    EXPECT_EQ(store().entry(second)->data, solidPng(2, 2, Qt::yellow));
}

TEST(TDGlobalImageStore, EmptyOrUnreadableDataAnswersTheNoImageKey)
{
    TDDocument document;
    // "!" is the answer for empty or undecodable data, and no entry is ever stored under it.
    EXPECT_EQ(document.addImage(QByteArray(), "png"), "!");
    EXPECT_EQ(document.addImage(QByteArray("not an image"), "png"), "!");
    EXPECT_EQ(store().entry("!"), nullptr);
    // PDF data is kept, though it is not drawn.
    const QString pdf = document.addImage(QByteArray("%PDF-1.4 minimal"), "pdf");
    ASSERT_NE(store().entry(pdf), nullptr);
    EXPECT_EQ(store().entry(pdf)->extension, "pdf");
}

TEST(TDGlobalImageStore, OnePixelIsOnePointWhateverTheResolution)
{
    QImage image(600, 300, QImage::Format_RGB32);
    image.fill(Qt::gray);
    // If the resolution were honoured, 600 pixels at 300 dpi would be 2 inches, or 144 points; the
    // store keeps 600.
    image.setDotsPerMeterX(11811); // 300 dpi
    image.setDotsPerMeterY(11811);
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "tiff").write(image));
    TDDocument document;
    const QString key = document.addImage(tiff, "tiff");
    ASSERT_NE(store().entry(key), nullptr);
    EXPECT_EQ(store().entry(key)->size, Size(600, 300));
    EXPECT_EQ(store().image(key)->extension, "tiff");
}

TEST(TDGlobalImageStore, ExtensionsAreCheckedAndSniffed)
{
    TDDocument document;
    // The given extension is not a usable name, so the kind is taken from the bytes, which are
    // PNG.
    const QString key = document.addImage(solidPng(3, 3, Qt::darkCyan), "p/n.g");
    EXPECT_EQ(store().entry(key)->extension, "png");
    QString extension;
    const QByteArray data = TDImageExport::dataForImage(QImage(), &extension);
    EXPECT_TRUE(data.isEmpty());
    EXPECT_TRUE(extension.isEmpty());
}

TEST(TDGlobalImageStore, AnImageDeclaringTooManyPixelsIsRefusedBeforeItIsDecoded)
{
    TDGlobalImageStore &store = TDGlobalImageStore::instance();
    // Only a header is made: it declares 100000 × 100000 pixels, which the store reads without
    // decoding.
    const QByteArray huge = test::pngHeader(100000, 100000);
    EXPECT_EQ(TDGlobalImageStore::declaredSize(huge), QSize(100000, 100000));
    const size_t before = store.count();
    // Refused with the no-image key, and the count shows nothing was stored.
    EXPECT_EQ(store.addGlobalImage(huge, QString(), "png", nullptr), "!");
    EXPECT_EQ(store.count(), before);
}

// A stranger's picture may take Ghostscript's or poppler's whole budget to
// make: what draws for a window does not wait for it, but has it made on a
// worker and is told once it is; other drawing (an export) waits for it.
TEST(TDGlobalImageStore, PicturesForAWindowAreMadeOffTheMainThread)
{
    TDDocument document;
    const auto paintRed = [](cairo_t *cr) {
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_paint(cr);
    };
    const QString exported = document.addImage(pdftest::cairoPdf(40, 30, paintRed), "pdf");
    // The window's picture is an EPS where Ghostscript can make it: its
    // run is what a window must not wait for.
    const QString shown = TDGhostscript::program().isEmpty()
                              ? document.addImage(pdftest::cairoPdf(41, 30, paintRed), "pdf")
                              : document.addImage(pdftest::cairoEps(41, 30, paintRed), "eps");
    QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    auto context = GraphicsContext::forImage(image, true);
    ASSERT_TRUE(context);
    int made = 0;
    // The address of made is the observer's token; it is removed below before made goes out of
    // scope.
    NotificationCenter::defaultCenter().addObserver(&made, TDGlobalImageStore::pictureMadeNotification,
                                                    nullptr, [&made](const Notification &) { ++made; });
    {
        // While this object lives, drawing does not wait for a picture that is not yet made.
        const TDGlobalImageStore::DrawLater later;
        EXPECT_FALSE(store().drawImage(exported, *context, Rect(0, 0, 40, 30)));
        EXPECT_FALSE(store().drawImage(shown, *context, Rect(0, 0, 41, 30)));
        // The worker has not yet finished, so the shown picture has not been tried.
        EXPECT_FALSE(store().entry(shown)->pictureTried);
    }
    // The export takes the picture the worker makes.
    EXPECT_TRUE(store().drawImage(exported, *context, Rect(0, 0, 40, 30)));
    EXPECT_EQ(image.pixel(20, 15), qRgb(255, 0, 0));

    QElapsedTimer waited;
    waited.start();
    // Events are pumped in 20 ms slices for up to 30 seconds so the notification can arrive.
    while (made == 0 && waited.elapsed() < 30'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    NotificationCenter::defaultCenter().removeObserver(&made);
    EXPECT_EQ(made, 1) << "told once, for the picture the window waits for";
    EXPECT_TRUE(store().entry(shown)->pictureTried);
    const TDGlobalImageStore::DrawLater later;
    // Drawing under DrawLater now succeeds at once, because the picture has already been made.
    EXPECT_TRUE(store().drawImage(shown, *context, Rect(0, 0, 41, 30)));
}
