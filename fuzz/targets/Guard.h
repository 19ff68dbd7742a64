#pragma once

#include "engine/Errors.h"
#include "engine/Types.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

namespace kestrova::fuzz {

/// A parsed result that breaks what its parser promises.
struct Broken {
    QString what;
};

[[noreturn]] inline void broken(const QString& what)
{
    throw Broken{what};
}

/// The form the store keeps for the field's type (Values.h): ISO dates, finite doubles,
/// whole numbers and logicals (0 or 1) as qlonglong.
inline void storedForm(const engine::FieldDef& def, const QString& text, const QVariant& wert)
{
    using engine::FieldType;
    const auto falsch = [&] {
        broken(QStringLiteral("'%1' stored as '%2' (type %3)")
                   .arg(text, wert.toString(), QString::fromUtf8(wert.typeName())));
    };
    switch (def.type) {
    case FieldType::Text:
    case FieldType::Memo:
        if (wert.typeId() != QMetaType::QString ||
            (def.size > 0 && wert.toString().size() > def.size))
            falsch();
        break;
    case FieldType::Date:
        if (!QDate::fromString(wert.toString(), Qt::ISODate).isValid())
            falsch();
        break;
    case FieldType::Money:
    case FieldType::Number:
        if (wert.typeId() != QMetaType::Double || !std::isfinite(wert.toDouble()))
            falsch();
        break;
    case FieldType::Integer:
    case FieldType::Logical:
        if (wert.typeId() != QMetaType::LongLong ||
            (def.type == FieldType::Logical && wert.toLongLong() != 0 && wert.toLongLong() != 1))
            falsch();
        break;
    }
}

/// Runs one input; the refusals a parser promises count as success.
template <typename Body> int guarded(const char* target, Body&& body)
{
    try {
        std::forward<Body>(body)();
        return 0;
    } catch (const engine::DatabaseError&) {
        return 0;
    } catch (const Broken& b) {
        std::fprintf(stderr, "fuzz %s: %s\n", target, qPrintable(b.what));
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz %s: unexpected exception: %s\n", target, e.what());
        return 1;
    } catch (...) {
        std::fprintf(stderr, "fuzz %s: unexpected exception of unknown type\n", target);
        return 1;
    }
}

} // namespace kestrova::fuzz
