/*
 * Appends pieces of 0 to 17 bytes in total to a buffer built with 4, and checks that Take returns
 * them joined in order and leaves the buffer empty.
 */
#include <gtest/gtest.h>

#include "platform/core/BodyBuffer.h"
#include "tests/support/QtPrinters.h"

namespace {

TEST(BodyBuffer, TakesBackWhatWasAppendedAcrossBlocks) {
    // The totals around 4 are 0, 3 and exactly 4.
    const QList<QList<QByteArray>> cases = {
        {}, {"", ""}, {"abc"}, {"abcd"}, {"ab", "cdefghij", "", "k"}, {"abcdefghijklmnopq"},
    };
    for (const QList<QByteArray>& pieces : cases) {
        SCOPED_TRACE(pieces.join('|').toStdString());
        TBodyBuffer body(4);
        for (const QByteArray& piece : pieces) {
            body.Append(piece.constData(), piece.size());
        }
        EXPECT_EQ(body.Size(), pieces.join().size());
        EXPECT_EQ(body.Take(), pieces.join());
        EXPECT_EQ(body.Size(), 0);
        body.Append("z", 1);
        EXPECT_EQ(body.Take(), QByteArray("z")) << "usable again after Take";
    }
}

}  // namespace
