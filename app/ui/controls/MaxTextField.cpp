/*
 * Filters what the user types or pastes into a line edit. textDidChange hands text and selection
 * to FilterFieldText, which works on a copy and returns the permitted text, the moved selection
 * and the number of beeps; the field then takes these over and lets its delegate replace the text.
 * Character rules run before the length limits, so refused characters use up no room.
 */
#include "ui/controls/MaxTextField.h"

#include "ui/controls/Beep.h"

#include <QFocusEvent>
#include <QTimer>

namespace hl {

namespace {

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool IsAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The text being filtered with its selection, moved as characters go.
struct Working {
    QString text;
    int location;
    int length;
    int beeps = 0;
    bool cutAtByteLimit = false;

    void removeAt(int i) {
        text.remove(i, 1);
        if (i <= location) {
            location = std::max(0, location - 1);
        } else if (length > 0) {
            --length;
        }
        ++beeps;
    }
    // Removes, from the end backwards, every character the predicate refuses.
    template <class Keep>
    void filter(Keep keep) {
        // Going backwards keeps the indices still to be visited unchanged by a removal.
        for (int i = static_cast<int>(text.size()) - 1; i >= 0; --i) {
            if (!keep(i, text[i])) {
                removeAt(i);
            }
        }
    }
};

// UTF-8 length of the character starting at index i, and how many UTF-16 units it takes.
std::pair<int, int> CharacterAt(const QString& text, qsizetype i) {
    const QChar c = text[i];
    // A surrogate pair is measured as one character, so the byte limit cannot cut it in half.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        return {4, 2};
    }
    const char16_t u = c.unicode();
    return {u < 0x80 ? 1 : u < 0x800 ? 2 : 3, 1};
}

} // namespace

FilteredText FilterFieldText(const QString& text, int selectionStart, int selectionLength,
                             const TextFieldRules& rules) {
    Working w{text, std::clamp(selectionStart, 0, static_cast<int>(text.size())),
              std::max(0, selectionLength)};
    if (rules.numOnly) {
        w.filter([](int, QChar c) { return IsDigit(c); });
    }
    if (rules.numAtoAOnly) {
        w.filter([](int, QChar c) { return IsDigit(c) || IsAsciiLetter(c); });
    }
    bool leadingMinus = false;
    if (rules.numMinusOnly) {
        // The walk reaches index 0 last, so a minus counts when it is the first character of the
        // unfiltered text: "x-5" becomes "5".
        w.filter([](int i, QChar c) { return IsDigit(c) || (i == 0 && c == u'-'); });
        leadingMinus = !w.text.isEmpty() && w.text[0] == u'-';
    }
    if (rules.asciiOnly) {
        w.filter([](int, QChar c) { return c.unicode() < 128; });
    }
    if (rules.pathOnly) {
        // No ":" and no leading blank or dot; no "/" or NUL, which would lead out of the
        // folder the name is saved in.
        w.filter([](int i, QChar c) {
            return c != u':' && c != u'/' && c != QChar(0) && !(i == 0 && (c == u' ' || c == u'.'));
        });
    }
    if (rules.maxLen != -1) {
        // The minus takes no digit's place: a limit of 3 admits "-123".
        const int limit = rules.maxLen + (leadingMinus ? 1 : 0);
        const int excess = static_cast<int>(w.text.size()) - limit;
        if (excess > 0) {
            // The characters just typed or pasted stand before the caret.
            const int from = std::max(0, w.location - excess);
            const int cut = w.location - from;
            w.text.remove(from, cut);
            w.location = from;
            // With too few characters before the caret, the rest of the excess comes off the end.
            if (excess > cut) {
                w.text.chop(excess - cut);
            }
            w.length = 0;
            ++w.beeps;
        }
    }
    if (rules.maxByte != -1) {
        int bytes = 0;
        for (qsizetype i = 0; i < w.text.size();) {
            const auto [n, units] = CharacterAt(w.text, i);
            // With a limit of 4, "é€" needs 2 + 3 = 5 bytes, so the text is cut after "é".
            if (bytes + n > rules.maxByte) {
                w.text.truncate(i);
                w.location = static_cast<int>(i);
                w.length = 0;
                ++w.beeps;
                w.cutAtByteLimit = true;
                break;
            }
            bytes += n;
            i += units;
        }
    }
    w.location = std::min(w.location, static_cast<int>(w.text.size()));
    w.length = std::min(w.length, static_cast<int>(w.text.size()) - w.location);
    return {w.text, w.location, w.length, w.beeps, w.cutAtByteLimit};
}

MaxTextField::MaxTextField(QWidget* parent) : QLineEdit(parent) {
    // textEdited reports edits by the user, so text set by the program is not filtered.
    connect(this, &QLineEdit::textEdited, this, [this] { textDidChange(); });
}

void MaxTextField::textDidChange() {
    if (m_filtering) {
        return;
    }
    m_filtering = true;
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int length = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
    const FilteredText out = FilterFieldText(text(), start, length, m_rules);
    for (int i = 0; i < out.beeps; ++i) {
        Beep();
    }
    // Setting the text clears the undo history and moves the caret, so unchanged text is left
    // alone.
    if (out.text != text()) {
        setText(out.text);
    }
    if (out.selectionLength > 0) {
        setSelection(out.selectionStart, out.selectionLength);
    } else {
        setCursorPosition(out.selectionStart);
    }
    if (m_updateText) {
        // The delegate sees the filtered text; its replacement is taken as it is, without another
        // pass through the rules.
        if (std::optional<QString> replaced = m_updateText(this, text())) {
            setText(*replaced);
        }
    }
    m_filtering = false;
    // Called last, when the text is settled and the guard is down, so edits made during the
    // callback are filtered as usual.
    if (out.cutAtByteLimit && m_byteLimitCut) {
        m_byteLimitCut(m_rules.maxByte);
    }
}

void MaxTextField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (m_firstSelect) {
        // Deferred because the mouse press that gives the focus goes on to place the caret, which
        // would undo the selection.
        QTimer::singleShot(1, this, [this] { selectAll(); });
    }
}

} // namespace hl
