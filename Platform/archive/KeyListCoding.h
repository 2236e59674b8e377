#pragma once

#include "archive/Object.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace Platform {

class KeyedArchiver;
class KeyedUnarchiver;

// Keyed archiving and copying from one list: the names of a class's archived properties
// (allCoderKeys), each reachable through key-value access. The media engine's model base
// and the authoring library's description classes share it.
class KeyListCoding : public Object
{
public:
    // Archived property names, in encoding, decoding and copying order; none here.
    virtual QStringList allCoderKeys() const;

    void encoder(KeyedArchiver &coder, const QString &key) const;
    // Sets the key from the coder when the coder holds it; an absent key leaves the
    // property alone. A value of the wrong type fails the coder and changes nothing; the
    // failure names the key and, when the setter noted one, the reason.
    void decoder(KeyedUnarchiver &coder, const QString &key);
    // Why a setter on this thread refuses the value it is given ("the picture is ..."), for
    // the decoder's failure; the decoder takes it.
    static void noteRefusal(const QString &why);
    static QString takeRefusal();
    void copyTo(Object &other, const QString &key) const;
    // A new instance of this object's registered class with every key copied: a shallow
    // copy sharing its object values. Null for an unregistered class.
    std::shared_ptr<KeyListCoding> copyByKeys() const;

    void encodeWithCoder(KeyedArchiver &coder) const override;
    void initWithCoder(KeyedUnarchiver &coder) override;
};

} // namespace Platform
