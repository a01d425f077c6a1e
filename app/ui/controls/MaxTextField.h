// A one-line text field that filters what is typed or pasted into it.
//
// Every restriction is off after creation. After each edit the whole text runs
// through the filters in a fixed order (digits only; digits and ASCII letters;
// digits with one leading minus; ASCII only; path-safe (no ":", "/" or NUL, no
// leading blank or dot); most characters; most
// bytes); every removed character beeps, except that cutting to a length or a
// byte limit beeps once. The selection is kept and moved with the removals.
// Then the delegate, when set, may replace the text; then a text cut at the byte limit
// is told to the byte-limit delegate, so that the screen can say why.
//
// Bytes are counted in UTF-8, the encoding the record files store texts in, so a
// byte limit is the room of the fixed text field the text is stored in; the text
// is cut only between characters.
//
// Main thread only.
#pragma once

#include <QLineEdit>
#include <QString>
#include <functional>
#include <optional>

namespace hl {

// The restrictions of one field; -1 means no limit.
struct TextFieldRules {
    int maxLen = -1;
    int maxByte = -1;
    bool numOnly = false;
    bool numAtoAOnly = false;
    bool numMinusOnly = false;
    bool asciiOnly = false;
    bool pathOnly = false;
};

struct FilteredText {
    QString text;
    int selectionStart = 0;
    int selectionLength = 0;
    int beeps = 0;
    bool cutAtByteLimit = false; // the byte limit cut the text
};

// The filters over a text with its selection (start, length).
FilteredText FilterFieldText(const QString& text, int selectionStart, int selectionLength,
                             const TextFieldRules& rules);

class MaxTextField : public QLineEdit {
    Q_OBJECT
public:
    // Called after filtering with the field and its filtered text; an answer replaces
    // the text.
    using UpdateText = std::function<std::optional<QString>(MaxTextField*, const QString&)>;

    explicit MaxTextField(QWidget* parent = nullptr);

    void setMaxLen(int len) { m_rules.maxLen = len < 0 ? -1 : len; }
    void setMaxByte(int bytes) { m_rules.maxByte = bytes < 0 ? -1 : bytes; }
    void setNumOnly(bool on) { m_rules.numOnly = on; }
    void setNumatoAOnly(bool on) { m_rules.numAtoAOnly = on; }
    void setNumMinusOnly(bool on) { m_rules.numMinusOnly = on; }
    void setAsciiOnly(bool on) { m_rules.asciiOnly = on; }
    void setPathOnly(bool on) { m_rules.pathOnly = on; }
    // The whole text is selected shortly after the field gets the focus.
    void setFirstSelect(bool on) { m_firstSelect = on; }
    const TextFieldRules& rules() const { return m_rules; }

    void setUpdateTextDelegate(UpdateText delegate) { m_updateText = std::move(delegate); }
    // Called with the byte limit after an edit that the limit cut.
    void setByteLimitDelegate(std::function<void(int maxByte)> delegate) {
        m_byteLimitCut = std::move(delegate);
    }

    // Runs the filters over the current text, as after an edit.
    void textDidChange();

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    TextFieldRules m_rules;
    bool m_firstSelect = false;
    bool m_filtering = false;
    UpdateText m_updateText;
    std::function<void(int)> m_byteLimitCut;
};

} // namespace hl
