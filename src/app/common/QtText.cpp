// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/QtText.h"

#include <QFile>

#include "core/text/Cp1252.h"

QString toQt(const std::string& cp1252)
{
    const std::string utf8 = qd::cp1252ToUtf8(cp1252);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Tries the whole text in one conversion first; the slower walk below runs only if that gives no
// result.
std::string fromQt(const QString& text)
{
    const QByteArray whole = text.toUtf8();
    if (auto mapped = qd::utf8ToCp1252(std::string_view(whole.constData(), static_cast<size_t>(whole.size()))))
        return *mapped;
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    // Character by character, so that one foreign character costs only itself.
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype len = 1;
        // A surrogate pair is one character in two QChars; taken together, it costs one '?'
        // instead of two.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) len = 2;
        const QByteArray utf8 = text.mid(i, len).toUtf8();
        const auto mapped = qd::utf8ToCp1252(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
        if (mapped && mapped->size() == 1) out += *mapped;
        else out += '?';
        // Skips the second half of a pair; the loop itself adds the other step.
        i += len - 1;
    }
    return out;
}

QByteArray cp1252Bytes(const std::string& cp1252)
{
    // Copies by length, so zero bytes inside the text survive.
    return QByteArray(cp1252.data(), static_cast<qsizetype>(cp1252.size()));
}

// Doubling is Qt's way to write the sign itself: "R&D" becomes "R&&D".
QString menuText(const QString& text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

std::string toFileSystemPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
