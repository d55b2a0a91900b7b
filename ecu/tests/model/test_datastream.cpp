// DataStream: its fixed name, axis and kind, code raw types, dependencies and both records.
#include "model/kelmcom_datastream.h"

#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_kyn.h"

#include "data/kelm_numbervalue.h"

#include <gtest/gtest.h>

#include <stdexcept>

using kelmcom::DataStream;
using kelmcom::KynArchive;

TEST(DataStream, NewStream)
{
    DataStream stream;
    EXPECT_EQ(stream.name(), std::wstring(L"Data Stream"));
    EXPECT_EQ(stream.kind(), kelmcom::KindOther);
    EXPECT_EQ(stream.childCount(), 1);
    // The axis is held by the stream itself, so even a new one has a child, while index 1 is
    // already past the end and gives null.
    ASSERT_NE(stream.childAt(0), nullptr);
    EXPECT_EQ(stream.childAt(1), nullptr);
    EXPECT_EQ(stream.streamAxis().count, 0u);
    EXPECT_THROW(stream.getDependency(3), std::out_of_range);
    EXPECT_EQ(stream.getDependency(-1), nullptr);
    for (std::uint32_t size : {2u, 3u, 4u}) {
        stream.setRef(kelmcom::DataRef{0x10, size, 0});
        // The code types follow one another in the enumeration by width, so three bytes give
        // Code16 + 1, which is Code24. Reordering them would break this arithmetic.
        EXPECT_EQ(stream.rawType(), kelm::NumberValue::Code16 + static_cast<int>(size) - 2);
    }

    // A copy owns its own axis.
    stream.streamAxis().count = 9;
    const DataStream copy(stream);
    // A shared axis would let a change of the copy's count alter the original.
    EXPECT_NE(copy.childAt(0), stream.childAt(0));
    EXPECT_EQ(copy.streamAxis().count, 9u);
}

TEST(DataStream, RecordsCarryTheElementCount)
{
    DataStream stream;
    stream.setRef(kelmcom::DataRef{0x40, 2, 0});
    // The count needs more than one byte, so a record that narrowed it to 8 bits would fail.
    stream.streamAxis().count = 0x1234;
    for (int version : {13, 23, 35}) {
        KynArchive writer;
        writer.setVersion(version);
        stream.serialize(writer);
        const auto bytes = writer.finish();
        KynArchive reader(bytes);
        reader.setVersion(version);
        DataStream back;
        back.serialize(reader);
        EXPECT_EQ(reader.position(), bytes.size()) << version;
        EXPECT_EQ(back.streamAxis().count, 0x1234u) << version;
        EXPECT_EQ(back.ref(), stream.ref()) << version;

        KynArchive kynWriter;
        kynWriter.setVersion(version);
        stream.serializeKyn(kynWriter);
        // The second form differs just by a table, and without one both have to take the same
        // space.
        EXPECT_EQ(kynWriter.finish().size(), bytes.size()) << version;   // no table held
    }
}

TEST(DataStream, OwnedByTheDocument)
{
    kelm::RefCountedGuardedPtr<kelmcom::Kyn> document(new kelmcom::Kyn);
    EXPECT_EQ(document->dataStream(), nullptr);
    document->setDataStream(std::make_unique<DataStream>());
    ASSERT_NE(document->dataStream(), nullptr);
    EXPECT_EQ(document->dataStream()->document(), document.get());
    // Attaching the stream has to reach its axis too, since both answer for their document.
    EXPECT_EQ(document->dataStream()->streamAxis().document(), document.get());

    const kelmcom::Kyn copy(*document);
    ASSERT_NE(copy.dataStream(), nullptr);
    EXPECT_NE(copy.dataStream(), document->dataStream());
    // The copied stream must point to its new document; the old pointer would dangle once the
    // original is gone.
    EXPECT_EQ(copy.dataStream()->document(), &copy);
}
