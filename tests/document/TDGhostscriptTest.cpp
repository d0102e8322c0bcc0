#include "document/TDGhostscript.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace scrivane {
namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// An EPS picture that tries to read a private file, write a new one and
// delete one in `folder`; any attack that succeeds makes Ghostscript fail,
// so a picture converted proves that all of them were refused.
QByteArray attackingEps(const QString &folder)
{
    const QByteArray at = folder.toUtf8() + '/';
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 20 20\n"
           "/attacks 0 def\n"
           "/try { stopped not { /attacks attacks 1 add def } if } def\n"
           "{ (" +
           at +
           "secret) (r) file 100 string readstring pop pop } try\n"
           "{ (" +
           at +
           "made) (w) file dup (x) writestring closefile } try\n"
           "{ (" +
           at +
           "victim) deletefile } try\n"
           "{ (" +
           at + "victim) (" + at +
           "renamed) renamefile } try\n"
           "attacks 0 gt { (an attack succeeded) = 1 0 div } if\n"
           "0 0 moveto 20 20 lineto stroke showpage\n";
}

TEST(TDGhostscript, PictureCannotReachTheUsersFiles)
{
    if (TDGhostscript::program().isEmpty())
        GTEST_SKIP() << "Ghostscript is not installed";
    struct Place {
        const char *name;
        QString parent;
    };
    // /tmp itself, whatever TMPDIR this test runs with: it was Ghostscript's
    // temporary folder when it was given none.
    const std::vector<Place> places{{"tmp", QStringLiteral("/tmp")}, {"home", QDir::homePath()}};
    for (const Place &place : places) {
        SCOPED_TRACE(place.name);
        QTemporaryDir folder(place.parent + QStringLiteral("/.scrivane-gs-attack-XXXXXX"));
        ASSERT_TRUE(folder.isValid());
        const QString secret = folder.filePath(QStringLiteral("secret"));
        const QString victim = folder.filePath(QStringLiteral("victim"));
        ASSERT_TRUE(writeFile(secret, "not for strangers"));
        ASSERT_TRUE(QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner));
        ASSERT_TRUE(writeFile(victim, "keep me"));

        QString error;
        const auto pdf = TDGhostscript::pdfFromEPS(attackingEps(folder.path()), &error);
        EXPECT_TRUE(pdf) << error.toStdString();
        EXPECT_EQ(readAll(victim), "keep me");
        EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("made"))));
        EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("renamed"))));
        EXPECT_EQ(
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 2);
    }
}

} // namespace
} // namespace scrivane
