/*
 * Judges an edit by comparing the new text with the caret or selection start recorded before it.
 * The attached field's signals keep that record current, and Qt calls validate with the changed
 * text and caret, which go on to the partial-text check. Only the span from the old start to the
 * new caret is examined, so characters already in the field are not judged again.
 */
#include "AppExtention/CustomDigitFomatter.h"

#include <QLineEdit>

#include <algorithm>

CustomDigitFomatter::CustomDigitFomatter(QObject *parent)
    : QValidator(parent)
{
}

bool CustomDigitFomatter::getObjectValue(QString *object, const QString &string)
{
    if (object)
        *object = string;
    return true;
}

bool CustomDigitFomatter::isPartialStringValid(const QString &partial, int proposedCaret,
    int originalSelectionStart, QString *errorDescription) const
{
    if (errorDescription)
        errorDescription->clear();
    if (partial.size() > m_maxLength)
        return false;
    // Typing "a" after "12" gives start 2 and caret 3, so just index 2 is tested. After a deletion
    // the caret is not past the start and the loop does not run.
    const int from = std::clamp(originalSelectionStart, 0, int(partial.size()));
    const int to = std::clamp(proposedCaret, 0, int(partial.size()));
    for (int i = from; i < to; ++i) {
        // The Unicode category also takes decimal digits of other scripts, not just 0 to 9.
        if (partial.at(i).category() != QChar::Number_DecimalDigit) {
            if (errorDescription)
                *errorDescription = QStringLiteral("不是数字");
            return false;
        }
    }
    return true;
}

void CustomDigitFomatter::attachToField(QLineEdit *field)
{
    // Without this the former field would go on changing the recorded start, and attaching the
    // same field again would connect it twice.
    if (m_field)
        disconnect(m_field, nullptr, this, nullptr);
    m_field = field;
    if (!field)
        return;
    field->setValidator(this);
    // Emitted after an accepted edit too, so the state is always the one before the next.
    connect(field, &QLineEdit::cursorPositionChanged, this, &CustomDigitFomatter::rememberField);
    connect(field, &QLineEdit::selectionChanged, this, &CustomDigitFomatter::rememberField);
    connect(field, &QLineEdit::textChanged, this, &CustomDigitFomatter::rememberField);
    rememberField();
}

void CustomDigitFomatter::rememberField()
{
    if (m_field)
        m_selectionStart
            = m_field->hasSelectedText() ? m_field->selectionStart() : m_field->cursorPosition();
}

QValidator::State CustomDigitFomatter::validate(QString &input, int &pos) const
{
    // Without a field every character counts as brought in.
    const int start = m_field ? m_selectionStart : 0;
    const bool valid = isPartialStringValid(input, pos, start, &m_errorDescription);
    if (!valid)
        emit editRefused(m_errorDescription);
    // Intermediate is not used: QLineEdit would let such a text stand, whereas Invalid makes it
    // drop the edit.
    return valid ? Acceptable : Invalid;
}
