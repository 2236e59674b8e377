/*
 * Turns a property list into an immutable composition that holds a ready drawing program. Loading
 * from a file reads the bytes, passes them to the loader from data, and puts the path in front of
 * any error. The loader checks the dictionary, format, program name and parameters in turn,
 * stopping at the first failure, and then builds the program. The key queries are answered by that
 * program.
 */
#include "composition/QCComposition.h"

#include "archive/KeyedUnarchiver.h"
#include "archive/PropertyListCheck.h"
#include "composition/CompositionProgram.h"

namespace Platform {

std::shared_ptr<const QCComposition> QCComposition::compositionWithFile(
    const QString &path, QString *error)
{
    QString why;
    const QByteArray data = PropertyListCheck::readFile(path, PropertyListCheck::composition, &why);
    if (!why.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, why);
        return nullptr;
    }
    auto made = compositionWithData(data, &why);
    if (!made) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, why);
        return nullptr;
    }
    // The loaded composition is const, so the path goes into a fresh copy before anyone else can
    // hold it. The copy shares the same program object.
    auto withPath = std::shared_ptr<QCComposition>(new QCComposition(*made));
    withPath->m_path = path;
    return withPath;
}

std::shared_ptr<const QCComposition> QCComposition::compositionWithData(
    const QByteArray &data, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return nullptr;
    };
    QString unread;
    const Value root
        = KeyedUnarchiver::propertyListValue(data, PropertyListCheck::composition, &unread);
    if (!unread.isEmpty())
        return fail(unread);
    if (root.type() != Value::Type::Map)
        return fail(QStringLiteral("not a property list dictionary"));
    const ValueMap &top = root.toMap();
    auto field = [&top](const char *key) {
        const auto it = top.find(QLatin1String(key));
        // A missing key gives a null Value: this fails the format and program checks below but
        // lets "Parameters" be left out.
        return it == top.end() ? Value() : it->second;
    };
    const Value format = field("CompositionFormat");
    if (!format.isNumber() || format.toInt64() != formatVersion)
        return fail(QStringLiteral("not a composition of format %1").arg(formatVersion));
    const Value program = field("Program");
    if (program.type() != Value::Type::String)
        return fail(QStringLiteral("no drawing program named"));
    const Value parameters = field("Parameters");
    if (!parameters.isNull() && parameters.type() != Value::Type::Map)
        return fail(QStringLiteral("the parameters are no dictionary"));

    auto made = std::shared_ptr<QCComposition>(new QCComposition);
    made->m_programName = program.toString();
    made->m_parameters = parameters.toMap();
    QString why;
    made->m_program = CompositionProgram::make(made->m_programName, made->m_parameters, &why);
    // No composition leaves here without a program, so program() and the key queries can
    // dereference m_program unchecked.
    if (!made->m_program)
        return fail(why);
    return made;
}

QStringList QCComposition::inputKeys() const
{
    return m_program->inputKeys();
}

QStringList QCComposition::outputKeys() const
{
    return m_program->outputKeys();
}

} // namespace Platform
