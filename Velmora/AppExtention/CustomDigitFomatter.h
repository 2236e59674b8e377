#pragma once

#include <QPointer>
#include <QString>
#include <QValidator>

class QLineEdit;

// Keeps a text field to at most maxLength characters, each typed or pasted one a decimal
// digit. Attached to a line edit, it judges each edit against the text and selection the
// field had before it, so that text set by the program is not judged, only what the user
// brings in.
class CustomDigitFomatter : public QValidator
{
    Q_OBJECT

public:
    explicit CustomDigitFomatter(QObject *parent = nullptr);

    int maxLength() const { return m_maxLength; }
    void setMaxLength(int maxLength) { m_maxLength = maxLength; }

    // The object value is the text itself; every complete text is accepted.
    static QString stringForObjectValue(const QString &object) { return object; }
    static bool getObjectValue(QString *object, const QString &string);

    // The edit check: partial is the text after the edit, proposedCaret the caret after it,
    // originalSelectionStart where the selection (or caret) began before it. Refused when
    // partial is longer than maxLength (no error text), or when a character inserted (from
    // originalSelectionStart up to proposedCaret) is not a decimal digit ("不是数字").
    // errorDescription, when given, is set on refusal and cleared on acceptance.
    bool isPartialStringValid(const QString &partial, int proposedCaret, int originalSelectionStart,
        QString *errorDescription) const;

    // Installs this as field's validator and follows the field's text and selection.
    void attachToField(QLineEdit *field);

    State validate(QString &input, int &pos) const override;

    // The error text of the last edit judged: empty when accepted or refused without one.
    QString errorDescription() const { return m_errorDescription; }

signals:
    void editRefused(const QString &errorDescription) const;

private:
    void rememberField();

    int m_maxLength = 4;
    QPointer<QLineEdit> m_field;
    int m_selectionStart = 0; // of the attached field, before the edit being judged
    mutable QString m_errorDescription;
};
