#include "settings/workspace.h"

#include "core/safewrite.h"
#include "settings/fieldreader.h"
#include "settings/settingstext.h"

#include <QStringList>
#include <charconv>
#include <cmath>

namespace ruvex {

namespace {

// Beyond this (about 7000 inches) a rectangle value is taken as damage, not as a place.
constexpr double MaxTwips = 1e7;

std::optional<double> fieldNumber(const std::optional<QString>& field) {
    if (!field)
        return std::nullopt;
    bool ok = false;
    const double v = field->toDouble(&ok); // C locale: a point is the decimal separator
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int> fieldIndex(const std::optional<QString>& field, int low, int high) {
    if (!field)
        return std::nullopt;
    bool ok = false;
    const int v = field->toInt(&ok);
    if (!ok || v < low || v > high)
        return std::nullopt;
    return v;
}

// All four fields are read whatever they hold, so a bad rectangle does not shift the values
// after it.
std::optional<WindowRect> readRect(FieldReader& reader) {
    std::optional<double> v[4];
    for (auto& x : v)
        x = fieldNumber(reader.next());
    for (const auto& x : v)
        if (!x || std::fabs(*x) > MaxTwips)
            return std::nullopt;
    const WindowRect r{static_cast<float>(*v[0]), static_cast<float>(*v[1]),
                       static_cast<float>(*v[2]), static_cast<float>(*v[3])};
    // Tested in single precision: a tiny positive size may round to zero.
    if (!(r.width > 0) || !(r.height > 0))
        return std::nullopt;
    return r;
}

// A path is written as one raw line; one that holds a line end cannot be, and is not kept.
QString pathLine(const QString& path) {
    if (path.contains(u'\r') || path.contains(u'\n'))
        return QString();
    return path;
}

} // namespace

Workspace workspaceRead(const QString& path, Failure* failure) {
    Workspace ws;
    const std::optional<QString> text = settingsFileText(path, failure);
    if (!text) {
        settingsNotRegularTell(path, failure);
        return ws;
    }

    FieldReader reader(*text);
    // Whole lines, so that a path with a comma comes back intact.
    ws.scriptPath = reader.nextLine().value_or(QString());
    ws.objectPath = reader.nextLine().value_or(QString());
    ws.resultPath = reader.nextLine().value_or(QString());
    for (auto& rect : ws.rects)
        rect = readRect(reader);

    const Workspace defaults;
    ws.fontIndex = static_cast<qint16>(
        fieldIndex(reader.next(), 0, FontCount - 1).value_or(defaults.fontIndex));
    ws.sizeIndex = static_cast<qint16>(
        fieldIndex(reader.next(), 0, SizeCount - 1).value_or(defaults.sizeIndex));
    ws.langIndex =
        static_cast<qint16>(fieldIndex(reader.next(), -1, 32767).value_or(defaults.langIndex));
    return ws;
}

bool workspaceWrite(const QString& path, const Workspace& ws, Failure* failure) {
    QStringList lines{pathLine(ws.scriptPath), pathLine(ws.objectPath), pathLine(ws.resultPath)};
    for (const auto& rect : ws.rects) {
        // No rectangle: a zero width, which the reader does not apply.
        const WindowRect r = rect.value_or(WindowRect{});
        lines << QStringList{workspaceNumber(r.left), workspaceNumber(r.top),
                             workspaceNumber(r.width), workspaceNumber(r.height)}
                     .join(u',');
    }
    lines << QStringLiteral("%1,%2,%3").arg(ws.fontIndex).arg(ws.sizeIndex).arg(ws.langIndex);
    // Written as the program ends: waiting for the disk (hundreds of milliseconds while it is
    // busy) would hold up the end, and window places and paths cost little to lose in a crash.
    return fileWriteSafe(path, settingsFileBytes(lines), failure, Durability::Replaced);
}

QString workspaceNumber(float value) {
    if (!std::isfinite(value) || value == 0.0f)
        return QStringLiteral("0");
    // Seven significant digits, rounded once, then laid out without an exponent.
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 6);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const bool negative = sci.front() == '-';
    const std::size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c >= '0' && c <= '9')
            digits += c;
    int exponent = 0;
    const std::string_view expText = sci.substr(e + 1);
    std::from_chars(expText.data() + (expText.front() == '+' ? 1 : 0),
                    expText.data() + expText.size(), exponent);

    // digits = d0 d1 ... d6, value = d0.d1...d6 * 10^exponent
    std::string intPart, fracPart;
    const int pointAt = exponent + 1; // digits before the decimal point
    if (pointAt <= 0) {
        intPart = "0";
        fracPart = std::string(static_cast<std::size_t>(-pointAt), '0') + digits;
    } else if (static_cast<std::size_t>(pointAt) >= digits.size()) {
        intPart = digits + std::string(static_cast<std::size_t>(pointAt) - digits.size(), '0');
    } else {
        intPart = digits.substr(0, static_cast<std::size_t>(pointAt));
        fracPart = digits.substr(static_cast<std::size_t>(pointAt));
    }
    while (!fracPart.empty() && fracPart.back() == '0')
        fracPart.pop_back();
    std::string out = negative ? "-" : "";
    out += intPart;
    if (!fracPart.empty())
        out += "." + fracPart;
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

} // namespace ruvex
