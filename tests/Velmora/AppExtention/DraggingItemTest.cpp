/*
 * Checks that a drag item made from a type name and some bytes lists just that one format, yet
 * hands out the bytes whichever format is asked for.
 */
#include <AppExtention/DraggingItem.h>
#include <AppExtention/ViewDraggingItemImp.h>

#include <gtest/gtest.h>

#include <QMimeData>

namespace {

TEST(DraggingItem, CarriesOneValueUnderOneType)
{
    const QString type = QStringLiteral("private.BackPicMediaIndexType");
    // The length is given (18 + 1 + 11 = 30) because a plain C string would end at the embedded
    // zero.
    const QByteArray value("archived index set\0with a zero", 30);
    const auto item = DraggingItem::draggingItemWithType(type, value);
    ASSERT_NE(item, nullptr);
    auto *imp = qobject_cast<ViewDraggingItemImp *>(item.get());
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(imp->dragType(), type);
    EXPECT_EQ(imp->dragItem(), value);
    EXPECT_EQ(item->formats(), QStringList { type });
    EXPECT_TRUE(item->hasFormat(type));
    EXPECT_FALSE(item->hasFormat(QStringLiteral("text/plain")));
    for (const QString &asked : { type, QStringLiteral("text/plain"), QString() }) {
        SCOPED_TRACE(asked.toStdString());
        EXPECT_EQ(item->data(asked), value);
    }
}

} // namespace
