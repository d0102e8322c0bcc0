/*
 * Reads the size of an EPS picture from its bounding-box comments, and converts EPS to PDF by
 * running Ghostscript as a separate process. The conversion writes the EPS into a temporary folder
 * of its own and runs gs there with a bare environment and with limits on CPU time, file size and
 * memory. It also waits with a wall-clock limit and accepts the output only when it is small
 * enough and starts like a PDF. Every failure becomes a message through the optional error
 * pointer.
 */
#include "document/TDGhostscript.h"

#include "platform/Numbers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/prctl.h>
#include <sys/resource.h>

#include <csignal>
#include <unistd.h>

#include <cmath>

namespace scrivane {

namespace {

// The comments are near the start, or in the trailer with "(atend)".
std::optional<Size> boxIn(const QByteArray &text, const QByteArray &comment)
{
    qsizetype at = 0;
    // Every occurrence is tried in turn. An "(atend)" near the start does not split into four
    // fields, so it is passed over and the trailer's values are used.
    while ((at = text.indexOf(comment, at)) >= 0) {
        at += comment.size();
        qsizetype end = at;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        const QList<QByteArray> fields = text.mid(at, end - at).simplified().split(' ');
        if (fields.size() == 4) {
            double v[4];
            bool ok = true;
            for (int i = 0; i < 4 && ok; ++i) {
                const auto parsed = Numbers::parseDouble(std::string_view(fields[i].constData(), size_t(fields[i].size())));
                ok = parsed && std::isfinite(*parsed);
                v[i] = ok ? *parsed : 0;
            }
            // Example: "0 0 612 792" gives 612 × 792; empty, negative or boxes of 1e7 or more are
            // skipped.
            const double w = v[2] - v[0];
            const double h = v[3] - v[1];
            if (ok && w > 0 && h > 0 && w < 1e7 && h < 1e7)
                return Size(float(w), float(h));
        }
    }
    return std::nullopt;
}

} // namespace

QString TDGhostscript::program()
{
    return QStandardPaths::findExecutable(QStringLiteral("gs"));
}

std::optional<Size> TDGhostscript::boundingBoxSize(const QByteArray &eps)
{
    // The high-resolution comment is tried first, and the plain one is the fallback.
    if (auto size = boxIn(eps, "%%HiResBoundingBox:"))
        return size;
    return boxIn(eps, "%%BoundingBox:");
}

std::optional<QByteArray> TDGhostscript::pdfFromEPS(const QByteArray &eps, QString *error)
{
    const auto fail = [error](const QString &reason) -> std::optional<QByteArray> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    const QString gs = program();
    if (gs.isEmpty())
        return fail(QStringLiteral("Ghostscript, which turns EPS pictures into PDF, is not installed."));
    // The temporary folder and everything in it are removed when it goes out of scope, at any
    // return.
    QTemporaryDir folder;
    if (!folder.isValid())
        return fail(QStringLiteral("No temporary folder could be made for Ghostscript."));
    // Even with -dSAFER Ghostscript may read, write and delete anything in
    // its temporary folder, which would otherwise be all of /tmp: it gets
    // one of its own, empty, that nothing else uses.
    const QString scratch = folder.filePath(QStringLiteral("scratch"));
    // Owner-only permissions keep the scratch folder to this user.
    if (!QDir().mkdir(scratch) ||
        !QFile::setPermissions(scratch, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return fail(QStringLiteral("No temporary folder could be made for Ghostscript."));
    const QString input = folder.filePath(QStringLiteral("picture.eps"));
    const QString output = folder.filePath(QStringLiteral("picture.pdf"));
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly) || file.write(eps) != eps.size())
            return fail(QStringLiteral("The picture could not be handed to Ghostscript."));
    }
    QProcess process;
    process.setProgram(gs);
    process.setArguments({QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                          QStringLiteral("-dNOPAUSE"), QStringLiteral("-dNOINTERPOLATE"), QStringLiteral("-dEPSCrop"),
                          QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-sOutputFile=") + output, input});
    // The environment starts empty and gets only these entries, so nothing else from the program's
    // environment reaches Ghostscript.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    for (const char *name : {"TMPDIR", "TEMP", "TMP"})
        environment.insert(QString::fromLatin1(name), scratch);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(scratch);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent] {
        // In the child, before Ghostscript starts: only async-signal-safe
        // calls here.  Ghostscript dies with the thread that started it,
        // and so with the program (also when the program was gone before
        // this line ran).
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // When the parent died before prctl took effect, the child has already been given another
        // parent, so it exits instead of running on unwatched.
        if (getppid() != parent)
            _exit(127);
        // The soft CPU limit sends SIGXCPU at TimeLimitSeconds, and the hard limit kills five
        // seconds later.
        struct rlimit cpu = {TimeLimitSeconds, TimeLimitSeconds + 5};
        setrlimit(RLIMIT_CPU, &cpu);
        struct rlimit file = {rlim_t(MaximumOutput), rlim_t(MaximumOutput)};
        setrlimit(RLIMIT_FSIZE, &file);
        struct rlimit memory = {rlim_t(MaximumMemory), rlim_t(MaximumMemory)};
        setrlimit(RLIMIT_AS, &memory);
    });
    process.start();
    if (!process.waitForStarted(10000))
        return fail(QStringLiteral("Ghostscript could not be started."));
    // The wall-clock wait also counts time spent off the CPU, which the CPU limit does not.
    if (!process.waitForFinished(TimeLimitSeconds * 1000)) {
        process.kill();
        process.waitForFinished(5000);
        return fail(QStringLiteral("Ghostscript took more than %1 seconds over the picture; it was stopped.")
                        .arg(TimeLimitSeconds));
    }
    // Only the first 2000 bytes of error output are kept for the message.
    const QString messages = QString::fromLocal8Bit(process.readAllStandardError().left(2000)).trimmed();
    if (process.exitStatus() != QProcess::NormalExit) {
        // Killed by its limits: the CPU time, or the memory it asked for.
        return fail(QStringLiteral("Ghostscript was stopped: the picture takes more than %1 seconds or %2 MB "
                                   "to convert.")
                        .arg(TimeLimitSeconds)
                        .arg(MaximumMemory >> 20));
    }
    if (process.exitCode() != 0)
        return fail(messages.isEmpty() ? QStringLiteral("Ghostscript could not read the picture.")
                                       : QStringLiteral("Ghostscript could not read the picture: %1").arg(messages));
    QFile result(output);
    // The size is checked before reading, so an oversized file is never loaded.
    if (!result.open(QIODevice::ReadOnly) || result.size() > MaximumOutput)
        return fail(QStringLiteral("Ghostscript wrote no usable PDF."));
    QByteArray pdf = result.readAll();
    // Anything that does not start with the PDF header is refused, even when gs exited with 0.
    if (!pdf.startsWith("%PDF"))
        return fail(QStringLiteral("Ghostscript wrote no usable PDF."));
    return pdf;
}

} // namespace scrivane
