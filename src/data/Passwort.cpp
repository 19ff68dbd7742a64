/*
 * Hashes, checks and stores the password held in one settings field. A check folds the entry, then
 * either recomputes the digest with the salt and count read back from the stored value or compares
 * clear text; on a match it may put a fresh hash into the record without posting it. Storing
 * hashes and posts in one go. Making a hash and checking against one share PasswortFalten and
 * digest, so changing either makes existing hashes fail.
 */
#include "data/Passwort.h"

#include "data/DataMod.h"
#include "engine/Table.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

constexpr int salzLaenge = 16;
constexpr int digestLaenge = 32;
// A stored value asking for more would stall the program for seconds at each check.
constexpr qint64 hoechsteIterationen = 10'000'000;

const QString feldName = u"MitHeader"_s;

constexpr auto base64 = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;

// The password's bytes are wiped when they go, so they do not linger in freed memory.
class Geheim {
public:
    explicit Geheim(const QString& text) : bytes_(text.toUtf8()) {}
    ~Geheim() { OPENSSL_cleanse(bytes_.data(), std::size_t(bytes_.size())); }
    Geheim(const Geheim&) = delete;
    Geheim& operator=(const Geheim&) = delete;
    // Handed out by reference to be read in place: a copy kept elsewhere would share the buffer,
    // and data() in the destructor would then detach and wipe only its own new copy.
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

QByteArray digest(const QString& gefaltet, const QByteArray& salz, int iterationen)
{
    const Geheim passwort(gefaltet);
    QByteArray out(digestLaenge, '\0');
    // OpenSSL returns 1 on success; anything else throws, so the zero-filled buffer is never
    // passed on as a digest.
    if (PKCS5_PBKDF2_HMAC(passwort.bytes().constData(), int(passwort.bytes().size()),
                          reinterpret_cast<const unsigned char*>(salz.constData()),
                          int(salz.size()), iterationen, EVP_sha256(), digestLaenge,
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw std::runtime_error("Das Paßwort kann nicht gesichert werden.");
    return out;
}

struct Gespeichert {
    int iterationen = 0;
    QByteArray salz;
    QByteArray digest;
};

// Reads a value that carries the marker; false for anything that is not exactly the form.
bool lesen(const QString& wert, Gespeichert& out)
{
    const QStringList teile = wert.mid(PasswortMarke().size()).split(u'$');
    if (teile.size() != 3)
        return false;
    const QString& zahl = teile[0];
    // At most nine digits are let through, so the conversion below cannot overflow; the range
    // check then narrows the count to 1 to 10,000,000.
    if (zahl.isEmpty() || zahl.size() > 9 ||
        !std::all_of(zahl.cbegin(), zahl.cend(), [](QChar c) { return c.isDigit(); }))
        return false;
    const qint64 iterationen = zahl.toLongLong();
    if (iterationen < 1 || iterationen > hoechsteIterationen)
        return false;
    // Decoding is strict and the length must fit exactly, because PasswortPruefen compares
    // digestLaenge bytes without looking at the size again.
    auto dekodieren = [](const QString& text, qsizetype laenge, QByteArray& ziel) {
        const auto ergebnis = QByteArray::fromBase64Encoding(
            text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!ergebnis || ergebnis.decoded.size() != laenge)
            return false;
        ziel = ergebnis.decoded;
        return true;
    };
    // On a failed decode `out` may already hold the count and the salt, so it is usable only when
    // the result is true.
    out.iterationen = int(iterationen);
    return dekodieren(teile[1], salzLaenge, out.salz) &&
           dekodieren(teile[2], digestLaenge, out.digest);
}

void ersetzen(engine::Table& einstellungen, const QString& gefaltet)
{
    // An edit already under way is continued, which keeps the user's other pending changes in the
    // record.
    if (!einstellungen.isEditing())
        einstellungen.edit();
    einstellungen.fieldByName(feldName)->setAsString(PasswortHashen(gefaltet));
}

} // namespace

QString PasswortMarke()
{
    return u"$pbkdf2-sha256$"_s;
}

QString PasswortFalten(const QString& passwort)
{
    QString out = passwort;
    // Only these 26 letters are mapped; QString::toUpper would also change "ä" and turn "ß" into
    // "SS", and stored digests of such passwords would no longer match.
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    return out;
}

QString PasswortHashen(const QString& passwort, int iterationen)
{
    QByteArray salz(salzLaenge, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salz.data()), salzLaenge) != 1)
        throw std::runtime_error("Für das Paßwort stehen keine Zufallszahlen zur Verfügung.");
    const QByteArray wert = digest(PasswortFalten(passwort), salz, iterationen);
    // Base64 has no "$" in its alphabet, so splitting the part after the marker at "$" gives
    // exactly count, salt and digest. The salt is new each time, so two hashes of one password
    // differ and cannot be compared as text.
    return PasswortMarke() + QString::number(iterationen) + u'$' +
           QString::fromLatin1(salz.toBase64(base64)) + u'$' +
           QString::fromLatin1(wert.toBase64(base64));
}

bool IstPasswortHash(const QString& gespeichert)
{
    return gespeichert.startsWith(PasswortMarke());
}

bool PasswortPruefen(engine::Table& einstellungen, const QString& eingabe)
{
    const QString gespeichert = einstellungen.fieldByName(feldName)->asString();
    const QString gefaltet = PasswortFalten(eingabe);
    if (IstPasswortHash(gespeichert)) {
        Gespeichert form;
        if (!lesen(gespeichert, form))
            return false;
        const QByteArray berechnet = digest(gefaltet, form.salz, form.iterationen);
        if (CRYPTO_memcmp(berechnet.constData(), form.digest.constData(), digestLaenge) != 0)
            return false;
        // A higher count can only be applied here, while the matching entry is at hand: a value
        // stored with 100000 iterations is hashed again with 600000, one with more than that is
        // left alone.
        if (form.iterationen < passwortIterationen)
            ersetzen(einstellungen, gefaltet);
        return true;
    }
    // the older clear-text form: compared folded, then replaced by the stored form
    if (PasswortFalten(gespeichert) != gefaltet)
        return false;
    ersetzen(einstellungen, gefaltet);
    return true;
}

void PasswortSpeichern(engine::Table& einstellungen, const QString& neu)
{
    einstellungen.edit();
    einstellungen.fieldByName(feldName)->setAsString(PasswortHashen(neu));
    einstellungen.post();
}

bool PasswortPruefen(const QString& eingabe)
{
    // Call only once DataModule1 exists.
    return PasswortPruefen(*DataModule1->TTblEinstellungenAllgem, eingabe);
}

void PasswortSpeichern(const QString& neu)
{
    PasswortSpeichern(*DataModule1->TTblEinstellungenAllgem, neu);
}
