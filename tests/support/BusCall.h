#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QTest>

namespace scrivane::testsupport {

// `message` sent on `bus`, and its answer, waited for while the caller's
// events run, for at most `milliseconds`.  Not a blocking call: under a
// loaded machine one was seen to wait past its own timeout for good, its
// answer never waking the loop it waited in, and so the whole run with it.
inline QDBusMessage callAndWait(const QDBusConnection &bus, const QDBusMessage &message, int milliseconds = 5000)
{
    const QDBusPendingCall pending = bus.asyncCall(message, milliseconds);
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, milliseconds + 1000))
        return message.createErrorReply(QDBusError::Timeout, QStringLiteral("no answer in time"));
    return pending.reply();
}

} // namespace scrivane::testsupport
