#pragma once

#include "archive/Value.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace Platform {

class CompositionProgram;

// A composition loaded from its file: our own format, a property list (XML or binary) of
//   "CompositionFormat": 1,
//   "Program": the name of a drawing program (see CompositionProgram),
//   "Parameters": a dictionary the program takes.
// The file's name is the composition's name to the rest of the program; its content is
// read once. A composition never changes after loading, so renderers on several threads
// may share one.
class QCComposition
{
public:
    static constexpr int formatVersion = 1;

    // Null, with the reason in *error, when the file cannot be read, is no such property
    // list, or names a program that does not exist or refuses its parameters.
    static std::shared_ptr<const QCComposition> compositionWithFile(
        const QString &path, QString *error = nullptr);
    static std::shared_ptr<const QCComposition> compositionWithData(
        const QByteArray &data, QString *error = nullptr);

    QString path() const { return m_path; }
    QString programName() const { return m_programName; }
    const ValueMap &parameters() const { return m_parameters; }
    const CompositionProgram &program() const { return *m_program; }
    QStringList inputKeys() const;
    QStringList outputKeys() const;

private:
    QCComposition() = default;

    QString m_path;
    QString m_programName;
    ValueMap m_parameters;
    std::shared_ptr<const CompositionProgram> m_program;
};

} // namespace Platform
