#include "settings/langtable.h"

#include "settings/fieldreader.h"

namespace ruvex {

LangTable builtinLangTable() {
    LangTable t;
    t(1) = {QStringLiteral("SED"), QStringLiteral("sed -f scr obj > res"), QStringLiteral(".sed")};
    t(2) = {QStringLiteral("GREP"), QStringLiteral("grep com obj > res"), QStringLiteral(".grep")};
    t(3) = {QStringLiteral("GAWK"), QStringLiteral("gawk -f scr obj > res"),
            QStringLiteral(".awk")};
    t.langCount = 3;
    return t;
}

LangTable langListRead(const QString& path, Failure* failure) {
    const std::optional<QString> text = settingsFileText(path, failure);
    if (!text)
        return builtinLangTable();

    constexpr int MaxLangs = LangTable::Size - 1;
    LangTable t;
    FieldReader reader(withoutByteOrderMark(*text));
    int n = 0;
    while (n < MaxLangs && !reader.atEnd()) {
        std::optional<QString> name = reader.next();
        std::optional<QString> command = reader.next();
        std::optional<QString> ext = reader.next();
        if (!ext)
            break; // the text ends inside this record: keep the whole ones before it
        ++n;
        t(n) = {*name, *command, QLatin1Char('.') + *ext};
    }
    if (n == 0) {
        setFailure(failure, Failure::Kind::NoEntries, path);
        return builtinLangTable();
    }
    t.langCount = static_cast<qint16>(n);
    return t;
}

} // namespace ruvex
