/*
 * Looks up localised texts for controls and alerts, and converts between the program's UTF-8
 * strings, its Values and QString.
 */
#include "ui/common/ScreenText.h"

#include "settings/Localize.h"
#include "settings/Settings.h"

namespace hl {

const Value* ScreenTable() {
    static thread_local ValuePtr keep;
    keep = GetLocalizeIniDic();
    return keep.get();
}

std::string ScreenString(std::string_view key) {
    return GetLocalizeStringFromDic(key, ScreenTable());
}

QString ScreenText(std::string_view key) {
    return QString::fromStdString(ScreenString(key));
}

QString ScreenTextWith(std::string_view key, const QString& argument) {
    QString text = ScreenText(key);
    // Both placeholder forms become "%@", then just the first is filled: "%s of %s" with "A" gives
    // "A of %@".
    text.replace(QStringLiteral("%s"), QStringLiteral("%@"));
    const qsizetype at = text.indexOf(QStringLiteral("%@"));
    if (at >= 0) {
        text.replace(at, 2, argument);
    }
    return text;
}

QString QText(const Value* v) {
    if (v == nullptr || v->isNull()) {
        return {};
    }
    if (v->isText()) {
        return QString::fromStdString(std::string(v->toText()));
    }
    if (v->isInteger()) {
        return QString::number(v->toInt());
    }
    if (v->isReal()) {
        // QString::number keeps six significant digits by default: 12.3456789 shows as "12.3457".
        return QString::number(v->toReal());
    }
    // Arrays, dictionaries and other types have no text form here.
    return {};
}

QString QText(const Value& dic, std::string_view key) {
    return QText(dic.find(key));
}

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string S(const QString& text) {
    return text.toStdString();
}

} // namespace hl
