/*
 * Maps table names and field definitions to the SQL text that stores them, and reads declared
 * column types back. sqlColumnType() and parseSqlColumnType() are a pair: a string the first one
 * writes has to be recognised by the second, so a new field type needs a branch in both, and one
 * in fieldTypeName() as well.
 */
#include "engine/Types.h"

#include <QRegularExpression>

namespace engine {

QString sqlTableName(const QString& tableName)
{
    // Trimmed first, so that "KfzVar.DB " with a trailing blank still ends in the suffix. One
    // suffix is cut: "a.db.db" gives "a.db".
    QString name = tableName.trimmed();
    if (name.endsWith(QStringLiteral(".db"), Qt::CaseInsensitive))
        name.chop(3);
    return name.toLower();
}

// The declared types keep SQLite's column affinity right (TEXT for dates and memos, REAL for
// amounts) while still telling the engine the exact field type when the file is read back.
QString sqlColumnType(const FieldDef& def)
{
    switch (def.type) {
    case FieldType::Text:
        return QStringLiteral("TEXT(%1)").arg(def.size);
    case FieldType::Date:
        return QStringLiteral("DATE TEXT");
    case FieldType::Money:
        return QStringLiteral("MONEY REAL");
    case FieldType::Number:
        return QStringLiteral("NUMBER REAL");
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::Logical:
        return QStringLiteral("LOGICAL INTEGER");
    case FieldType::Memo:
        return QStringLiteral("MEMO TEXT");
    }
    return {};
}

// Returns false for an unknown declaration; type is then left as it was, while size is already 0.
// "text(30)" is upper-cased, matches the pattern and gives Text with size 30.
bool parseSqlColumnType(const QString& declared, FieldType& type, int& size)
{
    static const QRegularExpression textRe(QStringLiteral("^TEXT\\((\\d+)\\)$"));
    const QString t = declared.trimmed().toUpper();
    size = 0;
    if (const auto m = textRe.match(t); m.hasMatch()) {
        type = FieldType::Text;
        size = m.captured(1).toInt();
        return true;
    }
    if (t == QLatin1String("DATE TEXT"))
        type = FieldType::Date;
    else if (t == QLatin1String("MONEY REAL"))
        type = FieldType::Money;
    else if (t == QLatin1String("NUMBER REAL"))
        type = FieldType::Number;
    else if (t == QLatin1String("INTEGER"))
        type = FieldType::Integer;
    else if (t == QLatin1String("LOGICAL INTEGER"))
        type = FieldType::Logical;
    else if (t == QLatin1String("MEMO TEXT"))
        type = FieldType::Memo;
    else
        return false;
    return true;
}

// German names for display; the SQL declarations do not depend on them.
QString fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::Text:
        return QStringLiteral("Text");
    case FieldType::Date:
        return QStringLiteral("Datum");
    case FieldType::Money:
        return QStringLiteral("Währung");
    case FieldType::Number:
        return QStringLiteral("Zahl");
    case FieldType::Integer:
        return QStringLiteral("Ganzzahl");
    case FieldType::Logical:
        return QStringLiteral("Logisch");
    case FieldType::Memo:
        return QStringLiteral("Memo");
    }
    return {};
}

} // namespace engine
