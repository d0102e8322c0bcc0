// Another program on the session bus that made an embedded item and edits
// it: it publishes itself as the server NAME, says "ready", and answers
// each edit request at once with an edit of its own: link data whose
// application data have "+edited" appended, and a PNG picture of WIDTH ×
// HEIGHT pixels.  Each request prints "request <source name>".  It serves
// every link until it is stopped, or for a minute at most.
//
//   link_server NAME WIDTH HEIGHT

#include "platform/LinkService.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QImage>
#include <QTimer>

#include <cstdio>

using namespace scrivane;

namespace {

QByteArray picture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

struct Server : LinkServerDelegate {
    QString name;
    QByteArray png;
    void linkClientDidRequestEdit(const std::shared_ptr<Link> &link) override
    {
        std::printf("request %s\n", qPrintable(link->sourceName()));
        std::fflush(stdout);
        const QByteArray edited = LinkService::appData(link->linkData()) + "+edited";
        link->setLinkData(LinkService::linkDataWithServerName(name, edited));
        link->setImage(png, QStringLiteral("png"));
        link->sendEdit();
    }
    void linkDidClose(const std::shared_ptr<Link> &) override {}
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: link_server NAME WIDTH HEIGHT\n");
        return 2;
    }
    Server server;
    server.name = QString::fromLocal8Bit(argv[1]);
    server.png = picture(QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt());
    LinkService service(QDBusConnection::sessionBus());
    if (!service.publishServer(server.name, &server))
        return 1;
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
