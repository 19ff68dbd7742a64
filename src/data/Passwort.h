#pragma once

// The rights password, kept in the field MitHeader of the general settings (Kfzsyste.DB).
//
// The stored form is a salted PBKDF2-HMAC-SHA256 digest of the folded password:
//
//     $pbkdf2-sha256$600000$<salt, 16 bytes>$<digest, 32 bytes>
//
// salt and digest in base64 without padding, about 90 characters in all. The iteration count
// travels with the value, so a later program can raise it without making stored passwords
// unreadable. Older installations kept the password as clear text: any value without the
// marker, the empty one included, is such a password. It is still accepted and is replaced by
// the stored form with the next post of the settings record.
//
// Folding turns a to z into A to Z and leaves every other character as it is ("ä" stays "ä"),
// so the check ignores the case of those letters only:
//
//     PasswortSpeichern(einstellungen, u"Kran7"_s);
//     PasswortPruefen(einstellungen, u"KRAN7"_s);   // true
//     PasswortPruefen(einstellungen, u"kran8"_s);   // false

#include <QString>

namespace engine {
class Table;
}

/// The iteration count of a newly stored password: about 150 ms on a current desktop.
inline constexpr int passwortIterationen = 600000;
/// The start of every value in the stored form.
QString PasswortMarke();

/// a to z as A to Z; every other character unchanged.
QString PasswortFalten(const QString& passwort);
/// The stored form of the folded `passwort` with a fresh random salt.
QString PasswortHashen(const QString& passwort, int iterationen = passwortIterationen);
/// Whether `gespeichert` is in the stored form (else: clear text of the older form).
bool IstPasswortHash(const QString& gespeichert);

/// True when `eingabe` matches the password in MitHeader of the current record of
/// `einstellungen`. A clear-text password that matches, or a stored form with fewer
/// iterations than passwortIterationen, is replaced in the record by the current stored form;
/// the record is put into edit mode for that and keeps the value until its next post. A value
/// that carries the marker but cannot be read matches nothing.
bool PasswortPruefen(engine::Table& einstellungen, const QString& eingabe);
/// Stores the new password's stored form in MitHeader and posts the record (on an empty table
/// this creates the settings record). Pending edits of other fields are posted with it. A
/// refused post throws the engine's error and leaves the record in edit mode with the value.
void PasswortSpeichern(engine::Table& einstellungen, const QString& neu);

/// The same on DataModule1->TTblEinstellungenAllgem.
bool PasswortPruefen(const QString& eingabe);
void PasswortSpeichern(const QString& neu);
