#include "DataHash.h"

#include "platform/LoadedLibrary.h"

#include <openssl/evp.h>

#include <QCryptographicHash>
#include <QDebug>

namespace scrivane {

namespace {

// Only RIPEMD-160 needs OpenSSL, and nothing in a drawing asks for it: the
// library is loaded the first time it is, so that short-lived processes
// (the thumbnailer above all) do not pay for mapping and binding it.
struct Crypto {
    decltype(&EVP_Digest) digest = nullptr;
    decltype(&EVP_ripemd160) ripemd160 = nullptr;

    // Null where the library cannot be had.
    static const Crypto *shared()
    {
        return LoadedLibrary::functions<Crypto>(SCRIVANE_CRYPTO_LIBRARY,
                                                "DataHash: RIPEMD-160 digests cannot be made",
                                                [](LoadedLibrary &library, Crypto &f) {
                                                    return library.resolve(f.digest, "EVP_Digest") &&
                                                           library.resolve(f.ripemd160, "EVP_ripemd160");
                                                });
    }
};

} // namespace

QByteArray DataHash::md5Digest(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

QByteArray DataHash::sha1Digest(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1);
}

QByteArray DataHash::ripemd160Digest(const QByteArray &data)
{
    const Crypto *crypto = Crypto::shared();
    if (!crypto)
        return {};
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const EVP_MD *type = crypto->ripemd160();
    if (!type || crypto->digest(data.constData(), size_t(data.size()), bytes, &length, type, nullptr) != 1) {
        qWarning("DataHash: OpenSSL could not compute a digest");
        return {};
    }
    return QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(length));
}

QString DataHash::md5DigestString(const QByteArray &data)
{
    return QString::fromLatin1(md5Digest(data).toHex());
}

QString DataHash::sha1DigestString(const QByteArray &data)
{
    return QString::fromLatin1(sha1Digest(data).toHex());
}

QString DataHash::ripemd160DigestString(const QByteArray &data)
{
    return QString::fromLatin1(ripemd160Digest(data).toHex());
}

} // namespace scrivane
