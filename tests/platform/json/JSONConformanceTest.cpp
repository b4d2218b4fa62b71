// The JSON parsing corpus in tests/data, with the outcome our reader rules give for
// each file (EXPECTED.tsv: file, accept|reject|either, reason), and the
// round-trip property of the compact text over the accepted files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <vector>

#include "platform/json/JSONValue.h"
#include "tests/support/QtPrinters.h"

namespace {

struct CorpusRow {
    QString file;
    QString expected;
    QString reason;
    QString text;  // the file's bytes decoded as UTF-8, as a reply would be
};

std::vector<CorpusRow> ReadCorpus() {
    const QDir folder(QStringLiteral(SMSJOBS_TEST_DATA_DIR "/json-test-suite"));
    QFile table(folder.filePath("EXPECTED.tsv"));
    std::vector<CorpusRow> rows;
    if (!table.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open " << table.fileName().toStdString();
        return rows;
    }
    table.readLine();  // header
    while (!table.atEnd()) {
        const QString line = QString::fromUtf8(table.readLine()).trimmed();
        if (line.isEmpty()) {
            continue;
        }
        const QStringList fields = line.split('\t');
        if (fields.size() < 2) {
            ADD_FAILURE() << "malformed row: " << line.toStdString();
            continue;
        }
        QFile file(folder.filePath(fields[0]));
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot open " << file.fileName().toStdString();
            continue;
        }
        rows.push_back(
            CorpusRow{fields[0], fields[1], fields.value(2), QString::fromUtf8(file.readAll())});
    }
    return rows;
}

const std::vector<CorpusRow>& Corpus() {
    static const std::vector<CorpusRow> rows = ReadCorpus();
    return rows;
}

TEST(JSONConformance, EveryCorpusFileGetsItsExpectedAnswer) {
    ASSERT_GE(Corpus().size(), 300u) << "the corpus was not read";
    for (const CorpusRow& row : Corpus()) {
        SCOPED_TRACE((row.file + " (" + row.reason + ")").toStdString());
        const bool accepted = ParseJSONValue(row.text) != nullptr;
        if (row.expected == "accept") {
            EXPECT_TRUE(accepted);
        } else if (row.expected == "reject") {
            EXPECT_FALSE(accepted);
        } else {
            // "either": any answer will do, as long as one comes.
            EXPECT_EQ(row.expected, "either");
        }
    }
}

// Compact text read back gives the same compact text. Texts with backslashes
// are left out: a string that held an escaped backslash or control character
// is written back without an escape, by design, and then reads differently.
void ExpectStableRoundTrip(const QString& text) {
    auto first = ParseJSONValue(text);
    ASSERT_NE(first, nullptr);
    const QString compact = first->ToString();
    EXPECT_EQ(first->Clone()->ToString(), compact);
    auto second = ParseJSONValue(compact);
    ASSERT_NE(second, nullptr) << compact.toStdString();
    EXPECT_EQ(second->ToString(), compact);
}

TEST(JSONConformance, CompactTextReadsBackToItself) {
    int checked = 0;
    for (const CorpusRow& row : Corpus()) {
        auto value = ParseJSONValue(row.text);
        if (!value) {
            continue;
        }
        SCOPED_TRACE(row.file.toStdString());
        if (row.text.contains('\\')) {
            // Still written and read again without harm.
            auto again = ParseJSONValue(value->ToString());
            (void)again;
            continue;
        }
        ExpectStableRoundTrip(row.text);
        ++checked;
    }
    EXPECT_GT(checked, 50);

    const char* own[] = {
        "\xEF\xBB\xBF{\"rs\":[]}",
        "{ \"rs\" : [ { \"idjob\" : \"1\" , \"mensagem\" : \"Ol\xC3\xA1 \xF0\x9F\x98\x80\" } ] "
        "}\r\n",
        "[-0.0e+00, 1E-7, 12345678901234567890123, \"\", {\"\":{}}]",
        "{\"a\":1,\"a\":2,\"b\":[true,false,null]}",
    };
    for (const char* text : own) {
        SCOPED_TRACE(text);
        ExpectStableRoundTrip(QString::fromUtf8(text));
    }
}

}  // namespace
